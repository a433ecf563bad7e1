#include "persistence/XmlDom.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <exception>
#include <mutex>
#include <sys/mman.h>
#include <unistd.h>
#include <new>
#include <unordered_map>
#if defined(__SSE2__)
#include <emmintrin.h>
#include <immintrin.h>
#endif

#include "persistence/ExpatApi.h"
#include "persistence/uXMLTree.h"
#include "sys/system/Format.h"
#include "sys/system/Streams.h"
#include "sys/system/Strings.h"
#include "sys/system/ScopeExit.h"

PM_CLASS_IMPL(EDOMParseError)
PM_CLASS_IMPL(EDOMError)

// --- The document's store ---

// A name record: every node of one type, name and namespace shares it.
struct TDomName {
  String Name;
  const String* URI;
  TDomDocument* Owner;
  TDomNodeType Type;
  bool Null;
  bool Prefixed;
  bool Declares;  // begins with "xmlns"
  const TDomName* Next = nullptr;  // the same name with another type or namespace
  // An ASCII name of up to 15 characters as its bytes (zero after it), to be found by the
  // bytes of a tag; RawLength 0 for any other name.
  uint8_t RawLength = 0;
  char Raw[16] = {};
};

// A value: its name record and length, then its characters.
struct TDomText {
  const TDomName* Name;
  uint32_t Length;
  static constexpr size_t kHead = sizeof(const TDomName*) + sizeof(uint32_t);
  const char16_t* Chars() const { return reinterpret_cast<const char16_t*>(reinterpret_cast<const char*>(this) + kHead); }
  char16_t* Chars() { return reinterpret_cast<char16_t*>(reinterpret_cast<char*>(this) + kHead); }
  static size_t Bytes(size_t aLength) { return kHead + aLength * sizeof(char16_t); }
};

// Children that lie one after another in the store, the first of them at index Start.
struct TDomRun {
  TDomNode* First;
  uint64_t Start;
};

// Children (with the name record and the attribute list of their node) or attributes
// (without either): the count and room, then the nodes. Children loaded one after another
// in the store (empty elements, mostly) are held as runs of them instead, without a word
// for each; such a list becomes one of nodes before it changes.
struct TDomList {
  const TDomName* Name;
  TDomList* Attributes;
  uint32_t Count;
  uint32_t Capacity;  // nodes; with kRuns, the number of runs
  static constexpr uint32_t kRuns = 0x80000000u, kMaxItems = kRuns - 1;
  bool HasRuns() const { return Capacity & kRuns; }
  uint32_t RunCount() const { return Capacity & kMaxItems; }
  TDomNode** Items() { return reinterpret_cast<TDomNode**>(this + 1); }
  TDomRun* Runs() { return reinterpret_cast<TDomRun*>(this + 1); }
  [[gnu::always_inline]] TDomNode* At(uint32_t i) { return HasRuns() ? RunItem(i) : Items()[i]; }
  TDomNode* RunItem(uint32_t i) {
    const TDomRun* r = Runs();
    size_t lo = 0, hi = RunCount();
    while (hi - lo > 1) {
      size_t mid = (lo + hi) / 2;
      if (r[mid].Start <= i) lo = mid;
      else hi = mid;
    }
    return r[lo].First + (i - r[lo].Start);
  }
  static size_t Bytes(size_t aCapacity) { return sizeof(TDomList) + aCapacity * sizeof(TDomNode*); }
  static size_t RunBytes(size_t aRuns) { return sizeof(TDomList) + aRuns * sizeof(TDomRun); }
  size_t Size() const { return HasRuns() ? RunBytes(RunCount()) : Bytes(Capacity); }
};

// Five million empty elements must stay within ten times their document's size.
static_assert(sizeof(TDomNode) == 3 * sizeof(void*));

namespace {
bool HasNullValue(TDomNodeType t) {
  return t == ntElement || t == ntDocument || t == ntDocType || t == ntEntityRef || t == ntDocFragment;
}
}  // namespace

// The nodes, lists and texts, and the names all nodes share.
struct TDomDocument::TStore : TXmlStore {
  std::deque<TDomName> Names;
  std::unordered_map<std::u16string_view, TDomName*> NameIndex;
  std::deque<String> URIs;
  std::unordered_map<std::u16string_view, const String*> URIIndex;
};

const String* TDomDocument::URI(std::u16string_view aURI) {
  auto it = fStore->URIIndex.find(aURI);
  if (it != fStore->URIIndex.end()) return it->second;
  const String* s = &fStore->URIs.emplace_back(aURI);
  fStore->URIIndex.emplace(std::u16string_view(*s), s);
  return s;
}

const TDomName* TDomDocument::Name(TDomNodeType aType, std::u16string_view aName, const String* aURI) {
  auto it = fStore->NameIndex.find(aName);
  TDomName* first = it == fStore->NameIndex.end() ? nullptr : it->second;
  for (const TDomName* n = first; n; n = n->Next)
    if (n->Type == aType && n->URI == aURI) return n;
  TDomName& n = fStore->Names.emplace_back(TDomName{String(aName), aURI, this, aType, HasNullValue(aType),
                                                    aName.find(u':') != std::u16string_view::npos,
                                                    aName.substr(0, 5) == u"xmlns"});
  if (aName.size() < 16 && std::all_of(aName.begin(), aName.end(), [](char16_t c) { return c != 0 && c < 0x80; })) {
    std::copy(aName.begin(), aName.end(), n.Raw);
    n.RawLength = static_cast<uint8_t>(aName.size());
  }
  if (first) {
    n.Next = first->Next;
    first->Next = &n;
  } else {
    fStore->NameIndex.emplace(std::u16string_view(n.Name), &n);
  }
  return &n;
}

TDomNode* TDomDocument::NewNode(TDomNodeType aType, std::u16string_view aName) {
  return NewNode(Name(aType, aName, &fStore->URIs.front()));
}

// Inlined where the parser takes a node for each element and text.
[[gnu::always_inline]] inline TDomNode* TDomDocument::NewNode(const TDomName* aName) {
  return new (fStore->Alloc(sizeof(TDomNode))) TDomNode(aName);
}

void TDomDocument::FreeNode(TDomNode* n) {
  if (TDomList* l = n->Children()) {
    if (l->Attributes) FreeList(l->Attributes);
    FreeList(l);
  } else {
    FreeText(n->ValueBlock());
  }
  n->~TDomNode();
  fStore->Release(n, sizeof(TDomNode));
}

TDomText* TDomDocument::NewText(const TDomName* aName, std::u16string_view aText) {
  if (aText.empty()) return nullptr;
  if (aText.size() > UINT32_MAX) throw EOutOfMemory();
  auto* t = static_cast<TDomText*>(fStore->Alloc(TDomText::Bytes(aText.size())));
  t->Name = aName;
  t->Length = static_cast<uint32_t>(aText.size());
  std::copy(aText.begin(), aText.end(), t->Chars());
  return t;
}

void TDomDocument::FreeText(TDomText* t) {
  if (t) fStore->Release(t, TDomText::Bytes(t->Length));
}

// Inlined where the parser closes an element.
[[gnu::always_inline]] inline TDomList* TDomDocument::NewList(uint32_t aCapacity, const TDomName* aName) {
  auto* l = static_cast<TDomList*>(fStore->Alloc(TDomList::Bytes(aCapacity)));
  l->Name = aName;
  l->Attributes = nullptr;
  l->Count = 0;
  l->Capacity = aCapacity;
  return l;
}

void TDomDocument::FreeList(TDomList* l) { fStore->Release(l, l->Size()); }

void TDomDocument::Unrun(TDomList*& l) {
  if (!l || !l->HasRuns()) return;
  TDomList* p = NewList(l->Count, l->Name);
  p->Attributes = l->Attributes;
  TDomNode** items = p->Items();
  const TDomRun* r = l->Runs();
  for (uint32_t k = 0, n = l->RunCount(); k < n; ++k) {
    uint64_t end = k + 1 < n ? r[k + 1].Start : l->Count;
    for (uint64_t i = r[k].Start; i < end; ++i) items[i] = r[k].First + (i - r[k].Start);
  }
  p->Count = l->Count;
  FreeList(l);
  l = p;
}

void TDomDocument::ListInsert(TDomList*& l, uint32_t at, TDomNode* node, const TDomName* aName) {
  Unrun(l);
  if (!l || l->Count == l->Capacity) {
    uint32_t count = l ? l->Count : 0;
    if (count >= TDomList::kMaxItems) throw EOutOfMemory();
    TDomList* grown = NewList(count < 2 ? 4 : std::min(count * 2, TDomList::kMaxItems), l ? l->Name : aName);
    if (l) {
      std::copy(l->Items(), l->Items() + count, grown->Items());
      grown->Count = count;
      grown->Attributes = l->Attributes;
      FreeList(l);
    }
    l = grown;
  }
  TDomNode** items = l->Items();
  std::copy_backward(items + at, items + l->Count, items + l->Count + 1);
  items[at] = node;
  ++l->Count;
}

// An element without a block takes an empty children list to hold its attributes.
TDomList*& TDomDocument::AttributesOf(TDomNode* e) {
  TDomList* l = e->Children();
  if (!l) {
    l = NewList(0, e->NameRecord());
    e->SetBlock(l);
  }
  return l->Attributes;
}

size_t TDomDocument::StoreSize() const {
  size_t n = fStore->Bytes();
  for (const TDomName& name : fStore->Names) n += sizeof(TDomName) + name.Name.capacity() * sizeof(Char);
  return n;
}

// --- Nodes ---

TDomNodeType TDomNode::NodeType() const { return NameRecord()->Type; }
const String& TDomNode::NodeName() const { return NameRecord()->Name; }
const String& TDomNode::NamespaceURI() const { return *NameRecord()->URI; }
bool TDomNode::IsNullValue() const { return NameRecord()->Null; }
TDomDocument* TDomNode::OwnerDocument() const { return NameRecord()->Owner; }

void TDomNode::SetNameRecord(const TDomName* aName) {
  if (void* b = Block())
    *static_cast<const TDomName**>(b) = aName;
  else
    fBody = reinterpret_cast<uintptr_t>(aName) | 1;
}

void TDomNode::SetBlock(void* aBlock) {
  fBody = aBlock ? reinterpret_cast<uintptr_t>(aBlock) : reinterpret_cast<uintptr_t>(NameRecord()) | 1;
}

TDomList* TDomNode::Attributes() const {
  TDomList* l = Children();
  return l ? l->Attributes : nullptr;
}

std::u16string_view TDomNode::Value() const {
  TDomText* t = ValueBlock();
  return t ? std::u16string_view(t->Chars(), t->Length) : std::u16string_view();
}

void TDomNode::SetNamespaceURI(const String& aURI) {
  TDomDocument* d = OwnerDocument();
  SetNameRecord(d->Name(NodeType(), NodeName(), d->URI(aURI)));
}

