/*
 * Connects names used in a script to host code: properties, methods, events, components and OLE
 * members of a class. At registration TscClassVariable checks the attributes, builds a helper,
 * stores the host callback in it and adds it to the member list, which Find later searches along
 * the ancestor chain. At run time a helper must have its parent value and parameters set before
 * GetValue or SetValue; it turns the parent value into an object and passes that, the class
 * reference and the upper-case name to the callback. Event helpers instead keep one observer per
 * instance and chain the handlers of several scripts.
 */
#include "scripting/uScClasses.h"

#include "appservices/uPmLogKinds.h"
#include "scripting/uARCData.h"
#include "scripting/uScLiveObjects.h"
#include "scripting/uScScript.h"
#include "scripting/uScTypes.h"
#include "scripting/uScriptingContext.h"
#include "sys/system/Dispatch.h"
#include "sys/system/FileSystem.h"
#include "sys/system/Format.h"
#include "sys/system/LocaleText.h"
#include "sys/system/PropInfo.h"
#include "sys/system/ScopeExit.h"
#include "sys/system/Strings.h"

PM_CLASS_IMPL(TscUniqueItemList)
PM_CLASS_IMPL(TscPropertyHelper)
PM_CLASS_IMPL(TscMethodHelper)
PM_CLASS_IMPL(TscComponentHelper)
PM_CLASS_IMPL(TscEventHelper)
PM_CLASS_IMPL(TscClassVariable)
PM_CLASS_IMPL(TscOLEHelper)

TObject* ObjectOfParentValue(const Variant& AValue) {
  // The check runs before the object is taken out, so misuse of an ARC value is reported before
  // any callback gets the pointer.
  if (TARCData::IsARC(AValue)) TARCData::CheckUse(AValue);
  return ObjectOfValue(AValue);
}

namespace {
// An object the host answers for a class-typed member is one the script may then use.
Variant HostResult(TscVarType ATyp, Variant AResult) {
  // ARC values already carry their own tracking, and members of other types hold no object, so
  // both pass through untouched.
  if (ATyp != svtClass || TARCData::IsARC(AResult)) return AResult;
  switch (AResult.VarType()) {
    case varInteger:
    case varInt64:
    case varUInt64:
    case varLongWord:
      // A host returns an object as its address in an integer variant. Entering it here makes it
      // known to ScriptObjects; results of other variant types, such as Null, are left as they
      // are.
      ScriptObjects::Enter(reinterpret_cast<TObject*>(static_cast<intptr_t>(AResult.AsInt64())));
      break;
    default: break;
  }
  return AResult;
}
}  // namespace

// --- TscUniqueItemList ---

void TscUniqueItemList::Add(TObject* Item) {
  // Only these three kinds replace an earlier member; other items, component helpers among them,
  // are simply appended.
  const bool unique = dynamic_cast<TscPropertyHelper*>(Item) || dynamic_cast<TscMethodHelper*>(Item) ||
                      dynamic_cast<TscEventHelper*>(Item);
  if (unique) {
    const String& name = static_cast<TscCustomVariable*>(Item)->Name();
    for (auto it = FItems.begin(); it != FItems.end(); ++it)
      if ((*it)->ClassType() == Item->ClassType() && SameText(static_cast<TscCustomVariable*>(*it)->Name(), name)) {
        TObject* old = *it;
        // The entry leaves the list before the object is freed, so the list holds no dangling
        // pointer while the destructor runs.
        FItems.erase(it);
        FreeObj(old);
        break;
      }
  }
  TscItemList::Add(Item);
}

// --- TscPropertyHelper ---

TscPropertyHelper::TscPropertyHelper(const String& AName, TscVarType ATyp, const String& ATypeName,
                                     TscScript* AProgram)
    : TscCustomHelper(AName, ATyp, ATypeName) {
  FProgram = AProgram;
  // The rest is for array properties only: they need a result array and an element helper typed by
  // the array's element type. The element type name is the type name of the declared array type,
  // or empty when there is no program or the type is not found.
  if (ATyp != svtArray) return;
  TscCustomVariable* arrayType = AProgram ? AProgram->Find(ATypeName) : nullptr;
  const String elemTypeName = arrayType ? arrayType->TypeName() : String();
  FValue = NewResultArray();
  FRefItem = New<TscArrayHelper>(u"", 1, VarTypeOfTypeName(elemTypeName, AProgram), elemTypeName);
}

TscPropertyHelper::~TscPropertyHelper() { FreeObj(FRefItem); }

