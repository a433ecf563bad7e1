// The run-time library's string lists: the abstract TStrings with its text forms
// (Text, CommaText, DelimitedText, name=value pairs, streams and files) and the
// TStringList that keeps strings with objects, optionally sorted.
//
// Descendants override the protected virtual protocol (Get, Put, GetObject,
// PutObject, GetCount, InsertItem, CompareStrings, Changed, Changing ...).
#pragma once

#include <initializer_list>
#include <vector>

#include "sys/system/Exceptions.h"
#include "sys/system/Method.h"

class TEncoding;
class TStream;

enum TDuplicates { dupIgnore, dupAccept, dupError };

class TStrings : public TObject {
  PM_CLASS(TStrings, TObject)
 public:
  Integer Count() const { return GetCount(); }
  String Strings(Integer index) const { return Get(index); }
  void SetStrings(Integer index, const String& s) { Put(index, s); }
  TObject* Objects(Integer index) const { return GetObject(index); }
  void SetObjects(Integer index, TObject* obj) { PutObject(index, obj); }
  Integer Capacity() const { return GetCapacity(); }
  void SetCapacity(Integer capacity) { DoSetCapacity(capacity); }

  virtual Integer Add(const String& s);
  virtual Integer AddObject(const String& s, TObject* obj);
  Integer AddPair(const String& name, const String& value);
  virtual void Insert(Integer index, const String& s) = 0;
  void InsertObject(Integer index, const String& s, TObject* obj);
  virtual void Delete(Integer index) = 0;
  virtual void Clear() = 0;
  virtual void Exchange(Integer index1, Integer index2);
  virtual void Move(Integer curIndex, Integer newIndex);
  virtual Integer IndexOf(const String& s) const;
  virtual Integer IndexOfName(const String& name) const;
  virtual Integer IndexOfObject(TObject* obj) const;
  virtual void AddStrings(TStrings* strings);
  void AddStrings(std::initializer_list<String> strings);
  void AddStrings(const std::vector<String>& strings);
  // Copies the items, their objects and the text settings; null raises EConvertError.
  virtual void Assign(const TStrings* source);
  bool Equals(const TStrings* other) const;
  std::vector<String> ToStringArray() const;

  void BeginUpdate();
  void EndUpdate();
  Integer UpdateCount() const { return fUpdateCount; }

  // name=value pairs
  String Names(Integer index) const;
  String Values(const String& name) const;
  // An empty value deletes the pair.
  void SetValues(const String& name, const String& value);
  String ValueFromIndex(Integer index) const;
  void SetValueFromIndex(Integer index, const String& value);
  Char NameValueSeparator() const { return fNameValueSeparator; }
  void SetNameValueSeparator(Char c) { fNameValueSeparator = c; }

  // Texts: every item followed by LineBreak; reading splits at CR, LF or CR LF when
  // LineBreak is CR LF, else at LineBreak.
  String Text() const { return GetTextStr(); }
  void SetText(const String& text) { SetTextStr(text); }
  const String& LineBreak() const { return fLineBreak; }
  void SetLineBreak(const String& lb) { fLineBreak = lb; }
  // Items joined by Delimiter; an item holding the quote, the delimiter or (unless
  // StrictDelimiter) a character up to the blank is quoted with QuoteChar, inner
  // quotes doubled.
  String DelimitedText() const;
  void SetDelimitedText(const String& text);
  // DelimitedText with "," and '"', StrictDelimiter off, whatever the settings.
  String CommaText() const;
  void SetCommaText(const String& text);
  Char Delimiter() const { return fDelimiter; }
  void SetDelimiter(Char c) { fDelimiter = c; }
  Char QuoteChar() const { return fQuoteChar; }
  void SetQuoteChar(Char c) { fQuoteChar = c; }
  bool StrictDelimiter() const { return fStrictDelimiter; }
  void SetStrictDelimiter(bool b) { fStrictDelimiter = b; }

  // Streams and files. Loading recognises a byte-order mark; without one it reads
  // with the given encoding, else DefaultEncoding (code page 1250). Saving writes
  // the encoding's byte-order mark when WriteBOM.
  void LoadFromStream(TStream* stream, TEncoding* encoding = nullptr);
  void SaveToStream(TStream* stream, TEncoding* encoding = nullptr) const;
  void LoadFromFile(const String& fileName, TEncoding* encoding = nullptr);
  void SaveToFile(const String& fileName, TEncoding* encoding = nullptr) const;
  // The encoding recognised by the last load (a shared instance), null before.
  TEncoding* Encoding() const { return fEncoding; }
  // Not owned; must outlive the list (the shared instances do).
  void SetDefaultEncoding(TEncoding* e) { fDefaultEncoding = e; }
  TEncoding* DefaultEncoding() const;
  bool WriteBOM() const { return fWriteBOM; }
  void SetWriteBOM(bool b) { fWriteBOM = b; }

