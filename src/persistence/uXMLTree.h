// The light cursor-style XML tree read with the run-time loaded expat library (its
// UTF-16 build) and written as XML text, and the run-time loaded library under it.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "sys/system/Exceptions.h"
#include "sys/system/Types.h"

class TStream;
class TEncoding;

PM_DECLARE_EXCEPTION(EPmDynamicLibrary, Exception, u"")
PM_DECLARE_EXCEPTION(EPmXMLTree, Exception, u"")

// A library loaded by name through the system's library search (no folder is added).
class TPmDynamicLibrary : public TObject {
  PM_CLASS(TPmDynamicLibrary, TObject)
 public:
  // Raises EPmDynamicLibrary when the library cannot be loaded.
  explicit TPmDynamicLibrary(const String& aLibrary);
  ~TPmDynamicLibrary() override;
  // Raises EPmDynamicLibrary when the library does not export the name.
  void* GetProcedure(const String& aProcName);
  const String& Library() const { return fLibrary; }

 private:
  void* fHandle = nullptr;
  String fLibrary;
};

// The file of expat's UTF-16 build that XML trees and documents load ("libexpatw.so.1").
// Tests may name another library; an empty name restores the default.
String ExpatLibraryName();
void SetExpatLibraryName(const String& aName);

struct TPmXMLAttribute;
struct TPmXMLElement;
using PPmXMLAttribute = TPmXMLAttribute*;
using PPmXMLElement = TPmXMLElement*;

// A name or text of a tree: characters in the tree's store. Names read from a document
// are kept once per name and shared; other strings own a block with room for Room
// characters (0: shared or empty). The tree assigns them.
struct TPmXMLString {
  const char16_t* Chars = nullptr;
  uint32_t Length = 0;
  uint32_t Room = 0;
  std::u16string_view View() const { return {Chars, Length}; }
  operator std::u16string_view() const { return View(); }  // NOLINT: implicit by design
  bool empty() const { return Length == 0; }
};

struct TPmXMLAttribute {
  PPmXMLAttribute Next = nullptr;
  PPmXMLAttribute Prev = nullptr;
  TPmXMLString Name;
  TPmXMLString Value;
};

struct TPmXMLElement {
  PPmXMLElement Parent = nullptr;
  PPmXMLElement PrevSibling = nullptr;
  PPmXMLElement NextSibling = nullptr;
  PPmXMLElement FirstChild = nullptr;
  PPmXMLElement LastChild = nullptr;
  TPmXMLString Name;
  TPmXMLString Text;
  PPmXMLAttribute AttribsHead = nullptr;
  PPmXMLAttribute AttribsTail = nullptr;
};

struct TPmXMLTreeStore;

// The elements, attributes and strings of a tree (and of its clones) live in its store.
struct TPmXMLTreeRoot {
  TPmXMLTreeRoot();
  ~TPmXMLTreeRoot();
  TPmXMLTreeRoot(const TPmXMLTreeRoot&) = delete;
  TPmXMLTreeRoot& operator=(const TPmXMLTreeRoot&) = delete;
  PPmXMLElement Element = nullptr;
  Integer RefCount = 1;
  std::unique_ptr<TPmXMLTreeStore> Store;
};
using PPmXMLTreeRoot = TPmXMLTreeRoot*;

struct TPmXMLTreeBookmark {
  PPmXMLElement Element = nullptr;
  PPmXMLAttribute Attribute = nullptr;
};
using TPmXMLTreeBookmarkArray = std::vector<TPmXMLTreeBookmark>;

enum TPmXMLConvertOption { opDiscardIlSeq, opTransliterate };
using TPmXMLConvertOptions = unsigned;  // bit (1 << option)

struct TPmExpatApi;

class TPmXMLTree : public TObject {
  PM_CLASS(TPmXMLTree, TObject)
 public:
  // Elements nested deeper than this in a parsed document are refused as a parse error.
  static constexpr Integer MaxDepth = 1000;