Variant TscPropertyHelper::GetValue() {
  Variant result = Variant::Null();
  TObject* obj = ObjectOfParentValue(FParentValue);
  if (OnGetValue)
    result = OnGetValue(obj, FClassRef, FUppercaseName);
  else if (OnGetValueNew)
    result = OnGetValueNew(obj, FClassRef, FUppercaseName, this);
  // Hosts may answer a Boolean as any number. Comparing with zero gives the script a real Boolean:
  // 0 becomes False, while 1 and -1 both become True.
  if (FTyp == svtBool) return !VarCompareOp(result, Variant(0), opCmpEQ);
  return HostResult(FTyp, std::move(result));
}

void TscPropertyHelper::SetValue(const Variant& Value) {
  // A write to a read-only property is dropped silently, before the parent value is even looked
  // at.
  if (FIsReadOnly) return;
  if (FParentValue.IsNull()) RaiseVarCastError(varNull, varInt64);  // unlike the read
  TObject* obj = ObjectOfParentValue(FParentValue);
  if (OnSetValue)
    OnSetValue(obj, FClassRef, FUppercaseName, Value);
  else if (OnSetValueNew)
    OnSetValueNew(obj, FClassRef, FUppercaseName, Value, this);
}

// --- TscMethodHelper ---

TscMethodHelper::TscMethodHelper(const String& Syntax, TscScript* Script)
    : TscCustomHelper(u"", svtVariant, u""), FSyntax(Syntax) {
  FProgram = Script;
  // The declaration is parsed into a temporary item, whose name, type and macro flag are copied.
  // TOwned frees that item at the end of the constructor, also when something below throws.
  TOwned<TscCustomVariable> parsed(ParseDeclarationSyntax(Syntax, Script));
  FName = parsed->Name();
  FUppercaseName = AnsiUpperCase(FName);
  FTyp = parsed->Typ();
  FTypeName = parsed->TypeName();
  FIsMacro = parsed->IsMacro();
  FIsReadOnly = true;
  // Removal shifts the remaining parameters down, so index 0 is the next one each time. Each is
  // removed from the parsed item before being added here, so it has one owner and is not freed
  // along with that item.
  while (parsed->Count() > 0) {  // the parameters become ours
    TObject* p = parsed->GetItem(0);
    parsed->Remove(p);
    Add(p);
  }
  // The bound is a lower index and an element count: three parameters give elements 0 to 2. A
  // method without parameters gets no array.
  if (Count() > 0) FVarArray = Variant::CreateArray({TVarArrayBound{0, Count()}}, varVariant);
}

TscMethodHelper::~TscMethodHelper() { FVarArray = Variant::Null(); }

Variant TscMethodHelper::GetVParam(Integer Index) const {
  // The index just past the parameters stands for the value being assigned, so a callback taking
  // the helper reads it like one more argument. With two parameters that is index 2. It holds a
  // value only while SetValue runs.
  if (Index == Count()) return FSetValue;
  return GetParam(Index)->GetValue();
}

void TscMethodHelper::SetVParam(Integer Index, const Variant& Value) { GetParam(Index)->SetValue(Value); }

String TscMethodHelper::CallName(const Char* suffix) const { return FUppercaseName + suffix; }

TObject* TscMethodHelper::CallObject() {
  // A misused ARC value says where in the script it was met.
  auto where = [&](EVariantARCInvalidUse& e) {
    const String unit = FParentRef ? FParentRef->SourceUnit() : String();
    const String pos = FParentRef ? FParentRef->SourcePos() : String();
    const String parent = FParentRef ? FParentRef->Name() : String();
    const String type = FParentRef ? FParentRef->TypeName() : String();
    e.SetMessage(Format(u"%0:s\r\nunit: %1:s, pos: %2:s, expression: %3:s.%4:s (%5:s)",
                        {e.Message(), unit, pos, parent, FName, type}));
  };
  return WithErrorNote<EVariantARCInvalidUse>([&] { return ObjectOfParentValue(FParentValue); }, where);
}

