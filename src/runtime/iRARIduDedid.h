// The platform's adapter to the file-list, environment, user, computer, host-address and
// string helpers, so that the rest of the code does not depend on where they come from.
#pragma once

#include <functional>

#include "sys/system/Types.h"

class TStrings;

// File attributes as the file lists report them.
constexpr Integer faReadOnly = 0x01;
constexpr Integer faHidden = 0x02;
constexpr Integer faSysFile = 0x04;
constexpr Integer faDirectory = 0x10;
constexpr Integer faArchive = 0x20;
constexpr Integer faSymLink = 0x400;
constexpr Integer faAnyFile = 0x1FF | faSymLink;

enum TJclAttributeMatch { amAny, amExact, amSubSetOf, amSuperSetOf, amCustom };
enum TFileListOption : unsigned { flFullNames = 1, flRecursive = 2, flMaskedSubfolders = 4 };
using TFileListOptions = unsigned;  // a set of TFileListOption bits
// Decides for amCustom: the requested attributes, the entry's full name and its attributes.
using TFileMatchFunc = std::function<bool(Integer attr, const String& fileName, Integer fileAttr)>;

class RARIduDedid {
 public:
  RARIduDedid() = delete;
  // Adds the entries of the folder of path whose names match its mask (several masks
  // separated by ";", none meaning "*") and whose attributes match attr:
  //   amAny        files, and folders too when attr holds faDirectory
  //   amExact      attributes equal to attr
  //   amSubSetOf   no attribute outside attr
  //   amSuperSetOf every attribute of attr
  //   amCustom     as fileMatchFunc decides
  // flRecursive descends into subfolders (with flMaskedSubfolders only those matching
  // subfoldersMask); names are full with flFullNames, else relative to the folder.
  // False when the folder cannot be read.
  static bool AdvBuildFileList(const String& path, Integer attr, TStrings* files,
                               TJclAttributeMatch attributeMatch = amSuperSetOf, TFileListOptions options = 0,
                               const String& subfoldersMask = String(),
                               const TFileMatchFunc& fileMatchFunc = nullptr);
  // The folder of a file name with a trailing "\".
  static String PathExtractFileDirFixed(const String& s);
  static bool GetEnvironmentVar(const String& name, String& value, bool expand);
  static String GetLocalUserName();
  static String GetLocalComputerName();
  // The first IPv4 address of a host; "" when it cannot be resolved.
  static String GetIPAddress(const String& hostName);
  // The part of s before the first subStr; all of s when subStr does not occur.
  static String StrBefore(const String& subStr, const String& s);
  // 0 for equal texts; texts of different lengths give the difference of the lengths.
  static Integer StrCompare(const String& s1, const String& s2, bool caseSensitive = false);
  static String StrUpper(const String& s);
};
