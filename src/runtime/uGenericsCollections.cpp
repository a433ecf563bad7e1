#include "runtime/uGenericsCollections.h"

#include "runtime/iZOZSystem.h"
#include "sys/system/QuickSort.h"
#include "sys/system/Strings.h"

PM_CLASS_IMPL(TPmListString)
PM_CLASS_IMPL(TPmThreadGuarded)
PM_CLASS_IMPL(TPmStringItems)

namespace {
const char16_t* const SDuplicateItem = u"Pokus o přidání duplicitní položky do %s<%s> seznamu.";
const char16_t* const SLockedRelease = u"Pokus o uvolnění zamknutého %s<%s> seznamu.";
const char16_t* const SChangeDuringIteration =
    u"Nelze měnit položky v průběhu iterace.\r\nBylo nalezeno problematické místo v programu.\r\n\r\n"
    u"Prosím zavolejte na zákaznickou podporu a sdělte jí, při jaké operaci došlo k této chybě.\r\n\r\n"
    u"Zobrazení této chyby souvisí s úpravou provedenou v Bug (id=69133), která zabezpečuje konzistenci dat "
    u"průběhu iterace.";
}  // namespace

namespace pm_collections {
void AssertionFailed(const String& msg, int line) { AssertFailed(msg, "uGenericsCollections", line); }
void RaiseChangeDuringIteration(int line) { AssertionFailed(SChangeDuringIteration, line); }
void RaiseNotImplemented() { throw ENotImplemented(u"not implemented"); }
}  // namespace pm_collections

// --- TPmThreadGuarded ---

void TPmThreadGuarded::EnterLock() {
  fLock.Enter();
  ++fDepth;
}

void TPmThreadGuarded::LeaveLock() {
  --fDepth;
  fLock.Leave();
}

Integer TPmThreadGuarded::_Release() {
  if (RefCount() == 1 && !Destroying()) {
    if (!fLock.TryEnter())
      throw ENRLGenericsCollectionsException(ZOZSystem::Format(SLockedRelease, {GenericName(), ElementTypeName()}));
    ++fDepth;  // held through the destruction
  }
  return inherited::_Release();
}

void TPmThreadGuarded::BeforeDestruction() {
  auto leaveAll = [this] {
    while (fDepth > 0) LeaveLock();
  };
  try {
    DropInnerList();
  } catch (...) {
    leaveAll();
    throw;
  }
  leaveAll();
  inherited::BeforeDestruction();
}

void TPmThreadGuarded::RaiseDuplicate() const {
  throw ENRLGenericsCollectionsException(ZOZSystem::Format(SDuplicateItem, {GenericName(), ElementTypeName()}));
}

// --- TPmStringItems ---

namespace {
[[noreturn]] void RaiseSortedListError() { throw EStringListError(u"Operation not allowed on sorted list"); }
}  // namespace

void TPmStringItems::CheckIndex(Integer index) const {
  if (index < 0 || index >= Count()) throw EStringListError(u"List index out of bounds (" + IntToStr(index) + u")");
}

void TPmStringItems::Changing() {
  if (fUpdateCount == 0 && OnChanging) OnChanging(this);
}

void TPmStringItems::Changed() {
  if (fUpdateCount == 0 && OnChange) OnChange(this);
}

void TPmStringItems::BeginUpdate() {
  if (fUpdateCount == 0) Changing();
  ++fUpdateCount;
}

void TPmStringItems::EndUpdate() {
  if (fUpdateCount <= 0) return;
  --fUpdateCount;
  if (fUpdateCount == 0) Changed();
}

const String& TPmStringItems::Get(Integer index) const {
  CheckIndex(index);
  return fItems[index].Str;
}

void TPmStringItems::Put(Integer index, const String& s) {
  if (fSorted) RaiseSortedListError();
  CheckIndex(index);
  Changing();
  fItems[index].Str = s;
  Changed();
}

NativeInt TPmStringItems::GetSlot(Integer index) const {
  CheckIndex(index);
  return fItems[index].Slot;
}

void TPmStringItems::PutSlot(Integer index, NativeInt slot) {
  CheckIndex(index);
  fItems[index].Slot = slot;
}

Integer TPmStringItems::AddSlot(const String& s, NativeInt slot, bool* added) {
  if (added) *added = true;
  Integer index = Count();
  if (fSorted && Find(s, index)) {
    if (fDuplicates == dupIgnore) {
      if (added) *added = false;
      return index;
    }
    if (fDuplicates == dupError) throw EStringListError(u"String list does not allow duplicates");
  }
  Changing();
  fItems.insert(fItems.begin() + index, TItem{s, slot});
  Changed();
  return index;
}

void TPmStringItems::InsertSlot(Integer index, const String& s, NativeInt slot) {
  if (fSorted) RaiseSortedListError();
  if (index < 0 || index > Count()) throw EStringListError(u"List index out of bounds (" + IntToStr(index) + u")");
  Changing();
  fItems.insert(fItems.begin() + index, TItem{s, slot});
  Changed();
}

