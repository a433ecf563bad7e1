/*
 * Wraps an XML DOM tree in a cursor-style API: fXMLDocument holds the tree and fNode the current
 * position, and reading, navigation and editing work relative to that position. CreateEmpty or one
 * of the load calls has to supply a document first; after a load the cursor is unset, which
 * GetCurrentNode treats as standing on the document element. Loads funnel into LoadFrom, saves
 * into SaveToStream, and copies between documents go through CopyNode and BuildCopy. The CFxXML
 * helpers at the end walk slash-separated paths on a clone, so the caller's cursor stays where it
 * was.
 */
#include "persistence/uXMLDOMDocument.h"

#include "runtime/iZOZEncoding.h"
#include "runtime/iZOZFloats.h"
#include "runtime/iZOZStrings.h"
#include "runtime/uCoreFunc.h"
#include "sys/system/DateUtils.h"
#include "sys/system/FileSystem.h"
#include "sys/system/FloatText.h"
#include "sys/system/FormatSettings.h"
#include "sys/system/LocaleText.h"
#include "sys/system/Streams.h"
#include "sys/system/Strings.h"
#include "sys/system/ScopeExit.h"

PM_CLASS_IMPL(TPmXMLDOMDocument)

namespace {
// Names compared ignoring case by the locale's rules; plain ASCII names directly.
bool AnsiSame(const String& a, const String& b) {
  // With equal lengths, a pure ASCII pair is decided here: the loop stops at the first differing
  // character, so i reaches a.size() just when all characters matched. Meeting a character of 0x80
  // or above hands the decision to AnsiSameText.
  if (a.size() == b.size()) {
    bool ascii = true;
    size_t i = 0;
    for (; i < a.size(); ++i) {
      if (a[i] >= 0x80 || b[i] >= 0x80) {
        ascii = false;
        break;
      }
      if (UpCase(a[i]) != UpCase(b[i])) break;
    }
    if (ascii) return i == a.size();
  } else {
    // Different lengths settle the matter for two ASCII names. Once either name holds a non-ASCII
    // character, length is not taken as proof of a difference and the locale comparison decides.
    bool ascii = true;
    for (Char c : a) ascii = ascii && c < 0x80;
    for (Char c : b) ascii = ascii && c < 0x80;
    if (ascii) return false;
  }
  return AnsiSameText(a, b);
}

// Reads the caller's bytes where they lie.
TPmXMLDOMDocument* Impl(IPmXMLDOMDocument* aDocument) {
  // Gets from the interface to the implementing object, which CopyNode's callers need in order to
  // reach fXMLDocument and the node methods. An implementation of another class raises
  // EInvalidCast. The returned pointer carries no reference of its own, so the caller's interface
  // must keep the object alive while it is used.
  PM_ASSERT(aDocument != nullptr);
  IPtr<IPmInstance> inst = AsIntf<IPmInstance>(aDocument);
  auto* d = dynamic_cast<TPmXMLDOMDocument*>(inst->GetInstance());
  if (!d) throw EInvalidCast();
  return d;
}
}  // namespace

TPmXMLDOMDocument::~TPmXMLDOMDocument() {
  // The node reference goes before the document reference, so the node is let go while this object
  // still holds its document. ClearDocument keeps the same order.
  fNode = TDomNodeRef();
  fXMLDocument = nullptr;
}

IPtr<IPmXMLDOMDocument> NewXMLDOMDocument() { return IPtr<IPmXMLDOMDocument>(New<TPmXMLDOMDocument>()); }

void TPmXMLDOMDocument::ClearDocument() {
  fNode = TDomNodeRef();
  fXMLDocument = nullptr;
  fLastErrors.clear();
}

void TPmXMLDOMDocument::CreateXMLDocument() { fXMLDocument = ZOZXmlFunc::NewXmlDocument(u"1.0"); }

TDomNode* TPmXMLDOMDocument::GetDocumentElement() {
  PM_ASSERT(fXMLDocument, u"No XML document (CreateEmpty or a load must come first)");
  return fXMLDocument->GetDocumentElement();
}

// Resolves the cursor for nearly all other methods. An unset fNode means the document element, so
// a freshly loaded document can be read without calling OpenRoot. The result is not null: a
// missing document or a missing document element trips an assertion instead.
TDomNode* TPmXMLDOMDocument::GetCurrentNode() {
  if (fNode) return fNode.get();
  TDomNode* n = GetDocumentElement();
  PM_ASSERT(n != nullptr, u"The XML document has no document element");
  return n;
}

