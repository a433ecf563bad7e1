// Typed values: one value of one of eight types behind IPmValue, convertible to every
// other type, comparable, cloneable and storable in streams, XML trees and data trees;
// and value lists that keep their values sorted as the values change.
#pragma once

#include "persistence/uDataTree.h"
#include "persistence/uXMLTree.h"
#include "sys/system/Lists.h"
#include "sys/system/Streams.h"
#include "sys/system/StringList.h"

// Gives data of differing kinds one interface, so callers can read, set, compare and save a value
// without knowing its class. The New functions create values behind IPmValue; a class holds its
// data in its own type and converts in the getters and setters. When a value is set, Changed sends
// an event to the registered listeners. A value list is such a listener as well as the holder of
// its values, which is how a sorted list learns that an item has to move. Lists nest, because a
// value may itself hold a list. Listeners have to be removed before they are destroyed.
enum TPmValueType : uint8_t {
  valInteger = 0,
  valFloat = 1,
  valBoolean = 2,
  valString = 3,
  valGUID = 4,
  valTextData = 5,
  valBinaryData = 6,
  valList = 7,
};

// Declared ahead because IPmValue names both types in its signatures while their own definitions
// refer back to IPmValue.
struct IPmValueList;
struct IPmValueEventListener;

// The getters are total: a value with no sensible reading in the requested type answers with an
// empty result such as 0, an empty text or TGUID(). A caller that must tell a real zero from a
// missing conversion has to look at GetDataType first.
struct IPmValue : IInterface {
  static constexpr TGUID IID = "{886101ED-3F53-405D-88B7-7A79D4FEC256}"_guid;
  virtual TPmValueType GetDataType() = 0;
  virtual Integer GetAsInteger() = 0;
  virtual double GetAsFloat() = 0;
  virtual bool GetAsBoolean() = 0;
  virtual String GetAsString() = 0;
  virtual TGUID GetAsGUID() = 0;
  virtual IPtr<IPmValueList> GetAsList() = 0;
  virtual TBytes GetAsBytes() = 0;
  virtual void SetAsInteger(Integer value) = 0;
  virtual void SetAsFloat(double value) = 0;
  virtual void SetAsBoolean(bool value) = 0;
  virtual void SetAsString(const String& value) = 0;
  virtual void SetAsGUID(const TGUID& value) = 0;
  virtual void SetAsList(const IPtr<IPmValueList>& value) = 0;
  virtual void SetAsBytes(const TBytes& value) = 0;
  // Negative, zero or positive as this value is below, equal to or above item taken in
  // this value's type.
  virtual Integer CompareWith(const IPtr<IPmValue>& item) = 0;
  // Pairs with HasDefaultValue, which must be true right after a reset.
  virtual void ResetToDefaultValue() = 0;
  virtual bool HasDefaultValue() = 0;
  virtual IPtr<IPmValue> Clone() = 0;
  virtual void LoadFromStream(TStream* stream) = 0;
  virtual void SaveToStream(TStream* stream) = 0;
  virtual void LoadFromXML(TPmXMLTree* xml) = 0;
  virtual void SaveToXML(TPmXMLTree* xml) = 0;
  virtual void LoadFromTree(const IPtr<IPmDataTreeNode>& data) = 0;
  virtual void SaveToTree(const IPtr<IPmDataTreeNode>& data) = 0;
  virtual void AddListener(const IPtr<IPmValueEventListener>& listener) = 0;
  virtual void RemoveListener(const IPtr<IPmValueEventListener>& listener) = 0;
};

// The interface passes counted references in and out, although the class behind it keeps an
// uncounted pointer.
struct IPmWeakRef : IInterface {
  static constexpr TGUID IID = "{9560373F-8FF5-48DE-95C9-86D581292D69}"_guid;
  virtual IPtr<IInterface> GetObj() = 0;
  virtual void SetObj(const IPtr<IInterface>& value) = 0;
};

// Carries the value along with the code, so one listener registered with many values can tell
// which of them sent the event.
struct IPmValueEvent : IInterface {
  static constexpr TGUID IID = "{CCAE3B90-C943-4DF9-A290-AD4689D8A5A9}"_guid;
  virtual IPtr<IPmValue> GetValue() = 0;
  virtual Integer GetCode() = 0;
};

