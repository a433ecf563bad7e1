// Path arithmetic and file tests, the platform's own folder, temporary files and folders
// with generated names, and run-time loaded libraries. Paths are the system's path texts
// ("\" delimiter).
#pragma once

#include "sys/system/Exceptions.h"
#include "sys/system/FileSystem.h"
#include "sys/system/Types.h"

PM_DECLARE_EXCEPTION(ENRLFile, Exception, u"")

// Shell folder ids understood by GetSpecialFolderLocation.
constexpr Integer CSIDL_DESKTOP = 0x0000;
constexpr Integer CSIDL_PERSONAL = 0x0005;
constexpr Integer CSIDL_APPDATA = 0x001A;
constexpr Integer CSIDL_LOCAL_APPDATA = 0x001C;
constexpr Integer CSIDL_COMMON_APPDATA = 0x0023;
constexpr Integer CSIDL_PROFILE = 0x0028;

class ZOZFile {
 public:
  ZOZFile() = delete;
  // Path relative to BasePath (root-relative and UNC paths by their roots), then expanded.
  static String GetFullPath(const String& path, const String& basePath);
  // "C:\dir\f.txt" gives "C:\", "dir\", "f.txt"; "\\srv\share\f.txt" gives "\\srv\", "share\", "f.txt".
  static void SplitPathToParts(const String& aFullPath, String& aDrive, String& aPath, String& aFileName);
  static String TrimPathWithEllipsis(const String& aPath, Integer aCount);
  static bool Exists(const String& aName);
  static void FileClose(THandle handle);
  // Size of the first file matching the name (wildcards allowed in the name part); -1 for none.
  static Int64 FileSize(const String& aName);
  static String ExtractFileNameFromWindowsPath(const String& fileName);
  // The folder of a shell folder id; an unknown id raises ENRLFile.
  static String GetSpecialFolderLocation(Integer aFolderType);
  static String GetOstrelLocalAppDataDir();  // created when missing, trailing delimiter
  static bool MatchesMasks(const String& aSubject, const String& aMasks);
  // Relative path from the folder BasePath to the file AbsPath; "" across roots.
  static String PathRelativePathTo(const String& absPath, const String& basePath);
};

class ZOZPellamEnv {
 public:
  ZOZPellamEnv() = delete;
  // The file by which the platform's folder is recognised.
  static constexpr const char16_t* PackageMarker = u"zoz280.bpl";
  static String ZOZPackagePath();  // trailing delimiter
  static String GetFilePath(const String& aRelativePath);
};

class ZOZTempFunc {
 public:
  ZOZTempFunc() = delete;
  // "File_" + D1, D2, D3 and D4 (as one little-endian number) in blank-padded upper-case
  // hex of widths 8, 4, 4, 16 + "_~PMT".
  static String NewTempFileName();
  static bool CreateTempDir(String& path);
  static bool CreateTempFileEx(const String& path, String& fileName);
  static bool CreateTempFile(String& fileName);
};

class ZOZDllFunc {
 public:
  ZOZDllFunc() = delete;
  // Null on failure, with the error text kept for GetLoadErrorString. The libraries the
  // system names by their Windows file names load the Debian libraries by bare name.
  static void* LoadLibrary(const String& aLibFileName);
  static String GetLoadErrorString();
  static void* GetProcAddress(void* aLib, const String& aProcName);
  static bool FreeLibrary(void* aLib);
};

void FinalizeZOZFiles();
