/*
 * Implements typed values that convert between integer, float, Boolean, text, GUID, bytes and
 * list, and the observable list that holds them. Setters of a value go through Store, or through
 * Single or SetAsList in a list value, and end in Changed, which sends an event with code 1 to the
 * registered listeners. A value list registers itself as a listener on its items, so a sorted list
 * can move an item whose content has changed. The factory functions create values by type, and
 * type names written as attributes let XML and tree loading recreate the right class. Raw streams
 * carry only the content, so the reader must already know the type. Value and list loaders call
 * each other for nested lists, under a depth counter kept per thread.
 */
#include "persistence/uValue.h"

#include <cstring>

#include "runtime/iZOZBuffers.h"
#include "runtime/iZOZGuids.h"
#include "runtime/uCoreFunc.h"
#include "sys/system/Format.h"
#include "sys/system/LocaleText.h"
#include "sys/system/Strings.h"
#include "sys/system/ScopeExit.h"

// The placeholder receives the text form of the value that Add refused.
const char16_t* const SPmValueDuplicate = u"Duplicitní hodnota \"%s\" v seznamu";

PM_CLASS_IMPL(TPmWeakRef)
PM_CLASS_IMPL(TPmValueEvent)
PM_CLASS_IMPL(TPmValueList)

namespace {

// Keeps the low 32 bits of the 64-bit result, so a value out of range wraps instead of saturating:
// 4294967301.0 is 2^32 + 5 and gives 5.
Integer FloatToInteger(double value) { return static_cast<Integer>(static_cast<uint32_t>(PmFloatToInt64(value))); }
// A float that IsZero6 takes as zero counts as false, even when it is not exactly 0.
bool FloatToBoolean(double value) { return !CFxFloat::IsZero6(value); }
// Only the word True, in either case, is true. Any other text, "1" included, gives false.
bool TextToBoolean(const String& value) { return SameText(value, u"True"); }
String IntegerText(Integer value) { return IntToStr(value); }

// Nesting of value lists read from or written to trees and XML stays within the XML tree's
// own depth limit, so outside input cannot exhaust the stack.
thread_local Integer gListDepth = 0;
// Counts one level for as long as it lives. The four tree and XML methods of the value list each
// create one, and since they reach one another through nested list values, the shared counter
// measures the real nesting.
class TDepthGuard {
 public:
  // The member below is initialised before this body runs, so the check sees the level already
  // raised. If the assertion throws, the member is still destroyed and the counter goes back.
  TDepthGuard() { PM_ASSERT(gListDepth <= TPmXMLTree::MaxDepth, u"Value lists nested too deeply"); }

 private:
  TValueRollback<Integer> fLevel{gListDepth, gListDepth + 1};
};

// Copies the bytes of the variable as they lie in memory, so the format has the size and byte
// order of the type T. Use it for plain data only, and with the same T that WriteRaw was given.
template <class T>
void ReadRaw(TStream* stream, T& value) {
  PM_ASSERT(stream != nullptr);
  stream->ReadBuffer(&value, sizeof(value));
}

template <class T>
void WriteRaw(TStream* stream, const T& value) {
  PM_ASSERT(stream != nullptr);
  stream->WriteBuffer(&value, sizeof(value));
}

// The first item of list converted by get, or def for a nil or empty list.
template <class T, class Get>
T FirstOf(const IPtr<IPmValueList>& list, T def, Get get) {
  if (!list || list->GetCount() == 0) return def;
  return get(list->GetItem(0));
}

// A new list with one new value of the same type holding a copy of value.
IPtr<IPmValueList> ListOfOne(IPmValue* value) {
  IPtr<IPmValueList> list = NewValueList();
  list->Add(value->Clone());
  return list;
}
}  // namespace

// ---------------------------------------------------------------- weak refs and events

bool TPmWeakRef::GetInterface(const TGUID& iid, void** obj) {
  // The reference answers for its own interfaces first and passes other requests on to the object
  // held. This is how Changed gets from a stored reference to the listener behind it.
  if (TImplements<TInterfacedObject, IPmWeakRef>::GetInterface(iid, obj)) return true;
  return fObj && fObj->QueryInterface(iid, obj) == S_OK;
}

TPmValueEvent::TPmValueEvent(const IPtr<IPmValue>& value, Integer code) : fValue(value), fCode(code) {
  PM_ASSERT(value != nullptr);
}