  TPmXMLTree();
  explicit TPmXMLTree(TPmXMLConvertOptions aConvertOptions);
  ~TPmXMLTree() override;

  TPmXMLTree* Clone();
  void Clear();
  void LoadFromStream(TStream* aStream, const String& aEncoding = String());
  void LoadFromFile(const String& aFileName, const String& aEncoding = String());
  void SaveToStream(TStream* aStream, const String& aEncoding = String());
  void SaveToFile(const String& aFileName, const String& aEncoding = String());
  String GetPreviewString();

  bool IsEmpty() const { return fRoot->Element == nullptr; }
  bool IsRootElement() const { return fCurrentElement && fCurrentElement == fRoot->Element; }
  bool HasChildren() const { return fCurrentElement && fCurrentElement->FirstChild; }
  bool HasNextSiblingElement() const { return fCurrentElement && fCurrentElement->NextSibling; }
  bool HasPreviousSiblingElement() const { return fCurrentElement && fCurrentElement->PrevSibling; }

  bool GoToRootElement();
  bool GoToParentElement(Integer aLevel = 1);
  bool GoToFirstChildElement();
  bool GoToLastChildElement();
  bool GoToChildElement(const String& aName);
  bool GoToNextSiblingElement();
  bool GoToPreviousSiblingElement();
  bool GoToSiblingElement(const String& aName);

  String GetElementPath(const String& aSeparator);
  bool GoToElementPath(const String& aPath, const String& aSeparator);
  void GoToElementPathEnsureExists(const String& aPath, const String& aSeparator);

  void NewRootElement(const String& aName);
  void NewSiblingElement(const String& aName);
  void NewChildElement(const String& aName);
  void NewChildElementBefore(const String& aBeforeElement, const String& aName);
  void IncludeElement(const String& aName, const String& aText);
  void EnsureChildElementExists(const String& aName, const String& aText);

  void DeleteElement();
  bool DeleteFirstChild();
  bool DeleteLastChild();
  bool DeleteNextSibling();
  bool DeletePreviousSibling();
  bool DeleteChildElement(const String& aName);

  bool MoveElementForth();
  bool MoveElementBack();
  bool MoveElementToBeginning();
  bool MoveElementToEnd();
  bool MoveChildElementForth(const String& aName);
  bool MoveChildElementBack(const String& aName);
  bool MoveChildElementToBeginning(const String& aName);
  bool MoveChildElementToEnd(const String& aName);

  String ElementName() const;
  void SetElementName(const String& aValue);
  String ElementText() const;
  void SetElementText(const String& aValue);
  String GetChildElementText(const String& aName);
  void SetChildElementText(const String& aName, const String& aValue);
  String GetChildElementTextDef(const String& aName, const String& aDefault);

  bool HasAttribute(const String& aName) const;
  bool GoToFirstAttribute();
  bool GoToLastAttribute();
  bool GoToNextAttribute();
  bool GoToPreviousAttribute();
  bool GoToAttribute(const String& aName);
  void AddAttribute(const String& aName, const String& aValue);
  bool DeleteAttribute();
  bool DeleteAttribute(const String& aName);
  String AttributeName() const;
  void SetAttributeName(const String& aValue);
  String AttributeValue() const;
  void SetAttributeValue(const String& aValue);
  String GetAttribute(const String& aName) const;
  void SetAttribute(const String& aName, const String& aValue);

  TPmXMLTreeBookmark Bookmark() const { return {fCurrentElement, fCurrentAttribute}; }
  void SetBookmark(const TPmXMLTreeBookmark& aValue);
  void PushBookmark();
  void PopBookmark();

  Integer ReadBufferSize() const { return fReadBufferSize; }
  void SetReadBufferSize(Integer aValue);
  const String& DocumentEncoding() const { return fDocumentEncoding; }
  void SetDocumentEncoding(const String& aValue) { fDocumentEncoding = aValue; }
  bool Indented() const { return fIndented; }
  void SetIndented(bool aValue) { fIndented = aValue; }
  TPmXMLConvertOptions ConvertOptions() const { return fConvertOptions; }

