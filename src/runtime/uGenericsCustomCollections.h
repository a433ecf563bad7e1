// The classes behind the specialised collection interfaces, and the dictionary whose
// string keys ignore letter case.
#pragma once

#include "runtime/iGenericsCustomCollections.h"
#include "runtime/iZOZStrings.h"
#include "runtime/uGenericsCollections.h"

class TPmIntegerStrings : public TPmStringsOf<Integer, IPmIntegerStrings> {
  PM_CLASS(TPmIntegerStrings, TPmStringsOf<Integer, IPmIntegerStrings>)
 public:
  // Orders by the data values alone, as signed numbers.
  class TNRLIntegerComparer : public TImplements<TNRLInterfacedObject, IPmStringsComparer<Integer>> {
    PM_CLASS(TNRLIntegerComparer, TImplements<TNRLInterfacedObject, IPmStringsComparer<Integer>>)
   public:
    Integer Compare(const String& left, const String& right, const Integer& leftValue,
                    const Integer& rightValue) override;
  };
  void SortDataValues() override;

 protected:
  // A foreign list's object slot carries the number itself (its low 32 bits).
  Integer ObjectToData(TObject* object) override;
};

class TPmControlList : public TPmListOf<TControl*, IPmControlList> {
  PM_CLASS(TPmControlList, TPmListOf<TControl*, IPmControlList>)
};

class TPmNotifyEventList : public TPmListOf<TNotifyEvent, IPmNotifyEventList> {
  PM_CLASS(TPmNotifyEventList, TPmListOf<TNotifyEvent, IPmNotifyEventList>)
 public:
  // By code, then by object: equal exactly when the same method is bound to the same object.
  class TPmComparer : public TImplements<TNRLInterfacedObject, IComparer<TNotifyEvent>> {
    PM_CLASS(TPmComparer, TImplements<TNRLInterfacedObject, IComparer<TNotifyEvent>>)
   public:
    static IPtr<IComparer<TNotifyEvent>> New();
    Integer Compare(const TNotifyEvent& left, const TNotifyEvent& right) override;
  };

 protected:
  IPtr<IComparer<TNotifyEvent>> CreateComparer() override;
};

class TPmInterfaceStrings : public TPmStringsOf<IPtr<IInterface>, IPmInterfaceStrings> {
  PM_CLASS(TPmInterfaceStrings, TPmStringsOf<IPtr<IInterface>, IPmInterfaceStrings>)
};

class TPmBookmarkList : public TPmListOf<TBytes, IPmBookmarkList> {
  PM_CLASS(TPmBookmarkList, TPmListOf<TBytes, IPmBookmarkList>)
 protected:
  // Byte by byte as unsigned values, then by length, so a prefix sorts first.
  IPtr<IComparer<TBytes>> CreateComparer() override;
};

// Every key is upper-cased by the locale before the base dictionary sees it, so keys
// that differ only in letter case are one key, and the keys handed back are upper case.
template <class T>
class TPmCaseInsensitiveDictionary : public TPmDictionary<String, T> {
  PM_CLASS_INLINE(TPmCaseInsensitiveDictionary, u"TPmCaseInsensitiveDictionary<T>", TPmDictionary<String, T>)
 public:
  using inherited::inherited;
  T GetItem(const String& key) override { return inherited::GetItem(Key(key)); }
  void SetItem(const String& key, const T& value) override { inherited::SetItem(Key(key), value); }
  void Add(const String& key, const T& value) override { inherited::Add(Key(key), value); }
  void Remove(const String& key) override { inherited::Remove(Key(key)); }
  Generics::TPair<String, T> ExtractPair(const String& key) override { return inherited::ExtractPair(Key(key)); }
  bool TryGetValue(const String& key, T& value) override { return inherited::TryGetValue(Key(key), value); }
  void AddOrSetValue(const String& key, const T& value) override { inherited::AddOrSetValue(Key(key), value); }
  bool ContainsKey(const String& key) override { return inherited::ContainsKey(Key(key)); }

 private:
  static String Key(const String& key) { return ZOZString::AnsiUpperCase(key); }
};
