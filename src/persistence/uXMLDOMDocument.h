// The platform's XML document with a cursor: a DOM document and an open node, loading
// and saving in the four exchange encodings, navigation, reading and editing of values,
// deep copies between documents, and path access.
#pragma once

#include "persistence/iZOZXmlFunc.h"
#include "runtime/uPmObjects.h"
#include "sys/system/Types.h"

class TStream;

// The underlying type is fixed at one byte. The enumeration is unscoped, so its four names stand
// directly in the enclosing scope and must not clash with other names there.
enum TPmXMLElementType : uint8_t { xeRootElement, xeSubElement, xeText, xeUnknown };

// Callers hold a document through this interface and a counted IPtr. One object has one open node,
// so a call that moves it changes what the reading and writing calls after it refer to; code that
// must keep its place has to return to it or work through a second cursor.
struct IPmXMLDOMDocument : IInterface {
  // The interface is recognised by this GUID, so the value has to stay as it is for as long as
  // callers ask for the interface by it.
  static constexpr TGUID IID = "{3E3E9080-8E81-11D4-A0BA-001060902721}"_guid;
  // The result is a counted reference; the caller keeps it in an IPtr and does not delete it.
  virtual IPtr<IPmXMLDOMDocument> Clone() = 0;
  virtual void SaveToStream(TStream* aStream, Integer aEncodingCodePage) = 0;
  virtual void SaveToStream(TStream* aStream) = 0;
  virtual void SaveToFile(const String& aFileName, Integer aEncodingCodePage) = 0;
  virtual void SaveToFile(const String& aFileName) = 0;
  virtual void SaveToBytes(TBytes& aBytes, Integer aEncodingCodePage) = 0;
  virtual void SaveToBytes(TBytes& aBytes) = 0;
  virtual String GetPreviewString() = 0;
  // The three loads answer with a bool, so a caller has to test the result before it navigates or
  // reads.
  virtual bool LoadFromStream(TStream* aStream, bool aSkipWhiteSpace) = 0;
  virtual bool LoadFromFile(const String& aFile, bool aSkipWhiteSpace) = 0;
  virtual bool LoadFromBytes(const TBytes& aBytes, bool aSkipWhiteSpace) = 0;
  virtual void CreateEmpty(const String& aDocumentElementName, const String& aNamespaceURI) = 0;
  virtual void AppendDocument(IPmXMLDOMDocument* aDocument) = 0;
  virtual void LoadFromDocument(IPmXMLDOMDocument* aDocument, bool aIntoRoot) = 0;
  virtual String GetElement(Integer aIndex) = 0;
  virtual TPmXMLElementType GetElementType() = 0;
  virtual String GetElementText() = 0;
  virtual String GetElementName() = 0;
  virtual Integer GetElementCount() = 0;
  virtual TBytes GetElementData() = 0;
  virtual String GetAttribute(Integer aIndex) = 0;
  virtual Integer GetAttributeCount() = 0;
  virtual String GetAttributeValue(const String& aName) = 0;
  virtual String GetComment() = 0;
  virtual void OpenRoot() = 0;
  virtual bool OpenParent() = 0;
  virtual bool OpenElement(Integer aIndex) = 0;
  virtual bool OpenElement(const String& aName) = 0;
  virtual void OpenFirstChild() = 0;
  virtual void OpenLastChild() = 0;
  // There are two results: the bool is the answer and the text comes back through aText, so an
  // empty text need not be confused with a missing element.
  virtual bool ReadElement(const String& aName, String& aText) = 0;
  virtual bool HasSubElements() = 0;
  // The node is a parameter, so the question can be put about a node other than the open one.
  virtual bool HasDefaultNamespace(TDomNode* aNode) = 0;
  virtual bool FindElement(const String& aElementName, bool aRecursive, Integer aPosition) = 0;
  virtual bool NextElement() = 0;
  virtual bool PreviousElement() = 0;
  virtual String GetPath() = 0;
  virtual String GetFileName() = 0;
  virtual void CreateChildElement(const String& aName) = 0;
  virtual void CreateChildTextNode(const String& aText) = 0;
  virtual void AddChildElementWithText(const String& aName, const String& aText) = 0;
  virtual void AddComment(const String& aComment) = 0;
  virtual void AddCData(const String& aCData) = 0;
  virtual void ClearChildElements() = 0;
  virtual void SetAttributeValue(const String& aName, const String& aValue) = 0;
  virtual String GetLastErrors() = 0;
  virtual String GetEncoding() = 0;
  virtual void SetEncoding(const String& aValue) = 0;
  virtual String GetXMLEncodingName(Integer aEncodingCodePage) = 0;
  virtual Integer GetXMLEncodingCodePage(const String& aEncodingName) = 0;
  virtual Integer GetStandAlone() = 0;
  virtual void SetStandAlone(Integer aValue) = 0;
  virtual void WriteAsFloat(const String& aElementName, double aValue) = 0;
  virtual void WriteAsString(const String& aElementName, const String& aValue) = 0;
  virtual void WriteAsInteger(const String& aElementName, Integer aValue) = 0;
  virtual void WriteAsDate(const String& aElementName, TDateTime aValue) = 0;
  // The ReadAs calls return just a value, with no flag beside it. A caller that must tell a
  // default from a stored value has to pass a default that cannot occur in the data.
  virtual double ReadAsFloat(const String& aElementName, double aDefaultValue) = 0;
  virtual String ReadAsString(const String& aElementName, const String& aDefaultValue) = 0;
  virtual Integer ReadAsInteger(const String& aElementName, Integer aDefaultValue) = 0;
  virtual TDateTime ReadAsDateTime(const String& aElementName, TDateTime aDefaultValue) = 0;
  virtual bool ReadAsBoolean(const String& aElementName, bool aDefaultValue) = 0;

