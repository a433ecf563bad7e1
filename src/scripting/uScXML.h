// The interpreter's own small XML model, in which grammars and the intermediate code are
// kept: elements with a name, their attributes as the raw text after the name, and child
// elements. Character data between tags is not kept; the only entities read are numeric
// character references and "&quot;".
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "sys/system/Object.h"
#include "sys/system/Streams.h"

class TscXMLItem : public TObject {
  PM_CLASS(TscXMLItem, TObject)
 public:
  TscXMLItem() = default;
  ~TscXMLItem() override;

  // A new empty child, appended.
  TscXMLItem* Add();
  // Appends item, taking it from its former parent.
  void AddItem(TscXMLItem* item);
  // AddItem, then moves the item to index.
  void InsertItem(Integer index, TscXMLItem* item);
  // Frees all children.
  void Clear();
  TscXMLItem* Items(Integer index) const;
  Integer Count() const { return FItems ? static_cast<Integer>(FItems->size()) : 0; }
  Integer IndexOf(const TscXMLItem* item) const;
  // The index of the first child of that name (ignoring case), -1 when none.
  Integer Find(const String& name) const;
  // That child, or a new empty child of that name when there is none.
  TscXMLItem* FindItem(const String& name);
  TscXMLItem* Root();

  String GetProp(const String& name) const;
  void SetProp(const String& name, const String& value);
  bool PropExists(const String& name) const;
  // Makes this element a deep copy of item; nil only clears the children.
  void Assign(const TscXMLItem* item);

  const String& Name() const { return FName; }
  void SetName(const String& v) { FName = v; }
  const String& Text() const { return FText; }
  void SetText(const String& v) { FText = v; }
  TscXMLItem* Parent() const { return FParent; }
  // Leaves the former parent's list; the new parent's list is not touched.
  void SetParent(TscXMLItem* value);
  void* Data() const { return FData; }
  void SetData(void* v) { FData = v; }

 private:
  void Detach();
  String FName;
  String FText;
  std::unique_ptr<std::vector<TscXMLItem*>> FItems;
  TscXMLItem* FParent = nullptr;
  void* FData = nullptr;
};

// Attribute values as written in the attribute text, and back.
String scXMLEscape(const String& value);
String scXMLUnescape(const String& value);

class TscXMLDocument : public TObject {
  PM_CLASS(TscXMLDocument, TObject)
 public:
  TscXMLDocument();
  ~TscXMLDocument() override;
  void Clear();
  // Raises "Invalid file format" on a broken document; what follows the root is not read.
  void LoadFromStream(TStream* stream);
  void SaveToStream(TStream* stream);
  void LoadFromFile(const String& fileName);
  void SaveToFile(const String& fileName);
  TscXMLItem* Root() const { return FRoot; }
  bool AutoIndent() const { return FAutoIndent; }
  void SetAutoIndent(bool v) { FAutoIndent = v; }

 private:
  TscXMLItem* FRoot;
  bool FAutoIndent = false;
};

class TscXMLReader : public TObject {
  PM_CLASS(TscXMLReader, TObject)
 public:
  // Deeper nesting is refused as a broken document.
  static constexpr Integer MaxDepth = 1000;
  explicit TscXMLReader(TStream* stream);
  // Leaves the stream just after the last byte read.
  ~TscXMLReader() override;
  void ReadHeader();
  // Reads one element into item; false when an end tag or the end of the stream came instead.
  bool ReadRootItem(TscXMLItem* item);
  [[noreturn]] void RaiseException();
  Int64 Position() const { return FPosition; }
  void SetPosition(Int64 value);
  Int64 Size() const { return FSize; }

 private:
  bool NextByte(uint8_t& b);
  void ReadTag(TscXMLItem* item);
  bool ReadItem(TscXMLItem* item, Integer depth);
  uint8_t FBuffer[4096];
  Integer FBufPos = 0;
  Integer FBufEnd = 0;
  Int64 FPosition;
  Int64 FSize;
  TStream* FStream;
  bool FEnded = false;
};

class TscXMLWriter : public TObject {
  PM_CLASS(TscXMLWriter, TObject)
 public:
  explicit TscXMLWriter(TStream* stream) : FStream(stream) {}
  void WriteHeader();
  void WriteRootItem(TscXMLItem* rootItem);
  bool AutoIndent() const { return FAutoIndent; }
  void SetAutoIndent(bool v) { FAutoIndent = v; }
  TStream* TempStream() const { return FTempStream; }
  void SetTempStream(TStream* v) { FTempStream = v; }

 private:
  void Line(std::string_view text);
  void Flush();
  TStream* FStream;
  std::string FBuffer;
  bool FAutoIndent = false;
  TStream* FTempStream = nullptr;
};
