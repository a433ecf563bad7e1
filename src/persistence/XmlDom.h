// The DOM behind the platform's XML documents: nodes with attributes, namespaces, text,
// CDATA, comments and processing instructions, parsed by expat's UTF-16 build and
// written in a named encoding; the registry of DOM vendors by name.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "persistence/XmlStore.h"
#include "sys/system/Exceptions.h"
#include "sys/system/Streams.h"
#include "sys/system/Types.h"

class TStream;

enum TDomNodeType {
  ntReserved = 0,
  ntElement = 1,
  ntAttribute = 2,
  ntText = 3,
  ntCData = 4,
  ntEntityRef = 5,
  ntEntity = 6,
  ntProcessingInstr = 7,
  ntComment = 8,
  ntDocument = 9,
  ntDocType = 10,
  ntDocFragment = 11,
  ntNotation = 12
};

// A parse error: "Chyba XML parseru: %s" with expat's text, and where it stands.
class EDOMParseError : public Exception {
  PM_EXCEPTION(EDOMParseError, Exception)
  EDOMParseError() = default;
  Integer Line = 0;
  Integer LinePos = 0;
};
// An operation or vendor the DOM does not have.
PM_DECLARE_EXCEPTION(EDOMError, Exception, u"")

class TDomDocument;
struct TDomName;
struct TDomList;
struct TDomText;

// A node. Nodes are counted (one thread at a time, like the documents): a parent holds
// its children and attributes, and whoever keeps a node beyond a call holds a TDomNodeRef.
// A node is three words in its document's store. Its type, name and namespace are one
// record of the document's name table; a node without a value, children or attributes
// points at that record, any other at its one block (its value, or its children with
// its attributes), which begins with the record.
class TDomNode {
 public:
  TDomNode(const TDomNode&) = delete;
  TDomNode& operator=(const TDomNode&) = delete;

  void AddRef() { ++fRefs; }
  void Release();

  TDomNodeType NodeType() const;
  const String& NodeName() const;
  String Prefix() const;
  String LocalName() const;
  const String& NamespaceURI() const;
  void SetNamespaceURI(const String& aURI);
  // Elements, documents and document types have a null value; they hold children.
  bool IsNullValue() const;
  String NodeValue() const { return String(Value()); }
  std::u16string_view Value() const;
  void SetNodeValue(const String& aValue);
  TDomDocument* OwnerDocument() const;
  TDomNode* ParentNode() const { return fParent; }

  Integer ChildCount() const;
  TDomNode* Child(Integer aIndex) const;
  TDomNode* FirstChild() const;
  TDomNode* LastChild() const;
  bool HasChildNodes() const { return ChildCount() != 0; }
  TDomNode* NextSibling() const;
  TDomNode* PreviousSibling() const;
  // Takes the node out of wherever it stood and appends it (before aRef when given).
  void AppendChild(TDomNode* aNode) { InsertBefore(aNode, nullptr); }
  void InsertBefore(TDomNode* aNode, TDomNode* aRef);
  void RemoveChild(TDomNode* aNode);
  void ReplaceChild(TDomNode* aNewNode, TDomNode* aOldNode);

  Integer AttributeCount() const;
  TDomNode* Attribute(Integer aIndex) const;
  // By exact name; null when missing.
  TDomNode* FindAttribute(std::u16string_view aName) const;
  // Adds the attribute node, replacing one of the same name.
  void SetAttributeNode(TDomNode* aAttr);
  void SetAttribute(const String& aName, const String& aValue);

  // Text: a text-like node's value; an element's text and CDATA children joined.
  String Text() const;
  // An element's children become one text node with the text.
  void SetText(const String& aText);
  // The namespace bound to a prefix ("" for the default) in scope at this node.
  bool LookupNamespaceURI(const String& aPrefix, String& aURI) const;
  // Appends a child element: by name only, it takes the namespace of its prefix in
  // scope (none when undeclared); with a URI, that namespace.
  TDomNode* AddChild(const String& aName);
  TDomNode* AddChild(const String& aName, const String& aNamespaceURI);
  // The node as XML text.
  String XML() const;

