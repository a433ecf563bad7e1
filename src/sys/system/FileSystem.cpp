/*
 * Works on files, directories and path texts, taking names with drive letters and backslashes and
 * turning them into POSIX paths just before each system call. ToPosixPath does that step, and
 * FromPosixPath brings system names back without a drive. A failing operation usually leaves its
 * errno in a per-thread variable read by GetLastOSError; success does not reset it, and the
 * queries built on StatOf do not set it. The functions that split and join paths work on the text
 * alone, while ExpandFileName may also ask for the current directory.
 */
#include "sys/system/FileSystem.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <stdio.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "sys/system/LocaleText.h"
#include "sys/system/Strings.h"

namespace {

thread_local int tLastError = 0;

bool IsDelim(Char c) { return c == u'\\' || c == u'/'; }

// Must run before any other call can change errno. The -1 serves as the failed handle, count or
// position, so it has to stay equal to INVALID_HANDLE_VALUE, which CopyFile compares with.
int Fail() {
  tLastError = errno;
  return -1;
}

// Follows symbolic links, so a link whose target is gone counts as missing.
bool StatOf(const String& name, struct stat& st) {
  if (name.empty()) return false;
  return ::stat(ToPosixPath(name).c_str(), &st) == 0;
}

// Length of the root of a path text: "C:\" = 3, "C:" = 2, "\\srv\share\" up to the
// share's delimiter, "\" = 1, otherwise 0.
size_t RootLength(const String& s) {
  if (s.size() >= 2 && IsDelim(s[0]) && IsDelim(s[1])) {
    size_t i = 2;
    int parts = 0;
    while (i < s.size() && parts < 2) {
      if (IsDelim(s[i])) ++parts;
      // The second delimiter ends the share name; i stays on it so that the return below counts it
      // in.
      if (parts < 2) ++i;
    }
    return i < s.size() ? i + 1 : s.size();
  }
  if (s.size() >= 2 && s[1] == u':') return (s.size() >= 3 && IsDelim(s[2])) ? 3 : 2;
  if (!s.empty() && IsDelim(s[0])) return 1;
  return 0;
}

// Returns the position just after the last delimiter, 0 when there is none, so the result is both
// the length of the path part and the start of the name: "C:\a\b" gives 5.
int LastDelimiter(const String& s, bool withDrive) {
  for (size_t i = s.size(); i > 0; --i) {
    Char c = s[i - 1];
    if (c == PathDelim || (withDrive && c == DriveDelim)) return static_cast<int>(i);
  }
  return 0;
}

// One mask item (a character, "?" or a set) at mi against c: 1 a hit, 0 a miss, -1 an
// unclosed set, which matches nothing. next gets the position after the item.
int MaskItemMatch(Char c, const String& mask, size_t mi, size_t& next) {
  // c must already be in upper case; only the mask's side is folded here.
  Char m = mask[mi];
  next = mi + 1;
  if (m == u'?') return 1;
  if (m != u'[') return UpCase(m) == c ? 1 : 0;
  size_t j = mi + 1;
  bool negate = j < mask.size() && mask[j] == u'!';
  if (negate) ++j;
  bool hit = false;
  while (j < mask.size() && mask[j] != u']') {
    Char lo = UpCase(mask[j]);
    Char hi = lo;
    // A hyphen makes a range only with a character after it that is not the closing bracket:
    // "[a-c]" is a range, while "[a-]" holds "a" and "-".
    if (j + 2 < mask.size() && mask[j + 1] == u'-' && mask[j + 2] != u']') {
      hi = UpCase(mask[j + 2]);
      j += 2;
    }
    if (c >= lo && c <= hi) hit = true;
    ++j;
  }
  if (j >= mask.size()) return -1;
  next = j + 1;
  // An empty set "[]" matches no character, and "[!]" matches any.
  return hit != negate ? 1 : 0;
}

// Every item but "*" takes one character, so only the last "*" ever needs to take more:
// retrying just that one keeps the match linear per star instead of exponential.
bool MaskMatch(const String& name, const String& mask) {
  size_t ni = 0, mi = 0;
  size_t starMi = String::npos, starNi = 0;
  while (ni < name.size()) {
    if (mi < mask.size() && mask[mi] == u'*') {
      while (mi < mask.size() && mask[mi] == u'*') ++mi;
      if (mi == mask.size()) return true;
      // Remembers the item after the star and the name position where the star stops; the star
      // starts out taking nothing.
      starMi = mi, starNi = ni;
      continue;
    }
    if (mi < mask.size()) {
      size_t next;
      int r = MaskItemMatch(UpCase(name[ni]), mask, mi, next);
      if (r < 0) return false;
      if (r > 0) {
        ++ni, mi = next;
        continue;
      }
    }
    if (starMi == String::npos) return false;
    // The last star takes one more character and matching resumes behind it. For "AAB" against
    // "*AB", the first try fails at the second "A"; starNi becomes 1 and "AB" then matches.
    mi = starMi, ni = ++starNi;
  }
  while (mi < mask.size() && mask[mi] == u'*') ++mi;
  // The name is used up, so what is left of the mask may only be stars.
  return mi == mask.size();
}

}  // namespace

