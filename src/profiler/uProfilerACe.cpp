#include "profiler/uProfilerACe.h"

#include <linux/membarrier.h>
#include <cerrno>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <cstring>
#include <string_view>

#include "profiler/uProfiler.h"
#include "profiler/rProfilerArea.h"
#include "profiler/uForkSafeMutex.h"
#include "profiler/uProfilerDataStore.h"
#include "sys/os/ExceptionTracking.h"
#include "sys/system/ForkChild.h"
#include "sys/system/ScopeExit.h"
#include "sys/vcl/ctl/Forms.h"

PM_CLASS_IMPL(TPmProfilerACe)

namespace profiler_detail {

// A thread's method ids by area, class and method: an open-addressed table of power-of-two
// size with a hash read a word at a time, so that a lookup does no division and builds no
// key text.
class TMethodIds {
 public:
  // The id of the method, or false when the thread has not seen it. The method found last
  // is tried first, without a hash: an exit usually names the method its enter named.
  bool Find(std::u16string_view AArea, std::u16string_view AClass, std::u16string_view AMethod, Cardinal& AID) {
    if (fSlots.empty()) return false;
    if (const TSlot& last = fSlots[fLast]; last.Used && Matches(last, AArea, AClass, AMethod)) {
      AID = last.ID;
      return true;
    }
    const UInt64 hash = Hash(AArea, AClass, AMethod);
    const size_t mask = fSlots.size() - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
      const TSlot& s = fSlots[i];
      if (!s.Used) return false;
      if (s.Hash == hash && Matches(s, AArea, AClass, AMethod)) {
        fLast = i;
        AID = s.ID;
        return true;
      }
    }
  }
  void Add(const String& AArea, const String& AClass, const String& AMethod, Cardinal AID) {
    if ((fCount + 1) * 2 > fSlots.size()) Grow();
    fLast = Place(TSlot{Hash(AArea, AClass, AMethod), AArea, AClass, AMethod, AID, true});
    ++fCount;
  }
  void Clear() {
    fSlots.clear();
    fCount = 0;
    fLast = 0;
  }
  static UInt64 Hash(std::u16string_view AArea, std::u16string_view AClass, std::u16string_view AMethod) {
    return Finish(Edges(AArea) ^ (Edges(AClass) * 31) ^ (Edges(AMethod) * 0x100000001B3ull) ^ (AClass.size() << 8));
  }

