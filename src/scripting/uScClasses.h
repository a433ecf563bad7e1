// Host classes made known to scripts: one class item per class with its members as helpers
// (properties, indexed properties, methods, constructors, events and a form's components),
// each reading, writing or calling through the handler the host registered.
#pragma once

#include <map>

#include "scripting/uScItems.h"
#include "scripting/uScLiveObjects.h"

class TscPropertyHelper;
class TscMethodHelper;

using TscGetValueEvent = TMethodPtr<Variant(TObject* Instance, TClass ClassType, const String& PropName)>;
using TscSetValueEvent =
    TMethodPtr<void(TObject* Instance, TClass ClassType, const String& PropName, const Variant& Value)>;
using TscGetValueNewEvent =
    TMethodPtr<Variant(TObject* Instance, TClass ClassType, const String& PropName, TscPropertyHelper* Caler)>;
using TscSetValueNewEvent = TMethodPtr<void(TObject* Instance, TClass ClassType, const String& PropName,
                                            const Variant& Value, TscPropertyHelper* Caller)>;
using TscCallMethodEvent =
    TMethodPtr<Variant(TObject* Instance, TClass ClassType, const String& MethodName, Variant& Params)>;
using TscCallMethodNewEvent =
    TMethodPtr<Variant(TObject* Instance, TClass ClassType, const String& MethodName, TscMethodHelper* Caller)>;

// The object a member is used on: none for Null; a counted variant's instance after its use
// check; otherwise the object whose address the integer is.
TObject* ObjectOfParentValue(const Variant& AValue);

// Registering a member again replaces the earlier one of its kind and name.
class TscUniqueItemList : public TscItemList {
  PM_CLASS(TscUniqueItemList, TscItemList)
 public:
  void Add(TObject* Item) override;
};

// A property served by host handlers. A designator step gives the helper its parent item, parent
// value and program first and then reads or writes it, so GetValue and SetValue work on state left
// in the helper rather than on arguments.
class TscPropertyHelper : public TscCustomHelper {
  PM_CLASS(TscPropertyHelper, TscCustomHelper)
 public:
  TscPropertyHelper(const String& AName, TscVarType ATyp, const String& ATypeName, TscScript* AProgram);
  ~TscPropertyHelper() override;
  Variant GetValue() override;
  void SetValue(const Variant& Value) override;
  bool IsPublished() const { return FIsPublished; }
  TClass ClassRef() const { return FClassRef; }
  void SetClassRef(TClass v) { FClassRef = v; }
  // Two handler forms sit side by side. The New pair also receives this helper, so one handler can
  // serve several properties and ask the helper which one is being used.
  TscGetValueEvent OnGetValue;
  TscSetValueEvent OnSetValue;
  TscGetValueNewEvent OnGetValueNew;
  TscSetValueNewEvent OnSetValueNew;

 private:
  // Null until SetClassRef is called.
  TClass FClassRef = nullptr;
  bool FIsPublished = false;
};

// A method, constructor or indexed property as scripts see it. Its parameters are child items that
// a designator step fills before GetValue or SetValue runs, so the last arguments stay in the
// helper. For an indexed property with one index, GetVParam(0) is the index and GetVParam(1) the
// value being assigned.
class TscMethodHelper : public TscCustomHelper {
  PM_CLASS(TscMethodHelper, TscCustomHelper)
 public:
  TscMethodHelper(const String& Syntax, TscScript* Script);
  ~TscMethodHelper() override;
  Variant GetValue() override;
  void SetValue(const Variant& Value) override;
  // DoCalc calls this in the clean-up of a step when ARCEnabled is set, after success and failure
  // alike, and discards what it throws.
  void ClearARCVariables(const String& ASourcePos) override;
  // Parameter Index; the parameter count gives the value an index setter assigns.
  Variant GetVParam(Integer Index) const;
  void SetVParam(Integer Index, const Variant& Value);
  const String& Category() const { return FCategory; }
  void SetCategory(const String& v) { FCategory = v; }
  // False unless SetIndexMethod says otherwise.
  bool IndexMethod() const { return FIndexMethod; }
  void SetIndexMethod(bool v) { FIndexMethod = v; }
  const String& Syntax() const { return FSyntax; }
  TClass ClassRef() const { return FClassRef; }
  void SetClassRef(TClass v) { FClassRef = v; }
  // OnCall gets the arguments as one variant, by reference; OnCallNew gets the helper instead and
  // takes them from it through GetVParam.
  TscCallMethodEvent OnCall;
  TscCallMethodNewEvent OnCallNew;

 private:
  TObject* CallObject();
  String CallName(const Char* suffix) const;
  String FCategory;
  TClass FClassRef = nullptr;
  bool FIndexMethod = false;
  Variant FSetValue;
  String FSyntax;
  Variant FVarArray;
};

// Makes a component of a form reachable by name from scripts. The pointer is borrowed: the class
// declares no destructor that would delete the component, so the component has to outlive its use
// through this helper.
class TscComponentHelper : public TscCustomHelper {
  PM_CLASS(TscComponentHelper, TscCustomHelper)
 public:
  explicit TscComponentHelper(TComponent* Component);
  Variant GetValue() override;
  TComponent* Component() const { return FComponent; }

