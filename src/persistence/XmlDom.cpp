#include "persistence/XmlDom.h"

#include <algorithm>
#include <exception>
#include <deque>
#include <mutex>
#include <unordered_map>

#include "persistence/ExpatApi.h"
#include "persistence/uXMLTree.h"
#include "sys/system/Format.h"
#include "sys/system/Streams.h"
#include "sys/system/Strings.h"

PM_CLASS_IMPL(EDOMParseError)
PM_CLASS_IMPL(EDOMError)

// --- Nodes ---

TDomNode::TDomNode(TDomDocument* aOwner, TDomNodeType aType, std::u16string_view aName)
    : fType(aType),
      fNullValue(aType == ntElement || aType == ntDocument || aType == ntDocType || aType == ntEntityRef ||
                 aType == ntDocFragment),
      fOwner(aOwner),
      fName(aOwner->Intern(aName)),
      fNamespaceURI(aOwner->Intern(std::u16string_view())) {}

TDomNode::~TDomNode() { delete fAttributes; }

void TDomNode::SetNamespaceURI(const String& aURI) { fNamespaceURI = fOwner->Intern(aURI); }

void TDomNode::Release() {
  if (--fRefs > 0) return;
  // Without recursion: a deep tree must not exhaust the stack.
  std::vector<TDomNode*> work{this};
  while (!work.empty()) {
    TDomNode* n = work.back();
    work.pop_back();
    for (auto* list : {&n->fChildren, n->fAttributes})
      if (list)
      for (TDomNode* c : *list) {
        c->fParent = nullptr;
        if (--c->fRefs == 0) work.push_back(c);
      }
    delete n;
  }
}

String TDomNode::Prefix() const {
  size_t p = fName->find(u':');
  return p == String::npos ? String() : fName->substr(0, p);
}

String TDomNode::LocalName() const {
  size_t p = fName->find(u':');
  return p == String::npos ? *fName : fName->substr(p + 1);
}

void TDomNode::SetNodeValue(const String& aValue) {
  if (fNullValue) {
    if (fType == ntElement) SetText(aValue);
    return;
  }
  fValue = aValue;
}

TDomNode* TDomNode::Child(Integer aIndex) const {
  if (aIndex < 0 || static_cast<size_t>(aIndex) >= fChildren.size()) RaiseListIndexError(aIndex);
  return fChildren[static_cast<size_t>(aIndex)];
}

TDomNode* TDomNode::NextSibling() const {
  if (!fParent || fType == ntAttribute) return nullptr;
  return fIndex + 1 < fParent->fChildren.size() ? fParent->fChildren[fIndex + 1] : nullptr;
}

TDomNode* TDomNode::PreviousSibling() const {
  if (!fParent || fType == ntAttribute || fIndex == 0) return nullptr;
  return fParent->fChildren[fIndex - 1];
}

void TDomNode::Renumber(size_t aFrom) {
  for (size_t i = aFrom; i < fChildren.size(); ++i) fChildren[i]->fIndex = i;
}

void TDomNode::Detach(TDomNode* n) {
  auto& list = n->fType == ntAttribute ? *fAttributes : fChildren;
  size_t i = n->fIndex;
  PM_ASSERT(i < list.size() && list[i] == n);
  list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
  if (n->fType == ntAttribute) {
    for (size_t k = i; k < fAttributes->size(); ++k) (*fAttributes)[k]->fIndex = k;
  } else {
    Renumber(i);
  }
  n->fParent = nullptr;
}