void TDomNode::Release() {
  if (--fRefs > 0) return;
  TDomDocument* d = OwnerDocument();
  // Without recursion: a deep tree must not exhaust the stack.
  std::vector<TDomNode*> work{this};
  while (!work.empty()) {
    TDomNode* n = work.back();
    work.pop_back();
    for (TDomList* list : {n->Children(), n->Attributes()})
      if (list)
        for (uint32_t i = 0; i < list->Count; ++i) {
          TDomNode* c = list->At(i);
          c->fParent = nullptr;
          if (--c->fRefs == 0) work.push_back(c);
        }
    d->FreeNode(n);
  }
}

String TDomNode::Prefix() const {
  size_t p = NodeName().find(u':');
  return p == String::npos ? String() : NodeName().substr(0, p);
}

String TDomNode::LocalName() const {
  size_t p = NodeName().find(u':');
  return p == String::npos ? NodeName() : NodeName().substr(p + 1);
}

void TDomNode::SetNodeValue(const String& aValue) {
  if (IsNullValue()) {
    if (NodeType() == ntElement) SetText(aValue);
    return;
  }
  TDomText* old = ValueBlock();
  SetBlock(OwnerDocument()->NewText(NameRecord(), aValue));
  OwnerDocument()->FreeText(old);
}

Integer TDomNode::ChildCount() const {
  TDomList* l = Children();
  return l ? static_cast<Integer>(l->Count) : 0;
}

TDomNode* TDomNode::Child(Integer aIndex) const {
  if (aIndex < 0 || aIndex >= ChildCount()) RaiseListIndexError(aIndex);
  return Children()->At(static_cast<uint32_t>(aIndex));
}

TDomNode* TDomNode::FirstChild() const { return HasChildNodes() ? Children()->At(0) : nullptr; }

TDomNode* TDomNode::LastChild() const { return HasChildNodes() ? Children()->At(Children()->Count - 1) : nullptr; }

TDomNode* TDomNode::NextSibling() const {
  if (!fParent || NodeType() == ntAttribute) return nullptr;
  TDomList* l = fParent->Children();
  return fIndex + 1 < l->Count ? l->At(fIndex + 1) : nullptr;
}

TDomNode* TDomNode::PreviousSibling() const {
  if (!fParent || NodeType() == ntAttribute || fIndex == 0) return nullptr;
  return fParent->Children()->At(fIndex - 1);
}

void TDomNode::Detach(TDomNode* n) {
  TDomList* l = n->NodeType() == ntAttribute ? Attributes() : Children();
  if (l && l->HasRuns()) {  // only children
    OwnerDocument()->Unrun(l);
    SetBlock(l);
  }
  uint32_t i = n->fIndex;
  PM_ASSERT(l && i < l->Count && l->Items()[i] == n);
  TDomNode** items = l->Items();
  std::copy(items + i + 1, items + l->Count, items + i);
  --l->Count;
  for (uint32_t k = i; k < l->Count; ++k) items[k]->fIndex = k;
  n->fParent = nullptr;
}

void TDomNode::InsertBefore(TDomNode* aNode, TDomNode* aRef) {
  PM_ASSERT(aNode != nullptr && aNode->NodeType() != ntAttribute && aNode->NodeType() != ntDocument);
  PM_ASSERT(IsNullValue(), u"The node holds no children");
  PM_ASSERT(aRef == nullptr || aRef->fParent == this);
  PM_ASSERT(aNode->OwnerDocument() == OwnerDocument(), u"The node belongs to another document");
  for (const TDomNode* p = this; p; p = p->fParent) PM_ASSERT(p != aNode, u"A node cannot contain itself");
  if (aNode == aRef) return;
  // A node that stands somewhere brings its list's reference along.
  if (aNode->fParent)
    aNode->fParent->Detach(aNode);
  else
    aNode->AddRef();
  TDomList* l = Children();
  uint32_t at = aRef ? aRef->fIndex : (l ? l->Count : 0);
  {
    TScopeExit undo([&] { aNode->Release(); });
    OwnerDocument()->ListInsert(l, at, aNode, NameRecord());
    undo.Dismiss();
  }
  SetBlock(l);
  aNode->fParent = this;
  for (uint32_t k = at; k < l->Count; ++k) l->Items()[k]->fIndex = k;
}

void TDomNode::RemoveChild(TDomNode* aNode) {
  PM_ASSERT(aNode != nullptr && aNode->fParent == this && aNode->NodeType() != ntAttribute);
  Detach(aNode);
  aNode->Release();
}

void TDomNode::ReplaceChild(TDomNode* aNewNode, TDomNode* aOldNode) {
  PM_ASSERT(aOldNode != nullptr && aOldNode->fParent == this);
  if (aNewNode == aOldNode) return;
  InsertBefore(aNewNode, aOldNode);
  RemoveChild(aOldNode);
}

Integer TDomNode::AttributeCount() const {
  TDomList* l = Attributes();
  return l ? static_cast<Integer>(l->Count) : 0;
}

TDomNode* TDomNode::Attribute(Integer aIndex) const {
  if (aIndex < 0 || aIndex >= AttributeCount()) RaiseListIndexError(aIndex);
  return Attributes()->Items()[aIndex];
}

TDomNode* TDomNode::FindAttribute(std::u16string_view aName) const {
  TDomList* l = Attributes();
  for (uint32_t i = 0; l && i < l->Count; ++i)
    if (l->Items()[i]->NodeName() == aName) return l->Items()[i];
  return nullptr;
}

void TDomNode::SetAttributeNode(TDomNode* aAttr) {
  PM_ASSERT(NodeType() == ntElement && aAttr != nullptr && aAttr->NodeType() == ntAttribute);
  PM_ASSERT(aAttr->OwnerDocument() == OwnerDocument(), u"The node belongs to another document");
  if (aAttr->fParent == this) return;
  PM_ASSERT(aAttr->fParent == nullptr, u"The attribute belongs to another element");
  if (TDomNode* old = FindAttribute(aAttr->NodeName())) {
    aAttr->AddRef();
    uint32_t i = old->fIndex;
    old->fParent = nullptr;
    old->Release();
    Attributes()->Items()[i] = aAttr;
    aAttr->fIndex = i;
  } else {
    TDomList*& l = OwnerDocument()->AttributesOf(this);
    uint32_t at = l ? l->Count : 0;
    OwnerDocument()->ListInsert(l, at, aAttr, nullptr);
    aAttr->AddRef();
    aAttr->fIndex = at;
  }
  aAttr->fParent = this;
}

void TDomNode::SetAttribute(const String& aName, const String& aValue) {
  if (TDomNode* a = FindAttribute(aName)) {
    a->SetNodeValue(aValue);
    return;
  }
  TDomNodeRef a(OwnerDocument()->CreateNode(aName, ntAttribute, aValue));
  SetAttributeNode(a.get());
}

String TDomNode::Text() const {
  if (!IsNullValue()) return NodeValue();
  String r;
  for (Integer i = 0; i < ChildCount(); ++i) {
    const TDomNode* c = Child(i);
    if (c->NodeType() == ntText || c->NodeType() == ntCData) r += c->Value();
  }
  return r;
}

void TDomNode::SetText(const String& aText) {
  if (!IsNullValue()) {
    SetNodeValue(aText);
    return;
  }
  while (HasChildNodes()) RemoveChild(LastChild());
  AppendChild(OwnerDocument()->CreateNode(aText, ntText, String()));
}

bool TDomNode::LookupNamespaceURI(const String& aPrefix, String& aURI) const {
  if (aPrefix == u"xml") {
    aURI = u"http://www.w3.org/XML/1998/namespace";
    return true;
  }
  String attr = aPrefix.empty() ? String(u"xmlns") : u"xmlns:" + aPrefix;
  for (const TDomNode* n = this; n && n->NodeType() == ntElement; n = n->fParent) {
    if (const TDomNode* a = n->FindAttribute(attr)) {
      aURI = a->NodeValue();
      return true;
    }
    if (!n->NamespaceURI().empty() && n->Prefix() == aPrefix) {
      aURI = n->NamespaceURI();
      return true;
    }
  }
  aURI.clear();
  return false;
}

TDomNode* TDomNode::AddChild(const String& aName) {
  String uri;
  size_t p = aName.find(u':');
  LookupNamespaceURI(p == String::npos ? String() : aName.substr(0, p), uri);
  return AddChild(aName, uri);
}

TDomNode* TDomNode::AddChild(const String& aName, const String& aNamespaceURI) {
  TDomNode* e = OwnerDocument()->CreateElement(aName, aNamespaceURI);
  AppendChild(e);
  return e;
}

// --- Parsing ---

namespace {
// Names are short: a loop beats a call.
bool SameChars(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i]) return false;
  return true;
}

bool IsXmlBlank(std::u16string_view s) {
  for (Char c : s)
    if (c != u' ' && c != u'\t' && c != u'\r' && c != u'\n') return false;
  return true;
}

std::u16string_view ViewX(const XML_Char* s) {
  return s ? std::u16string_view(reinterpret_cast<const char16_t*>(s)) : std::u16string_view();
}

String FromX(const XML_Char* s) { return String(ViewX(s)); }

// A reference in content that expat has read (s at its '&', the ';' before e): the
// character it stands for, written at out; the end of the output and, in aNext, of the
// reference.
char16_t* DecodeReference(const unsigned char* s, const unsigned char* e, char16_t* out, const unsigned char*& aNext) {
  const auto* semi = static_cast<const unsigned char*>(std::memchr(s, ';', static_cast<size_t>(e - s)));
  if (!semi) {  // not from expat: taken as it stands
    aNext = s + 1;
    *out = u'&';
    return out + 1;
  }
  aNext = semi + 1;
  std::string_view name(reinterpret_cast<const char*>(s + 1), static_cast<size_t>(semi - s - 1));
  char32_t c = 0;
  if (!name.empty() && name[0] == '#') {
    bool hex = name.size() > 1 && name[1] == 'x';
    for (char d : name.substr(hex ? 2 : 1)) {
      unsigned v = d <= '9' ? static_cast<unsigned>(d - '0') : static_cast<unsigned>((d | 0x20) - 'a' + 10);
      c = c * (hex ? 16 : 10) + v;
      if (c > 0x10FFFF) break;
    }
  } else {
    c = name == "lt" ? U'<' : name == "gt" ? U'>' : name == "amp" ? U'&' : name == "apos" ? U'\'' : name == "quot" ? U'"' : 0;
  }
  if (c == 0 || c > 0x10FFFF) {  // not from expat either
    aNext = s + 1;
    *out = u'&';
    return out + 1;
  }
  if (c < 0x10000) {
    *out = static_cast<char16_t>(c);
    return out + 1;
  }
  c -= 0x10000;
  out[0] = static_cast<char16_t>(0xD800 + (c >> 10));
  out[1] = static_cast<char16_t>(0xDC00 + (c & 0x3FF));
  return out + 2;
}