// "C:\a\b" is shown as "/a/b"; KeptPath turns that back into "\a\b", so the drive letter does not
// survive the round trip.
String ShownPath(const String& path) { return UTF8ToString(ToPosixPath(path)); }

String KeptPath(const String& shown) { return shown.empty() ? shown : FromPosixPath(ToPosixPath(shown)); }

// Unlike ShownPath this keeps the drive: "C:\a" becomes "C:/a", and EditedPath reverses it.
String PathToEdit(const String& stored) {
  String p = stored;
  std::replace(p.begin(), p.end(), PathDelim, u'/');
  return p;
}

String EditedPath(const String& edited) {
  String p = edited;
  std::replace(p.begin(), p.end(), u'/', PathDelim);
  return p;
}

std::string ToPosixPath(const String& path) {
  String p = path;
  // Only a letter before the colon counts as a drive, so "C:\x" becomes "/x" and "1:x" stays as it
  // is. "C:x" becomes the relative name "x".
  if (p.size() >= 2 && p[1] == DriveDelim && IsAsciiLetter(p[0])) p.erase(0, 2);
  for (Char& c : p)
    if (c == u'\\') c = u'/';
  return StringToUTF8(p);
}

String FromPosixPath(std::string_view path) {
  String p = UTF8ToString(path);
  for (Char& c : p)
    if (c == u'/') c = u'\\';
  return p;
}

THandle FileOpen(const String& fileName, Cardinal mode) {
  int flags = O_CLOEXEC;
  switch (mode & 3) {
    case fmOpenWrite: flags |= O_WRONLY; break;
    case fmOpenReadWrite: flags |= O_RDWR; break;
    default: flags |= O_RDONLY; break;
  }
  if (mode & fmNoFollow) flags |= O_NOFOLLOW;
  int fd = ::open(ToPosixPath(fileName).c_str(), flags);
  if (fd < 0) return Fail();
  struct stat st;
  // open() accepts a directory for reading, so directories are turned away here, with EISDIR as
  // the error.
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    tLastError = EISDIR;
    return INVALID_HANDLE_VALUE;
  }
  return fd;
}

THandle FileCreate(const String& fileName, Cardinal rights, Cardinal mode) {
  int flags = O_CREAT | O_RDWR | O_CLOEXEC;
  // Exclusive creation fails when the name exists; otherwise an existing file is emptied. Rights
  // of 0 stand for 0666, which the process's umask narrows.
  flags |= (mode & fmExclusive) ? O_EXCL : O_TRUNC;
  if (mode & fmNoFollow) flags |= O_NOFOLLOW;
  int fd = ::open(ToPosixPath(fileName).c_str(), flags, rights ? static_cast<mode_t>(rights) : 0666);
  return fd < 0 ? Fail() : fd;
}

THandle FileCreateNew(const String& fileName, Cardinal rights) {
  return FileCreate(fileName, rights, fmExclusive | fmNoFollow);
}

Integer FileRead(THandle h, void* buffer, Integer count) {
  if (count <= 0) return 0;
  ssize_t n;
  // A signal can interrupt the call before any byte moves, so it is repeated. The count returned
  // may be smaller than asked for; 0 means the end of the file, or a count that was not positive.
  do n = ::read(static_cast<int>(h), buffer, static_cast<size_t>(count));
  while (n < 0 && errno == EINTR);
  return n < 0 ? Fail() : static_cast<Integer>(n);
}