 private:
  friend class TDomDocument;
  friend class TDomNodeRef;
  friend struct TDomParser;
  explicit TDomNode(const TDomName* aName) : fBody(reinterpret_cast<uintptr_t>(aName) | 1) {}
  ~TDomNode() = default;
  const TDomName* NameRecord() const {
    return fBody & 1 ? reinterpret_cast<const TDomName*>(fBody - 1) : *reinterpret_cast<const TDomName* const*>(fBody);
  }
  void SetNameRecord(const TDomName* aName);
  // The node's block, or null; it begins with the name record.
  void* Block() const { return fBody & 1 ? nullptr : reinterpret_cast<void*>(fBody); }
  // Takes a block that holds the name record already (null: none), while the old block,
  // if any, is still there.
  void SetBlock(void* aBlock);
  TDomList* Children() const { return IsNullValue() ? static_cast<TDomList*>(Block()) : nullptr; }
  TDomText* ValueBlock() const { return IsNullValue() ? nullptr : static_cast<TDomText*>(Block()); }
  TDomList* Attributes() const;
  void Detach(TDomNode* aNode);

  uint32_t fRefs = 0;
  uint32_t fIndex = 0;  // position among the parent's children or attributes
  TDomNode* fParent = nullptr;
  uintptr_t fBody;  // the name record | 1, or the block
};

// A counted reference to a node.
class TDomNodeRef {
 public:
  TDomNodeRef() = default;
  TDomNodeRef(TDomNode* aNode) : fNode(aNode) {  // NOLINT: implicit by design
    if (fNode) fNode->AddRef();
  }
  TDomNodeRef(const TDomNodeRef& r) : TDomNodeRef(r.fNode) {}
  TDomNodeRef& operator=(const TDomNodeRef& r) {
    TDomNodeRef(r).Swap(*this);
    return *this;
  }
  ~TDomNodeRef() {
    if (fNode) fNode->Release();
  }
  void Swap(TDomNodeRef& r) { std::swap(fNode, r.fNode); }
  // Gives up the reference without freeing the node: a fresh node handed on to a parent.
  TDomNode* Disown();
  TDomNode* get() const { return fNode; }
  TDomNode* operator->() const { return fNode; }
  explicit operator bool() const { return fNode != nullptr; }

 private:
  TDomNode* fNode = nullptr;
};

inline TDomNode* TDomNodeRef::Disown() {
  TDomNode* n = fNode;
  fNode = nullptr;
  if (n) --n->fRefs;
  return n;
}

// Parse options.
constexpr unsigned poResolveExternals = 1, poValidateOnParse = 2, poPreserveWhiteSpace = 4, poAsyncLoad = 8;

// A DOM document: the document node with its top-level children and the declaration.
// Bytes that nobody reads through the stream after a load: the document's parser may take
// them in one step (up to kParseWholeUpTo) and does not move the position.
class TDomBytesReader : public TCustomMemoryStream {
 public:
  TDomBytesReader(const void* aData, size_t aSize) { SetPointer(const_cast<void*>(aData), static_cast<Int64>(aSize)); }
  Int64 Write(const void*, Int64) override { return 0; }
};

constexpr Int64 kParseWholeUpTo = Int64{16} << 20;
// For tests: off, every load reads its stream in steps.
extern std::atomic<bool> gDomParseWhole;
// Loads that took their bytes in one step (for tests).
extern std::atomic<size_t> gDomWholeLoads;
// For tests: off, expat hands every text over; loads that read their texts from the bytes
// themselves (a UTF-8 document in one step, without a document type).
extern std::atomic<bool> gDomRawText;
extern std::atomic<size_t> gDomRawTextLoads;
// For tests: off, every element's and attribute's name is scanned and looked up; names
// found among the ones met last, compared whole.
extern std::atomic<bool> gDomKnownNames;
extern std::atomic<size_t> gDomKnownNameHits;
// For tests: off, texts are decoded as on a processor without AVX2 (ASCII sixteen bytes at
// a time, any other character one at a time).
extern std::atomic<bool> gDomWideDecode;

