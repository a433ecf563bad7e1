/*
 * Reads and writes a small XML dialect as a tree of elements whose attributes stay raw text until
 * asked for. Loading reads the header, then the root, and each element pulls in its children until
 * an end tag or the end of the stream comes. Saving walks the tree with its own stack and gathers
 * the output in a buffer. A parent owns the elements in its list, and adding an element elsewhere
 * takes it out of its former list. Attribute values are escaped when set and unescaped when read,
 * so the writer puts the text out as it stands.
 */
#include "scripting/uScXML.h"

#include <algorithm>

#include "scripting/uScriptingContext.h"
#include "sys/system/Exceptions.h"
#include "sys/system/FileSystem.h"
#include "sys/system/ScopeExit.h"
#include "sys/system/Strings.h"
#include "sys/system/Threads.h"

PM_CLASS_IMPL(TscXMLItem)
PM_CLASS_IMPL(TscXMLDocument)
PM_CLASS_IMPL(TscXMLReader)
PM_CLASS_IMPL(TscXMLWriter)

namespace {

Char AsciiUpper(Char c) { return c >= u'a' && c <= u'z' ? static_cast<Char>(c - 32) : c; }

// Ignores case for a to z only; other letters, such as accented ones, must match exactly.
bool SameAscii(StringView a, StringView b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](Char x, Char y) {
           return AsciiUpper(x) == AsciiUpper(y);
         });
}

// Where the attribute `name` starts in text (npos when absent) and where its value starts.
size_t FindAttribute(const String& text, const String& name, size_t& valueStart) {
  // The blank put before both strings makes a name match only at the start of the text or after a
  // blank, so "id" is not found inside "grid".
  const String hay = u" " + text, needle = u" " + name + u"=\"";
  auto it = std::search(hay.begin(), hay.end(), needle.begin(), needle.end(),
                        [](Char x, Char y) { return AsciiUpper(x) == AsciiUpper(y); });
  if (it == hay.end()) return String::npos;
  size_t p = static_cast<size_t>(it - hay.begin());  // the name's index in text
  // One less for the blank added to hay. In a="1" b="2" the search for b gives p = 6, and the
  // needle of 4 characters puts the value at 6 + 4 - 1 = 9.
  valueStart = p + needle.size() - 1;
  return p;
}

void AppendCode(String& out, const String& digits) {
  Integer code = StrToInt(digits);
  if (code < 0 || code > 0x10FFFF) throw EConvertError(u"'" + digits + u"' is not a valid character code");
  if (code > 0xFFFF) {
    // Codes above 0xFFFF need a UTF-16 surrogate pair: 0x1F600 leaves 0xF600, which gives 0xD83D
    // and 0xDE00.
    code -= 0x10000;
    out += static_cast<Char>(0xD800 + (code >> 10));
    out += static_cast<Char>(0xDC00 + (code & 0x3FF));
  } else {
    out += static_cast<Char>(code);
  }
}

[[noreturn]] void InvalidFormat() { throw Exception(u"Invalid file format"); }

}  // namespace

String scXMLEscape(const String& value) {
  String r;
  r.reserve(value.size());
  for (Char c : value) {
    // The reader ends a tag at ">" and refuses "<" even between quotes, and GetProp ends a value
    // at the first quote, so none of these may stand raw. "a<b" becomes "a&#60;b".
    switch (c) {
      // Every "&" is escaped, so that a value holding an entity's text reads back as written.
      case u'&': case u'\n': case u'\r': case u'"': case u'<': case u'>':
        r += u"&#" + IntToStr(static_cast<Int64>(c)) + u";";
        break;
      default: r += c;
    }
  }
  return r;
}

String scXMLUnescape(const String& value) {
  String r;
  r.reserve(value.size());
  size_t i = 0;
  while (i < value.size()) {
    if (value[i] == u'&') {
      if (value.compare(i, 2, u"&#") == 0) {
        size_t semi = value.find(u';', i + 2);
        // Without a semicolon the "&#" is ordinary text and is copied by the last line of the
        // loop, as is an entity other than "&quot;".
        if (semi != String::npos) {
          AppendCode(r, value.substr(i + 2, semi - i - 2));
          i = semi + 1;
          continue;
        }
      } else if (value.compare(i, 6, u"&quot;") == 0) {
        r += u'"';
        i += 6;
        continue;
      }
    }
    r += value[i++];
  }
  return r;
}

// ---------------------------------------------------------------- TscXMLItem

TscXMLItem::~TscXMLItem() {
  Detach();
  Clear();
}

void TscXMLItem::Detach() {
  if (FParent && FParent->FItems) {
    auto& list = *FParent->FItems;
    auto it = std::find(list.begin(), list.end(), this);
    // An item given its parent by SetParent may be absent from that parent's list.
    if (it != list.end()) list.erase(it);
  }
  FParent = nullptr;
}