Integer FileWrite(THandle h, const void* buffer, Integer count) {
  if (count <= 0) return 0;
  ssize_t n;
  // May write fewer bytes than asked, so the caller has to loop over the rest, as CopyFile does.
  do n = ::write(static_cast<int>(h), buffer, static_cast<size_t>(count));
  while (n < 0 && errno == EINTR);
  return n < 0 ? Fail() : static_cast<Integer>(n);
}

Int64 FileSeek(THandle h, Int64 offset, int origin) {
  // An origin other than 1 or 2 counts from the start of the file.
  int whence = origin == 1 ? SEEK_CUR : origin == 2 ? SEEK_END : SEEK_SET;
  off_t r = ::lseek(static_cast<int>(h), static_cast<off_t>(offset), whence);
  return r < 0 ? Fail() : static_cast<Int64>(r);
}

// Fail() never returns 0, so the right side records errno and yields false. The other bool
// functions here use the same form.
bool FileTruncate(THandle h, Int64 size) { return ::ftruncate(static_cast<int>(h), static_cast<off_t>(size)) == 0 || Fail() == 0; }

void FileClose(THandle h) {
  if (h >= 0) ::close(static_cast<int>(h));
}

bool IsRegularFileHandle(THandle h) {
  struct stat st;
  return ::fstat(static_cast<int>(h), &st) == 0 && S_ISREG(st.st_mode);
}

int GetLastOSError() { return tLastError; }
void SetLastOSError(int code) { tLastError = code; }

String SysErrorMessage(int code) {
  char buf[256];
  const char* text = strerror_r(code, buf, sizeof buf);
  return UTF8ToString(text);
}

bool FileExists(const String& fileName) {
  struct stat st;
  return StatOf(fileName, st) && !S_ISDIR(st.st_mode);
}

bool DirectoryExists(const String& dirName) {
  struct stat st;
  return StatOf(dirName, st) && S_ISDIR(st.st_mode);
}

Int64 FileSizeByName(const String& fileName) {
  struct stat st;
  if (!StatOf(fileName, st) || S_ISDIR(st.st_mode)) return -1;
  return static_cast<Int64>(st.st_size);
}

bool GetFileStamp(const String& fileName, TFileStamp& stamp) {
  struct stat st;
  if (!StatOf(fileName, st) || S_ISDIR(st.st_mode)) return false;
  // Widened before multiplying, so the product is computed in 64 bits: 2 s and 5 ns give
  // 2000000005. Device and Inode tell apart a file replaced by another of equal size and time.
  stamp.ModifiedNs = static_cast<Int64>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  stamp.Size = static_cast<Int64>(st.st_size);
  stamp.Device = static_cast<UInt64>(st.st_dev);
  stamp.Inode = static_cast<UInt64>(st.st_ino);
  return true;
}

