/*
 * Fills a script's scope with the classes, constants, variables, types, enumerations, methods and
 * event classes that scripts can use. The functions that put an item in the scope build it first
 * and hand it to Add, after which the scope owns it and frees it. Items given with attributes may
 * be refused by AcceptAttributes, and then nothing enters the scope. A constant or variable whose
 * type is not known yet is still added, with a "name=type" note in fUnRegisteredTypes.
 * CheckUnRegisteredTypes has to run after the registrations, since it settles those notes and
 * raises one error for the ones it cannot settle.
 */
#include "scripting/uScRegistration.h"

#include "scripting/uScLiveObjects.h"
#include "scripting/uScScript.h"
#include "scripting/uScTypes.h"
#include "sys/system/DataModule.h"
#include "sys/system/Format.h"
#include "sys/system/LocaleText.h"
#include "sys/system/ScopeExit.h"
#include "sys/system/Strings.h"
#include "sys/vcl/ctl/Forms.h"
#include "sys/vcl/ctl/Frames.h"

PM_CLASS_IMPL(TscTypeVariable)
PM_CLASS_IMPL(TscCustomEnumVariable)
PM_CLASS_IMPL(TscEnumVariable)
PM_CLASS_IMPL(TscEnumSetVariable)
PM_CLASS_IMPL(TscEnumSetExVariable)
PM_CLASS_IMPL(TscRTTIModule)
PM_CLASS_IMPL(ERegistrationDuplicityError)
PM_CLASS_IMPL(ERegistrationDuplicityConstantError)
PM_CLASS_IMPL(ETypeRegistrationError)

namespace {
[[noreturn]] void Assertion(const String& message) { throw EAssertionFailed(message); }

// Commas and blanks separate, double quotes enclose (the string lists' comma text).
std::vector<String> SplitNames(const String& names) {
  // For example a, "b c",d gives the three names a, b c and d. A doubled quote is no escape:
  // "a""b" gives a and b as two names.
  std::vector<String> out;
  size_t i = 0;
  while (i < names.size()) {
    while (i < names.size() && (names[i] == u',' || names[i] <= u' ')) ++i;
    // Separators at the end of the list lead here, so they add no empty name.
    if (i >= names.size()) break;
    String name;
    if (names[i] == u'"') {
      ++i;
      while (i < names.size() && names[i] != u'"') name += names[i++];
      // Steps over the closing quote. When the quote is never closed, i ends one past the size,
      // which the loop conditions still take as the end.
      ++i;
    } else {
      while (i < names.size() && names[i] != u',' && names[i] > u' ') name += names[i++];
    }
    // Only a quoted name can have blanks at its ends, as an unquoted one stops at the first blank.
    out.push_back(Trim(name));
  }
  return out;
}
}  // namespace

// svtUnknown means either that no item has this name or that the item found has no known type
// itself. AddConst and AddVariable treat both alike and note the item for later.
TscVarType TscScript::TypeOf(const String& Typ) const {
  TscCustomVariable* t = Find(Typ);
  return t ? t->Typ() : svtUnknown;
}

// Stands in for a class whose attributes were refused, so that the caller still has an object on
// which to register members. It is not put in the scope, so no lookup by name reaches it, and
// fUnregisteredClasses keeps it until the destructor frees it.
TscClassVariable* TscScript::Placeholder() {
  auto* c = New<TscClassVariable>(TObject::StaticClass(), u"");
  c->SetProgram(this);
  fUnregisteredClasses.push_back(c);
  return c;
}

// --- Classes ---