namespace uValue {

PM_CLASS_IMPL(TPmAbstractValue)
PM_CLASS_IMPL(TPmIntegerValue)
PM_CLASS_IMPL(TPmFloatValue)
PM_CLASS_IMPL(TPmBooleanValue)
PM_CLASS_IMPL(TPmStringValue)
PM_CLASS_IMPL(TPmGUIDValue)
PM_CLASS_IMPL(TPmBinaryValue)
PM_CLASS_IMPL(TPmListValue)

// ---------------------------------------------------------------- base

TPmAbstractValue::TPmAbstractValue() : fListeners(::New<TInterfaceList>()) { fListeners->_AddRef(); }

// Balances the reference taken by hand in the constructor.
TPmAbstractValue::~TPmAbstractValue() { fListeners->_Release(); }

// The element text goes through SetAsString, so each type parses it by its own rules and listeners
// are told. Trim drops white space around the text, so leading and trailing blanks of a text value
// do not survive a round trip.
void TPmAbstractValue::LoadFromXML(TPmXMLTree* xml) {
  PM_ASSERT(xml != nullptr);
  SetAsString(Trim(xml->ElementText()));
}

void TPmAbstractValue::SaveToXML(TPmXMLTree* xml) {
  PM_ASSERT(xml != nullptr);
  xml->SetElementText(GetAsString());
}

void TPmAbstractValue::LoadFromTree(const IPtr<IPmDataTreeNode>& data) {
  PM_ASSERT(data != nullptr);
  SetAsString(data->GetAsString());
}

void TPmAbstractValue::SaveToTree(const IPtr<IPmDataTreeNode>& data) {
  PM_ASSERT(data != nullptr);
  data->SetAsString(GetAsString());
}

// The listener is wrapped in a weak reference, because a list holds its items and the items must
// not in turn keep the list alive. Registering twice makes two entries, and each is notified.
void TPmAbstractValue::AddListener(const IPtr<IPmValueEventListener>& listener) {
  PM_ASSERT(listener != nullptr);
  fListeners->Add(IPtr<IInterface>(static_cast<IPmWeakRef*>(::New<TPmWeakRef>(listener.get()))));
}

void TPmAbstractValue::RemoveListener(const IPtr<IPmValueEventListener>& listener) {
  // Compared by the pointer held, without asking the listener anything: a list that is
  // being destroyed unregisters itself through here.
  IInterface* const target = listener.get();
  // The lock covers the whole scan, so the indexes stay valid between reading the count and
  // deleting. The scope guard releases it on an exception too.
  fListeners->Lock();
  TScopeExit atEnd([&] { fListeners->Unlock(); });
  // Runs from the end so that a deletion does not shift the entries still to be visited. It does
  // not stop at the first match, so all registrations of the listener go at once.
  for (Integer i = fListeners->Count() - 1; i >= 0; --i) {
    IPtr<IInterface> item = fListeners->Get(i);
    // The downcasts rely on AddListener, which puts nothing but TPmWeakRef objects into this list,
    // converted through IPmWeakRef.
    IPmWeakRef* ref = static_cast<IPmWeakRef*>(item.get());
    if (static_cast<TPmWeakRef*>(ref)->RawObj() == target) fListeners->Delete(i);
  }
}

// Call it after the new content is in place: a sorted list compares the value again while it
// handles the event.
void TPmAbstractValue::Changed() {
  const Integer count = fListeners->Count();
  // The count taken beforehand keeps listeners added during the loop from being called in this
  // round. The test against the current count keeps the index in range when a listener removes
  // entries.
  for (Integer i = 0; i < count && i < fListeners->Count(); ++i) {
    IPtr<IPmValueEventListener> listener;
    if (Supports(fListeners->Get(i), listener))
      listener->Receive(IPtr<IPmValueEvent>(::New<TPmValueEvent>(IPtr<IPmValue>(this), 1)));
  }
}

// ---------------------------------------------------------------- integer

String TPmIntegerValue::GetAsString() { return IntegerText(fValue); }
IPtr<IPmValueList> TPmIntegerValue::GetAsList() { return ListOfOne(this); }
void TPmIntegerValue::Store(Integer value) {
  fValue = value;
  Changed();
}
void TPmIntegerValue::SetAsInteger(Integer value) { Store(value); }
void TPmIntegerValue::SetAsFloat(double value) { Store(FloatToInteger(value)); }
void TPmIntegerValue::SetAsBoolean(bool value) { Store(value ? 1 : 0); }
// Text that is not a whole number gives 0 instead of an error.
void TPmIntegerValue::SetAsString(const String& value) { Store(StrToIntDef(value, 0)); }
// A GUID has no integer meaning, so the value falls back to 0. Listeners are notified all the
// same. The other types treat conversions without a meaning in the same way.
void TPmIntegerValue::SetAsGUID(const TGUID&) { Store(0); }
void TPmIntegerValue::SetAsList(const IPtr<IPmValueList>& value) {
  Store(FirstOf<Integer>(value, 0, [](const IPtr<IPmValue>& v) { return v->GetAsInteger(); }));
}
void TPmIntegerValue::SetAsBytes(const TBytes&) { Store(0); }
// The other value is converted to the type of this one, so the left operand decides how two values
// compare: integer 0 equals the text "abc", which converts to 0, while the text "abc" does not
// equal integer 0, which converts to "0".
Integer TPmIntegerValue::CompareWith(const IPtr<IPmValue>& item) {
  PM_ASSERT(item != nullptr);
  const Integer other = item->GetAsInteger();
  // Compared, not subtracted: 2000000000 - (-2000000000) would overflow 32 bits and could turn the
  // sign round.
  return fValue < other ? -1 : (fValue > other ? 1 : 0);
}
IPtr<IPmValue> TPmIntegerValue::Clone() { return NewIntegerValue(fValue); }
// Stream loading sets the field directly, without Store, so listeners hear nothing and a sorted
// list does not move the value.
void TPmIntegerValue::LoadFromStream(TStream* stream) { ReadRaw(stream, fValue); }
void TPmIntegerValue::SaveToStream(TStream* stream) { WriteRaw(stream, fValue); }

// ---------------------------------------------------------------- float

Integer TPmFloatValue::GetAsInteger() { return FloatToInteger(fValue); }
bool TPmFloatValue::GetAsBoolean() { return FloatToBoolean(fValue); }
// Text uses the dot form in both directions, and SetAsString reads it back with the matching
// StrDotToFloat.
String TPmFloatValue::GetAsString() { return uCoreFunc::FloatToStrDot(fValue); }
IPtr<IPmValueList> TPmFloatValue::GetAsList() { return ListOfOne(this); }
void TPmFloatValue::Store(double value) {
  fValue = value;
  Changed();
}
void TPmFloatValue::SetAsInteger(Integer value) { Store(value); }
void TPmFloatValue::SetAsFloat(double value) { Store(value); }
void TPmFloatValue::SetAsBoolean(bool value) { Store(value ? 1.0 : 0.0); }
void TPmFloatValue::SetAsString(const String& value) { Store(uCoreFunc::StrDotToFloat(value)); }
void TPmFloatValue::SetAsGUID(const TGUID&) { Store(0); }
void TPmFloatValue::SetAsList(const IPtr<IPmValueList>& value) {
  Store(FirstOf<double>(value, 0, [](const IPtr<IPmValue>& v) { return v->GetAsFloat(); }));
}
void TPmFloatValue::SetAsBytes(const TBytes&) { Store(0); }
// Uses the tolerant comparison, so two floats that Compare6 takes as equal are duplicates to a
// sorted list even if their bits differ.
Integer TPmFloatValue::CompareWith(const IPtr<IPmValue>& item) {
  PM_ASSERT(item != nullptr);
  return CFxFloat::Compare6(fValue, item->GetAsFloat());
}
IPtr<IPmValue> TPmFloatValue::Clone() { return NewFloatValue(fValue); }
void TPmFloatValue::LoadFromStream(TStream* stream) { ReadRaw(stream, fValue); }
void TPmFloatValue::SaveToStream(TStream* stream) { WriteRaw(stream, fValue); }

// ---------------------------------------------------------------- Boolean

IPtr<IPmValueList> TPmBooleanValue::GetAsList() { return ListOfOne(this); }
void TPmBooleanValue::Store(bool value) {
  fValue = value;
  Changed();
}
void TPmBooleanValue::SetAsInteger(Integer value) { Store(value != 0); }
void TPmBooleanValue::SetAsFloat(double value) { Store(FloatToBoolean(value)); }
void TPmBooleanValue::SetAsBoolean(bool value) { Store(value); }
void TPmBooleanValue::SetAsString(const String& value) { Store(TextToBoolean(value)); }
void TPmBooleanValue::SetAsGUID(const TGUID&) { Store(false); }
void TPmBooleanValue::SetAsList(const IPtr<IPmValueList>& value) {
  Store(FirstOf<bool>(value, false, [](const IPtr<IPmValue>& v) { return v->GetAsBoolean(); }));
}
void TPmBooleanValue::SetAsBytes(const TBytes&) { Store(false); }
Integer TPmBooleanValue::CompareWith(const IPtr<IPmValue>& item) {
  PM_ASSERT(item != nullptr);
  // False sorts before true: false against true is 0 - 1 = -1, and true against false is 1.
  return (fValue ? 1 : 0) - (item->GetAsBoolean() ? 1 : 0);
}
IPtr<IPmValue> TPmBooleanValue::Clone() { return NewBooleanValue(fValue); }
// The stored form is one byte. SaveToStream writes 0 or 1, and any nonzero byte reads as true.
void TPmBooleanValue::LoadFromStream(TStream* stream) {
  Byte b = 0;
  ReadRaw(stream, b);
  fValue = b != 0;
}
void TPmBooleanValue::SaveToStream(TStream* stream) { WriteRaw(stream, static_cast<Byte>(fValue ? 1 : 0)); }

// ---------------------------------------------------------------- text

Integer TPmStringValue::GetAsInteger() { return StrToIntDef(fValue, 0); }
double TPmStringValue::GetAsFloat() { return uCoreFunc::StrDotToFloat(fValue); }
bool TPmStringValue::GetAsBoolean() { return TextToBoolean(fValue); }
TGUID TPmStringValue::GetAsGUID() { return ZOZGuid::UnpackEx(fValue); }
IPtr<IPmValueList> TPmStringValue::GetAsList() { return ListOfOne(this); }
void TPmStringValue::Store(const String& value) {
  fValue = value;
  Changed();
}
void TPmStringValue::SetAsInteger(Integer value) { Store(IntegerText(value)); }
void TPmStringValue::SetAsFloat(double value) { Store(uCoreFunc::FloatToStrDot(value)); }
void TPmStringValue::SetAsBoolean(bool value) { Store(value ? u"True" : u"False"); }
void TPmStringValue::SetAsString(const String& value) { Store(value); }
void TPmStringValue::SetAsGUID(const TGUID& value) { Store(ZOZGuid::Pack(value)); }
void TPmStringValue::SetAsList(const IPtr<IPmValueList>& value) {
  Store(FirstOf<String>(value, String(), [](const IPtr<IPmValue>& v) { return v->GetAsString(); }));
}
void TPmStringValue::SetAsBytes(const TBytes&) { Store(String()); }
Integer TPmStringValue::CompareWith(const IPtr<IPmValue>& item) {
  PM_ASSERT(item != nullptr);
  return AnsiCompareStr(fValue, item->GetAsString());
}
// Created from fDataType, because this class serves both valString and valTextData and the copy
// must keep the kind. The text is set directly, as nobody can be listening to the new object yet.
IPtr<IPmValue> TPmStringValue::Clone() {
  IPtr<IPmValue> v = NewValue(fDataType);
  static_cast<TPmStringValue*>(v.get())->fValue = fValue;
  return v;
}
// The size is taken from the whole stream but reading starts at its current position, so the
// stream must stand at its start. Two bytes make one character: 7 bytes give 3 characters and the
// last byte stays unread. The text is read into a local first, so a read that raises leaves the
// old value.
void TPmStringValue::LoadFromStream(TStream* stream) {
  PM_ASSERT(stream != nullptr);
  // The whole stream is the text.
  String text(static_cast<size_t>(stream->GetSize() / 2), u'\0');
  stream->ReadBuffer(text.data(), static_cast<Int64>(text.size() * 2));
  fValue = std::move(text);
}
// No length or terminator is written, which is why loading takes the whole stream as the text.
void TPmStringValue::SaveToStream(TStream* stream) {
  PM_ASSERT(stream != nullptr);
  stream->WriteBuffer(fValue.data(), static_cast<Int64>(fValue.size() * 2));
}

// ---------------------------------------------------------------- GUID

String TPmGUIDValue::GetAsString() { return ZOZGuid::Pack(fValue); }
IPtr<IPmValueList> TPmGUIDValue::GetAsList() { return ListOfOne(this); }
void TPmGUIDValue::Store(const TGUID& value) {
  fValue = value;
  Changed();
}
void TPmGUIDValue::SetAsInteger(Integer) { Store(TGUID()); }
void TPmGUIDValue::SetAsFloat(double) { Store(TGUID()); }
void TPmGUIDValue::SetAsBoolean(bool) { Store(TGUID()); }
void TPmGUIDValue::SetAsString(const String& value) { Store(ZOZGuid::UnpackEx(value)); }
void TPmGUIDValue::SetAsGUID(const TGUID& value) { Store(value); }
void TPmGUIDValue::SetAsList(const IPtr<IPmValueList>& value) {
  Store(FirstOf<TGUID>(value, TGUID(), [](const IPtr<IPmValue>& v) { return v->GetAsGUID(); }));
}
void TPmGUIDValue::SetAsBytes(const TBytes&) { Store(TGUID()); }
// The order is that of the packed text forms, not of the raw bytes, so a GUID can also be compared
// with a text value.
Integer TPmGUIDValue::CompareWith(const IPtr<IPmValue>& item) {
  PM_ASSERT(item != nullptr);
  return AnsiCompareStr(ZOZGuid::Pack(fValue), item->GetAsString());
}
IPtr<IPmValue> TPmGUIDValue::Clone() { return NewGUIDValue(fValue); }
void TPmGUIDValue::LoadFromStream(TStream* stream) {
  Byte b[16];
  PM_ASSERT(stream != nullptr);
  stream->ReadBuffer(b, 16);
  TGUID g;
  // The numeric fields are put together from bytes with the lowest first, so the format does not
  // depend on the machine: the bytes 78 56 34 12 give D1 = 0x12345678. D4 is a byte array and is
  // copied as it stands.
  g.D1 = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
  g.D2 = static_cast<uint16_t>(b[4] | b[5] << 8);
  g.D3 = static_cast<uint16_t>(b[6] | b[7] << 8);
  std::memcpy(g.D4, b + 8, 8);
  fValue = g;
}
void TPmGUIDValue::SaveToStream(TStream* stream) {
  PM_ASSERT(stream != nullptr);
  const TGUID& g = fValue;
  // The exact reverse of LoadFromStream, so change the two together. The initialiser fills bytes 0
  // to 7, and the copy below fills the other eight.
  Byte b[16] = {Byte(g.D1), Byte(g.D1 >> 8), Byte(g.D1 >> 16), Byte(g.D1 >> 24),
                Byte(g.D2), Byte(g.D2 >> 8), Byte(g.D3), Byte(g.D3 >> 8)};
  std::memcpy(b + 8, g.D4, 8);
  stream->WriteBuffer(b, 16);
}

// ---------------------------------------------------------------- bytes

IPtr<IPmValueList> TPmBinaryValue::GetAsList() { return ListOfOne(this); }
void TPmBinaryValue::Store(const TBytes& value) {
  fValue = value;
  Changed();
}
void TPmBinaryValue::SetAsInteger(Integer) { Store(TBytes()); }
void TPmBinaryValue::SetAsFloat(double) { Store(TBytes()); }
void TPmBinaryValue::SetAsBoolean(bool) { Store(TBytes()); }
// Text is not decoded into bytes; the value becomes empty.
void TPmBinaryValue::SetAsString(const String&) { Store(TBytes()); }
void TPmBinaryValue::SetAsGUID(const TGUID&) { Store(TBytes()); }
void TPmBinaryValue::SetAsList(const IPtr<IPmValueList>& value) {
  Store(FirstOf<TBytes>(value, TBytes(), [](const IPtr<IPmValue>& v) { return v->GetAsBytes(); }));
}
void TPmBinaryValue::SetAsBytes(const TBytes& value) { Store(value); }
// Tells equality only: 0 when the bytes compare as equal, otherwise 1. The result does not say
// which of the two comes first.
Integer TPmBinaryValue::CompareWith(const IPtr<IPmValue>& item) {
  PM_ASSERT(item != nullptr);
  return ZOZBytes::Compare(fValue, item->GetAsBytes()) ? 0 : 1;
}
IPtr<IPmValue> TPmBinaryValue::Clone() {
  IPtr<IPmValue> v = NewValue(valBinaryData);
  static_cast<TPmBinaryValue*>(v.get())->fValue = fValue;
  return v;
}
void TPmBinaryValue::LoadFromStream(TStream* stream) {
  PM_ASSERT(stream != nullptr);
  TBytes bytes;
  // Asks for as many bytes as the whole stream holds, so the stream must stand at its start. The
  // local buffer keeps the old bytes in place if the read raises.
  stream->ReadBuffer(bytes, stream->GetSize());
  fValue = std::move(bytes);
}
void TPmBinaryValue::SaveToStream(TStream* stream) {
  PM_ASSERT(stream != nullptr);
  stream->WriteBuffer(fValue);
}
// Replaces the text path of the base class, where SetAsString would leave this value empty.
void TPmBinaryValue::LoadFromTree(const IPtr<IPmDataTreeNode>& data) {
  PM_ASSERT(data != nullptr);
  SetAsBytes(data->GetAsData());
}
void TPmBinaryValue::SaveToTree(const IPtr<IPmDataTreeNode>& data) {
  PM_ASSERT(data != nullptr);
  data->SetAsData(fValue);
}

// ---------------------------------------------------------------- list

TPmListValue::TPmListValue() : fValue(NewValueList()) {}

// The scalar getters below all read this item and give the default of their type when the list is
// empty.
IPtr<IPmValue> TPmListValue::First() { return fValue->GetCount() > 0 ? fValue->GetItem(0) : nullptr; }

Integer TPmListValue::GetAsInteger() {
  IPtr<IPmValue> v = First();
  return v ? v->GetAsInteger() : 0;
}
double TPmListValue::GetAsFloat() {
  IPtr<IPmValue> v = First();
  return v ? v->GetAsFloat() : 0;
}
bool TPmListValue::GetAsBoolean() {
  IPtr<IPmValue> v = First();
  return v ? v->GetAsBoolean() : false;
}
String TPmListValue::GetAsString() {
  IPtr<IPmValue> v = First();
  return v ? v->GetAsString() : String();
}
TGUID TPmListValue::GetAsGUID() {
  IPtr<IPmValue> v = First();
  return v ? v->GetAsGUID() : TGUID();
}
TBytes TPmListValue::GetAsBytes() {
  IPtr<IPmValue> v = First();
  return v ? v->GetAsBytes() : TBytes();
}

// Empties the existing list object instead of replacing it, so whoever shares that list sees the
// change as well. The new value still has its default content, and the caller fills it.
IPtr<IPmValue> TPmListValue::Single(TPmValueType dataType) {
  fValue->Clear();
  IPtr<IPmValue> v = NewValue(dataType);
  fValue->Add(v);
  return v;
}

// Setting the inner value notifies only that value's listeners, so Changed must be called here for
// the listeners of the list value itself. The other scalar setters follow the same pattern.
void TPmListValue::SetAsInteger(Integer value) {
  Single(valInteger)->SetAsInteger(value);
  Changed();
}
void TPmListValue::SetAsFloat(double value) {
  Single(valFloat)->SetAsFloat(value);
  Changed();
}
void TPmListValue::SetAsBoolean(bool value) {
  Single(valBoolean)->SetAsBoolean(value);
  Changed();
}
void TPmListValue::SetAsString(const String& value) {
  Single(valString)->SetAsString(value);
  Changed();
}
void TPmListValue::SetAsGUID(const TGUID& value) {
  Single(valGUID)->SetAsGUID(value);
  Changed();
}
void TPmListValue::SetAsBytes(const TBytes& value) {
  Single(valBinaryData)->SetAsBytes(value);
  Changed();
}
// Takes over the list itself, not a copy, so later changes through either holder are seen by both.
// Null empties the current list, so fValue is never null after this call.
void TPmListValue::SetAsList(const IPtr<IPmValueList>& value) {
  if (value)
    fValue = value;
  else
    fValue->Clear();
  Changed();
}
// Compares the number of items, not their content. A scalar gives a list of one, so a list of 3
// items against an integer gives 3 - 1 = 2, and a list with one item equals any scalar.
Integer TPmListValue::CompareWith(const IPtr<IPmValue>& item) {
  PM_ASSERT(item != nullptr);
  return fValue->GetCount() - item->GetAsList()->GetCount();
}
void TPmListValue::ResetToDefaultValue() { fValue->Clear(); }
bool TPmListValue::HasDefaultValue() { return fValue->GetCount() == 0; }
// The inner list is cloned first because NewListValue shares the list it is given.
IPtr<IPmValue> TPmListValue::Clone() { return NewListValue(fValue->Clone()); }
void TPmListValue::LoadFromStream(TStream* stream) { PM_ASSERT(stream != nullptr); }
void TPmListValue::SaveToStream(TStream* stream) { PM_ASSERT(stream != nullptr); }
void TPmListValue::LoadFromXML(TPmXMLTree* xml) { fValue->LoadFromXML(xml); }
void TPmListValue::SaveToXML(TPmXMLTree* xml) { fValue->SaveToXML(xml); }
void TPmListValue::LoadFromTree(const IPtr<IPmDataTreeNode>& data) {
  // A null node is refused here, although the list method called next would take it as an empty
  // list.
  PM_ASSERT(data != nullptr);
  fValue->LoadFromTree(data);
}
void TPmListValue::SaveToTree(const IPtr<IPmDataTreeNode>& data) { fValue->SaveToTree(data); }

}  // namespace uValue

