/*
 * Works out paths in backslash form, finds files and the platform's folders, makes temporary files
 * and folders, and loads libraries at run time. Names for temporary files come from fresh GUIDs,
 * and CreateTempFile passes through CreateTempFileEx to create the file under such a name. A
 * failed LoadLibrary leaves its message in one string shared by the whole process, so
 * GetLoadErrorString should be asked before another load replaces it.
 */
#include "runtime/iZOZFiles.h"

#include <algorithm>
#include <mutex>

#include "runtime/iZOZGuids.h"
#include "runtime/iZOZSystem.h"
#include "sys/os/OsServices.h"
#include "sys/system/Format.h"
#include "sys/system/Strings.h"

PM_CLASS_IMPL(ENRLFile)

namespace {
// Guards gLoadError, which loads on different threads may write and read.
std::mutex gLoadErrorLock;
String gLoadError;

bool IsUNC(const String& s) { return s.size() >= 2 && s[0] == PathDelim && s[1] == PathDelim; }
// Only the second character is tested; the first need not be a letter.
bool HasDrive(const String& s) { return s.size() >= 2 && s[1] == DriveDelim; }

String PadHex(UInt64 v, int width) {
  String h = IntToHex(v, 1);
  // Zeros go on the left, so 0x1F at width 4 becomes "001F". A longer number is not cut.
  if (static_cast<int>(h.size()) < width) h.insert(0, static_cast<size_t>(width) - h.size(), u'0');
  return h;
}

// The root of an expanded path ("C:", "\\srv\share" or "") and its folder names.
void SplitRoot(const String& path, String& root, std::vector<String>& parts) {
  root = ExtractFileDrive(path);
  String rest = path.substr(root.size());
  size_t i = 0;
  while (i < rest.size()) {
    size_t j = rest.find(PathDelim, i);
    if (j == String::npos) j = rest.size();
    // Empty names are skipped, so doubled and trailing delimiters add no parts.
    if (j > i) parts.push_back(rest.substr(i, j - i));
    i = j + 1;
  }
}

String HomeFolder() {
  String home = os::GetEnvironmentVariable(u"HOME");
  return home.empty() ? String() : FromPosixPath(StringToUTF8(home));
}

String XdgFolder(const char16_t* variable, const char16_t* fallback) {
  String v = os::GetEnvironmentVariable(variable);
  if (!v.empty()) return FromPosixPath(StringToUTF8(v));
  String home = HomeFolder();
  // Without the variable and without HOME the result is empty, not a path relative to the current
  // folder.
  return home.empty() ? String() : IncludeTrailingPathDelimiter(home) + fallback;
}

// Libraries the system names by their Windows files, and the Debian libraries that serve.
String DebianLibrary(const String& fileName) {
  static const struct {
    const char16_t* Windows;
    const char16_t* Debian;
  } kMap[] = {{u"sqlite3_64.dll", u"libsqlite3.so.0"},
              {u"libexpatw_64.dll", u"libexpatw.so.1"},
              {u"libpcre16_64.dll", u"libpcre16.so.3"}};
  // Only the file name is compared, ignoring case, so a folder given with a mapped library plays
  // no part in the load.
  String name = ExtractFileName(fileName);
  for (const auto& m : kMap)
    if (SameText(name, m.Windows)) return m.Debian;
  return String();
}
}  // namespace

String ZOZFile::GetFullPath(const String& path, const String& basePath) {
  String r = path;
  // The base matters only for a path that has neither a drive nor a UNC root of its own.
  if (!basePath.empty() && !IsUNC(path) && !HasDrive(path)) {
    if (path.empty() || path[0] != PathDelim) {
      r = IncludeTrailingPathDelimiter(basePath) + path;
    } else if (!IsUNC(basePath)) {
      size_t colon = basePath.find(DriveDelim);
      // A root-relative path takes just the drive of the base: "\x" on "C:\a\b" gives "C:\x".
      r = (colon == String::npos ? String() : basePath.substr(0, colon + 1)) + path;
    } else {
      // The search starts at 2 to pass the two leading delimiters. The base is then cut after the
      // share, so "\x" on "\\srv\share\dir" gives "\\srv\share\x".
      size_t server = basePath.find(PathDelim, 2);
      size_t share = server == String::npos ? String::npos : basePath.find(PathDelim, server + 1);
      r = ExcludeTrailingPathDelimiter(share == String::npos ? basePath : basePath.substr(0, share)) + path;
    }
  }
  return ExpandFileName(r);
}

