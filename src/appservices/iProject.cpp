/*
 * Keeps the host executable's file name and an upper-cased copy as process-wide strings behind one
 * mutex. InitializeiProject fills both, the getters return copies made under the lock, and
 * FinalizeiProject empties them, so a read before or after that span gives empty text.
 */
#include "appservices/iProject.h"

#include <mutex>

#include "runtime/iZOZFiles.h"
#include "sys/os/CommandLine.h"
#include "sys/system/FileSystem.h"
#include "sys/system/LocaleText.h"
#include "sys/system/Strings.h"

namespace {
std::mutex& NamesLock() {
  static std::mutex m;
  return m;
}
String& ExeName() {
  static String s;
  return s;
}
String& ExeNameUpper() {
  static String s;
  return s;
}
}  // namespace

String ProjectExeFileName() {
  std::lock_guard g(NamesLock());
  return ExeName();
}

String ProjectExeFileNameUpper() {
  std::lock_guard g(NamesLock());
  return ExeNameUpper();
}

// Extends only the upper-cased copy, so the two names can differ by more than case; running
// InitializeiProject again overwrites the addition.
void AppendToProjectExeFileNameUpper(const String& aText) {
  std::lock_guard g(NamesLock());
  ExeNameUpper() += aText;
}

void InitializeiProject() {
  // Parameter 0 is the host executable as it was started; the machine writes it with "/".
  String name = ZOZFile::ExtractFileNameFromWindowsPath(FromPosixPath(StringToUTF8(os::ParamStr(0))));
  std::lock_guard g(NamesLock());
  ExeName() = name;
  ExeNameUpper() = AnsiUpperCase(name);
}

void FinalizeiProject() {
  std::lock_guard g(NamesLock());
  ExeName().clear();
  ExeNameUpper().clear();
}
