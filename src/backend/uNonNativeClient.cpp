#include "backend/uNonNativeClient.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "appservices/uPmLog.h"
#include "appservices/uPmLogKinds.h"
#include "backend/uDescriptors.h"
#include "backend/uRepos.h"
#include "backend/uServerLock.h"
#include "runtime/iUserLang.h"
#include "runtime/iZOZDateTime.h"
#include "runtime/iZOZFiles.h"
#include "runtime/iZOZGuids.h"
#include "runtime/iZOZSystem.h"
#include "runtime/uCoreFunc.h"
#include "runtime/uError.h"
#include "runtime/uThreadFinalizers.h"
#include "sys/system/DateUtils.h"
#include "sys/system/FileSystem.h"
#include "sys/system/StringList.h"
#include "sys/system/Strings.h"
#include "sys/system/ScopeExit.h"

namespace {
// Client ids are decimal numbers: compared ordinally, so that no thread of the host gets a
// collator of its own (they have no finalizer to free it).
class TClientList : public TStringList {
  PM_CLASS_INLINE(TClientList, u"TStringList", TStringList)
 public:
  TClientList() : TStringList(true) {}

 protected:
  Integer CompareStrings(const String& s1, const String& s2) const override { return CompareStr(s1, s2); }
};

std::mutex gSection;
std::atomic<TStringList*> gList{nullptr};
// The register's count, for the checks made without the section.
std::atomic<Integer> gCount{0};
std::atomic<CFxNonNativeClient::TClientIdSource> gIdSource{nullptr};
// The calling thread's own mark of its registration: an entry of its id without the mark
// was left by an ended thread whose id this one received.
thread_local bool tRegistered = false;

String ClientId() {
  CFxNonNativeClient::TClientIdSource source = gIdSource.load(std::memory_order_acquire);
  return IntToStr(source ? source() : ZOZSystem::GetCurrentThreadId());
}

TPmCustomLog* Log() { return NonNativeClientsLog(); }
bool LogActive() { return Log() && Log()->Active(); }

// Under the section: the index of id, with a stale entry dropped.
Integer FindOwn(TStringList* list, const String& id) {
  Integer index = -1;
  if (!list->Find(id, index)) return -1;
  if (!tRegistered) {
    list->Delete(index);
    gCount.store(list->Count(), std::memory_order_release);
    return -1;
  }
  return index;
}

void ReleaseThreadClient() {
  if (tRegistered) CFxNonNativeClient::DeleteClient();
}
}  // namespace

PM_CLASS_IMPL(TPmNonNativeClientInfo)

TStringList* CFxNonNativeClient::List() {
  TStringList* list = gList.load(std::memory_order_acquire);
  if (list) return list;
  std::lock_guard<std::mutex> guard(gSection);
  list = gList.load(std::memory_order_acquire);
  if (!list) {
    list = New<TClientList>();
    list->SetSorted(true);
    gList.store(list, std::memory_order_release);
  }
  return list;
}

bool CFxNonNativeClient::IsNonNativeClient() {
  if (gCount.load(std::memory_order_acquire) == 0) return false;
  String id = ClientId();
  TStringList* list = List();
  std::lock_guard<std::mutex> guard(gSection);
  return FindOwn(list, id) >= 0;
}

String CFxNonNativeClient::ClientLanguage() { return CFxUserLang::UserLanguage(); }

void CFxNonNativeClient::SetClientLanguage(const String& language) {
  if (language == CFxUserLang::UserLanguage()) return;
  String id = ClientId();
  TStringList* list = List();
  {
    std::lock_guard<std::mutex> guard(gSection);
    if (FindOwn(list, id) >= 0) return;
    list->AddObject(id, New<TPmNonNativeClientInfo>(true, language));
    gCount.store(list->Count(), std::memory_order_release);
    tRegistered = true;
  }
  if (LogActive()) Log()->WriteEventFmt(logInfo, u"New client id = %s", {id});
  if (LogActive())
    Log()->WriteEventFmt(logInfo, u"Client id = %s; Language = %s; IsNonNative = %s",
                        {id, language, BoolToStr(true)});
}

void CFxNonNativeClient::DeleteClient() {
  if (gCount.load(std::memory_order_acquire) == 0) return;
  String id = ClientId();
  TStringList* list = List();
  bool found = false;
  {
    std::lock_guard<std::mutex> guard(gSection);
    Integer index = FindOwn(list, id);
    if (index >= 0) {
      found = true;
      list->Delete(index);
      gCount.store(list->Count(), std::memory_order_release);
      tRegistered = false;
    }
  }
  if (found && LogActive()) Log()->WriteEventFmt(logNotice, u"Ukončen klient %s", {id});
}

CFxNonNativeClient::TClientIdSource CFxNonNativeClient::SetClientIdSource(TClientIdSource source) {
  return gIdSource.exchange(source, std::memory_order_acq_rel);
}

void CFxNonNativeClient::TestInstrumentedStorage(const IPtr<IPmApplicationContext>& appContext) {
  if (!IsNonNativeClient()) return;
  TOwned<TPmServerLock> lock(New<TPmServerLock>(NonNativeInstrumentationLock, ZOZGuid::NullGuid, -1));
  // Waits for the machine's lock as the local-file access does: going on without it would
  // let two clients fill the branch at once.
  while (!lock->Acquire(ZOZSystem::GetMachineName())) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  TScopeExit atEnd([&] { lock->Release(ZOZSystem::GetMachineName()); });
  TOwned<TPmRepository> repo(New<TPmRepository>(appContext, true));
  repo->SetRootKey(ROOT);
  const String key = u"\\LANG\\" + CFxUserLang::UserLanguage();
  if (!repo->KeyExists(key)) {
    if (LogActive()) Log()->WriteEvent(logNotice, u"Instrumentace repozitoře");
    const String fileName = uCoreFunc::IncludeBackslash(ZOZPellamEnv::ZOZPackagePath()) + u"Storage.stf";
    repo->OpenKey(key, true);
    bool loaded = repo->LoadKey(fileName);
    repo->CloseKey();
    if (!loaded) {
      // Leaves no empty branch behind, so that a later client tries again.
      repo->DeleteKey(key);
      throw PmError(1805, SPmCannotOpenKey, esFatal, {key, ShownPath(fileName)});
    }
    if (repo->OpenKey(key, false)) {
      repo->WriteString(u"InstrumentedAt", CFxDateTime::DateTimeToStr(Now()));
      repo->WriteString(u"InstrumentedBy", ZOZSystem::GetUserName());
      repo->WriteString(u"MachineName", ZOZSystem::GetMachineName());
      repo->CloseKey();
    }
  }
}

void InitializeNonNativeClient() {
  AddThreadFinalizeProc(ReleaseThreadClient);
}

void FinalizeNonNativeClient() {
  RemoveThreadFinalizeProc(ReleaseThreadClient);
  TStringList* list = gList.exchange(nullptr, std::memory_order_acq_rel);
  gCount.store(0, std::memory_order_release);
  FreeObj(list);
}
