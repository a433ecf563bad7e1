/*
 * Holds an ordered list of strings, each with an optional object, and converts it to and from
 * line-broken text, delimited text, streams and files. TStrings builds nearly everything on a few
 * primitives such as Get, Insert, Delete and GetCount, and TStringList supplies them over a
 * vector. Loading decodes bytes and passes the text to SetTextStr; saving runs the same path
 * backwards. Sorted lists place new strings by binary search, so the comparison settings and the
 * stored order must agree. Changes are announced by a Changing and Changed pair, which BeginUpdate
 * and EndUpdate hold back while a group of edits runs.
 */
#include "sys/system/StringList.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

#include "sys/system/Encoding.h"
#include "sys/system/FileSystem.h"
#include "sys/system/Format.h"
#include "sys/system/LocaleText.h"
#include "sys/system/Streams.h"
#include "sys/system/Strings.h"
#include "sys/system/ScopeExit.h"

PM_CLASS_IMPL(TStrings)
PM_CLASS_IMPL(TStringList)

namespace {
const Char* const kListIndexError = u"List index out of bounds (%d)";
const Char* const kDuplicateString = u"String list does not allow duplicates";
const Char* const kSortedListError = u"Operation not allowed on sorted list";

// The quoted text starting at s[i] (a quote); inner quotes are doubled. Without a
// closing quote the rest of the text is taken.
String ExtractQuoted(const String& s, size_t& i, Char quote) {
  String r;
  // Steps over the opening quote. For "a""b",c the result is a"b, and i is left on the comma.
  ++i;
  while (i < s.size()) {
    if (s[i] == quote) {
      if (i + 1 < s.size() && s[i + 1] == quote) {
        r.push_back(quote);
        i += 2;
        continue;
      }
      ++i;
      return r;
    }
    r.push_back(s[i++]);
  }
  return r;
}
}  // namespace

// --- TStrings ---

void TStrings::Error(const String& msg, Integer data) const { throw EStringListError(Format(msg, {data})); }
void TStrings::IndexError(Integer index) const { Error(kListIndexError, index); }

void TStrings::Put(Integer index, const String& s) {
  // Read before Delete removes the item, so the new string keeps the old object.
  TObject* obj = GetObject(index);
  Delete(index);
  InsertObject(index, s, obj);
}

Integer TStrings::Add(const String& s) {
  // The count before the insertion is the index of the new last item.
  Integer r = GetCount();
  Insert(r, s);
  return r;
}

Integer TStrings::AddObject(const String& s, TObject* obj) {
  Integer r = Add(s);
  PutObject(r, obj);
  return r;
}

Integer TStrings::AddPair(const String& name, const String& value) {
  return Add(name + String(1, fNameValueSeparator) + value);
}

void TStrings::InsertObject(Integer index, const String& s, TObject* obj) {
  Insert(index, s);
  PutObject(index, obj);
}

void TStrings::Exchange(Integer index1, Integer index2) {
  TUpdateBracket updating(*this);
  // The first item is saved because the Put below overwrites it before the second item is written.
  String s = Get(index1);
  TObject* o = GetObject(index1);
  Put(index1, Get(index2));
  PutObject(index1, GetObject(index2));
  Put(index2, s);
  PutObject(index2, o);
}

void TStrings::Move(Integer curIndex, Integer newIndex) {
  if (curIndex == newIndex) return;
  TUpdateBracket updating(*this);
  String s = Get(curIndex);
  TObject* o = GetObject(curIndex);
  // Detaches the object first, so that a list owning its objects does not free the one being
  // moved.
  PutObject(curIndex, nullptr);
  Delete(curIndex);
  // newIndex counts positions after the removal: in a, b, c, moving 0 to 2 leaves b, c and then
  // gives b, c, a.
  InsertObject(newIndex, s, o);
}

Integer TStrings::IndexOf(const String& s) const {
  for (Integer i = 0, n = GetCount(); i < n; ++i)
    if (CompareStrings(Get(i), s) == 0) return i;
  return -1;
}

