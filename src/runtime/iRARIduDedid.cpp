/*
 * Builds file lists by mask and attributes, and wraps environment, host-address and string
 * helpers. For a list, the path is split into folder and masks, a run object carries the settings,
 * and its recursive scan reads POSIX file data, turns it into fa bits, filters and adds names. The
 * other functions are independent of that and of each other.
 */
#include "runtime/iRARIduDedid.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include "sys/os/OsServices.h"
#include "sys/system/FileSystem.h"
#include "sys/system/LocaleText.h"
#include "sys/system/StringList.h"
#include "sys/system/Strings.h"
#include "sys/system/ScopeExit.h"

namespace {

// Gives -1 when the entry cannot be read, for instance because it vanished after the listing; Scan
// then skips it.
Integer EntryAttributes(const String& fullName, const String& name) {
  struct stat st {};
  if (lstat(ToPosixPath(fullName).c_str(), &st) != 0) return -1;
  Integer attr = 0;
  if (S_ISLNK(st.st_mode)) {
    attr |= faSymLink;
    struct stat target {};
    // The type comes from the link's target, so a link to a folder gets 0x400 + 0x10 = 0x410. A
    // broken link keeps its own data and ends up as faSysFile.
    if (stat(ToPosixPath(fullName).c_str(), &target) == 0) st = target;
  }
  if (S_ISDIR(st.st_mode))
    attr |= faDirectory;
  else if (S_ISREG(st.st_mode))
    attr |= faArchive;
  else
    attr |= faSysFile;
  // Looks at the owner's write bit alone, whoever runs the program.
  if ((st.st_mode & S_IWUSR) == 0) attr |= faReadOnly;
  if (!name.empty() && name[0] == u'.') attr |= faHidden;
  return attr;
}

bool MatchesAnyMask(const String& name, const std::vector<String>& masks) {
  for (const String& mask : masks)
    if (MatchesMask(name, mask)) return true;
  return false;
}

struct TFileListRun {
  Integer attr;
  TStrings* files;
  TJclAttributeMatch match;
  TFileListOptions options;
  String subfoldersMask;
  // Points at the caller's argument, so a run must not outlive the AdvBuildFileList call.
  const TFileMatchFunc* matchFunc;
  std::vector<String> masks;

  bool Accepts(const String& fullName, Integer fileAttr) const {
    switch (match) {
      case amAny: return (fileAttr & faDirectory) == 0 || (attr & faDirectory) != 0;
      // Every entry has faDirectory, faArchive or faSysFile, so attr 0 matches nothing here.
      case amExact: return fileAttr == attr;
      // A hidden file 0x22 against attr 0x20 leaves 0x02 and is refused.
      case amSubSetOf: return (fileAttr & ~attr) == 0;
      // With attr 0 this accepts every entry, folders included.
      case amSuperSetOf: return (fileAttr & attr) == attr;
      // An empty function accepts nothing; calling it would throw.
      case amCustom: return *matchFunc && (*matchFunc)(attr, fullName, fileAttr);
    }
    return false;
  }

  // depth bounds the descent: a loop of folder links must not recurse for ever
  void Scan(const String& folder, const String& relative, int depth) {
    for (const String& name : ListDirectory(folder)) {
      const String fullName = folder + name;
      const Integer fileAttr = EntryAttributes(fullName, name);
      if (fileAttr < 0) continue;
      if (MatchesAnyMask(name, masks) && Accepts(fullName, fileAttr))
        files->Add((options & flFullNames) ? fullName : relative + name);
      // The file masks play no part here, so "*.txt" still descends into a folder named "docs".
      // Links to folders may be listed but are not entered, and flMaskedSubfolders has no effect
      // without flRecursive.
      if ((options & flRecursive) && (fileAttr & faDirectory) && !(fileAttr & faSymLink) && depth < 256 &&
          (!(options & flMaskedSubfolders) || MatchesMask(name, subfoldersMask.empty() ? u"*" : subfoldersMask)))
        Scan(fullName + u"\\", relative + name + u"\\", depth + 1);
    }
  }
};

}  // namespace