 private:
  struct TSlot {
    UInt64 Hash = 0;
    String Area, Class, Method;
    Cardinal ID = 0;
    bool Used = false;
  };
  static constexpr UInt64 kMul = 0x9E3779B97F4A7C15ull;
  [[gnu::always_inline]] static bool Matches(const TSlot& s, std::u16string_view AArea, std::u16string_view AClass,
                                             std::u16string_view AMethod) {
    return Same(s.Method, AMethod) && Same(s.Class, AClass) && Same(s.Area, AArea);
  }
  // Word by word in place: the names are short, and a library call per name cost more
  // than the comparison. Short texts compare as two overlapping halves.
  [[gnu::always_inline]] static bool Same(const String& a, std::u16string_view b) {
    if (a.size() != b.size()) return false;
    const size_t bytes = b.size() * sizeof(char16_t);
    const char* p = reinterpret_cast<const char*>(a.data());
    const char* q = reinterpret_cast<const char*>(b.data());
    if (bytes < 8) {
      if (bytes < 4) return bytes == 0 || (p[0] == q[0] && p[1] == q[1]);
      uint32_t x1, x2, y1, y2;
      std::memcpy(&x1, p, 4);
      std::memcpy(&x2, p + bytes - 4, 4);
      std::memcpy(&y1, q, 4);
      std::memcpy(&y2, q + bytes - 4, 4);
      return x1 == y1 && x2 == y2;
    }
    UInt64 x, y;
    for (size_t i = 0; i + 8 < bytes; i += 8) {
      std::memcpy(&x, p + i, 8);
      std::memcpy(&y, q + i, 8);
      if (x != y) return false;
    }
    std::memcpy(&x, p + bytes - 8, 8);  // the last word, overlapping the one before
    std::memcpy(&y, q + bytes - 8, 8);
    return x == y;
  }
  // The length and the first and last four characters of each text: independent products
  // that the processor computes side by side. Texts alike there only share a probe chain;
  // a hit compares the whole texts.
  // Short texts are read as two overlapping halves of fixed size, never by a copy of
  // variable length (a library call).
  [[gnu::always_inline]] static UInt64 Edges(std::u16string_view s) {
    UInt64 first = 0, last = 0;
    const size_t bytes = s.size() * sizeof(char16_t);
    const char* p = reinterpret_cast<const char*>(s.data());
    if (bytes >= 8) {
      std::memcpy(&first, p, 8);
      std::memcpy(&last, p + bytes - 8, 8);
    } else if (bytes >= 4) {
      uint32_t a, b;
      std::memcpy(&a, p, 4);
      std::memcpy(&b, p + bytes - 4, 4);
      first = a | (UInt64(b) << 32);
    } else if (bytes) {
      uint16_t a;
      std::memcpy(&a, p, 2);
      first = a;
    }
    return (first * kMul) ^ ((last + bytes) * 0xC2B2AE3D27D4EB4Full);
  }
  static UInt64 Finish(UInt64 h) {
    h ^= h >> 29;
    h *= kMul;
    return h ^ (h >> 32);
  }
  size_t Place(TSlot&& ASlot) {
    const size_t mask = fSlots.size() - 1;
    size_t i = ASlot.Hash & mask;
    while (fSlots[i].Used) i = (i + 1) & mask;
    fSlots[i] = std::move(ASlot);
    return i;
  }
  void Grow() {
    std::vector<TSlot> old(std::max<size_t>(16, fSlots.size() * 2));
    old.swap(fSlots);
    for (TSlot& s : old)
      if (s.Used) Place(std::move(s));
  }
  std::vector<TSlot> fSlots;
  size_t fCount = 0;
  size_t fLast = 0;  // the slot found or added last
};

// A thread's records waiting for the store: filled a header at a time without the zeroing
// and the size checks a vector's resize does.
class TRecordBlock {
 public:
  bool empty() const { return fSize == 0; }
  size_t size() const { return fSize; }
  const Byte* data() const { return fData.get(); }
  void clear() { fSize = 0; }
  // Room for ACount more bytes at the end, counted as written.
  Byte* Extend(size_t ACount) {
    if (fCapacity - fSize < ACount) Grow(ACount);
    Byte* at = fData.get() + fSize;
    fSize += ACount;
    return at;
  }
  void Append(const std::vector<Byte>& ABytes) {
    if (!ABytes.empty()) std::memcpy(Extend(ABytes.size()), ABytes.data(), ABytes.size());
  }

 private:
  [[gnu::noinline]] void Grow(size_t ACount) {
    const size_t capacity = std::max({fCapacity * 2, fSize + ACount, TPmProfilerACe::kBlockSize + size_t(64)});
    auto data = std::make_unique<Byte[]>(capacity);
    if (fSize) std::memcpy(data.get(), fData.get(), fSize);
    fData = std::move(data);
    fCapacity = capacity;
  }
  std::unique_ptr<Byte[]> fData;
  size_t fSize = 0, fCapacity = 0;
};

// One thread's share of one extension's recording. Only its thread touches the ids and the
// block, except while profiling is paused and the thread is not in flight.
struct TThreadBuffer {
  std::atomic<bool> InFlight{false};  // see TInFlight
  const void* Thread = nullptr;       // its thread's slot mark: which thread it belongs to
  Cardinal ThreadID = 0;
  UInt64 Generation = 0;  // of the store whose ids are cached
  TMethodIds Ids;
  TRecordBlock Block;
};

// What recording threads share with the extension; it outlives the extension while a thread
// still holds a buffer of it.
struct TRecording {
  TRecording() {
    static std::atomic<UInt64> last{0};
    Serial = ++last;
  }
  UInt64 Serial;
  std::atomic<Integer> Enabled{0};
  // Changed only while Enabled is 0 and no writer is in flight.
  IPmProfilerDataStore* Store = nullptr;
  TPmProfilerDataStore* OwnStore = nullptr;
  std::vector<Cardinal> EnableThreads;