struct IPmValueEventListener : IInterface {
  static constexpr TGUID IID = "{9D035C77-4335-4DD5-B557-AE013A932D2E}"_guid;
  virtual void Receive(const IPtr<IPmValueEvent>& event) = 0;
};

// Add and Insert are overloaded on the argument's type. An enumerator such as valFloat selects the
// form that creates a value of that type and returns it to be filled in, while an Integer 1 is
// stored as the number 1. Converting a type to Integer before the call therefore changes the
// meaning.
struct IPmValueList : IInterface {
  static constexpr TGUID IID = "{A60A4DAF-17BA-433E-8343-7068233F3D57}"_guid;
  virtual Integer GetCount() = 0;
  virtual IPtr<IPmValue> GetItem(Integer index) = 0;
  virtual bool GetSorted() = 0;
  virtual TDuplicates GetDuplicates() = 0;
  virtual void SetItem(Integer index, const IPtr<IPmValue>& value) = 0;
  virtual void SetSorted(bool value) = 0;
  virtual void SetDuplicates(TDuplicates value) = 0;
  virtual IPtr<IPmValue> Add(TPmValueType dataType) = 0;
  virtual void Add(const IPtr<IPmValue>& item) = 0;
  virtual void Add(Integer value) = 0;
  virtual void Add(double value) = 0;
  virtual void Add(bool value) = 0;
  virtual void Add(const String& value) = 0;
  virtual void Add(const TGUID& value) = 0;
  virtual void Add(const IPtr<IPmValueList>& value) = 0;
  virtual IPtr<IPmValue> Insert(TPmValueType dataType, Integer index) = 0;
  virtual void Insert(const IPtr<IPmValue>& item, Integer index) = 0;
  virtual void Insert(Integer value, Integer index) = 0;
  virtual void Insert(double value, Integer index) = 0;
  virtual void Insert(bool value, Integer index) = 0;
  virtual void Insert(const String& value, Integer index) = 0;
  virtual void Insert(const TGUID& value, Integer index) = 0;
  virtual void Insert(const IPtr<IPmValueList>& value, Integer index) = 0;
  // The removed value is returned, so it can live on outside the list for as long as the caller
  // holds it.
  virtual IPtr<IPmValue> Remove(Integer index) = 0;
  virtual void Clear() = 0;
  virtual void Sort() = 0;
  virtual Integer IndexOf(const IPtr<IPmValue>& value) = 0;
  // The first equal value, or where value belongs with found false.
  virtual Integer BinarySearch(const IPtr<IPmValue>& value, bool& found) = 0;
  // Takes positions, not values. In a sorted list the order of the items is what BinarySearch
  // relies on.
  virtual void Exchange(Integer index1, Integer index2) = 0;
  virtual void LoadFromStrings(TStrings* strings) = 0;
  virtual void SaveToStrings(TStrings* strings) = 0;
  virtual void LoadFromXML(TPmXMLTree* xml) = 0;
  virtual void SaveToXML(TPmXMLTree* xml) = 0;
  virtual void LoadFromTree(const IPtr<IPmDataTreeNode>& data) = 0;
  virtual void SaveToTree(const IPtr<IPmDataTreeNode>& data) = 0;
  virtual IPtr<IPmValueList> Clone() = 0;
  virtual void Assign(const IPtr<IPmValueList>& list) = 0;
  virtual String AsString(const String& delimiter) = 0;

  // A text literal is a text, not a Boolean.
  void Add(const char16_t* value) { Add(String(value)); }
  // Without this overload a literal would reach Insert(bool): the built-in conversion from pointer
  // to bool is preferred over a conversion to the String class. It only wraps the text and calls
  // the virtual String form, so implementations need not override it.
  void Insert(const char16_t* value, Integer index) { Insert(String(value), index); }
};