bool RARIduDedid::AdvBuildFileList(const String& path, Integer attr, TStrings* files,
                                   TJclAttributeMatch attributeMatch, TFileListOptions options,
                                   const String& subfoldersMask, const TFileMatchFunc& fileMatchFunc) {
  if (!files) return false;
  String folder = ExtractFilePath(path);
  // A path without a folder, such as "*.txt", means the current directory.
  if (folder.empty()) folder = IncludeTrailingPathDelimiter(GetCurrentDir());
  if (!DirectoryExists(folder)) return false;
  TFileListRun run{attr, files, attributeMatch, options, subfoldersMask, &fileMatchFunc, {}};
  String masks = ExtractFileName(path);
  // Empty pieces are dropped: "*.a;;*.b" gives two masks. After the last piece start becomes size
  // + 1, which ends the loop.
  for (size_t start = 0; start <= masks.size();) {
    size_t end = masks.find(u';', start);
    if (end == String::npos) end = masks.size();
    if (end > start) run.masks.push_back(masks.substr(start, end - start));
    start = end + 1;
  }
  if (run.masks.empty()) run.masks.push_back(u"*");
  {
    // The inner block ends the bracket before the return, and also when Scan throws.
    TUpdateBracket updating(files);
    run.Scan(folder, String(), 0);
  }
  return true;
}

String RARIduDedid::PathExtractFileDirFixed(const String& s) { return IncludeTrailingPathDelimiter(ExtractFileDir(s)); }

bool RARIduDedid::GetEnvironmentVar(const String& name, String& value, bool expand) {
  bool found = false;
  // value is overwritten even when the variable does not exist; the result tells a missing
  // variable from an empty one.
  value = os::GetEnvironmentVariable(name, &found);
  if (found && expand) value = os::ExpandEnvironmentStrings(value);
  return found;
}

String RARIduDedid::GetLocalUserName() { return os::GetUserName(); }
String RARIduDedid::GetLocalComputerName() { return os::GetComputerName(); }

String RARIduDedid::GetIPAddress(const String& hostName) {
  if (hostName.empty()) return String();
  addrinfo hints{};
  // Restricting the lookup to IPv4 is what makes the cast to sockaddr_in below valid.
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(StringToUTF8(hostName).c_str(), nullptr, &hints, &found) != 0 || !found) return String();
  char text[INET_ADDRSTRLEN] = {};
  const auto* address = reinterpret_cast<const sockaddr_in*>(found->ai_addr);
  const bool ok = inet_ntop(AF_INET, &address->sin_addr, text, sizeof text) != nullptr;
  // The address text is already in its own buffer, so the result list can be freed before it is
  // used.
  freeaddrinfo(found);
  return ok ? FromAscii(text) : String();
}

String RARIduDedid::StrBefore(const String& subStr, const String& s) {
  const Integer p = Pos(subStr, s);
  // Positions count from 1: "=" in "a=b" is at 2, giving "a"; in "=b" it is at 1, giving an empty
  // string.
  return p > 0 ? Copy(s, 1, p - 1) : s;
}

Integer RARIduDedid::StrCompare(const String& s1, const String& s2, bool caseSensitive) {
  // Length decides first, so this is not alphabetical order: "b" against "aa" gives 1 - 2 = -1.
  if (s1.size() != s2.size()) return Length(s1) - Length(s2);
  const String a = caseSensitive ? s1 : AnsiLowerCase(s1);
  const String b = caseSensitive ? s2 : AnsiLowerCase(s2);
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i]) return static_cast<Integer>(a[i]) - static_cast<Integer>(b[i]);
  return 0;
}

String RARIduDedid::StrUpper(const String& s) { return AnsiUpperCase(s); }