// Sixteen bytes and more are read and written at a time: the reads stay below a limit
// (the end of the buffer), the output has room for this many units beyond its length.
constexpr size_t kDecodeSlack = 16;

#if defined(__SSE2__)
// Bit i set where byte i of the sixteen is one of the two (or, with aHigh, 0x80 and above).
inline unsigned BytesOf(__m128i v, char a, char b, bool aHigh) {
  __m128i m = _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(a)), _mm_cmpeq_epi8(v, _mm_set1_epi8(b)));
  return static_cast<unsigned>(_mm_movemask_epi8(aHigh ? _mm_or_si128(m, v) : m));
}
inline __m128i Load16(const unsigned char* s) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(s)); }
#endif

// The first byte from s on that is not a blank (space, tab, CR, LF), or e.
const unsigned char* SkipBlanks(const unsigned char* s, const unsigned char* e, const unsigned char* limit) {
#if defined(__SSE2__)
  for (; s < e && limit - s >= 16; s += 16) {
    __m128i v = Load16(s);
    unsigned blank = BytesOf(v, ' ', '\n', false) | BytesOf(v, '\t', '\r', false);
    if (blank != 0xFFFF) return std::min(s + __builtin_ctz(~blank), e);
  }
#endif
  while (s < e && (*s == ' ' || *s == '\n' || *s == '\t' || *s == '\r')) ++s;
  return std::min(s, e);
}

#if defined(__SSE2__)
// For squeezing eight 16-bit lanes: the lanes whose bit is clear in the index moved to
// the front, and how many there are.
struct TSqueezeTable {
  alignas(16) unsigned char Shuffle[256][16];
  unsigned char Kept[256];
  constexpr TSqueezeTable() : Shuffle(), Kept() {
    for (unsigned m = 0; m < 256; ++m) {
      unsigned k = 0;
      for (unsigned j = 0; j < 8; ++j)
        if (!(m >> j & 1)) {
          Shuffle[m][2 * k] = static_cast<unsigned char>(2 * j);
          Shuffle[m][2 * k + 1] = static_cast<unsigned char>(2 * j + 1);
          ++k;
        }
      Kept[m] = static_cast<unsigned char>(k);
      for (unsigned i = 2 * k; i < 16; ++i) Shuffle[m][i] = 0x80;
    }
  }
};
constexpr TSqueezeTable kSqueeze;

bool HasAvx2() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}

// Text sixteen bytes at a time, s at a character's start, without a branch for each
// character (where kinds of characters alternate, such branches are mostly mispredicted):
// each lane's character is made of its byte and the next two (ASCII, and the two- and
// three-byte characters of accented letters, dashes and most scripts), and the lanes of
// continuation bytes are squeezed out. The usual references and line ends are taken between
// blocks. Stops at e, before a four-byte character or a reference by number, and near the
// limit (after a whole character); returns where it stopped.
[[gnu::target("avx2")]] const unsigned char* DecodeWide(const unsigned char* s, const unsigned char* e,
                                                        const unsigned char* limit, char16_t*& aOut) {
  char16_t* out = aOut;
  const __m128i top = _mm_set1_epi8(char(0xF0)), contEnd = _mm_set1_epi8(-64);
  const __m256i low5 = _mm256_set1_epi16(0x1F), low6 = _mm256_set1_epi16(0x3F);
  const __m256i lastCont = _mm256_set1_epi16(0xBF), lastLead2 = _mm256_set1_epi16(0xDF);
  // Two bytes past the sixteen are read for the last lanes' characters.
  while (s < e && limit - s >= 18) {
    __m128i v = Load16(s);
    size_t left = static_cast<size_t>(e - s);
    __m128i stopBytes = _mm_or_si128(_mm_cmpeq_epi8(_mm_max_epu8(v, top), v),
                                     _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('&')), _mm_cmpeq_epi8(v, _mm_set1_epi8('\r'))));
    unsigned stop = static_cast<unsigned>(_mm_movemask_epi8(stopBytes)) | (left < 16 ? ~0u << left : 0u);
    unsigned high = static_cast<unsigned>(_mm_movemask_epi8(v));
    if (!(stop | high)) {  // plain ASCII
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm256_cvtepu8_epi16(v));
      out += 16;
      s += 16;
      continue;
    }
    // A character cut by the block's end is made whole from the bytes past it; the next
    // block drops its rest with the other continuation bytes (0x80 to 0xBF). So the next
    // step's start does not wait for the masks.
    unsigned cont = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpgt_epi8(contEnd, v)));
    unsigned n = static_cast<unsigned>(__builtin_ctz(stop | 0x10000u));
    unsigned drop = cont | ~((1u << n) - 1);
    __m256i b0 = _mm256_cvtepu8_epi16(v);
    __m256i b1 = _mm256_and_si256(_mm256_cvtepu8_epi16(Load16(s + 1)), low6);
    __m256i b2 = _mm256_and_si256(_mm256_cvtepu8_epi16(Load16(s + 2)), low6);
    // In lanes of 16 bits a lead byte shifted by 12 keeps just its low four bits.
    __m256i two = _mm256_or_si256(_mm256_slli_epi16(_mm256_and_si256(b0, low5), 6), b1);
    __m256i three = _mm256_or_si256(_mm256_or_si256(_mm256_slli_epi16(b0, 12), _mm256_slli_epi16(b1, 6)), b2);
    __m256i multi = _mm256_blendv_epi8(two, three, _mm256_cmpgt_epi16(b0, lastLead2));
    __m256i chars = _mm256_blendv_epi8(b0, multi, _mm256_cmpgt_epi16(b0, lastCont));
    unsigned dropLo = drop & 0xFF, dropHi = (drop >> 8) & 0xFF;
    __m256i squeeze = _mm256_inserti128_si256(
        _mm256_castsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(kSqueeze.Shuffle[dropLo]))),
        _mm_load_si128(reinterpret_cast<const __m128i*>(kSqueeze.Shuffle[dropHi])), 1);
    chars = _mm256_shuffle_epi8(chars, squeeze);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm256_castsi256_si128(chars));
    out += kSqueeze.Kept[dropLo];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm256_extracti128_si256(chars, 1));
    out += kSqueeze.Kept[dropHi];
    s += n;
    if (!stop) continue;
    if (s >= e) break;
    if (*s == '\r') {
      *out++ = u'\n';
      s += s + 1 < e && s[1] == '\n' ? 2 : 1;
      continue;
    }
    if (*s != '&' || e - s < 4) break;
    if (s[2] == 't' && s[3] == ';' && (s[1] == 'l' || s[1] == 'g')) {
      *out++ = s[1] == 'l' ? u'<' : u'>';
      s += 4;
    } else if (e - s >= 5 && std::memcmp(s + 1, "amp;", 4) == 0) {
      *out++ = u'&';
      s += 5;
    } else {
      break;  // by number, or one of the longer names
    }
  }
  // Near the limit: the rest of a character already made whole.
  while (s < e && (*s & 0xC0) == 0x80) ++s;
  aOut = out;
  return s;
}
#endif

// Content between two pieces of markup that expat has read and found well formed, as
// expat would hand it over: UTF-8 as UTF-16, references resolved, CR LF and CR as LF. At
// most one unit for each byte (and the slack above); returns the end of the output.
char16_t* DecodeContent(const unsigned char* s, const unsigned char* e, const unsigned char* limit, char16_t* out) {
#if defined(__SSE2__)
  const bool wide = HasAvx2() && gDomWideDecode.load(std::memory_order_relaxed);
#endif
  while (s < e) {
#if defined(__SSE2__)
    if (wide) {
      s = DecodeWide(s, e, limit, out);
    } else {
      // Plain ASCII (no reference, no CR) sixteen bytes at a time, written whole before the
      // first other byte or the end is known; a character of two bytes without leaving the loop.
      while (limit - s >= 16) {
        __m128i v = Load16(s);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi8(v, _mm_setzero_si128()));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 8), _mm_unpackhi_epi8(v, _mm_setzero_si128()));
        size_t left = static_cast<size_t>(e - s);
        unsigned stop = BytesOf(v, '&', '\r', true) | (left < 16 ? ~0u << left : 0u);
        unsigned k = stop ? static_cast<unsigned>(__builtin_ctz(stop)) : 16;
        s += k;
        out += k;
        if (!stop) continue;
        unsigned c = *s;
        if (c < 0xC0 || c >= 0xE0 || e - s < 2) break;
        *out++ = static_cast<char16_t>(((c & 0x1F) << 6) | (s[1] & 0x3F));
        s += 2;
      }
    }
#else
    constexpr uint64_t kOnes = 0x0101010101010101u, kHigh = 0x8080808080808080u;
    auto has = [](uint64_t v, unsigned char b) {
      uint64_t x = v ^ (kOnes * b);
      return (x - kOnes) & ~x & kHigh;
    };
    while (e - s >= 8) {
      uint64_t v;
      std::memcpy(&v, s, 8);
      if ((v & kHigh) | has(v, '&') | has(v, '\r')) break;
      for (int i = 0; i < 8; ++i) out[i] = s[i];
      s += 8;
      out += 8;
    }
#endif
    if (s == e) break;
    unsigned c = *s;
    if (c < 0x80) {
      if (c == '&') {
        out = DecodeReference(s, e, out, s);
        continue;
      }
      if (c == '\r') {
        c = '\n';
        if (s + 1 < e && s[1] == '\n') ++s;
      }
      *out++ = static_cast<char16_t>(c);
      ++s;
    } else if (c < 0xE0 && e - s >= 2) {
      *out++ = static_cast<char16_t>(((c & 0x1F) << 6) | (s[1] & 0x3F));
      s += 2;
    } else if (c < 0xF0 && e - s >= 3) {
      *out++ = static_cast<char16_t>(((c & 0x0F) << 12) | ((s[1] & 0x3F) << 6) | (s[2] & 0x3F));
      s += 3;
    } else if (e - s >= 4) {
      char32_t u = (((c & 0x07) << 18) | ((s[1] & 0x3F) << 12) | ((s[2] & 0x3F) << 6) | (s[3] & 0x3F)) - 0x10000;
      out[0] = static_cast<char16_t>(0xD800 + ((u >> 10) & 0x3FF));
      out[1] = static_cast<char16_t>(0xDC00 + (u & 0x3FF));
      out += 2;
      s += 4;
    } else {  // a cut sequence: not from expat
      *out++ = u'\uFFFD';
      ++s;
    }
  }
  return out;
}

// The bytes that end a name in a tag.
constexpr struct TNameEnds {
  bool At[256] = {};
  constexpr TNameEnds() {
    for (unsigned char c : {' ', '>', '/', '\n', '\t', '\r'}) At[c] = true;
  }
} kNameEnds{};