 private:
  TComponent* FComponent;
};

// An event of a host class. The helper is shared by the instances of that class, so the handlers
// are kept per instance in FObservers, one observer for each key, and the map owns them.
class TscEventHelper : public TscCustomHelper, public TscObserverOwner, public ScriptObjects::IFreeListener {
  PM_CLASS(TscEventHelper, TscCustomHelper)
 public:
  TscEventHelper(const String& Name, const String& AOriginalName, TscEventClass AEvent);
  ~TscEventHelper() override;
  // Reading an event yields an empty string whether or not a handler is attached; use
  // ExistObserverForInstance to find out.
  Variant GetValue() override { return String(); }
  // A handler name attaches that script procedure; "0" detaches this script's handler.
  void SetValue(const Variant& Value) override;
  TPmScObserver* GetObserver(TObject* Instance, const Variant& AInstanceValue);
  void DropEventsForInstance(TObject* AInstance);
  bool ExistObserver() const { return !FObservers.empty(); }
  // Looks up with the same Key as the map's entries and adds nothing to the map.
  bool ExistObserverForInstance(TObject* Instance) const { return FObservers.count(Key(Instance)) != 0; }
  void ChangeObServerInstance(TObject* AOldInstance, TObject* ANewInstance);
  void ClearAllCustomEvents();
  TscEventClass Event() const { return FEvent; }
  TClass ClassRef() const { return FClassRef; }
  void SetClassRef(TClass v) { FClassRef = v; }

 private:
  // Observers of objects handed to scripts go by registry entry, so that an object born at
  // a freed one's address inherits none of its handlers.
  static String Key(const TObject* Instance);
  // Gets the registry entry and not a pointer, so the observers can be identified without touching
  // the object.
  void ScriptObjectFreed(uint64_t AEntry) override;
  void PurgeDeleteList();
  String ScriptKey() const;
  TClass FClassRef = nullptr;
  TscEventClass FEvent;
  std::map<String, TPmScObserver*> FObservers;  // Key -> observer (owned)
  String fOriginalName;
};

// A member of an automation value, called by name at run time; its parameters (filled by the
// designator) are the arguments.
class TscOLEHelper : public TscCustomHelper {
  PM_CLASS(TscOLEHelper, TscCustomHelper)
 public:
  // Typed as a variant because the kind of the result is known only once the call has been made.
  // Call AddArgument once per argument before evaluation: a step computes as many arguments as the
  // item has parameters, and ignores the rest.
  explicit TscOLEHelper(const String& AName) : TscCustomHelper(AName, svtVariant, u"") {}
  // A parameter of the call (unnamed, any kind).
  void AddArgument() { Add(New<TscParamItem>(u"", svtVariant, u"", false, false)); }
  Variant GetValue() override;
  void SetValue(const Variant& Value) override;
  static constexpr Integer kMaxArguments = 64;

 private:
  Variant Call(uint16_t AFlags, const Variant* APutValue, bool AWantResult);
};

// A host class as the first step of a designator, as in a constructor call or a typecast, and the
// container of its members. The item is shared by the expressions that name the class, so the
// typecast value and the new-instance flag are short-lived state, set just before GetValue is
// called.
class TscClassVariable : public TscCustomVariable {
  PM_CLASS(TscClassVariable, TscCustomVariable)
 public:
  TscClassVariable(TClass AClass, const String& Ancestor);
  ~TscClassVariable() override;
  // The typecast value, else (asked for) a new instance, else Null; the typecast goes.
  Variant GetValue() override;
  TscCustomHelper* Find(const String& Name) const;
  TscCustomHelper* GetMembers(Integer Index) const;
  // A member registered twice under one kind and name counts once, because the later one replaces
  // the earlier.
  Integer MembersCount() const { return FMembers->Count(); }
  void AddComponent(TComponent* Component);