// Points at an object without counting it; questions for other interfaces go on to it.
class TPmWeakRef : public TImplements<TInterfacedObject, IPmWeakRef> {
  // The commas inside the template arguments split the base into several macro arguments, so
  // PM_CLASS has to accept a variable number of them.
  PM_CLASS(TPmWeakRef, TImplements<TInterfacedObject, IPmWeakRef>)
 public:
  // Takes a plain pointer and adds no reference, so creating a weak reference does not prolong the
  // object's life.
  explicit TPmWeakRef(IInterface* obj) : fObj(obj) {}
  // The returned IPtr is counted, so the object stays alive while the caller keeps the result,
  // even though this reference does not hold it.
  IPtr<IInterface> GetObj() override { return IPtr<IInterface>(fObj); }
  // Only the raw pointer is kept; the caller's counted reference must live on elsewhere or the
  // object goes away. Passing nil detaches the reference.
  void SetObj(const IPtr<IInterface>& value) override { fObj = value.get(); }
  // Hands out the pointer without building an IPtr, so the reference count is left alone. Suited
  // to checking whether two references mean the same object.
  IInterface* RawObj() const { return fObj; }
  // Makes the weak reference stand in for its object: whoever asks it for an interface it lacks
  // gets the object's own, and later calls go straight to the object.
  bool GetInterface(const TGUID& iid, void** obj) override;

 private:
  // Nothing here notices the object's destruction. Whoever owns the pair must clear the pointer
  // with SetObj or drop the weak reference before the object dies, as GetObj would otherwise count
  // a dead object.
  IInterface* fObj;
};

// Has no setters, so listeners that receive the same event see the same value and code.
class TPmValueEvent : public TImplements<TInterfacedObject, IPmValueEvent> {
  PM_CLASS(TPmValueEvent, TImplements<TInterfacedObject, IPmValueEvent>)
 public:
  TPmValueEvent(const IPtr<IPmValue>& value, Integer code);
  IPtr<IPmValue> GetValue() override { return fValue; }
  Integer GetCode() override { return fCode; }

 private:
  // A counted reference, which keeps the value alive as long as somebody holds the event.
  IPtr<IPmValue> fValue;
  Integer fCode;
};

// The value classes live in the unit's namespace: the data tree has a TPmBinaryValue too.
namespace uValue {

// The listeners and the forms that go through the text; the classes below hold the value.
class TPmAbstractValue : public TImplements<TInterfacedObject, IPmValue> {
  PM_CLASS(TPmAbstractValue, TImplements<TInterfacedObject, IPmValue>)
 public:
  TPmAbstractValue();
  ~TPmAbstractValue() override;
  // The XML and tree forms here go through the text, so they suit classes whose text can be read
  // back without loss. A class whose text drops data has to override them, as the list class does
  // for both and the binary class for the tree.
  void LoadFromXML(TPmXMLTree* xml) override;
  void SaveToXML(TPmXMLTree* xml) override;
  void LoadFromTree(const IPtr<IPmDataTreeNode>& data) override;
  void SaveToTree(const IPtr<IPmDataTreeNode>& data) override;
  // One registration per call; a listener must go before it is destroyed.
  void AddListener(const IPtr<IPmValueEventListener>& listener) override;
  // Every registration of the listener.
  void RemoveListener(const IPtr<IPmValueEventListener>& listener) override;

 protected:
  // Tells every registration that the value was set (code 1).
  void Changed();

 private:
  // Holds one entry per registration, not per listener. A listener added twice is told twice about
  // one change, and a single RemoveListener ends both registrations.
  TInterfaceList* fListeners;
};

// The comparison converts the other value to Integer, so the result can depend on which side is
// asked. Integer 5 against Boolean True compares 5 with 1 and is above; True against 5 compares
// True with True and is equal.
class TPmIntegerValue : public TPmAbstractValue {
  PM_CLASS(TPmIntegerValue, TPmAbstractValue)
 public:
  TPmIntegerValue() = default;
  TPmValueType GetDataType() override { return valInteger; }
  Integer GetAsInteger() override { return fValue; }
  double GetAsFloat() override { return fValue; }
  // Any nonzero number is true, negative ones included. Going through Boolean loses the number: 5
  // becomes true, which reads back as 1.
  bool GetAsBoolean() override { return fValue != 0; }
  String GetAsString() override;
  TGUID GetAsGUID() override { return TGUID(); }
  IPtr<IPmValueList> GetAsList() override;
  TBytes GetAsBytes() override { return TBytes(); }
  void SetAsInteger(Integer value) override;
  void SetAsFloat(double value) override;
  void SetAsBoolean(bool value) override;
  void SetAsString(const String& value) override;
  void SetAsGUID(const TGUID& value) override;
  void SetAsList(const IPtr<IPmValueList>& value) override;
  void SetAsBytes(const TBytes& value) override;
  Integer CompareWith(const IPtr<IPmValue>& item) override;
  // Writes the field directly and does not call Changed, so listeners hear nothing of a reset. The
  // same holds for the other classes that reset inline.
  void ResetToDefaultValue() override { fValue = 0; }
  bool HasDefaultValue() override { return fValue == 0; }
  IPtr<IPmValue> Clone() override;
  void LoadFromStream(TStream* stream) override;
  void SaveToStream(TStream* stream) override;