 protected:
  // Protected and not virtual: a document cannot be deleted through an interface pointer. Its
  // lifetime ends through the reference count of the implementing object.
  ~IPmXMLDOMDocument() = default;
};

// The implementation keeps its whole state in three fields: the document, the open node and the
// last error text. TImplements joins the counted base object with the interface.
class TPmXMLDOMDocument : public TImplements<TPmInterfacedObject, IPmXMLDOMDocument> {
  PM_CLASS(TPmXMLDOMDocument, TImplements<TPmInterfacedObject, IPmXMLDOMDocument>)
 public:
  // Nothing is created here. The document reference stays unset until another call provides a
  // document, so a fresh object has no open node either.
  TPmXMLDOMDocument() = default;
  ~TPmXMLDOMDocument() override;

  IPtr<IPmXMLDOMDocument> Clone() override;
  void SaveToStream(TStream* aStream, Integer aEncodingCodePage) override;
  void SaveToStream(TStream* aStream) override;
  void SaveToFile(const String& aFileName, Integer aEncodingCodePage) override;
  void SaveToFile(const String& aFileName) override;
  void SaveToBytes(TBytes& aBytes, Integer aEncodingCodePage) override;
  void SaveToBytes(TBytes& aBytes) override;
  String GetPreviewString() override;
  bool LoadFromStream(TStream* aStream, bool aSkipWhiteSpace) override;
  bool LoadFromFile(const String& aFile, bool aSkipWhiteSpace) override;
  bool LoadFromBytes(const TBytes& aBytes, bool aSkipWhiteSpace) override;
  void CreateEmpty(const String& aDocumentElementName, const String& aNamespaceURI) override;
  void AppendDocument(IPmXMLDOMDocument* aDocument) override;
  void LoadFromDocument(IPmXMLDOMDocument* aDocument, bool aIntoRoot) override;
  String GetElement(Integer aIndex) override;
  TPmXMLElementType GetElementType() override;
  String GetElementText() override;
  String GetElementName() override;
  Integer GetElementCount() override;
  TBytes GetElementData() override;
  String GetAttribute(Integer aIndex) override;
  Integer GetAttributeCount() override;
  String GetAttributeValue(const String& aName) override;
  String GetComment() override;
  void OpenRoot() override;
  bool OpenParent() override;
  bool OpenElement(Integer aIndex) override;
  bool OpenElement(const String& aName) override;
  void OpenFirstChild() override;
  void OpenLastChild() override;
  bool ReadElement(const String& aName, String& aText) override;
  bool HasSubElements() override;
  bool HasDefaultNamespace(TDomNode* aNode) override;
  bool FindElement(const String& aElementName, bool aRecursive, Integer aPosition) override;
  bool NextElement() override;
  bool PreviousElement() override;
  String GetPath() override;
  String GetFileName() override;
  void CreateChildElement(const String& aName) override;
  void CreateChildTextNode(const String& aText) override;
  void AddChildElementWithText(const String& aName, const String& aText) override;
  void AddComment(const String& aComment) override;
  void AddCData(const String& aCData) override;
  void ClearChildElements() override;
  void SetAttributeValue(const String& aName, const String& aValue) override;
  // Returns the stored text as it stands; reading does not clear it, so the same text can be asked
  // for again.
  String GetLastErrors() override { return fLastErrors; }
  String GetEncoding() override;
  void SetEncoding(const String& aValue) override;
  String GetXMLEncodingName(Integer aEncodingCodePage) override;
  Integer GetXMLEncodingCodePage(const String& aEncodingName) override;
  Integer GetStandAlone() override;
  void SetStandAlone(Integer aValue) override;
  void WriteAsFloat(const String& aElementName, double aValue) override;
  void WriteAsString(const String& aElementName, const String& aValue) override;
  void WriteAsInteger(const String& aElementName, Integer aValue) override;
  void WriteAsDate(const String& aElementName, TDateTime aValue) override;
  double ReadAsFloat(const String& aElementName, double aDefaultValue) override;
  String ReadAsString(const String& aElementName, const String& aDefaultValue) override;
  Integer ReadAsInteger(const String& aElementName, Integer aDefaultValue) override;
  TDateTime ReadAsDateTime(const String& aElementName, TDateTime aDefaultValue) override;
  bool ReadAsBoolean(const String& aElementName, bool aDefaultValue) override;