// ---------------------------------------------------------------- factory functions

IPtr<IPmValue> NewValue(TPmValueType dataType) {
  // Text and text data share one class, which is told its kind so that GetDataType and Clone can
  // keep them apart. A number outside the enumeration drops out of the switch into the assertion.
  switch (dataType) {
    case valInteger: return IPtr<IPmValue>(::New<TPmIntegerValue>());
    case valFloat: return IPtr<IPmValue>(::New<TPmFloatValue>());
    case valBoolean: return IPtr<IPmValue>(::New<TPmBooleanValue>());
    case valString:
    case valTextData: return IPtr<IPmValue>(::New<TPmStringValue>(dataType));
    case valGUID: return IPtr<IPmValue>(::New<TPmGUIDValue>());
    case valBinaryData: return IPtr<IPmValue>(::New<uValue::TPmBinaryValue>());
    case valList: return IPtr<IPmValue>(::New<TPmListValue>());
  }
  PM_ASSERT(false, u"Unknown value type");
  return nullptr;
}

// The setter's notification reaches nobody here, since the value has no listeners yet. The same
// holds for the other typed factories.
IPtr<IPmValue> NewIntegerValue(Integer value) {
  IPtr<IPmValue> v = NewValue(valInteger);
  v->SetAsInteger(value);
  return v;
}
IPtr<IPmValue> NewFloatValue(double value) {
  IPtr<IPmValue> v = NewValue(valFloat);
  v->SetAsFloat(value);
  return v;
}
IPtr<IPmValue> NewBooleanValue(bool value) {
  IPtr<IPmValue> v = NewValue(valBoolean);
  v->SetAsBoolean(value);
  return v;
}
IPtr<IPmValue> NewStringValue(const String& value) {
  IPtr<IPmValue> v = NewValue(valString);
  v->SetAsString(value);
  return v;
}
IPtr<IPmValue> NewGUIDValue(const TGUID& value) {
  IPtr<IPmValue> v = NewValue(valGUID);
  v->SetAsGUID(value);
  return v;
}
// The new value shares the given list; pass a clone when it must be independent.
IPtr<IPmValue> NewListValue(const IPtr<IPmValueList>& value) {
  IPtr<IPmValue> v = NewValue(valList);
  v->SetAsList(value);
  return v;
}
IPtr<IPmValueList> NewValueList() { return IPtr<IPmValueList>(::New<TPmValueList>()); }