  std::vector<std::shared_ptr<TThreadBuffer>> Buffers;  // under BuffersLock
  // The slots' mark of the thread that replays under the extension's lock, for a fork's child.
  std::atomic<const void*> Replaying{nullptr};

  // Under BuffersLock.
  void HandOver(TThreadBuffer& b) {
    if (!b.Block.empty() && OwnStore) OwnStore->AppendRecords(b.Block.data(), b.Block.size());
    b.Block.clear();
  }
  // After Enabled went to 0.
  void WaitForWriters();
  void Collect() {
    std::lock_guard g(BuffersLock);
    for (auto& b : Buffers) HandOver(*b);
  }
  void ThreadEnded(const std::shared_ptr<TThreadBuffer>& b) {
    std::lock_guard g(BuffersLock);
    HandOver(*b);
    std::erase(Buffers, b);
  }
  // In a fork's child: the buffers of the threads it does not have go unread (one may be half
  // written); with the list itself caught half-changed, the forking thread's go too.
  static void AfterForkInChild(void* ARecording, bool AHeldAtFork);

  // Last, so that a fork's child never finds it listed beside members already destroyed.
  TForkSafeMutex BuffersLock{&TRecording::AfterForkInChild, this};
};

namespace {

// A writer's mark must be seen by a Stop (or the unload) that cleared a flag before the writer
// reads that flag (or the writer must see the clearing): a store-load order that costs a full
// fence on every record. The kernel's global memory barrier (it needs no registration, so it
// leaves nothing behind in the host's process) moves that cost to the side that clears: after
// it returns, every thread's earlier stores are visible, so the writer needs only the
// compiler's ordering. Without it the writer fences as before.
bool QueryGlobalBarrier() {
  const long commands = ::syscall(SYS_membarrier, MEMBARRIER_CMD_QUERY, 0, 0);
  return commands > 0 && (commands & MEMBARRIER_CMD_GLOBAL) != 0;
}
const bool gGlobalBarrier = QueryGlobalBarrier();

// The writer's side: the mark set before the flag is read.
void MarkSelf(std::atomic<bool>& AMark) {
  if (gGlobalBarrier) {
    AMark.store(true, std::memory_order_relaxed);
    std::atomic_signal_fence(std::memory_order_seq_cst);
  } else {
    AMark.store(true, std::memory_order_seq_cst);
  }
}

// The clearing side, after the flag was cleared and before the marks are read. Failing only
// where the query said no; the writers fence themselves then.
void SeeAllThreadsStores() {
  if (gGlobalBarrier) ::syscall(SYS_membarrier, MEMBARRIER_CMD_GLOBAL, 0, 0);
}

// Set while its thread works on its slots (recording); a thread-local without a destructor,
// alive until the thread's key destructors have run.
constinit thread_local std::atomic<bool> tUsingSlots{false};

// The buffers of the calling thread, one per extension it recorded for; the thread's end
// hands their records over. They hang on a thread key, not on a thread-local object with a
// destructor: glibc keeps a module mapped while a thread of the host has such a destructor
// pending, so the host's unload would neither finalise nor free anything.
struct TThreadSlots {
  TThreadSlots* Prev = nullptr;
  TThreadSlots* Next = nullptr;
  std::atomic<bool>* Using = &tUsingSlots;  // of the thread the slots belong to
  struct TSlot {
    UInt64 Serial;
    std::weak_ptr<TRecording> Recording;
    std::shared_ptr<TThreadBuffer> Buffer;
  };
  std::vector<TSlot> Slots;
  UInt64 LastSerial = 0;
  TThreadBuffer* Last = nullptr;

  // At the thread's end nobody is left to take an error: a hand-over that fails is reported
  // and dropped, and the other recordings still get theirs.
  ~TThreadSlots() {
    for (TSlot& s : Slots) {
      try {
        if (auto r = s.Recording.lock()) r->ThreadEnded(s.Buffer);
      } catch (...) {  // dropped on purpose: see above
        pm_detail::ReportDroppedCleanupError(u"Error in handing over a thread's profile records, dropped");
      }
    }
  }