String TPmXMLDOMDocument::GetNodeText(TDomNode* aNode) {
  if (!aNode) return String();
  return aNode->Text();
}

// Accepts null on purpose, so that GetAttributeValue can pass on the result of FindAttribute
// unchecked. A missing attribute and one with a null value both read as an empty string.
String TPmXMLDOMDocument::GetNodeValue(TDomNode* aNode) {
  if (!aNode || aNode->IsNullValue()) return String();
  return aNode->NodeValue();
}

// The clone shares the same document tree and copies just the cursor. Moving the clone leaves this
// object's position alone, but an edit made through either one shows up in both.
IPtr<IPmXMLDOMDocument> TPmXMLDOMDocument::Clone() {
  TPmXMLDOMDocument* d = New<TPmXMLDOMDocument>();
  IPtr<IPmXMLDOMDocument> r(d);
  d->fXMLDocument = fXMLDocument;
  d->fNode = fNode;
  return r;
}

// --- Saving and loading ---

void TPmXMLDOMDocument::SaveToStream(TStream* aStream, Integer aEncodingCodePage) {
  // The name is looked up before anything changes, so an unsupported code page is reported while
  // the document still has its own encoding. The scope guard puts the previous encoding back when
  // the method is left, also when saving throws.
  String name = GetXMLEncodingName(aEncodingCodePage);
  String previous = GetEncoding();
  SetEncoding(name);
  TScopeExit atEnd([&] { SetEncoding(previous); });
  SaveToStream(aStream);
}

void TPmXMLDOMDocument::SaveToStream(TStream* aStream) {
  PM_ASSERT(fXMLDocument, u"No XML document (CreateEmpty or a load must come first)");
  fXMLDocument->SaveToStream(aStream);
}

void TPmXMLDOMDocument::SaveToFile(const String& aFileName, Integer aEncodingCodePage) {
  // The result is dropped because the call serves as a check: an unsupported code page is reported
  // before fmCreate creates the file or empties an existing one.
  GetXMLEncodingName(aEncodingCodePage);
  TOwned<TFileStream> fs(New<TFileStream>(aFileName, fmCreate));
  SaveToStream(fs.get(), aEncodingCodePage);
}

void TPmXMLDOMDocument::SaveToFile(const String& aFileName) {
  TOwned<TFileStream> fs(New<TFileStream>(aFileName, fmCreate));
  SaveToStream(fs.get());
}

void TPmXMLDOMDocument::SaveToBytes(TBytes& aBytes, Integer aEncodingCodePage) {
  // Unlike the stream overload, this one leaves the chosen encoding set on the document after the
  // call.
  SetEncoding(GetXMLEncodingName(aEncodingCodePage));
  SaveToBytes(aBytes);
}

void TPmXMLDOMDocument::SaveToBytes(TBytes& aBytes) {
  TOwned<TBytesStream> ms(New<TBytesStream>());
  SaveToStream(ms.get());
  aBytes = ms->Bytes();
}

String TPmXMLDOMDocument::GetPreviewString() {
  PM_ASSERT(fXMLDocument, u"No XML document (CreateEmpty or a load must come first)");
  return fXMLDocument->GetXMLText();
}

bool TPmXMLDOMDocument::LoadFrom(TStream* aStream, bool aSkipWhiteSpace) {
  // The old document and cursor are gone before parsing starts, so a load that throws does not
  // bring them back. Errors surface as exceptions from the calls below; a normal return yields
  // true.
  ClearDocument();
  CreateXMLDocument();
  // Whitespace handling has to be set before LoadFromStream, since it governs which text nodes the
  // parser keeps.
  fXMLDocument->SetPreserveWhiteSpace(!aSkipWhiteSpace);
  fXMLDocument->LoadFromStream(aStream);
  return true;
}

bool TPmXMLDOMDocument::LoadFromStream(TStream* aStream, bool aSkipWhiteSpace) {
  return LoadFrom(aStream, aSkipWhiteSpace);
}

