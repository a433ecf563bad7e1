// Parameter trees: named, typed values that are at the same time ordered lists of
// member parameters, written to and read from the persistent object stream.
#pragma once

#include "persistence/ObjectPool.h"
#include "persistence/uHierarchicalPersistent.h"
#include "runtime/uHelperTObject.h"
#include "sys/system/Guid.h"
#include "sys/system/HashBobJenkins.h"
#include "sys/system/Lists.h"

class TStrings;

enum TPmDataType : uint8_t {
  dtUnknown,
  dtString,
  dtSmallint,
  dtInteger,
  dtWord,
  dtBoolean,
  dtFloat,
  dtCurrency,
  dtBCD,
  dtDate,
  dtTime,
  dtDateTime,
  dtBytes,
  dtVarBytes,
  dtAutoInc,
  dtBlob,
  dtMemo,
  dtGraphic,
  dtFmtMemo,
  dtTypedBinary,
  dtCursor,
  dtGuid,
  dtList,
  dtObject,
  dtInterface,
  dtInt64,
};
constexpr int PmDataTypeCount = 26;

enum TPmParamKind : uint8_t { pkUnknown, pkInput, pkOutput, pkInputOutput, pkResult };
constexpr int PmParamKindCount = 5;

enum TPmCompareKind : uint8_t { ckBasic, ckAnsi, ckNormalized, ckStructure };

extern const char16_t* const DataTypeNames[PmDataTypeCount];
extern const char16_t* const DataTypeCaptions[PmDataTypeCount];
extern const char16_t* const ParamKindNames[PmParamKindCount];
extern const char16_t* const ParamKindCaptions[PmParamKindCount];

// Class ids in the persistent object stream.
namespace PmParamClassId {
constexpr Integer Parameters = 1, StringParam = 2, BooleanParam = 3, IntegerParam = 4, FloatParam = 5,
                  CurrencyParam = 6, DateTimeParam = 7, GuidParam = 26, RawParam = 27, BytesParam = 28,
                  VarBytesParam = 29, MemoParam = 30, FmtMemoParam = 31, GraphicParam = 32, TypedBinaryParam = 33,
                  CursorParam = 34, WordParam = 66, SmallIntParam = 67, DateParam = 68, TimeParam = 69,
                  Parameter = 61469, Int64Param = 61470;
}  // namespace PmParamClassId

class TPmParameter;
class TPmParameters;
using TPmParameterClass = TClass;  // a class of TPmParameter

class TPmParameter : public TPmHierarchicalPersistent {
  PM_CLASS(TPmParameter, TPmHierarchicalPersistent)
 public:
  // Trees of many members are read and freed whole, again and again.
  PM_POOLED_OBJECTS
  TPmParameter() = default;

  // The virtual constructor by name: a new, unowned parameter of cls.
  static TPmParameter* CreateParam(TPmParameterClass cls, const String& name);
  // A new, unowned parameter of the class for the data type; PmError 1300 for a type
  // without one.
  static TPmParameter* CreateFromDataType(TPmDataType dataType, const String& name);

  const String& Name() const { return FName; }
  void SetName(const String& name) {
    FName = name;
    MemberNameChanged();
  }
  TPmParamKind Kind() const { return static_cast<TPmParamKind>(fSmall[0]); }
  void SetKind(TPmParamKind kind) { fSmall[0] = kind; }
  TPmParameters* AsList();

  virtual TPmDataType DataType() const { return dtUnknown; }
  virtual Integer DataSize() const { return 0; }
  // The value as raw bytes: at most size bytes out, or the value from size bytes.
  virtual void GetData(void* data, Integer size) const { (void)data, (void)size; }
  virtual void SetData(const void* data, Integer size) { (void)data, (void)size; }
  // The typed value alone in the stream.
  virtual void ReadDataOnly(TPmReader* reader) { (void)reader; }
  virtual void WriteDataOnly(TPmWriter* writer) { (void)writer; }