  TThreadBuffer* Find(const std::shared_ptr<TRecording>& ARecording) {
    if (LastSerial == ARecording->Serial) return Last;
    TThreadBuffer* found = nullptr;
    for (TSlot& s : Slots)
      if (s.Serial == ARecording->Serial) found = s.Buffer.get();
    if (!found) {
      std::erase_if(Slots, [](const TSlot& s) { return s.Recording.expired(); });
      auto b = std::make_shared<TThreadBuffer>();
      b->Thread = Using;
      b->ThreadID = TPmProfilerACe::CurrentThreadID();
      {
        std::lock_guard g(ARecording->BuffersLock);
        ARecording->Buffers.push_back(b);
      }
      Slots.push_back({ARecording->Serial, ARecording, b});
      found = b.get();
    }
    LastSerial = ARecording->Serial;
    Last = found;
    return found;
  }
};

constinit std::mutex gSlotsLock;
constinit TThreadSlots* gAllSlots = nullptr;  // under gSlotsLock
constinit std::atomic<bool> gSlotsKeyMade{false};
constinit pthread_key_t gSlotsKey{};
// kSlotsClosed outside the unit's initialisation and finalisation (changed under gSlotsLock): a
// key made later would call this module's code as a thread ends after the unload.
constexpr unsigned kSlotsClosed = 1;
constinit std::atomic<unsigned> gSlotsState{0};
// The slots of threads a fork's child does not have: never freed nor handed over there.
constinit TThreadSlots* gSlotsLeftByFork = nullptr;

void Unlink(TThreadSlots* s) {  // under gSlotsLock
  if (s->Prev) s->Prev->Next = s->Next;
  else gAllSlots = s->Next;
  if (s->Next) s->Next->Prev = s->Prev;
}

// The key may have been deleted meanwhile: only listed slots are freed.
void FreeSlotsAtThreadExit(void* p) {
  auto* slots = static_cast<TThreadSlots*>(p);
  {
    std::lock_guard g(gSlotsLock);
    TThreadSlots* s = gAllSlots;
    while (s && s != slots) s = s->Next;
    if (!s) return;
    Unlink(s);
  }
  delete slots;
}

// Null where no key can be had: the event is not recorded.
TThreadSlots* ThreadSlots() {
  if (gSlotsKeyMade.load(std::memory_order_acquire))
    if (auto* s = static_cast<TThreadSlots*>(pthread_getspecific(gSlotsKey))) return s;
  auto fresh = std::make_unique<TThreadSlots>();
  std::lock_guard g(gSlotsLock);
  if (gSlotsState.load(std::memory_order_relaxed) & kSlotsClosed) return nullptr;
  if (!gSlotsKeyMade.load(std::memory_order_relaxed)) {
    if (pthread_key_create(&gSlotsKey, FreeSlotsAtThreadExit) != 0) return nullptr;
    gSlotsKeyMade.store(true, std::memory_order_release);
  }
  if (pthread_setspecific(gSlotsKey, fresh.get()) != 0) return nullptr;
  TThreadSlots* s = fresh.release();
  s->Next = gAllSlots;
  if (gAllSlots) gAllSlots->Prev = s;
  gAllSlots = s;
  return s;
}

// At the unload: host threads that still run keep no slots and call nothing here as they end.
// Closed first, so that no record takes slots any more, then each thread's slots are freed once
// it has left its record.
void ReleaseAllThreadSlots() {
  {
    std::lock_guard g(gSlotsLock);
    gSlotsState.fetch_or(kSlotsClosed, std::memory_order_seq_cst);
  }
  SeeAllThreadsStores();
  TThreadSlots* all;
  {
    // A listed thread has not reached its key's destructor (which takes this lock), so its mark
    // is alive; marked, it takes no lock here, as its slots are found without one.
    std::lock_guard g(gSlotsLock);
    for (TThreadSlots* s = gAllSlots; s; s = s->Next)
      while (s->Using->load(std::memory_order_acquire)) std::this_thread::yield();
    if (gSlotsKeyMade.exchange(false)) pthread_key_delete(gSlotsKey);
    all = std::exchange(gAllSlots, nullptr);
  }
  while (TThreadSlots* s = all) {
    all = s->Next;
    delete s;
  }
}

void ReopenThreadSlots() {
  std::lock_guard g(gSlotsLock);
  gSlotsState.fetch_and(~kSlotsClosed, std::memory_order_seq_cst);
}

// Marks the thread as working on its slots for a record's length; a record raised inside one (an
// exception notifier) keeps the mark.
struct TUsingSlots {
  TUsingSlots() : Nested(tUsingSlots.load(std::memory_order_relaxed)) {
    if (!Nested) MarkSelf(tUsingSlots);
    // Seen after the mark: the unload that closed the slots before waits for this mark.
    Open = !(gSlotsState.load(Nested ? std::memory_order_relaxed : std::memory_order_seq_cst) & kSlotsClosed);
  }
  ~TUsingSlots() {
    if (!Nested) tUsingSlots.store(false, std::memory_order_release);
  }
  const bool Nested;
  bool Open = false;
};

TForkSafeMutex gFormFactoryLock;
TPmProfilingFormFactory* gFormFactory = nullptr;

// The fork's handler, in the child only: the parent's fork waits for nothing here. Only the
// forking thread lives on: the other threads' slots are left as they are (one may be half
// changed), their buffers dropped unread and the locks they held made anew (TForkSafeMutex).
void AfterForkInChild(const TForkChild& AChild) {
  AChild.MakeAnew(gSlotsLock);
  TThreadSlots* own = nullptr;
  for (TThreadSlots *s = gAllSlots, *next; s; s = next) {
    next = s->Next;
    if (s->Using == &tUsingSlots) {
      own = s;
      continue;
    }
    s->Next = gSlotsLeftByFork;
    gSlotsLeftByFork = s;
  }
  gAllSlots = own;
  if (own) own->Prev = own->Next = nullptr;
  TForkSafeMutex::AfterForkInChild(AChild);
}

thread_local Cardinal tThreadID = 0;

const std::array<const char16_t*, TPmProfilerACe::kAreaCount> kAreaCodes = {
    u"BO",  u"PA", u"SCR", u"TCP", u"ROL", u"PCH", u"SRV", u"ALA",  u"SITE", u"SG", u"E",  u"UF", u"STCL", u"RC", u"UC",
    u"FR",  u"SH", u"CRP", u"SCM", u"UI",  u"AST", u"SM",  u"CPNT", u"DT",   u"DP", u"DSQL", u"CH", u"WA", u"BND"};

[[nodiscard]] auto ExtensionLockForScope(TPmProfilerACe* AOwner) {
  AOwner->Lock();
  return TScopeExit([AOwner] { AOwner->Unlock(); });
}

// Leaves the flight when the record is done or raised.
struct TInFlight {
  explicit TInFlight(TThreadBuffer* b) : B(b) { MarkSelf(B->InFlight); }
  ~TInFlight() { B->InFlight.store(false, std::memory_order_release); }
  TThreadBuffer* B;
};

const String kRaiseClass = u"Exception";
const String kRaiseMethod = u"HookedRaiseException";

// The reference is counted: a shut-down that clears the global meanwhile leaves it alive
// until the raise is done. The profiler's own failures must not replace the exception.
void ProfiledRaise(os::TRaiseWork AWork, void* AContext) noexcept {
  IPtr<IPmProfiler> profiler;
  try {
    profiler = GlobalEProfiler();
    if (profiler) profiler->EnterProc(kRaiseClass, kRaiseMethod, nullptr);
  } catch (...) {
    profiler = nullptr;
  }
  AWork(AContext);
  if (!profiler) return;
  try {
    profiler->ExitProc(kRaiseClass, kRaiseMethod, nullptr);
  } catch (...) {
  }
}

}  // namespace
}  // namespace profiler_detail

