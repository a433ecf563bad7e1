// Files and paths. The system writes paths as Windows texts ("\" delimiter, drive
// letters, UNC names); ToPosixPath is the one place where such a text becomes a path
// of this machine, and FromPosixPath the way back. Every function here that touches
// the file system goes through it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "sys/system/Types.h"

constexpr Char PathDelim = u'\\';
constexpr Char DriveDelim = u':';

// "\" and "/" become "/"; a drive prefix ("C:") is dropped, since this machine has one
// root; "\\server\share\x" becomes "//server/share/x".
std::string ToPosixPath(const String& path);
// "/" becomes "\": "/tmp/x" is "\tmp\x".
String FromPosixPath(std::string_view path);
// The path as people of this machine know it ("/home/..."), for messages and logs.
String ShownPath(const String& path);
// A path typed or shown in this machine's form, as the system keeps it ("/tmp/x" is
// "\tmp\x"); a drive letter once dropped by ShownPath does not come back. For walking
// this machine's folders.
String KeptPath(const String& shown);
// A stored path as a person edits it: each "\" shown as "/", all else as stored ("D:\a" is
// "D:/a", "\\srv\s" is "//srv/s"); the path may name another machine's file, so nothing
// is dropped. EditedPath keeps the edited text back: each "/" becomes "\".
String PathToEdit(const String& stored);
String EditedPath(const String& edited);

// --- File handles (operating-system descriptors) ---
using THandle = intptr_t;
constexpr THandle INVALID_HANDLE_VALUE = -1;

// Open modes: access in the low two bits, sharing in bits 4 to 6. Sharing is accepted
// and not enforced: this system has no mandatory file locks.
constexpr Word fmOpenRead = 0x0000;
constexpr Word fmOpenWrite = 0x0001;
constexpr Word fmOpenReadWrite = 0x0002;
constexpr Word fmExclusive = 0x0004;  // with fmCreate: fail when the file exists
// Refuse a name that is a symbolic link (ELOOP), for files in folders others may write.
constexpr Word fmNoFollow = 0x0008;
constexpr Word fmShareCompat = 0x0000;
constexpr Word fmShareExclusive = 0x0010;
constexpr Word fmShareDenyWrite = 0x0020;
constexpr Word fmShareDenyRead = 0x0030;
constexpr Word fmShareDenyNone = 0x0040;
constexpr Word fmCreate = 0xFF00;

// Each returns INVALID_HANDLE_VALUE on failure; GetLastOSError tells why.
THandle FileOpen(const String& fileName, Cardinal mode);
// Creates or truncates; `rights` are POSIX permission bits (0 = 0666 less the umask).
// `mode` may add fmExclusive and fmNoFollow.
THandle FileCreate(const String& fileName, Cardinal rights = 0, Cardinal mode = 0);
// Creates only when no name of that kind exists, not even a symbolic link.
THandle FileCreateNew(const String& fileName, Cardinal rights = 0);
Integer FileRead(THandle h, void* buffer, Integer count);
Integer FileWrite(THandle h, const void* buffer, Integer count);
Int64 FileSeek(THandle h, Int64 offset, int origin);
bool FileTruncate(THandle h, Int64 size);
void FileClose(THandle h);
// Whether the handle is of a plain file (not a pipe, socket or device).
bool IsRegularFileHandle(THandle h);

// The calling thread's last error of the functions above (an errno code).
int GetLastOSError();
void SetLastOSError(int code);
String SysErrorMessage(int code);

// --- Files and folders ---
bool FileExists(const String& fileName);       // exists and is not a folder
bool DirectoryExists(const String& dirName);
Int64 FileSizeByName(const String& fileName);  // -1 when missing or a folder
// What tells a change of a file without reading it.
struct TFileStamp {
  Int64 ModifiedNs = 0;
  Int64 Size = -1;
  UInt64 Device = 0;
  UInt64 Inode = 0;
  bool operator==(const TFileStamp&) const = default;
};
// False when the file is missing or a folder.
bool GetFileStamp(const String& fileName, TFileStamp& stamp);
bool DeleteFile(const String& fileName);
bool RenameFile(const String& oldName, const String& newName);  // atomic; replaces the target
// Atomic as well, but fails (EEXIST) when the target exists.
bool RenameFileNoReplace(const String& oldName, const String& newName);
// A symbolic link (to a file or a folder); DeleteFile removes the link, not its target.
bool IsSymbolicLink(const String& name);
bool CopyFile(const String& source, const String& target, bool failIfExists);
// `rights` are POSIX permission bits, less the umask.
bool CreateDir(const String& dir, Cardinal rights = 0777);
bool RemoveDir(const String& dir);
bool ForceDirectories(const String& dir);
bool SetCurrentDir(const String& dir);
String GetCurrentDir();
// Names of the entries of a folder (without "." and ".."); empty when it cannot be read.
std::vector<String> ListDirectory(const String& dir);

// --- Path texts (no file-system access, except ExpandFileName's current folder) ---
String ExtractFilePath(const String& fileName);   // up to and including the last "\" or ":"
String ExtractFileDir(const String& fileName);    // the same without a trailing "\"
String ExtractFileName(const String& fileName);
String ExtractFileExt(const String& fileName);    // with its dot
String ExtractFileDrive(const String& fileName);  // "C:" or "\\server\share"
String ChangeFileExt(const String& fileName, const String& ext);
String IncludeTrailingPathDelimiter(const String& s);
String ExcludeTrailingPathDelimiter(const String& s);
// destName relative to the folder of the file baseName: common leading folders (without
// regard to case) dropped, each other folder of baseName a "..\"; destName unchanged when
// the drives differ.
String ExtractRelativePath(const String& baseName, const String& destName);
// Absolute path with "." and ".." resolved, relative to the current folder.
String ExpandFileName(const String& fileName);
// The file-mask match: "*", "?" and sets "[a-z]", "[!x]", without regard to case.
bool MatchesMask(const String& name, const String& mask);