TscClassVariable* TscScript::AddClass(TClass AClass, const String& Ancestor, const String& Description,
                                      bool ANewInstanceBeforeConstructor) {
  // Here the script name and the native class name are the same, so one name serves both the scope
  // entry and the alias.
  const String name = AClass->ClassName();
  // Find also climbs to the parents, so a class known to a parent script cannot be registered
  // again here.
  if (Find(name))
    throw ERegistrationDuplicityError(Format(u"Skriptingová třída %s(%s) je již zaregistrovaná.", {name, Ancestor}));
  // The name is not in the scope yet, so without this test a class that names itself would fail
  // below as a missing ancestor, with a less exact message.
  if (SameText(name, Ancestor))
    throw ERegistrationDuplicityError(Format(u"Skriptingová třída %s je definovaná jako potomek sám sebe.", {name}));
  TscCustomVariable* ancestor = Ancestor.empty() ? nullptr : Find(Ancestor);
  // Base classes must be registered before their descendants. An empty Ancestor makes a class
  // without one.
  if (!Ancestor.empty() && !ancestor) Assertion(u"Assertion failure: ancestor " + Ancestor + u" is not registered");
  auto* c = New<TscClassVariable>(AClass, Ancestor);
  c->SetProgram(this);
  c->SetDescription(Description);
  c->SetNewInstanceBeforeConstructor(ANewInstanceBeforeConstructor);
  Add(name, c);
  RegisterAliasClass(name, c);
  // Takes the default property as it stands now. One that the ancestor is given later is not
  // passed on by this line, so it has to be set before the descendants are registered.
  if (auto* a = dynamic_cast<TscClassVariable*>(ancestor)) c->SetDefProperty(a->DefProperty());
  return c;
}

// On refusal the attributes are already freed and the name is not checked for duplicates.
// Otherwise the class takes them over once it is registered.
TscClassVariable* TscScript::AddClass(TClass AClass, const String& Ancestor, TAttributes AAtributes,
                                      const String& Description, bool ANewInstanceBeforeConstructor) {
  if (!AcceptAttributes(AAtributes)) return Placeholder();
  TscClassVariable* c = AddClass(AClass, Ancestor, Description, ANewInstanceBeforeConstructor);
  c->AddAttributes(AAtributes);
  return c;
}

// Registers a class under a script name of its own: the scope entry gets ATypeName and the alias
// gets the native name. A class TFoo registered as Foo is found by Find as Foo and by
// FindAliasClassLocal as TFoo.
TscClassVariable* TscScript::AddClass(TClass AClass, const String& ATypeName, const String& Ancestor,
                                      TAttributes AAtributes, const String& Description,
                                      bool ANewInstanceBeforeConstructor) {
  const String name = AClass->ClassName();
  if (SameText(name, Ancestor))
    throw ERegistrationDuplicityError(Format(u"Skriptingová třída %s je definovaná jako potomek sám sebe.", {name}));
  if (!AcceptAttributes(AAtributes)) return Placeholder();
  if (Find(ATypeName))
    throw ERegistrationDuplicityError(
        Format(u"Skriptingová třída %s(%s) je již zaregistrovaná.", {ATypeName, Ancestor}));
  // Looks at this script's aliases alone, so a native class that a parent script has registered
  // may get another script name here.
  if (FindAliasClassLocal(name))
    throw ERegistrationDuplicityError(Format(
        u"Delphi třída %s je již ve skriptingu zaregistrovaná a pod skriptingovým názvem %s(%s) ji nelze znovu přidat.",
        {name, ATypeName, Ancestor}));
  // Unlike the overload without ATypeName, a missing ancestor is no error here. The class keeps
  // the ancestor's name and just takes no default property.
  TscCustomVariable* ancestor = Ancestor.empty() ? nullptr : Find(Ancestor);
  auto* c = New<TscClassVariable>(AClass, Ancestor);
  c->AddAttributes(AAtributes);
  c->SetTypeName(ATypeName);
  c->SetNewInstanceBeforeConstructor(ANewInstanceBeforeConstructor);
  c->SetProgram(this);
  c->SetDescription(Description);
  Add(ATypeName, c);
  RegisterAliasClass(name, c);
  if (auto* a = dynamic_cast<TscClassVariable*>(ancestor)) c->SetDefProperty(a->DefProperty());
  return c;
}

// Gives an existing script class one more native class. No scope entry is made, and the alias goes
// when AClassVariable leaves the scope, because DeleteEntry drops every alias of an item.
void TscScript::ConnectDelphiToScriptigClass(TClass AClass, TscClassVariable* AClassVariable) {
  if (FindAliasClassLocal(AClass->ClassName()))
    throw ERegistrationDuplicityError(
        Format(u"Delphi třída %s je již ve skriptingu zaregistrovaná.", {AClass->ClassName()}));
  RegisterAliasClass(AClass->ClassName(), AClassVariable);
}

// --- Constants, variables, objects and types ---

void TscScript::AddConst(const String& Name, const String& Typ, const Variant& Value, const String& Description) {
  AddConst(Name, Typ, Value, {}, Description);
}