Variant TscMethodHelper::GetValue() {
  // One callback serves both directions of an index property and tells them apart by name: a
  // member ITEMS is called as "ITEMS.GET" here and as "ITEMS.SET" from SetValue. Plain methods get
  // the bare name.
  const Char* suffix = FIndexMethod ? u".GET" : u"";
  if (OnCall) {
    // Arguments are evaluated before the parent object is resolved, so an error in an argument
    // comes first.
    for (Integer i = 0; i < Count(); ++i) FVarArray.PutElement({i}, GetParam(i)->GetValue());
    TObject* obj = CallObject();
    Variant result = OnCall(obj, FClassRef, CallName(suffix), FVarArray);
    for (Integer i = 0; i < Count(); ++i) {
      // The callback returns var parameters by changing the array, so they are copied back to the
      // parameters before the element is cleared.
      if (GetParam(i)->IsVarParam()) GetParam(i)->SetValue(FVarArray.GetElement({i}));
      // The array lives as long as the helper. Clearing each element keeps it from holding on to
      // argument values, ARC references included, between calls.
      FVarArray.PutElement({i}, Variant::Null());
    }
    return HostResult(FTyp, std::move(result));
  }
  if (OnCallNew) {
    TObject* obj = CallObject();
    // Set after the parent object is resolved and just before the call, so the callback can read
    // from the context which type name the script used. Without a parent reference it is the
    // method's own result type.
    GetScriptingContext()->SetLastNewType(FParentRef ? FParentRef->TypeName() : FTypeName);
    return HostResult(FTyp, OnCallNew(obj, FClassRef, CallName(suffix), this));
  }
  // With no callback registered the call does nothing and yields a byte zero.
  return static_cast<uint8_t>(0);
}

void TscMethodHelper::SetValue(const Variant& Value) {
  // Only index properties can be assigned to; for an ordinary method the write is ignored.
  if (!FIndexMethod) return;
  if (OnCall) {
    // A separate array, one element longer than the parameters, carries the new value last: with
    // two indexes they are elements 0 and 1, and the value is element 2.
    Variant args = Variant::CreateArray({TVarArrayBound{0, Count() + 1}}, varVariant);
    for (Integer i = 0; i < Count(); ++i) args.PutElement({i}, GetParam(i)->GetValue());
    args.PutElement({Count()}, Value);
    OnCall(ObjectOfParentValue(FParentValue), FClassRef, CallName(u".SET"), args);
  } else if (OnCallNew) {
    FSetValue = Value;
    // The scope exit drops the value even when the callback throws, so it is not kept alive or
    // seen by a later call.
    TScopeExit reset{[this] { FSetValue = Variant::Null(); }};
    OnCallNew(ObjectOfParentValue(FParentValue), FClassRef, CallName(u".SET"), this);
  }
}

void TscMethodHelper::ClearARCVariables(const String& ASourcePos) {
  TPmCustomLog* log = ARCScriptingLog();
  if (log)
    CFxLog::Log(log, llDebug, [&] {
      return Format(u"clear method helper %0:s.%1:s (called from %2:s)",
                    {FParentRef ? FParentRef->TypeName() : FTypeName, FName, ASourcePos});
    });
  for (Integer i = 0; i < Count(); ++i) {
    TscParamItem* p = GetParam(i);
    Variant value = p->GetValue();
    if (!TARCData::IsARC(value)) continue;
    if (log)
      CFxLog::Log(log, llDebug, [&] {
        // The local copy in value holds one reference itself, so one is subtracted to log the
        // count as it was before this loop read it.
        return Format(u"  par %0:s: %1:s, rc %2:d", {p->Name(), p->TypeName(), TARCData::RefCount(value) - 1});
      });
    try {
      // The parameter's reference goes first and the local copy second, so if these are the last
      // two, the object is destroyed at the Clear. Both stand inside the try, so an exception
      // raised by that destruction does not stop the remaining parameters from being cleared.
      p->SetValue(Variant());
      value.Clear();
    } catch (...) {
    }
  }
}

// --- TscComponentHelper ---

TscComponentHelper::TscComponentHelper(TComponent* Component)
    : TscCustomHelper(Component->Name(), svtClass, Component->ClassName()), FComponent(Component) {}

Variant TscComponentHelper::GetValue() {
  // The component is entered on each read, so the value the script receives is one that
  // ScriptObjects knows.
  return ScriptObjects::Enter(FComponent);
}

// --- TscEventHelper ---

TscEventHelper::TscEventHelper(const String& Name, const String& AOriginalName, TscEventClass AEvent)
    : TscCustomHelper(Name, svtString, u""), FEvent(AEvent), fOriginalName(AOriginalName) {
  // Registered so that ScriptObjectFreed hears of instances that are not components. The
  // destructor must undo this, or the listener list would keep a dangling pointer.
  ScriptObjects::AddFreeListener(this);
}

TscEventHelper::~TscEventHelper() {
  ScriptObjects::RemoveFreeListener(this);
  // Queued observers are still in the map as well. Purging first takes them out of both places, so
  // the loop below does not free them a second time.
  PurgeDeleteList();
  for (auto& [key, observer] : FObservers) FreeObj(observer);
  FObservers.clear();
}