void TDomNode::InsertBefore(TDomNode* aNode, TDomNode* aRef) {
  PM_ASSERT(aNode != nullptr && aNode->fType != ntAttribute && aNode->fType != ntDocument);
  PM_ASSERT(aRef == nullptr || aRef->fParent == this);
  PM_ASSERT(aNode->fOwner == fOwner, u"The node belongs to another document");
  for (const TDomNode* p = this; p; p = p->fParent) PM_ASSERT(p != aNode, u"A node cannot contain itself");
  if (aNode == aRef) return;
  // A node that stands somewhere brings its list's reference along.
  if (aNode->fParent)
    aNode->fParent->Detach(aNode);
  else
    aNode->AddRef();
  // Room for a few children at once: fewer small blocks freed while a document grows.
  if (fChildren.capacity() == 0) fChildren.reserve(4);
  size_t at = aRef ? aRef->fIndex : fChildren.size();
  fChildren.insert(fChildren.begin() + static_cast<std::ptrdiff_t>(at), aNode);
  aNode->fParent = this;
  if (at + 1 == fChildren.size())
    aNode->fIndex = at;
  else
    Renumber(at);
}

void TDomNode::RemoveChild(TDomNode* aNode) {
  PM_ASSERT(aNode != nullptr && aNode->fParent == this && aNode->fType != ntAttribute);
  Detach(aNode);
  aNode->Release();
}

void TDomNode::ReplaceChild(TDomNode* aNewNode, TDomNode* aOldNode) {
  PM_ASSERT(aOldNode != nullptr && aOldNode->fParent == this);
  if (aNewNode == aOldNode) return;
  InsertBefore(aNewNode, aOldNode);
  RemoveChild(aOldNode);
}

TDomNode* TDomNode::Attribute(Integer aIndex) const {
  if (aIndex < 0 || aIndex >= AttributeCount()) RaiseListIndexError(aIndex);
  return (*fAttributes)[static_cast<size_t>(aIndex)];
}

TDomNode* TDomNode::FindAttribute(std::u16string_view aName) const {
  if (fAttributes)
    for (TDomNode* a : *fAttributes)
      if (*a->fName == aName) return a;
  return nullptr;
}

void TDomNode::SetAttributeNode(TDomNode* aAttr) {
  PM_ASSERT(fType == ntElement && aAttr != nullptr && aAttr->fType == ntAttribute);
  PM_ASSERT(aAttr->fOwner == fOwner, u"The node belongs to another document");
  if (aAttr->fParent == this) return;
  PM_ASSERT(aAttr->fParent == nullptr, u"The attribute belongs to another element");
  aAttr->AddRef();
  if (!fAttributes) fAttributes = new std::vector<TDomNode*>;
  if (TDomNode* old = FindAttribute(*aAttr->fName)) {
    size_t i = old->fIndex;
    old->fParent = nullptr;
    old->Release();
    (*fAttributes)[i] = aAttr;
    aAttr->fIndex = i;
  } else {
    aAttr->fIndex = fAttributes->size();
    fAttributes->push_back(aAttr);
  }
  aAttr->fParent = this;
}

void TDomNode::SetAttribute(const String& aName, const String& aValue) {
  if (TDomNode* a = FindAttribute(aName)) {
    a->fValue = aValue;
    return;
  }
  TDomNode* a = fOwner->CreateNode(aName, ntAttribute, String());
  a->fValue = aValue;
  SetAttributeNode(a);
}

String TDomNode::Text() const {
  if (!fNullValue) return fValue;
  String r;
  for (TDomNode* c : fChildren)
    if (c->fType == ntText || c->fType == ntCData) r += c->fValue;
  return r;
}

void TDomNode::SetText(const String& aText) {
  if (!fNullValue) {
    fValue = aText;
    return;
  }
  while (!fChildren.empty()) RemoveChild(fChildren.back());
  AppendChild(fOwner->CreateNode(aText, ntText, String()));
}

