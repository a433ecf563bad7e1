/*
 * Answers where the program and its local folders are and which user switches are on. The folder
 * getters go through LocalSubDir to GetLocalDir, which caches its result under the same mutex as
 * GetExePath. The switches are not cached: each call reads the registry, and for two of them an
 * environment variable is asked first and wins. The setters write only to the registry.
 */
#include "appservices/uPellamEnvACe.h"

#include "sys/os/OsServices.h"
#include "sys/os/Registry.h"
#include "sys/system/FileSystem.h"
#include "sys/system/Format.h"
#include "sys/system/LocaleText.h"
#include "sys/system/Strings.h"

PM_CLASS_IMPL(EPmPellamEnvACe)
PM_CLASS_IMPL(TPmPellamEnvACe)

const Char* const rsCannotWriteRegistry = u"Nepodařilo se uložit hodnotu do registrů windows (%s)";

namespace {

const Char* const kEnvDeveloper = u"PELLAM_IS_DEVELOPER";
const Char* const kEnvSystemUser = u"PELLAM_IS_SYSTEM_USER";
const Char* const kEnvLocalDir = u"LOCALDIR";

// A present variable is a yes unless it is exactly "0".
bool EnvSwitch(const String& name, bool& value) {
  // The found flag separates an unset variable from one that is set but empty; without it an
  // absent variable would count as a yes.
  bool found = false;
  String text = os::GetEnvironmentVariable(name, &found);
  if (!found) return false;
  // Text such as "false" or "no" is therefore also a yes. When the variable is absent the function
  // returns earlier and leaves value untouched.
  value = text != u"0";
  return true;
}

// Only the exact text "1" is a yes; a missing key or value is a no.
bool RegSwitch(const String& name) {
  String value;
  return os::RegReadString(os::TRegRoot::CurrentUser, os::kRegPellamKey, name, value) && value == u"1";
}

// Yes writes "1" (creating the key), no removes the value.
void SetRegSwitch(const String& name, bool value) {
  if (!value) {
    os::RegDeleteValue(os::TRegRoot::CurrentUser, os::kRegPellamKey, name);
    return;
  }
  // Only a yes can raise the exception; its message names the full path of the value, root and key
  // included.
  if (!os::RegWriteString(os::TRegRoot::CurrentUser, os::kRegPellamKey, name, u"1"))
    throw EPmPellamEnvACe(
        Format(rsCannotWriteRegistry, {String(u"HKEY_CURRENT_USER/") + os::kRegPellamKey + u"/" + name}));
}

}  // namespace

String TPmPellamEnvACe::GetExePath() {
  std::lock_guard<std::mutex> guard(fCacheLock);
  // The module's own file, not the host program's.
  if (fExePath.empty()) fExePath = IncludeTrailingPathDelimiter(ExtractFilePath(os::GetModuleFileName(nullptr)));
  return fExePath;
}

String TPmPellamEnvACe::GetLocalDir() {
  std::lock_guard<std::mutex> guard(fCacheLock);
  // Once a folder has been found it stays for the life of the object, so a later change of the
  // variable is not seen.
  if (fLocalDir.empty()) {
    // The variable holds a path of this machine; an empty one is looked at again next time.
    String dir = os::GetEnvironmentVariable(kEnvLocalDir);
    if (!dir.empty()) fLocalDir = IncludeTrailingPathDelimiter(FromPosixPath(StringToUTF8(dir)));
  }
  return fLocalDir;
}

String TPmPellamEnvACe::LocalSubDir(const String& ASubDir) {
  // GetLocalDir takes fCacheLock itself and std::mutex is not recursive, so this method and its
  // callers must not hold the lock here.
  String local = GetLocalDir();
  // Without a local folder the result stays empty; joining anyway would give a relative path such
  // as "devtools\".
  return local.empty() ? String() : IncludeTrailingPathDelimiter(local + ASubDir);
}

String TPmPellamEnvACe::GetDevtoolsDir() { return LocalSubDir(u"devtools"); }
String TPmPellamEnvACe::GetDefsDir_Export() { return LocalSubDir(u"defs\\exports"); }
String TPmPellamEnvACe::GetDefsDir_Report() { return LocalSubDir(u"defs\\reports"); }
String TPmPellamEnvACe::GetDefsDir_B2BExport() { return LocalSubDir(u"defs\\b2bexports"); }
String TPmPellamEnvACe::GetDefsDir_UserForms() { return LocalSubDir(u"defs\\userforms"); }

String TPmPellamEnvACe::GetDatabaseDir() {
  String dir = LocalSubDir(u"db");
  // Unlike the other folders this one has a fallback: without a local folder the database is
  // looked for beside the module.
  return dir.empty() ? GetExePath() : dir;
}

bool TPmPellamEnvACe::Exists(const String& APath) { return FileExists(APath); }

bool TPmPellamEnvACe::IsFromLocalDir(const String& APath) {
  String local = GetLocalDir();
  // With no local folder configured there is nothing to compare with, and every path is accepted.
  if (local.empty()) return true;
  String path = ExpandFileName(APath);
  if (path.size() < local.size()) return false;
  // The local folder ends in a delimiter, so a sibling with a longer name does not match: for
  // "C:\app\" the first 7 characters of "C:\app2\x" are "C:\app2", which differs, while
  // "c:\APP\db" matches because case is ignored.
  return AnsiSameText(path.substr(0, local.size()), local);
}

bool TPmPellamEnvACe::GetIsDeveloper() {
  bool value = false;
  if (EnvSwitch(kEnvDeveloper, value)) return value;
  return RegSwitch(os::kRegDevelopment);
}

bool TPmPellamEnvACe::GetIsSystemUser() {
  // A developer is a system user too, and this test comes first, so a system user variable set to
  // "0" cannot take that away.
  if (GetIsDeveloper()) return true;
  bool value = false;
  if (EnvSwitch(kEnvSystemUser, value)) return value;
  return RegSwitch(os::kRegSystemUser);
}

// This switch and the next have no environment variable; the registry alone decides.
bool TPmPellamEnvACe::GetIsWageDeveloper() { return RegSwitch(os::kRegWageDevelopment); }
bool TPmPellamEnvACe::GetIsSecretOle() { return RegSwitch(os::kRegSecretOLE); }

// GetIsDeveloper asks the environment first, so a value stored here has no visible effect while
// the variable is set. The same holds for SetIsSystemUser.
void TPmPellamEnvACe::SetIsDeveloper(bool Value) { SetRegSwitch(os::kRegDevelopment, Value); }
void TPmPellamEnvACe::SetIsSystemUser(bool Value) { SetRegSwitch(os::kRegSystemUser, Value); }
void TPmPellamEnvACe::SetIsSecretOle(bool Value) { SetRegSwitch(os::kRegSecretOLE, Value); }