namespace {
// Indexed by the numeric type, so the order must follow the enumeration. The names are also stored
// in the type attributes of XML and trees, so renaming one makes data already saved unreadable.
const char16_t* const kValueTypeNames[] = {u"Integer", u"Float",    u"Boolean",    u"String",
                                           u"GUID",    u"TextData", u"BinaryData", u"List"};
}

String ValueTypeName(TPmValueType type) {
  PM_ASSERT(type <= valList, u"Unknown value type");
  return kValueTypeNames[type];
}

// Matches without regard to case: "textdata" meets the entry at index 5 and returns type 5. An
// unknown name ends in the assertion.
TPmValueType ValueTypeFromName(const String& text) {
  for (Byte t = valInteger; t <= valList; ++t)
    if (SameText(text, kValueTypeNames[t])) return static_cast<TPmValueType>(t);
  PM_ASSERT(false, u"Unknown value type");
  return valInteger;
}

// ---------------------------------------------------------------- value list

TPmValueList::~TPmValueList() {
  // A value that outlives the list must never call into it.
  for (IPtr<IPmValue>& v : fItems) v->RemoveListener(Self());
}

IPtr<IPmValueEventListener> TPmValueList::Self() { return IPtr<IPmValueEventListener>(this); }

// The count is an exclusive upper limit chosen by the caller. With 3 items, access allows 0 to 2,
// while Insert passes 4 and so also allows 3, which appends.
void TPmValueList::CheckIndex(Integer index, Integer count) const {
  if (index < 0 || index >= count) throw EArgumentOutOfRangeException();
}