bool TPmXMLDOMDocument::LoadFromFile(const String& aFile, bool aSkipWhiteSpace) {
  // The file is opened before LoadFrom clears anything, so an exception while opening leaves the
  // current document untouched. Other processes may read the file during the load but not write to
  // it.
  TOwned<TFileStream> fs(New<TFileStream>(aFile, fmOpenRead | fmShareDenyWrite));
  return LoadFrom(fs.get(), aSkipWhiteSpace);
}

bool TPmXMLDOMDocument::LoadFromBytes(const TBytes& aBytes, bool aSkipWhiteSpace) {
  TDomBytesReader reader(aBytes.data(), aBytes.size());
  return LoadFrom(&reader, aSkipWhiteSpace);
}

// Replaces whatever was loaded with a new UTF-8 document holding one element, and puts the cursor
// on it. LoadFromDocument also uses this to get a temporary root.
void TPmXMLDOMDocument::CreateEmpty(const String& aDocumentElementName, const String& aNamespaceURI) {
  ClearDocument();
  CreateXMLDocument();
  fXMLDocument->SetActive(true);
  fXMLDocument->SetEncoding(GetXMLEncodingName(65001));
  fXMLDocument->SetVersion(u"1.0");
  fXMLDocument->SetDocumentElement(fXMLDocument->CreateElement(aDocumentElementName, aNamespaceURI));
  OpenRoot();
}

// --- Reading ---

String TPmXMLDOMDocument::GetElement(Integer aIndex) {
  TDomNode* n = GetCurrentNode();
  // An index outside 0 to ChildCount() - 1 gives an empty string rather than an error. For a valid
  // index, a text child answers with its content and other node types with their name.
  if (!n->HasChildNodes() || aIndex < 0 || aIndex >= n->ChildCount()) return String();
  TDomNode* c = n->Child(aIndex);
  return c->NodeType() == ntText ? c->NodeValue() : c->NodeName();
}

TPmXMLElementType TPmXMLDOMDocument::GetElementType() {
  TDomNode* n = GetCurrentNode();
  // The root is itself an ntElement node, so it must be recognised by identity before the switch,
  // which would report it as xeSubElement.
  if (n == GetDocumentElement()) return xeRootElement;
  switch (n->NodeType()) {
    case ntElement: return xeSubElement;
    case ntText: return xeText;
    default: return xeUnknown;
  }
}

String TPmXMLDOMDocument::GetElementText() { return GetNodeText(GetCurrentNode()); }
String TPmXMLDOMDocument::GetElementName() { return GetCurrentNode()->NodeName(); }
Integer TPmXMLDOMDocument::GetElementCount() { return GetCurrentNode()->ChildCount(); }

TBytes TPmXMLDOMDocument::GetElementData() {
  // GetEncoding also asserts that a document exists, which is why fXMLDocument can be used
  // unchecked on the next line. The encoding has to be one of the names GetXMLEncodingCodePage
  // knows.
  Integer cp = GetXMLEncodingCodePage(GetEncoding());
  String text = fXMLDocument->GetNodeXML(GetCurrentNode());
  // A leading byte order mark is removed while the text is still characters, so it is not
  // converted into the returned bytes.
  if (!text.empty() && text[0] == 0xFEFF) text.erase(0, 1);
  TBytes r = ZOZEncoding::Convert(text, cp);
  if (r.size() > 1 && r[r.size() - 2] == 13 && r[r.size() - 1] == 10) r.resize(r.size() - 2);
  return r;
}

String TPmXMLDOMDocument::GetAttribute(Integer aIndex) {
  TDomNode* n = GetCurrentNode();
  if (aIndex < 0 || aIndex >= GetAttributeCount()) return String();
  return n->Attribute(aIndex)->NodeName();
}

Integer TPmXMLDOMDocument::GetAttributeCount() { return GetCurrentNode()->AttributeCount(); }

String TPmXMLDOMDocument::GetAttributeValue(const String& aName) {
  TDomNode* n = GetCurrentNode();
  if (n->NodeType() != ntElement) return String();
  return GetNodeValue(n->FindAttribute(aName));
}

// Joins the direct comment children in document order with no separator: comments "a" and "b" read
// as "ab". Comments deeper in the tree are not included.
String TPmXMLDOMDocument::GetComment() {
  TDomNode* n = GetCurrentNode();
  String r;
  for (Integer i = 0; i < n->ChildCount(); ++i)
    if (n->Child(i)->NodeType() == ntComment) r += GetNodeValue(n->Child(i));
  return r;
}

