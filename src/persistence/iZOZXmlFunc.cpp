/*
 * Keeps one DOM document behind the component's interface and passes nearly every call on to it.
 * The document is made on first use: DOMDocument() activates the component, and the getters,
 * setters, loads and saves go through it. The parse options live in the component as well, so they
 * can be set before a document exists and outlast one that is dropped. The name helpers work on
 * plain strings, and the formatter parses into a document of its own, so neither touches a
 * component's state.
 */
#include "persistence/iZOZXmlFunc.h"

#include <cstring>

#include "sys/system/FileSystem.h"
#include "sys/system/Streams.h"
#include "sys/system/Strings.h"

PM_CLASS_IMPL(TNRLXmlDocument)

TNRLXmlDocument::TNRLXmlDocument() { ActivateDOMVendor(); }

// The vendor belongs to the registry, so only the document is freed here; it may be null.
TNRLXmlDocument::~TNRLXmlDocument() { delete fDocument; }

void TNRLXmlDocument::ActivateDOMVendor() { fVendor = GetDOMVendor(PmDOMVendorName); }

// Asking for the state it already has does nothing, so a repeated activation keeps the loaded
// content. Deactivating frees the document with its nodes, and node pointers handed out earlier
// are then invalid.
void TNRLXmlDocument::SetActive(bool aValue) {
  if (aValue == GetActive()) return;
  if (aValue) {
    fDocument = fVendor->NewDocument();
    fDocument->ParseOptions = fParseOptions;
  } else {
    delete fDocument;
    fDocument = nullptr;
  }
}

String TNRLXmlDocument::GetDOMVendorDescription() { return fVendor->Description(); }

// Even a plain getter such as GetVersion() creates an empty document on an inactive component.
TDomDocument* TNRLXmlDocument::DOMDocument() {
  SetActive(true);
  return fDocument;
}

TDomNode* TNRLXmlDocument::GetDocumentElement() { return DOMDocument()->DocumentElement(); }
void TNRLXmlDocument::SetDocumentElement(TDomNode* aNode) { DOMDocument()->SetDocumentElement(aNode); }
String TNRLXmlDocument::GetEncoding() { return DOMDocument()->Encoding; }
void TNRLXmlDocument::SetEncoding(const String& aValue) { DOMDocument()->Encoding = aValue; }
String TNRLXmlDocument::GetVersion() { return DOMDocument()->Version; }
void TNRLXmlDocument::SetVersion(const String& aValue) { DOMDocument()->Version = aValue; }
String TNRLXmlDocument::GetStandAlone() { return DOMDocument()->StandAlone; }
void TNRLXmlDocument::SetStandAlone(const String& aValue) { DOMDocument()->StandAlone = aValue; }

void TNRLXmlDocument::SetParseOptions(unsigned aValue) {
  // The vendor loads synchronously, resolves no external entities and does not validate.
  static const struct {
    unsigned Option;
    const char16_t* Operation;
  } kUnsupported[] = {{poAsyncLoad, u"set_async(True)"},
                      {poResolveExternals, u"set_resolveExternals(True)"},
                      {poValidateOnParse, u"set_validate(True)"}};
  // All options are checked before any is stored, so a refused value leaves the component and its
  // document as they were. For example 5 (1 | 4) raises for poResolveExternals, while 4 passes.
  for (const auto& u : kUnsupported)
    if (aValue & u.Option)
      throw EDOMError(u"Operation \"" + String(u.Operation) + u"\" not supported by DOM Vendor \"" +
                      fVendor->Description() + u"\"");
  fParseOptions = aValue;
  if (fDocument) fDocument->ParseOptions = aValue;
}

TDomNode* TNRLXmlDocument::CreateElement(const String& aTagOrData, const String& aNamespaceURI) {
  return DOMDocument()->CreateElement(aTagOrData, aNamespaceURI);
}

TDomNode* TNRLXmlDocument::CreateNode(const String& aNameOrData, TDomNodeType aType, const String& aAddlData) {
  return DOMDocument()->CreateNode(aNameOrData, aType, aAddlData);
}

void TNRLXmlDocument::LoadFromStream(TStream* aStream) { DOMDocument()->Load(aStream); }

void TNRLXmlDocument::LoadFromFile(const String& aFileName) {
  TOwned<TFileStream> fs(New<TFileStream>(aFileName, fmOpenRead | fmShareDenyWrite));
  LoadFromStream(fs.get());
}