 private:
  void Store(Integer value);
  // The initial value, ResetToDefaultValue and HasDefaultValue must agree on the default, so that
  // a newly created value reports having it.
  Integer fValue = 0;
};

class TPmFloatValue : public TPmAbstractValue {
  PM_CLASS(TPmFloatValue, TPmAbstractValue)
 public:
  TPmFloatValue() = default;
  TPmValueType GetDataType() override { return valFloat; }
  Integer GetAsInteger() override;
  double GetAsFloat() override { return fValue; }
  bool GetAsBoolean() override;
  String GetAsString() override;
  TGUID GetAsGUID() override { return TGUID(); }
  IPtr<IPmValueList> GetAsList() override;
  TBytes GetAsBytes() override { return TBytes(); }
  void SetAsInteger(Integer value) override;
  void SetAsFloat(double value) override;
  void SetAsBoolean(bool value) override;
  void SetAsString(const String& value) override;
  void SetAsGUID(const TGUID& value) override;
  void SetAsList(const IPtr<IPmValueList>& value) override;
  void SetAsBytes(const TBytes& value) override;
  Integer CompareWith(const IPtr<IPmValue>& item) override;
  void ResetToDefaultValue() override { fValue = 0; }
  // An exact comparison without tolerance: 0.0 and -0.0 count as the default, 0.0000001 does not,
  // and neither does NaN.
  bool HasDefaultValue() override { return fValue == 0.0; }
  IPtr<IPmValue> Clone() override;
  void LoadFromStream(TStream* stream) override;
  void SaveToStream(TStream* stream) override;

 private:
  void Store(double value);
  double fValue = 0;
};

class TPmBooleanValue : public TPmAbstractValue {
  PM_CLASS(TPmBooleanValue, TPmAbstractValue)
 public:
  TPmBooleanValue() = default;
  TPmValueType GetDataType() override { return valBoolean; }
  // True counts as 1, not as -1, in both numeric forms, so that numbers and Booleans convert back
  // and forth consistently.
  Integer GetAsInteger() override { return fValue ? 1 : 0; }
  double GetAsFloat() override { return fValue ? 1.0 : 0.0; }
  bool GetAsBoolean() override { return fValue; }
  // Fixed English words whatever the locale, so text written under one language setting means the
  // same under another.
  String GetAsString() override { return fValue ? u"True" : u"False"; }
  TGUID GetAsGUID() override { return TGUID(); }
  IPtr<IPmValueList> GetAsList() override;
  TBytes GetAsBytes() override { return TBytes(); }
  void SetAsInteger(Integer value) override;
  void SetAsFloat(double value) override;
  void SetAsBoolean(bool value) override;
  void SetAsString(const String& value) override;
  void SetAsGUID(const TGUID& value) override;
  void SetAsList(const IPtr<IPmValueList>& value) override;
  void SetAsBytes(const TBytes& value) override;
  Integer CompareWith(const IPtr<IPmValue>& item) override;
  void ResetToDefaultValue() override { fValue = false; }
  bool HasDefaultValue() override { return !fValue; }
  IPtr<IPmValue> Clone() override;
  void LoadFromStream(TStream* stream) override;
  void SaveToStream(TStream* stream) override;