// The same value may stand in the list more than once, and RemoveListener drops all registrations
// of the list. So it is called only when no occurrence is left, and callers must take the item out
// of fItems first.
void TPmValueList::Unregister(IPmValue* value) {
  for (const IPtr<IPmValue>& v : fItems)
    if (v.get() == value) return;
  value->RemoveListener(Self());
}

IPtr<IPmValue> TPmValueList::GetItem(Integer index) {
  CheckIndex(index, GetCount());
  return fItems[index];
}

void TPmValueList::SetItem(Integer index, const IPtr<IPmValue>& value) {
  PM_ASSERT(value != nullptr);
  CheckIndex(index, GetCount());
  // Holds the old value so that it is still alive for Unregister after its place has been
  // overwritten.
  IPtr<IPmValue> old = fItems[index];
  fItems[index] = value;
  Unregister(old.get());
  value->AddListener(Self());
  // Sends itself the event of a changed value, which moves the new item from the given index to
  // its sorted place. The item may therefore end up at another index.
  if (fSorted) Receive(IPtr<IPmValueEvent>(::New<TPmValueEvent>(value, 1)));
}

// Switching sorting on orders the items at once but removes no duplicates already there. Switching
// it off leaves the order as it is.
void TPmValueList::SetSorted(bool value) {
  if (value == fSorted) return;
  fSorted = value;
  if (value) Sort();
}

