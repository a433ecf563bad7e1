// The binary data tree: named nodes with one typed value, ordered attributes and ordered
// children, reached only through counted handles. A tree lives as long as any handle to
// any of its nodes or attributes; a handle to a deleted record is dead and refuses use.
#pragma once

#include <variant>

#include "persistence/uPersistent.h"
#include "sys/system/Interfaces.h"

// The numbers are the positions of the alternatives in TPmBinaryValue's variant, since DataType
// casts its index straight to this type: a value holding a TGUID has index 5 and reads as bdtGUID.
// A new type goes at the end of both lists; inserting or reordering in one alone makes values
// report the wrong type.
enum TPmBinaryDataType : uint8_t {
  bdtInteger = 0,
  bdtInt64 = 1,
  bdtFloat = 2,
  bdtBoolean = 3,
  bdtString = 4,
  bdtGUID = 5,
  bdtData = 6,
};

// One typed value; the variant's index is the data type.
class TPmBinaryValue {
 public:
  // No tag is kept beside the value, so the setter called last decides: bdtInteger after
  // SetInteger(5), bdtString after a SetString that follows.
  TPmBinaryDataType DataType() const { return static_cast<TPmBinaryDataType>(fValue.index()); }
  Integer AsInteger() const;
  Int64 AsInt64() const;
  double AsFloat() const;
  bool AsBoolean() const;
  String AsString() const;
  TGUID AsGUID() const;
  TBytes AsData() const;
  void SetInteger(Integer v) { fValue = v; }
  // Picks the alternative by position, so the choice does not depend on how assignment ranks the
  // number types; the 1 has to stay equal to bdtInt64.
  void SetInt64(Int64 v) { fValue.emplace<1>(v); }
  void SetFloat(double v) { fValue = v; }
  void SetBoolean(bool v) { fValue = v; }
  void SetString(const String& v) { fValue = v; }
  void SetGUID(const TGUID& v) { fValue = v; }
  void SetData(const TBytes& v) { fValue = v; }

 private:
  // A fresh value holds the first alternative, value-initialised, so it is bdtInteger with 0 until
  // a setter runs.
  std::variant<Integer, Int64, double, bool, String, TGUID, TBytes> fValue;
};

// A float truncated toward zero; NaN and values outside the Int64 range give 0.
Int64 PmFloatToInt64(double value);

struct IPmDataTreeAttribute;

