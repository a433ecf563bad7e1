/*
 * Keeps a process-wide table of property records per class and reads or writes an object's
 * properties through them. Units register records for a class; lookups walk the Parent chain, so a
 * descendant sees inherited properties and its own redeclaration wins. The record found is then
 * passed to the typed getters and setters, which check its kind, then that the accessor exists,
 * and then call it. GetPropValue and SetPropValue sit on top and pick the typed accessor from the
 * kind. One mutex guards the tables, while the property accessors run outside it.
 */
#include "sys/system/PropInfo.h"

#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "sys/system/Format.h"
#include "sys/system/Strings.h"

PM_CLASS_IMPL(EPropertyError)
PM_CLASS_IMPL(EPropertyConvertError)

namespace {

TTypeInfo Basic(TTypeKind kind, const char16_t* name) {
  TTypeInfo t;
  t.Kind = kind;
  t.Name = name;
  return t;
}

// RegisterClassAttributes can create an entry too, so Registered tells a class with published
// properties (perhaps an empty list) from one that only has attributes. The records are held by
// pointer so that their addresses, which the lookups hand out, stay put when the containers grow.
struct TClassEntry {
  bool Registered = false;
  std::vector<std::unique_ptr<TPropInfo>> Props;
  std::vector<TClass> Attributes;
};

// Lock covers both maps and is not recursive: a function that holds it must not call another one
// here that takes it.
struct TRegistry {
  std::mutex Lock;
  std::unordered_map<TClass, TClassEntry> Classes;
  std::map<TClass, std::unique_ptr<TTypeInfo>> ClassTypes;
};

// Built on first use, so a unit that registers during static initialisation finds it ready
// whatever the order of the units.
TRegistry& PropRegistry() {
  static TRegistry r;
  return r;
}

[[noreturn]] void RaiseKind(const TPropInfo* prop) {
  throw EPropertyConvertError(u"Invalid property type: " + (prop->PropType ? prop->PropType->Name : prop->Name));
}
[[noreturn]] void RaiseReadOnly(const TPropInfo* prop) { throw EPropertyError(u"Property " + prop->Name + u" is read-only"); }
[[noreturn]] void RaiseWriteOnly(const TPropInfo* prop) { throw EPropertyError(u"Property " + prop->Name + u" is write-only"); }

// A record without a type counts as tkUnknown, which the kind checks reject without touching the
// null pointer.
TTypeKind KindOf(const TPropInfo* prop) { return prop->PropType ? prop->PropType->Kind : tkUnknown; }

// The kinds whose values travel through GetOrd and SetOrd as an Int64.
bool IsOrdinalKind(TTypeKind k) {
  return k == tkInteger || k == tkChar || k == tkWChar || k == tkEnumeration || k == tkSet || k == tkClass || k == tkInt64;
}

}  // namespace

const TTypeInfo* TypeInfoInteger() {
  static const TTypeInfo t = Basic(tkInteger, u"Integer");
  return &t;
}
const TTypeInfo* TypeInfoInt64() {
  static const TTypeInfo t = Basic(tkInt64, u"Int64");
  return &t;
}
// GetPropValue and SetPropValue recognise a Boolean by this very address; another enumeration with
// the same two names is handled as an ordinary one.
const TTypeInfo* TypeInfoBoolean() {
  static const TTypeInfo t = MakeEnumTypeInfo(u"Boolean", {u"False", u"True"});
  return &t;
}
const TTypeInfo* TypeInfoWideChar() {
  static const TTypeInfo t = Basic(tkWChar, u"WideChar");
  return &t;
}
const TTypeInfo* TypeInfoDouble() {
  static const TTypeInfo t = Basic(tkFloat, u"Double");
  return &t;
}
const TTypeInfo* TypeInfoString() {
  static const TTypeInfo t = Basic(tkUString, u"string");
  return &t;
}
const TTypeInfo* TypeInfoVariant() {
  static const TTypeInfo t = Basic(tkVariant, u"Variant");
  return &t;
}
const TTypeInfo* TypeInfoMethod() {
  static const TTypeInfo t = Basic(tkMethod, u"TMethod");
  return &t;
}

TTypeInfo MakeEnumTypeInfo(const String& name, std::initializer_list<const char16_t*> names) {
  TTypeInfo t = Basic(tkEnumeration, u"");
  t.Name = name;
  for (const char16_t* n : names) t.EnumNames.emplace_back(n);
  return t;
}

TTypeInfo MakeSetTypeInfo(const String& name, const TTypeInfo* elements) {
  TTypeInfo t = Basic(tkSet, u"");
  t.Name = name;
  t.ElemType = elements;
  return t;
}