void TPmStringItems::Delete(Integer index) {
  CheckIndex(index);
  Changing();
  fItems.erase(fItems.begin() + index);
  Changed();
}

void TPmStringItems::Clear() {
  if (fItems.empty()) return;
  Changing();
  fItems.clear();
  fItems.shrink_to_fit();
  Changed();
}

void TPmStringItems::Exchange(Integer index1, Integer index2) {
  CheckIndex(index1);
  CheckIndex(index2);
  Changing();
  std::swap(fItems[index1], fItems[index2]);
  Changed();
}

void TPmStringItems::Move(Integer curIndex, Integer newIndex) {
  if (curIndex == newIndex) return;
  CheckIndex(curIndex);
  if (fSorted) RaiseSortedListError();
  CheckIndex(newIndex);
  Changing();
  TItem item = std::move(fItems[curIndex]);
  fItems.erase(fItems.begin() + curIndex);
  fItems.insert(fItems.begin() + newIndex, std::move(item));
  Changed();
}

Integer TPmStringItems::CompareStrings(const String& a, const String& b) const {
  return fCaseSensitive ? CompareStr(a, b) : CompareText(a, b);
}

bool TPmStringItems::Find(const String& s, Integer& index) const {
  Integer lo = 0, hi = Count() - 1;
  bool found = false;
  while (lo <= hi) {
    Integer mid = lo + (hi - lo) / 2;
    Integer c = CompareStrings(fItems[mid].Str, s);
    if (c < 0) {
      lo = mid + 1;
    } else {
      hi = mid - 1;
      if (c == 0) {
        found = true;
        if (fDuplicates != dupAccept) lo = mid;
      }
    }
  }
  index = lo;
  return found;
}

Integer TPmStringItems::IndexOf(const String& s) const {
  if (fSorted) {
    Integer i;
    return Find(s, i) ? i : -1;
  }
  for (Integer i = 0; i < Count(); ++i)
    if (CompareStrings(fItems[i].Str, s) == 0) return i;
  return -1;
}

Integer TPmStringItems::IndexOfName(const String& name) const {
  for (Integer i = 0; i < Count(); ++i) {
    size_t p = fItems[i].Str.find(NameValueSeparator);
    if (p != String::npos && CompareStrings(fItems[i].Str.substr(0, p), name) == 0) return i;
  }
  return -1;
}

void TPmStringItems::CustomSort(const std::function<Integer(Integer, Integer)>& compare) {
  if (Count() < 2) return;
  Changing();
  auto exch = [this](Integer i, Integer j) { std::swap(fItems[i], fItems[j]); };
  QuickSortPositions(0, Count() - 1, compare, exch);
  Changed();
}

void TPmStringItems::Sort() {
  CustomSort([this](Integer i, Integer j) { return CompareStrings(fItems[i].Str, fItems[j].Str); });
}

void TPmStringItems::SetSorted(bool value) {
  if (value == fSorted) return;
  if (value) Sort();
  fSorted = value;
}

void TPmStringItems::SetCaseSensitive(bool value) {
  if (value == fCaseSensitive) return;
  fCaseSensitive = value;
  if (fSorted) Sort();
}

void TPmStringItems::SetCapacity(Integer value) {
  if (value < Count()) throw EStringListError(u"List capacity out of bounds (" + IntToStr(value) + u")");
  fItems.reserve(value);
}

String TPmStringItems::GetName(Integer index) const {
  const String& s = Get(index);
  size_t p = s.find(NameValueSeparator);
  return p == String::npos ? String() : s.substr(0, p);
}

String TPmStringItems::GetValue(const String& name) const {
  Integer i = IndexOfName(name);
  return i < 0 ? String() : GetValueFromIndex(i);
}

String TPmStringItems::GetValueFromIndex(Integer index) const {
  if (index < 0) return String();
  const String& s = Get(index);
  size_t p = s.find(NameValueSeparator);
  return p == String::npos ? String() : s.substr(p + 1);
}

void TPmStringItems::SetValueFromIndex(Integer index, const String& value) {
  if (value.empty()) {
    Delete(index);
    return;
  }
  String name = GetName(index);
  fItems[index].Str = name + NameValueSeparator + value;
}

String TPmStringItems::GetDelimitedText() const {
  if (Count() == 1 && fItems[0].Str.empty()) return String(2, QuoteChar);
  String r;
  for (Integer i = 0; i < Count(); ++i) {
    const String& s = fItems[i].Str;
    bool quote = false;
    for (Char c : s) {
      if (c == QuoteChar || c == Delimiter || (!StrictDelimiter && c <= u' ')) {
        quote = true;
        break;
      }
    }
    if (i > 0) r += Delimiter;
    r += quote ? AnsiQuotedStr(s, QuoteChar) : s;
  }
  return r;
}