void TscXMLItem::Clear() {
  if (!FItems) return;
  // Without recursion, so that a deep tree cannot exhaust the stack.
  std::vector<TscXMLItem*> pending = std::move(*FItems);
  // The list is emptied before anything is freed, and below each item loses its parent and
  // children first, so its destructor finds nothing to detach or clear.
  FItems.reset();
  while (!pending.empty()) {
    TscXMLItem* item = pending.back();
    pending.pop_back();
    item->FParent = nullptr;
    if (item->FItems) {
      pending.insert(pending.end(), item->FItems->begin(), item->FItems->end());
      item->FItems.reset();
    }
    FreeObj(item);
  }
}

TscXMLItem* TscXMLItem::Add() {
  TscXMLItem* item = New<TscXMLItem>();
  AddItem(item);
  return item;
}

void TscXMLItem::AddItem(TscXMLItem* item) {
  // Only an element with children can be an ancestor: new ones are added at once.
  if (item == this || item->Count() > 0)
    for (TscXMLItem* p = this; p; p = p->FParent)
      if (p == item) throw EInvalidOperation(u"An element cannot contain itself");
  // Follows the ancestor check, so a refused item stays where it was. An item that is already a
  // child here moves to the end.
  item->Detach();
  if (!FItems) FItems = std::make_unique<std::vector<TscXMLItem*>>();
  FItems->push_back(item);
  item->FParent = this;
}

void TscXMLItem::InsertItem(Integer index, TscXMLItem* item) {
  AddItem(item);
  auto& list = *FItems;
  // Checked after the append, so the former count is a valid index for a new item: with 3
  // children, index 3 leaves it last.
  if (index < 0 || static_cast<size_t>(index) >= list.size()) RaiseListIndexError(index);
  list.pop_back();
  list.insert(list.begin() + index, item);
}

TscXMLItem* TscXMLItem::Items(Integer index) const {
  if (index < 0 || index >= Count()) RaiseListIndexError(index);
  return (*FItems)[static_cast<size_t>(index)];
}

Integer TscXMLItem::IndexOf(const TscXMLItem* item) const {
  for (Integer i = 0; i < Count(); ++i)
    if ((*FItems)[static_cast<size_t>(i)] == item) return i;
  return -1;
}

Integer TscXMLItem::Find(const String& name) const {
  for (Integer i = 0; i < Count(); ++i)
    if (SameAscii((*FItems)[static_cast<size_t>(i)]->FName, name)) return i;
  return -1;
}

TscXMLItem* TscXMLItem::FindItem(const String& name) {
  Integer i = Find(name);
  if (i >= 0) return Items(i);
  TscXMLItem* item = Add();
  item->FName = name;
  return item;
}

TscXMLItem* TscXMLItem::Root() {
  TscXMLItem* p = this;
  while (p->FParent) p = p->FParent;
  return p;
}

void TscXMLItem::SetParent(TscXMLItem* value) {
  Detach();
  FParent = value;
}

// An absent attribute and an empty value both give ''; PropExists tells them apart. A value
// without a closing quote runs to the end of the text.
String TscXMLItem::GetProp(const String& name) const {
  size_t valueStart;
  // Too short to hold the attribute with a value.
  if (FText.size() <= name.size() + 3) return String();
  if (FindAttribute(FText, name, valueStart) == String::npos) return String();
  size_t end = FText.find(u'"', valueStart);
  return scXMLUnescape(FText.substr(valueStart, end == String::npos ? String::npos : end - valueStart));
}

bool TscXMLItem::PropExists(const String& name) const {
  size_t valueStart;
  return FindAttribute(FText, name, valueStart) != String::npos;
}

void TscXMLItem::SetProp(const String& name, const String& value) {
  size_t valueStart;
  size_t at = FindAttribute(FText, name, valueStart);
  if (at != String::npos) {
    size_t end = FText.find(u'"', valueStart);
    // Removes the name through the closing quote but not the blanks around it, so the new value
    // takes the old place: setting a to 5 in a="1" b="2" leaves b="2" after its blank, and the
    // insert gives a="5" b="2".
    FText.erase(at, end == String::npos ? String::npos : end - at + 1);
  } else {
    at = FText.size();
  }
  String attr = name + u"=\"" + scXMLEscape(value) + u"\"";
  // Needed when appending after another attribute; a replaced one usually still has its blank, and
  // at the start of the text none is wanted.
  if (at > 0 && FText[at - 1] != u' ') attr.insert(attr.begin(), u' ');
  FText.insert(at, attr);
}