void TNRLXmlDocument::SaveToStream(TStream* aStream) { DOMDocument()->Save(aStream); }

void TNRLXmlDocument::SaveToFile(const String& aFileName) {
  TOwned<TFileStream> fs(New<TFileStream>(aFileName, fmCreate));
  SaveToStream(fs.get());
}

void TNRLXmlDocument::SetPreserveWhiteSpace(bool aValue) {
  // Only this one bit changes; going through SetParseOptions also hands the new value to a live
  // document.
  SetParseOptions(aValue ? fParseOptions | poPreserveWhiteSpace : fParseOptions & ~poPreserveWhiteSpace);
}

String TNRLXmlDocument::GetDocTypeSystemId() {
  TDomDocument* d = DOMDocument();
  return d->DocType() ? d->DocTypeSystemId : String();
}

void TNRLXmlDocument::ReplaceDocumentElement(TDomNode* aNode) { DOMDocument()->SetDocumentElement(aNode); }

String TNRLXmlDocument::GetXMLText() { return Trim(DOMDocument()->XMLText()); }

// A null node gives an empty text, and the component is not activated for it.
String TNRLXmlDocument::GetNodeXML(TDomNode* aNode) { return aNode ? aNode->XML() : String(); }

// --- Name helpers ---

String ZOZCustomXmlFunc::ExtractLocalName(const String& aName) {
  // The first colon divides the name: "a:b:c" has the prefix "a" and the local name "b:c".
  size_t p = aName.find(u':');
  return p == String::npos ? aName : aName.substr(p + 1);
}

String ZOZCustomXmlFunc::ExtractPrefix(const String& aName) {
  size_t p = aName.find(u':');
  // An empty prefix does not prove there is no colon: ":x" gives one too, yet IsPrefixed is true
  // for it.
  return p == String::npos ? String() : aName.substr(0, p);
}

bool ZOZCustomXmlFunc::IsPrefixed(const String& aName) { return aName.find(u':') != String::npos; }

namespace {
// UTF-16LE bytes with their byte-order mark.
TBytes Utf16Bytes(std::u16string_view s) {
  // Two bytes for the mark and two for each code unit, so "ab" takes six.
  TBytes b(2 + s.size() * sizeof(char16_t));
  b[0] = 0xFF;
  b[1] = 0xFE;
  if (!s.empty()) std::memcpy(b.data() + 2, s.data(), s.size() * sizeof(char16_t));
  return b;
}
}  // namespace

String ZOZCustomXmlFunc::FormatXMLData(const String& aXMLData) {
  try {
    TDomDocument doc;
    // The text is UTF-16 whatever its declaration says.
    std::u16string_view body = aXMLData;
    // The declaration is cut off before parsing, so that an encoding named in it cannot contradict
    // the UTF-16 bytes, and is put back unchanged afterwards. In <?xml version="1.0"?><a/> the end
    // is found at 19 and the body starts at 21.
    String decl;
    if (aXMLData.compare(0, 5, u"<?xml") == 0) {
      size_t end = aXMLData.find(u"?>");
      if (end != String::npos) {
        body = body.substr(end + 2);
        decl = aXMLData.substr(0, end + 2);
      }
    }
    TBytes bytes = Utf16Bytes(body);
    TOwned<TBytesStream> in(New<TBytesStream>(bytes));
    doc.Load(in.get());
    String text = doc.XMLText(true);
    // The document's own declaration replaces the one the writer made.
    size_t end = text.find(u"?>\r\n");
    // The 4 covers "?>" and the line break. A text that came without a declaration is returned
    // without one.
    text.erase(0, end + 4);
    return decl.empty() ? Trim(text) : decl + u"\r\n" + Trim(text);
  } catch (const Exception&) {
    return aXMLData;
  }
}

IPtr<INRLXMLDocument> ZOZXmlFunc::NewXmlDocument(const String& aVersion) {
  TNRLXmlDocument* d = New<TNRLXmlDocument>();
  // The reference is taken before the calls that may raise, so the new object is released if one
  // does.
  IPtr<INRLXMLDocument> r(d);
  d->ActivateDOMVendor();
  d->SetActive(true);
  if (!aVersion.empty()) d->SetVersion(aVersion);
  return r;
}