Integer TStrings::IndexOfName(const String& name) const {
  for (Integer i = 0, n = GetCount(); i < n; ++i) {
    String s = Get(i);
    size_t p = s.find(fNameValueSeparator);
    // Only the text before the first separator is the name, so a=b=c has the name a. Lines without
    // a separator never match.
    if (p != String::npos && CompareStrings(s.substr(0, p), name) == 0) return i;
  }
  return -1;
}

Integer TStrings::IndexOfObject(TObject* obj) const {
  for (Integer i = 0, n = GetCount(); i < n; ++i)
    if (GetObject(i) == obj) return i;
  return -1;
}

void TStrings::AddStrings(TStrings* strings) {
  if (!strings) return;
  TUpdateBracket updating(*this);
  // The count is read once, so adding a list to itself ends after the original number of items.
  for (Integer i = 0, n = strings->Count(); i < n; ++i) AddObject(strings->Get(i), strings->GetObject(i));
}

void TStrings::AddStrings(std::initializer_list<String> strings) {
  AddStrings(std::vector<String>(strings));
}

void TStrings::AddStrings(const std::vector<String>& strings) {
  TUpdateBracket updating(*this);
  for (const String& s : strings) Add(s);
}

void TStrings::Assign(const TStrings* source) {
  if (!source) throw EConvertError(Format(u"Cannot assign a nil to a %s", {ClassName()}));
  // Without this return, Clear would empty the source before it is copied.
  if (source == this) return;
  TUpdateBracket updating(*this);
  Clear();
  fNameValueSeparator = source->fNameValueSeparator;
  fDelimiter = source->fDelimiter;
  fQuoteChar = source->fQuoteChar;
  fStrictDelimiter = source->fStrictDelimiter;
  fLineBreak = source->fLineBreak;
  fWriteBOM = source->fWriteBOM;
  fDefaultEncoding = source->fDefaultEncoding;
  AddStrings(const_cast<TStrings*>(source));
}

bool TStrings::Equals(const TStrings* other) const {
  if (!other || other->Count() != Count()) return false;
  for (Integer i = 0, n = Count(); i < n; ++i)
    if (Get(i) != other->Get(i)) return false;
  return true;
}

std::vector<String> TStrings::ToStringArray() const {
  std::vector<String> r;
  r.reserve(static_cast<size_t>(GetCount()));
  for (Integer i = 0, n = GetCount(); i < n; ++i) r.push_back(Get(i));
  return r;
}

void TStrings::BeginUpdate() {
  // SetUpdateState runs while the count is still 0, because Changing stays silent once it is above
  // 0. EndUpdate lowers the count first for the same reason, so Changed can fire. Nested pairs do
  // not notify.
  if (fUpdateCount == 0) SetUpdateState(true);
  ++fUpdateCount;
}

void TStrings::EndUpdate() {
  // A surplus call is ignored, so the count never drops below 0.
  if (fUpdateCount <= 0) return;
  if (--fUpdateCount == 0) SetUpdateState(false);
}

String TStrings::Names(Integer index) const {
  String s = Get(index);
  size_t p = s.find(fNameValueSeparator);
  return p == String::npos ? String() : s.substr(0, p);
}

String TStrings::Values(const String& name) const {
  Integer i = IndexOfName(name);
  return i < 0 ? String() : ValueFromIndex(i);
}

// An empty value deletes the line with that name, if there is one. Any other value replaces the
// whole line, or appends one when the name is not found. Put raises on a sorted TStringList, so
// this needs an unsorted one.
void TStrings::SetValues(const String& name, const String& value) {
  Integer i = IndexOfName(name);
  if (!value.empty()) {
    if (i < 0) i = Add(String());
    Put(i, name + String(1, fNameValueSeparator) + value);
  } else if (i >= 0) {
    Delete(i);
  }
}

String TStrings::ValueFromIndex(Integer index) const {
  String s = Get(index);
  size_t p = s.find(fNameValueSeparator);
  return p == String::npos ? String() : s.substr(p + 1);
}

void TStrings::SetValueFromIndex(Integer index, const String& value) {
  if (!value.empty()) {
    // A negative index appends a line without a name, so the value x is stored as =x with the
    // separator =.
    if (index < 0) index = Add(String());
    Put(index, Names(index) + String(1, fNameValueSeparator) + value);
  } else if (index >= 0) {
    Delete(index);
  }
}