// --- Navigation ---

void TPmXMLDOMDocument::OpenRoot() { fNode = GetDocumentElement(); }

bool TPmXMLDOMDocument::OpenParent() {
  TDomNode* n = GetCurrentNode();
  // Stops at the document element, so the cursor cannot climb to the document node above it. On
  // false the position is unchanged.
  if (n == GetDocumentElement() || !n->ParentNode()) return false;
  fNode = n->ParentNode();
  return true;
}

bool TPmXMLDOMDocument::OpenElement(Integer aIndex) {
  TDomNode* n = GetCurrentNode();
  if (aIndex < 0 || aIndex >= n->ChildCount()) return false;
  fNode = n->Child(aIndex);
  return true;
}

// Opens the first direct child whose name matches, ignoring case. The cursor moves on success
// alone, so a caller can try another name from the same position.
bool TPmXMLDOMDocument::OpenElement(const String& aName) {
  TDomNode* n = GetCurrentNode();
  for (Integer i = 0; i < n->ChildCount(); ++i)
    if (AnsiSame(n->Child(i)->NodeName(), aName)) {
      fNode = n->Child(i);
      return true;
    }
  return false;
}

// When there is no child, FirstChild gives null and the cursor becomes unset, which GetCurrentNode
// then reads as the document element. Check HasSubElements first if that matters; the same goes
// for OpenLastChild.
void TPmXMLDOMDocument::OpenFirstChild() { fNode = GetCurrentNode()->FirstChild(); }
void TPmXMLDOMDocument::OpenLastChild() { fNode = GetCurrentNode()->LastChild(); }

// Looks up a direct child without moving the cursor. True means the child exists, even if its text
// is empty, and the ReadAs methods depend on this to choose between the stored value and the
// default.
bool TPmXMLDOMDocument::ReadElement(const String& aName, String& aText) {
  aText.clear();
  TDomNode* n = GetCurrentNode();
  for (Integer i = 0; i < n->ChildCount(); ++i)
    if (AnsiSame(n->Child(i)->NodeName(), aName)) {
      aText = GetNodeText(n->Child(i));
      return true;
    }
  return false;
}

bool TPmXMLDOMDocument::HasSubElements() { return GetCurrentNode()->HasChildNodes(); }

// Answers whether an unprefixed name placed under this node falls into a default namespace. The
// nearest element carrying xmlns decides, so an inner declaration with a null value cancels an
// outer one. A prefixed node answers false at once.
bool TPmXMLDOMDocument::HasDefaultNamespace(TDomNode* aNode) {
  TDomNode* n = aNode ? aNode : GetCurrentNode();
  if (!n->Prefix().empty()) return false;
  for (; n && n->NodeType() == ntElement; n = n->ParentNode())
    if (TDomNode* a = n->FindAttribute(u"xmlns")) return !a->IsNullValue();
  return false;
}

// Depth-first search that tests a child before its descendants. aCounter is shared by reference
// through the recursion, so matches are counted over the whole subtree in document order. With a
// start value of 2, the first match lowers it to 1 and the second to 0, which is where the cursor
// lands.
bool TPmXMLDOMDocument::FindIn(TDomNode* aNode, const String& aName, bool aRecursive, Integer& aCounter) {
  for (Integer i = 0; i < aNode->ChildCount(); ++i) {
    TDomNode* c = aNode->Child(i);
    if (AnsiSame(c->NodeName(), aName)) --aCounter;
    if (aCounter == 0) {
      fNode = c;
      return true;
    }
    if (aRecursive && c->NodeType() != ntText && FindIn(c, aName, true, aCounter)) return true;
  }
  return false;
}

// aPosition counts from 1, and the search covers nodes below the cursor, not the current node
// itself. If nothing is found the cursor stays put.
bool TPmXMLDOMDocument::FindElement(const String& aElementName, bool aRecursive, Integer aPosition) {
  Integer counter = aPosition;
  return FindIn(GetCurrentNode(), aElementName, aRecursive, counter);
}

bool TPmXMLDOMDocument::NextElement() {
  TDomNode* s = GetCurrentNode()->NextSibling();
  if (!s) return false;
  fNode = s;
  return true;
}