void TscScript::AddConst(const String& Name, const String& Typ, const Variant& Value, TAttributes AAtributes,
                         const String& Description) {
  // An empty list would be accepted anyway; testing the size first saves asking for the settings.
  if (AAtributes.size() > 0 && !AcceptAttributes(AAtributes)) return;
  if (Find(Name))
    throw ERegistrationDuplicityConstantError(Format(u"Konstanta %s je již zaregistrovaná.", {Name}));
  if (Typ.empty()) Assertion(Format(u"Konstanta \"%s\" nemá definovaný typ.", {Name}));
  const TscVarType kind = TypeOf(Typ);
  auto* v = New<TscVariable>(Name, kind, Typ);
  // Until Add takes the item nobody owns it, so the guard frees it if a step in between throws. It
  // has to be dismissed before Add, or the item would be freed while the scope holds it.
  TScopeExit freeUnlessAdded{[v] { FreeObj(v); }};
  // A constant cLimit of the unknown type TMyInt leaves the note cLimit=TMyInt, which
  // CheckUnRegisteredTypes later splits again at the equals sign.
  if (kind == svtUnknown) fUnRegisteredTypes->Add(Name + u"=" + Typ);
  v->AddAttributes(AAtributes);
  v->SetValue(Value);
  v->SetIsReadOnly(true);
  v->SetDescription(Description);
  freeUnlessAdded.Dismiss();
  Add(Name, v);
}

TscVariable* TscScript::AddVariable(const String& Name, const String& Typ, const Variant& Value,
                                    const String& Description) {
  if (Find(Name)) throw ERegistrationDuplicityError(Format(u"Globální proměnná %s je již zaregistrovaná.", {Name}));
  if (Typ.empty()) Assertion(Format(u"Proměnná \"%s\" nemá definovaný typ.", {Name}));
  const TscVarType kind = TypeOf(Typ);
  auto* v = New<TscVariable>(Name, kind, Typ);
  TScopeExit freeUnlessAdded{[v] { FreeObj(v); }};
  if (kind == svtUnknown) fUnRegisteredTypes->Add(Name + u"=" + Typ);
  v->SetValue(Value);
  v->SetDescription(Description);
  // Copies the handler that the script has at this moment. Setting the script's OnGetVarValue
  // later does not change variables that were already made.
  v->OnGetVarValue = OnGetVarValue;
  freeUnlessAdded.Dismiss();
  Add(Name, v);
  return v;
}

// The variable's type is the object's actual class name, so a class that is not registered yet
// ends up among the types to be settled later.
void TscScript::AddObject(const String& Name, TObject* Obj, const String& Description) {
  AddVariable(Name, Obj->ClassName(), ScriptObjects::Enter(Obj), Description);
}

void TscScript::AddType(const String& TypeName, TscVarType ParentType, const String& Description) {
  AddType(TypeName, u"", ParentType, Description);
}

void TscScript::AddType(const String& TypeName, const String& ASubTypeName, TscVarType ParentType,
                        const String& Description) {
  // A name that is already taken is left as it is, without an error, and the new parent type and
  // description are dropped.
  if (Find(TypeName)) return;
  auto* t = New<TscTypeVariable>(TypeName, ParentType, ASubTypeName);
  t->SetDescription(Description);
  Add(TypeName, t);
}

// --- Enumerations and sets ---

template <class V>
void TscScript::AddEnumOf(const String& Typ, const String& Names, TAttributes AAtributes, const String& Description,
                          const Char* DuplicateType, const Char* DuplicateName) {
  // Makes a type item, a variable of the same name and one read-only constant for each name in the
  // list. Both error texts come from the caller, the first for a taken type name and the second
  // for a taken element name.
  if (Find(Typ)) throw ERegistrationDuplicityError(Format(DuplicateType, {Typ}));
  auto* type = New<V>(Typ, svtEnum, Typ);
  type->AddAttributes(AAtributes);
  type->SetDescription(Description);
  type->SetNames(Names);
  Add(Typ, type);
  // This variable has the same key as the type item above. Add puts the later entry in front, so
  // Find returns the variable, while FindWhere can still reach the type behind it.
  Add(Typ, New<TscVariable>(Typ, svtEnum, Typ));
  Integer i = 0;
  for (const String& name : SplitNames(Names)) {
    // The test runs inside the loop, after the earlier elements were added, so it also catches a
    // name repeated within the list and an element named like the type.
    if (Find(name)) throw ERegistrationDuplicityError(Format(DuplicateName, {name, Typ}));
    auto* element = New<TscVariable>(name, svtEnum, Typ);
    // The value is the position in the list: clRed, clGreen gives clRed 0 and clGreen 1. Elements
    // of a set get the same numbering, not powers of two.
    element->SetValue(i++);
    element->SetIsReadOnly(true);
    Add(name, element);
  }
}