// The children gathered at one depth: runs of children that lie one after another in the
// store while they are few, else the children themselves. A large level of children lives
// in a mapping of its own, which grows without a copy and gives its pages back while its
// list is filled.
struct TDomLevel {
  static constexpr size_t kMapFrom = size_t{1} << 20;  // bytes
  static constexpr size_t kGiveBackEvery = 65536;       // items
  // Runs are kept while there are at most half as many as children (past the first few).
  static constexpr size_t kFewRuns = 32;
  TDomNode** Items = nullptr;
  size_t Count = 0, Capacity = 0;
  size_t Mapped = 0;  // bytes of the mapping, 0 when from the heap
  bool Nodes = false;  // the children themselves are in Items
  TDomRun* Runs = nullptr;
  size_t RunCount = 0, RunCapacity = 0;

  TDomLevel() = default;
  TDomLevel(TDomLevel&& o) noexcept
      : Items(o.Items), Count(o.Count), Capacity(o.Capacity), Mapped(o.Mapped), Nodes(o.Nodes), Runs(o.Runs),
        RunCount(o.RunCount), RunCapacity(o.RunCapacity) {
    o.Items = nullptr;
    o.Runs = nullptr;
    o.Count = o.Capacity = o.Mapped = o.RunCount = o.RunCapacity = 0;
    o.Nodes = false;
  }
  TDomLevel& operator=(TDomLevel&&) = delete;
  ~TDomLevel() { Free(); }

  // Room for one more child, whatever it is.
  [[gnu::always_inline]] void Reserve() {
    if (Nodes ? Count == Capacity : RunCount == RunCapacity) Grow();
  }
  [[gnu::always_inline]] void Push(TDomNode* n) {
    if (Nodes) {
      Items[Count++] = n;
      return;
    }
    if (RunCount) {
      const TDomRun& last = Runs[RunCount - 1];
      if (reinterpret_cast<uintptr_t>(n) == reinterpret_cast<uintptr_t>(last.First + (Count - last.Start))) {
        ++Count;
        return;
      }
    }
    Runs[RunCount++] = TDomRun{n, Count++};
  }
  // The children in order.
  template <class F>
  void ForEach(F&& f) const {
    if (Nodes) {
      for (size_t i = 0; i < Count; ++i) f(Items[i]);
      return;
    }
    for (size_t k = 0; k < RunCount; ++k) {
      size_t end = k + 1 < RunCount ? Runs[k + 1].Start : Count;
      for (size_t i = Runs[k].Start; i < end; ++i) f(Runs[k].First + (i - Runs[k].Start));
    }
  }
  // To aOut, with room for Count.
  void CopyTo(TDomNode** aOut) const {
    if (Nodes) std::memcpy(aOut, Items, Count * sizeof(TDomNode*));
    else ForEach([&aOut](TDomNode* n) { *aOut++ = n; });
  }
  TDomNode* First() const { return Nodes ? Items[0] : Runs[0].First; }

  void Grow() {
    if (!Nodes) {
      if (RunCount < kFewRuns || RunCount * 2 <= Count) {
        size_t cap = RunCapacity < 8 ? 8 : RunCapacity * 2;
        void* p = std::realloc(Runs, cap * sizeof(TDomRun));
        if (!p) throw std::bad_alloc();
        Runs = static_cast<TDomRun*>(p);
        RunCapacity = cap;
        return;
      }
      // Scattered children: the nodes themselves from here on.
      size_t cap = 16;
      while (cap <= Count) cap *= 2;
      GrowNodes(cap);
      CopyTo(Items);
      Nodes = true;
      RunCount = 0;
      return;
    }
    GrowNodes(Capacity < 8 ? 16 : Capacity * 2);
  }

  void GrowNodes(size_t cap) {
    size_t bytes = cap * sizeof(TDomNode*);
    void* p;
    if (bytes < kMapFrom) {
      p = std::realloc(Items, bytes);
    } else if (Mapped) {
      p = mremap(Items, Mapped, bytes, MREMAP_MAYMOVE);
      if (p == MAP_FAILED) p = nullptr;
    } else {
      p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
      if (p == MAP_FAILED) {
        p = nullptr;
      } else {
        if (Nodes) std::memcpy(p, Items, Count * sizeof(TDomNode*));
        std::free(Items);
      }
    }
    if (!p) throw std::bad_alloc();
    Items = static_cast<TDomNode**>(p);
    Capacity = cap;
    if (bytes >= kMapFrom) Mapped = bytes;
  }

  // The pages above item aFrom are read: the mapping lets them go.
  void GiveBack(size_t aFrom) {
    if (!Mapped) return;
    size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    size_t keep = (aFrom * sizeof(TDomNode*) + page - 1) / page * page;
    if (keep == 0) {
      FreeItems();
    } else if (keep < Mapped) {
      munmap(reinterpret_cast<char*>(Items) + keep, Mapped - keep);
      Mapped = keep;
      Capacity = keep / sizeof(TDomNode*);
      Count = std::min(Count, Capacity);
    }
  }

  // Empty, in runs again; a mapping is given back whole.
  void Clear() {
    Count = RunCount = 0;
    Nodes = false;
    if (Mapped) FreeItems();
  }

  void FreeItems() {
    if (Mapped) {
      if (Items) munmap(Items, Mapped);
    } else {
      std::free(Items);
    }
    Items = nullptr;
    Capacity = Mapped = 0;
  }
  void Free() {
    FreeItems();
    std::free(Runs);
    Runs = nullptr;
    Count = RunCount = RunCapacity = 0;
    Nodes = false;
  }
};
}  // namespace

// Builds the nodes bottom up: the children of each open element gather in a list of their
// level and become the element's list, sized exactly, when the element ends.
struct TDomParser {
  const TPmExpatApi* X;
  XML_Parser Parser = nullptr;
  TDomDocument* Doc;
  TDomNode* Current;  // the open element, or the document node
  bool Preserve;
  bool InCData = false;
  String Pending;
  Integer Depth = 0;
  std::vector<TDomLevel> Levels;  // the children gathered at each depth
  const String* NoURI;
  bool TooDeep = false;
  bool Refused = false;
  std::exception_ptr Error;

  void Fail() {
    if (!Error) Error = std::current_exception();
    X->StopParser(Parser, XML_FALSE);
  }

  // A name or text that would not load from UTF-8 stops the parse as an invalid token.
  bool Refuse(bool aLoads) {
    if (aLoads) return false;
    Refused = true;
    X->StopParser(Parser, XML_FALSE);
    return true;
  }
  bool RefuseName(const XML_Char* aName) { return Refuse(ExpatNameLoadsEverywhere(aName)); }
  // One pass over a name: its length, its first colon, and whether it loads everywhere.
  bool RefuseName(const XML_Char* aName, std::u16string_view& aView, size_t& aColon) {
    const char16_t* n = reinterpret_cast<const char16_t*>(aName);
    size_t i = 0;
    aColon = std::u16string_view::npos;
    if (!Latin1Names) {  // the usual UTF-8 document: only the length and the colon
      for (char16_t c; (c = n[i]) != 0; ++i)
        if (c == u':' && aColon == std::u16string_view::npos) aColon = i;
      aView = std::u16string_view(n, i);
      return false;
    }
    bool odd = false;
    for (char16_t c; (c = n[i]) != 0; ++i) {
      if (c == u':' && aColon == std::u16string_view::npos) aColon = i;
      if (c >= 0xAA && c <= 0xBA) odd = odd || c == 0xAA || c == 0xB5 || c == 0xBA;
    }
    aView = std::u16string_view(n, i);
    return odd && Refuse(false);
  }
  std::vector<const TDomName*> AttrNames;
  // Only the UTF-16 and Latin-1 readers let those characters into names.
  bool Latin1Names = true;
  const TDomName* TextName = nullptr;
  // Only expat's UTF-16 reader lets an unpaired surrogate through.
  bool Utf16 = true;
  bool RefuseText(const XML_Char* aText) { return Utf16 && Refuse(ExpatTextLoadsEverywhere(aText)); }

  // The name records met last, two for each type and first two units of a name: most names
  // come again soon. A record is taken only for a name equal to its own.
  const TDomName* Known[256][2] = {};
  bool UseSeen = true;
  size_t SeenHits = 0;
  static size_t KnownSlot(TDomNodeType aType, char16_t a, char16_t b) {
    return (a * 7u + b * 3u + static_cast<unsigned>(aType) * 31u) & 255;
  }
  const TDomName* NameOf(TDomNodeType aType, std::u16string_view aName, const String* aURI) {
    const TDomName** set =
        Known[KnownSlot(aType, aName.empty() ? 0 : aName[0], aName.size() > 1 ? aName[1] : 0)];
    const TDomName* r = set[0];
    if (!r || r->Type != aType || r->URI != aURI || !SameChars(r->Name, aName)) {
      r = Doc->Name(aType, aName, aURI);
      set[1] = set[0];
      set[0] = r;
    }
    return r;
  }
  // The record met last of a name as expat hands it over, whatever its namespace, found in
  // one pass that compares the name up to its end; null when none. The name's colon and
  // whether it loads were found when the record was taken.
  static bool SameName(const TDomName* r, TDomNodeType aType, const char16_t* n) {
    if (!r || r->Type != aType) return false;
    const char16_t* k = r->Name.data();
    size_t len = r->Name.size();
    // A shorter name stops at its end, where the record's has a unit: no unit past it is read.
    for (size_t i = 0; i < len; ++i)
      if (n[i] != k[i]) return false;
    return n[len] == 0;
  }
  const TDomName* Seen(TDomNodeType aType, const XML_Char* aName) {
    if (!UseSeen) return nullptr;
    const auto* n = reinterpret_cast<const char16_t*>(aName);
    const TDomName** set = Known[KnownSlot(aType, n[0], n[0] ? n[1] : 0)];
    if (SameName(set[0], aType, n)) {
      ++SeenHits;
      return set[0];
    }
    if (SameName(set[1], aType, n)) {
      ++SeenHits;
      std::swap(set[0], set[1]);
      return set[0];
    }
    return nullptr;
  }

  // The element's record met last, found by the bytes of its start tag (at MarkupAt) when
  // the loader reads them: a record's name compared in one step with the bytes before the
  // first blank, '/' or '>'. Null when none, or when the name is not of that kind.
  int MarkupAt = -1;
  const TDomName* SeenInTag() {
#if defined(__SSE2__)
    if (!ReadsTexts || !UseSeen || MarkupAt < 0 || Size - MarkupAt < 17) return nullptr;
    const auto* b = reinterpret_cast<const unsigned char*>(Buffer + MarkupAt + 1);
    const TDomName** set = Known[KnownSlot(ntElement, b[0], kNameEnds.At[b[1]] ? 0 : b[1])];
    __m128i v = Load16(b);
    for (int k = 0; k < 2; ++k) {
      const TDomName* r = set[k];
      if (!r || r->Type != ntElement) continue;
      unsigned len = r->RawLength;  // the tag's name ends where the record's does
      if (!len || !kNameEnds.At[b[len]]) continue;
      __m128i raw = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r->Raw));
      if (((static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, raw))) | 0xFFFFu << len) & 0xFFFF) != 0xFFFF)
        continue;
      ++SeenHits;
      if (k) std::swap(set[0], set[1]);
      return r;
    }