  // Value accessors; a class answers those that fit its value, the rest raise PmError 9.
  virtual bool GetAsBoolean() const;
  virtual void SetAsBoolean(bool value);
  virtual Currency GetAsCurrency() const;
  virtual void SetAsCurrency(Currency value);
  virtual TDateTime GetAsDateTime() const;
  virtual void SetAsDateTime(TDateTime value);
  virtual double GetAsFloat() const;
  virtual void SetAsFloat(double value);
  virtual TGUID GetAsGuid() const;
  virtual void SetAsGuid(const TGUID& value);
  virtual Integer GetAsInteger() const;
  virtual void SetAsInteger(Integer value);
  virtual Int64 GetAsInt64() const;
  virtual void SetAsInt64(Int64 value);
  virtual String GetAsString() const;
  virtual void SetAsString(const String& value);
  virtual Variant GetAsVariant() const;
  virtual void SetAsVariant(const Variant& value);
  virtual String GetAsHex() const;
  virtual void SetAsHex(const String& value);
  virtual TObject* GetAsObject() const;
  virtual void SetAsObject(TObject* value);
  virtual IPtr<IInterface> GetAsInterface() const;
  virtual void SetAsInterface(const IPtr<IInterface>& value);
  // The locale-independent text form.
  virtual String GetAsNormalizedString() const;
  virtual void SetAsNormalizedString(const String& value);
  virtual TBytes GetAsBytes() const;
  virtual void SetAsBytes(const TBytes& value);

  Integer Add(TPmParameter* param) { return AddMember(param); }
  TPmParameter* Clone() const;
  void Assign(TPmPersistent* source) override;
  bool IsSame(TPmParameter* param, TPmCompareKind compareKind);
  virtual bool IsSameValue(TPmParameter* param, TPmCompareKind compareKind);

  void ReadData(TPmReader* reader) override;
  void WriteData(TPmWriter* writer) override;

  void LoadFromFile(const String& fileName);
  void SaveToFile(const String& fileName);

  // "Name=Caption": the part before the first "=" and the part after it; each is the
  // whole name when it holds no "=".
  String ParamNameCap() const;
  void SetParamNameCap(const String& value);
  String Caption() const;
  void SetCaption(const String& value);
  // The members as "name=value;" with lists as "name=(...)"; "nil" for a null parameter.
  static String TextOf(const TPmParameter* param);
  String Text() const { return TextOf(this); }
  // The members as "name=value;" lines, each followed by " (...)" of its own members.
  String TotalText() const;
  // The value as an SQL literal; empty for types without one.
  String GetAsSQLString() const;
  // Mixes name, kind, members and value into a running hash.
  virtual void UpdateHash(THashBobJenkins& hash) const;

 protected:
  // The classes of this unit that the stream knows; not their descendants.
  bool ReadsInPlace() const override;
  // The tree interface; TPmParameters makes it public.
  virtual TPmParameter* New(TPmParameterClass cls, const String& name);
  virtual TPmParameter* NewFromDataType(TPmDataType dataType, const String& name);
  // The first member whose name matches ignoring the case of a-z; null when none.
  virtual TPmParameter* ParamByName(const String& name) const;
  virtual TPmParameter* ParamByNameCap(const String& name) const;
  virtual Integer IndexOf(const TPmParameter* param) const;
  virtual Integer IndexOfName(const String& name) const;
  virtual bool ParamExist(const String& name) const;
  // The first member of that name and type, else a new member appended.
  virtual TPmParameter* GetOrCreateParam(TPmDataType dataType, const String& name);
  // The member's value, or the default when no member matches.
  virtual bool ParamAsBoolean(const String& name, bool def) const;
  virtual double ParamAsCurrency(const String& name, Currency def) const;
  virtual TDateTime ParamAsDateTime(const String& name, TDateTime def) const;
  virtual double ParamAsFloat(const String& name, double def) const;
  virtual TGUID ParamAsGUID(const String& name, const TGUID& def) const;
  virtual Integer ParamAsInteger(const String& name, Integer def) const;
  virtual Int64 ParamAsInt64(const String& name, Integer def) const;
  virtual String ParamAsString(const String& name, const String& def) const;
  virtual Variant ParamAsVariant(const String& name, const Variant& def) const;
  virtual TObject* ParamAsObject(const String& name, TObject* def) const;
  virtual IPtr<IInterface> ParamAsInterface(const String& name, const IPtr<IInterface>& def) const;
  TPmParameter* GetParam(Integer index) const;
  bool IsSameMembers(TPmParameter* param, TPmCompareKind compareKind);
  // Name and kind into the hash.
  void UpdateOwnHash(THashBobJenkins& hash) const;
  // Assign's value copy without the byte buffer; false leaves it to GetData and SetData.
  virtual bool AssignValueOf(const TPmParameter* source) { (void)source; return false; }
  void UpdateMembersHash(THashBobJenkins& hash) const;