// Prefers the entry number, because an address can be reused by a new object after the old one is
// freed. The "#" keeps the two kinds apart: entry 12 gives "#12", while an object without an entry
// gets its address in decimal.
String TscEventHelper::Key(const TObject* Instance) {
  if (const uint64_t entry = ScriptObjects::EntryOf(Instance)) return u"#" + IntToStr(static_cast<Int64>(entry));
  return IntToStr(static_cast<Int64>(reinterpret_cast<intptr_t>(Instance)));
}

void TscEventHelper::ScriptObjectFreed(uint64_t AEntry) {
  auto it = FObservers.find(u"#" + IntToStr(static_cast<Int64>(AEntry)));
  // A component's own notifier may have told the observer already.
  if (it != FObservers.end() && it->second->Instance()) it->second->InstanceDestroyed();
}

void TscEventHelper::PurgeDeleteList() {
  TStringList* list = ObserverDeleteList();
  while (list->Count() > 0) {
    auto* observer = static_cast<TPmScObserver*>(list->Objects(0));
    // Searched by observer and not by key, because the key is computed from the instance, which no
    // longer exists. The map entry and the list entry both go before the object is freed.
    std::erase_if(FObservers, [observer](const auto& p) { return p.second == observer; });
    list->Delete(0);
    FreeObj(observer);
  }
}

TPmScObserver* TscEventHelper::GetObserver(TObject* Instance, const Variant& AInstanceValue) {
  // Purging before the lookup matters: an observer of a destroyed object could otherwise be found
  // for a new object at the same address.
  PurgeDeleteList();
  const String key = Key(Instance);
  if (auto it = FObservers.find(key); it != FObservers.end()) return it->second;
  auto* observer = New<TPmScObserver>(Instance, FName, this);
  // A component reports its end through a notifier it owns. For other objects held in an ARC
  // value, the value's free observer drops the events.
  if (auto* component = dynamic_cast<TComponent*>(Instance)) {
    observer->WatchInstance(component, u"ObServerDestroyNotifier_" + FName);
  } else if (TARCData::IsARC(AInstanceValue)) {
    TARCData::AddFreeObserver(AInstanceValue, [this](TObject* freed) { DropEventsForInstance(freed); });
  }
  FObservers[key] = observer;
  return observer;
}

void TscEventHelper::DropEventsForInstance(TObject* AInstance) {
  auto it = FObservers.find(Key(AInstance));
  if (it == FObservers.end()) return;
  TPmScObserver* observer = it->second;
  // Taken out of the map first, so the map does not point to an observer that is being destroyed.
  // Unlike InstanceDestroyed, this path frees at once instead of queuing.
  FObservers.erase(it);
  FreeObj(observer);
}

void TscEventHelper::ChangeObServerInstance(TObject* AOldInstance, TObject* ANewInstance) {
  auto it = FObservers.find(Key(AOldInstance));
  if (it == FObservers.end()) return;
  TPmScObserver* observer = it->second;
  FObservers.erase(it);
  FObservers[Key(ANewInstance)] = observer;
}

void TscEventHelper::ClearAllCustomEvents() {
  PurgeDeleteList();
  // Goes from last to first, so each removal leaves the lower indexes valid. Removing the last one
  // left, at index 0, puts the property's original method back. The emptied observers stay in the
  // map for reuse.
  for (auto& [key, observer] : FObservers)
    for (Integer i = observer->Count() - 1; i >= 0; --i) observer->DeleteCustomEvent(observer->Strings(i));
}

String TscEventHelper::ScriptKey() const {
  // The program two levels below the root identifies the script that sets the handler.
  const TscScript* key = FProgram;
  // For a chain root, A, S, P, Q, starting at Q moves up to P and then to S, where it stops
  // because only A and root remain above. Every routine nested in S thus shares one key. A program
  // with fewer than two ancestors is its own key.
  if (key && key->Parent() && key->Parent()->Parent())
    while (key->Parent() && key->Parent()->Parent() && key->Parent()->Parent()->Parent()) key = key->Parent();
  return IntToStr(static_cast<Int64>(reinterpret_cast<intptr_t>(key)));
}