void TscXMLItem::Assign(const TscXMLItem* item) {
  if (!item) {
    Clear();
    return;
  }
  // Copied aside first: item may be this element's own descendant.
  std::unique_ptr<TscXMLItem, void (*)(TscXMLItem*)> copy(New<TscXMLItem>(), [](TscXMLItem* p) { FreeObj(p); });
  std::vector<std::pair<TscXMLItem*, const TscXMLItem*>> pending{{copy.get(), item}};
  while (!pending.empty()) {
    auto [dest, src] = pending.back();
    pending.pop_back();
    dest->FName = src->FName;
    dest->FText = src->FText;
    dest->FData = src->FData;
    // Children are added in source order here, though the pending pairs are then filled in last
    // first, so the copy keeps the order. FData is copied as a bare pointer.
    for (Integer i = 0; i < src->Count(); ++i) pending.emplace_back(dest->Add(), src->Items(i));
  }
  // May free item itself, so from here on only the copy is read. Each AddItem below takes a child
  // out of the copy, which ends the loop.
  Clear();
  FName = copy->FName;
  FText = copy->FText;
  FData = copy->FData;
  while (copy->Count() > 0) AddItem(copy->Items(0));
}

// ---------------------------------------------------------------- TscXMLDocument

TscXMLDocument::TscXMLDocument() : FRoot(New<TscXMLItem>()) {}

TscXMLDocument::~TscXMLDocument() { FreeObj(FRoot); }

void TscXMLDocument::Clear() { FRoot->Clear(); }

void TscXMLDocument::LoadFromStream(TStream* stream) {
  // The root object is reused, so a pointer obtained from Root() stays valid across loads, while
  // its former children are freed.
  FRoot->Clear();
  FRoot->SetName(String());
  FRoot->SetText(String());
  TscXMLReader reader(stream);
  reader.ReadHeader();
  if (!reader.ReadRootItem(FRoot)) {
    // No root element: an empty document.
    FRoot->SetName(String());
    FRoot->SetText(String());
  }
}

void TscXMLDocument::SaveToStream(TStream* stream) {
  TscXMLWriter writer(stream);
  writer.SetAutoIndent(FAutoIndent);
  writer.WriteHeader();
  writer.WriteRootItem(FRoot);
}

