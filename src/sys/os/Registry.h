// The registry of this machine as the system uses it. The current user's keys are a
// small persistent store of text values in one file (PM_REGISTRY_FILE, else
// "<config folder>/OSTREL Software/registry"); the machine-wide keys the system reads
// are answered read-only from this machine's facts. Key paths are written as the system
// writes them ("\Software\OSTREL Software\Pellam"); a leading "\" is ignored and names
// compare without regard to ASCII letter case. Values are texts only.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "sys/system/Types.h"

namespace os {

enum class TRegRoot { CurrentUser, LocalMachine, ClassesRoot };

// The platform's own key under the current user and its values ("1" means yes).
constexpr const char16_t* kRegPellamKey = u"\\Software\\OSTREL Software\\Pellam";
constexpr const char16_t* kRegDevelopment = u"Development";
constexpr const char16_t* kRegSystemUser = u"SystemUser";
constexpr const char16_t* kRegWageDevelopment = u"WageDevelopment";
constexpr const char16_t* kRegSecretOLE = u"SecretOLE";

// False when the key does not exist.
bool RegKeyExists(TRegRoot root, const String& key);
// False when the key or the value is missing; the default value has the empty name.
bool RegReadString(TRegRoot root, const String& key, const String& name, String& value);
// Opens the key, creating it when missing, and writes the value. False when the root
// is read-only or the store cannot be written.
bool RegWriteString(TRegRoot root, const String& key, const String& name, const String& value);
// Creates the key when missing; false as for RegWriteString.
bool RegCreateKey(TRegRoot root, const String& key);
// False when the key or the value is missing or the store cannot be written.
bool RegDeleteValue(TRegRoot root, const String& key, const String& name);

// The file of the current user's store.
String RegistryFileName();
// "<$XDG_CONFIG_HOME or ~/.config>/OSTREL Software": the folder of the user's own settings.
std::string UserSettingsFolder();

// The store's text form (UTF-8), for the file reader and its fuzz target. Lines that
// are not understood are skipped.
struct TRegValue {
  String Name;
  String Value;
};
struct TRegKey {
  String Key;                          // as first written
  std::map<String, TRegValue> Values;  // by RegNormalize(name)
};
using TRegStore = std::map<String, TRegKey>;  // by RegNormalize(key)
TRegStore ParseRegistryText(std::string_view text);
std::string FormatRegistryText(const TRegStore& store);
// The lookup form of a key path or a value name.
String RegNormalize(const String& keyOrName);

}  // namespace os
