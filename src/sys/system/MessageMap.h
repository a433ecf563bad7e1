// Message maps: the message handlers of each class, kept in a registry beside the
// metaclasses (TClassInfo stays constant), as the published properties are.
//
// A class registers its handlers from its unit's initialisation, usually through a static
// member so that protected handlers can be named:
//
//   void TFoo::RegisterMessages() {
//     RegisterMessageHandlers(StaticClass(), {PM_MESSAGE(WM_SIZE, TFoo::WMSize)});
//   }
//   void TFoo::WMSize(TMessage& msg) { ...; VCL_INHERITED(msg); }
//
// A handler takes any message record by reference; the record starts with the number.
#pragma once

#include <initializer_list>

#include "sys/system/Object.h"

using TMessageHandler = void (*)(TObject* self, void* message);
struct TMessageMapEntry {
  Cardinal Msg;
  TMessageHandler Handler;
};

// Adds the class's handlers (replacing one it had for the same number).
void RegisterMessageHandlers(TClass cls, std::initializer_list<TMessageMapEntry> entries);
void UnregisterMessageHandlers(TClass cls);
// The handler the class itself declares for msg (not its ancestors'); null when none.
TMessageHandler FindMessageHandler(TClass cls, Cardinal msg);
// The first handler for msg from cls upwards; *owner receives the class that declares it.
TMessageHandler FindMessageHandlerUp(TClass cls, Cardinal msg, TClass* owner = nullptr);

namespace pm_detail {
template <class T>
struct MessageMethodTraits;
template <class C, class M>
struct MessageMethodTraits<void (C::*)(M&)> {
  using Class = C;
  using Record = M;
};
template <auto Method>
void MessageThunk(TObject* self, void* message) {
  using Tr = MessageMethodTraits<decltype(Method)>;
  (static_cast<typename Tr::Class*>(self)->*Method)(*static_cast<typename Tr::Record*>(message));
}
}  // namespace pm_detail

#define PM_MESSAGE(Msg, Method) \
  TMessageMapEntry { static_cast<Cardinal>(Msg), &::pm_detail::MessageThunk<&Method> }

// Inside a handler: passes the message to the handlers above the handler's own class,
// and to DefaultHandler when none is left.
#define VCL_INHERITED(Message) this->DispatchInherited(StaticClass(), &(Message))