// Assigns or removes this script's handler for one object. The value is the name of a script
// procedure, or "0" to take the handler off. The first script's handler is installed in the
// property itself; those of later scripts are only linked behind it.
void TscEventHelper::SetValue(const Variant& Value) {
  TObject* obj = ObjectOfParentValue(FParentValue);
  if (!obj) RaiseVarCastError(varNull, varInt64);
  // The script may know the event under another name than the platform property, so the original
  // name is used when it is not blank.
  const String propName = Trim(fOriginalName).empty() ? FName : fOriginalName;
  const TPropInfo* prop = GetPropInfo(obj->ClassType(), propName);
  if (!prop) throw EPropertyError(Format(u"Property %s does not exist", {propName}));
  // Read before anything is changed: the first handler must remember this method so that it can be
  // restored on removal.
  const TMethod current = GetMethodProp(obj, prop);
  const String scriptID = ScriptKey();
  const String text = VarToStr(Value);
  if (text != u"0") {
    TPmScObserver* observer = GetObserver(obj, FParentValue);
    auto* handler = dynamic_cast<TscProcVariable*>(FProgram ? FProgram->Find(text) : nullptr);
    if (!handler) throw Exception(SEventError);
    if (current.Code == nullptr || current.Data == nullptr || observer->Count() == 0) {
      TscCustomEvent* e = FEvent->Create(obj, handler);
      // Only the first handler keeps the previous method; a later one is linked behind the last.
      // The link must be made before AddCustomEvent, since afterwards LastEvent would return the
      // new handler itself.
      if (observer->Count() == 0) e->SetOriginal(current);
      else observer->LastEvent()->SetNext(e);
      observer->AddCustomEvent(scriptID, e);
      TMethod m = e->GetMethod();
      SetMethodProp(obj, prop, m);
    } else if (TscCustomEvent* mine = observer->GetCustomevent(scriptID)) {
      // The same script assigning again only swaps the procedure; the handler keeps its place in
      // the chain and its original method.
      mine->SetHandler(handler);
    } else {
      TscCustomEvent* e = FEvent->Create(obj, handler);
      // Another script already handles this event, so the new handler goes to the end and the
      // property itself is not touched.
      observer->LastEvent()->SetNext(e);
      observer->AddCustomEvent(scriptID, e);
    }
    return;
  }
  // Existence is tested first because GetObserver would create an observer just to find nothing in
  // it.
  if (current.Code && current.Data && ExistObserverForInstance(obj)) {
    TPmScObserver* observer = GetObserver(obj, FParentValue);
    if (observer->GetCustomevent(scriptID)) observer->DeleteCustomEvent(scriptID);
  }
}

// --- TscClassVariable ---

TscClassVariable::TscClassVariable(TClass AClass, const String& Ancestor)
    : TscCustomVariable(AClass->ClassName(), svtClass, AClass->ClassName()), FAncestor(Ancestor), FClassRef(AClass),
      FMembers(New<TscUniqueItemList>()) {
  Add(New<TscParamItem>(u"", svtVariant, u"", true, false));  // the value of a typecast
}

TscClassVariable::~TscClassVariable() { FreeObj(FMembers); }

Variant TscClassVariable::GetValue() {
  TscParamItem* cast = GetParam(0);
  // The typecast argument is used up by one read. Clearing it on every exit keeps a later use of
  // the bare class name from returning the old object.
  TScopeExit clear{[cast] { *cast->PValue() = Variant::Null(); }};
  const Variant v = cast->GetValue();
  if (!v.IsNull() && !v.IsEmpty()) return v;
  if (fDoNewInstance) {
    // The class's own factory makes the object (no object exists without construction here).
    if (!FClassRef->Factory) return Variant::Null();
    return ScriptObjects::Enter(FClassRef->Create());
  }
  return Variant::Null();
}

TscCustomHelper* TscClassVariable::GetMembers(Integer Index) const {
  return static_cast<TscCustomHelper*>(FMembers->GetItem(Index));
}

TscCustomHelper* TscClassVariable::Find(const String& Name) const {
  // Own members are searched before those of the ancestors, so a redeclared member hides the
  // inherited one. Names are compared without regard to case.
  for (const TscClassVariable* c = this; c;) {
    for (Integer i = 0; i < c->FMembers->Count(); ++i) {
      auto* m = static_cast<TscCustomHelper*>(c->FMembers->GetItem(i));
      if (SameText(m->Name(), Name)) return m;
    }
    // The ancestor is stored by name and resolved through the program at each lookup, so it may be
    // registered after this class. An unknown ancestor ends the loop with null.
    if (c->FAncestor.empty() || !c->FProgram) return nullptr;
    const TscClassVariable* next = c->FProgram->FindClass(c->FAncestor);
    // A class that resolves to itself as its ancestor would otherwise loop forever.
    if (next == c) return nullptr;
    c = next;
  }
  return nullptr;
}

void TscClassVariable::AddComponent(TComponent* Component) { FMembers->Add(New<TscComponentHelper>(Component)); }

