#include "persistence/uParams.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

#include "runtime/uError.h"
#include "sys/system/Strings.h"

PM_CLASS_IMPL(TPmParameter)
PM_CLASS_IMPL(TPmParameters)
PM_CLASS_IMPL(TPmStringParameter)
PM_CLASS_IMPL(TPmCustomMemoParameter)
PM_CLASS_IMPL(TPmMemoParameter)
PM_CLASS_IMPL(TPmFmtMemoParameter)
PM_CLASS_IMPL(TPmIntegerParameter)
PM_CLASS_IMPL(TPmWordParameter)
PM_CLASS_IMPL(TPmSmallIntParameter)
PM_CLASS_IMPL(TPmInt64Parameter)
PM_CLASS_IMPL(TPmFloatParameter)
PM_CLASS_IMPL(TPmDateTimeParameter)
PM_CLASS_IMPL(TPmDateParameter)
PM_CLASS_IMPL(TPmTimeParameter)
PM_CLASS_IMPL(TPmCurrencyParameter)
PM_CLASS_IMPL(TPmBooleanParameter)
PM_CLASS_IMPL(TPmGuidParameter)
PM_CLASS_IMPL(TPmRawParameter)
PM_CLASS_IMPL(TPmBytesParameter)
PM_CLASS_IMPL(TPmTypedBinaryParameter)
PM_CLASS_IMPL(TPmVarBytesParameter)
PM_CLASS_IMPL(TPmGraphicParameter)
PM_CLASS_IMPL(TPmCursorParameter)
PM_CLASS_IMPL(TPmObjectParameter)
PM_CLASS_IMPL(TPmInterfaceParameter)

const char16_t* const SPmFunctionNotSupported = u"Funkce není podporována";
const char16_t* const SPmUnsupportedParamType = u"Nepodporovaný typ dat parametru";
const char16_t* const SPmParamAssignError = u"Chyba v přiřazení parametru";

const char16_t* const DataTypeNames[PmDataTypeCount] = {
    u"dtUnknown", u"dtString",  u"dtSmallint", u"dtInteger",     u"dtWord",     u"dtBoolean", u"dtFloat",
    u"dtCurrency", u"dtBCD",    u"dtDate",     u"dtTime",        u"dtDateTime", u"dtBytes",   u"dtVarBytes",
    u"dtAutoInc", u"dtBlob",    u"dtMemo",     u"dtGraphic",     u"dtFmtMemo",  u"dtTypedBinary",
    u"dtCursor",  u"dtGuid",    u"dtList",     u"dtObject",      u"dtInterface", u"dtInt64"};
const char16_t* const DataTypeCaptions[PmDataTypeCount] = {
    u"Neznámý", u"Znaky",    u"Celé číslo", u"Celé číslo", u"Celé číslo", u"Ano/Ne",  u"Číslo",
    u"Peníze",  u"BCD",      u"Datum",      u"Čas",        u"Datum",      u"Bytes",   u"VarBytes",
    u"AutoInc", u"Data",     u"Poznámka",   u"Grafika",    u"Poznámka",   u"Data",    u"Cursor",
    u"GUID",    u"Seznam",   u"Objekt",     u"Interface",  u"Celé číslo 64 bitové"};
const char16_t* const ParamKindNames[PmParamKindCount] = {u"pkUnknown", u"pkInput", u"pkOutput", u"pkInputOutput",
                                                          u"pkResult"};
const char16_t* const ParamKindCaptions[PmParamKindCount] = {u"Unknown", u"Input", u"Output", u"Input/Output",
                                                             u"Result"};

void RaiseFunctionNotSupported() { throw PmError(9, SPmFunctionNotSupported, esFatal); }