struct IPmDataTreeNode : IInterface {
  static constexpr TGUID IID = "{63E5D01C-A3E4-4B12-954C-E9F9FFA6AB25}"_guid;
  // Identity
  virtual String GetTreeID() = 0;
  virtual String GetName() = 0;
  // Value out
  virtual Integer GetAsInteger() = 0;
  virtual Int64 GetAsInt64() = 0;
  virtual double GetAsFloat() = 0;
  virtual bool GetAsBoolean() = 0;
  virtual String GetAsString() = 0;
  virtual TBytes GetAsData() = 0;
  virtual TGUID GetAsGUID() = 0;
  virtual Byte GetAsEnum() = 0;
  // Navigation: new handles, nil where there is nothing
  virtual IPtr<IPmDataTreeNode> GetRoot() = 0;
  virtual IPtr<IPmDataTreeNode> GetParent() = 0;
  virtual IPtr<IPmDataTreeNode> GetNext() = 0;
  virtual IPtr<IPmDataTreeNode> GetPrev() = 0;
  virtual IPtr<IPmDataTreeNode> GetFirst() = 0;
  virtual IPtr<IPmDataTreeNode> GetLast() = 0;
  virtual IPtr<IPmDataTreeNode> GetFirstChild() = 0;
  virtual IPtr<IPmDataTreeNode> GetLastChild() = 0;
  // Callers rely on nil for a missing name: TPmMarshal::Load passes the result on as it is and
  // answers nil with a nil object.
  virtual IPtr<IPmDataTreeNode> GetChild(const String& name) = 0;
  virtual IPtr<IPmDataTreeAttribute> GetFirstAttribute() = 0;
  virtual IPtr<IPmDataTreeAttribute> GetLastAttribute() = 0;
  virtual IPtr<IPmDataTreeAttribute> GetAttribute(const String& name) = 0;
  // Value in
  virtual void SetTreeID(const String& value) = 0;
  // Children are looked up by name, so after a rename GetChild and the parent's Read and Write
  // calls need the new name.
  virtual void SetName(const String& value) = 0;
  virtual void SetAsInteger(Integer value) = 0;
  virtual void SetAsInt64(Int64 value) = 0;
  virtual void SetAsFloat(double value) = 0;
  virtual void SetAsBoolean(bool value) = 0;
  virtual void SetAsString(const String& value) = 0;
  virtual void SetAsData(const TBytes& value) = 0;
  virtual void SetAsGUID(const TGUID& value) = 0;
  virtual void SetAsEnum(Byte value) = 0;
  // Extensions, shared by the whole tree
  virtual void AddExtension(const IPtr<IInterface>& extension) = 0;
  virtual void RemoveExtension(const IPtr<IInterface>& extension) = 0;
  // Structure
  virtual IPtr<IPmDataTreeNode> AddNode(const String& name) = 0;
  // This handle is dead afterwards, so a loop that deletes siblings has to take GetNext before it
  // calls this.
  virtual void Delete() = 0;
  virtual IPtr<IPmDataTreeNode> AddChild(const String& name) = 0;
  virtual void DeleteChild(const String& name) = 0;
  virtual void DeleteChildren() = 0;
  virtual IPtr<IPmDataTreeAttribute> AddAttribute(const String& name) = 0;
  virtual void DeleteAttribute(const String& name) = 0;
  virtual void DeleteAttributes() = 0;
  // Persistence
  virtual void LoadFromStream(TStream* stream) = 0;
  virtual void SaveToStream(TStream* stream) = 0;
  virtual void LoadFromFile(const String& fileName) = 0;
  virtual void SaveToFile(const String& fileName) = 0;
  // Not supported
  virtual String GetPreviewString() = 0;
  virtual void Assign(const IPtr<IPmDataTreeNode>& from) = 0;
  // Child values in: a value equal to the default removes the child
  virtual void WriteInteger(const String& name, Integer value, Integer def) = 0;
  // The reading side has to pass the same def. Writing 10 with def 10 leaves no child, so a later
  // read has only its own def to go by, and the 10 survives only if that is 10 too.
  virtual void WriteInt64(const String& name, Int64 value, Int64 def) = 0;
  virtual void WriteFloat(const String& name, double value, double def) = 0;
  virtual void WriteBoolean(const String& name, bool value, bool def) = 0;
  virtual void WriteString(const String& name, const String& value, const String& def) = 0;
  // Takes no def, and neither does ReadData, so the caller cannot choose which value stands for a
  // missing child.
  virtual void WriteData(const String& name, const TBytes& value) = 0;
  virtual void WriteGUID(const String& name, const TGUID& value) = 0;
  // The names travel with the call here and in ReadEnum, so the write and the read of one value
  // need matching lists.
  virtual void WriteEnum(const String& name, Byte value, const String& valueNames) = 0;
  virtual void WriteSet(const String& name, Byte value) = 0;  // a set of up to eight elements
  // Child values out
  virtual Integer ReadInteger(const String& name, Integer def) = 0;
  virtual Int64 ReadInt64(const String& name, Int64 def) = 0;
  virtual double ReadFloat(const String& name, double def) = 0;
  virtual bool ReadBoolean(const String& name, bool def) = 0;
  virtual String ReadString(const String& name, const String& def) = 0;
  virtual TBytes ReadData(const String& name) = 0;
  virtual TGUID ReadGUID(const String& name) = 0;
  virtual Byte ReadEnum(const String& name, const String& valueNames) = 0;
  virtual Byte ReadSet(const String& name) = 0;
  // Attribute values in
  virtual void WriteIntegerAttribute(const String& name, Integer value, Integer def) = 0;
  virtual void WriteInt64Attribute(const String& name, Int64 value, Int64 def) = 0;
  virtual void WriteFloatAttribute(const String& name, double value, double def) = 0;
  virtual void WriteBooleanAttribute(const String& name, bool value, bool def) = 0;
  // TPmMarshal::Save passes an empty def for the class ID, so an object with an empty ID leaves no
  // attribute, and one from an earlier save into the same node goes.
  virtual void WriteStringAttribute(const String& name, const String& value, const String& def) = 0;
  virtual void WriteGUIDAttribute(const String& name, const TGUID& value) = 0;
  virtual void WriteEnumAttribute(const String& name, Byte value, const String& valueNames) = 0;
  // Attribute values out
  virtual Integer ReadIntegerAttribute(const String& name, Integer def) = 0;
  virtual Int64 ReadInt64Attribute(const String& name, Int64 def) = 0;
  virtual double ReadFloatAttribute(const String& name, double def) = 0;
  virtual bool ReadBooleanAttribute(const String& name, bool def) = 0;
  // TPmMarshal::Load reads the class ID with the same empty def that Save wrote it with, so an ID
  // that was left out comes back as empty.
  virtual String ReadStringAttribute(const String& name, const String& def) = 0;
  virtual TGUID ReadGUIDAttribute(const String& name) = 0;
  virtual Byte ReadEnumAttribute(const String& name, const String& valueNames) = 0;
};