#endif
    return nullptr;
  }

  // A new node counted once for the list of its level.
  TDomNode* Add(TDomNodeType aType, std::u16string_view aName) { return Add(NameOf(aType, aName, NoURI)); }
  [[gnu::always_inline]] TDomNode* Add(const TDomName* aName) {
    TDomLevel& level = Levels[static_cast<size_t>(Depth)];
    level.Reserve();
    TDomNode* n = Doc->NewNode(aName);
    n->fRefs = 1;
    n->fParent = Current;
    // Its place is known now, while the node is at hand: the list is filled without
    // visiting the nodes again (for a long list, one cache miss each).
    n->fIndex = static_cast<uint32_t>(level.Count);
    level.Push(n);
    return n;
  }

  TDomNode* AddValued(TDomNodeType aType, std::u16string_view aName, std::u16string_view aValue) {
    return AddValued(NameOf(aType, aName, NoURI), aValue);
  }
  TDomNode* AddValued(const TDomName* aName, std::u16string_view aValue) {
    return Add(aName, Doc->NewText(aName, aValue));
  }
  [[gnu::always_inline]] TDomNode* Add(const TDomName* aName, TDomText* aValue) {
    TDomNode* n;
    {
      TScopeExit undo([&] { Doc->FreeText(aValue); });
      n = Add(aName);
      undo.Dismiss();
    }
    if (aValue) n->fBody = reinterpret_cast<uintptr_t>(aValue);
    return n;
  }

  // A run of text grows in place at the end of the store's current chunk while its pieces
  // arrive (nothing else takes from the store meanwhile) and becomes the node's value
  // there; a run that does not fit gathers in Pending.
  char* InPlace = nullptr;
  size_t InPlaceLength = 0;

  void Append(const char16_t* s, size_t n) {
    TDomDocument::TStore& st = *Doc->fStore;
    if (Pending.empty()) {
      if (!InPlace && static_cast<size_t>(st.End - st.Pos) >= TDomText::Bytes(n)) {
        InPlace = st.Pos;
        InPlaceLength = 0;
      }
      if (InPlace) {
        if (static_cast<size_t>(st.End - InPlace) >= TDomText::Bytes(InPlaceLength + n)) {
          std::memcpy(InPlace + TDomText::kHead + InPlaceLength * sizeof(char16_t), s, n * sizeof(char16_t));
          InPlaceLength += n;
          return;
        }
        Pending.assign(PendingView());
        InPlace = nullptr;
      }
    }
    Pending.append(s, n);
  }

  std::u16string_view PendingView() const {
    if (InPlace) return {reinterpret_cast<const char16_t*>(InPlace + TDomText::kHead), InPlaceLength};
    return Pending;
  }

  void DropPending() {
    InPlace = nullptr;
    // The room of a long text goes at once, not at the end of the parse.
    if (Pending.capacity() > 65536)
      String().swap(Pending);
    else
      Pending.clear();
  }

  // The run as a value (before any other block is taken from the store).
  TDomText* TakePending(const TDomName* aName) {
    TDomDocument::TStore& st = *Doc->fStore;
    size_t bytes = TXmlStore::Round(TDomText::Bytes(InPlaceLength));
    if (InPlace && InPlaceLength && bytes <= TXmlStore::kSmall) {
      auto* t = reinterpret_cast<TDomText*>(InPlace);
      t->Name = aName;
      t->Length = static_cast<uint32_t>(InPlaceLength);
      st.Pos = InPlace + bytes;
      InPlace = nullptr;
      return t;
    }
    TDomText* t = Doc->NewText(aName, PendingView());
    DropPending();
    return t;
  }

  TDomNode* AddPending(const TDomName* aName) { return Add(aName, TakePending(aName)); }

  // Texts read from the bytes in expat's buffer (a UTF-8 document parsed in one call,
  // without a document type): expat hands no text over then, which saves its conversion and
  // a call for each piece and line end. The buffer stays in place through the one call, and
  // the bytes before an event's markup were read last: they are at hand in the cache.
  bool ReadsTexts = false;
  const char* Buffer = nullptr;  // expat's buffer, known from the document element's start
  int Size = 0;                  // the bytes in it
  int TextFrom = 0;              // where the text after the last markup begins in it
  bool EmptyOpen = false;        // the open element's tag was an empty one: no text before its end

  // What an event's markup is, for finding its end.
  enum TMarkup { mkStart, mkStartWithAttributes, mkEnd, mkOther };

  void HandTextsOver() {
    if (!ReadsTexts) return;
    ReadsTexts = false;
    X->SetCharacterDataHandler(Parser, &Chars);
  }

  // Where the event's markup begins, as expat tells.
  int EventAt() {
    int at = 0;
    Buffer = X->GetInputContext(Parser, &at, &Size);
    return at;
  }

  // The end of the event's markup: where the text after it begins.
  void SkipMarkup() { TextFrom = EventAt() + X->GetCurrentByteCount(Parser); }

  // The end of the event's markup at aAt. A tag without attributes (no quoted value) ends
  // at its first '>', found without a call.
  [[gnu::always_inline]] int MarkupEnd(int aAt, TMarkup aKind) {
#if defined(__SSE2__)
    if ((aKind == mkStart || aKind == mkEnd) && Size - aAt >= 16) {
      __m128i v = Load16(reinterpret_cast<const unsigned char*>(Buffer + aAt));
      if (unsigned gt = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8('>')))))
        return aAt + __builtin_ctz(gt) + 1;
    }
#endif
    return aAt + X->GetCurrentByteCount(Parser);
  }

  void CheckEventAt([[maybe_unused]] int aAt) {
#ifndef NDEBUG
    int told = 0;
    X->GetInputContext(Parser, &told, nullptr);
    PM_ASSERT(told == aAt, u"The text before an event ends where its markup begins");
#endif
  }

  // The text between the last markup and this event's, gathered as expat would hand it over
  // (before the Flush of the event).
  [[gnu::always_inline]] void TakeRaw(TMarkup aKind) {
    if (!ReadsTexts) return;
#if defined(__SSE2__)
    // Mostly there is no text: a few blanks (dropped) or nothing before the markup.
    if (Depth > 0 && !Preserve && !(aKind == mkEnd && EmptyOpen) && Size - TextFrom >= 16) {
      __m128i v = Load16(reinterpret_cast<const unsigned char*>(Buffer + TextFrom));
      unsigned other = ~(BytesOf(v, ' ', '\n', false) | BytesOf(v, '\t', '\r', false)) & 0xFFFF;
      unsigned lt = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8('<'))));
      if (other & lt & (0u - other)) {  // the first byte that is no blank is the '<'
        int at = TextFrom + __builtin_ctz(other);
        CheckEventAt(at);
        MarkupAt = at;
        TextFrom = MarkupEnd(at, aKind);
        if (aKind == mkStart || aKind == mkStartWithAttributes) EmptyOpen = Buffer[TextFrom - 2] == '/';
        return;
      }
      // Most values: a short plain text right before the end tag, within the same bytes (a
      // blank one was dropped above).
      if (aKind == mkEnd && lt && !InPlace && Pending.empty()) {
        unsigned k = static_cast<unsigned>(__builtin_ctz(lt));
        TDomDocument::TStore& st = *Doc->fStore;
        if (!(BytesOf(v, '&', '\r', true) & ((1u << k) - 1)) &&
            static_cast<size_t>(st.End - st.Pos) >= TDomText::kHead + 16 * sizeof(char16_t)) {
          auto* t = reinterpret_cast<TDomText*>(st.Pos);
          auto* out = reinterpret_cast<__m128i*>(t->Chars());
          _mm_storeu_si128(out, _mm_unpacklo_epi8(v, _mm_setzero_si128()));
          _mm_storeu_si128(out + 1, _mm_unpackhi_epi8(v, _mm_setzero_si128()));
          int at = TextFrom + static_cast<int>(k);
          CheckEventAt(at);
          MarkupAt = at;
          TextFrom = MarkupEnd(at, aKind);
          AddDecoded(t, k);
          return;
        }
      }
    }