namespace {
// The fixed-size values move at most the bytes the buffer holds; the rest stays zero.
void CopyOut(const void* value, Integer valueSize, void* data, Integer size) {
  if (size > 0) std::memcpy(data, value, static_cast<size_t>(std::min(size, valueSize)));
}
void CopyIn(void* value, Integer valueSize, const void* data, Integer size) {
  std::memset(value, 0, static_cast<size_t>(valueSize));
  if (size > 0 && data) std::memcpy(value, data, static_cast<size_t>(std::min(size, valueSize)));
}

// Members of a parameter are parameters unless a stream nested another hierarchical class.
TPmParameter* AsParam(TPmHierarchicalPersistent* m) {
  return m && m->InheritsFrom(TPmParameter::StaticClass()) ? static_cast<TPmParameter*>(m) : nullptr;
}

TPmParameterClass ClassOfDataType(TPmDataType dt) {
  switch (dt) {
    case dtString: return TPmStringParameter::StaticClass();
    case dtSmallint: return TPmSmallIntParameter::StaticClass();
    case dtInteger: return TPmIntegerParameter::StaticClass();
    case dtWord: return TPmWordParameter::StaticClass();
    case dtBoolean: return TPmBooleanParameter::StaticClass();
    case dtFloat: return TPmFloatParameter::StaticClass();
    case dtCurrency: return TPmCurrencyParameter::StaticClass();
    case dtDate: return TPmDateParameter::StaticClass();
    case dtTime: return TPmTimeParameter::StaticClass();
    case dtDateTime: return TPmDateTimeParameter::StaticClass();
    case dtBytes: return TPmBytesParameter::StaticClass();
    case dtVarBytes:
    case dtBlob: return TPmVarBytesParameter::StaticClass();
    case dtMemo: return TPmMemoParameter::StaticClass();
    case dtGraphic: return TPmGraphicParameter::StaticClass();
    case dtFmtMemo: return TPmFmtMemoParameter::StaticClass();
    case dtTypedBinary: return TPmTypedBinaryParameter::StaticClass();
    case dtCursor: return TPmCursorParameter::StaticClass();
    case dtGuid: return TPmGuidParameter::StaticClass();
    case dtList: return TPmParameters::StaticClass();
    case dtObject: return TPmObjectParameter::StaticClass();
    case dtInterface: return TPmInterfaceParameter::StaticClass();
    case dtInt64: return TPmInt64Parameter::StaticClass();
    default: return nullptr;
  }
}
}  // namespace

// ---------------------------------------------------------------- TPmParameter

TPmParameter* TPmParameter::CreateParam(TPmParameterClass cls, const String& name) {
  PM_ASSERT(cls && cls->InheritsFrom(TPmParameter::StaticClass()));
  TPmParameter* p = As<TPmParameter>(cls->Create());
  p->FName = name;
  p->FKind = pkUnknown;
  return p;
}

TPmParameter* TPmParameter::CreateFromDataType(TPmDataType dataType, const String& name) {
  TPmParameterClass cls = ClassOfDataType(dataType);
  if (!cls) throw PmError(1300, SPmUnsupportedParamType, esFatal);
  return CreateParam(cls, name);
}

TPmParameters* TPmParameter::AsList() { return As<TPmParameters>(this); }

TPmParameter* TPmParameter::New(TPmParameterClass cls, const String& name) {
  TPmParameter* p = CreateParam(cls, name);
  Add(p);
  return p;
}

TPmParameter* TPmParameter::NewFromDataType(TPmDataType dataType, const String& name) {
  TPmParameter* p = CreateFromDataType(dataType, name);
  PM_ASSERT(p != nullptr, u"uParams");
  Add(p);
  return p;
}

TPmParameter* TPmParameter::GetParam(Integer index) const {
  if (Count() == 0) return nullptr;
  TPmHierarchicalPersistent* m = Member(index);
  TPmParameter* p = AsParam(m);
  if (!p) RaiseInvalidCast();
  return p;
}

Integer TPmParameter::IndexOfName(const String& name) {
  const Integer n = Count();
  for (Integer i = 0; i < n; ++i) {
    TPmParameter* p = AsParam(Member(i));
    if (p && SameText(p->FName, name)) return i;
  }
  return -1;
}

TPmParameter* TPmParameter::ParamByName(const String& name) {
  const Integer i = IndexOfName(name);
  return i < 0 ? nullptr : static_cast<TPmParameter*>(Member(i));
}

TPmParameter* TPmParameter::Clone() const {
  TOwned<TPmParameter> p(CreateParam(ClassType(), FName));
  p->Assign(const_cast<TPmParameter*>(this));
  return p.release();
}