void TscXMLDocument::LoadFromFile(const String& fileName) {
  TFileStream stream(fileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(&stream);
}

void TscXMLDocument::SaveToFile(const String& fileName) {
  TFileStream stream(fileName, fmCreate);
  SaveToStream(&stream);
}

// ---------------------------------------------------------------- TscXMLReader

TscXMLReader::TscXMLReader(TStream* stream) : FStream(stream) {
  FSize = stream->GetSize();
  FPosition = stream->GetPosition();
}

TscXMLReader::~TscXMLReader() {
  try {
    FStream->SetPosition(FPosition);
  } catch (...) {
    // The stream is the caller's; a failing seek only leaves it where the buffer ended.
  }
}

void TscXMLReader::SetPosition(Int64 value) {
  FStream->SetPosition(value);
  FPosition = value;
  FBufPos = FBufEnd = 0;
}

void TscXMLReader::RaiseException() { InvalidFormat(); }

bool TscXMLReader::NextByte(uint8_t& b) {
  if (FBufPos >= FBufEnd) {
    // FPosition counts bytes handed out, not fetched; with the buffer used up it equals the
    // stream's own position. From 0, a stream of 5000 bytes is read as 4096, then 904, then ends.
    Int64 want = std::min<Int64>(sizeof FBuffer, FSize - FPosition);
    Int64 got = want > 0 ? FStream->Read(FBuffer, want) : 0;
    if (got <= 0) {
      FEnded = true;
      return false;
    }
    FBufPos = 0;
    FBufEnd = static_cast<Integer>(got);
  }
  b = FBuffer[FBufPos++];
  ++FPosition;
  return true;
}

// Skips everything up to "<", then takes the bytes up to ">" as name and text. The end of the
// stream between tags gives an empty name; inside a tag or comment it raises. Working on bytes is
// sound because in UTF-8 no part of a longer character equals "<", ">" or a blank.
void TscXMLReader::ReadTag(TscXMLItem* item) {
  std::string tag;
  bool inTag = false, comment = false;
  int dashes = 0;
  uint8_t b;
  for (;;) {
    if (!NextByte(b)) {
      if (inTag) RaiseException();
      item->SetName(String());
      item->SetText(String());
      return;
    }
    if (!inTag) {
      inTag = b == '<';
      continue;
    }
    if (comment) {
      // Ends at a ">" after two dashes; a third dash starts the count anew.
      if (b == '-') {
        dashes = dashes == 2 ? 1 : dashes + 1;
      } else if (b == '>' && dashes == 2) {
        inTag = comment = false;
        tag.clear();
      } else {
        dashes = 0;
      }
      continue;
    }
    if (b == '<') RaiseException();
    if (b == '>') break;
    tag.push_back(static_cast<char>(b));
    if (tag.size() == 3 && tag == "!--") {
      comment = true;
      dashes = 0;
    }
  }
  // Lets a tag such as <a x="1" > read as if the blank were not there.
  if (!tag.empty() && tag.back() == ' ') tag.pop_back();
  size_t blank = tag.find(' ');
  if (blank == std::string::npos) {
    item->SetName(UTF8ToString(tag));
    item->SetText(String());
  } else {
    item->SetName(UTF8ToString(std::string_view(tag).substr(0, blank)));
    item->SetText(UTF8ToString(std::string_view(tag).substr(blank + 1)));
  }
}

// A byte order mark or a comment before the header does no harm, as ReadTag passes over both.
void TscXMLReader::ReadHeader() {
  TscXMLItem header;
  ReadTag(&header);
  if (!StartsStr(u"?xml", header.Name())) RaiseException();
}

bool TscXMLReader::ReadRootItem(TscXMLItem* item) { return ReadItem(item, 1); }

bool TscXMLReader::ReadItem(TscXMLItem* item, Integer depth) {
  ReadTag(item);
  const String& name = item->Name();
  if (name.empty() || name[0] == u'/') return false;
  // Must follow the end tag test: the end tag of an element at depth 1000 is itself read at depth
  // 1001.
  if (depth > MaxDepth || StackLeft() < kScriptStackReserve) RaiseException();  // a host's thread may be small
  // <a/> arrives as the name "a/", while <a /> arrives as the name "a" with the text "/", which
  // the next test handles.
  if (name.back() == u'/') {
    item->SetName(name.substr(0, name.size() - 1));
    return true;
  }
  if (!item->Text().empty() && item->Text().back() == u'/') {
    item->SetText(item->Text().substr(0, item->Text().size() - 1));
    return true;
  }
  for (;;) {
    TscXMLItem* child = New<TscXMLItem>();
    TScopeExit freeChild{[child] { FreeObj(child); }};
    if (ReadItem(child, depth + 1)) {
      freeChild.Dismiss();
      item->AddItem(child);
      continue;
    }
    // The child that was not an element holds the end tag, so for "a" its name must be "/a". The
    // end of the stream closes all open elements instead. The child is freed on leaving the scope.
    if (!FEnded && !SameAscii(child->Name(), u"/" + item->Name())) RaiseException();
    return true;
  }
}

// ---------------------------------------------------------------- TscXMLWriter

void TscXMLWriter::Line(std::string_view text) {
  FBuffer += text;
  if (FAutoIndent) FBuffer += "\r\n";
  if (FBuffer.size() > 4096) Flush();
}

void TscXMLWriter::Flush() {
  if (FBuffer.empty()) return;
  FStream->WriteBuffer(FBuffer.data(), static_cast<Int64>(FBuffer.size()));
  FBuffer.clear();
}

void TscXMLWriter::WriteHeader() { Line("<?xml version=\"1.0\"?>"); }

void TscXMLWriter::WriteRootItem(TscXMLItem* rootItem) {
  auto indent = [this](Integer level) { return std::string(FAutoIndent ? static_cast<size_t>(level) * 2 : 0, ' '); };
  // An element whose end tag is still due; Next is the index of its next child to write.
  struct TOpen {
    TscXMLItem* Item;
    Integer Level;
    Integer Next;
  };
  // Without recursion: a tree built in code may be deeper than any document read.
  std::vector<TOpen> open;
  auto start = [&](TscXMLItem* item, Integer level) {
    std::string tag = indent(level) + "<" + StringToUTF8(item->Name());
    if (!item->Text().empty()) {
      tag += " " + StringToUTF8(item->Text());
      // The reader drops one blank before a ">": without a second, a text ending in "/ "
      // would read back as an empty element's and its children as its siblings.
      if (item->Count() > 0 && item->Text().back() == u' ') tag += ' ';
    }
    // A childless element is closed at once and never goes on the stack. A root "a" with one child
    // "b" gives <a>, <b/>, </a>.
    tag += item->Count() == 0 ? "/>" : ">";
    Line(tag);
    if (item->Count() > 0) open.push_back({item, level, 0});
  };
  start(rootItem, 0);
  while (!open.empty()) {
    TOpen& top = open.back();
    if (top.Next < top.Item->Count()) {
      TscXMLItem* child = top.Item->Items(top.Next++);
      // Taken before the call, because start may grow the vector and leave top dangling.
      Integer level = top.Level + 1;
      start(child, level);
    } else {
      Line(indent(top.Level) + "</" + StringToUTF8(top.Item->Name()) + ">");
      open.pop_back();
    }
  }
  Flush();
}