// The first call for a class makes its record and later calls return the same pointer.
// Unregistering a class's properties leaves it alone, so the pointer may be kept. A null class
// gets a record of its own, named TObject.
const TTypeInfo* TypeInfoClass(TClass cls) {
  TRegistry& r = PropRegistry();
  std::lock_guard g(r.Lock);
  auto& slot = r.ClassTypes[cls];
  if (!slot) {
    slot = std::make_unique<TTypeInfo>(Basic(tkClass, u""));
    slot->Name = cls ? cls->ClassName() : String(u"TObject");
    slot->ClassType = cls;
  }
  return slot.get();
}

String GetEnumName(const TTypeInfo* type, Integer ordinal) {
  if (!type || ordinal < 0 || static_cast<size_t>(ordinal) >= type->EnumNames.size())
    throw EArgumentOutOfRangeException();
  return type->EnumNames[static_cast<size_t>(ordinal)];
}

// The ordinal is the position in EnumNames; of names that differ only in case, the first wins. A
// null type knows no names and gives -1.
Integer GetEnumValue(const TTypeInfo* type, const String& name) {
  if (!type) return -1;
  for (size_t i = 0; i < type->EnumNames.size(); ++i)
    if (SameText(type->EnumNames[i], name)) return static_cast<Integer>(i);
  return -1;
}

// Goes through the bits from lowest to highest. With elements a, b, c the value 5 (bits 0 and 2)
// gives "a,c"; a bit without a name, or any bit when there is no element type, is written as its
// number. Zero gives an empty text, or "[]" with brackets.
String SetToString(const TTypeInfo* setType, Int64 value, bool brackets) {
  String out;
  const TTypeInfo* elems = setType ? setType->ElemType : nullptr;
  for (int i = 0; i < 64; ++i) {
    // Tested unsigned, so that bit 63 is handled like the others.
    if (!(static_cast<UInt64>(value) & (UInt64(1) << i))) continue;
    if (!out.empty()) out += u",";
    if (elems && static_cast<size_t>(i) < elems->EnumNames.size()) out += elems->EnumNames[static_cast<size_t>(i)];
    else out += IntToStr(i);
  }
  return brackets ? u"[" + out + u"]" : out;
}

// Each bracket is optional and blanks around names are dropped. For elements a, b, c the text "[a,
// c]" sets bits 0 and 2 and returns 5. Repeated names set the same bit again, and empty parts are
// skipped.
Int64 StringToSet(const TTypeInfo* setType, const String& text) {
  String t = Trim(text);
  if (!t.empty() && t.front() == u'[') t.erase(0, 1);
  if (!t.empty() && t.back() == u']') t.pop_back();
  UInt64 value = 0;
  size_t start = 0;
  // With start equal to the size the last part is empty, which substr allows; this happens for an
  // empty text or after a trailing comma. The next start lies past the end and stops the loop.
  while (start <= t.size()) {
    size_t comma = t.find(u',', start);
    if (comma == String::npos) comma = t.size();
    String name = Trim(t.substr(start, comma - start));
    if (!name.empty()) {
      Integer ord = GetEnumValue(setType ? setType->ElemType : nullptr, name);
      // The upper bound must be checked before the shift, since shifting a 64-bit value by 64 or
      // more is undefined.
      if (ord < 0 || ord >= 64) throw EPropertyConvertError(u"Invalid property element: " + name);
      value |= UInt64(1) << ord;
    }
    start = comma + 1;
  }
  return static_cast<Int64>(value);
}

void RegisterPublishedProperties(TClass cls, std::vector<TPropInfo> props) {
  TRegistry& r = PropRegistry();
  std::lock_guard g(r.Lock);
  TClassEntry& e = r.Classes[cls];
  e.Registered = true;
  // Frees the records of an earlier registration, so pointers obtained from GetPropInfo or
  // GetPropList for this class must not be used afterwards. The class's attributes stay.
  e.Props.clear();
  for (TPropInfo& p : props) e.Props.push_back(std::make_unique<TPropInfo>(std::move(p)));
}

void UnregisterPublishedProperties(TClass cls) {
  TRegistry& r = PropRegistry();
  std::lock_guard g(r.Lock);
  // Drops the whole entry, attributes included, and frees its records; pointers to them end here.
  r.Classes.erase(cls);
}

bool HasTypeInfo(TClass cls) {
  TRegistry& r = PropRegistry();
  std::lock_guard g(r.Lock);
  for (TClass c = cls; c; c = c->Parent) {
    auto it = r.Classes.find(c);
    // An entry made only for attributes does not count, and the search goes on with the parent.
    if (it != r.Classes.end() && it->second.Registered) return true;
  }
  return false;
}