 private:
  String FName;  // the kind is the first small field of the base
};

class TPmParametersEnumerator;

class TPmParameters : public TPmParameter {
  PM_CLASS(TPmParameters, TPmParameter)
 public:
  // Name lookups in constant time over the members as they were when it was made.
  struct IPmFastFind : IInterface {
    static constexpr TGUID IID = "{8E0B7B1C-3F0E-4F57-9C2A-5D7A3E61B0C4}"_guid;
    virtual bool TryGetParam(const String& name, TPmParameter*& param) = 0;
  };
  class TPmFastFind;

  TPmParameters() = default;
  TPmDataType DataType() const override { return dtList; }
  void UpdateHash(THashBobJenkins& hash) const override;
  TPmParameters* Clone() const { return static_cast<TPmParameters*>(TPmParameter::Clone()); }
  using TPmParameter::GetOrCreateParam;
  using TPmParameter::GetParam;
  using TPmParameter::IndexOf;
  using TPmParameter::IndexOfName;
  using TPmParameter::New;
  using TPmParameter::NewFromDataType;
  using TPmParameter::ParamAsBoolean;
  using TPmParameter::ParamAsCurrency;
  using TPmParameter::ParamAsDateTime;
  using TPmParameter::ParamAsFloat;
  using TPmParameter::ParamAsGUID;
  using TPmParameter::ParamAsInt64;
  using TPmParameter::ParamAsInteger;
  using TPmParameter::ParamAsInterface;
  using TPmParameter::ParamAsObject;
  using TPmParameter::ParamAsString;
  using TPmParameter::ParamAsVariant;
  using TPmParameter::ParamByName;
  using TPmParameter::ParamByNameCap;
  using TPmParameter::ParamExist;

  // Keys upper-cased by the locale; raises "Duplicates not allowed" when two names meet.
  IPtr<IPmFastFind> FastFind();
  // Depth first, names compared exactly; order counts matches among siblings.
  TPmParameter* FindParamRecursive(const String& name, Integer order);
  // Same member count and, member by member (by name or by position), the same type.
  bool IsSameStructure(TPmParameters* list, bool byName);
  // Assigns each member of values to the member of the same name and type.
  void ChangeValues(TPmParameters* values);
  // Frees the first member of that name.
  bool DeleteByName(const String& name);
  // A debug dump of the tree; a null parameter gives its own line.
  static String ShowValuesOf(const TPmParameter* param);
  String ShowValues() const { return ShowValuesOf(this); }
  // The caller frees the enumerator.
  TPmParametersEnumerator* GetEnumerator();

  // Lists of equally built rows: the column headers once for each run of rows.
  void SaveRowsToStream(TStream* stream);
  void LoadRowsFromStream(TStream* stream);
  // A flag byte, then the row form (1) or the object stream (0).
  void SaveToSuperStream(TStream* stream);
  void LoadFromSuperStream(TStream* stream);
};

class TPmParametersEnumerator : public TObject {
  PM_CLASS(TPmParametersEnumerator, TObject)
 public:
  explicit TPmParametersEnumerator(TPmParameters* params) : fList(params) {}
  bool MoveNext();
  TPmParameter* GetCurrent() const { return fList->GetParam(fIndex); }
  TPmParameter* Current() const { return GetCurrent(); }
  // The enumerator handed to scripts.
  TObject* ToScriptingInstance() { return ::ToScriptingInstance(this); }
  NativeInt PmToNativeInt() { return ::PmToNativeInt(this); }
  void* ToPointer() { return ::ToPointer(this); }
  Variant ToARCScriptingInstance() { return ::ToARCScriptingInstance(this); }
  Variant ToARCScriptingInstance(const TARCFreeProc& freeProc) { return ::ToARCScriptingInstance(this, freeProc); }

 private:
  Integer fIndex = -1;
  TPmParameters* fList;
};