#endif
    TakeText(aKind);
  }
  [[gnu::noinline]] void TakeText(TMarkup aKind) {
    bool start = aKind == mkStart || aKind == mkStartWithAttributes;
    // Outside the document element there is no text: its start tag tells where texts begin.
    if (Depth == 0) {
      if (!start) return;
      int at = EventAt();
      if (!Buffer) {  // a build of expat without its buffer's context: known before any text
        HandTextsOver();
        return;
      }
      MarkupAt = at;
      TextFrom = MarkupEnd(at, aKind);
      EmptyOpen = Buffer[TextFrom - 2] == '/';
      return;
    }
    if (aKind == mkEnd && EmptyOpen) {  // its tag was taken at its start
      EmptyOpen = false;
      return;
    }
    // Inside the document element every piece of markup has its event and no text holds a
    // '<': the event's markup begins at the first one.
    const int from = TextFrom;
    const void* lt = std::memchr(Buffer + from, '<', static_cast<size_t>(Size - from));
    const int at = lt ? static_cast<int>(static_cast<const char*>(lt) - Buffer) : Size;
    CheckEventAt(at);
    MarkupAt = at;
    TextFrom = MarkupEnd(at, aKind);
    if (start) EmptyOpen = Buffer[TextFrom - 2] == '/';
    if (at == from) return;
    const auto* s = reinterpret_cast<const unsigned char*>(Buffer + from);
    const auto* e = reinterpret_cast<const unsigned char*>(Buffer + at);
    const auto* limit = reinterpret_cast<const unsigned char*>(Buffer + Size);
    // A blank run is dropped as Flush would drop it; only a reference may stand for a blank.
    const unsigned char* text = Preserve ? s : SkipBlanks(s, e, limit);
    if (text == e) return;
    bool mayBeBlank = !Preserve && *text == '&';
    size_t n = static_cast<size_t>(e - s) + kDecodeSlack;
    TDomDocument::TStore& st = *Doc->fStore;
    if (InPlace || !Pending.empty()) {  // not after markup's Flush: joined as it stands
      String t(n, u'\0');
      t.resize(static_cast<size_t>(DecodeContent(s, e, limit, t.data()) - t.data()));
      Append(t.data(), t.size());
    } else if (static_cast<size_t>(st.End - st.Pos) >= TDomText::Bytes(n)) {
      // Decoded where the value will stand; a short one becomes the node at once.
      auto* t = reinterpret_cast<TDomText*>(st.Pos);
      size_t length = static_cast<size_t>(DecodeContent(s, e, limit, t->Chars()) - t->Chars());
      if (mayBeBlank && IsXmlBlank({t->Chars(), length})) return;
      if (TXmlStore::Round(TDomText::Bytes(length)) > TXmlStore::kSmall) {  // a long one: Flush's block
        InPlace = st.Pos;
        InPlaceLength = length;
        return;
      }
      AddDecoded(t, length);
    } else {
      Pending.resize(n);
      Pending.resize(static_cast<size_t>(DecodeContent(s, e, limit, Pending.data()) - Pending.data()));
    }
  }

  // A short value decoded where the store hands out its next block becomes that block and
  // its node.
  void AddDecoded(TDomText* aText, size_t aLength) {
    TDomDocument::TStore& st = *Doc->fStore;
    aText->Name = TextName;
    aText->Length = static_cast<uint32_t>(aLength);
    st.Pos += TXmlStore::Round(TDomText::Bytes(aLength));
    __builtin_prefetch(st.Pos + TXmlStore::kPrefetchAhead, 1);
    Add(TextName, aText);
  }

  // An attribute's value (mostly a few units) copied where the store hands out its next
  // block while its end is sought: one pass instead of a scan and a copy.
  [[gnu::always_inline]] TDomText* TakeValue(const TDomName* aName, const XML_Char* aValue) {
    constexpr size_t kInPlace = 32;
    const auto* v = reinterpret_cast<const char16_t*>(aValue);
    TDomDocument::TStore& st = *Doc->fStore;
    if (static_cast<size_t>(st.End - st.Pos) >= TDomText::Bytes(kInPlace)) {
      auto* t = reinterpret_cast<TDomText*>(st.Pos);
      char16_t* out = t->Chars();
      size_t n = 0;
      for (; n < kInPlace && v[n]; ++n) out[n] = v[n];
      if (n == 0) return nullptr;
      if (n < kInPlace) {
        t->Name = aName;
        t->Length = static_cast<uint32_t>(n);
        st.Pos += TXmlStore::Round(TDomText::Bytes(n));
        return t;
      }
    }
    return Doc->NewText(aName, ViewX(aValue));
  }

  // Most elements start and end with nothing gathered.
  [[gnu::always_inline]] void Flush() {
    if ((!InPlace || !InPlaceLength) && Pending.empty()) return;
    FlushText();
  }
  void FlushText() {
    std::u16string_view text = PendingView();
    if (text.empty()) return;
    if (Depth > 0 && (Preserve || !IsXmlBlank(text)))
      AddPending(TextName);
    else
      DropPending();
  }

  // The gathered children become the node's list (beside the attributes it holds): their
  // runs when those take less room than the children. Filled from the end, so that a level
  // in a mapping of its own gives its pages back while the list takes its own.
  void Close(TDomNode* aNode, TDomLevel& aLevel) {
    size_t count = aLevel.Count;
    if (count) {
      if (count > TDomList::kMaxItems) throw EOutOfMemory();
      const bool runs = !aLevel.Nodes && aLevel.RunCount * 2 < count;
      TDomList* l;
      if (runs) {
        l = static_cast<TDomList*>(Doc->fStore->Alloc(TDomList::RunBytes(aLevel.RunCount)));
        *l = TDomList{aNode->NameRecord(), nullptr, 0, TDomList::kRuns | static_cast<uint32_t>(aLevel.RunCount)};
      } else {
        l = Doc->NewList(static_cast<uint32_t>(count), aNode->NameRecord());
      }
      if (TDomList* old = aNode->Children()) {  // attributes, or emptied before the load
        l->Attributes = old->Attributes;
        Doc->FreeList(old);
      }
      TDomNode** items = l->Items();
      if (runs) {
        std::memcpy(l->Runs(), aLevel.Runs, aLevel.RunCount * sizeof(TDomRun));
      } else if (count == 1) {  // mostly an element's text
        items[0] = aLevel.First();
      } else if (!aLevel.Mapped) {
        aLevel.CopyTo(items);
      } else {
        for (size_t i = count; i > 0;) {
          size_t from = (i - 1) & ~(TDomLevel::kGiveBackEvery - 1);
          std::memcpy(items + from, aLevel.Items + from, (i - from) * sizeof(TDomNode*));
          aLevel.GiveBack(from);
          i = from;
        }
      }
      l->Count = static_cast<uint32_t>(count);
      aNode->fBody = reinterpret_cast<uintptr_t>(l);
    }
    aLevel.Clear();
  }

  // After a failure: the nodes that no list holds yet.
  void Abandon() {
    DropPending();
    for (TDomLevel& level : Levels) {
      level.ForEach([](TDomNode* n) { n->Release(); });
      level.Clear();
    }
  }

  static TDomParser* P(void* d) { return static_cast<TDomParser*>(d); }

  static void XMLCALL XmlDecl(void* d, const XML_Char* version, const XML_Char* encoding, int standalone) {
    TDomParser* p = P(d);
    try {
      p->Doc->Version = FromX(version);
      p->Doc->Encoding = FromX(encoding);
      if (!p->Utf16) {
        String e = LowerCase(p->Doc->Encoding);
        p->Latin1Names = e == u"iso-8859-1" || e == u"us-ascii";
        // The loader reads texts itself from UTF-8 bytes only.
        if (!e.empty() && e != u"utf-8") p->HandTextsOver();
      }
      p->Doc->StandAlone = standalone == 1 ? u"yes" : standalone == 0 ? u"no" : u"";
    } catch (...) {
      p->Fail();
    }
  }

  static void XMLCALL Start(void* d, const XML_Char* name, const XML_Char** attrs) {
    TDomParser* p = P(d);
    try {
      p->TakeRaw(attrs && attrs[0] ? mkStartWithAttributes : mkStart);
      p->Flush();
      if (p->Depth + 1 > TDomDocument::MaxDepth) {
        p->TooDeep = true;
        p->X->StopParser(p->Parser, XML_FALSE);
        return;
      }
      std::u16string_view qname;
      size_t colon = std::u16string_view::npos;
      const TDomName* known = p->SeenInTag();
      if (!known) known = p->Seen(ntElement, name);
      if (known) {
        qname = known->Name;
        if (known->Prefixed) colon = qname.find(u':');
      } else if (p->RefuseName(name, qname, colon)) {
        return;
      }
      size_t count = 0;
      bool declares = false;
      p->AttrNames.clear();
      for (const XML_Char** a = attrs; a && a[0]; a += 2, ++count) {
        const TDomName* an = p->Seen(ntAttribute, a[0]);
        if (!an || an->URI != p->NoURI) {
          std::u16string_view view;
          size_t ac;
          if (p->RefuseName(a[0], view, ac)) return;
          an = p->NameOf(ntAttribute, view, p->NoURI);
        }
        if (p->RefuseText(a[1])) return;
        p->AttrNames.push_back(an);
        declares = declares || an->Declares;
      }
      // Most elements take their parent's namespace: same (empty) prefix, no declarations.
      const TDomNode* parent = p->Current;
      const String* uri = p->NoURI;
      if (!declares && colon == std::u16string_view::npos && parent->NameRecord()->Type == ntElement &&
          !parent->NameRecord()->Prefixed) {
        uri = &parent->NamespaceURI();
      } else if (declares || colon != std::u16string_view::npos || parent->NodeType() == ntElement) {
        String prefix(qname.substr(0, colon == std::u16string_view::npos ? 0 : colon)), found;
        String decl = prefix.empty() ? String(u"xmlns") : u"xmlns:" + prefix;
        bool own = false;
        for (const XML_Char** a = attrs; declares && prefix != u"xml" && a[0] && !own; a += 2)
          if (ViewX(a[0]) == decl) {
            found = FromX(a[1]);
            own = true;
          }
        if (!own && prefix == u"xml") parent->LookupNamespaceURI(prefix, found);
        else if (!own && parent->NodeType() == ntElement) parent->LookupNamespaceURI(prefix, found);
        uri = p->Doc->URI(found);
      }
      if (static_cast<size_t>(p->Depth + 1) >= p->Levels.size()) p->Levels.emplace_back();
      TDomNode* e = p->Add(known && known->URI == uri ? known : p->NameOf(ntElement, qname, uri));
      // expat refuses a repeated attribute: each is appended without looking for its name.
      if (count) {
        if (count > UINT32_MAX / 2) throw EOutOfMemory();
          TDomList* k = p->Doc->NewList(0, e->NameRecord());
        e->fBody = reinterpret_cast<uintptr_t>(k);
        TDomList* l = k->Attributes = p->Doc->NewList(static_cast<uint32_t>(count), nullptr);
        const TDomName* const* names = p->AttrNames.data();
        for (const XML_Char** a = attrs; a[0]; a += 2) {
          const TDomName* an = *names++;
          TDomText* t = p->TakeValue(an, a[1]);
          TDomNode* at;
          {
            TScopeExit undo([&] { p->Doc->FreeText(t); });
            at = p->Doc->NewNode(an);
            undo.Dismiss();
          }
          if (t) at->fBody = reinterpret_cast<uintptr_t>(t);
          at->fRefs = 1;
          at->fParent = e;
          at->fIndex = l->Count;
          l->Items()[l->Count++] = at;
        }
      }
      ++p->Depth;
      p->Current = e;
    } catch (...) {
      p->Fail();
    }
  }

  static void XMLCALL End(void* d, const XML_Char*) {
    TDomParser* p = P(d);
    // The end of a refused element still arrives after the parser was stopped.
    if (p->TooDeep || p->Refused) return;
    try {
      p->TakeRaw(mkEnd);
      p->Flush();
      TDomLevel& level = p->Levels[static_cast<size_t>(p->Depth)];
      TDomNode* e = p->Current;
      if (level.Count == 1 && (e->fBody & 1)) {  // one child (mostly its text), no attributes
        TDomList* l = p->Doc->NewList(1, reinterpret_cast<const TDomName*>(e->fBody - 1));
        l->Count = 1;
        l->Items()[0] = level.First();
        e->fBody = reinterpret_cast<uintptr_t>(l);
        level.Clear();
      } else {
        p->Close(e, level);
      }
      --p->Depth;
      p->Current = p->Current->fParent;
    } catch (...) {
      p->Fail();
    }
  }

  static void XMLCALL Chars(void* d, const XML_Char* s, int len) {
    TDomParser* p = P(d);
    if (p->Refused || (p->Utf16 && p->Refuse(ExpatTextLoadsEverywhere(s, static_cast<size_t>(len))))) return;
    try {
      p->Append(reinterpret_cast<const char16_t*>(s), static_cast<size_t>(len));
    } catch (...) {
      p->Fail();
    }
  }

  static void XMLCALL Comment(void* d, const XML_Char* data) {
    TDomParser* p = P(d);
    try {
      if (p->RefuseText(data)) return;
      p->TakeRaw(mkOther);
      p->Flush();
      p->AddValued(ntComment, u"#comment", ViewX(data));
    } catch (...) {
      p->Fail();
    }
  }

  static void XMLCALL StartCData(void* d) {
    TDomParser* p = P(d);
    try {
      p->TakeRaw(mkOther);
      p->Flush();
      p->InCData = true;
      // A section's text comes from expat: its bytes are taken as they stand.
      if (p->ReadsTexts) p->X->SetCharacterDataHandler(p->Parser, &Chars);
    } catch (...) {
      p->Fail();
    }
  }

  static void XMLCALL EndCData(void* d) {
    TDomParser* p = P(d);
    try {
      p->AddPending(p->NameOf(ntCData, u"#cdata-section", p->NoURI));
      p->InCData = false;
      if (p->ReadsTexts) {
        p->X->SetCharacterDataHandler(p->Parser, nullptr);
        p->SkipMarkup();
      }
    } catch (...) {
      p->Fail();
    }
  }

  static void XMLCALL PI(void* d, const XML_Char* target, const XML_Char* data) {
    TDomParser* p = P(d);
    try {
      if (p->RefuseName(target) || p->RefuseText(data)) return;
      p->TakeRaw(mkOther);
      p->Flush();
      p->AddValued(ntProcessingInstr, ViewX(target), ViewX(data));
    } catch (...) {
      p->Fail();
    }
  }

  static void XMLCALL Doctype(void* d, const XML_Char* name, const XML_Char* sysid, const XML_Char* pubid, int) {
    TDomParser* p = P(d);
    try {
      if (p->RefuseName(name) || p->RefuseText(sysid) || p->RefuseText(pubid)) return;
      // A document type may declare entities, whose text expat expands.
      p->HandTextsOver();
      p->Flush();
      p->Add(ntDocType, ViewX(name));
      p->Doc->DocTypeSystemId = FromX(sysid);
      p->Doc->DocTypePublicId = FromX(pubid);
    } catch (...) {
      p->Fail();
    }
  }
};