 private:
  struct TParseState;
  friend struct TPmXMLTreeCallbacks;

  void BindExpat();
  void SetCurrent(PPmXMLElement aElement);
  PPmXMLElement FindChild(PPmXMLElement aParent, std::u16string_view aName) const;
  PPmXMLAttribute FindAttribute(std::u16string_view aName) const;
  PPmXMLElement NewElement(std::u16string_view aName);
  PPmXMLAttribute NewAttribute(std::u16string_view aName, std::u16string_view aValue);
  void Assign(TPmXMLString& aTarget, std::u16string_view aValue);
  void FreeSubtree(PPmXMLElement aElement);
  void FreeAttribute(PPmXMLAttribute aAttribute);
  void RemoveElement(PPmXMLElement aElement);
  bool MoveForth(PPmXMLElement e);
  bool MoveBack(PPmXMLElement e);
  bool MoveToBeginning(PPmXMLElement e);
  bool MoveToEnd(PPmXMLElement e);
  void WriteElement(class TPmXMLOutput& aOut, PPmXMLElement e, Integer aLevel);

  TPmDynamicLibrary* fExpatLib = nullptr;
  std::unique_ptr<TPmExpatApi> fExpat;
  PPmXMLTreeRoot fRoot = nullptr;
  PPmXMLElement fCurrentElement = nullptr;
  PPmXMLAttribute fCurrentAttribute = nullptr;
  Integer fReadBufferSize = 524288;
  String fDocumentEncoding = u"UTF-16";
  bool fCanProcessText = false;
  bool fIndented = false;
  TPmXMLTreeBookmarkArray fBookmarkStack;
  TPmXMLConvertOptions fConvertOptions = 0;
};

// Buffered XML output in a named encoding ("UTF-16" and "UTF-16LE" write the code units
// as they are). Text written with WriteText keeps the characters that the encoding lacks
// as character references; markup written with Write takes the encoding's own fallback;
// names and the like are written whole or refused.
class TPmXMLOutput {
 public:
  // Raises the encoding error when no encoding has that name.
  TPmXMLOutput(TStream* aStream, const String& aEncodingName);
  ~TPmXMLOutput();
  TPmXMLOutput(const TPmXMLOutput&) = delete;
  TPmXMLOutput& operator=(const TPmXMLOutput&) = delete;
  void Write(std::u16string_view s) { Put(s, false); }
  void WriteText(std::u16string_view s) { Put(s, true); }
  // Names, comments and processing instructions have no character references: false
  // (nothing written) when the encoding cannot hold the text as it is.
  bool WriteWhole(std::u16string_view s);
  // Whether the encoding holds the character as it is.
  bool Holds(char32_t c);
  void Flush();
  // Bytes of a text in this output's encoding (for decoding previews).
  TEncoding* Encoding() const { return fEncoding; }
  const String& EncodingName() const { return fEncodingName; }

 private:
  void Put(std::u16string_view s, bool text);
  void PutUnmapped(char32_t c, bool text);
  TStream* fStream;
  String fEncodingName;
  TEncoding* fEncoding = nullptr;  // null: raw UTF-16LE
  int fKind = 0;                   // 0 raw UTF-16LE, 1 UTF-8, 2 single-byte table, 3 other
  std::vector<uint8_t> fReverse;   // single-byte: index = char (< 0x10000), 0 = unmapped
  std::vector<uint8_t> fBuffer;
};

// Expat's UTF-16 build, bound once per process for the XML documents (the trees bind it
// for themselves). Raises EPmDynamicLibrary as the trees do.
const TPmExpatApi& SharedExpatApi();

void InitializeXMLTree();
void FinalizeXMLTree();
