#include "persistence/uContainers.h"

#include "runtime/iZOZGuids.h"

PM_CLASS_IMPL(EPmList)
PM_CLASS_IMPL(TPmCustomStringList)
PM_CLASS_IMPL(TPmStringList)
PM_CLASS_IMPL(TPmGUIDList)
PM_CLASS_IMPL(TPmInteger)
PM_CLASS_IMPL(TPmInt64)
PM_CLASS_IMPL(TPmBoolean)
PM_CLASS_IMPL(TPmString)

const char16_t* const SPmListSortedInsert = u"Nelze vkládat do setříděného seznamu.";
const char16_t* const SPmListDuplicateValue = u"Seznam již obsahuje hodnotu %s";
const char16_t* const SPmListCannotSerialize = u"Interface objekt nepodporuje serializaci";
const char16_t* const SPmListCannotDeserialize = u"Interface objekt nepodporuje deserializaci";

namespace {
// Blanks and control characters (everything up to U+0020) cut from both ends.
String TrimBlank(const String& s) {
  size_t b = 0, e = s.size();
  while (b < e && s[b] <= u' ') ++b;
  while (e > b && s[e - 1] <= u' ') --e;
  return s.substr(b, e - b);
}
}  // namespace

// ---------------------------------------------------------------- string lists

TPmCustomStringList::TPmCustomStringList() : fItems(::New<TPmHashedStringList>()) {
  fItems->SetDuplicates(dupAccept);
}

TPmCustomStringList::~TPmCustomStringList() { FreeObj(fItems); }

Integer TPmCustomStringList::AddItem(const String& value) {
  // An ignored duplicate of an unsorted list answers Count (the sorted list's answer is
  // the index of the item already there).
  if (!Sorted() && Duplicates() == dupIgnore && fItems->IndexOf(value) >= 0) return Count();
  return fItems->Add(value);
}

String TPmCustomStringList::RemoveItem(Integer index) {
  String item = fItems->Strings(index);
  fItems->Delete(index);
  return item;
}

void TPmCustomStringList::RemoveItemValue(const String& value) {
  if (const Integer i = fItems->IndexOf(value); i >= 0) fItems->Delete(i);
}

String TPmCustomStringList::Join(const String& separator, const String& prefix, const String& suffix) const {
  String result;
  for (Integer i = 0; i < Count(); ++i) {
    const String item = TrimBlank(fItems->Strings(i));
    if (item.empty()) continue;
    if (!result.empty()) result += separator;
    result += prefix + item + suffix;
  }
  return result;
}

void TPmCustomStringList::Split(const String& separator, const String& value) {
  Clear();
  if (TrimBlank(value).empty()) return;
  size_t pos = 0;
  while (pos < value.size()) {
    size_t at = separator.empty() ? String::npos : value.find(separator, pos);
    if (at == String::npos) at = value.size();
    AddItem(TrimBlank(value.substr(pos, at - pos)));
    if (separator.empty()) break;
    pos = at + separator.size();
  }
}

void TPmCustomStringList::DoLoad(const IPtr<IPmDataTreeNode>& data) {
  for (IPtr<IPmDataTreeNode> c = data->GetFirstChild(); c; c = c->GetNext()) AddItem(c->GetAsString());
}

void TPmCustomStringList::DoSave(const IPtr<IPmDataTreeNode>& data) {
  for (Integer i = 0; i < Count(); ++i) data->AddChild(u"Item")->SetAsString(fItems->Strings(i));
}

IPtr<IPmStringList> TPmStringList::New() { return IPtr<IPmStringList>(::New<TPmStringList>()); }

IPtr<IPmStringList> TPmStringList::New(std::initializer_list<String> items) {
  IPtr<IPmStringList> list = New();
  for (const String& s : items) list->Add(s);
  return list;
}

IPtr<IPmStringList> TPmStringList::Complement(const IPtr<IPmStringList>& list) {
  IPtr<IPmStringList> result = New();
  for (Integer i = 0; i < Count(); ++i)
    if (!list || list->IndexOf(Item(i)) < 0) result->Add(Item(i));
  return result;
}

IPtr<IPmStringList> TPmStringList::Intersection(const IPtr<IPmStringList>& list) {
  IPtr<IPmStringList> result = New();
  if (!list) return result;
  for (Integer i = 0; i < Count(); ++i)
    if (list->IndexOf(Item(i)) >= 0) result->Add(Item(i));
  return result;
}

