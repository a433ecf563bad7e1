// Small counted containers that are serialisable objects: the string and GUID lists and
// the boxed single values, registered with the process-wide marshaller by class ID.
#pragma once

#include <initializer_list>

#include "persistence/uMarshal.h"
#include "runtime/uClasses.h"

PM_DECLARE_EXCEPTION(EPmList, Exception, u"")

extern const char16_t* const SPmListSortedInsert;     // "Nelze vkládat do setříděného seznamu."
extern const char16_t* const SPmListDuplicateValue;   // "Seznam již obsahuje hodnotu %s"
extern const char16_t* const SPmListCannotSerialize;  // "Interface objekt nepodporuje serializaci"
extern const char16_t* const SPmListCannotDeserialize;  // "Interface objekt nepodporuje deserializaci"

struct IPmCommonList : IPmSerializable {
  static constexpr TGUID IID = "{1AC69EDD-4D25-46EC-802C-2D72E57773AA}"_guid;
  virtual Integer GetCount() = 0;
  virtual TDuplicates GetDuplicates() = 0;
  virtual bool GetSorted() = 0;
  virtual void SetDuplicates(TDuplicates value) = 0;
  virtual void SetSorted(bool value) = 0;
  virtual void Exchange(Integer index1, Integer index2) = 0;
};

struct IPmStringList : IPmCommonList {
  static constexpr TGUID IID = "{5C589158-F6D0-4FA5-911A-56EDF67CF53C}"_guid;
  virtual bool GetCaseSensitive() = 0;
  virtual void SetCaseSensitive(bool value) = 0;
  virtual Integer Add(const String& value) = 0;
  virtual void Insert(const String& value, Integer index) = 0;
  virtual String Remove(Integer index) = 0;
  virtual void RemoveValue(const String& value) = 0;
  virtual String GetItem(Integer index) = 0;
  virtual void SetItem(Integer index, const String& value) = 0;
  virtual Integer IndexOf(const String& value) = 0;
  virtual String Join(const String& separator, const String& prefix, const String& suffix) = 0;
  virtual void Split(const String& separator, const String& value) = 0;
  virtual IPtr<IPmStringList> Complement(const IPtr<IPmStringList>& list) = 0;
  virtual IPtr<IPmStringList> Intersection(const IPtr<IPmStringList>& list) = 0;
  virtual IPtr<IPmStringList> Union(const IPtr<IPmStringList>& list) = 0;
  virtual void MergeWith(const IPtr<IPmStringList>& list) = 0;
  virtual void CopyFrom(const IPtr<IPmStringList>& list) = 0;
  virtual String GetTextStr() = 0;
  virtual void SetTextStr(const String& value) = 0;
};

struct IPmGUIDList : IPmCommonList {
  static constexpr TGUID IID = "{94221745-4338-433E-ABBF-86A077840DAD}"_guid;
  virtual Integer Add(const TGUID& value) = 0;
  virtual void Insert(const TGUID& value, Integer index) = 0;
  virtual TGUID Remove(Integer index) = 0;
  virtual void RemoveValue(const TGUID& value) = 0;
  virtual TGUID GetItem(Integer index) = 0;
  virtual void SetItem(Integer index, const TGUID& value) = 0;
  virtual Integer IndexOf(const TGUID& value) = 0;
};

// The strings of a list in a hashed string list (unsorted, case-insensitive, duplicates
// accepted at first).
class TPmCustomStringList : public TPmSerializableObject {
  PM_CLASS(TPmCustomStringList, TPmSerializableObject)
 public:
  TPmCustomStringList();
  ~TPmCustomStringList() override;

  Integer Count() const { return fItems->Count(); }
  bool CaseSensitive() const { return fItems->CaseSensitive(); }
  void SetCaseSensitive(bool value) { fItems->SetCaseSensitive(value); }
  TDuplicates Duplicates() const { return fItems->Duplicates(); }
  void SetDuplicates(TDuplicates value) { fItems->SetDuplicates(value); }
  bool Sorted() const { return fItems->Sorted(); }
  void SetSorted(bool value) { fItems->SetSorted(value); }
  // Trimmed non-blank items, each as prefix + item + suffix, separated.
  String Join(const String& separator, const String& prefix, const String& suffix) const;
  // Empties the list, then adds the trimmed pieces of value between separators.
  void Split(const String& separator, const String& value);
  String Text() const { return Join(u"\r\n", String(), String()); }
  void SetText(const String& value) { Split(u"\r\n", value); }

