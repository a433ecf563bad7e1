/*
 * Imitates the server's locking in memory, so that lock code can be tested without a server. It
 * has two separate stores: a lock table inside a fake server context, which helper functions read
 * and change, and the key list Held of the lock service. The service's Lock overloads all decide
 * through Take and log their arguments. TGlobalLockFactory makes the service available through the
 * global application context for as long as the factory object lives.
 */
#include "backend/support/FakeServerLock.h"

#include <algorithm>

#include "appservices/iAppContextGlobal.h"
#include "appservices/uAppContext.h"
#include "runtime/iGenericsCollectionsFactory.h"
#include "sys/system/Strings.h"

std::string Narrow(const String& s) {
  std::string r;
  // Each code unit from 128 up becomes one question mark, which keeps the log plain ASCII. Two
  // different keys can therefore look the same in the log.
  for (Char c : s) r.push_back(c < 128 ? static_cast<char>(c) : '?');
  return r;
}

void TCallLog::Add(const String& s) { Add(Narrow(s)); }

namespace {
class TFakeServerContext : public TImplements<TInterfacedObject, IPmServerContext> {
  PM_CLASS_INLINE(TFakeServerContext, u"TFakeServerContext", TImplements<TInterfacedObject, IPmServerContext>)
 public:
  // Duplicates are accepted, so adding an ID that is already present gives a second entry instead
  // of an error.
  TFakeServerContext() : fTable(CFxCollectionsFactory<IPtr<IPmServerLockParameters>>::NewThreadStrings(dupAccept)) {}
  void Reserved1() override {}
  void Reserved2() override {}
  IPtr<IPmServerLockTable> GetServerLocks() override { return fTable; }

 private:
  IPtr<IPmServerLockTable> fTable;
};

IPtr<IPmServerLockTable> TableOf(const IPtr<IInterface>& serverContext) {
  return AsIntf<IPmServerContext>(serverContext)->GetServerLocks();
}

TPmLockInfo InfoWith(const TGUID& guid) {
  TPmLockInfo info;
  info.GUID = guid;
  return info;
}
}  // namespace

IPtr<IInterface> NewFakeServerContext() { return IPtr<IPmServerContext>(::New<TFakeServerContext>()); }

std::vector<std::string> LockTableIds(const IPtr<IInterface>& serverContext) {
  IPtr<IPmServerLockTable> table = TableOf(serverContext);
  // The list may be used only between LockList and UnlockList. The IDs are copied out in that
  // span, so the result stays valid afterwards.
  auto list = table->LockList();
  std::vector<std::string> ids;
  for (Integer i = 0; i < list->GetCount(); ++i) ids.push_back(Narrow(list->GetString(i)));
  table->UnlockList();
  return ids;
}

void LockTableAdd(const IPtr<IInterface>& serverContext, const String& id, const TGUID& guid) {
  TableOf(serverContext)->AddData(id, TPmServerLockParameters::New(InfoWith(guid), nullptr));
}

void LockTableReplace(const IPtr<IInterface>& serverContext, const String& id, const TGUID& guid) {
  IPtr<IPmServerLockTable> table = TableOf(serverContext);
  auto list = table->LockList();
  Integer i = list->IndexOf(id);
  // Only the entry that IndexOf finds is replaced. An unknown ID changes nothing, but the table is
  // still unlocked below.
  if (i >= 0) list->SetDataValue(i, TPmServerLockParameters::New(InfoWith(guid), nullptr));
  table->UnlockList();
}

// --- The server-lock service ---

bool TFakeComServerLock::Take(const String& key) {
  // A test can force failures: with DenyLeft at 2, the next two attempts are refused even for a
  // free key, and the third is decided normally.
  if (DenyLeft > 0) {
    --DenyLeft;
    return false;
  }
  // Locks are not reentrant: a key that is already held is refused, whoever asks. There is no
  // waiting, as the timeout is only logged.
  if (std::find(Held.begin(), Held.end(), key) != Held.end()) return false;
  Held.push_back(key);
  return true;
}