using namespace profiler_detail;

void profiler_detail::TRecording::AfterForkInChild(void* ARecording, bool AHeldAtFork) {
  auto& r = *static_cast<TRecording*>(ARecording);
  if (AHeldAtFork) {
    GiveUpInChild(r.Buffers);
    return;
  }
  // Erasing leaves each buffer alive: its thread's slots, kept aside, still hold it.
  std::erase_if(r.Buffers, [](const std::shared_ptr<TThreadBuffer>& b) { return b->Thread != &tUsingSlots; });
}

void profiler_detail::TRecording::WaitForWriters() {
  SeeAllThreadsStores();
  std::lock_guard g(BuffersLock);
  for (auto& b : Buffers)
    while (b->InFlight.load(std::memory_order_acquire)) std::this_thread::yield();
}

void SetProfilingFormFactory(TPmProfilingFormFactory AFactory) {
  auto* fresh = AFactory ? new TPmProfilingFormFactory(std::move(AFactory)) : nullptr;
  TPmProfilingFormFactory* old;
  {
    std::lock_guard g(gFormFactoryLock);
    old = gFormFactory;
    gFormFactory = fresh;
  }
  delete old;
}

void InitializeProfilerACe() {
  AddForkChildHandler(AfterForkInChild);
  ReopenThreadSlots();
  os::SetRaiseBracket(&ProfiledRaise);
}