 protected:
  // The string operations the interfaces stand on.
  Integer AddItem(const String& value);
  void InsertItem(const String& value, Integer index) { fItems->Insert(index, value); }
  String RemoveItem(Integer index);
  void RemoveItemValue(const String& value);
  String Item(Integer index) const { return fItems->Strings(index); }
  void SetItemText(Integer index, const String& value) { fItems->SetStrings(index, value); }
  Integer IndexOfItem(const String& value) const { return fItems->IndexOf(value); }
  void ExchangeItems(Integer index1, Integer index2) { fItems->Exchange(index1, index2); }

  void DoLoad(const IPtr<IPmDataTreeNode>& data) override;
  void DoSave(const IPtr<IPmDataTreeNode>& data) override;
  void DoClear() override { fItems->Clear(); }

 private:
  TPmHashedStringList* fItems;
};

// The common list operations of a string-based list serving Intf.
template <class Intf>
class TPmStringListOf : public TPmSerializableImplements<TPmCustomStringList, Intf> {
 public:
  Integer GetCount() override { return this->Count(); }
  TDuplicates GetDuplicates() override { return this->Duplicates(); }
  bool GetSorted() override { return this->Sorted(); }
  void SetDuplicates(TDuplicates value) override { TPmCustomStringList::SetDuplicates(value); }
  void SetSorted(bool value) override { TPmCustomStringList::SetSorted(value); }
  void Exchange(Integer index1, Integer index2) override { this->ExchangeItems(index1, index2); }
  bool GetInterface(const TGUID& iid, void** obj) override {
    if (iid == IPmCommonList::IID) {
      IPmCommonList* p = static_cast<Intf*>(this);
      p->_AddRef();
      *obj = p;
      return true;
    }
    return TPmSerializableImplements<TPmCustomStringList, Intf>::GetInterface(iid, obj);
  }
};

class TPmStringList : public TPmStringListOf<IPmStringList> {
  PM_CLASS(TPmStringList, TPmStringListOf<IPmStringList>)
 public:
  TPmStringList() = default;
  static IPtr<IPmStringList> New();
  static IPtr<IPmStringList> New(std::initializer_list<String> items);

  bool GetCaseSensitive() override { return CaseSensitive(); }
  void SetCaseSensitive(bool value) override { TPmCustomStringList::SetCaseSensitive(value); }
  Integer Add(const String& value) override { return AddItem(value); }
  void Insert(const String& value, Integer index) override { InsertItem(value, index); }
  String Remove(Integer index) override { return RemoveItem(index); }
  void RemoveValue(const String& value) override { RemoveItemValue(value); }
  String GetItem(Integer index) override { return Item(index); }
  void SetItem(Integer index, const String& value) override { SetItemText(index, value); }
  Integer IndexOf(const String& value) override { return IndexOfItem(value); }
  String Join(const String& separator, const String& prefix, const String& suffix) override {
    return TPmCustomStringList::Join(separator, prefix, suffix);
  }
  void Split(const String& separator, const String& value) override { TPmCustomStringList::Split(separator, value); }
  IPtr<IPmStringList> Complement(const IPtr<IPmStringList>& list) override;
  IPtr<IPmStringList> Intersection(const IPtr<IPmStringList>& list) override;
  IPtr<IPmStringList> Union(const IPtr<IPmStringList>& list) override;
  void MergeWith(const IPtr<IPmStringList>& list) override;
  void CopyFrom(const IPtr<IPmStringList>& list) override;
  String GetTextStr() override { return Text(); }
  void SetTextStr(const String& value) override { SetText(value); }
};

// GUIDs kept as their 26-character packed texts.
class TPmGUIDList : public TPmStringListOf<IPmGUIDList> {
  PM_CLASS(TPmGUIDList, TPmStringListOf<IPmGUIDList>)
 public:
  TPmGUIDList() = default;
  static IPtr<IPmGUIDList> New();

  Integer Add(const TGUID& value) override;
  void Insert(const TGUID& value, Integer index) override;
  TGUID Remove(Integer index) override;
  void RemoveValue(const TGUID& value) override;
  TGUID GetItem(Integer index) override;
  void SetItem(Integer index, const TGUID& value) override;
  Integer IndexOf(const TGUID& value) override;
};

// ---------------------------------------------------------------- boxed values