String TStrings::GetTextStr() const {
  String r;
  for (Integer i = 0, n = GetCount(); i < n; ++i) {
    r += Get(i);
    // The last line gets a break too; SetTextStr does not turn that final break into an extra
    // empty line.
    r += fLineBreak;
  }
  return r;
}

void TStrings::SetTextStr(const String& text) {
  TUpdateBracket updating(*this);
  Clear();
  size_t i = 0, n = text.size();
  // With the CR LF setting, a lone CR, a lone LF and the pair each end a line. The text a, CR, LF,
  // LF, b gives three items: a, an empty one, and b.
  if (fLineBreak == u"\r\n") {
    while (i < n) {
      size_t start = i;
      while (i < n && text[i] != u'\r' && text[i] != u'\n') ++i;
      Add(text.substr(start, i - start));
      if (i < n && text[i] == u'\r') ++i;
      if (i < n && text[i] == u'\n') ++i;
    }
  } else if (!fLineBreak.empty()) {
    // Any other line break is matched exactly, so a stray CR or LF stays inside the item.
    while (i < n) {
      size_t p = text.find(fLineBreak, i);
      if (p == String::npos) p = n;
      Add(text.substr(i, p - i));
      i = p == n ? n : p + fLineBreak.size();
    }
  } else {
    // With no line break set there is nothing to split on, so the whole text becomes one item.
    Add(text);
  }
}

String TStrings::DelimitedText() const {
  Integer n = GetCount();
  // A single empty string is written as two quote characters, since an empty result would read
  // back as a list with no items.
  if (n == 1 && Get(0).empty()) return String(2, fQuoteChar);
  String r;
  for (Integer i = 0; i < n; ++i) {
    String s = Get(i);
    bool quote = false;
    for (Char c : s)
      if (c == fQuoteChar || c == fDelimiter || c == 0 || (!fStrictDelimiter && c <= u' ')) {
        // One such character is enough to quote the item. Unless fStrictDelimiter is set, this
        // includes spaces and control characters, because SetDelimitedText would split there: the
        // items a b and c become "a b",c with a comma and double quotes.
        quote = true;
        break;
      }
    if (i > 0) r.push_back(fDelimiter);
    r += quote ? AnsiQuotedStr(s, fQuoteChar) : s;
  }
  return r;
}

void TStrings::SetDelimitedText(const String& text) {
  // Outside strict mode, characters up to the space are skipped around items and also separate
  // them, so a b without a delimiter gives two items.
  auto blank = [&](size_t i) { return !fStrictDelimiter && i < text.size() && text[i] <= u' '; };
  TUpdateBracket updating(*this);
  Clear();
  size_t i = 0, n = text.size();
  while (blank(i)) ++i;
  while (i < n) {
    String s;
    if (text[i] == fQuoteChar) {
      s = ExtractQuoted(text, i, fQuoteChar);
    } else {
      size_t start = i;
      while (i < n && (fStrictDelimiter || text[i] > u' ') && text[i] != fDelimiter) ++i;
      s = text.substr(start, i - start);
    }
    Add(s);
    while (blank(i)) ++i;
    if (i < n && text[i] == fDelimiter) {
      // A delimiter at the very end stands for one more empty item: a, gives a and an empty
      // string.
      if (i + 1 == n) Add(String());
      do ++i;
      while (blank(i));
    }
  }
}

String TStrings::CommaText() const {
  // DelimitedText reads its settings from the fields, so they are switched for the call even
  // though this method is const. The list is therefore not to be used from another thread
  // meanwhile.
  TStrings* self = const_cast<TStrings*>(this);
  Char d = fDelimiter, q = fQuoteChar;
  bool strict = fStrictDelimiter;
  self->fDelimiter = u',';
  self->fQuoteChar = u'"';
  self->fStrictDelimiter = false;
  String r;
  {
    // Puts the settings back when the inner block ends, including when DelimitedText throws.
    TScopeExit atEnd([&] { self->fDelimiter = d, self->fQuoteChar = q, self->fStrictDelimiter = strict; });
    r = DelimitedText();
  }
  return r;
}