  // Typ is the name of the property's type as text. Leaving out SetEvent gives a property with no
  // handler to write through.
  TscPropertyHelper* AddProperty(const String& Name, const String& Typ, TscGetValueEvent GetEvent,
                                 TscSetValueEvent SetEvent = nullptr, const String& Description = u"");
  // Same as AddProperty, with attributes given ahead of the handlers.
  TscPropertyHelper* AddProperty2(const String& Name, const String& Typ,
                                  std::initializer_list<TScriptingAttribute*> AAtributes, TscGetValueEvent GetEvent,
                                  TscSetValueEvent SetEvent = nullptr, const String& Description = u"");
  // Same as AddProperty for handlers that also want the helper, for instance to reach the parent
  // value or the program set by the current step.
  TscPropertyHelper* AddPropertyEx(const String& Name, const String& Typ, TscGetValueNewEvent GetEvent,
                                   TscSetValueNewEvent SetEvent = nullptr, const String& Description = u"");
  // Params declares the index parameters as text. There is a single CallEvent, so the same handler
  // takes reads and, unless AReadOnly is set, writes.
  TscMethodHelper* AddIndexProperty(const String& Name, const String& Params, const String& Typ,
                                    TscCallMethodEvent CallEvent, bool AReadOnly, const String& Description = u"");
  TscMethodHelper* AddIndexProperty(const String& Name, const String& Params, const String& Typ,
                                    TscCallMethodNewEvent CallEvent, bool AReadOnly, const String& Description = u"");
  TscMethodHelper* AddDefaultProperty(const String& Name, const String& Params, const String& Typ,
                                      TscCallMethodEvent CallEvent, bool AReadOnly, const String& Description = u"",
                                      std::initializer_list<TScriptingAttribute*> AAtributes = {});
  TscMethodHelper* AddDefaultProperty(const String& Name, const String& Params, const String& Typ,
                                      TscCallMethodNewEvent CallEvent, bool AReadOnly,
                                      const String& Description = u"",
                                      std::initializer_list<TScriptingAttribute*> AAtributes = {});
  // Syntax is the whole declaration as text, from which the name, parameters and result come, so
  // there are no separate arguments for them.
  TscMethodHelper* AddMethod(const String& Syntax, TscCallMethodEvent CallEvent, const String& Description = u"",
                             std::initializer_list<TScriptingAttribute*> AAtributes = {});
  TscMethodHelper* AddMethod(const String& Syntax, TscCallMethodNewEvent CallEvent, const String& Description = u"",
                             std::initializer_list<TScriptingAttribute*> AAtributes = {});
  TscMethodHelper* AddClassMethod(const String& Syntax, TscCallMethodEvent CallEvent, const String& Description = u"",
                                  std::initializer_list<TScriptingAttribute*> AAtributes = {});
  TscMethodHelper* AddClassMethod(const String& Syntax, TscCallMethodNewEvent CallEvent,
                                  const String& Description = u"",
                                  std::initializer_list<TScriptingAttribute*> AAtributes = {});
  TscMethodHelper* AddConstructor(const String& Syntax, TscCallMethodEvent CallEvent, const String& Description = u"",
                                  std::initializer_list<TScriptingAttribute*> AAtributes = {});
  TscMethodHelper* AddConstructor(const String& Syntax, TscCallMethodNewEvent CallEvent,
                                  const String& Description = u"",
                                  std::initializer_list<TScriptingAttribute*> AAtributes = {});
  TscEventHelper* AddEvent(const String& Name, TscEventClass AEvent, const String& Description = u"",
                           std::initializer_list<TScriptingAttribute*> AAtributes = {},
                           const String& AOriginalName = u"");

  const String& Ancestor() const { return FAncestor; }
  TClass ClassRef() const { return FClassRef; }
  TscCustomHelper* DefProperty() const { return FDefProperty; }
  void SetDefProperty(TscCustomHelper* v) { FDefProperty = v; }
  TscScript* Prog() const { return FProgram; }
  void SetProgram(TscScript* AProgram) { FProgram = AProgram; }
  // Set by the designator when the next step is a constructor, and cleared before other reads of
  // the class. DoCalc looks at it again after GetValue to learn whether the value it got is an
  // object just made, which it must free if the constructor fails.
  bool DoNewInstance() const { return fDoNewInstance; }
  void SetDoNewInstance(bool Value) { fDoNewInstance = Value; }
  // When true, the object exists before the constructor's handler runs and reaches it as the
  // parent value. When false, the designator leaves DoNewInstance clear, so no instance is
  // requested ahead of the constructor.
  bool NewInstanceBeforeConstructor() const { return fNewInstanceBeforeConstructor; }
  void SetNewInstanceBeforeConstructor(bool v) { fNewInstanceBeforeConstructor = v; }

 private:
  bool Accept(std::initializer_list<TScriptingAttribute*> AAtributes);
  template <class H>
  H* Register(H* AHelper, const String& Description, std::initializer_list<TScriptingAttribute*> AAtributes);
  // These templates take the handler type as E, so the overloads for TscCallMethodEvent and
  // TscCallMethodNewEvent can share one path.
  template <class E>
  TscMethodHelper* MethodOf(const String& Syntax, E CallEvent, const String& Description,
                            std::initializer_list<TScriptingAttribute*> AAtributes);
  template <class E>
  TscMethodHelper* IndexProperty(const String& Name, const String& Params, const String& Typ, E CallEvent,
                                 bool AReadOnly, const String& Description,
                                 std::initializer_list<TScriptingAttribute*> AAtributes);
  template <class E>
  TscMethodHelper* ConstructorOf(const String& Syntax, E CallEvent, const String& Description,
                                 std::initializer_list<TScriptingAttribute*> AAtributes);
  // Takes no handlers: they are set on the helper it returns, since the two handler forms have
  // different types.
  TscPropertyHelper* PropertyOf(const String& Name, const String& Typ, const String& Description);

  String FAncestor;
  TClass FClassRef;
  TscCustomHelper* FDefProperty = nullptr;
  TscUniqueItemList* FMembers;
  TscScript* FProgram = nullptr;
  // Valid for one read of the class; see DoNewInstance.
  bool fDoNewInstance = false;
  // True by default, so a class whose constructor handlers make the object themselves has to
  // switch it off.
  bool fNewInstanceBeforeConstructor = true;
};