bool TscClassVariable::Accept(std::initializer_list<TScriptingAttribute*> AAtributes) {
  // Members without attributes are accepted without asking the program; so are all members when
  // there is no program.
  if (AAtributes.size() == 0) return true;
  if (FProgram) return FProgram->AcceptAttributes(AAtributes);
  return true;
}

template <class H>
H* TscClassVariable::Register(H* AHelper, const String& Description,
                              std::initializer_list<TScriptingAttribute*> AAtributes) {
  AHelper->SetClassRef(FClassRef);
  AHelper->SetDescription(Description);
  AHelper->AddAttributes(AAtributes);
  // Comes last, because adding may free an earlier member of the same class and name. Pointers to
  // that earlier helper are invalid from here on.
  FMembers->Add(AHelper);
  return AHelper;
}

TscPropertyHelper* TscClassVariable::PropertyOf(const String& Name, const String& Typ, const String& Description) {
  if (Typ.empty()) throw EAssertionFailed(Format(u"Proměnná \"%s\" nemá definovaný typ.", {Name}));
  const TscVarType kind = VarTypeOfTypeNameOrUnknown(Typ, FProgram);
  auto* helper = New<TscPropertyHelper>(Name, kind, Typ, FProgram);
  // A property of unknown type is still registered, but noted for the program, for example as
  // "TFoo.Bar=TBaz".
  if (kind == svtUnknown && FProgram) FProgram->UnRegisteredTypes()->Add(FTypeName + u"." + Name + u"=" + Typ);
  helper->SetDescription(Description);
  return helper;
}

TscPropertyHelper* TscClassVariable::AddProperty(const String& Name, const String& Typ, TscGetValueEvent GetEvent,
                                                 TscSetValueEvent SetEvent, const String& Description) {
  return AddProperty2(Name, Typ, {}, GetEvent, SetEvent, Description);
}

TscPropertyHelper* TscClassVariable::AddProperty2(const String& Name, const String& Typ,
                                                  std::initializer_list<TScriptingAttribute*> AAtributes,
                                                  TscGetValueEvent GetEvent, TscSetValueEvent SetEvent,
                                                  const String& Description) {
  // A refused member is not created at all, and callers get null. Code that goes on to configure
  // the result must check for that.
  if (!Accept(AAtributes)) return nullptr;
  TscPropertyHelper* h = PropertyOf(Name, Typ, Description);
  h->OnGetValue = GetEvent;
  h->OnSetValue = SetEvent;
  // Without a setter the property is read-only, and SetValue then returns before looking for a
  // callback.
  h->SetIsReadOnly(!SetEvent);
  return Register(h, Description, AAtributes);
}

TscPropertyHelper* TscClassVariable::AddPropertyEx(const String& Name, const String& Typ, TscGetValueNewEvent GetEvent,
                                                   TscSetValueNewEvent SetEvent, const String& Description) {
  TscPropertyHelper* h = PropertyOf(Name, Typ, Description);
  h->OnGetValueNew = GetEvent;
  h->OnSetValueNew = SetEvent;
  h->SetIsReadOnly(!SetEvent);
  return Register(h, Description, {});
}

namespace {
// Overloads that let the templates below store either kind of callback in its own field; GetValue
// and SetValue of the helper try OnCall first.
void SetHandler(TscMethodHelper* h, TscCallMethodEvent e) { h->OnCall = e; }
void SetHandler(TscMethodHelper* h, TscCallMethodNewEvent e) { h->OnCallNew = e; }
}  // namespace

template <class E>
TscMethodHelper* TscClassVariable::MethodOf(const String& Syntax, E CallEvent, const String& Description,
                                            std::initializer_list<TScriptingAttribute*> AAtributes) {
  if (!Accept(AAtributes)) return nullptr;
  auto* h = New<TscMethodHelper>(Syntax, FProgram);
  SetHandler(h, CallEvent);
  return Register(h, Description, AAtributes);
}

TscMethodHelper* TscClassVariable::AddMethod(const String& Syntax, TscCallMethodEvent CallEvent,
                                             const String& Description,
                                             std::initializer_list<TScriptingAttribute*> AAtributes) {
  return MethodOf(Syntax, CallEvent, Description, AAtributes);
}
TscMethodHelper* TscClassVariable::AddMethod(const String& Syntax, TscCallMethodNewEvent CallEvent,
                                             const String& Description,
                                             std::initializer_list<TScriptingAttribute*> AAtributes) {
  return MethodOf(Syntax, CallEvent, Description, AAtributes);
}