// An owning list of parameters.
class TPmParametersList : public TObjectList {
  PM_CLASS(TPmParametersList, TObjectList)
 public:
  TPmParametersList() : TObjectList(true) {}
};

class TPmStringParameter : public TPmParameters {
  PM_CLASS(TPmStringParameter, TPmParameters)
 public:
  TPmDataType DataType() const override { return dtString; }
  Integer DataSize() const override { return static_cast<Integer>(2 * FValue.size()); }
  void GetData(void* data, Integer size) const override;
  void SetData(const void* data, Integer size) override;
  void ClearData() override { FValue.clear(); }
  void ReadDataOnly(TPmReader* reader) override { reader->ReadString(FValue); }
  void WriteDataOnly(TPmWriter* writer) override { writer->WriteString(FValue); }
  // Reading a text that is no number gives 0.
  bool GetAsBoolean() const override;
  void SetAsBoolean(bool value) override;
  Currency GetAsCurrency() const override;
  void SetAsCurrency(Currency value) override;
  TDateTime GetAsDateTime() const override;
  void SetAsDateTime(TDateTime value) override;
  double GetAsFloat() const override;
  void SetAsFloat(double value) override;
  TGUID GetAsGuid() const override;
  void SetAsGuid(const TGUID& value) override;
  Integer GetAsInteger() const override;
  void SetAsInteger(Integer value) override;
  Int64 GetAsInt64() const override;
  String GetAsString() const override { return FValue; }
  // The text without a copy, for the row copies that know the exact class.
  const String& Text() const { return FValue; }
  void SetAsString(const String& value) override { FValue = value; }
  Variant GetAsVariant() const override { return Variant(FValue); }
  void SetAsVariant(const Variant& value) override { FValue = value.AsString(); }
  String GetAsNormalizedString() const override { return FValue; }
  void SetAsNormalizedString(const String& value) override { FValue = value; }
  bool IsSameValue(TPmParameter* param, TPmCompareKind compareKind) override;
  void UpdateHash(THashBobJenkins& hash) const override;

 protected:
  bool AssignValueOf(const TPmParameter* source) override;
  String FValue;
};

class TPmCustomMemoParameter : public TPmStringParameter {
  PM_CLASS(TPmCustomMemoParameter, TPmStringParameter)
 public:
  // The stream's bytes from its start as UTF-16LE text; an odd last byte is dropped.
  void LoadDataFromStream(TStream* stream);
  // Replaces the stream's content with the text's UTF-16LE bytes.
  void SaveDataToStream(TStream* stream);
  void LoadDataFromFile(const String& fileName);
  void SaveDataToFile(const String& fileName);
};
class TPmMemoParameter : public TPmCustomMemoParameter {
  PM_CLASS(TPmMemoParameter, TPmCustomMemoParameter)
 public:
  TPmDataType DataType() const override { return dtMemo; }
};
class TPmFmtMemoParameter : public TPmCustomMemoParameter {
  PM_CLASS(TPmFmtMemoParameter, TPmCustomMemoParameter)
 public:
  TPmDataType DataType() const override { return dtFmtMemo; }
};

class TPmIntegerParameter : public TPmParameters {
  PM_CLASS(TPmIntegerParameter, TPmParameters)
 public:
  TPmDataType DataType() const override { return dtInteger; }
  Integer DataSize() const override { return 4; }
  void GetData(void* data, Integer size) const override;
  void SetData(const void* data, Integer size) override;
  void ClearData() override;
  void ReadDataOnly(TPmReader* reader) override { SetAsInteger(reader->ReadInteger()); }
  void WriteDataOnly(TPmWriter* writer) override { writer->WriteInteger(GetAsInteger()); }
  // The low 32 bits; setting keeps the high half and clears the full flag.
  Integer GetAsInteger() const override { return static_cast<Integer>(static_cast<uint32_t>(FValue64)); }
  void SetAsInteger(Integer value) override;
  // Sign-extended low half; PmError 12200 for a value beyond 32 bits.
  Int64 GetAsInt64() const override { return GetAsInteger(); }
  void SetAsInt64(Int64 value) override;
  Currency GetAsCurrency() const override;
  void SetAsCurrency(Currency value) override;
  TDateTime GetAsDateTime() const override { return TDateTime(GetAsInteger()); }
  void SetAsDateTime(TDateTime value) override;
  double GetAsFloat() const override { return GetAsInteger(); }
  void SetAsFloat(double value) override;
  String GetAsString() const override;
  void SetAsString(const String& value) override;
  Variant GetAsVariant() const override { return Variant(GetAsInteger()); }
  void SetAsVariant(const Variant& value) override { SetAsInteger(value.AsInteger()); }
  String GetAsNormalizedString() const override { return GetAsString(); }
  void SetAsNormalizedString(const String& value) override { SetAsString(value); }
  void UpdateHash(THashBobJenkins& hash) const override;

