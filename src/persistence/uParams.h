// Parameter trees: named, typed values that are at the same time ordered lists of
// member parameters, written to and read from the persistent object stream.
#pragma once

#include "persistence/uHierarchicalPersistent.h"
#include "sys/system/Guid.h"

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
  TPmParameter() = default;

  // The virtual constructor by name: a new, unowned parameter of cls.
  static TPmParameter* CreateParam(TPmParameterClass cls, const String& name);
  // A new, unowned parameter of the class for the data type; PmError 1300 for a type
  // without one.
  static TPmParameter* CreateFromDataType(TPmDataType dataType, const String& name);

  const String& Name() const { return FName; }
  void SetName(const String& name) { FName = name; }
  TPmParamKind Kind() const { return FKind; }
  void SetKind(TPmParamKind kind) { FKind = kind; }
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

 protected:
  // The tree interface; TPmParameters makes it public.
  virtual TPmParameter* New(TPmParameterClass cls, const String& name);
  virtual TPmParameter* NewFromDataType(TPmDataType dataType, const String& name);
  // The first member whose name matches ignoring the case of a-z; null when none.
  virtual TPmParameter* ParamByName(const String& name);
  virtual Integer IndexOfName(const String& name);
  TPmParameter* GetParam(Integer index) const;
  bool IsSameMembers(TPmParameter* param, TPmCompareKind compareKind);

 private:
  String FName;
  TPmParamKind FKind = pkUnknown;
};

class TPmParameters : public TPmParameter {
  PM_CLASS(TPmParameters, TPmParameter)
 public:
  TPmParameters() = default;
  TPmDataType DataType() const override { return dtList; }
  TPmParameters* Clone() const { return static_cast<TPmParameters*>(TPmParameter::Clone()); }
  using TPmParameter::GetParam;
  using TPmParameter::IndexOfName;
  using TPmParameter::New;
  using TPmParameter::NewFromDataType;
  using TPmParameter::ParamByName;
};

class TPmStringParameter : public TPmParameters {
  PM_CLASS(TPmStringParameter, TPmParameters)
 public:
  TPmDataType DataType() const override { return dtString; }
  Integer DataSize() const override { return static_cast<Integer>(2 * FValue.size()); }
  void GetData(void* data, Integer size) const override;
  void SetData(const void* data, Integer size) override;
  void ClearData() override { FValue.clear(); }
  void ReadDataOnly(TPmReader* reader) override { FValue = reader->ReadString(); }
  void WriteDataOnly(TPmWriter* writer) override { writer->WriteString(FValue); }
  String GetAsString() const override { return FValue; }
  void SetAsString(const String& value) override { FValue = value; }

 protected:
  String FValue;
};

class TPmCustomMemoParameter : public TPmStringParameter {
  PM_CLASS(TPmCustomMemoParameter, TPmStringParameter)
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
  bool IsFullInt64() const { return FIsFullInt64; }
  Int64 GetAsFullInt64() const { return FValue64; }
  void SetAsFullInt64(Int64 value) {
    FValue64 = value;
    FIsFullInt64 = true;
  }

 protected:
  Int64 FValue64 = 0;  // the low half is the 32-bit value
  bool FIsFullInt64 = false;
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

 protected:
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

 protected:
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
  // New bytes are zero, surplus bytes are cut.
  virtual void SetDataSize(Integer size);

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

// Object and interface parameters are not streamable (they have no class id).
class TPmObjectParameter : public TPmParameters {
  PM_CLASS(TPmObjectParameter, TPmParameters)
 public:
  TPmDataType DataType() const override { return dtObject; }
  Integer DataSize() const override { return 8; }
  void GetData(void* data, Integer size) const override;
  void SetData(const void* data, Integer size) override;
  void ReadDataOnly(TPmReader* reader) override;
  void WriteDataOnly(TPmWriter* writer) override;
};
class TPmInterfaceParameter : public TPmParameters {
  PM_CLASS(TPmInterfaceParameter, TPmParameters)
 public:
  TPmDataType DataType() const override { return dtInterface; }
  Integer DataSize() const override { return 8; }
  void GetData(void* data, Integer size) const override;
  void SetData(const void* data, Integer size) override;
  void ReadDataOnly(TPmReader* reader) override;
  void WriteDataOnly(TPmWriter* writer) override;
};

// Resource texts.
extern const char16_t* const SPmFunctionNotSupported;     // 9
extern const char16_t* const SPmUnsupportedParamType;     // 1300
extern const char16_t* const SPmParamAssignError;         // 1301
[[noreturn]] void RaiseFunctionNotSupported();

void InitializeParams();
void FinalizeParams();