// For a caller that already holds a reader or writer; the plain node interface takes only a stream
// or a file name.
struct IPmBinaryDataTreeNode : IPmDataTreeNode {
  static constexpr TGUID IID = "{848EAD6C-23F0-42F7-BBEF-32067C09DA01}"_guid;
  virtual void LoadFromReader(TPmReader* reader) = 0;
  virtual void SaveToWriter(TPmWriter* writer) = 0;
};

// Has no data or enum accessors of its own. The node's attribute helpers cover enums through a
// name list, but neither byte arrays nor sets, so such values go into child nodes.
struct IPmDataTreeAttribute : IInterface {
  static constexpr TGUID IID = "{7993D443-3E9A-4B90-9E0A-0092A56FC444}"_guid;
  virtual String GetName() = 0;
  virtual Integer GetAsInteger() = 0;
  virtual Int64 GetAsInt64() = 0;
  virtual double GetAsFloat() = 0;
  virtual bool GetAsBoolean() = 0;
  virtual String GetAsString() = 0;
  virtual TGUID GetAsGUID() = 0;
  virtual IPtr<IPmDataTreeAttribute> GetNext() = 0;
  virtual IPtr<IPmDataTreeAttribute> GetPrev() = 0;
  virtual IPtr<IPmDataTreeAttribute> GetFirst() = 0;
  virtual IPtr<IPmDataTreeAttribute> GetLast() = 0;
  virtual void SetName(const String& value) = 0;
  virtual void SetAsInteger(Integer value) = 0;
  virtual void SetAsInt64(Int64 value) = 0;
  virtual void SetAsFloat(double value) = 0;
  virtual void SetAsBoolean(bool value) = 0;
  virtual void SetAsString(const String& value) = 0;
  virtual void SetAsGUID(const TGUID& value) = 0;
  virtual IPtr<IPmDataTreeAttribute> Add(const String& name) = 0;
  // Ends this handle's use as well, so fetch GetNext first when deleting along the list.
  virtual void Delete() = 0;
};

// The stream's buffer size for the reader and writer.
constexpr Integer PmDataTreeBufferSize = 1024;

// A new tree; the handle of its root.
IPtr<IPmDataTreeNode> NewBinaryDataTree();