 private:
  void Store(bool value);
  bool fValue = false;
};

// Serves valString and valTextData, fixed at creation.
class TPmStringValue : public TPmAbstractValue {
  PM_CLASS(TPmStringValue, TPmAbstractValue)
 public:
  // The type is taken as given, without a check; pass valString or valTextData only, since
  // GetDataType repeats whatever was passed.
  explicit TPmStringValue(TPmValueType dataType) : fDataType(dataType) {}
  TPmValueType GetDataType() override { return fDataType; }
  Integer GetAsInteger() override;
  double GetAsFloat() override;
  bool GetAsBoolean() override;
  String GetAsString() override { return fValue; }
  TGUID GetAsGUID() override;
  IPtr<IPmValueList> GetAsList() override;
  // The text is not encoded into bytes; the result is empty even for a text that is not.
  TBytes GetAsBytes() override { return TBytes(); }
  void SetAsInteger(Integer value) override;
  void SetAsFloat(double value) override;
  void SetAsBoolean(bool value) override;
  void SetAsString(const String& value) override;
  void SetAsGUID(const TGUID& value) override;
  void SetAsList(const IPtr<IPmValueList>& value) override;
  void SetAsBytes(const TBytes& value) override;
  Integer CompareWith(const IPtr<IPmValue>& item) override;
  void ResetToDefaultValue() override { fValue.clear(); }
  bool HasDefaultValue() override { return fValue.empty(); }
  IPtr<IPmValue> Clone() override;
  void LoadFromStream(TStream* stream) override;
  void SaveToStream(TStream* stream) override;

 private:
  void Store(const String& value);
  // Has no setter, so setting a new text leaves the type alone. A clone needs it passed on, or a
  // valTextData value would come back as valString.
  TPmValueType fDataType;
  String fValue;
};

class TPmGUIDValue : public TPmAbstractValue {
  PM_CLASS(TPmGUIDValue, TPmAbstractValue)
 public:
  TPmGUIDValue() = default;
  TPmValueType GetDataType() override { return valGUID; }
  Integer GetAsInteger() override { return 0; }
  double GetAsFloat() override { return 0; }
  // True for any GUID other than the empty one, although the numeric forms give 0 for every GUID.
  // Test for a set GUID with this or HasDefaultValue, not with GetAsInteger.
  bool GetAsBoolean() override { return !(fValue == TGUID()); }
  String GetAsString() override;
  TGUID GetAsGUID() override { return fValue; }
  IPtr<IPmValueList> GetAsList() override;
  TBytes GetAsBytes() override { return TBytes(); }
  void SetAsInteger(Integer value) override;
  void SetAsFloat(double value) override;
  void SetAsBoolean(bool value) override;
  void SetAsString(const String& value) override;
  void SetAsGUID(const TGUID& value) override;
  void SetAsList(const IPtr<IPmValueList>& value) override;
  void SetAsBytes(const TBytes& value) override;
  Integer CompareWith(const IPtr<IPmValue>& item) override;
  void ResetToDefaultValue() override { fValue = TGUID(); }
  bool HasDefaultValue() override { return fValue == TGUID(); }
  IPtr<IPmValue> Clone() override;
  void LoadFromStream(TStream* stream) override;
  void SaveToStream(TStream* stream) override;

 private:
  void Store(const TGUID& value);
  TGUID fValue;
};

// Left out of the using declarations below the namespace because of the name shared with the data
// tree, so code outside has to write uValue::TPmBinaryValue.
class TPmBinaryValue : public TPmAbstractValue {
  PM_CLASS(TPmBinaryValue, TPmAbstractValue)
 public:
  TPmBinaryValue() = default;
  TPmValueType GetDataType() override { return valBinaryData; }
  Integer GetAsInteger() override { return 0; }
  double GetAsFloat() override { return 0; }
  // False whatever the content. For three stored bytes this is false and HasDefaultValue is false
  // too, so use HasDefaultValue to learn whether there is data.
  bool GetAsBoolean() override { return false; }
  String GetAsString() override { return String(); }
  TGUID GetAsGUID() override { return TGUID(); }
  IPtr<IPmValueList> GetAsList() override;
  TBytes GetAsBytes() override { return fValue; }
  void SetAsInteger(Integer value) override;
  void SetAsFloat(double value) override;
  void SetAsBoolean(bool value) override;
  void SetAsString(const String& value) override;
  void SetAsGUID(const TGUID& value) override;
  void SetAsList(const IPtr<IPmValueList>& value) override;
  void SetAsBytes(const TBytes& value) override;
  Integer CompareWith(const IPtr<IPmValue>& item) override;
  void ResetToDefaultValue() override { fValue.clear(); }
  bool HasDefaultValue() override { return fValue.empty(); }
  IPtr<IPmValue> Clone() override;
  void LoadFromStream(TStream* stream) override;
  void SaveToStream(TStream* stream) override;
  // Overrides the text-based form of the base class, since GetAsString gives an empty text for
  // binary data and the bytes would be lost on the way.
  void LoadFromTree(const IPtr<IPmDataTreeNode>& data) override;
  void SaveToTree(const IPtr<IPmDataTreeNode>& data) override;