// The value goes in with its default content, and a sorted list moves it once the caller sets it.
// With dupIgnore a default that is already present is not added again, so the value returned may
// not belong to the list.
IPtr<IPmValue> TPmValueList::Add(TPmValueType dataType) {
  IPtr<IPmValue> v = NewValue(dataType);
  Add(v);
  return v;
}

// Stores the given object itself, not a copy. Duplicates are looked for only in a sorted list; an
// unsorted one appends whatever comes.
void TPmValueList::Add(const IPtr<IPmValue>& item) {
  PM_ASSERT(item != nullptr);
  Integer index = GetCount();
  if (fSorted) {
    bool found = false;
    // An accepted duplicate goes in front of its equals, because the search returns the first of
    // them.
    index = BinarySearch(item, found);
    if (found && fDuplicates == dupIgnore) return;
    if (found && fDuplicates == dupError) throw Exception(Format(SPmValueDuplicate, {item->GetAsString()}));
  }
  fItems.insert(fItems.begin() + index, item);
  item->AddListener(Self());
}

void TPmValueList::Add(Integer value) { Add(NewIntegerValue(value)); }
void TPmValueList::Add(double value) { Add(NewFloatValue(value)); }
void TPmValueList::Add(bool value) { Add(NewBooleanValue(value)); }
void TPmValueList::Add(const String& value) { Add(NewStringValue(value)); }
void TPmValueList::Add(const TGUID& value) { Add(NewGUIDValue(value)); }
void TPmValueList::Add(const IPtr<IPmValueList>& value) { Add(NewListValue(value)); }