void TPmStringItems::SetDelimitedText(const String& value) {
  BeginUpdate();
  struct TEnd {
    TPmStringItems* self;
    ~TEnd() { self->EndUpdate(); }
  } end{this};
  Clear();
  const size_t n = value.size();
  size_t p = 0;
  // A NUL is an ordinary blank here, so strings that hold one read back whole.
  auto isBlank = [&](size_t i) { return !StrictDelimiter && i < n && value[i] <= u' '; };
  while (isBlank(p)) ++p;
  while (p < n) {
    String s;
    if (value[p] == QuoteChar) {
      // The quoted string: a doubled quote stands for one; no closing quote takes the rest.
      ++p;
      while (p < n) {
        if (value[p] == QuoteChar) {
          if (p + 1 < n && value[p + 1] == QuoteChar) {
            s += QuoteChar;
            p += 2;
            continue;
          }
          ++p;
          break;
        }
        s += value[p++];
      }
    } else {
      size_t start = p;
      while (p < n && value[p] != Delimiter && (StrictDelimiter || value[p] > u' ')) ++p;
      s = value.substr(start, p - start);
    }
    AddSlot(s, 0);
    while (isBlank(p)) ++p;
    if (p < n && value[p] == Delimiter) {
      if (p + 1 >= n) AddSlot(String(), 0);
      do {
        ++p;
      } while (isBlank(p));
    }
  }
}

String TPmStringItems::GetCommaText() const {
  TPmStringItems* self = const_cast<TPmStringItems*>(this);
  Char d = Delimiter, q = QuoteChar;
  bool strict = StrictDelimiter;
  self->Delimiter = u',';
  self->QuoteChar = u'"';
  self->StrictDelimiter = false;
  String r = GetDelimitedText();
  self->Delimiter = d;
  self->QuoteChar = q;
  self->StrictDelimiter = strict;
  return r;
}

void TPmStringItems::SetCommaText(const String& value) {
  Char d = Delimiter, q = QuoteChar;
  bool strict = StrictDelimiter;
  Delimiter = u',';
  QuoteChar = u'"';
  StrictDelimiter = false;
  try {
    SetDelimitedText(value);
  } catch (...) {
    Delimiter = d;
    QuoteChar = q;
    StrictDelimiter = strict;
    throw;
  }
  Delimiter = d;
  QuoteChar = q;
  StrictDelimiter = strict;
}

String TPmStringItems::GetText() const {
  String r;
  for (const TItem& item : fItems) r += item.Str + LineBreak;
  return r;
}

void TPmStringItems::SetText(const String& value) {
  BeginUpdate();
  struct TEnd {
    TPmStringItems* self;
    ~TEnd() { self->EndUpdate(); }
  } end{this};
  Clear();
  const size_t n = value.size();
  size_t p = 0;
  if (LineBreak == u"\r\n" || LineBreak.empty()) {
    // The default break also splits at a lone CR or LF.
    while (p < n) {
      size_t start = p;
      while (p < n && value[p] != u'\r' && value[p] != u'\n') ++p;
      AddSlot(value.substr(start, p - start), 0);
      if (p < n && value[p] == u'\r') ++p;
      if (p < n && value[p] == u'\n') ++p;
    }
  } else {
    while (p < n) {
      size_t q = value.find(LineBreak, p);
      if (q == String::npos) q = n;
      AddSlot(value.substr(p, q - p), 0);
      p = q == n ? n : q + LineBreak.size();
    }
  }
}

void TPmStringItems::LoadFromStream(TStream* stream) {
  Int64 size = stream->GetSize() - stream->GetPosition();
  std::string bytes;
  if (size > 0) {
    bytes.resize(static_cast<size_t>(size));
    bytes.resize(static_cast<size_t>(stream->Read(bytes.data(), size)));
  }
  String text;
  auto starts = [&](const char* bom, size_t n) { return bytes.size() >= n && bytes.compare(0, n, bom, n) == 0; };
  if (starts("\xEF\xBB\xBF", 3)) {
    text = UTF8ToString(std::string_view(bytes).substr(3));
  } else if (starts("\xFF\xFE", 2) || starts("\xFE\xFF", 2)) {
    bool big = bytes[0] == '\xFE';
    size_t units = (bytes.size() - 2) / 2;  // an odd last byte is dropped
    text.resize(units);
    for (size_t i = 0; i < units; ++i) {
      auto lo = static_cast<uint8_t>(bytes[2 + 2 * i + (big ? 1 : 0)]);
      auto hi = static_cast<uint8_t>(bytes[2 + 2 * i + (big ? 0 : 1)]);
      text[i] = static_cast<Char>(lo | (hi << 8));
    }
  } else {
    text = AnsiToString(bytes);
  }
  SetText(text);
}

void TPmStringItems::SaveToStream(TStream* stream) const {
  AnsiString bytes = StringToAnsi(GetText());
  stream->WriteBuffer(bytes.data(), static_cast<Int64>(bytes.size()));
}