 private:
  void Store(const TBytes& value);
  TBytes fValue;
};

// Holds a value list (shared with whoever else holds it); scalars come from its first item.
class TPmListValue : public TPmAbstractValue {
  PM_CLASS(TPmListValue, TPmAbstractValue)
 public:
  TPmListValue();
  TPmValueType GetDataType() override { return valList; }
  // Reads through to the first item: a list of 7 and 9 gives 7, and the remaining items have no
  // influence on the scalar forms.
  Integer GetAsInteger() override;
  double GetAsFloat() override;
  bool GetAsBoolean() override;
  String GetAsString() override;
  TGUID GetAsGUID() override;
  // Returns the held list itself, not a copy. Changes made through it change this value, and they
  // do not pass through this value's setters.
  IPtr<IPmValueList> GetAsList() override { return fValue; }
  TBytes GetAsBytes() override;
  void SetAsInteger(Integer value) override;
  void SetAsFloat(double value) override;
  void SetAsBoolean(bool value) override;
  void SetAsString(const String& value) override;
  void SetAsGUID(const TGUID& value) override;
  void SetAsList(const IPtr<IPmValueList>& value) override;
  void SetAsBytes(const TBytes& value) override;
  Integer CompareWith(const IPtr<IPmValue>& item) override;
  void ResetToDefaultValue() override;
  bool HasDefaultValue() override;
  IPtr<IPmValue> Clone() override;
  void LoadFromStream(TStream* stream) override;
  void SaveToStream(TStream* stream) override;
  // A list can hold several items of different types, which one text cannot carry back, so the
  // list replaces all four text-based forms of the base class.
  void LoadFromXML(TPmXMLTree* xml) override;
  void SaveToXML(TPmXMLTree* xml) override;
  void LoadFromTree(const IPtr<IPmDataTreeNode>& data) override;
  void SaveToTree(const IPtr<IPmDataTreeNode>& data) override;

 private:
  // The first item, nil for an empty list.
  IPtr<IPmValue> First();
  // The list emptied and given one item of dataType, which the caller then sets.
  IPtr<IPmValue> Single(TPmValueType dataType);
  // Counted and possibly shared, so the list may outlive this value and may be changed by another
  // holder.
  IPtr<IPmValueList> fValue;
};

}  // namespace uValue

using uValue::TPmAbstractValue;
using uValue::TPmBooleanValue;
using uValue::TPmFloatValue;
using uValue::TPmGUIDValue;
using uValue::TPmIntegerValue;
using uValue::TPmListValue;
using uValue::TPmStringValue;

// A new value of the type with its default; nil (after a failed assertion) for no type.
IPtr<IPmValue> NewValue(TPmValueType dataType);
// These shortcuts take the content at creation, before anyone can have registered a listener on
// the new value.
IPtr<IPmValue> NewIntegerValue(Integer value);
IPtr<IPmValue> NewFloatValue(double value);
IPtr<IPmValue> NewBooleanValue(bool value);
IPtr<IPmValue> NewStringValue(const String& value);
IPtr<IPmValue> NewGUIDValue(const TGUID& value);
// Holds the list itself; a new empty list for nil.
IPtr<IPmValue> NewListValue(const IPtr<IPmValueList>& value);
IPtr<IPmValueList> NewValueList();
String ValueTypeName(TPmValueType type);
// Letter case ignored; a text naming no type fails an assertion.
TPmValueType ValueTypeFromName(const String& text);

// A format text with one %s for the duplicate value's text; a translation must keep that
// placeholder.
extern const char16_t* const SPmValueDuplicate;  // "Duplicitní hodnota \"%s\" v seznamu"