void FinalizeProfilerACe() {
  os::SetRaiseBracket(nullptr);
  SetProfilingFormFactory(nullptr);
  ReleaseAllThreadSlots();
}

TPmProfilerACe::TPmProfilerACe() : fRecording(std::make_shared<TRecording>()) {}

TPmProfilerACe::~TPmProfilerACe() = default;

const std::array<const char16_t*, TPmProfilerACe::kAreaCount>& TPmProfilerACe::AreaCodes() { return kAreaCodes; }

Cardinal TPmProfilerACe::CurrentThreadID() {
  if (tThreadID == 0) tThreadID = static_cast<Cardinal>(::syscall(SYS_gettid));
  return tThreadID;
}

void TPmProfilerACe::DoInitialize() {
  fFrequency.store(kFrequency);
  fRecording->Enabled.store(0);
  fRecording->EnableThreads.clear();
}

void TPmProfilerACe::AfterForkInChild(void* AExtension, bool AHeldAtFork) {
  auto& e = *static_cast<TPmProfilerACe*>(AExtension);
  // The window is the parent's GUI thread's, on the parent's display connection: the child
  // never shows, changes or frees it.
  e.fControlForm = nullptr;
  // The lock is held long only by a replay or the window's making, which change nothing of
  // the rest; a pointer swapped meanwhile is whole either way. Only the list may be half grown,
  // unless the lock is the forking thread's own, held for its replay (an output forked).
  if (AHeldAtFork && e.fRecording->Replaying.load(std::memory_order_relaxed) != &tUsingSlots)
    GiveUpInChild(e.fAreaHelpers);
}

void TPmProfilerACe::DoDispose() {
  SetGlobalEProfiler(nullptr);
  TForm* form = nullptr;
  std::array<IPtr<IPmProfiler>, kAreaCount> profilers;
  std::vector<IPtr<IPmProfilerArea>> areas;
  IPtr<IPmProfilerDataStore> store;
  {
    auto guard = ExtensionLockForScope(this);
    // The counter keeps its value; later events find no store and are dropped.
    Integer enabled = Pause();
    {
      std::lock_guard g(fRecording->BuffersLock);
      fRecording->Store = nullptr;
      fRecording->OwnStore = nullptr;
    }
    fRecording->Enabled.store(enabled);
    store = std::move(fDataStore);
    profilers.swap(fProfilers);
    areas.swap(fAreaHelpers);
    form = std::exchange(fControlForm, nullptr);
  }
  FreeObj(form);
}

IPtr<IPmProfiler> TPmProfilerACe::Get(size_t AIndex) {
  auto guard = ExtensionLockForScope(this);
  // Always a recording profiler, also before the store is set: it records once profiling runs.
  if (!fProfilers[AIndex])
    fProfilers[AIndex] = IPtr<IPmProfiler>(
        New<TPmProfiler>(String(kAreaCodes[AIndex]), AsIntf<IPmProfilerACeController>(static_cast<TObject*>(this)),
                         &fRecording->Enabled));
  return fProfilers[AIndex];
}

