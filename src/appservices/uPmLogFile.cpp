#include "appservices/uPmLogFile.h"

#include <atomic>
#include <cerrno>

#include "runtime/iOstrelSystem.h"
#include "runtime/iZOZDateTime.h"
#include "runtime/iZOZSystem.h"
#include "sys/os/OsServices.h"
#include "sys/system/Encoding.h"
#include "sys/system/FileSystem.h"
#include "sys/system/ForkChild.h"
#include "sys/system/Format.h"
#include "sys/system/Strings.h"
#include "sys/system/ScopeExit.h"

namespace {

// Everything below the lock is read and changed only while it is held.
struct TLogFileState {
  TCriticalSection Lock;
  // The process the state is of; 0 until known: in a fresh state, and in a fork's child (its
  // child handler clears it) until the child's first use.
  Cardinal Pid = 0;
  TDateTime StartTime;
  TPmLogFileSettings Settings;
  String Directory;  // with a trailing delimiter once set
  String FileName;
  // In a fork's child: the name its parent wrote under, which the child never writes.
  String ParentFileName;
  String Machine;  // the name part the file name was made with
  bool Named = false;
  bool NewFile = true;
  bool OutputOn = true;
  TLogFileState* LeftBefore = nullptr;  // once left at a fork: the one left at an earlier fork
};

// Set and cleared only by the unit's initialisation and finalisation, and by a fork's child
// handler, which runs while the child has no other thread.
TLogFileState* gState = nullptr;
// In a fork's child: the states that a thread of a parent held at a fork, neither read nor freed
// (they may be half changed); kept reachable, they are no leak.
TLogFileState* gLeftAtForks = nullptr;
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

String NameFor(const TLogFileState& s, const TPmLogFileSettings& settings, const String& machine) {
  return Format(settings.FileNameFormat,
                {CFxDateTime::FormatDateTime(settings.FileNameStamp, s.StartTime), LogHostName(),
                 IntToStr(static_cast<Int64>(s.Pid)), machine, ZOZOstrelSystem::SystemIdentification()});
}

bool NameIsOwn(const TLogFileState& s) { return s.ParentFileName.empty() || s.FileName != s.ParentFileName; }

// Under the lock, before any use of the state: a fork's child is a process of its own, with its
// own start and id, so it names a file of its own. It never writes the parent's file, nor rolls
// over (renames, removes) the parent's parts; a name format that gives the parent's name again
// leaves the child without a file.
void MakeOwnInForkChild(TLogFileState& s) {
  if (s.Pid != 0) return;
  s.Pid = os::GetCurrentProcessId();
  s.StartTime = Now();
  s.ParentFileName = s.FileName;
  s.NewFile = true;
  if (!s.Named) return;
  try {
    s.FileName = NameFor(s, s.Settings, s.Machine);
  } catch (const Exception&) {
    s.FileName = s.ParentFileName;
  }
  if (!NameIsOwn(s)) s.OutputOn = false;
}

// The state of this process, under its lock.
class TOwnState {
 public:
  explicit TOwnState(TLogFileState& s) : fGuard(s.Lock), fState(s) { MakeOwnInForkChild(s); }
  TLogFileState* operator->() const { return &fState; }
  TLogFileState& operator*() const { return fState; }

 private:
  TLockGuard fGuard;
  TLogFileState& fState;
};

// A state without a file until the configuration is read (the name format is empty). Its first
// use sets this process's id and start.
TLogFileState* NewState() {
  auto* s = new TLogFileState;
  s->Settings.FileNameFormat.clear();
  s->Settings.FileNameStamp.clear();
  return s;
}

// The child's side of a host's fork (nothing is done before it, so the fork waits for nothing).
// A lock that a thread of the parent held at the fork could never be had, and what it guards may
// be half changed: the child starts with a fresh state, without a file until its configuration is
// read again. A free lock keeps the state; its first use makes it the child's own (marked here,
// so that a line costs no question for the process's id).
void AfterForkInChild(const TForkChild&) {
  TLogFileState* s = gState;
  if (!s) return;
  if (s->Lock.TryEnter()) {
    s->Pid = 0;
    s->Lock.Leave();
    return;
  }
  s->LeftBefore = gLeftAtForks;
  gLeftAtForks = s;
  gState = NewState();
  gState->OutputOn = false;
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
  TOwnState s(*gState);
  // The machine name comes from the environment: it must not steer the file elsewhere.
  const String machine = LogFileNamePart(ZOZSystem::GetMachineName());
  const String dir = settings.LogsDirectory.empty() ? String() : IncludeTrailingPathDelimiter(settings.LogsDirectory);
  // The same settings give the same name: every log's creation reads them again.
  const String name =
      s->Named && settings == s->Settings && machine == s->Machine ? s->FileName : NameFor(*s, settings, machine);
  s->Settings = settings;
  s->Machine = machine;
  s->Named = true;
  gTextIndent.store(settings.TextIndent, std::memory_order_relaxed);
  if (dir != s->Directory || name != s->FileName) {
    s->Directory = dir;
    s->FileName = name;
    s->NewFile = true;
  }
  s->OutputOn = !dir.empty() && DirectoryExists(dir) && NameIsOwn(*s);
}

void LogFileWriteLine(const String& line) {
  if (!gState || line.empty()) return;
  TOwnState s(*gState);
  if (!s->OutputOn) return;
  try {
    AppendLine(*s, line);
  } catch (const Exception&) {
    s->NewFile = true;
    try {
      AppendLine(*s, line);
    } catch (const Exception&) {
      s->OutputOn = false;
    }
  }
}

TDateTime LogStartTime() {
  if (!gState) return TDateTime{};
  return TOwnState(*gState)->StartTime;
}

String LogFileName() {
  if (!gState) return String();
  return TOwnState(*gState)->FileName;
}

String LogFilesDirectory() {
  if (!gState) return String();
  return TOwnState(*gState)->Directory;
}

bool LogFileOutputOn() {
  if (!gState) return false;
  return TOwnState(*gState)->OutputOn;
}

Integer LogTextIndent() { return gTextIndent.load(std::memory_order_relaxed); }

TPmLogFileSettings LogFileSettings() {
  if (!gState) return TPmLogFileSettings{};
  return TOwnState(*gState)->Settings;
}

void InitializeuPmLogFile() {
  TLogFileState* s = NewState();
  s->Pid = os::GetCurrentProcessId();
  s->StartTime = Now();
  gTextIndent.store(-1);
  gState = s;
  AddForkChildHandler(AfterForkInChild);
}

void FinalizeuPmLogFile() {
  TLogFileState* s = gState;
  gState = nullptr;
  delete s;
}