class TDomDocument {
 public:
  TDomDocument();
  ~TDomDocument();  // nodes never outlive their document
  TDomDocument(const TDomDocument&) = delete;
  TDomDocument& operator=(const TDomDocument&) = delete;

  TDomNode* DocNode() const { return fDocNode; }
  TDomNode* DocumentElement() const;
  // Replaces the document element (or appends one when there is none).
  void SetDocumentElement(TDomNode* aElement);
  TDomNode* DocType() const;

  // A new node is nobody's until it is attached: hold it in a TDomNodeRef meanwhile.
  TDomNode* CreateElement(const String& aName, const String& aNamespaceURI);
  // A node of a type: elements and attributes named aNameOrData; text, CDATA and comments
  // with aNameOrData as value; entity references named; processing instructions named
  // with aAddlData as value.
  TDomNode* CreateNode(const String& aNameOrData, TDomNodeType aType, const String& aAddlData);

  String Version, Encoding, StandAlone;
  // The document type's identifiers.
  String DocTypePublicId, DocTypeSystemId;
  unsigned ParseOptions = 0;

  // Replaces the content by the parsed bytes; the encoding comes from the byte-order mark
  // or the declaration. Raises EDOMParseError.
  void Load(TStream* aStream);
  // Writes the declaration and the nodes in Encoding (UTF-8 when empty); a UTF-16 form
  // begins with its byte-order mark.
  void Save(TStream* aStream);
  // The text of the whole document, declaration included; indented: elements that hold
  // only markup put each child on a line of its own.
  String XMLText(bool aIndent = false);

  static constexpr Integer MaxDepth = 1000;

  // Bytes the document's nodes, names and texts take (for measuring).
  size_t StoreSize() const;

 private:
  friend class TDomNode;
  friend struct TDomParser;
  struct TStore;
  std::unique_ptr<TStore> fStore;
  // One record for each type, name and namespace for all the document's nodes.
  const TDomName* Name(TDomNodeType aType, std::u16string_view aName, const String* aURI);
  const String* URI(std::u16string_view aURI);
  TDomNode* NewNode(TDomNodeType aType, std::u16string_view aName);
  TDomNode* NewNode(const TDomName* aName);
  void FreeNode(TDomNode* aNode);
  // Null for an empty text: the node then points at its name record.
  TDomText* NewText(const TDomName* aName, std::u16string_view aText);
  void FreeText(TDomText* aText);
  TDomList* NewList(uint32_t aCapacity, const TDomName* aName);
  void FreeList(TDomList* aList);
  // A list held as runs of nodes becomes one of nodes (null stays null).
  void Unrun(TDomList*& aList);
  // Room for one more item at aIndex (the list may move; a new one takes aName).
  void ListInsert(TDomList*& aList, uint32_t aIndex, TDomNode* aNode, const TDomName* aName);
  // The element's attribute list, made when it has none.
  TDomList*& AttributesOf(TDomNode* aElement);
  void Clear();
  void WriteTo(class TPmXMLOutput& aOut, const String& aDeclEncoding, bool aIndent);
  TDomNode* fDocNode;
};

// DOM vendors by name. Registered by the unit that brings a DOM; a missing name raises
// EDOMError "No matching DOM Vendor: \"%s\"".
class TDomVendor {
 public:
  virtual ~TDomVendor() = default;
  virtual String Description() const = 0;
  virtual TDomDocument* NewDocument() const = 0;
};
void RegisterDOMVendor(TDomVendor* aVendor);  // the registry owns it
void UnRegisterDOMVendor(const String& aDescription);
const TDomVendor* GetDOMVendor(const String& aDescription);

// This system's DOM vendor, "PmADOM XML v4".
constexpr const char16_t* PmDOMVendorName = u"PmADOM XML v4";

void InitializeXmlDom();
void FinalizeXmlDom();