void ZOZFile::SplitPathToParts(const String& aFullPath, String& aDrive, String& aPath, String& aFileName) {
  String s = Trim(aFullPath);
  aDrive.clear();
  if (IsUNC(s)) {
    size_t server = s.find(PathDelim, 2);
    // A UNC text with no delimiter after the server goes entirely into the drive part, leaving
    // path and name empty.
    aDrive = server == String::npos ? s : s.substr(0, server + 1);
  } else if (HasDrive(s)) {
    size_t d = s.find(PathDelim);
    aDrive = d == String::npos ? s.substr(0, 2) : s.substr(0, d + 1);
  }
  String rest = s.substr(aDrive.size());
  size_t last = rest.find_last_of(PathDelim);
  if (last == String::npos) {
    aPath.clear();
    aFileName = rest;
  } else {
    aPath = rest.substr(0, last + 1);
    aFileName = rest.substr(last + 1);
  }
}

String ZOZFile::TrimPathWithEllipsis(const String& aPath, Integer aCount) {
  String drive, path, name;
  SplitPathToParts(aPath, drive, path, name);
  // What is left of aCount for the folders after drive, name and the three dots. For
  // "C:\dir\sub\f.txt" and 15 this is 15 - 3 - 5 - 3 = 4, giving "C:\dir\...f.txt". Drive and name
  // are kept whole, so a small aCount can be exceeded.
  Integer keep = aCount - static_cast<Integer>(drive.size()) - static_cast<Integer>(name.size()) - 3;
  return drive + (keep > 0 ? path.substr(0, static_cast<size_t>(keep)) : String()) + u"..." + name;
}

bool ZOZFile::Exists(const String& aName) { return FileExists(aName); }

void ZOZFile::FileClose(THandle handle) { ::FileClose(handle); }

Int64 ZOZFile::FileSize(const String& aName) {
  String name = ExtractFileName(aName);
  if (name.find_first_of(u"*?") == String::npos) return FileSizeByName(aName);
  String dir = ExtractFilePath(aName);
  std::vector<String> entries = ListDirectory(dir.empty() ? String(u".") : dir);
  // Sorting makes the first match independent of the order in which the directory is listed.
  std::sort(entries.begin(), entries.end());
  for (const String& e : entries) {
    if (!MatchesMask(e, name)) continue;
    Int64 size = FileSizeByName(dir + e);
    // A match whose size comes back negative is passed over and the next one is tried.
    if (size >= 0) return size;
  }
  return -1;
}

String ZOZFile::ExtractFileNameFromWindowsPath(const String& fileName) {
  // The colon counts as a delimiter too, so "C:f.txt" gives "f.txt".
  size_t i = fileName.find_last_of(u":\\");
  return i == String::npos ? fileName : fileName.substr(i + 1);
}

String ZOZFile::GetSpecialFolderLocation(Integer aFolderType) {
  String r;
  switch (aFolderType) {
    case CSIDL_DESKTOP: r = XdgFolder(u"XDG_DESKTOP_DIR", u"Desktop"); break;
    case CSIDL_PERSONAL:
    case CSIDL_PROFILE: r = HomeFolder(); break;
    case CSIDL_APPDATA: r = XdgFolder(u"XDG_CONFIG_HOME", u".config"); break;
    case CSIDL_LOCAL_APPDATA: r = XdgFolder(u"XDG_DATA_HOME", u".local\\share"); break;
    case CSIDL_COMMON_APPDATA: r = u"\\var\\lib"; break;
    default: throw ENRLFile(u"Chyba při volání winapi funkce SHGetSpecialFolderLocation");
  }
  // Longer paths are cut to 260 characters without an error.
  return r.substr(0, 260);
}

String ZOZFile::GetOstrelLocalAppDataDir() {
  String dir = IncludeTrailingPathDelimiter(GetSpecialFolderLocation(CSIDL_LOCAL_APPDATA)) + u"OSTREL Software\\";
  if (!DirectoryExists(dir)) ForceDirectories(dir);
  return dir;
}

bool ZOZFile::MatchesMasks(const String& aSubject, const String& aMasks) {
  size_t i = 0;
  // The last mask has no semicolon after it; j then becomes the size and i = j + 1 ends the loop.
  while (i <= aMasks.size()) {
    size_t j = aMasks.find(u';', i);
    if (j == String::npos) j = aMasks.size();
    String mask = Trim(aMasks.substr(i, j - i));
    // Empty masks are skipped, so an empty list matches nothing.
    if (!mask.empty() && MatchesMask(aSubject, mask)) return true;
    i = j + 1;
  }
  return false;
}