// --- Documents ---

std::atomic<bool> gDomParseWhole{true};
std::atomic<size_t> gDomWholeLoads{0};
std::atomic<bool> gDomRawText{true};
std::atomic<size_t> gDomRawTextLoads{0};
std::atomic<bool> gDomKnownNames{true};
std::atomic<size_t> gDomKnownNameHits{0};
std::atomic<bool> gDomWideDecode{true};

TDomDocument::TDomDocument() : Version(u"1.0"), fStore(std::make_unique<TStore>()) {
  URI(u"");  // the first namespace: none
  fDocNode = NewNode(ntDocument, u"#document");
  fDocNode->AddRef();
}

// Nodes never outlive their document: the store goes whole, without visiting them.
TDomDocument::~TDomDocument() = default;

void TDomDocument::Clear() {
  while (fDocNode->HasChildNodes()) fDocNode->RemoveChild(fDocNode->LastChild());
  DocTypePublicId.clear();
  DocTypeSystemId.clear();
}

TDomNode* TDomDocument::DocumentElement() const {
  for (Integer i = 0; i < fDocNode->ChildCount(); ++i)
    if (fDocNode->Child(i)->NodeType() == ntElement) return fDocNode->Child(i);
  return nullptr;
}

TDomNode* TDomDocument::DocType() const {
  for (Integer i = 0; i < fDocNode->ChildCount(); ++i)
    if (fDocNode->Child(i)->NodeType() == ntDocType) return fDocNode->Child(i);
  return nullptr;
}

void TDomDocument::SetDocumentElement(TDomNode* aElement) {
  PM_ASSERT(aElement != nullptr && aElement->NodeType() == ntElement);
  TDomNode* old = DocumentElement();
  if (old)
    fDocNode->ReplaceChild(aElement, old);
  else
    fDocNode->AppendChild(aElement);
}

TDomNode* TDomDocument::CreateElement(const String& aName, const String& aNamespaceURI) {
  TDomNode* e = NewNode(ntElement, aName);
  if (!aNamespaceURI.empty()) e->SetNameRecord(Name(ntElement, aName, URI(aNamespaceURI)));
  return e;
}

TDomNode* TDomDocument::CreateNode(const String& aNameOrData, TDomNodeType aType, const String& aAddlData) {
  std::u16string_view name, value;
  switch (aType) {
    case ntElement:
    case ntEntityRef: name = aNameOrData; break;
    case ntAttribute:
    case ntProcessingInstr:
      name = aNameOrData;
      value = aAddlData;
      break;
    case ntText: name = u"#text", value = aNameOrData; break;
    case ntCData: name = u"#cdata-section", value = aNameOrData; break;
    case ntComment: name = u"#comment", value = aNameOrData; break;
    default: throw EDOMError(Format(u"Unsupported node type (%d)", {static_cast<Integer>(aType)}));
  }
  const TDomName* rec = Name(aType, name, &fStore->URIs.front());
  TDomText* t = rec->Null ? nullptr : NewText(rec, value);
  TDomNode* n;
  {
    TScopeExit undo([&] { FreeText(t); });
    n = NewNode(rec);
    undo.Dismiss();
  }
  n->SetBlock(t);
  return n;
}

void TDomDocument::Load(TStream* aStream) {
  PM_ASSERT(aStream != nullptr);
  const TPmExpatApi& x = SharedExpatApi();
  Clear();
  Version = u"1.0";
  Encoding.clear();
  StandAlone.clear();
  XML_Parser parser = x.ParserCreate(nullptr);
  if (!parser) throw EOutOfMemory();
  TDomParser p{&x};
  p.Parser = parser;
  p.Doc = this;
  p.Current = fDocNode;
  p.Preserve = (ParseOptions & poPreserveWhiteSpace) != 0;
  p.NoURI = URI(u"");
  p.TextName = Name(ntText, u"#text", p.NoURI);
  p.UseSeen = gDomKnownNames.load(std::memory_order_relaxed);
  auto raise = [&](int code) {
    EDOMParseError e(Format(u"Chyba XML parseru: %s", {p.TooDeep   ? String(u"elements nested too deeply")
                                                       : p.Refused ? ExpatErrorText(x, XML_ERROR_INVALID_TOKEN)
                                                                   : ExpatErrorText(x, code)}));
    e.Line = static_cast<Integer>(x.GetCurrentLineNumber(parser));
    e.LinePos = static_cast<Integer>(x.GetCurrentColumnNumber(parser)) + 1;
    throw e;
  };
  // A failed load leaves an empty document.
  TScopeExit clear([&] { Clear(); });
  TScopeExit abandon([&] { p.Abandon(); });
  TScopeExit freeParser([&] { x.ParserFree(parser); });
  TScopeExit count([&] {
    if (p.ReadsTexts) gDomRawTextLoads.fetch_add(1, std::memory_order_relaxed);
    gDomKnownNameHits.fetch_add(p.SeenHits, std::memory_order_relaxed);
  });
  p.Levels.resize(8);
  x.SetUserData(parser, &p);
  x.SetXmlDeclHandler(parser, &TDomParser::XmlDecl);
  x.SetElementHandler(parser, &TDomParser::Start, &TDomParser::End);
  x.SetCommentHandler(parser, &TDomParser::Comment);
  x.SetCdataSectionHandler(parser, &TDomParser::StartCData, &TDomParser::EndCData);
  x.SetProcessingInstructionHandler(parser, &TDomParser::PI);
  x.SetStartDoctypeDeclHandler(parser, &TDomParser::Doctype);
  x.SetUnknownEncodingHandler(parser, &PmUnknownEncodingHandler, nullptr);
  auto sniff = [&p](const void* buf, Int64 n) {
    if (n >= 2) p.Utf16 = LooksLikeUtf16(static_cast<const Byte*>(buf));
    // Without a declaration (after a UTF-8 byte-order mark, expat still takes one) the
    // bytes are UTF-8 unless they look like UTF-16.
    if (n >= 5)
      p.Latin1Names = p.Utf16 || std::memcmp(buf, "<?xml", 5) == 0 || std::memcmp(buf, "\xEF\xBB\xBF", 3) == 0;
  };
  auto checked = [&](XML_Status aStatus) {
    if (aStatus != XML_STATUS_OK) {
      if (p.Error) std::rethrow_exception(p.Error);
      raise(x.GetErrorCode(parser));
    }
    if (p.Error) std::rethrow_exception(p.Error);
  };
  auto* whole = gDomParseWhole.load(std::memory_order_relaxed) ? dynamic_cast<TDomBytesReader*>(aStream) : nullptr;
  Int64 rest = whole ? whole->GetSize() - whole->GetPosition() : 0;
  if (whole && rest >= 0 && rest <= kParseWholeUpTo) {
    // One final step: expat counts lines and columns over the bytes of every step but the
    // last, a pass over the whole input (about a fifth of its time). The price is a copy of
    // the bytes in expat's buffer, hence the bound.
    const char* data = static_cast<const char*>(whole->Memory()) + whole->GetPosition();
    sniff(data, rest);
    gDomWholeLoads.fetch_add(1, std::memory_order_relaxed);
    if (!p.Utf16 && gDomRawText.load(std::memory_order_relaxed)) p.ReadsTexts = true;
    else x.SetCharacterDataHandler(parser, &TDomParser::Chars);
    checked(x.Parse(parser, data, static_cast<int>(rest), XML_TRUE));
  } else {
    x.SetCharacterDataHandler(parser, &TDomParser::Chars);
    constexpr int kStep = 262144;
    bool first = true;
    for (;;) {
      void* buf = x.GetBuffer(parser, kStep);
      if (!buf) raise(x.GetErrorCode(parser));
      Int64 n = aStream->Read(buf, kStep);
      if (n < 0) n = 0;
      if (first) sniff(buf, n);
      first = false;
      checked(x.ParseBuffer(parser, static_cast<int>(n), n == 0));
      if (n == 0) break;
    }
  }
  p.Close(fDocNode, p.Levels[0]);
  abandon.Dismiss();
  clear.Dismiss();
}

// --- Writing ---

namespace {
struct TDomWriter {
  TPmXMLOutput& Out;
  // In-scope namespace declarations as (prefix, uri), innermost last.
  std::vector<std::pair<String, String>> Scope;
  bool Indent = false;
  Integer Level = 0;

  bool InScope(const String& prefix, String& uri) const {
    for (auto it = Scope.rbegin(); it != Scope.rend(); ++it)
      if (it->first == prefix) {
        uri = it->second;
        return true;
      }
    uri.clear();
    return prefix == u"xml";
  }