  bool IsFullInt64() const { return fSmall[1] != 0; }
  Int64 GetAsFullInt64() const { return FValue64; }
  void SetAsFullInt64(Int64 value) {
    FValue64 = value;
    SetFullInt64Flag(true);
  }

 protected:
  bool AssignValueOf(const TPmParameter* source) override;
  // The full-width flag is the second small field of the base.
  void SetFullInt64Flag(bool value) { fSmall[1] = value; }
  Int64 FValue64 = 0;  // the low half is the 32-bit value
};
class TPmWordParameter : public TPmIntegerParameter {
  PM_CLASS(TPmWordParameter, TPmIntegerParameter)
 public:
  TPmDataType DataType() const override { return dtWord; }
};
class TPmSmallIntParameter : public TPmIntegerParameter {
  PM_CLASS(TPmSmallIntParameter, TPmIntegerParameter)
 public:
  TPmDataType DataType() const override { return dtSmallint; }
};

class TPmInt64Parameter : public TPmParameters {
  PM_CLASS(TPmInt64Parameter, TPmParameters)
 public:
  TPmDataType DataType() const override { return dtInt64; }
  Integer DataSize() const override { return 8; }
  void GetData(void* data, Integer size) const override;
  void SetData(const void* data, Integer size) override;
  void ClearData() override { FValue = 0; }
  void ReadDataOnly(TPmReader* reader) override { FValue = reader->ReadInt64(); }
  void WriteDataOnly(TPmWriter* writer) override { writer->WriteInteger(FValue); }
  Int64 GetAsInt64() const override { return FValue; }
  void SetAsInt64(Int64 value) override { FValue = value; }
  // PmError 12200 for a value beyond 32 bits.
  Integer GetAsInteger() const override;
  void SetAsInteger(Integer value) override { FValue = value; }
  TDateTime GetAsDateTime() const override { return TDateTime(static_cast<double>(FValue)); }
  void SetAsDateTime(TDateTime value) override { SetAsFloat(value.Value); }
  double GetAsFloat() const override { return static_cast<double>(FValue); }
  void SetAsFloat(double value) override;
  String GetAsString() const override;
  void SetAsString(const String& value) override;
  Variant GetAsVariant() const override { return Variant(static_cast<long long>(FValue)); }
  void SetAsVariant(const Variant& value) override { FValue = value.AsInt64(); }
  String GetAsNormalizedString() const override { return GetAsString(); }
  void SetAsNormalizedString(const String& value) override { SetAsString(value); }
  void UpdateHash(THashBobJenkins& hash) const override;

 protected:
  Int64 FValue = 0;
};

class TPmFloatParameter : public TPmParameters {
  PM_CLASS(TPmFloatParameter, TPmParameters)
 public:
  TPmDataType DataType() const override { return dtFloat; }
  Integer DataSize() const override { return 8; }
  void GetData(void* data, Integer size) const override;
  void SetData(const void* data, Integer size) override;
  void ClearData() override { FValue = 0; }
  void ReadDataOnly(TPmReader* reader) override { FValue = reader->ReadFloat(); }
  void WriteDataOnly(TPmWriter* writer) override { writer->WriteFloat(FValue); }
  double GetAsFloat() const override { return FValue; }
  void SetAsFloat(double value) override { FValue = value; }
  TDateTime GetAsDateTime() const override { return TDateTime(FValue); }
  void SetAsDateTime(TDateTime value) override { FValue = value.Value; }
  Integer GetAsInteger() const override;
  void SetAsInteger(Integer value) override { FValue = value; }
  // Half to even at the fourth decimal.
  Currency GetAsCurrency() const override;
  void SetAsCurrency(Currency value) override;
  String GetAsString() const override;
  void SetAsString(const String& value) override;
  Variant GetAsVariant() const override { return Variant(FValue); }
  void SetAsVariant(const Variant& value) override { FValue = value.AsDouble(); }
  String GetAsNormalizedString() const override;
  void SetAsNormalizedString(const String& value) override;
  bool IsSameValue(TPmParameter* param, TPmCompareKind compareKind) override;
  void UpdateHash(THashBobJenkins& hash) const override;

