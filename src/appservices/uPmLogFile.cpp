#include "appservices/uPmLogFile.h"

#include <atomic>
#include <cerrno>

#include "runtime/iOstrelSystem.h"
#include "runtime/iZOZDateTime.h"
#include "runtime/iZOZSystem.h"
#include "sys/os/OsServices.h"
#include "sys/system/Encoding.h"
#include "sys/system/FileSystem.h"
#include "sys/system/Format.h"
#include "sys/system/Strings.h"
#include "sys/system/ScopeExit.h"

namespace {

// Everything below the lock is read and changed only while it is held.
struct TLogFileState {
  TCriticalSection Lock;
  TDateTime StartTime;
  TPmLogFileSettings Settings;
  String Directory;  // with a trailing delimiter once set
  String FileName;
  String Machine;  // the name part the file name was made with
  bool Named = false;
  bool NewFile = true;
  bool OutputOn = true;
};

// Set and cleared only by the unit's initialisation and finalisation.
TLogFileState* gState = nullptr;
// Read for every line of every target, so kept outside the lock.
std::atomic<Integer> gTextIndent{-1};

constexpr Cardinal RolloverRetryDelayMs = 100;

void RaiseFileError(const String& path) {
  throw EInOutError(Format(u"Cannot write log file \"%s\". %s", {ShownPath(path), SysErrorMessage(GetLastOSError())}));
}

// Moves the numbered parts up by one and the file to part 1. A move onto an existing
// name or a failed delete leaves those parts as they are.
void Rollover(const String& path, Integer parts) {
  for (Integer k = parts; k >= 1; --k) {
    const String part = path + u"." + IntToStr(k);
    if (!FileExists(part)) continue;
    if (k == parts)
      DeleteFile(part);
    else
      RenameFileNoReplace(part, path + u"." + IntToStr(k + 1));
  }
  RenameFileNoReplace(path, path + u".1");
}

// One append: open, size, seek, write, close; then the rollover when the file was over
// the limit before the line.
void AppendLine(TLogFileState& s, const String& line) {
  const String path = s.Directory + s.FileName;
  THandle h = INVALID_HANDLE_VALUE;
  bool create = false;
  if (s.NewFile) {
    create = !FileExists(path);
    s.NewFile = false;
  }
  // The name is predictable and the folder often shared: a symbolic link or anything but
  // a plain file planted under it is refused, and a new file is readable by its owner only.
  h = create ? FileCreateNew(path, 0600) : FileOpen(path, fmOpenReadWrite | fmShareDenyWrite | fmNoFollow);
  if (h == INVALID_HANDLE_VALUE) RaiseFileError(path);
  if (!IsRegularFileHandle(h)) {
    FileClose(h);
    SetLastOSError(EINVAL);
    RaiseFileError(path);
  }
  bool over = false;
  {
    TScopeExit atEnd([&] { FileClose(h); });
    const Int64 size = FileSeek(h, 0, 2);
    if (size < 0) RaiseFileError(path);
    over = size > s.Settings.MaxLogSize;
    const TBytes bytes = TEncoding::UTF8()->GetBytes(line);
    if (!bytes.empty() && FileWrite(h, bytes.data(), static_cast<Integer>(bytes.size())) !=
                              static_cast<Integer>(bytes.size()))
      RaiseFileError(path);
  }
  if (!over) return;
  const Integer attempts = s.Settings.MaxLogFileParts > 0 ? s.Settings.MaxLogFileParts : 1;
  for (Integer failed = 0; failed < attempts;) {
    try {
      Rollover(path, s.Settings.MaxLogFileParts);
      s.NewFile = true;
      return;
    } catch (const Exception&) {
      ++failed;
      if (failed < attempts) os::Sleep(RolloverRetryDelayMs);
    }
  }
}

}  // namespace

String LogHostName() { return ChangeFileExt(ExtractFileName(os::GetExecutableFileName()), u""); }

TCriticalSection* LogLock() { return gState ? &gState->Lock : nullptr; }

String LogFileNamePart(const String& name) {
  String r = name;
  for (Char& c : r) {
    if (c < u' ' || c == u'\\' || c == u'/' || c == u':' || c == u'*' || c == u'?' || c == u'"' || c == u'<' ||
        c == u'>' || c == u'|')
      c = u'_';
  }
  return r;
}

void UpdateLogFileState(const TPmLogFileSettings& settings) {
  if (!gState) return;
  TLockGuard g(gState->Lock);
  TLogFileState& s = *gState;
  // The machine name comes from the environment: it must not steer the file elsewhere.
  const String machine = LogFileNamePart(ZOZSystem::GetMachineName());
  const String dir = settings.LogsDirectory.empty() ? String() : IncludeTrailingPathDelimiter(settings.LogsDirectory);
  // The same settings give the same name: every log's creation reads them again.
  const String name = s.Named && settings == s.Settings && machine == s.Machine
                          ? s.FileName
                          : Format(settings.FileNameFormat,
                                   {CFxDateTime::FormatDateTime(settings.FileNameStamp, s.StartTime), LogHostName(),
                                    IntToStr(static_cast<Int64>(ZOZSystem::GetCurrentProcessId())), machine,
                                    ZOZOstrelSystem::SystemIdentification()});
  s.Settings = settings;
  s.Machine = machine;
  s.Named = true;
  gTextIndent.store(settings.TextIndent, std::memory_order_relaxed);
  if (dir != s.Directory || name != s.FileName) {
    s.Directory = dir;
    s.FileName = name;
    s.NewFile = true;
  }
  s.OutputOn = !dir.empty() && DirectoryExists(dir);
}

void LogFileWriteLine(const String& line) {
  if (!gState || line.empty()) return;
  TLockGuard g(gState->Lock);
  TLogFileState& s = *gState;
  if (!s.OutputOn) return;
  try {
    AppendLine(s, line);
  } catch (const Exception&) {
    s.NewFile = true;
    try {
      AppendLine(s, line);
    } catch (const Exception&) {
      s.OutputOn = false;
    }
  }
}

TDateTime LogStartTime() {
  if (!gState) return TDateTime{};
  TLockGuard g(gState->Lock);
  return gState->StartTime;
}

String LogFileName() {
  if (!gState) return String();
  TLockGuard g(gState->Lock);
  return gState->FileName;
}

String LogFilesDirectory() {
  if (!gState) return String();
  TLockGuard g(gState->Lock);
  return gState->Directory;
}

bool LogFileOutputOn() {
  if (!gState) return false;
  TLockGuard g(gState->Lock);
  return gState->OutputOn;
}

Integer LogTextIndent() { return gTextIndent.load(std::memory_order_relaxed); }

TPmLogFileSettings LogFileSettings() {
  if (!gState) return TPmLogFileSettings{};
  TLockGuard g(gState->Lock);
  return gState->Settings;
}

void InitializeuPmLogFile() {
  auto* s = new TLogFileState;
  s->StartTime = Now();
  // Until the configuration is read there is no name format, so no file name.
  s->Settings.FileNameFormat.clear();
  s->Settings.FileNameStamp.clear();
  gTextIndent.store(-1);
  gState = s;
}

void FinalizeuPmLogFile() {
  TLogFileState* s = gState;
  gState = nullptr;
  delete s;
}