  // A CR stands as a reference: a parser turns a bare one into a line feed.
  static String EscapeText(const String& s) {
    if (s.find_first_of(u"&<>\r") == String::npos) return s;
    String r;
    r.reserve(s.size() + 16);
    for (Char c : s) {
      if (c == u'&') r += u"&amp;";
      else if (c == u'<') r += u"&lt;";
      else if (c == u'>') r += u"&gt;";
      else if (c == u'\r') r += u"&#13;";
      else r.push_back(c);
    }
    return r;
  }

  void Whole(const String& aText, const char16_t* aWhat) {
    if (!Out.WriteWhole(aText))
      throw EDOMError(Format(u"The %s \"%s\" cannot be written in the encoding \"%s\"",
                             {String(aWhat), aText, Out.EncodingName()}));
  }
  void Name(const String& aName) { Whole(aName, u"name"); }

  // "]]>" cannot stand inside a section: it is split over two; a character that the
  // encoding lacks stands as a reference between two sections.
  void CData(const String& v) {
    std::u16string_view s(v);
    Out.Write(u"<![CDATA[");
    size_t from = 0;
    for (size_t i = 0; i < s.size(); ++i) {
      if (s[i] == u']' && s.substr(i, 3) == u"]]>") {
        Out.Write(s.substr(from, i + 2 - from));
        Out.Write(u"]]><![CDATA[");
        from = i + 2;
        ++i;
        continue;
      }
      if (s[i] < 0x80) continue;
      char32_t c = s[i];
      size_t len = 1;
      if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
        c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
        len = 2;
      }
      if (!Out.Holds(c)) {
        Out.Write(s.substr(from, i - from));
        Out.Write(u"]]>");
        Out.WriteText(s.substr(i, len));
        Out.Write(u"<![CDATA[");
        from = i + len;
      }
      i += len - 1;
    }
    Out.Write(s.substr(from));
    Out.Write(u"]]>");
  }

  static String EscapeAttr(const String& s) {
    if (s.find_first_of(u"&<\"\t\r\n") == String::npos) return s;
    String r;
    r.reserve(s.size() + 16);
    for (Char c : s) {
      switch (c) {
        case u'&': r += u"&amp;"; break;
        case u'<': r += u"&lt;"; break;
        case u'"': r += u"&quot;"; break;
        case u'\t': r += u"&#9;"; break;
        case u'\r': r += u"&#13;"; break;
        case u'\n': r += u"&#10;"; break;
        default: r.push_back(c);
      }
    }
    return r;
  }

  void Node(const TDomNode* n) {
    switch (n->NodeType()) {
      case ntElement: Element(n); break;
      case ntText: Out.WriteText(EscapeText(n->NodeValue())); break;
      case ntCData: CData(n->NodeValue()); break;
      // The encoding's stand-in for a missing character could end the markup early.
      case ntComment:
        Out.Write(u"<!--");
        Whole(n->NodeValue(), u"comment");
        Out.Write(u"-->");
        break;
      case ntProcessingInstr:
        Out.Write(u"<?");
        Name(n->NodeName());
        if (!n->NodeValue().empty()) {
          Out.Write(u" ");
          Whole(n->NodeValue(), u"processing instruction");
        }
        Out.Write(u"?>");
        break;
      case ntEntityRef:
        Out.Write(u"&");
        Name(n->NodeName());
        Out.Write(u";");
        break;
      case ntDocType: {
        // An identifier with a double quote in it stands in apostrophes.
        auto quoted = [](const String& id) {
          Char q = id.find(u'"') == String::npos ? u'"' : u'\'';
          return q + id + q;
        };
        Out.Write(u"<!DOCTYPE ");
        Name(n->NodeName());
        String s;
        const TDomDocument* d = n->OwnerDocument();
        if (!d->DocTypePublicId.empty())
          s += u" PUBLIC " + quoted(d->DocTypePublicId) + u" " + quoted(d->DocTypeSystemId);
        else if (!d->DocTypeSystemId.empty())
          s += u" SYSTEM " + quoted(d->DocTypeSystemId);
        Out.Write(s + u">");
        break;
      }
      default:
        for (Integer i = 0; i < n->ChildCount(); ++i) Node(n->Child(i));
    }
  }

  void Element(const TDomNode* e) {
    size_t mark = Scope.size();
    Out.Write(u"<");
    Name(e->NodeName());
    for (Integer i = 0; i < e->AttributeCount(); ++i) {
      const TDomNode* a = e->Attribute(i);
      const String& name = a->NodeName();
      if (name == u"xmlns") Scope.emplace_back(String(), a->NodeValue());
      else if (name.size() > 6 && name.compare(0, 6, u"xmlns:") == 0) Scope.emplace_back(name.substr(6), a->NodeValue());
      Out.Write(u" ");
      Name(name);
      Out.Write(u"=\"");
      Out.WriteText(EscapeAttr(a->NodeValue()));
      Out.Write(u"\"");
    }
    // A namespace the element is in but that is not in scope gets its declaration.
    String prefix = e->Prefix(), uri;
    bool declared = InScope(prefix, uri);
    if (uri != e->NamespaceURI() && (!e->NamespaceURI().empty() || (prefix.empty() && declared))) {
      Out.Write(prefix.empty() ? u" xmlns" : u" xmlns:");
      Name(prefix);
      Out.Write(u"=\"");
      Out.WriteText(EscapeAttr(e->NamespaceURI()));
      Out.Write(u"\"");
      Scope.emplace_back(prefix, e->NamespaceURI());
    }
    if (!e->HasChildNodes()) {
      Out.Write(u"/>");
    } else {
      Out.Write(u">");
      // Indented: an element whose children are all markup puts each on its own line.
      bool lines = Indent;
      for (Integer i = 0; i < e->ChildCount() && lines; ++i)
        lines = e->Child(i)->NodeType() != ntText && e->Child(i)->NodeType() != ntCData &&
                e->Child(i)->NodeType() != ntEntityRef;
      ++Level;
      for (Integer i = 0; i < e->ChildCount(); ++i) {
        if (lines) Out.Write(u"\r\n" + String(static_cast<size_t>(Level) * 2, u' '));
        Node(e->Child(i));
      }
      --Level;
      if (lines) Out.Write(u"\r\n" + String(static_cast<size_t>(Level) * 2, u' '));
      Out.Write(u"</");
      Name(e->NodeName());
      Out.Write(u">");
    }
    Scope.resize(mark);
  }
};
}  // namespace

void TDomDocument::WriteTo(TPmXMLOutput& out, const String& declEncoding, bool indent) {
  TDomWriter w{out, {}, indent};
  String decl = u"<?xml version=\"" + (Version.empty() ? String(u"1.0") : Version) + u"\"";
  if (!declEncoding.empty()) decl += u" encoding=\"" + declEncoding + u"\"";
  if (!StandAlone.empty()) decl += u" standalone=\"" + StandAlone + u"\"";
  out.Write(decl + u"?>\r\n");
  for (Integer i = 0; i < fDocNode->ChildCount(); ++i) {
    w.Node(fDocNode->Child(i));
    out.Write(u"\r\n");
  }
  out.Flush();
}

void TDomDocument::Save(TStream* aStream) {
  PM_ASSERT(aStream != nullptr);
  String name = Encoding.empty() ? String(u"UTF-8") : Encoding;
  TPmXMLOutput out(aStream, name);
  String n = LowerCase(Trim(name));
  if (n == u"utf-16" || n == u"utf-16le" || n == u"unicode") {
    static const Byte bom[] = {0xFF, 0xFE};
    aStream->WriteBuffer(bom, 2);
  }
  WriteTo(out, name, false);
}

String TDomDocument::XMLText(bool aIndent) {
  TOwned<TMemoryStream> ms(New<TMemoryStream>());
  {
    TPmXMLOutput out(ms.get(), u"UTF-16");
    WriteTo(out, Encoding, aIndent);
  }
  const char16_t* p = static_cast<const char16_t*>(ms->Memory());
  return String(p, static_cast<size_t>(ms->GetSize() / 2));
}

String TDomNode::XML() const {
  TOwned<TMemoryStream> ms(New<TMemoryStream>());
  {
    TPmXMLOutput out(ms.get(), u"UTF-16");
    TDomWriter w{out, {}};
    // Namespaces declared above the node are in scope for it.
    std::vector<const TDomNode*> chain;
    for (const TDomNode* a = fParent; a && a->NodeType() == ntElement; a = a->fParent) chain.push_back(a);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
      for (Integer k = 0; k < (*it)->AttributeCount(); ++k) {
        const TDomNode* at = (*it)->Attribute(k);
        const String& name = at->NodeName();
        if (name == u"xmlns") w.Scope.emplace_back(String(), at->NodeValue());
        else if (name.size() > 6 && name.compare(0, 6, u"xmlns:") == 0) w.Scope.emplace_back(name.substr(6), at->NodeValue());
      }
      if (!(*it)->NamespaceURI().empty()) w.Scope.emplace_back((*it)->Prefix(), (*it)->NamespaceURI());
    }
    if (NodeType() == ntAttribute)
      out.Write(NodeName() + u"=\"" + TDomWriter::EscapeAttr(NodeValue()) + u"\"");
    else
      w.Node(this);
    out.Flush();
  }
  const char16_t* p = static_cast<const char16_t*>(ms->Memory());
  return String(p, static_cast<size_t>(ms->GetSize() / 2));
}

// --- Vendors ---

namespace {
std::mutex& VendorLock() {
  static std::mutex m;
  return m;
}
constinit std::vector<TDomVendor*>* gVendors = nullptr;

class TPmDomVendor : public TDomVendor {
 public:
  String Description() const override { return PmDOMVendorName; }
  TDomDocument* NewDocument() const override { return new TDomDocument; }
};
}  // namespace

void RegisterDOMVendor(TDomVendor* aVendor) {
  std::lock_guard g(VendorLock());
  if (!gVendors) gVendors = new std::vector<TDomVendor*>;
  gVendors->push_back(aVendor);
}

void UnRegisterDOMVendor(const String& aDescription) {
  std::lock_guard g(VendorLock());
  if (!gVendors) return;
  for (auto it = gVendors->begin(); it != gVendors->end(); ++it)
    if ((*it)->Description() == aDescription) {
      delete *it;
      gVendors->erase(it);
      break;
    }
  if (gVendors->empty()) {
    delete gVendors;
    gVendors = nullptr;
  }
}

const TDomVendor* GetDOMVendor(const String& aDescription) {
  std::lock_guard g(VendorLock());
  if (gVendors)
    for (TDomVendor* v : *gVendors)
      if (v->Description() == aDescription) return v;
  throw EDOMError(Format(u"No matching DOM Vendor: \"%s\"", {aDescription}));
}

void InitializeXmlDom() { RegisterDOMVendor(new TPmDomVendor); }

void FinalizeXmlDom() {
  UnRegisterDOMVendor(PmDOMVendorName);
  ReleaseXmlStoreReserve();
}