void TStrings::SetCommaText(const String& text) {
  Char d = fDelimiter, q = fQuoteChar;
  bool strict = fStrictDelimiter;
  fDelimiter = u',';
  fQuoteChar = u'"';
  fStrictDelimiter = false;
  // Restores the caller's settings on return or exception; SetDelimitedText itself needs the comma
  // settings throughout.
  TScopeExit atEnd([&] { fDelimiter = d, fQuoteChar = q, fStrictDelimiter = strict; });
  SetDelimitedText(text);
}

TEncoding* TStrings::DefaultEncoding() const { return fDefaultEncoding ? fDefaultEncoding : TEncoding::Default(); }

void TStrings::LoadFromStream(TStream* stream, TEncoding* encoding) {
  if (!stream) throw EArgumentNilException(u"Stream");
  TUpdateBracket updating(*this);
  // Only the part from the current position to the end is loaded.
  Int64 size = stream->GetSize() - stream->GetPosition();
  TBytes buffer;
  if (size > 0) {
    // The limit is the largest 32-bit signed value.
    if (size > 0x7FFFFFFF) throw EReadError();
    buffer.resize(static_cast<size_t>(size));
    stream->ReadBuffer(buffer.data(), size);
  }
  // GetBufferEncoding may replace found, and its result is the number of leading bytes to skip
  // before decoding.
  TEncoding* found = encoding;
  Integer bom = TEncoding::GetBufferEncoding(buffer, found, DefaultEncoding());
  // A detected encoding is remembered so that a later SaveToStream without an argument uses it
  // again; one given by the caller is not recorded.
  if (!encoding) fEncoding = found;
  SetTextStr(found->GetString(buffer.data() + bom, buffer.size() - static_cast<size_t>(bom)));
}

void TStrings::SaveToStream(TStream* stream, TEncoding* encoding) const {
  if (!stream) throw EArgumentNilException(u"Stream");
  // The order is the caller's encoding, then the one remembered from loading, then the default.
  if (!encoding) encoding = fEncoding ? fEncoding : DefaultEncoding();
  if (fWriteBOM) {
    TBytes bom = encoding->GetPreamble();
    if (!bom.empty()) stream->WriteBuffer(bom);
  }
  TBytes bytes = encoding->GetBytes(GetTextStr());
  if (!bytes.empty()) stream->WriteBuffer(bytes);
}

void TStrings::LoadFromFile(const String& fileName, TEncoding* encoding) {
  std::ifstream f(ToPosixPath(fileName), std::ios::binary);
  if (!f) throw EFOpenError(Format(u"Cannot open file \"%s\". %s", {ShownPath(fileName), UTF8ToString(std::strerror(errno))}));
  TBytes bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  if (f.bad()) throw EReadError();
  // Wrapping the bytes in a stream lets files share the encoding detection in LoadFromStream.
  TOwned<TBytesStream> stream(New<TBytesStream>(bytes));
  LoadFromStream(stream.get(), encoding);
}

void TStrings::SaveToFile(const String& fileName, TEncoding* encoding) const {
  TOwned<TMemoryStream> stream(New<TMemoryStream>());
  // The text is encoded in memory before the file is opened, because opening truncates it. An
  // encoding that raises thus leaves the old file as it was.
  SaveToStream(stream.get(), encoding);
  std::ofstream f(ToPosixPath(fileName), std::ios::binary | std::ios::trunc);
  if (!f)
    throw EFCreateError(Format(u"Cannot create file \"%s\". %s", {ShownPath(fileName), UTF8ToString(std::strerror(errno))}));
  f.write(static_cast<const char*>(stream->Memory()), static_cast<std::streamsize>(stream->GetSize()));
  // Closing flushes the buffered data, so the check has to come after it to catch a late write
  // failure.
  f.close();
  if (!f) throw EWriteError();
}

Integer TStrings::CompareStrings(const String& s1, const String& s2) const { return AnsiCompareText(s1, s2); }

// --- TStringList ---

void TStringList::BeforeDestruction() {
  // The handlers are cleared first so that none is called on a list being destroyed.
  OnChange = nullptr;
  OnChanging = nullptr;
  std::vector<TItem> items;
  // The vector is emptied before any object is freed, so a destructor that looks at this list
  // finds no items.
  items.swap(fList);
  if (fOwnsObjects)
    for (TItem& it : items) FreeObj(it.Obj);
  inherited::BeforeDestruction();
}

