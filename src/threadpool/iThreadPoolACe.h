// The service that hands out task thread pools per owner and pool type and keeps track of
// the tasks started on them.
#pragma once

#include "runtime/iAppContext.h"
#include "threadpool/System.Threading.h"

enum TPmThreadPoolType : Byte { ptMain, ptExecuting };
// A set of pool types as a bit mask: bit 1 << type; a value of 8 or more is in no set.
using TPmThreadPoolTypes = Byte;
constexpr TPmThreadPoolTypes ThreadPoolTypes(TPmThreadPoolType t) {
  return static_cast<TPmThreadPoolTypes>(t < 8 ? 1u << t : 0u);
}
constexpr bool InThreadPoolTypes(Byte value, TPmThreadPoolTypes types) { return value < 8 && (types >> value) & 1u; }

// Implemented by the callers' tasks: who started the task and which task it is.
struct IPmTaskIdentification : IInterface {
  static constexpr TGUID IID = "{8D303FD9-B0C9-4376-9887-B419E1431DAD}"_guid;
  // A text for people (logs, lists of running tasks).
  virtual String GetDescription() = 0;
  // The owner's context identification.
  virtual String GetContextIdentification() = 0;
  virtual String GetTaskIdentification() = 0;
};

struct IPmTaskThreadPoolType : IInterface {
  static constexpr TGUID IID = "{C206BB18-5414-42EF-AD8C-5EEEF979272E}"_guid;
  virtual TPmThreadPoolType GetThreadPoolType() = 0;
};

struct IPmThreadPoolACe : IPmApplicationContextExtension {
  static constexpr TGUID IID = "{DE418562-5833-4D35-A470-36ED3A2D42D2}"_guid;
  // Records the task under its owner and starts it; nothing once shut down.
  virtual void AddAndStart(const IPtr<ITask>& aTask) = 0;
  // Forgets the task; it keeps running.
  virtual void Remove(const IPtr<ITask>& aTask) = 0;
  // The owner's tasks of that identification (exactly) and of those types (all when empty)
  // that were neither cancelled nor ended by an exception; finished ones count until removed.
  virtual Integer GetNotCanceledTasksCount(const String& aContextIdentification, const String& aTaskIdentification,
                                           TPmThreadPoolTypes aTypes) = 0;
  // Cancels the waiting and running tasks that match; a blank owner means every owner and
  // every task identification.
  virtual void ClearTasks(const String& aContextIdentification, const String& aTaskIdentification,
                          TPmThreadPoolTypes aTypes) = 0;
  // The owner's pool of that type, made on first request; owned by the service. Nil once
  // shut down.
  virtual TThreadPool* GetThreadPool(const String& aContextIdentification, TPmThreadPoolType aType) = 0;
  // Cancels every task and destroys every pool; later calls do nothing.
  virtual void ShutDown() = 0;
};