 protected:
  virtual String Get(Integer index) const = 0;
  virtual void Put(Integer index, const String& s);
  virtual TObject* GetObject(Integer index) const { return nullptr; }
  virtual void PutObject(Integer index, TObject* obj) {}
  virtual Integer GetCount() const = 0;
  virtual Integer GetCapacity() const { return GetCount(); }
  virtual void DoSetCapacity(Integer capacity) {}
  virtual String GetTextStr() const;
  virtual void SetTextStr(const String& text);
  virtual void SetUpdateState(bool updating) {}
  // <0, 0, >0; the base compares by the locale ignoring case.
  virtual Integer CompareStrings(const String& s1, const String& s2) const;
  [[noreturn]] void Error(const String& msg, Integer data) const;
  [[noreturn]] void IndexError(Integer index) const;

 private:
  Integer fUpdateCount = 0;
  Char fNameValueSeparator = u'=';
  Char fDelimiter = u',';
  Char fQuoteChar = u'"';
  bool fStrictDelimiter = false;
  bool fWriteBOM = true;
  String fLineBreak = u"\r\n";
  TEncoding* fEncoding = nullptr;
  TEncoding* fDefaultEncoding = nullptr;
};

class TStringList;
using TStringListSortCompare = Integer (*)(TStringList* list, Integer index1, Integer index2);

class TStringList : public TStrings {
  PM_CLASS(TStringList, TStrings)
 public:
  TStringList() = default;
  explicit TStringList(bool ownsObjects) : fOwnsObjects(ownsObjects) {}
  TStringList(TDuplicates duplicates, bool sorted, bool caseSensitive)
      : fDuplicates(duplicates), fSorted(sorted), fCaseSensitive(caseSensitive) {}
  void BeforeDestruction() override;

  Integer Add(const String& s) override;
  Integer AddObject(const String& s, TObject* obj) override;
  void Insert(Integer index, const String& s) override;
  void Delete(Integer index) override;
  void Clear() override;
  void Exchange(Integer index1, Integer index2) override;
  Integer IndexOf(const String& s) const override;
  void Assign(const TStrings* source) override;
  // Binary search of a sorted list: true when found; index is the position found
  // (the first of equal items unless duplicates are ignored) or where s belongs.
  virtual bool Find(const String& s, Integer& index) const;
  virtual void Sort();
  virtual void CustomSort(TStringListSortCompare compare);

  bool Sorted() const { return fSorted; }
  void SetSorted(bool sorted);
  TDuplicates Duplicates() const { return fDuplicates; }
  void SetDuplicates(TDuplicates d) { fDuplicates = d; }
  bool CaseSensitive() const { return fCaseSensitive; }
  void SetCaseSensitive(bool b);
  // By the locale (default) or ordinal.
  bool UseLocale() const { return fUseLocale; }
  void SetUseLocale(bool b);
  bool OwnsObjects() const { return fOwnsObjects; }
  void SetOwnsObjects(bool b) { fOwnsObjects = b; }

  TNotifyEvent OnChange;
  TNotifyEvent OnChanging;

  // The comparison of the list's settings; public for sort callbacks.
  Integer CompareStrings(const String& s1, const String& s2) const override;

 protected:
  String Get(Integer index) const override;
  void Put(Integer index, const String& s) override;
  TObject* GetObject(Integer index) const override;
  void PutObject(Integer index, TObject* obj) override;
  Integer GetCount() const override { return static_cast<Integer>(fList.size()); }
  Integer GetCapacity() const override { return static_cast<Integer>(fList.capacity()); }
  void DoSetCapacity(Integer capacity) override;
  void SetUpdateState(bool updating) override;
  virtual void Changed();
  virtual void Changing();
  virtual void InsertItem(Integer index, const String& s, TObject* obj);
  virtual void ExchangeItems(Integer index1, Integer index2);
  // The item's text without a copy, for searches and sorts of descendants; unchecked.
  const String& StringRef(Integer index) const { return fList[static_cast<size_t>(index)].S; }

 private:
  struct TItem {
    String S;
    TObject* Obj;
  };
  void QuickSort(Integer l, Integer r, TStringListSortCompare compare);
  void FreeOwned(TObject* obj);
  std::vector<TItem> fList;
  TDuplicates fDuplicates = dupIgnore;
  bool fSorted = false;
  bool fCaseSensitive = false;
  bool fUseLocale = true;
  bool fOwnsObjects = false;
};
