#include "sys/system/Threads.h"

#include <pthread.h>
#include <unistd.h>

#include <chrono>
#include <system_error>

#include "sys/system/Exceptions.h"
#include "sys/system/Format.h"
#include "sys/system/Strings.h"

PM_CLASS_IMPL(TThread)

TThread::TThread(bool createSuspended) : fCreateSuspended(createSuspended) {}

TThread::~TThread() {
  // Normally joined in BeforeDestruction; this covers a plain delete.
  try {
    if (fThread.joinable()) {
      if (OnOwnThread())
        fThread.detach();
      else
        fThread.join();
    }
  } catch (...) {
  }
}

void TThread::AfterConstruction() {
  inherited::AfterConstruction();
  if (!fCreateSuspended) Start();
}

void TThread::BeforeDestruction() {
  if (fThread.joinable()) {
    if (OnOwnThread()) {
      fThread.detach();
    } else {
      Terminate();
      fThread.join();
    }
  }
  inherited::BeforeDestruction();
}

void TThread::Start() {
  {
    std::lock_guard g(fMutex);
    if (fStarted) throw EThread(u"Cannot call Start on a running or suspended thread");
    fStarted = true;
  }
  try {
    fThread = std::thread(&TThread::Run, this);
  } catch (const std::system_error& e) {
    std::lock_guard g(fMutex);
    fStarted = false;
    throw EThread(Format(u"Thread creation error: %s", {UTF8ToString(e.code().message())}));
  }
  std::unique_lock lock(fMutex);
  fHandleStored = true;
  fCond.notify_all();
  fCond.wait(lock, [this] { return fThreadID != 0; });
  // From here on the thread may end and, with FreeOnTerminate, free this object.
  fStartDone = true;
  fCond.notify_all();
}

void TThread::Run(TThread* self) noexcept {
  {
    std::unique_lock lock(self->fMutex);
    // The creator stores the handle before the thread may end and detach it.
    self->fCond.wait(lock, [self] { return self->fHandleStored; });
    self->fThreadID = CurrentThreadId();
    self->fCond.notify_all();
    self->fCond.wait(lock, [self] { return self->fStartDone; });
  }
  if (!self->fName.empty()) SetCurrentThreadName(self->fName);
  try {
    self->Execute();
  } catch (...) {
    // No exception ends a thread.
  }
  bool freeIt;
  {
    std::lock_guard g(self->fMutex);
    self->fFinished = true;
    freeIt = self->fFreeOnTerminate;
    self->fCond.notify_all();
  }
  if (freeIt) FreeObj(self);
}

bool TThread::OnOwnThread() const { return fThread.get_id() == std::this_thread::get_id(); }

Integer TThread::WaitFor() {
  if (OnOwnThread()) throw EThread(u"Cannot call WaitFor on the current thread");
  if (fThread.joinable()) fThread.join();
  return ReturnValue;
}

TWaitResult TThread::WaitFor(Cardinal timeoutMs) {
  if (OnOwnThread()) return wrTimeout;
  {
    std::unique_lock lock(fMutex);
    if (!fStarted) return wrSignaled;
    if (!fCond.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return fFinished; })) return wrTimeout;
  }
  if (fThread.joinable()) fThread.join();
  return wrSignaled;
}

bool TThread::Started() const {
  std::lock_guard g(fMutex);
  return fStarted;
}

bool TThread::Finished() const {
  std::lock_guard g(fMutex);
  return fFinished;
}

Cardinal TThread::ThreadID() const {
  std::lock_guard g(fMutex);
  return fThreadID;
}

bool TThread::FreeOnTerminate() const {
  std::lock_guard g(fMutex);
  return fFreeOnTerminate;
}

void TThread::SetFreeOnTerminate(bool value) {
  std::lock_guard g(fMutex);
  fFreeOnTerminate = value;
}

Cardinal TThread::CurrentThreadId() { return static_cast<Cardinal>(gettid()); }

void TThread::Sleep(Cardinal ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

void TThread::SetCurrentThreadName(const String& name) {
  std::string utf8 = StringToUTF8(name).substr(0, 15);
  pthread_setname_np(pthread_self(), utf8.c_str());
}