// The registry owns the record returned; it lives until the declaring class is registered again or
// unregistered.
const TPropInfo* GetPropInfo(TClass cls, const String& name) {
  TRegistry& r = PropRegistry();
  std::lock_guard g(r.Lock);
  for (TClass c = cls; c; c = c->Parent) {
    auto it = r.Classes.find(c);
    if (it == r.Classes.end()) continue;
    for (const auto& p : it->second.Props)
      if (SameText(p->Name, name)) return p.get();
  }
  return nullptr;
}

std::vector<const TPropInfo*> GetPropList(TClass cls) {
  std::vector<TClass> chain;
  for (TClass c = cls; c; c = c->Parent) chain.push_back(c);
  TRegistry& r = PropRegistry();
  std::lock_guard g(r.Lock);
  std::vector<const TPropInfo*> out;
  // Runs from the root class down, so an ancestor's properties are already in the list when a
  // descendant redeclares one.
  for (auto c = chain.rbegin(); c != chain.rend(); ++c) {
    auto it = r.Classes.find(*c);
    if (it == r.Classes.end()) continue;
    for (const auto& p : it->second.Props) {
      // A redeclared property replaces the ancestor's.
      bool replaced = false;
      for (auto& o : out)
        if (SameText(o->Name, p->Name)) {
          // The redeclaration takes the ancestor's place in the order. If the ancestor has A and B
          // and the descendant B and C, the result is A, the descendant's B, then C.
          o = p.get();
          replaced = true;
        }
      if (!replaced) out.push_back(p.get());
    }
  }
  return out;
}

void RegisterClassAttributes(TClass cls, std::vector<TClass> attributes) {
  TRegistry& r = PropRegistry();
  std::lock_guard g(r.Lock);
  // Replaces the earlier attributes and may create the entry, but leaves Registered as it was.
  r.Classes[cls].Attributes = std::move(attributes);
}

std::vector<TClass> GetClassAttributes(TClass cls) {
  TRegistry& r = PropRegistry();
  std::lock_guard g(r.Lock);
  auto it = r.Classes.find(cls);
  return it == r.Classes.end() ? std::vector<TClass>() : it->second.Attributes;
}

// The kind is checked first, so a wrong kind raises EPropertyConvertError and only a fitting
// property without a getter raises EPropertyError. The other typed accessors keep this order.
Int64 GetOrdProp(TObject* obj, const TPropInfo* prop) {
  if (!IsOrdinalKind(KindOf(prop))) RaiseKind(prop);
  if (!prop->GetOrd) RaiseWriteOnly(prop);
  return prop->GetOrd(obj);
}

void SetOrdProp(TObject* obj, const TPropInfo* prop, Int64 value) {
  if (!IsOrdinalKind(KindOf(prop))) RaiseKind(prop);
  if (!prop->SetOrd) RaiseReadOnly(prop);
  prop->SetOrd(obj, value);
}

double GetFloatProp(TObject* obj, const TPropInfo* prop) {
  if (KindOf(prop) != tkFloat) RaiseKind(prop);
  if (!prop->GetFloat) RaiseWriteOnly(prop);
  return prop->GetFloat(obj);
}

void SetFloatProp(TObject* obj, const TPropInfo* prop, double value) {
  if (KindOf(prop) != tkFloat) RaiseKind(prop);
  if (!prop->SetFloat) RaiseReadOnly(prop);
  prop->SetFloat(obj, value);
}

String GetStrProp(TObject* obj, const TPropInfo* prop) {
  // Goes by the accessors instead of the kind: a record with neither string accessor is no string
  // property, one with only a setter is write-only.
  if (!prop->GetStr && !prop->SetStr) RaiseKind(prop);
  if (!prop->GetStr) RaiseWriteOnly(prop);
  return prop->GetStr(obj);
}

void SetStrProp(TObject* obj, const TPropInfo* prop, const String& value) {
  if (!prop->GetStr && !prop->SetStr) RaiseKind(prop);
  if (!prop->SetStr) RaiseReadOnly(prop);
  prop->SetStr(obj, value);
}

TMethod GetMethodProp(TObject* obj, const TPropInfo* prop) {
  if (KindOf(prop) != tkMethod) RaiseKind(prop);
  if (!prop->GetMethod) RaiseWriteOnly(prop);
  return prop->GetMethod(obj);
}

void SetMethodProp(TObject* obj, const TPropInfo* prop, const TMethod& value) {
  if (KindOf(prop) != tkMethod) RaiseKind(prop);
  if (!prop->SetMethod) RaiseReadOnly(prop);
  prop->SetMethod(obj, value);
}