bool TPmXMLDOMDocument::PreviousElement() {
  TDomNode* s = GetCurrentNode()->PreviousSibling();
  if (!s) return false;
  fNode = s;
  return true;
}

String TPmXMLDOMDocument::GetPath() {
  // "\root[1]\a[2]": each step counts the node and its preceding element siblings of the
  // same name; the walk ends with the document element.
  TDomNode* root = GetDocumentElement();
  String r;
  for (TDomNode* n = GetCurrentNode(); n && n->NodeType() != ntDocument; n = n->ParentNode()) {
    Integer count = 1;
    // Names are compared exactly here, while the searches by name ignore case, so siblings "A" and
    // "a" are numbered separately. For children b, c, b the last one yields the step b[2].
    for (TDomNode* s = n->PreviousSibling(); s; s = s->PreviousSibling())
      if (s->NodeType() == ntElement && s->NodeName() == n->NodeName()) ++count;
    r = u"\\" + n->NodeName() + u"[" + IntToStr(count) + u"]" + r;
    if (n == root) break;
  }
  return r;
}

String TPmXMLDOMDocument::GetFileName() {
  PM_ASSERT(fXMLDocument, u"No XML document (CreateEmpty or a load must come first)");
  String rest = fXMLDocument->GetDocTypeSystemId();
  // Called for its effect on rest, from which it takes the leading token; the token itself is not
  // needed. What remains has its slashes turned into backslashes.
  uCoreFunc::GetToken(rest, u":/");
  for (Char& c : rest)
    if (c == u'/') c = u'\\';
  return rest;
}

// --- Editing ---

void TPmXMLDOMDocument::CreateChildElement(const String& aName) {
  TDomNode* n = GetCurrentNode();
  TDomNode* e;
  // Three cases fix the namespace of the new element. A prefixed name needs its prefix declared in
  // scope, otherwise the assertion fires. An unprefixed name leaves the namespace to AddChild if a
  // default one applies, and gets an explicitly empty URI if none does. The cursor then moves to
  // the new child, so a sibling needs OpenParent first.
  if (ZOZCustomXmlFunc::IsPrefixed(aName)) {
    String prefix = ZOZCustomXmlFunc::ExtractPrefix(aName), uri;
    PM_ASSERT(n->LookupNamespaceURI(prefix, uri),
              u"Undeclared namespace prefix \"" + prefix +
                  u"\" while creating child element by TPmXMLDOMDocument.");
    e = n->AddChild(aName, uri);
  } else if (HasDefaultNamespace(n)) {
    e = n->AddChild(aName);
  } else {
    e = n->AddChild(aName, String());
  }
  fNode = e;
}

void TPmXMLDOMDocument::CreateChildTextNode(const String& aText) {
  TDomNode* n = GetCurrentNode();
  PM_ASSERT(n->NodeType() == ntElement);
  n->SetText(aText);
  // The cursor is about to move to the first child, so this makes sure SetText really left a text
  // node there.
  PM_ASSERT(n->FirstChild() != nullptr && n->FirstChild()->NodeType() == ntText);
  fNode = n->FirstChild();
}

// The cursor stays on the parent, unlike CreateChildElement, so several such children can be added
// in a row.
void TPmXMLDOMDocument::AddChildElementWithText(const String& aName, const String& aText) {
  GetCurrentNode()->AddChild(aName)->SetText(aText);
}

void TPmXMLDOMDocument::AddComment(const String& aComment) {
  TDomNode* n = GetCurrentNode();
  n->AppendChild(n->OwnerDocument()->CreateNode(aComment, ntComment, String()));
}

void TPmXMLDOMDocument::AddCData(const String& aCData) {
  TDomNode* n = GetCurrentNode();
  n->AppendChild(n->OwnerDocument()->CreateNode(aCData, ntCData, String()));
}

// Removes all children, including text, comments and CDATA, not just elements; attributes remain.
// The first child is fetched anew on each pass because the previous one is already gone.
void TPmXMLDOMDocument::ClearChildElements() {
  TDomNode* n = GetCurrentNode();
  while (n->HasChildNodes()) n->RemoveChild(n->FirstChild());
}