// Values in order, optionally sorted by the values' own comparison; listens to its values
// so that a changed value moves to its sorted place.
class TPmValueList : public TImplements<TInterfacedObject, IPmValueEventListener, IPmValueList> {
  PM_CLASS(TPmValueList, TImplements<TInterfacedObject, IPmValueEventListener, IPmValueList>)
 public:
  TPmValueList() = default;
  // Values are counted and may outlive the list, so the list's registrations have to be gone from
  // them by the time it is destroyed; a later change would otherwise call a dead listener.
  ~TPmValueList() override;

  // Runs when a held value has been set. In a sorted list of 1, 5, 9, setting the first value to 7
  // leaves 7, 5, 9, and the value belongs between 5 and 9. A binary search for that place is valid
  // only over the other items, as the changed one breaks the order.
  void Receive(const IPtr<IPmValueEvent>& event) override;

  // Cast to the signed Integer that indexes use, so for an empty list GetCount() - 1 is -1; with
  // the unsigned size it would wrap to a huge number.
  Integer GetCount() override { return static_cast<Integer>(fItems.size()); }
  IPtr<IPmValue> GetItem(Integer index) override;
  bool GetSorted() override { return fSorted; }
  TDuplicates GetDuplicates() override { return fDuplicates; }
  void SetItem(Integer index, const IPtr<IPmValue>& value) override;
  void SetSorted(bool value) override;
  // Only stores the setting. Equal values already in the list are neither removed nor reported.
  void SetDuplicates(TDuplicates value) override { fDuplicates = value; }
  using IPmValueList::Add;
  using IPmValueList::Insert;
  // Overrides declared in this class would hide the inherited forms for text literals, which is
  // why the using declarations above are needed: without them a literal added through the class
  // itself would end up as a Boolean.
  IPtr<IPmValue> Add(TPmValueType dataType) override;
  void Add(const IPtr<IPmValue>& item) override;
  void Add(Integer value) override;
  void Add(double value) override;
  void Add(bool value) override;
  void Add(const String& value) override;
  void Add(const TGUID& value) override;
  void Add(const IPtr<IPmValueList>& value) override;
  IPtr<IPmValue> Insert(TPmValueType dataType, Integer index) override;
  void Insert(const IPtr<IPmValue>& item, Integer index) override;
  void Insert(Integer value, Integer index) override;
  void Insert(double value, Integer index) override;
  void Insert(bool value, Integer index) override;
  void Insert(const String& value, Integer index) override;
  void Insert(const TGUID& value, Integer index) override;
  void Insert(const IPtr<IPmValueList>& value, Integer index) override;
  IPtr<IPmValue> Remove(Integer index) override;
  void Clear() override;
  void Sort() override;
  Integer IndexOf(const IPtr<IPmValue>& value) override;
  // Valid only while the items are in comparison order. For 2, 4, 4, 7, a search for 4 gives index
  // 1 with found true; a search for 5 gives 3 with found false, and inserting there keeps the
  // order.
  Integer BinarySearch(const IPtr<IPmValue>& value, bool& found) override;
  void Exchange(Integer index1, Integer index2) override;
  void LoadFromStrings(TStrings* strings) override;
  void SaveToStrings(TStrings* strings) override;
  void LoadFromXML(TPmXMLTree* xml) override;
  void SaveToXML(TPmXMLTree* xml) override;
  void LoadFromTree(const IPtr<IPmDataTreeNode>& data) override;
  void SaveToTree(const IPtr<IPmDataTreeNode>& data) override;
  IPtr<IPmValueList> Clone() override;
  void Assign(const IPtr<IPmValueList>& list) override;
  String AsString(const String& delimiter) override;

 private:
  // The bound is a parameter instead of the current size, so a caller can choose it: with three
  // items an existing item has index 0 to 2, while an insertion at the end needs 3.
  void CheckIndex(Integer index, Integer count) const;
  // AddListener and RemoveListener take a counted listener interface, and this supplies the list
  // in that form.
  IPtr<IPmValueEventListener> Self();
  // Drops the list's registrations from value unless another entry still holds it.
  void Unregister(IPmValue* value);
  // The same value object may stand at several positions. With one at 0 and 2, removing position 0
  // must keep the registration, since RemoveListener would drop it for position 2 as well;
  // Unregister exists for that.
  std::vector<IPtr<IPmValue>> fItems;
  // A new list starts unsorted and keeps the order in which items are placed until sorting is
  // asked for.
  bool fSorted = false;
  TDuplicates fDuplicates = dupIgnore;
};