 protected:
  bool AssignValueOf(const TPmParameter* source) override;
  double FValue = 0;
};

class TPmDateTimeParameter : public TPmParameters {
  PM_CLASS(TPmDateTimeParameter, TPmParameters)
 public:
  TPmDataType DataType() const override { return dtDateTime; }
  Integer DataSize() const override { return 8; }
  void GetData(void* data, Integer size) const override;
  void SetData(const void* data, Integer size) override;
  void ClearData() override { FValue = TDateTime(); }
  void ReadDataOnly(TPmReader* reader) override;
  void WriteDataOnly(TPmWriter* writer) override;
  TDateTime GetAsDateTime() const override { return FValue; }
  void SetAsDateTime(TDateTime value) override { FValue = value; }
  double GetAsFloat() const override { return FValue.Value; }
  void SetAsFloat(double value) override { FValue = TDateTime(value); }
  Integer GetAsInteger() const override;
  void SetAsInteger(Integer value) override { FValue = TDateTime(value); }
  // Empty for the zero date; writing raises for a text that is no date.
  String GetAsString() const override;
  void SetAsString(const String& value) override;
  Variant GetAsVariant() const override { return Variant(FValue); }
  void SetAsVariant(const Variant& value) override { FValue = value.AsDateTime(); }
  String GetAsNormalizedString() const override;
  void SetAsNormalizedString(const String& value) override;
  void UpdateHash(THashBobJenkins& hash) const override;

 protected:
  bool AssignValueOf(const TPmParameter* source) override;
  TDateTime FValue;
};
class TPmDateParameter : public TPmDateTimeParameter {
  PM_CLASS(TPmDateParameter, TPmDateTimeParameter)
 public:
  TPmDataType DataType() const override { return dtDate; }
};
class TPmTimeParameter : public TPmDateTimeParameter {
  PM_CLASS(TPmTimeParameter, TPmDateTimeParameter)
 public:
  TPmDataType DataType() const override { return dtTime; }
};

class TPmCurrencyParameter : public TPmParameters {
  PM_CLASS(TPmCurrencyParameter, TPmParameters)
 public:
  TPmDataType DataType() const override { return dtCurrency; }
  Integer DataSize() const override { return 8; }
  void GetData(void* data, Integer size) const override;
  void SetData(const void* data, Integer size) override;
  void ClearData() override { FValue = Currency(); }
  void ReadDataOnly(TPmReader* reader) override;
  void WriteDataOnly(TPmWriter* writer) override;
  Currency GetAsCurrency() const override { return FValue; }
  void SetAsCurrency(Currency value) override { FValue = value; }
  double GetAsFloat() const override { return static_cast<double>(FValue.Scaled) / 10000.0; }
  // Half to even at the fourth decimal.
  void SetAsFloat(double value) override;
  Integer GetAsInteger() const override;
  void SetAsInteger(Integer value) override { FValue = Currency::FromScaled(static_cast<Int64>(value) * 10000); }
  String GetAsString() const override;
  void SetAsString(const String& value) override;
  Variant GetAsVariant() const override { return Variant(FValue); }
  void SetAsVariant(const Variant& value) override { FValue = value.AsCurrency(); }
  String GetAsNormalizedString() const override;
  void SetAsNormalizedString(const String& value) override;
  void UpdateHash(THashBobJenkins& hash) const override;

 protected:
  Currency FValue;
};