void TPmXMLDOMDocument::SetAttributeValue(const String& aName, const String& aValue) {
  TDomNode* n = GetCurrentNode();
  if (n->NodeType() != ntElement) return;
  String escaped = CFxXML::EscapeDelimiters(aValue);
  TDomNode* found = nullptr;
  // The name is matched ignoring case, so setting "id" on an element that has "ID" updates that
  // attribute and keeps its spelling. If several names match, the last one is used.
  for (Integer i = 0; i < n->AttributeCount(); ++i)
    if (SameText(n->Attribute(i)->NodeName(), aName)) found = n->Attribute(i);
  if (found) {
    found->SetNodeValue(escaped);
    return;
  }
  TDomNode* a = fXMLDocument->CreateNode(aName, ntAttribute, escaped);
  a->SetNodeValue(escaped);
  n->SetAttributeNode(a);
}

String TPmXMLDOMDocument::GetEncoding() {
  PM_ASSERT(fXMLDocument, u"No XML document (CreateEmpty or a load must come first)");
  return fXMLDocument->GetEncoding();
}

void TPmXMLDOMDocument::SetEncoding(const String& aValue) {
  PM_ASSERT(fXMLDocument, u"No XML document (CreateEmpty or a load must come first)");
  fXMLDocument->SetEncoding(aValue);
}

// Counterpart of GetXMLEncodingCodePage. Both tables must list the same encodings: one added here
// alone could be saved, but GetElementData would fail on it.
String TPmXMLDOMDocument::GetXMLEncodingName(Integer aEncodingCodePage) {
  switch (aEncodingCodePage) {
    case 1200: return u"UTF-16LE";
    case 1250: return u"windows-1250";
    case 1252: return u"windows-1252";
    case 65001: return u"UTF-8";
    default: PM_ASSERT(false, u"Not supported encoding code page by TPmXMLDOMDocument."); return String();
  }
}

Integer TPmXMLDOMDocument::GetXMLEncodingCodePage(const String& aEncodingName) {
  if (SameText(aEncodingName, u"UTF-8")) return 65001;
  if (SameText(aEncodingName, u"UTF-16LE")) return 1200;
  if (SameText(aEncodingName, u"windows-1250")) return 1250;
  if (SameText(aEncodingName, u"windows-1252")) return 1252;
  PM_ASSERT(false, u"Not supported encoding encoding name by TPmXMLDOMDocument.");
  return 0;
}

Integer TPmXMLDOMDocument::GetStandAlone() {
  PM_ASSERT(fXMLDocument, u"No XML document (CreateEmpty or a load must come first)");
  String s = LowerCase(fXMLDocument->GetStandAlone());
  // 0 stands for "yes", 1 for "no" and 2 for anything else, including an undeclared value.
  // SetStandAlone uses the same numbers and writes an empty string for values other than 0 and 1.
  return s == u"yes" ? 0 : s == u"no" ? 1 : 2;
}

void TPmXMLDOMDocument::SetStandAlone(Integer aValue) {
  PM_ASSERT(fXMLDocument, u"No XML document (CreateEmpty or a load must come first)");
  fXMLDocument->SetStandAlone(aValue == 0 ? u"yes" : aValue == 1 ? u"no" : u"");
}

// Updates the first matching child and does not create one. The WriteAs methods ignore the result,
// so the element has to exist before they are called.
bool TPmXMLDOMDocument::WriteElement(const String& aName, const String& aText) {
  TDomNode* n = GetCurrentNode();
  for (Integer i = 0; i < n->ChildCount(); ++i) {
    TDomNode* c = n->Child(i);
    if (!AnsiSame(c->NodeName(), aName)) continue;
    // A text node can also be matched by its node name; its own value is set then, whereas for
    // other nodes the text sits one level down.
    if (c->NodeType() == ntText) {
      c->SetNodeValue(aText);
    } else {
      for (Integer k = 0; k < c->ChildCount(); ++k)
        if (c->Child(k)->NodeType() == ntText) c->Child(k)->SetNodeValue(aText);
    }
    return true;
  }
  return false;
}

void TPmXMLDOMDocument::WriteAsFloat(const String& aElementName, double aValue) {
  WriteElement(aElementName, FloatToStr(aValue));
}
void TPmXMLDOMDocument::WriteAsString(const String& aElementName, const String& aValue) {
  WriteElement(aElementName, aValue);
}
void TPmXMLDOMDocument::WriteAsInteger(const String& aElementName, Integer aValue) {
  WriteElement(aElementName, IntToStr(aValue));
}
void TPmXMLDOMDocument::WriteAsDate(const String& aElementName, TDateTime aValue) {
  WriteElement(aElementName, uCoreFunc::DateToCompactStr(aValue));
}