TscMethodHelper* TscClassVariable::AddClassMethod(const String& Syntax, TscCallMethodEvent CallEvent,
                                                  const String& Description,
                                                  std::initializer_list<TScriptingAttribute*> AAtributes) {
  TscMethodHelper* h = MethodOf(Syntax, CallEvent, Description, AAtributes);
  if (h) h->SetCategory(u"class");
  return h;
}
TscMethodHelper* TscClassVariable::AddClassMethod(const String& Syntax, TscCallMethodNewEvent CallEvent,
                                                  const String& Description,
                                                  std::initializer_list<TScriptingAttribute*> AAtributes) {
  TscMethodHelper* h = MethodOf(Syntax, CallEvent, Description, AAtributes);
  if (h) h->SetCategory(u"class");
  return h;
}

template <class E>
TscMethodHelper* TscClassVariable::IndexProperty(const String& Name, const String& Params, const String& Typ,
                                                 E CallEvent, bool AReadOnly, const String& Description,
                                                 std::initializer_list<TScriptingAttribute*> AAtributes) {
  // Turns a bare list of types into a parameter list with generated names: "Integer, String"
  // becomes "p0: Integer; p1: String". The property is then declared as a function, so it goes
  // through the same parser as a method.
  String list;
  if (!Params.empty()) {
    Integer i = 0;
    size_t start = 0;
    for (;;) {
      const size_t comma = Params.find(u',', start);
      if (i > 0) list += u"; ";
      list += u"p" + IntToStr(i++) + u": " + Trim(Params.substr(start, comma == String::npos ? String::npos : comma - start));
      if (comma == String::npos) break;
      start = comma + 1;
    }
  }
  TscMethodHelper* h = MethodOf(u"function " + Name + u"(" + list + u"): " + Typ, CallEvent, Description, AAtributes);
  if (!h) return nullptr;
  // MethodOf leaves the helper read-only and not indexed, so both flags are set afterwards. The
  // index flag is what makes SetValue act and adds the ".GET" suffix on reads.
  h->SetIsReadOnly(AReadOnly);
  h->SetIndexMethod(true);
  return h;
}

TscMethodHelper* TscClassVariable::AddIndexProperty(const String& Name, const String& Params, const String& Typ,
                                                    TscCallMethodEvent CallEvent, bool AReadOnly,
                                                    const String& Description) {
  return IndexProperty(Name, Params, Typ, CallEvent, AReadOnly, Description, {});
}
TscMethodHelper* TscClassVariable::AddIndexProperty(const String& Name, const String& Params, const String& Typ,
                                                    TscCallMethodNewEvent CallEvent, bool AReadOnly,
                                                    const String& Description) {
  return IndexProperty(Name, Params, Typ, CallEvent, AReadOnly, Description, {});
}

TscMethodHelper* TscClassVariable::AddDefaultProperty(const String& Name, const String& Params, const String& Typ,
                                                      TscCallMethodEvent CallEvent, bool AReadOnly,
                                                      const String& Description,
                                                      std::initializer_list<TScriptingAttribute*> AAtributes) {
  if (AAtributes.size() > 0 && Typ.empty())
    throw EAssertionFailed(Format(u"Proměnná \"%s\" nemá definovaný typ.", {Name}));
  TscMethodHelper* h = IndexProperty(Name, Params, Typ, CallEvent, AReadOnly, Description, AAtributes);
  // A refused property leaves any earlier default in place.
  if (h) FDefProperty = h;
  return h;
}
TscMethodHelper* TscClassVariable::AddDefaultProperty(const String& Name, const String& Params, const String& Typ,
                                                      TscCallMethodNewEvent CallEvent, bool AReadOnly,
                                                      const String& Description,
                                                      std::initializer_list<TScriptingAttribute*> AAtributes) {
  TscMethodHelper* h = IndexProperty(Name, Params, Typ, CallEvent, AReadOnly, Description, AAtributes);
  if (h) FDefProperty = h;
  return h;
}

template <class E>
TscMethodHelper* TscClassVariable::ConstructorOf(const String& Syntax, E CallEvent, const String& Description,
                                                 std::initializer_list<TScriptingAttribute*> AAtributes) {
  // Replaces the leading keyword: "constructor Create(A: Integer)" becomes "function Create(A:
  // Integer): Constructor". The blank stays in the rest, so it separates the new keyword from the
  // name.
  const size_t blank = Syntax.find(u' ');
  const String rest = blank == String::npos ? Syntax : Syntax.substr(blank);
  return MethodOf(u"function" + rest + u": Constructor", CallEvent, Description, AAtributes);
}