void TStringList::FreeOwned(TObject* obj) {
  if (fOwnsObjects) FreeObj(obj);
}

String TStringList::Get(Integer index) const {
  if (index < 0 || index >= GetCount()) IndexError(index);
  return fList[static_cast<size_t>(index)].S;
}

void TStringList::Put(Integer index, const String& s) {
  if (fSorted) Error(kSortedListError, 0);
  if (index < 0 || index >= GetCount()) IndexError(index);
  Changing();
  fList[static_cast<size_t>(index)].S = s;
  Changed();
}

TObject* TStringList::GetObject(Integer index) const {
  if (index < 0 || index >= GetCount()) IndexError(index);
  return fList[static_cast<size_t>(index)].Obj;
}

void TStringList::PutObject(Integer index, TObject* obj) {
  if (index < 0 || index >= GetCount()) IndexError(index);
  Changing();
  fList[static_cast<size_t>(index)].Obj = obj;
  Changed();
}

void TStringList::DoSetCapacity(Integer capacity) {
  if (capacity < GetCount()) Error(u"Invalid capacity (%d)", capacity);
  fList.reserve(static_cast<size_t>(capacity));
}

void TStringList::SetUpdateState(bool updating) {
  // Called by BeginUpdate and EndUpdate for the outermost pair, so a whole group of edits yields
  // one notification on each side.
  if (updating) Changing();
  else Changed();
}

void TStringList::Changed() {
  if (UpdateCount() == 0 && OnChange) OnChange(this);
}

void TStringList::Changing() {
  if (UpdateCount() == 0 && OnChanging) OnChanging(this);
}

Integer TStringList::Add(const String& s) { return AddObject(s, nullptr); }

Integer TStringList::AddObject(const String& s, TObject* obj) {
  Integer index;
  // An unsorted list appends and does not check for duplicates. A sorted one takes its index from
  // Find.
  if (!fSorted) {
    index = GetCount();
  } else if (Find(s, index)) {
    // Returns the existing item's index and leaves that item and its object unchanged. With
    // dupAccept the new string goes in front of its equals.
    if (fDuplicates == dupIgnore) return index;
    if (fDuplicates == dupError) Error(kDuplicateString, 0);
  }
  InsertItem(index, s, obj);
  return index;
}

void TStringList::Insert(Integer index, const String& s) {
  // A caller-chosen position could break the order that Find depends on.
  if (fSorted) Error(kSortedListError, 0);
  if (index < 0 || index > GetCount()) IndexError(index);
  InsertItem(index, s, nullptr);
}

// Does no checks of its own: the index must be within 0 to the count, and a sorted list needs the
// index Find returned.
void TStringList::InsertItem(Integer index, const String& s, TObject* obj) {
  Changing();
  fList.insert(fList.begin() + index, TItem{s, obj});
  Changed();
}

void TStringList::Delete(Integer index) {
  if (index < 0 || index >= GetCount()) IndexError(index);
  Changing();
  TObject* obj = fList[static_cast<size_t>(index)].Obj;
  fList.erase(fList.begin() + index);
  // Freed after the item is gone, so the list never holds a pointer to a freed object.
  FreeOwned(obj);
  Changed();
}

void TStringList::Clear() {
  if (fList.empty()) return;
  Changing();
  std::vector<TItem> items;
  // As in BeforeDestruction, the items leave the list before their objects are freed.
  items.swap(fList);
  if (fOwnsObjects)
    for (TItem& it : items) FreeObj(it.Obj);
  Changed();
}

void TStringList::Exchange(Integer index1, Integer index2) {
  if (index1 < 0 || index1 >= GetCount()) IndexError(index1);
  if (index2 < 0 || index2 >= GetCount()) IndexError(index2);
  Changing();
  ExchangeItems(index1, index2);
  Changed();
}

// Swaps strings and objects together without notifying; QuickSort uses it many times within one
// Changing and Changed pair.
void TStringList::ExchangeItems(Integer index1, Integer index2) {
  std::swap(fList[static_cast<size_t>(index1)], fList[static_cast<size_t>(index2)]);
}