IPtr<IPmProfilerDataStore> TPmProfilerACe::GetDataStore() {
  auto guard = ExtensionLockForScope(this);
  return fDataStore;
}

void TPmProfilerACe::SetDataStore(const IPtr<IPmProfilerDataStore>& ADataStore) {
  {
    auto guard = ExtensionLockForScope(this);
    PM_ASSERT(fRecording->Enabled.load() == 0);
    {
      std::lock_guard g(fRecording->BuffersLock);
      fRecording->Store = ADataStore.get();
      fRecording->OwnStore = dynamic_cast<TPmProfilerDataStore*>(static_cast<IInterface*>(ADataStore.get()));
    }
    fDataStore = ADataStore;
  }
  SetGlobalEProfiler(GetEProfiler());
}

bool TPmProfilerACe::GetEnabled() { return fRecording->Enabled.load(std::memory_order_relaxed) > 0; }

void TPmProfilerACe::RegisterArea(const IPtr<IPmProfilerArea>& AInstance) {
  PM_ASSERT(AInstance != nullptr, u"Area helper instance was not specified.");
  auto guard = ExtensionLockForScope(this);
  String code = AInstance->GetArea();
  for (const auto& a : fAreaHelpers) PM_ASSERT(a->GetArea() != code);
  fAreaHelpers.push_back(AInstance);
}

IPtr<IPmProfilerArea> TPmProfilerACe::FindArea(const String& AArea) {
  auto guard = ExtensionLockForScope(this);
  IPtr<IPmProfilerArea> found;
  for (const auto& a : fAreaHelpers)
    if (a->GetArea() == AArea) {
      found = a;
      break;
    }
  if (!found) {
    found = IPtr<IPmProfilerArea>(New<TPmNullProfilerArea>(AArea, AArea));
    RegisterArea(found);
  }
  found->Initialize();
  return found;
}

Int64 TPmProfilerACe::GetPerformanceCounter() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void TPmProfilerACe::EnterProc(const String& AArea, const String& AClass, const String& AMethod,
                               const IPtr<IPmMethodData>& AMD, Int64 APerfCntr) {
  if (fRecording->Enabled.load(std::memory_order_relaxed) <= 0) return;
  Record(TPmProfilerDataStore::kTagEnter, AArea, AClass, AMethod, AMD, APerfCntr);
}

void TPmProfilerACe::ExitProc(const String& AArea, const String& AClass, const String& AMethod,
                              const IPtr<IPmMethodData>& AMD, Int64 APerfCntr) {
  if (fRecording->Enabled.load(std::memory_order_relaxed) <= 0) return;
  Record(TPmProfilerDataStore::kTagExit, AArea, AClass, AMethod, AMD, APerfCntr);
}

void TPmProfilerACe::Record(Byte ATag, const String& AArea, const String& AClass, const String& AMethod,
                            const IPtr<IPmMethodData>& AMD, Int64 APerfCntr) {
  TRecording& r = *fRecording;
  // The unload that closed the slots before frees them only unmarked.
  TUsingSlots usingSlots;
  if (!usingSlots.Open) return;
  TThreadSlots* slots = ThreadSlots();
  if (!slots) return;
  TThreadBuffer* b = slots->Find(fRecording);
  // An event raised while this thread records (an exception notifier) is not recorded.
  if (b->InFlight.load(std::memory_order_relaxed)) return;
  TInFlight flight(b);
  // Seen again in flight: a Stop that set 0 before waits for this writer.
  if (r.Enabled.load(std::memory_order_seq_cst) <= 0) return;
  if (!r.EnableThreads.empty() &&
      std::find(r.EnableThreads.begin(), r.EnableThreads.end(), b->ThreadID) == r.EnableThreads.end())
    return;
  const Int64 counter = APerfCntr == -1 ? GetPerformanceCounter() : APerfCntr;
  if (!r.Store) return;
  if (!r.OwnStore) {
    Cardinal id = r.Store->GetMethodID(AArea, AClass, AMethod, b->ThreadID);
    if (ATag == TPmProfilerDataStore::kTagEnter)
      r.Store->EnterProc(id, b->ThreadID, counter, AMD);
    else
      r.Store->ExitProc(id, b->ThreadID, counter, AMD);
    return;
  }
  const UInt64 generation = r.OwnStore->GetGeneration();
  if (b->Generation != generation) {
    b->Ids.Clear();
    b->Generation = generation;
  }
  Cardinal id;
  if (!b->Ids.Find(AArea, AClass, AMethod, id)) {
    id = r.OwnStore->GetMethodID(AArea, AClass, AMethod, b->ThreadID);
    b->Ids.Add(AArea, AClass, AMethod, id);
  }
  if (AMD) {
    std::vector<Byte> record;
    TPmProfilerDataStore::AppendRecord(record, ATag, id, counter, AMD);
    b->Block.Append(record);
  } else {
    TPmProfilerDataStore::PutRecordHeader(b->Block.Extend(TPmProfilerDataStore::kHeaderSize), ATag, id, counter,
                                          false);
  }
  if (b->Block.size() >= kBlockSize) {
    r.OwnStore->AppendRecords(b->Block.data(), b->Block.size());
    b->Block.clear();
  }
}

