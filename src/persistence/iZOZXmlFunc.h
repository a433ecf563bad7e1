// The platform's XML document component: a DOM document of the platform's DOM vendor
// behind the extended document interface, and the XML name helpers.
#pragma once

#include "persistence/XmlDom.h"
#include "sys/system/Interfaces.h"

class TStream;

// The document component's interface with the platform's additions at its end.
struct INRLXMLDocument : IInterface {
  static constexpr TGUID IID = "{2F367ABF-5B00-48FF-A025-8B9F2BD9A134}"_guid;
  // The document component.
  virtual bool GetActive() = 0;
  // Activating makes an empty DOM document of the vendor; deactivating drops it.
  virtual void SetActive(bool aValue) = 0;
  virtual String GetDOMVendorDescription() = 0;
  // The DOM document (activates the component when needed).
  virtual TDomDocument* DOMDocument() = 0;
  virtual TDomNode* GetDocumentElement() = 0;
  virtual void SetDocumentElement(TDomNode* aNode) = 0;
  virtual String GetEncoding() = 0;
  virtual void SetEncoding(const String& aValue) = 0;
  virtual String GetVersion() = 0;
  virtual void SetVersion(const String& aValue) = 0;
  virtual String GetStandAlone() = 0;
  virtual void SetStandAlone(const String& aValue) = 0;
  virtual unsigned GetParseOptions() = 0;
  virtual void SetParseOptions(unsigned aValue) = 0;
  virtual TDomNode* CreateElement(const String& aTagOrData, const String& aNamespaceURI) = 0;
  virtual TDomNode* CreateNode(const String& aNameOrData, TDomNodeType aType, const String& aAddlData) = 0;
  virtual void LoadFromStream(TStream* aStream) = 0;
  virtual void LoadFromFile(const String& aFileName) = 0;
  virtual void SaveToStream(TStream* aStream) = 0;
  virtual void SaveToFile(const String& aFileName) = 0;
  // The platform's additions.
  virtual void SetPreserveWhiteSpace(bool aValue) = 0;
  virtual String GetDocTypeSystemId() = 0;
  virtual void ReplaceDocumentElement(TDomNode* aNode) = 0;
  virtual String GetXMLText() = 0;
  virtual String GetNodeXML(TDomNode* aNode) = 0;

 protected:
  ~INRLXMLDocument() = default;
};

class TNRLXmlDocument : public TImplements<TInterfacedObject, INRLXMLDocument> {
  PM_CLASS(TNRLXmlDocument, TImplements<TInterfacedObject, INRLXMLDocument>)
 public:
  TNRLXmlDocument();
  ~TNRLXmlDocument() override;
  // The DOM vendor := the one registered as "PmADOM XML v4"; raises when there is none.
  void ActivateDOMVendor();
  String DocTypeSystemId() { return GetDocTypeSystemId(); }

  bool GetActive() override { return fDocument != nullptr; }
  void SetActive(bool aValue) override;
  String GetDOMVendorDescription() override;
  TDomDocument* DOMDocument() override;
  TDomNode* GetDocumentElement() override;
  void SetDocumentElement(TDomNode* aNode) override;
  String GetEncoding() override;
  void SetEncoding(const String& aValue) override;
  String GetVersion() override;
  void SetVersion(const String& aValue) override;
  String GetStandAlone() override;
  void SetStandAlone(const String& aValue) override;
  unsigned GetParseOptions() override { return fParseOptions; }
  void SetParseOptions(unsigned aValue) override;
  TDomNode* CreateElement(const String& aTagOrData, const String& aNamespaceURI) override;
  TDomNode* CreateNode(const String& aNameOrData, TDomNodeType aType, const String& aAddlData) override;
  void LoadFromStream(TStream* aStream) override;
  void LoadFromFile(const String& aFileName) override;
  void SaveToStream(TStream* aStream) override;
  void SaveToFile(const String& aFileName) override;
  void SetPreserveWhiteSpace(bool aValue) override;
  String GetDocTypeSystemId() override;
  void ReplaceDocumentElement(TDomNode* aNode) override;
  String GetXMLText() override;
  String GetNodeXML(TDomNode* aNode) override;

 private:
  const TDomVendor* fVendor = nullptr;
  TDomDocument* fDocument = nullptr;
  unsigned fParseOptions = 0;
};

class ZOZCustomXmlFunc {
 public:
  ZOZCustomXmlFunc() = delete;
  static String ExtractLocalName(const String& aName);
  static String ExtractPrefix(const String& aName);
  static bool IsPrefixed(const String& aName);
  // The XML text re-formatted with line breaks and indentation (unchanged when it does
  // not parse).
  static String FormatXMLData(const String& aXMLData);
};

class ZOZXmlFunc : public ZOZCustomXmlFunc {
 public:
  ZOZXmlFunc() = delete;
  // An active, empty document of the platform's vendor, of that version when given.
  static IPtr<INRLXMLDocument> NewXmlDocument(const String& aVersion);
};