String ZOZFile::PathRelativePathTo(const String& absPath, const String& basePath) {
  if (absPath.empty() || basePath.empty()) return String();
  String toRoot, fromRoot;
  std::vector<String> to, from;
  SplitRoot(ExpandFileName(absPath), toRoot, to);
  SplitRoot(ExpandFileName(basePath), fromRoot, from);
  if (!SameText(toRoot, fromRoot)) return String();
  // Counts the leading folders both paths share. From "C:\a\c" to "C:\a\b\f.txt" it is 1, which
  // leaves one step up and then "b\f.txt", together "..\b\f.txt".
  size_t common = 0;
  while (common < to.size() && common < from.size() && SameText(to[common], from[common])) ++common;
  String r;
  // The target lies under the base itself, so no step up is needed.
  if (common == from.size()) r = u".\\";
  for (size_t i = common; i < from.size(); ++i) r += u"..\\";
  for (size_t i = common; i < to.size(); ++i) {
    r += to[i];
    if (i + 1 < to.size()) r += PathDelim;
  }
  return r.substr(0, 260);
}

String ZOZPellamEnv::ZOZPackagePath() {
  String dir = ExtractFilePath(os::GetModuleFileName(nullptr));
  // The marker is looked for beside the program and then one folder up. When neither has it, the
  // program's own folder is used.
  if (!FileExists(dir + PackageMarker)) {
    String parent = ExtractFilePath(ExcludeTrailingPathDelimiter(dir));
    if (!parent.empty() && FileExists(parent + PackageMarker)) dir = parent;
  }
  return IncludeTrailingPathDelimiter(dir);
}

String ZOZPellamEnv::GetFilePath(const String& aRelativePath) { return ZOZPackagePath() + aRelativePath; }

String ZOZTempFunc::NewTempFileName() {
  TGUID g = ZOZGuid::CreateNew();
  UInt64 d4 = 0;
  // Going from the last byte to the first puts D4[0] lowest: bytes 01 to 08 print as
  // 0807060504030201.
  for (int i = 7; i >= 0; --i) d4 = d4 << 8 | g.D4[i];
  return u"File_" + PadHex(g.D1, 8) + PadHex(g.D2, 4) + PadHex(g.D3, 4) + PadHex(d4, 16) + u"_~PMT";
}

bool ZOZTempFunc::CreateTempDir(String& path) {
  String temp = ZOZSystem::GetTempDir();
  // The system's temporary folder must already exist; it is not created here.
  if (!DirectoryExists(temp)) return false;
  String dir = IncludeTrailingPathDelimiter(temp) + ZOZGuid::CreateNewPacked();
  if (!CreateDir(dir, 0700)) return false;
  // The output is set only on success, so the caller's variable is unchanged after a failure.
  path = dir;
  return true;
}

bool ZOZTempFunc::CreateTempFileEx(const String& path, String& fileName) {
  String name;
  // A new GUID is drawn until no file has the name.
  do name = IncludeTrailingPathDelimiter(path) + NewTempFileName();
  while (FileExists(name));
  // Only the owner may read what is put into a temporary file.
  THandle h = FileCreateNew(name, 0600);
  if (h == INVALID_HANDLE_VALUE) return false;
  ::FileClose(h);
  fileName = name;
  return true;
}

bool ZOZTempFunc::CreateTempFile(String& fileName) { return CreateTempFileEx(ZOZSystem::GetTempDir(), fileName); }

void* ZOZDllFunc::LoadLibrary(const String& aLibFileName) {
  {
    // Clearing first keeps an old message from outliving a successful load. The block ends before
    // the load, so the lock is not held while the library loads.
    std::lock_guard g(gLoadErrorLock);
    gLoadError.clear();
  }
  String debian = DebianLibrary(aLibFileName);
  String text;
  int code = 0;
  void* h = os::LoadLibrary(debian.empty() ? aLibFileName : debian, &text, &code);
  if (!h) {
    String msg = ::Format(u"%0:s(err.code %1:d)", {text, code});
    // The system's text may carry a "%1" placeholder for the library; it gets the name the caller
    // passed, not the Debian one.
    size_t p = msg.find(u"%1");
    if (p != String::npos) msg.replace(p, 2, aLibFileName);
    std::lock_guard g(gLoadErrorLock);
    gLoadError = msg;
  }
  return h;
}

String ZOZDllFunc::GetLoadErrorString() {
  // The text is copied while the lock is held.
  std::lock_guard g(gLoadErrorLock);
  return gLoadError;
}

void* ZOZDllFunc::GetProcAddress(void* aLib, const String& aProcName) { return os::GetProcAddress(aLib, aProcName); }

bool ZOZDllFunc::FreeLibrary(void* aLib) { return os::FreeLibrary(aLib); }

void FinalizeZOZFiles() {
  std::lock_guard g(gLoadErrorLock);
  gLoadError.clear();
}