double TPmXMLDOMDocument::ReadAsFloat(const String& aElementName, double aDefaultValue) {
  String s;
  return ReadElement(aElementName, s) ? uCoreFunc::StrDotToFloat(s) : aDefaultValue;
}

String TPmXMLDOMDocument::ReadAsString(const String& aElementName, const String& aDefaultValue) {
  String s;
  return ReadElement(aElementName, s) ? s : aDefaultValue;
}

Integer TPmXMLDOMDocument::ReadAsInteger(const String& aElementName, Integer aDefaultValue) {
  String s;
  // The default applies when the element is missing. An element that is present but does not hold
  // a valid integer gives 0.
  return ReadElement(aElementName, s) ? StrToIntDef(s, 0) : aDefaultValue;
}

TDateTime TPmXMLDOMDocument::ReadAsDateTime(const String& aElementName, TDateTime aDefaultValue) {
  String s;
  return ReadElement(aElementName, s) ? uCoreFunc::CompactStrToDate(s) : aDefaultValue;
}

bool TPmXMLDOMDocument::ReadAsBoolean(const String& aElementName, bool aDefaultValue) {
  String s;
  return ReadElement(aElementName, s) ? uCoreFunc::ANToBool(s) : aDefaultValue;
}

// --- Copies between documents ---

namespace {
// Builds the copy apart from the target tree, so that copying a node of the same
// document into its own subtree cannot feed on itself.
TDomNode* BuildCopy(TDomDocument* doc, TDomNode* src, const String& inheritedURI) {
  switch (src->NodeType()) {
    case ntElement: {
      TDomNode* e = doc->CreateElement(src->NodeName(), inheritedURI);
      // Holds the unfinished element so that an exception during the copying below releases it.
      // Disown hands it to the caller at the end.
      TDomNodeRef keep(e);
      for (Integer i = 0; i < src->AttributeCount(); ++i) {
        TDomNode* a = doc->CreateNode(src->Attribute(i)->NodeName(), ntAttribute, src->Attribute(i)->NodeValue());
        a->SetNodeValue(src->Attribute(i)->NodeValue());
        e->SetAttributeNode(a);
      }
      // Its own declarations decide its namespace.
      String uri;
      // The attributes must already be copied, because this looks for the element's own xmlns
      // declaration. If a source element declares default namespace u1, it is first created with
      // the inherited URI and then switched to u1 here.
      if (e->FindAttribute(e->Prefix().empty() ? String(u"xmlns") : u"xmlns:" + e->Prefix()) &&
          e->LookupNamespaceURI(e->Prefix(), uri))
        e->SetNamespaceURI(uri);
      for (Integer i = 0; i < src->ChildCount(); ++i) {
        TDomNode* c = src->Child(i);
        String childURI;
        // The child is not attached yet, so its prefix is resolved through the new parent. In the
        // u1 case, an unprefixed child therefore gets u1 too.
        if (c->NodeType() == ntElement) e->LookupNamespaceURI(c->Prefix(), childURI);
        if (TDomNode* copy = BuildCopy(doc, c, childURI)) e->AppendChild(copy);
      }
      return keep.Disown();
    }
    case ntText:
    case ntComment:
      // A text or comment node with a null value produces no copy, and the caller skips the null
      // result.
      if (src->IsNullValue()) return nullptr;
      return doc->CreateNode(src->NodeValue(), src->NodeType(), String());
    case ntCData:
      return doc->CreateNode(src->NodeValue(), ntCData, String());
    case ntEntityRef:
    case ntProcessingInstr:
      return doc->CreateNode(src->NodeName(), src->NodeType(), src->NodeValue());
    default:
      PM_ASSERT(false, u"Not supported node type.");
      return nullptr;
  }
}
}  // namespace

TDomNode* TPmXMLDOMDocument::CopyNode(TDomNode* aSource, TDomNode* aParent) {
  String uri;
  // The namespace is looked up at the destination, not at the source, so the copied root takes the
  // meaning its prefix has under aParent unless it brings its own declaration.
  if (aSource->NodeType() == ntElement) aParent->LookupNamespaceURI(aSource->Prefix(), uri);
  TDomNode* copy = BuildCopy(aParent->OwnerDocument(), aSource, uri);
  if (copy) aParent->AppendChild(copy);
  return copy;
}