void TPmParameter::Assign(TPmPersistent* source) {
  if (!source) {
    ClearData();
    return;
  }
  auto* src = dynamic_cast<TPmParameter*>(source);
  if (!src) throw PmError(1301, SPmParamAssignError, esFatal);
  if (src == this) return;  // already equal; clearing first would lose the members

  auto* srcInt = dynamic_cast<TPmIntegerParameter*>(src);
  if (srcInt && srcInt->IsFullInt64()) {
    As<TPmIntegerParameter>(this)->SetAsFullInt64(srcInt->GetAsFullInt64());
  } else {
    const Integer size = src->DataSize();
    std::vector<uint8_t> buf(static_cast<size_t>(std::max(size, 0)));
    src->GetData(buf.data(), size);
    SetData(buf.data(), size);
  }

  // The clones are made before the members are freed: the source may be one of them.
  std::vector<TOwned<TPmParameter>> clones;
  const Integer n = src->Count();
  clones.reserve(static_cast<size_t>(n));
  for (Integer i = 0; i < n; ++i) clones.emplace_back(src->GetParam(i)->Clone());
  const TPmParamKind kind = src->FKind;
  String name = src->FName;
  ClearMembers();
  for (auto& c : clones) Add(c.release());
  FKind = kind;
  FName = std::move(name);
}

bool TPmParameter::IsSame(TPmParameter* param, TPmCompareKind compareKind) {
  if (!param) return false;
  if (compareKind != ckNormalized && DataType() != param->DataType()) return false;
  if (!IsSameValue(param, compareKind)) return false;
  return IsSameMembers(param, compareKind);
}

bool TPmParameter::IsSameValue(TPmParameter* param, TPmCompareKind compareKind) {
  if (DataType() == dtList) return true;
  if (compareKind == ckStructure) return FName == param->FName;
  const Integer size = DataSize();
  if (size != param->DataSize()) return false;
  if (size <= 0) return true;
  std::vector<uint8_t> buf(2 * static_cast<size_t>(size));
  GetData(buf.data(), size);
  param->GetData(buf.data() + size, size);
  return std::equal(buf.begin(), buf.begin() + size, buf.begin() + size);
}

bool TPmParameter::IsSameMembers(TPmParameter* param, TPmCompareKind compareKind) {
  const Integer n = Count();
  if (n != param->Count()) return false;
  for (Integer i = 0; i < n; ++i) {
    TPmParameter* mine = GetParam(i);
    TPmParameter* other = compareKind == ckStructure ? param->GetParam(i) : param->ParamByName(mine->FName);
    if (!other || !mine->IsSame(other, compareKind)) return false;
  }
  return true;
}

void TPmParameter::ReadData(TPmReader* reader) {
  inherited::ReadData(reader);
  FName = reader->ReadString();
  uint8_t kind;
  reader->Read(&kind, 1);
  FKind = static_cast<TPmParamKind>(kind);
  ReadMembers(reader);
  ReadDataOnly(reader);
}

void TPmParameter::WriteData(TPmWriter* writer) {
  inherited::WriteData(writer);
  writer->WriteString(FName);
  const uint8_t kind = FKind;
  writer->Write(&kind, 1);
  WriteMembers(writer);
  WriteDataOnly(writer);
}

void TPmParameter::LoadFromFile(const String& fileName) {
  TOwned<TPmVariantStream> stream(::New<TPmVariantStream>());
  stream->LoadFromFile(fileName);
  stream->SetPosition(0);
  LoadFromStream(stream.get());
}

void TPmParameter::SaveToFile(const String& fileName) {
  TOwned<TPmVariantStream> stream(::New<TPmVariantStream>());
  SaveToStream(stream.get());
  stream->SaveToFile(fileName);
}