class TPmBooleanParameter : public TPmParameters {
  PM_CLASS(TPmBooleanParameter, TPmParameters)
 public:
  TPmDataType DataType() const override { return dtBoolean; }
  Integer DataSize() const override { return 1; }
  void GetData(void* data, Integer size) const override;
  void SetData(const void* data, Integer size) override;
  void ClearData() override { FValue = false; }
  void ReadDataOnly(TPmReader* reader) override { FValue = reader->ReadBoolean(); }
  void WriteDataOnly(TPmWriter* writer) override { writer->WriteBoolean(FValue); }
  bool GetAsBoolean() const override { return FValue; }
  void SetAsBoolean(bool value) override { FValue = value; }
  // "A" and "N".
  String GetAsString() const override { return FValue ? u"A" : u"N"; }
  void SetAsString(const String& value) override;
  Variant GetAsVariant() const override { return Variant(FValue); }
  void SetAsVariant(const Variant& value) override { FValue = value.AsBoolean(); }
  String GetAsNormalizedString() const override { return GetAsString(); }
  void SetAsNormalizedString(const String& value) override { SetAsString(value); }
  void UpdateHash(THashBobJenkins& hash) const override;

 protected:
  bool FValue = false;
};

class TPmGuidParameter : public TPmParameters {
  PM_CLASS(TPmGuidParameter, TPmParameters)
 public:
  TPmDataType DataType() const override { return dtGuid; }
  Integer DataSize() const override { return 16; }
  void GetData(void* data, Integer size) const override;
  void SetData(const void* data, Integer size) override;
  void ClearData() override { FValue = TGUID(); }
  void ReadDataOnly(TPmReader* reader) override;
  void WriteDataOnly(TPmWriter* writer) override;
  TGUID GetAsGuid() const override { return FValue; }
  void SetAsGuid(const TGUID& value) override { FValue = value; }
  // The packed 26-character text; any other length reads as the null GUID.
  String GetAsString() const override;
  void SetAsString(const String& value) override;
  Variant GetAsVariant() const override { return Variant(GetAsString()); }
  void SetAsVariant(const Variant& value) override { SetAsString(value.AsString()); }
  String GetAsNormalizedString() const override { return GetAsString(); }
  void SetAsNormalizedString(const String& value) override { SetAsString(value); }
  void UpdateHash(THashBobJenkins& hash) const override;

 protected:
  TGUID FValue;
};

// Bytes; the raw class itself takes no value through SetData.
class TPmRawParameter : public TPmParameters {
  PM_CLASS(TPmRawParameter, TPmParameters)
 public:
  Integer DataSize() const override { return static_cast<Integer>(fValue.size()); }
  void GetData(void* data, Integer size) const override;
  void ClearData() override { fValue.clear(); }
  void ReadDataOnly(TPmReader* reader) override;
  void WriteDataOnly(TPmWriter* writer) override;
  TBytes GetAsBytes() const override { return fValue; }
  void SetAsBytes(const TBytes& value) override { fValue = value; }
  // The bytes as code page 1250 text.
  String GetAsString() const override;
  void SetAsString(const String& value) override;
  String GetAsHex() const override;
  void SetAsHex(const String& value) override;
  String GetAsNormalizedString() const override { return GetAsHex(); }
  void SetAsNormalizedString(const String& value) override { SetAsHex(value); }
  // A byte array from 0; writing takes the size of an array and its data through SetData.
  Variant GetAsVariant() const override { return Variant::FromBytes(fValue); }
  void SetAsVariant(const Variant& value) override;
  void UpdateHash(THashBobJenkins& hash) const override;
  // New bytes are zero, surplus bytes are cut.
  virtual void SetDataSize(Integer size);

  // The whole stream from its start; "Stream read error" when fewer bytes arrive.
  void LoadDataFromStream(TStream* stream);
  // Replaces the stream's content with the bytes.
  void SaveDataToStream(TStream* stream);
  void LoadDataFromFile(const String& fileName);
  void SaveDataToFile(const String& fileName);

 protected:
  TBytes fValue;
};
class TPmBytesParameter : public TPmRawParameter {
  PM_CLASS(TPmBytesParameter, TPmRawParameter)
 public:
  TPmDataType DataType() const override { return dtBytes; }
  void SetData(const void* data, Integer size) override;
};
class TPmTypedBinaryParameter : public TPmBytesParameter {
  PM_CLASS(TPmTypedBinaryParameter, TPmBytesParameter)
 public:
  TPmDataType DataType() const override { return dtTypedBinary; }
};
class TPmVarBytesParameter : public TPmRawParameter {
  PM_CLASS(TPmVarBytesParameter, TPmRawParameter)
 public:
  TPmDataType DataType() const override { return dtVarBytes; }
  void SetData(const void* data, Integer size) override;
};
class TPmGraphicParameter : public TPmVarBytesParameter {
  PM_CLASS(TPmGraphicParameter, TPmVarBytesParameter)
 public:
  TPmDataType DataType() const override { return dtGraphic; }
};
class TPmCursorParameter : public TPmVarBytesParameter {
  PM_CLASS(TPmCursorParameter, TPmVarBytesParameter)
 public:
  TPmDataType DataType() const override { return dtCursor; }
};