  // The first child of that name (ignoring case) takes the text; false when none.
  bool WriteElement(const String& aName, const String& aText);
  // A plain pointer, while the object holds its own node in a TDomNodeRef. The caller gets no hold
  // on the node through this result.
  TDomNode* GetCurrentNode();
  TDomNode* GetDocumentElement();
  // Static, as is GetNodeValue: both work from the node passed in and touch neither the cursor nor
  // the error text of a document.
  static String GetNodeText(TDomNode* aNode);
  static String GetNodeValue(TDomNode* aNode);

 private:
  void ClearDocument();
  void CreateXMLDocument();
  bool LoadFrom(TStream* aStream, bool aSkipWhiteSpace);
  // Source and target parent are both passed in, so the two may belong to different documents and
  // the copying need not go through the open node.
  TDomNode* CopyNode(TDomNode* aSource, TDomNode* aParent);
  // The counter is a reference, so its value carries over from one call to the next while a search
  // goes through several nodes. Passed by value, each nested call would count from its own copy.
  bool FindIn(TDomNode* aNode, const String& aName, bool aRecursive, Integer& aCounter);

  // A counted reference: it keeps the DOM document alive for as long as this object refers to it,
  // even when another cursor over the same document goes away.
  IPtr<INRLXMLDocument> fXMLDocument;
  // The open node, which is the cursor's position. It has to belong to fXMLDocument, so replacing
  // the document means setting this again too.
  TDomNodeRef fNode;
  // The text handed out by GetLastErrors.
  String fLastErrors;
};

// Hands out a document as its interface, so callers need not know the implementing class and the
// first reference is already counted.
IPtr<IPmXMLDOMDocument> NewXMLDOMDocument();

// A holder for static functions; the deleted constructor keeps it from being instantiated.
class CFxXML {
 public:
  CFxXML() = delete;
  static String EscapeDelimiters(const String& aText);
  // A cursor over the same document open at the element of the path; null when a step
  // is missing or the path is blank. The given cursor does not move.
  static IPtr<IPmXMLDOMDocument> GetXMLFromPath(IPmXMLDOMDocument* aXML, const String& aPath);
  // With aGetAttribute the value asked for is the attribute aAttributeName, otherwise that name
  // has no part in the request. aDefaultWhenEmpty extends the use of the default from a missing
  // value to an empty one.
  static String GetStringFromPath(IPmXMLDOMDocument* aXML, const String& aPath, const String& aDefault,
                                  bool aDefaultWhenEmpty, bool aGetAttribute, const String& aAttributeName);
};

// Counterpart of FinalizeXMLDOMDocument; the two are meant to be called as a pair around the use
// of this unit.
void InitializeXMLDOMDocument();
void FinalizeXMLDOMDocument();