bool TPmParameter::GetAsBoolean() const { RaiseFunctionNotSupported(); }
void TPmParameter::SetAsBoolean(bool) { RaiseFunctionNotSupported(); }
Currency TPmParameter::GetAsCurrency() const { RaiseFunctionNotSupported(); }
void TPmParameter::SetAsCurrency(Currency) { RaiseFunctionNotSupported(); }
TDateTime TPmParameter::GetAsDateTime() const { RaiseFunctionNotSupported(); }
void TPmParameter::SetAsDateTime(TDateTime) { RaiseFunctionNotSupported(); }
double TPmParameter::GetAsFloat() const { RaiseFunctionNotSupported(); }
void TPmParameter::SetAsFloat(double) { RaiseFunctionNotSupported(); }
TGUID TPmParameter::GetAsGuid() const { RaiseFunctionNotSupported(); }
void TPmParameter::SetAsGuid(const TGUID&) { RaiseFunctionNotSupported(); }
Integer TPmParameter::GetAsInteger() const { RaiseFunctionNotSupported(); }
void TPmParameter::SetAsInteger(Integer) { RaiseFunctionNotSupported(); }
Int64 TPmParameter::GetAsInt64() const { RaiseFunctionNotSupported(); }
void TPmParameter::SetAsInt64(Int64) { RaiseFunctionNotSupported(); }
String TPmParameter::GetAsString() const { RaiseFunctionNotSupported(); }
void TPmParameter::SetAsString(const String&) { RaiseFunctionNotSupported(); }
TBytes TPmParameter::GetAsBytes() const { RaiseFunctionNotSupported(); }
void TPmParameter::SetAsBytes(const TBytes&) { RaiseFunctionNotSupported(); }

// ---------------------------------------------------------------- typed values

void TPmStringParameter::GetData(void* data, Integer size) const {
  CopyOut(FValue.data(), DataSize(), data, size);
}

void TPmStringParameter::SetData(const void* data, Integer size) {
  FValue.assign(static_cast<size_t>(std::max(size, 0) / 2), u'\0');
  if (!FValue.empty()) std::memcpy(FValue.data(), data, 2 * FValue.size());
}

void TPmIntegerParameter::GetData(void* data, Integer size) const {
  const Integer v = GetAsInteger();
  CopyOut(&v, 4, data, size);
}

void TPmIntegerParameter::SetData(const void* data, Integer size) {
  ClearData();
  Integer v;
  CopyIn(&v, 4, data, size);
  SetAsInteger(v);
}

void TPmIntegerParameter::ClearData() {
  FValue64 = 0;
  FIsFullInt64 = false;
}

void TPmIntegerParameter::SetAsInteger(Integer value) {
  FValue64 = static_cast<Int64>((static_cast<UInt64>(FValue64) & 0xFFFFFFFF00000000ull) | static_cast<uint32_t>(value));
  FIsFullInt64 = false;
}

void TPmInt64Parameter::GetData(void* data, Integer size) const { CopyOut(&FValue, 8, data, size); }
void TPmInt64Parameter::SetData(const void* data, Integer size) { CopyIn(&FValue, 8, data, size); }

void TPmFloatParameter::GetData(void* data, Integer size) const { CopyOut(&FValue, 8, data, size); }
void TPmFloatParameter::SetData(const void* data, Integer size) { CopyIn(&FValue, 8, data, size); }

void TPmDateTimeParameter::GetData(void* data, Integer size) const { CopyOut(&FValue.Value, 8, data, size); }
void TPmDateTimeParameter::SetData(const void* data, Integer size) { CopyIn(&FValue.Value, 8, data, size); }
void TPmDateTimeParameter::ReadDataOnly(TPmReader* reader) { reader->Read(&FValue.Value, 8); }
void TPmDateTimeParameter::WriteDataOnly(TPmWriter* writer) { writer->Write(&FValue.Value, 8); }

void TPmCurrencyParameter::GetData(void* data, Integer size) const { CopyOut(&FValue.Scaled, 8, data, size); }
void TPmCurrencyParameter::SetData(const void* data, Integer size) { CopyIn(&FValue.Scaled, 8, data, size); }
void TPmCurrencyParameter::ReadDataOnly(TPmReader* reader) { reader->Read(&FValue.Scaled, 8); }
void TPmCurrencyParameter::WriteDataOnly(TPmWriter* writer) { writer->Write(&FValue.Scaled, 8); }

void TPmBooleanParameter::GetData(void* data, Integer size) const {
  const uint8_t b = FValue ? 1 : 0;
  CopyOut(&b, 1, data, size);
}
void TPmBooleanParameter::SetData(const void* data, Integer size) {
  uint8_t b;
  CopyIn(&b, 1, data, size);
  FValue = b != 0;
}