IPtr<IPmStringList> TPmStringList::Union(const IPtr<IPmStringList>& list) {
  IPtr<IPmStringList> result = New();
  for (Integer i = 0; i < Count(); ++i) result->Add(Item(i));
  if (!list) return result;
  for (Integer i = 0; i < list->GetCount(); ++i) {
    const String item = list->GetItem(i);
    if (result->IndexOf(item) < 0) result->Add(item);
  }
  return result;
}

void TPmStringList::MergeWith(const IPtr<IPmStringList>& list) {
  if (!list) return;
  for (Integer i = 0; i < list->GetCount(); ++i) {
    const String item = list->GetItem(i);
    if (IndexOfItem(item) < 0) AddItem(item);
  }
}

void TPmStringList::CopyFrom(const IPtr<IPmStringList>& list) {
  if (!list) return;
  // Counted once: copying a list into itself doubles it rather than running forever.
  const Integer n = list->GetCount();
  for (Integer i = 0; i < n; ++i) AddItem(list->GetItem(i));
}

IPtr<IPmGUIDList> TPmGUIDList::New() { return IPtr<IPmGUIDList>(::New<TPmGUIDList>()); }

Integer TPmGUIDList::Add(const TGUID& value) { return AddItem(ZOZGuid::Pack(value)); }
void TPmGUIDList::Insert(const TGUID& value, Integer index) { InsertItem(ZOZGuid::Pack(value), index); }
TGUID TPmGUIDList::Remove(Integer index) { return ZOZGuid::Unpack(RemoveItem(index)); }
void TPmGUIDList::RemoveValue(const TGUID& value) { RemoveItemValue(ZOZGuid::Pack(value)); }
TGUID TPmGUIDList::GetItem(Integer index) { return ZOZGuid::Unpack(Item(index)); }
void TPmGUIDList::SetItem(Integer index, const TGUID& value) { SetItemText(index, ZOZGuid::Pack(value)); }
Integer TPmGUIDList::IndexOf(const TGUID& value) { return IndexOfItem(ZOZGuid::Pack(value)); }

// ---------------------------------------------------------------- boxed values

namespace {
template <class T, class I, class V>
IPtr<I> NewBoxed(const V& value) {
  T* obj = ::New<T>();
  IPtr<I> r(obj);
  obj->SetValue(value);
  return r;
}
}  // namespace

IPtr<IPmInteger> TPmInteger::New(Integer value) { return NewBoxed<TPmInteger, IPmInteger>(value); }
IPtr<IPmInteger> TPmInteger::NewOrNil(Integer value, Integer def) {
  return value == def ? nullptr : New(value);
}
IPtr<IPmInt64> TPmInt64::New(Int64 value) { return NewBoxed<TPmInt64, IPmInt64>(value); }
IPtr<IPmBoolean> TPmBoolean::New(bool value) { return NewBoxed<TPmBoolean, IPmBoolean>(value); }
IPtr<IPmBoolean> TPmBoolean::NewOrNil(bool value, bool def) { return value == def ? nullptr : New(value); }
IPtr<IPmString> TPmString::New(const String& value) { return NewBoxed<TPmString, IPmString>(value); }
IPtr<IPmString> TPmString::NewOrNil(const String& value, const String& def) {
  return value == def ? nullptr : New(value);
}

// ---------------------------------------------------------------- unit

namespace {
IPtr<IPmSerializableFactory>* gFactory = nullptr;
}

void InitializeContainers() {
  TPmSerializableObjectFactory* f = New<TPmSerializableObjectFactory>();
  gFactory = new IPtr<IPmSerializableFactory>(f);
  // In the family's order; the pointer, integer and interface lists and the maps join here
  // when they exist.
  for (TClass c : {TPmStringList::StaticClass(), TPmGUIDList::StaticClass(), TPmInteger::StaticClass(),
                   TPmInt64::StaticClass(), TPmBoolean::StaticClass(), TPmString::StaticClass()})
    f->RegisterClass(c);
  GlobalMarshal->RegisterFactory(*gFactory);
}

void FinalizeContainers() {
  if (!gFactory) return;
  if (GlobalMarshal) GlobalMarshal->UnregisterFactory(*gFactory);
  delete gFactory;
  gFactory = nullptr;
}