Integer TPmProfilerACe::Pause() {
  Integer was = fRecording->Enabled.exchange(0, std::memory_order_seq_cst);
  fRecording->WaitForWriters();
  fRecording->Collect();
  return was;
}

void TPmProfilerACe::Start() {
  auto guard = ExtensionLockForScope(this);
  PM_ASSERT(fDataStore != nullptr);
  AsIntf<IPmProfilerDataStoreInternals>(fDataStore)->PrepareStream();
  fRecording->Enabled.fetch_add(1, std::memory_order_seq_cst);
}

void TPmProfilerACe::Stop() {
  auto guard = ExtensionLockForScope(this);
  const Integer enabled = fRecording->Enabled.load();
  PM_ASSERT(enabled > 0, u"Profiler: chyba v zanoření Start() a Stop()");
  if (enabled > 1) {
    fRecording->Enabled.store(enabled - 1);
    return;
  }
  Pause();
  fRecording->EnableThreads.clear();
}

void TPmProfilerACe::AddEnabledThread(Cardinal AThreadID) {
  auto guard = ExtensionLockForScope(this);
  PM_ASSERT(fRecording->Enabled.load() == 0,
            u"Profiler: Povolená vlákna lze přidávat jenom při zastaveném profilování");
  auto& list = fRecording->EnableThreads;
  if (std::find(list.begin(), list.end(), AThreadID) == list.end()) list.push_back(AThreadID);
}

void TPmProfilerACe::InitOutput(const IPtr<IPmProfilerOutput>& AOutput) {
  AOutput->Init(GetFrequency());
  IPtr<IPmAppContext2> contextual;
  if (Supports(AOutput, contextual)) contextual->ConnectToAppContext(GetAppContext());
}

void TPmProfilerACe::ShowForm() {
  TForm* form;
  {
    auto guard = ExtensionLockForScope(this);
    if (!fControlForm) {
      TPmProfilingFormFactory factory;
      {
        std::lock_guard g(gFormFactoryLock);
        if (gFormFactory) factory = *gFormFactory;
      }
      if (!factory) return;
      fControlForm = factory(GetAppContext());
    }
    form = fControlForm;
  }
  if (form) form->Show();
}

void TPmProfilerACe::ExportStatistics(const IPtr<IPmProfilerOutput>& ADestination, TPmOutputGroupBy AGroupBy) {
  PM_ASSERT(ADestination != nullptr, u"ADestination instance is required.");
  auto guard = ExtensionLockForScope(this);
  PM_ASSERT(fDataStore != nullptr);
  const Integer enabled = Pause();
  fRecording->Replaying.store(&tUsingSlots, std::memory_order_relaxed);
  TScopeExit atEnd([&] {
    fRecording->Replaying.store(nullptr, std::memory_order_relaxed);
    fRecording->Enabled.store(enabled);
  });
  AsIntf<IPmExportStatistics>(fDataStore)->ExportStatistics(ADestination, AGroupBy);
}