void TscScript::AddEnum(const String& Typ, const String& Names, const String& Description) {
  AddEnumOf<TscEnumVariable>(Typ, Names, {}, Description, u"Výčtový typ %s je již zaregistrovaný.",
                             u"Identifikátor %s je již zaregistrovaný a do výčtového typu %s jej již nelze přidat.");
}

void TscScript::AddEnumSet(const String& Typ, const String& Names, const String& Description) {
  AddEnumSet(Typ, Names, {}, Description);
}

void TscScript::AddEnumSet(const String& Typ, const String& Names, TAttributes AAtributes, const String& Description) {
  if (!AcceptAttributes(AAtributes)) return;
  AddEnumOf<TscEnumSetVariable>(Typ, Names, AAtributes, Description, u"Množina %s je již zaregistrovaná.",
                                u"Identifikátor %s je již zaregistrovaný a do množiny %s jej již nelze přidat.");
}

// Adds the set type alone. Its elements belong to the enumeration EnumName, whose existence is not
// checked here.
void TscScript::AddEnumSetEx(const String& Typ, const String& EnumName, const String& Description) {
  if (Find(Typ)) throw ERegistrationDuplicityError(Format(u"Množina %s je již zaregistrovaná.", {Typ}));
  auto* set = New<TscEnumSetExVariable>(Typ, svtEnum, Typ);
  set->SetNames(EnumName);
  set->SetDescription(Description);
  Add(Typ, set);
}

void TscScript::AddEnumType(const TTypeInfo* TypeInfo, const String& Description,
                            std::initializer_list<String> ANames) {
  const Integer count = static_cast<Integer>(TypeInfo->EnumNames.size());
  // Captions are paired with the names by position, so a shorter list would be read past its end.
  // A type with fewer than two values is refused as well.
  if (count <= 1 || static_cast<Integer>(ANames.size()) != count)
    Assertion(u"Assertion failure: enumeration " + TypeInfo->Name + u" and its captions");
  String names, description = Description + u"\r\n";
  const String* captions = ANames.begin();
  for (Integer i = 0; i < count; ++i) {
    if (i > 0) names += u", ";
    names += TypeInfo->EnumNames[i];
    // For the values a and b with the captions First and Second the description gets the lines "a
    // - First(0)" and "b - Second(1)", while names becomes "a, b".
    description += TypeInfo->EnumNames[i] + u" - " + captions[i] + u"(" + IntToStr(i) + u")\r\n";
  }
  AddEnum(TypeInfo->Name, names, description);
}

// --- Methods, components and events ---

template <class E>
TscMethodHelper* TscScript::AddMethodOf(const String& Syntax, E CallEvent, TAttributes AAtributes,
                                        const String& Category, const String& Description) {
  // The result is null when the attributes are refused, so a caller that passes attributes must
  // test it before use.
  if (!AcceptAttributes(AAtributes)) return nullptr;
  auto* m = New<TscMethodHelper>(Syntax, this);
  m->AddAttributes(AAtributes);
  // The two handler types have separate slots. The choice is made at compile time, so the
  // assignment that does not fit E is not compiled.
  if constexpr (std::is_same_v<E, TscCallMethodNewEvent>) m->OnCallNew = CallEvent;
  else m->OnCall = CallEvent;
  m->SetDescription(Description.empty() ? m->Name() : Description);
  m->SetCategory(Category);
  // No duplicate test is made: a second method of the same name goes in front of the first and is
  // the one a lookup finds.
  Add(m->Name(), m);
  return m;
}