void TPmGuidParameter::GetData(void* data, Integer size) const { CopyOut(&FValue, 16, data, size); }
void TPmGuidParameter::SetData(const void* data, Integer size) { CopyIn(&FValue, 16, data, size); }
void TPmGuidParameter::ReadDataOnly(TPmReader* reader) { reader->Read(&FValue, 16); }
void TPmGuidParameter::WriteDataOnly(TPmWriter* writer) { writer->Write(&FValue, 16); }

void TPmRawParameter::GetData(void* data, Integer size) const {
  if (size > 0 && !fValue.empty()) CopyOut(fValue.data(), DataSize(), data, size);
}

void TPmRawParameter::SetDataSize(Integer size) { fValue.resize(static_cast<size_t>(std::max(size, 0))); }

void TPmRawParameter::ReadDataOnly(TPmReader* reader) {
  const Integer n = reader->ReadInteger();
  fValue = reader->ReadBytes(n);
}

void TPmRawParameter::WriteDataOnly(TPmWriter* writer) {
  writer->WriteInteger(DataSize());
  if (!fValue.empty()) writer->Write(fValue.data(), static_cast<Int64>(fValue.size()));
}

void TPmBytesParameter::SetData(const void* data, Integer size) {
  SetDataSize(size);
  if (size > 0) std::memcpy(fValue.data(), data, static_cast<size_t>(size));
}

void TPmVarBytesParameter::SetData(const void* data, Integer size) {
  SetDataSize(size);
  if (size > 0) std::memcpy(fValue.data(), data, static_cast<size_t>(size));
}

void TPmObjectParameter::GetData(void*, Integer) const { RaiseFunctionNotSupported(); }
void TPmObjectParameter::SetData(const void*, Integer) { RaiseFunctionNotSupported(); }
void TPmObjectParameter::ReadDataOnly(TPmReader*) { RaiseFunctionNotSupported(); }
void TPmObjectParameter::WriteDataOnly(TPmWriter*) { RaiseFunctionNotSupported(); }
void TPmInterfaceParameter::GetData(void*, Integer) const { RaiseFunctionNotSupported(); }
void TPmInterfaceParameter::SetData(const void*, Integer) { RaiseFunctionNotSupported(); }
void TPmInterfaceParameter::ReadDataOnly(TPmReader*) { RaiseFunctionNotSupported(); }
void TPmInterfaceParameter::WriteDataOnly(TPmWriter*) { RaiseFunctionNotSupported(); }

// ---------------------------------------------------------------- unit

void InitializeParams() {
  using namespace PmParamClassId;
  const std::pair<Integer, TPmPersistentClass> classes[] = {
      {Parameters, TPmParameters::StaticClass()},
      {StringParam, TPmStringParameter::StaticClass()},
      {BooleanParam, TPmBooleanParameter::StaticClass()},
      {IntegerParam, TPmIntegerParameter::StaticClass()},
      {FloatParam, TPmFloatParameter::StaticClass()},
      {CurrencyParam, TPmCurrencyParameter::StaticClass()},
      {DateTimeParam, TPmDateTimeParameter::StaticClass()},
      {GuidParam, TPmGuidParameter::StaticClass()},
      {RawParam, TPmRawParameter::StaticClass()},
      {BytesParam, TPmBytesParameter::StaticClass()},
      {VarBytesParam, TPmVarBytesParameter::StaticClass()},
      {MemoParam, TPmMemoParameter::StaticClass()},
      {FmtMemoParam, TPmFmtMemoParameter::StaticClass()},
      {GraphicParam, TPmGraphicParameter::StaticClass()},
      {TypedBinaryParam, TPmTypedBinaryParameter::StaticClass()},
      {CursorParam, TPmCursorParameter::StaticClass()},
      {WordParam, TPmWordParameter::StaticClass()},
      {SmallIntParam, TPmSmallIntParameter::StaticClass()},
      {DateParam, TPmDateParameter::StaticClass()},
      {TimeParam, TPmTimeParameter::StaticClass()},
      {Parameter, TPmParameter::StaticClass()},
      {Int64Param, TPmInt64Parameter::StaticClass()},
  };
  for (const auto& [id, cls] : classes) RegisterPersistentClass(id, cls);
}

void FinalizeParams() {}