// Refers to an object without owning it. Not streamable (no class id).
class TPmObjectParameter : public TPmParameters {
  PM_CLASS(TPmObjectParameter, TPmParameters)
 public:
  TPmDataType DataType() const override { return dtObject; }
  Integer DataSize() const override { return 8; }
  void GetData(void* data, Integer size) const override;
  void SetData(const void* data, Integer size) override;
  void ReadDataOnly(TPmReader* reader) override;
  void WriteDataOnly(TPmWriter* writer) override;
  void ClearData() override;
  TObject* GetAsObject() const override;
  void SetAsObject(TObject* value) override;
  // The class name of the object; empty when none.
  String GetAsString() const override;
  String GetAsNormalizedString() const override { return GetAsString(); }
  Variant GetAsVariant() const override { return FValue; }
  void SetAsVariant(const Variant& value) override { FValue = value; }
  void Assign(TPmPersistent* source) override;
  bool IsSameValue(TPmParameter* param, TPmCompareKind compareKind) override;
  void UpdateHash(THashBobJenkins& hash) const override;

 protected:
  Variant FValue;
};

// Holds one counted interface reference. Not streamable (no class id).
class TPmInterfaceParameter : public TPmParameters {
  PM_CLASS(TPmInterfaceParameter, TPmParameters)
 public:
  TPmDataType DataType() const override { return dtInterface; }
  Integer DataSize() const override { return 8; }
  void GetData(void* data, Integer size) const override;
  void SetData(const void* data, Integer size) override;
  void ReadDataOnly(TPmReader* reader) override;
  void WriteDataOnly(TPmWriter* writer) override;
  void ClearData() override { FValue = nullptr; }
  IPtr<IInterface> GetAsInterface() const override { return FValue; }
  void SetAsInterface(const IPtr<IInterface>& value) override { FValue = value; }
  String GetAsString() const override { return String(); }
  String GetAsNormalizedString() const override { return String(); }
  void Assign(TPmPersistent* source) override;
  bool IsSameValue(TPmParameter* param, TPmCompareKind compareKind) override;
  void UpdateHash(THashBobJenkins& hash) const override;

 protected:
  IPtr<IInterface> FValue;
};

// Conversions between texts and variants by data type, and argument arrays.
class CFxVariant {
 public:
  CFxVariant() = delete;
  // True when value now holds data converted; never raises.
  static bool StrToVar(const String& data, Variant& value, TPmDataType dataType);
  // An array of variants as "[a,b]"; anything else as its text.
  static String VariantToString(const Variant& value);
  // An array of variants with value first, then the elements of params.
  static Variant InsertIntoArray(const Variant& params, const Variant& value);
  // The array without its first element; null for a variant that is no array.
  static Variant DeleteFirstFromArray(const Variant& params);
};

// The members' text values, in order, without names.
void ParamValuesToStrings(TPmParameters* params, TStrings* list);
// Appends a string member for every "name=value" line with a name.
void NameValueStringsToParams(TStrings* strings, TPmParameters* params);
// False when params1 is null; else IsSame under ckBasic.
bool SameParameters(TPmParameters* params1, TPmParameters* params2);

// Resource texts.
extern const char16_t* const SPmFunctionNotSupported;     // 9
extern const char16_t* const SPmUnsupportedParamType;     // 1300
extern const char16_t* const SPmParamAssignError;         // 1301
extern const char16_t* const SPmInt64WriteOverflow;       // 12200
extern const char16_t* const SPmInt64ReadOverflow;        // 12200
extern const char16_t* const SPmNotValidParameter;
[[noreturn]] void RaiseFunctionNotSupported();

void InitializeParams();
void FinalizeParams();