bool TDomNode::LookupNamespaceURI(const String& aPrefix, String& aURI) const {
  if (aPrefix == u"xml") {
    aURI = u"http://www.w3.org/XML/1998/namespace";
    return true;
  }
  String attr = aPrefix.empty() ? String(u"xmlns") : u"xmlns:" + aPrefix;
  for (const TDomNode* n = this; n && n->fType == ntElement; n = n->fParent) {
    if (const TDomNode* a = n->FindAttribute(attr)) {
      aURI = a->fValue;
      return true;
    }
    if (!n->fNamespaceURI->empty() && n->Prefix() == aPrefix) {
      aURI = *n->fNamespaceURI;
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
  TDomNode* e = fOwner->CreateElement(aName, aNamespaceURI);
  AppendChild(e);
  return e;
}

// --- Parsing ---

namespace {
bool IsXmlBlank(const String& s) {
  for (Char c : s)
    if (c != u' ' && c != u'\t' && c != u'\r' && c != u'\n') return false;
  return true;
}

String FromX(const XML_Char* s) { return s ? String(reinterpret_cast<const char16_t*>(s)) : String(); }
}  // namespace

struct TDomParser {
  const TPmExpatApi* X;
  XML_Parser Parser = nullptr;
  TDomDocument* Doc;
  TDomNode* Current;
  bool Preserve;
  bool InCData = false;
  String Pending;
  Integer Depth = 0;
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
  bool RefuseText(const XML_Char* aText) { return Refuse(ExpatTextLoadsEverywhere(aText)); }

  void Flush() {
    if (Pending.empty()) return;
    if (Current->NodeType() == ntElement && (Preserve || !IsXmlBlank(Pending))) {
      TDomNode* t = new TDomNode(Doc, ntText, u"#text");
      t->fValue = Pending;  // an exact copy; the buffer keeps its room for the next text
      Current->AppendChild(t);
    }
    Pending.clear();
  }

  static TDomParser* P(void* d) { return static_cast<TDomParser*>(d); }

  static void XMLCALL XmlDecl(void* d, const XML_Char* version, const XML_Char* encoding, int standalone) {
    TDomParser* p = P(d);
    try {
      p->Doc->Version = FromX(version);
      p->Doc->Encoding = FromX(encoding);
      p->Doc->StandAlone = standalone == 1 ? u"yes" : standalone == 0 ? u"no" : u"";
    } catch (...) {
      p->Fail();
    }
  }

  static void XMLCALL Start(void* d, const XML_Char* name, const XML_Char** attrs) {
    TDomParser* p = P(d);
    try {
      p->Flush();
      if (++p->Depth > TDomDocument::MaxDepth) {
        p->TooDeep = true;
        p->X->StopParser(p->Parser, XML_FALSE);
        return;
      }
      if (p->RefuseName(name)) return;
      for (const XML_Char** a = attrs; a && a[0]; a += 2)
        if (p->RefuseName(a[0]) || p->RefuseText(a[1])) return;
      TDomNode* e = new TDomNode(p->Doc, ntElement, std::u16string_view(reinterpret_cast<const char16_t*>(name)));
      p->Current->AppendChild(e);
      // expat refuses a repeated attribute: each is appended without looking for its name.
      if (attrs && attrs[0]) {
        size_t count = 0;
        while (attrs[2 * count]) ++count;
        e->fAttributes = new std::vector<TDomNode*>;
        e->fAttributes->reserve(count);
        for (const XML_Char** a = attrs; a[0]; a += 2) {
          TDomNode* at = new TDomNode(p->Doc, ntAttribute, std::u16string_view(reinterpret_cast<const char16_t*>(a[0])));
          at->fValue = FromX(a[1]);
          at->AddRef();
          at->fParent = e;
          at->fIndex = e->fAttributes->size();
          e->fAttributes->push_back(at);
        }
      }
      // Most elements take their parent's namespace: same (empty) prefix, no declarations.
      bool declares = false;
      for (const XML_Char** a = attrs; a && a[0] && !declares; a += 2)
        declares = std::u16string_view(reinterpret_cast<const char16_t*>(a[0])).substr(0, 5) == u"xmlns";
      const TDomNode* parent = e->fParent;
      if (!declares && parent && parent->fType == ntElement && e->fName->find(u':') == String::npos &&
          parent->fName->find(u':') == String::npos) {
        e->fNamespaceURI = parent->fNamespaceURI;
      } else {
        String uri;
        e->LookupNamespaceURI(e->Prefix(), uri);
        e->fNamespaceURI = p->Doc->Intern(uri);
      }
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
      p->Flush();
      --p->Depth;
      if (p->Current->fParent) p->Current = p->Current->fParent;
    } catch (...) {
      p->Fail();
    }
  }

  static void XMLCALL Chars(void* d, const XML_Char* s, int len) {
    TDomParser* p = P(d);
    if (p->Refused || p->Refuse(ExpatTextLoadsEverywhere(s, static_cast<size_t>(len)))) return;
    try {
      p->Pending.append(reinterpret_cast<const char16_t*>(s), static_cast<size_t>(len));
    } catch (...) {
      p->Fail();
    }
  }

  static void XMLCALL Comment(void* d, const XML_Char* data) {
    TDomParser* p = P(d);
    try {
      if (p->RefuseText(data)) return;
      p->Flush();
      p->Current->AppendChild(p->Doc->CreateNode(FromX(data), ntComment, String()));
    } catch (...) {
      p->Fail();
    }
  }

  static void XMLCALL StartCData(void* d) {
    TDomParser* p = P(d);
    try {
      p->Flush();
      p->InCData = true;
    } catch (...) {
      p->Fail();
    }
  }

  static void XMLCALL EndCData(void* d) {
    TDomParser* p = P(d);
    try {
      TDomNode* c = p->Doc->CreateNode(String(), ntCData, String());
      c->fValue.swap(p->Pending);
      p->Pending.clear();
      p->InCData = false;
      p->Current->AppendChild(c);
    } catch (...) {
      p->Fail();
    }
  }

  static void XMLCALL PI(void* d, const XML_Char* target, const XML_Char* data) {
    TDomParser* p = P(d);
    try {
      if (p->RefuseName(target) || p->RefuseText(data)) return;
      p->Flush();
      p->Current->AppendChild(p->Doc->CreateNode(FromX(target), ntProcessingInstr, FromX(data)));
    } catch (...) {
      p->Fail();
    }
  }

  static void XMLCALL Doctype(void* d, const XML_Char* name, const XML_Char* sysid, const XML_Char* pubid, int) {
    TDomParser* p = P(d);
    try {
      if (p->RefuseName(name) || p->RefuseText(sysid) || p->RefuseText(pubid)) return;
      p->Flush();
      TDomNode* t = new TDomNode(p->Doc, ntDocType, FromX(name));
      p->Doc->DocTypeSystemId = FromX(sysid);
      p->Doc->DocTypePublicId = FromX(pubid);
      p->Current->AppendChild(t);
    } catch (...) {
      p->Fail();
    }
  }
};

// --- Documents ---

struct TDomDocument::TNameTable {
  std::deque<String> Texts;
  std::unordered_map<std::u16string_view, const String*> Index;
};

TDomDocument::TDomDocument() : Version(u"1.0"), fNames(std::make_unique<TNameTable>()) {
  fDocNode = new TDomNode(this, ntDocument, u"#document");
  fDocNode->AddRef();
}

TDomDocument::~TDomDocument() { fDocNode->Release(); }

const String* TDomDocument::Intern(std::u16string_view aText) {
  auto it = fNames->Index.find(aText);
  if (it != fNames->Index.end()) return it->second;
  const String* s = &fNames->Texts.emplace_back(aText);
  fNames->Index.emplace(std::u16string_view(*s), s);
  return s;
}

void TDomDocument::Clear() {
  while (fDocNode->HasChildNodes()) fDocNode->RemoveChild(fDocNode->LastChild());
  DocTypePublicId.clear();
  DocTypeSystemId.clear();
}

TDomNode* TDomDocument::DocumentElement() const {
  for (TDomNode* c : fDocNode->fChildren)
    if (c->NodeType() == ntElement) return c;
  return nullptr;
}

TDomNode* TDomDocument::DocType() const {
  for (TDomNode* c : fDocNode->fChildren)
    if (c->NodeType() == ntDocType) return c;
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
  TDomNode* e = new TDomNode(this, ntElement, aName);
  e->fNamespaceURI = Intern(aNamespaceURI);
  return e;
}

TDomNode* TDomDocument::CreateNode(const String& aNameOrData, TDomNodeType aType, const String& aAddlData) {
  switch (aType) {
    case ntElement:
    case ntAttribute:
    case ntEntityRef: {
      TDomNode* n = new TDomNode(this, aType, aNameOrData);
      if (aType == ntAttribute) n->fValue = aAddlData;
      return n;
    }
    case ntText:
    case ntCData:
    case ntComment: {
      static const char16_t* const names[] = {u"#text", u"#cdata-section", u"#comment"};
      TDomNode* n = new TDomNode(this, aType, names[aType == ntText ? 0 : aType == ntCData ? 1 : 2]);
      n->fValue = aNameOrData;
      return n;
    }
    case ntProcessingInstr: {
      TDomNode* n = new TDomNode(this, aType, aNameOrData);
      n->fValue = aAddlData;
      return n;
    }
    default:
      throw EDOMError(Format(u"Unsupported node type (%d)", {static_cast<Integer>(aType)}));
  }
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
  auto raise = [&](int code) {
    EDOMParseError e(Format(u"Chyba XML parseru: %s", {p.TooDeep   ? String(u"elements nested too deeply")
                                                       : p.Refused ? ExpatErrorText(x, XML_ERROR_INVALID_TOKEN)
                                                                   : ExpatErrorText(x, code)}));
    e.Line = static_cast<Integer>(x.GetCurrentLineNumber(parser));
    e.LinePos = static_cast<Integer>(x.GetCurrentColumnNumber(parser)) + 1;
    throw e;
  };
  try {
    x.SetUserData(parser, &p);
    x.SetXmlDeclHandler(parser, &TDomParser::XmlDecl);
    x.SetElementHandler(parser, &TDomParser::Start, &TDomParser::End);
    x.SetCharacterDataHandler(parser, &TDomParser::Chars);
    x.SetCommentHandler(parser, &TDomParser::Comment);
    x.SetCdataSectionHandler(parser, &TDomParser::StartCData, &TDomParser::EndCData);
    x.SetProcessingInstructionHandler(parser, &TDomParser::PI);
    x.SetStartDoctypeDeclHandler(parser, &TDomParser::Doctype);
    x.SetUnknownEncodingHandler(parser, &PmUnknownEncodingHandler, nullptr);
    constexpr int kStep = 262144;
    for (;;) {
      void* buf = x.GetBuffer(parser, kStep);
      if (!buf) raise(x.GetErrorCode(parser));
      Int64 n = aStream->Read(buf, kStep);
      if (n < 0) n = 0;
      if (x.ParseBuffer(parser, static_cast<int>(n), n == 0) != XML_STATUS_OK) {
        if (p.Error) std::rethrow_exception(p.Error);
        raise(x.GetErrorCode(parser));
      }
      if (p.Error) std::rethrow_exception(p.Error);
      if (n == 0) break;
    }
  } catch (...) {
    x.ParserFree(parser);
    Clear();
    throw;
  }
  x.ParserFree(parser);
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
    for (const TDomNode* a = fParent; a && a->fType == ntElement; a = a->fParent) chain.push_back(a);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
      for (Integer k = 0; k < (*it)->AttributeCount(); ++k) {
        const TDomNode* at = (*it)->Attribute(k);
        const String& name = at->NodeName();
        if (name == u"xmlns") w.Scope.emplace_back(String(), at->fValue);
        else if (name.size() > 6 && name.compare(0, 6, u"xmlns:") == 0) w.Scope.emplace_back(name.substr(6), at->fValue);
      }
      if (!(*it)->NamespaceURI().empty()) w.Scope.emplace_back((*it)->Prefix(), (*it)->NamespaceURI());
    }
    if (fType == ntAttribute)
      out.Write(*fName + u"=\"" + TDomWriter::EscapeAttr(fValue) + u"\"");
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

void FinalizeXmlDom() { UnRegisterDOMVendor(PmDOMVendorName); }