Integer TStringList::IndexOf(const String& s) const {
  if (!fSorted) return inherited::IndexOf(s);
  Integer index;
  return Find(s, index) ? index : -1;
}

void TStringList::Assign(const TStrings* source) {
  inherited::Assign(source);
  if (auto* list = dynamic_cast<const TStringList*>(source)) {
    fCaseSensitive = list->fCaseSensitive;
    fUseLocale = list->fUseLocale;
    fDuplicates = list->fDuplicates;
    fSorted = list->fSorted;
  }
}

// Binary search, valid only while the items are ordered by CompareStrings. Without a match, index
// is where s has to be inserted, from 0 to the count.
bool TStringList::Find(const String& s, Integer& index) const {
  bool found = false;
  Integer l = 0, h = GetCount() - 1;
  while (l <= h) {
    Integer i = l + (h - l) / 2;
    Integer c = CompareStrings(fList[static_cast<size_t>(i)].S, s);
    if (c < 0) {
      l = i + 1;
    } else {
      h = i - 1;
      if (c == 0) {
        found = true;
        // h is already below i, so this ends the search at the match. With dupAccept the search
        // goes on to the left and yields the first equal item: for b in b, b, b it probes 1, then
        // 0, and returns 0.
        if (fDuplicates != dupAccept) l = i;
      }
    }
  }
  index = l;
  return found;
}

namespace {
// Uses the list's own comparison, so Sort produces the order that Find expects.
Integer CompareByList(TStringList* list, Integer index1, Integer index2) {
  return list->CompareStrings(list->Strings(index1), list->Strings(index2));
}
}  // namespace

void TStringList::Sort() { CustomSort(&CompareByList); }

void TStringList::CustomSort(TStringListSortCompare compare) {
  if (!compare) throw EArgumentNilException(u"Compare");
  if (GetCount() <= 1) return;
  Changing();
  QuickSort(0, GetCount() - 1, compare);
  Changed();
}

void TStringList::QuickSort(Integer l, Integer r, TStringListSortCompare compare) {
  while (l < r) {
    // p is the pivot's index, not a copy of its string, because compare takes indexes. The bounds
    // in the two scans below keep i and j within l and r even if compare gives inconsistent
    // answers.
    Integer i = l, j = r, p = l + (r - l) / 2;
    while (i <= j) {
      while (i < r && compare(this, i, p) < 0) ++i;
      while (j > l && compare(this, j, p) > 0) --j;
      if (i <= j) {
        if (i != j) ExchangeItems(i, j);
        // The swap may have moved the pivot item, so p follows it to its new place.
        if (p == i) p = j;
        else if (p == j) p = i;
        ++i;
        --j;
      }
    }
    // Recurse into the smaller part so the depth stays logarithmic.
    if (j - l < r - i) {
      if (l < j) QuickSort(l, j, compare);
      // The larger part is handled by the next round of the loop instead of a call.
      l = i;
    } else {
      if (i < r) QuickSort(i, r, compare);
      r = j;
    }
  }
}

void TStringList::SetSorted(bool sorted) {
  if (fSorted == sorted) return;
  // Items are ordered before the flag is set, because Find relies on the order once fSorted is
  // true. Turning sorting off leaves the items where they are.
  if (sorted) Sort();
  fSorted = sorted;
}

void TStringList::SetCaseSensitive(bool b) {
  if (fCaseSensitive == b) return;
  // Set before Sort, which compares through this flag. The new rule can change the order, for
  // example of a and B, and Find would then miss items.
  fCaseSensitive = b;
  if (fSorted) Sort();
}

void TStringList::SetUseLocale(bool b) {
  if (fUseLocale == b) return;
  fUseLocale = b;
  if (fSorted) Sort();
}

// Sorting, Find and the linear IndexOf all use this one rule, so the setters of both flags sort a
// sorted list again.
Integer TStringList::CompareStrings(const String& s1, const String& s2) const {
  if (fUseLocale) return fCaseSensitive ? AnsiCompareStr(s1, s2) : AnsiCompareText(s1, s2);
  return fCaseSensitive ? CompareStr(s1, s2) : CompareText(s1, s2);
}