bool TFakeComServerLock::Lock(const String& key, Integer timeOut) {
  // The number in the log word tells the overloads apart, so a test can see which one was called.
  fLog->Add("Lock1 " + Narrow(key) + " " + std::to_string(timeOut));
  return Take(key);
}
bool TFakeComServerLock::Lock(const String& key, Integer timeOut, TPmLockInfo&, bool releaseAtDestroy) {
  fLog->Add("Lock2 " + Narrow(key) + " " + std::to_string(timeOut) + (releaseAtDestroy ? " True" : " False"));
  return Take(key);
}
bool TFakeComServerLock::Lock(const String& key, Integer timeOut, TPmLockInfo&, TPmParameters*, bool releaseAtDestroy) {
  fLog->Add("Lock3 " + Narrow(key) + " " + std::to_string(timeOut) + (releaseAtDestroy ? " True" : " False"));
  return Take(key);
}
IPtr<IPmStringSet> TFakeComServerLock::Lock(const IPtr<IPmStringSet>& keys, Integer timeOut) {
  std::vector<String> all = keys->ToArray();
  // The keys are sorted so that the log line, and the order in which locks are taken, do not
  // depend on the order inside the set.
  std::sort(all.begin(), all.end());
  std::string line = "Lock4";
  IPtr<IPmStringSet> taken = CFxHashSetFactory<String>::New(0);
  for (const String& k : all) {
    line += " " + Narrow(k);
    // A refused key does not undo the others. With keys A and B free and DenyLeft at 1, A is
    // refused and the result holds only B.
    if (Take(k)) taken->Add(k);
  }
  fLog->Add(line);
  return taken;
}
void TFakeComServerLock::Unlock(const String& key) {
  fLog->Add("Unlock5 " + Narrow(key));
  // Unlocking a key that is not held leaves the list as it is and raises no error.
  Held.erase(std::remove(Held.begin(), Held.end(), key), Held.end());
}
// The GUID is not compared, so the key is released whichever lock it was taken with.
void TFakeComServerLock::Unlock(const String& key, const TGUID&) {
  fLog->Add("Unlock6 " + Narrow(key));
  Held.erase(std::remove(Held.begin(), Held.end(), key), Held.end());
}
void TFakeComServerLock::Unlock(const IPtr<IPmStringSet>& keys) {
  std::vector<String> all = keys->ToArray();
  std::sort(all.begin(), all.end());
  std::string line = "Unlock7";
  for (const String& k : all) {
    line += " " + Narrow(k);
    Held.erase(std::remove(Held.begin(), Held.end(), k), Held.end());
  }
  fLog->Add(line);
}
bool TFakeComServerLock::IsAnyLocked(const String& keyPrefix) {
  fLog->Add("IsAnyLocked8 " + Narrow(keyPrefix));
  // An empty prefix matches each key, so the answer is then true as soon as anything is held.
  return std::any_of(Held.begin(), Held.end(), [&](const String& k) { return k.starts_with(keyPrefix); });
}
bool TFakeComServerLock::IsLocked(const String& key) {
  fLog->Add("IsLocked9 " + Narrow(key));
  return std::find(Held.begin(), Held.end(), key) != Held.end();
}
bool TFakeComServerLock::IsLocked(const String& key, TPmLockInfo&, TPmParameters*) {
  fLog->Add("IsLocked10 " + Narrow(key));
  return std::find(Held.begin(), Held.end(), key) != Held.end();
}
void TFakeComServerLock::UnlockAll() {
  fLog->Add("UnlockAll11");
  Held.clear();
}

// --- The global class factory ---

namespace {
class TLockFactoryACe : public TACeImplements<TPmApplicationContextExtension, IPmClassFactory> {
  PM_CLASS_INLINE(TLockFactoryACe, u"TLockFactoryACe", TACeImplements<TPmApplicationContextExtension, IPmClassFactory>)
 public:
  TLockFactoryACe() = default;
  explicit TLockFactoryACe(IPtr<IPmComServerLock> service) : fService(std::move(service)) {}
  IPtr<IInterface> CreateObject(const TGUID& classId) override {
    // Only the lock service's class ID is answered, with the same shared instance each time; other
    // IDs give null.
    if (classId == CLSID_PmComServerLock) return IPtr<IInterface>(static_cast<IInterface*>(fService.get()));
    return nullptr;
  }

 private:
  IPtr<IPmComServerLock> fService;
};
}  // namespace

TGlobalLockFactory::TGlobalLockFactory(IPtr<IPmComServerLock> service) {
  IPtr<IPmClassFactory> ext(::New<TLockFactoryACe>(std::move(service)));
  // This reference is kept in the factory object, next to the registration made below.
  fExtension = IPtr<IInterface>(static_cast<IInterface*>(ext.get()));
  AsIntf<IPmApplicationContextInternals>(GetGlobalApplicationContext())->RegisterExtension(IPmClassFactory::IID, ext.get());
}

TGlobalLockFactory::~TGlobalLockFactory() {
  // A destructor that lets an exception out ends the program, so a failure to unregister is
  // swallowed here.
  try {
    AsIntf<IPmApplicationContextInternals>(GetGlobalApplicationContext())->UnregisterExtension(IPmClassFactory::IID, true);
  } catch (...) {
  }
}