String GetEnumProp(TObject* obj, const TPropInfo* prop) {
  if (KindOf(prop) != tkEnumeration) RaiseKind(prop);
  Int64 v = GetOrdProp(obj, prop);
  // An ordinal without a name comes back as its number, where GetEnumName would raise.
  if (v < 0 || static_cast<UInt64>(v) >= prop->PropType->EnumNames.size()) return IntToStr(v);
  return prop->PropType->EnumNames[static_cast<size_t>(v)];
}

void SetEnumProp(TObject* obj, const TPropInfo* prop, const String& name) {
  if (KindOf(prop) != tkEnumeration) RaiseKind(prop);
  Integer v = GetEnumValue(prop->PropType, name);
  // Raised before the setter runs, so an unknown name leaves the object unchanged.
  if (v < 0) throw EPropertyConvertError(u"Invalid enumeration value: " + name);
  SetOrdProp(obj, prop, v);
}

String GetSetProp(TObject* obj, const TPropInfo* prop, bool brackets) {
  if (KindOf(prop) != tkSet) RaiseKind(prop);
  return SetToString(prop->PropType, GetOrdProp(obj, prop), brackets);
}

void SetSetProp(TObject* obj, const TPropInfo* prop, const String& text) {
  if (KindOf(prop) != tkSet) RaiseKind(prop);
  // The text is parsed in full first; a bad element raises before the property is written.
  SetOrdProp(obj, prop, StringToSet(prop->PropType, text));
}

Variant GetPropValue(TObject* obj, const TPropInfo* prop, bool preferStrings) {
  switch (KindOf(prop)) {
    case tkInteger: return Variant(static_cast<Integer>(GetOrdProp(obj, prop)));
    case tkInt64: return Variant(static_cast<long long>(GetOrdProp(obj, prop)));
    case tkChar:
    case tkWChar: return Variant(String(1, static_cast<Char>(GetOrdProp(obj, prop))));
    case tkEnumeration:
      // Tested before preferStrings, so a Boolean comes back as a Boolean variant either way.
      if (prop->PropType == TypeInfoBoolean()) return Variant(GetOrdProp(obj, prop) != 0);
      if (preferStrings) return Variant(GetEnumProp(obj, prop));
      return Variant(static_cast<Integer>(GetOrdProp(obj, prop)));
    case tkSet:
      if (preferStrings) return Variant(GetSetProp(obj, prop));
      return Variant(static_cast<long long>(GetOrdProp(obj, prop)));
    case tkClass: return Variant(static_cast<long long>(GetOrdProp(obj, prop)));
    case tkFloat: return Variant(GetFloatProp(obj, prop));
    case tkString:
    case tkLString:
    case tkWString:
    case tkUString: return Variant(GetStrProp(obj, prop));
    case tkVariant:
      if (!prop->GetVariant) RaiseWriteOnly(prop);
      return prop->GetVariant(obj);
    default: RaiseKind(prop);
  }
}

// The kind decides the conversion, and for characters, enumerations and sets a text is read
// differently from a number. Object references and methods have no case here and raise
// EPropertyConvertError.
void SetPropValue(TObject* obj, const TPropInfo* prop, const Variant& value) {
  const TTypeKind kind = KindOf(prop);
  const bool text = value.VarType() == varUString || value.VarType() == varOleStr || value.VarType() == varString;
  switch (kind) {
    case tkInteger: SetOrdProp(obj, prop, value.AsInteger()); return;
    case tkInt64: SetOrdProp(obj, prop, value.AsInt64()); return;
    case tkChar:
    case tkWChar:
      if (text) {
        String s = value.AsString();
        // Only the first character counts; an empty text stores 0, as s[0] would have no character
        // to give.
        SetOrdProp(obj, prop, s.empty() ? 0 : s[0]);
      } else {
        SetOrdProp(obj, prop, value.AsInteger());
      }
      return;
    case tkEnumeration:
      // Comes before the text test, so a text for a Boolean is converted by the variant and not
      // looked up among the names.
      if (prop->PropType == TypeInfoBoolean()) SetOrdProp(obj, prop, value.AsBoolean() ? 1 : 0);
      else if (text) SetEnumProp(obj, prop, value.AsString());
      else SetOrdProp(obj, prop, value.AsInteger());
      return;
    case tkSet:
      if (text) SetSetProp(obj, prop, value.AsString());
      else SetOrdProp(obj, prop, value.AsInt64());
      return;
    case tkFloat: SetFloatProp(obj, prop, value.AsDouble()); return;
    case tkString:
    case tkLString:
    case tkWString:
    case tkUString: SetStrProp(obj, prop, value.AsString()); return;
    case tkVariant:
      if (!prop->SetVariant) RaiseReadOnly(prop);
      prop->SetVariant(obj, value);
      return;
    default: RaiseKind(prop);
  }
}