TscMethodHelper* TscClassVariable::AddConstructor(const String& Syntax, TscCallMethodEvent CallEvent,
                                                  const String& Description,
                                                  std::initializer_list<TScriptingAttribute*> AAtributes) {
  return ConstructorOf(Syntax, CallEvent, Description, AAtributes);
}
TscMethodHelper* TscClassVariable::AddConstructor(const String& Syntax, TscCallMethodNewEvent CallEvent,
                                                  const String& Description,
                                                  std::initializer_list<TScriptingAttribute*> AAtributes) {
  return ConstructorOf(Syntax, CallEvent, Description, AAtributes);
}

TscEventHelper* TscClassVariable::AddEvent(const String& Name, TscEventClass AEvent, const String& Description,
                                           std::initializer_list<TScriptingAttribute*> AAtributes,
                                           const String& AOriginalName) {
  if (!Accept(AAtributes)) return nullptr;
  return Register(New<TscEventHelper>(Name, AOriginalName, AEvent), Description, AAtributes);
}

// --- TscOLEHelper ---

Variant TscOLEHelper::Call(uint16_t AFlags, const Variant* APutValue, bool AWantResult) {
  const Integer count = Count() + (APutValue ? 1 : 0);
  // The argument array below has a fixed size, so the count, including an assigned value, must be
  // checked before it is filled.
  if (count > kMaxArguments)
    throw Exception(Format(u"Too many arguments for %s (at most %d)", {FName, kMaxArguments}));
  IPtr<IDispatch> dispatch;
  IPtr<IInterface> unknown = FParentValue.AsInterface();  // a value that is none raises the conversion error
  if (!unknown || unknown->QueryInterface(IDispatch::IID, reinterpret_cast<void**>(dispatch.out())) != S_OK)
    RaiseVarCastError(FParentValue.VarType(), varDispatch);
  int32_t id = 0;
  dispatch->GetIDsOfNames(FName, 0, &id);  // an unknown name shows as the call's error
  Variant args[kMaxArguments];
  // Last argument first; a property write's value is the last one.
  Integer k = 0;
  if (APutValue) args[k++] = *APutValue;
  // IDispatch expects arguments in reverse order. Writing v to an item with indexes 1 and 2 gives
  // args v, 2, 1, with the value in front because it counts as the last argument.
  for (Integer i = Count() - 1; i >= 0; --i) args[k++] = GetParam(i)->GetValue();
  int32_t named = DISPID_PROPERTYPUT;
  TDispParams params;
  params.rgvarg = args;
  params.cArgs = static_cast<uint32_t>(count);
  if (APutValue) {
    // A property write must name its value argument with DISPID_PROPERTYPUT. The pointer refers to
    // a local, which stays alive until Invoke returns.
    params.rgdispidNamedArgs = &named;
    params.cNamedArgs = 1;
  }
  Variant result;
  TExcepInfo info;
  const HRESULT hr = dispatch->Invoke(id, 0, AFlags, params, AWantResult ? &result : nullptr, &info);
  // Negative codes are failures; S_OK and other success codes go on to return the result. The
  // server's own source, description and help file are added only where it supplied them.
  if (hr < 0) {
    // Going through uint32_t keeps the sign from being extended to 64 bits, so the code shows as
    // eight hex digits, such as 80020003.
    String message = u"OLE error " + IntToHex(static_cast<Int64>(static_cast<uint32_t>(hr)), 8) + u": " + FName +
                     u": " + SysErrorMessage(hr);
    if (!info.Source.empty()) message += u"\r\nSource        ::  " + info.Source;
    if (!info.Description.empty()) message += u"\r\nDescription ::  " + info.Description;
    if (!info.HelpFile.empty()) message += u"\r\nHelp File     ::  " + info.HelpFile;
    throw Exception(message);
  }
  return result;
}

Variant TscOLEHelper::GetValue() {
  // Script syntax does not tell a method without arguments from a property read, so both flags are
  // sent when a result is wanted. A plain statement call asks for the method only and passes no
  // place for a result.
  const uint16_t flags = DISPATCH_METHOD | (FNeedResult ? DISPATCH_PROPERTYGET : 0);
  return Call(flags, nullptr, FNeedResult);
}

void TscOLEHelper::SetValue(const Variant& Value) {
  // An object value is assigned by reference, any other by value; the variant type alone decides.
  const uint16_t flags = Value.VarType() == varDispatch ? DISPATCH_PROPERTYPUTREF : DISPATCH_PROPERTYPUT;
  Call(flags, &Value, false);
}