// A sorted list chooses the places itself, so inserting at an index is refused. The typed
// overloads repeat the check to refuse before they create a value.
IPtr<IPmValue> TPmValueList::Insert(TPmValueType dataType, Integer index) {
  PM_ASSERT(!fSorted);
  IPtr<IPmValue> v = NewValue(dataType);
  Insert(v, index);
  return v;
}

void TPmValueList::Insert(const IPtr<IPmValue>& item, Integer index) {
  PM_ASSERT(!fSorted);
  PM_ASSERT(item != nullptr);
  CheckIndex(index, GetCount() + 1);
  fItems.insert(fItems.begin() + index, item);
  item->AddListener(Self());
}

void TPmValueList::Insert(Integer value, Integer index) {
  PM_ASSERT(!fSorted);
  Insert(NewIntegerValue(value), index);
}
void TPmValueList::Insert(double value, Integer index) {
  PM_ASSERT(!fSorted);
  Insert(NewFloatValue(value), index);
}
void TPmValueList::Insert(bool value, Integer index) {
  PM_ASSERT(!fSorted);
  Insert(NewBooleanValue(value), index);
}
void TPmValueList::Insert(const String& value, Integer index) {
  PM_ASSERT(!fSorted);
  Insert(NewStringValue(value), index);
}
void TPmValueList::Insert(const TGUID& value, Integer index) {
  PM_ASSERT(!fSorted);
  Insert(NewGUIDValue(value), index);
}
void TPmValueList::Insert(const IPtr<IPmValueList>& value, Integer index) {
  PM_ASSERT(!fSorted);
  Insert(NewListValue(value), index);
}

// The local reference keeps the value alive after it leaves the list, and the caller receives it.
// Erasing comes before Unregister, which would otherwise still find the item.
IPtr<IPmValue> TPmValueList::Remove(Integer index) {
  CheckIndex(index, GetCount());
  IPtr<IPmValue> v = fItems[index];
  fItems.erase(fItems.begin() + index);
  Unregister(v.get());
  return v;
}

// The items are swapped out first, so the list is already empty while the registrations are
// dropped. A value held twice is harmless here, as the second removal finds nothing.
void TPmValueList::Clear() {
  std::vector<IPtr<IPmValue>> items;
  items.swap(fItems);
  for (const IPtr<IPmValue>& v : items) v->RemoveListener(Self());
}

void TPmValueList::Sort() {
  // A merge sort: it stays within bounds even when values of mixed types compare
  // inconsistently.
  const size_t n = fItems.size();
  if (n < 2) return;
  std::vector<IPtr<IPmValue>> buffer(n);
  // Merges neighbouring runs of doubling width. For 3, 1, 2 the first pass gives 1, 3 | 2 and the
  // second gives 1, 2, 3. An item of the right run goes first only when it is strictly less, so
  // equal items keep their order.
  for (size_t width = 1; width < n; width *= 2) {
    for (size_t lo = 0; lo < n; lo += 2 * width) {
      // Both limits are cut to n, so a last run without a partner is simply copied.
      const size_t mid = std::min(lo + width, n), hi = std::min(lo + 2 * width, n);
      size_t i = lo, j = mid, k = lo;
      while (i < mid && j < hi) buffer[k++] = fItems[j]->CompareWith(fItems[i]) < 0 ? fItems[j++] : fItems[i++];
      while (i < mid) buffer[k++] = fItems[i++];
      while (j < hi) buffer[k++] = fItems[j++];
    }
    // Each pass fills the whole buffer before the swap. The items are copied, not moved, so a
    // comparison that throws leaves fItems complete.
    fItems.swap(buffer);
  }
}

// Needs items in CompareWith order. Returns the first equal item, or the place to insert when
// there is none. In 1, 3, 3, 5 a search for 3 gives index 1 with found set; for 4 it goes through
// 1, 2 and 3 and returns 3, just before the 5.
Integer TPmValueList::BinarySearch(const IPtr<IPmValue>& value, bool& found) {
  found = false;
  Integer lo = 0, hi = GetCount() - 1;
  while (lo <= hi) {
    const Integer mid = lo + (hi - lo) / 2;
    const Integer c = fItems[mid]->CompareWith(value);
    if (c < 0) {
      lo = mid + 1;
    } else if (c > 0) {
      hi = mid - 1;
    } else {
      // The halving can land anywhere in a run of equal items, so step back to its first one.
      Integer first = mid;
      while (first > 0 && fItems[first - 1]->CompareWith(value) == 0) --first;
      found = true;
      return first;
    }
  }
  return lo;
}

// Finds by content, not by identity. In an unsorted list the value sought is the left operand and
// everything is converted to its type; in a sorted list each item compares by its own type. A null
// value gives -1.
Integer TPmValueList::IndexOf(const IPtr<IPmValue>& value) {
  if (!value) return -1;
  if (fSorted) {
    bool found = false;
    const Integer index = BinarySearch(value, found);
    return found ? index : -1;
  }
  for (Integer i = 0; i < GetCount(); ++i)
    if (value->CompareWith(fItems[i]) == 0) return i;
  return -1;
}