bool DeleteFile(const String& fileName) {
  struct stat st;
  // lstat looks at the link itself, so a link to a directory can be deleted while a real directory
  // is refused.
  if (!fileName.empty() && ::lstat(ToPosixPath(fileName).c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    tLastError = EISDIR;
    return false;
  }
  return ::unlink(ToPosixPath(fileName).c_str()) == 0 || Fail() == 0;
}

// An existing target file is replaced; RenameFileNoReplace fails instead.
bool RenameFile(const String& oldName, const String& newName) {
  return ::rename(ToPosixPath(oldName).c_str(), ToPosixPath(newName).c_str()) == 0 || Fail() == 0;
}

bool RenameFileNoReplace(const String& oldName, const String& newName) {
  std::string from = ToPosixPath(oldName), to = ToPosixPath(newName);
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  // Only these two codes mean that the flag is not supported. Others, such as EEXIST, are real
  // failures and must not reach the fallback.
  if (errno != EINVAL && errno != ENOSYS) return Fail() == 0;
  // A file system without the flag: link and unlink keep the same guarantee for files.
  if (::link(from.c_str(), to.c_str()) != 0) return Fail() == 0;
  ::unlink(from.c_str());
  return true;
}

bool IsSymbolicLink(const String& name) {
  struct stat st;
  return !name.empty() && ::lstat(ToPosixPath(name).c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

bool CopyFile(const String& source, const String& target, bool failIfExists) {
  THandle in = FileOpen(source, fmOpenRead);
  if (in == INVALID_HANDLE_VALUE) return false;
  // Copy into a fresh file beside the target and rename it over, so that a failed copy
  // never leaves a half-written target.
  String temp = target + u".~cp" + IntToStr(static_cast<Int64>(::getpid()));
  THandle out = FileCreateNew(temp);
  bool ok = out != INVALID_HANDLE_VALUE;
  std::vector<char> buf(65536);
  while (ok) {
    Integer n = FileRead(in, buf.data(), static_cast<Integer>(buf.size()));
    if (n < 0) ok = false;
    if (n <= 0) break;
    for (Integer done = 0; ok && done < n;) {
      Integer w = FileWrite(out, buf.data() + done, n - done);
      // A write of 0 bytes counts as a failure, since the loop would otherwise never end.
      if (w <= 0) ok = false;
      else done += w;
    }
  }
  // Saved now because the cleanup below must not hide the cause of the failure.
  int err = tLastError;
  FileClose(in);
  if (out != INVALID_HANDLE_VALUE) FileClose(out);
  if (ok) {
    if (failIfExists) {
      // link() fails when the target exists, so no existing file is replaced.
      ok = ::link(ToPosixPath(temp).c_str(), ToPosixPath(target).c_str()) == 0;
      if (!ok) err = errno;
    } else {
      ok = RenameFile(temp, target);
      if (!ok) err = tLastError;
    }
  }
  // After link() this removes the second name and the target keeps the data; after a rename the
  // name is already gone; after a failure it removes the partial copy. When out was never opened,
  // a file of that name is not ours and stays.
  if (out != INVALID_HANDLE_VALUE) ::unlink(ToPosixPath(temp).c_str());
  tLastError = err;
  return ok;
}

bool CreateDir(const String& dir, Cardinal rights) {
  return ::mkdir(ToPosixPath(dir).c_str(), static_cast<mode_t>(rights)) == 0 || Fail() == 0;
}

bool RemoveDir(const String& dir) { return ::rmdir(ToPosixPath(dir).c_str()) == 0 || Fail() == 0; }

bool ForceDirectories(const String& dir) {
  String d = ExcludeTrailingPathDelimiter(ExpandFileName(dir));
  // The root "\" is empty once its delimiter is stripped, and so counts as existing.
  if (d.empty() || DirectoryExists(d)) return true;
  String parent = ExtractFileDir(d);
  // Parents are made first: "\a\b" makes "\a" before "\a\b". The length test stops the recursion
  // when the parent is no shorter than the path.
  if (parent.size() < d.size() && !parent.empty() && !ForceDirectories(parent)) return false;
  // The second check accepts a directory that someone else made after the first one.
  return CreateDir(d) || DirectoryExists(d);
}

bool SetCurrentDir(const String& dir) { return ::chdir(ToPosixPath(dir).c_str()) == 0 || Fail() == 0; }

String GetCurrentDir() {
  std::vector<char> buf(4096);
  // A path that does not fit the buffer gives an empty result.
  if (!::getcwd(buf.data(), buf.size())) return String();
  return FromPosixPath(buf.data());
}

// Names come in the order the system delivers them, without their folder. An empty list can also
// mean a failed open, so a caller who must know sets the last error to 0 beforehand.
std::vector<String> ListDirectory(const String& dir) {
  std::vector<String> names;
  DIR* d = ::opendir(ToPosixPath(dir).c_str());
  if (!d) {
    Fail();
    return names;
  }
  while (dirent* e = ::readdir(d)) {
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    names.push_back(UTF8ToString(e->d_name));
  }
  ::closedir(d);
  return names;
}

String ExtractFilePath(const String& fileName) { return fileName.substr(0, LastDelimiter(fileName, true)); }

String ExtractFileDir(const String& fileName) {
  int i = LastDelimiter(fileName, true);
  // Drops the delimiter unless it belongs to a root: "C:\a\b" gives "C:\a", but "C:\b" gives
  // "C:\".
  if (i > 1 && fileName[i - 1] == PathDelim && fileName[i - 2] != PathDelim && fileName[i - 2] != DriveDelim) --i;
  return fileName.substr(0, i);
}

String ExtractFileName(const String& fileName) { return fileName.substr(LastDelimiter(fileName, true)); }

String ExtractFileExt(const String& fileName) {
  for (size_t i = fileName.size(); i > 0; --i) {
    Char c = fileName[i - 1];
    if (c == u'.') return fileName.substr(i - 1);
    // A dot in a folder name is no extension: "a.b\c" has none. A name like ".profile" is all
    // extension.
    if (c == PathDelim || c == DriveDelim) break;
  }
  return String();
}

String ExtractFileDrive(const String& fileName) {
  if (fileName.size() >= 2 && fileName[1] == DriveDelim) return fileName.substr(0, 2);
  if (fileName.size() >= 2 && fileName[0] == PathDelim && fileName[1] == PathDelim) {
    size_t i = 2;
    int parts = 0;
    while (i < fileName.size()) {
      // Stops at the delimiter after the share, which is left out: "\\srv\share\x" gives
      // "\\srv\share".
      if (fileName[i] == PathDelim && ++parts == 2) break;
      ++i;
    }
    return fileName.substr(0, i);
  }
  return String();
}

// The new extension must bring its own dot; an empty one removes the old.
String ChangeFileExt(const String& fileName, const String& ext) {
  String e = ExtractFileExt(fileName);
  return fileName.substr(0, fileName.size() - e.size()) + ext;
}

String IncludeTrailingPathDelimiter(const String& s) {
  if (!s.empty() && s.back() == PathDelim) return s;
  return s + PathDelim;
}

String ExcludeTrailingPathDelimiter(const String& s) {
  if (!s.empty() && s.back() == PathDelim) return s.substr(0, s.size() - 1);
  return s;
}

namespace {
// The folders of a file name's path after its drive.
std::vector<String> FoldersOf(const String& fileName) {
  String path = ExtractFilePath(fileName).substr(ExtractFileDrive(fileName).size());
  std::vector<String> out;
  String cur;
  for (Char c : path) {
    if (c == PathDelim) {
      if (!cur.empty()) out.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) out.push_back(cur);
  return out;
}
}  // namespace

String ExtractRelativePath(const String& baseName, const String& destName) {
  // No relative path leads from one drive or share to another, so the target is returned
  // unchanged.
  if (!AnsiSameText(ExtractFileDrive(baseName), ExtractFileDrive(destName))) return destName;
  // The last part of baseName counts as a file, so a base folder needs a trailing delimiter. From
  // "C:\a\b\x" to "C:\a\c\f.txt" only "a" is common, which gives "..\c\f.txt".
  std::vector<String> base = FoldersOf(baseName), dest = FoldersOf(destName);
  size_t common = 0;
  while (common < base.size() && common < dest.size() && AnsiSameText(base[common], dest[common])) ++common;
  String r;
  for (size_t i = common; i < base.size(); ++i) r += u"..\\";
  for (size_t i = common; i < dest.size(); ++i) r += dest[i] + PathDelim;
  return r + ExtractFileName(destName);
}

// Works on the text, so the file need not exist and links are not resolved. "C:\a\.\b\..\c\"
// becomes "C:\a\c\".
String ExpandFileName(const String& fileName) {
  if (fileName.empty()) return fileName;
  String s = fileName;
  for (Char& c : s)
    if (c == u'/') c = PathDelim;
  size_t root = RootLength(s);
  String prefix;
  if (root == 0) {
    s = IncludeTrailingPathDelimiter(GetCurrentDir()) + s;
    root = RootLength(s);
  } else if (root == 2 && s[1] == DriveDelim) {
    s.insert(2, 1, PathDelim);  // "C:x": the drive's root stands in for its current folder
    root = 3;
  }
  prefix = s.substr(0, root);
  // A share given without a trailing delimiter gets one, so that the first folder can be appended
  // directly.
  if (!prefix.empty() && prefix.back() != PathDelim) prefix += PathDelim;
  std::vector<String> parts;
  size_t i = root;
  while (i <= s.size()) {
    size_t j = s.find(PathDelim, i);
    if (j == String::npos) j = s.size();
    String part = s.substr(i, j - i);
    if (part == u"..") {
      // A ".." at the root is dropped, so the result cannot climb above the prefix.
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != u".") {
      parts.push_back(part);
    }
    i = j + 1;
  }
  String r = prefix;
  for (size_t k = 0; k < parts.size(); ++k) {
    if (k) r += PathDelim;
    r += parts[k];
  }
  // Keeps a trailing delimiter of the input. With no parts the prefix already ends in one.
  if (!parts.empty() && s.back() == PathDelim) r += PathDelim;
  return r;
}

// Ignores case and must cover the whole name; the dot in "*.*" is literal, so "README" does not
// match it.
bool MatchesMask(const String& name, const String& mask) {
  return MaskMatch(AnsiUpperCase(name), AnsiUpperCase(mask));
}