// Copies the other document from its document element, wherever its cursor stands, and moves this
// cursor to the copy. LoadFromDocument instead starts from the other document's current node.
void TPmXMLDOMDocument::AppendDocument(IPmXMLDOMDocument* aDocument) {
  TPmXMLDOMDocument* other = Impl(aDocument);
  TDomNode* copy = CopyNode(other->GetDocumentElement(), GetCurrentNode());
  if (copy) fNode = copy;
}

void TPmXMLDOMDocument::LoadFromDocument(IPmXMLDOMDocument* aDocument, bool aIntoRoot) {
  TPmXMLDOMDocument* other = Impl(aDocument);
  // Document and node are both secured before the target changes. If aDocument is this very
  // object, CreateEmpty below drops its document and cursor, and the source would otherwise vanish
  // before it is copied.
  IPtr<INRLXMLDocument> keepSource = other->fXMLDocument;  // outlives the node below
  TDomNodeRef source(other->GetCurrentNode());
  if (aIntoRoot) {
    // CopyNode needs a parent in the target document, so a placeholder root receives the copy and
    // is then replaced by it. OpenRoot is needed afterwards because the cursor still refers to the
    // placeholder. The source must be an element to become the root.
    CreateEmpty(u"Dummy", String());
    TDomNode* copy = CopyNode(source.get(), GetDocumentElement());
    PM_ASSERT(copy != nullptr && copy->NodeType() == ntElement);
    fXMLDocument->ReplaceDocumentElement(copy);
    OpenRoot();
  } else {
    TDomNode* copy = CopyNode(source.get(), GetCurrentNode());
    if (copy) fNode = copy;
    // Steps from the copy back to the node it was added to, so the cursor ends where it began.
    OpenParent();
  }
}

// --- Paths ---

String CFxXML::EscapeDelimiters(const String& aText) {
  // Text without any of the five delimiters is returned unchanged, which avoids building a new
  // string.
  if (aText.find_first_of(u"&<>\"'") == String::npos) return aText;
  String r;
  r.reserve(aText.size() + 16);
  // One pass over the input, so the ampersands of inserted entities are not escaped again. Input
  // that is already escaped does get a second layer: &amp; becomes &amp;amp;.
  for (Char c : aText) {
    switch (c) {
      case u'&': r += u"&amp;"; break;
      case u'<': r += u"&lt;"; break;
      case u'>': r += u"&gt;"; break;
      case u'"': r += u"&quot;"; break;
      case u'\'': r += u"&apos;"; break;
      default: r.push_back(c);
    }
  }
  return r;
}

// The path is relative to aXML's cursor and names children, so the current node's own name is not
// part of it: "a/b" opens child a, then b inside it. An empty path or a step that is not found
// returns null. The result shares its tree with aXML.
IPtr<IPmXMLDOMDocument> CFxXML::GetXMLFromPath(IPmXMLDOMDocument* aXML, const String& aPath) {
  IPtr<IPmXMLDOMDocument> clone = aXML->Clone();
  String rest = aPath;
  String name = uCoreFunc::GetToken(rest, u"/");
  if (name.empty()) return nullptr;
  while (!name.empty()) {
    if (!clone->OpenElement(name)) return nullptr;
    name = uCoreFunc::GetToken(rest, u"/");
  }
  return clone;
}

String CFxXML::GetStringFromPath(IPmXMLDOMDocument* aXML, const String& aPath, const String& aDefault,
                                 bool aDefaultWhenEmpty, bool aGetAttribute, const String& aAttributeName) {
  String r = aDefault;
  IPtr<IPmXMLDOMDocument> node = GetXMLFromPath(aXML, aPath);
  // A node that is found replaces the default even when its text or attribute is empty. Blank
  // results fall back to aDefault only if aDefaultWhenEmpty is set.
  if (node) r = aGetAttribute ? node->GetAttributeValue(aAttributeName) : node->GetElementText();
  if (aDefaultWhenEmpty && uCoreFunc::IsBlankStr(r)) r = aDefault;
  return r;
}

void InitializeXMLDOMDocument() { InitializeXmlDom(); }
void FinalizeXMLDOMDocument() { FinalizeXmlDom(); }