// The four overloads differ in the handler type and in whether attributes are given. Without
// attributes nothing can be refused, so the result is not null.
TscMethodHelper* TscScript::AddMethod(const String& Syntax, TscCallMethodNewEvent CallEvent, const String& Category,
                                      const String& Description) {
  return AddMethodOf(Syntax, CallEvent, {}, Category, Description);
}
TscMethodHelper* TscScript::AddMethod(const String& Syntax, TscCallMethodEvent CallEvent, const String& Category,
                                      const String& Description) {
  return AddMethodOf(Syntax, CallEvent, {}, Category, Description);
}
TscMethodHelper* TscScript::AddMethod(const String& Syntax, TscCallMethodNewEvent CallEvent, TAttributes AAtributes,
                                      const String& Category, const String& Description) {
  return AddMethodOf(Syntax, CallEvent, AAtributes, Category, Description);
}
TscMethodHelper* TscScript::AddMethod(const String& Syntax, TscCallMethodEvent CallEvent, TAttributes AAtributes,
                                      const String& Category, const String& Description) {
  return AddMethodOf(Syntax, CallEvent, AAtributes, Category, Description);
}

void TscScript::AddComponent(TComponent* Form, const String& Description) {
  // The class must be in the scope before the instance is added, so that AddObject finds its type
  // at once.
  TscClassVariable* cls = FindClass(Form->ClassName());
  if (!cls) {
    const Char* ancestor = dynamic_cast<TCustomForm*>(Form)    ? u"TForm"
                           : dynamic_cast<TDataModule*>(Form)  ? u"TDataModule"
                           : dynamic_cast<TCustomFrame*>(Form) ? u"TFrame"
                                                               : nullptr;
    // A component of another kind whose class is not registered is skipped without an error. If
    // its class is registered, it gets past this point whatever its kind.
    if (!ancestor) return;
    cls = AddClass(Form->ClassType(), ancestor, u"", true);
  }
  // Also done for a class that was registered earlier, so the class gets the components of this
  // instance too.
  for (Integer i = 0; i < Form->ComponentCount(); ++i) cls->AddComponent(Form->Components(i));
  AddObject(Form->Name(), Form, Description);
}

void TscScript::AddForm(TComponent* Form, const String& Description) { AddComponent(Form, Description); }

void TscScript::AddEventClass(TscEventClass AEventClass) {
  // Type names are compared without regard to case and within this script only. An event class of
  // the same name in a parent is allowed, and FindEventClass then finds the nearer one.
  for (TscEventClass e : fEventClasses)
    if (SameText(e->TypeName, AEventClass->TypeName))
      Assertion(Format(u"Skriptingová třída %s (%s) je již zaregistrovaná.",
                       {AEventClass->Class->ClassName(), AEventClass->TypeName}));
  fEventClasses.push_back(AEventClass);
}

// --- Types registered late ---

void TscScript::CheckUnRegisteredTypes() {
  // Failures are gathered and raised together at the end, so one failing type does not keep the
  // items after it from getting theirs.
  String lines;
  for (Integer i = 0; i < fUnRegisteredTypes->Count(); ++i) {
    const String name = fUnRegisteredTypes->Names(i);
    const String typeName = fUnRegisteredTypes->ValueFromIndex(i);
    auto line = [&](const Char* what) { lines += Format(u"%s [type=%s] %s", {name, typeName, String(what)}) + u"\r\n"; };
    TscCustomVariable* type = Find(typeName);
    if (!type) {
      line(u" - chybí registrace typu");
      continue;
    }
    if (type->Typ() == svtUnknown) {
      line(u"  - typ je zaregistrován, ale nemá správně nastavené vlastnosti");
      continue;
    }
    TscCustomVariable* item = nullptr;
    // A note for TFoo.Bar means member Bar of class TFoo and is split at the first dot. A name
    // without a dot is an item of the scope.
    if (const size_t dot = name.find(u'.'); dot != String::npos) {
      if (TscClassVariable* cls = FindClass(name.substr(0, dot))) item = cls->Find(name.substr(dot + 1));
    } else {
      item = Find(name);
    }
    if (!item) {
      line(u"  - typ je zaregistrován, ale nepodařilo se zpětně dohledat položku");
      continue;
    }
    // The note itself stays in the list, so a later call goes through the same items again.
    item->SetTyp(type->Typ());
  }
  if (!lines.empty())
    throw ETypeRegistrationError(Format(u"Selhala registrace těchto položek skriptování:\r\n %s", {lines}));
}