void TPmValueList::Exchange(Integer index1, Integer index2) {
  PM_ASSERT(!fSorted);
  // Both indexes are checked before anything moves. Registrations stay as they are, since the same
  // values remain in the list.
  CheckIndex(index1, GetCount());
  CheckIndex(index2, GetCount());
  std::swap(fItems[index1], fItems[index2]);
}

// Moves a changed item to its new place. Events with another code, and events for a value no
// longer in the list, are ignored.
void TPmValueList::Receive(const IPtr<IPmValueEvent>& event) {
  PM_ASSERT(event != nullptr);
  if (event->GetCode() != 1 || !fSorted) return;
  // This reference keeps the value alive while it is out of fItems.
  IPtr<IPmValue> v = event->GetValue();
  auto at = std::find(fItems.begin(), fItems.end(), v);
  if (at == fItems.end()) return;
  // Taken out before the search, because the halving needs the remaining items in order. If the 1
  // in 1, 2, 3 becomes 9, then 2, 3 is searched, index 2 comes back and the list is 2, 3, 9. The
  // registration as listener is left alone.
  fItems.erase(at);
  bool found = false;
  const Integer index = BinarySearch(v, found);
  fItems.insert(fItems.begin() + index, v);
}

// Copies the items in depth and in their current order. The sorted and duplicate settings are not
// carried over.
IPtr<IPmValueList> TPmValueList::Clone() {
  IPtr<IPmValueList> list = NewValueList();
  for (const IPtr<IPmValue>& v : fItems) list->Add(v->Clone());
  return list;
}

// Takes clones, so the two lists share no values. This list keeps its own settings: a sorted one
// places the clones itself and applies its duplicate rule. Null just empties it.
void TPmValueList::Assign(const IPtr<IPmValueList>& list) {
  Clear();
  if (!list) return;
  for (Integer i = 0; i < list->GetCount(); ++i) Add(list->GetItem(i)->Clone());
}

// The delimiter goes between items only, so 1, 2, 3 with ";" gives "1;2;3". It is not escaped
// inside an item.
String TPmValueList::AsString(const String& delimiter) {
  String result;
  for (size_t i = 0; i < fItems.size(); ++i) {
    if (i > 0) result += delimiter;
    result += fItems[i]->GetAsString();
  }
  return result;
}

void TPmValueList::LoadFromStrings(TStrings* strings) {
  Clear();
  if (!strings) return;
  // Each value holds its line before it goes in, so only true duplicates are dropped.
  for (Integer i = 0; i < strings->Count(); ++i) Add(NewStringValue(strings->Strings(i)));
}

// Appends to the strings, which are not cleared first.
void TPmValueList::SaveToStrings(TStrings* strings) {
  if (!strings) return;
  for (const IPtr<IPmValue>& v : fItems) strings->Add(v->GetAsString());
}

void TPmValueList::SaveToXML(TPmXMLTree* xml) {
  PM_ASSERT(xml != nullptr);
  TDepthGuard depth;
  for (const IPtr<IPmValue>& v : fItems) {
    // Each item gets its own bookmark, so the position returns to the list's element before the
    // next child is made. Without it the next item would be nested in the previous one. The guard
    // restores the position after an exception too.
    xml->PushBookmark();
    TScopeExit atEnd([&] { xml->PopBookmark(); });
    xml->NewChildElement(u"Item");
    xml->SetAttribute(u"type", ValueTypeName(v->GetDataType()));
    v->SaveToXML(xml);
  }
}

// Replaces the content with one value for each child element. The type attribute decides the class
// and the element name is not checked. The bookmark brings the caller's position back at the end.
void TPmValueList::LoadFromXML(TPmXMLTree* xml) {
  PM_ASSERT(xml != nullptr);
  Clear();
  TDepthGuard depth;
  xml->PushBookmark();
  TScopeExit atEnd([&] { xml->PopBookmark(); });
  if (xml->GoToFirstChildElement()) do {
      // Read before it goes in, so a sorted list places it by its content.
      IPtr<IPmValue> v = NewValue(ValueTypeFromName(xml->GetAttribute(u"type")));
      v->LoadFromXML(xml);
      Add(v);
    } while (xml->GoToNextSiblingElement());
}

void TPmValueList::SaveToTree(const IPtr<IPmDataTreeNode>& data) {
  PM_ASSERT(data != nullptr);
  TDepthGuard depth;
  // Old children go first, so saving again into the same node replaces the items instead of adding
  // to them.
  data->DeleteChildren();
  for (const IPtr<IPmValue>& v : fItems) {
    IPtr<IPmDataTreeNode> child = data->AddChild(u"Value");
    child->WriteStringAttribute(u"type", ValueTypeName(v->GetDataType()), String());
    v->SaveToTree(child);
  }
}

// The old items go even when the node is null, which then means an empty list. A nested list value
// comes back into this method through its own LoadFromTree, one depth level further down.
void TPmValueList::LoadFromTree(const IPtr<IPmDataTreeNode>& data) {
  Clear();
  if (!data) return;
  TDepthGuard depth;
  for (IPtr<IPmDataTreeNode> c = data->GetFirstChild(); c; c = c->GetNext()) {
    IPtr<IPmValue> v = NewValue(ValueTypeFromName(c->ReadStringAttribute(u"type", String())));
    // Loaded before it is added, so that a sorted list compares the real content and not the
    // default of the type.
    v->LoadFromTree(c);
    Add(v);
  }
}