struct IPmInteger : IPmSerializable {
  static constexpr TGUID IID = "{EF659BFE-10E4-4CBE-B834-F0CAF7E7E989}"_guid;
  virtual Integer GetValue() = 0;
  virtual void SetValue(Integer value) = 0;
};

struct IPmInt64 : IPmSerializable {
  static constexpr TGUID IID = "{41A0ABB3-BDF1-46B8-80E4-3C149A48E662}"_guid;
  virtual Int64 GetValue() = 0;
  virtual void SetValue(Int64 value) = 0;
};

struct IPmBoolean : IPmSerializable {
  static constexpr TGUID IID = "{86D469DF-EF66-47B1-A9FC-4DF7D2B68051}"_guid;
  virtual bool GetValue() = 0;
  virtual void SetValue(bool value) = 0;
};

struct IPmString : IPmSerializable {
  static constexpr TGUID IID = "{1BBF95A4-2B37-47C2-BD4D-53E2FCCB6740}"_guid;
  virtual String GetValue() = 0;
  virtual void SetValue(const String& value) = 0;
};

// The value sits on the object's own node.
class TPmInteger : public TPmSerializableImplements<TPmSerializableObject, IPmInteger> {
  PM_CLASS(TPmInteger, TPmSerializableImplements<TPmSerializableObject, IPmInteger>)
 public:
  TPmInteger() = default;
  static IPtr<IPmInteger> New(Integer value);
  // Nil when value equals def.
  static IPtr<IPmInteger> NewOrNil(Integer value, Integer def);
  Integer GetValue() override { return fValue; }
  void SetValue(Integer value) override { fValue = value; }

 protected:
  void DoLoad(const IPtr<IPmDataTreeNode>& data) override { fValue = data->GetAsInteger(); }
  void DoSave(const IPtr<IPmDataTreeNode>& data) override { data->SetAsInteger(fValue); }
  void DoClear() override { fValue = 0; }

 private:
  Integer fValue = 0;
};

class TPmInt64 : public TPmSerializableImplements<TPmSerializableObject, IPmInt64> {
  PM_CLASS(TPmInt64, TPmSerializableImplements<TPmSerializableObject, IPmInt64>)
 public:
  TPmInt64() = default;
  static IPtr<IPmInt64> New(Int64 value);
  Int64 GetValue() override { return fValue; }
  void SetValue(Int64 value) override { fValue = value; }

 protected:
  void DoLoad(const IPtr<IPmDataTreeNode>& data) override { fValue = data->GetAsInt64(); }
  void DoSave(const IPtr<IPmDataTreeNode>& data) override { data->SetAsInt64(fValue); }
  void DoClear() override { fValue = 0; }

 private:
  Int64 fValue = 0;
};

class TPmBoolean : public TPmSerializableImplements<TPmSerializableObject, IPmBoolean> {
  PM_CLASS(TPmBoolean, TPmSerializableImplements<TPmSerializableObject, IPmBoolean>)
 public:
  TPmBoolean() = default;
  static IPtr<IPmBoolean> New(bool value);
  static IPtr<IPmBoolean> NewOrNil(bool value, bool def);
  bool GetValue() override { return fValue; }
  void SetValue(bool value) override { fValue = value; }

 protected:
  void DoLoad(const IPtr<IPmDataTreeNode>& data) override { fValue = data->GetAsBoolean(); }
  void DoSave(const IPtr<IPmDataTreeNode>& data) override { data->SetAsBoolean(fValue); }
  void DoClear() override { fValue = false; }

 private:
  bool fValue = false;
};

class TPmString : public TPmSerializableImplements<TPmSerializableObject, IPmString> {
  PM_CLASS(TPmString, TPmSerializableImplements<TPmSerializableObject, IPmString>)
 public:
  TPmString() = default;
  static IPtr<IPmString> New(const String& value);
  // Nil when value equals def, letter case counting.
  static IPtr<IPmString> NewOrNil(const String& value, const String& def);
  String GetValue() override { return fValue; }
  void SetValue(const String& value) override { fValue = value; }

 protected:
  void DoLoad(const IPtr<IPmDataTreeNode>& data) override { fValue = data->GetAsString(); }
  void DoSave(const IPtr<IPmDataTreeNode>& data) override { data->SetAsString(fValue); }
  void DoClear() override { fValue.clear(); }

 private:
  String fValue;
};

void InitializeContainers();
void FinalizeContainers();
