// The data-set layer's fields: field types and their native buffer formats, the field
// classes, field definitions and the field list, and the layer's error.
#pragma once

#include <cstring>
#include <vector>

#include "sys/system/Component.h"
#include "sys/system/DateUtils.h"
#include "sys/system/Format.h"
#include "sys/system/Method.h"
#include "sys/system/Streams.h"
#include "sys/system/Strings.h"
#include "sys/system/Variant.h"

class TDataSet;
class TField;
class TFieldDefs;
class TFields;
class TObjectField;

// The stored ordinals: they match the driver's field-type name table.
enum TFieldType : uint8_t {
  ftUnknown, ftString, ftSmallint, ftInteger, ftWord, ftBoolean, ftFloat, ftCurrency, ftBCD, ftDate, ftTime,
  ftDateTime, ftBytes, ftVarBytes, ftAutoInc, ftBlob, ftMemo, ftGraphic, ftFmtMemo, ftParadoxOle, ftDBaseOle,
  ftTypedBinary, ftCursor, ftFixedChar, ftWideString, ftLargeint, ftADT, ftArray, ftReference, ftDataSet,
  ftOraBlob, ftOraClob, ftVariant, ftInterface, ftIDispatch, ftGuid, ftTimeStamp, ftFMTBcd, ftFixedWideChar,
  ftWideMemo, ftOraTimeStamp, ftOraInterval, ftLongWord, ftShortint, ftByte, ftExtended, ftConnection, ftParams,
  ftStream, ftTimeStampOffset, ftObject, ftSingle
};
constexpr Integer FieldTypeCount = 52;
// "ftUnknown" .. "ftSingle".
String FieldTypeName(TFieldType type);
// The blob types (data kept outside the record buffer).
bool IsBlobType(TFieldType type);
// Bytes a value of the type takes in a record buffer (size: the definition's Size);
// 0 for blobs and types without a native format.
Integer NativeDataSize(TFieldType type, Integer size);

enum TFieldKind { fkData, fkCalculated, fkLookup, fkInternalCalc, fkAggregate };

// "Name: msg" when the component is named.
PM_DECLARE_EXCEPTION(EDatabaseError, Exception, u"")
[[noreturn]] void DatabaseError(const String& message, TComponent* component = nullptr);
[[noreturn]] void DatabaseErrorFmt(const String& message, TOpenArray args, TComponent* component = nullptr);

// --- Native formats: the one conversion point of each buffer format ---
namespace NativeFormat {
// ftString: Size + 1 bytes of code page 1250, zero-terminated; characters the page lacks
// become their closest form or "?"; longer texts are cut at Size bytes.
void PutAnsi(void* buffer, Integer size, const String& value);
String GetAnsi(const void* buffer, Integer size);
// ftWideString: (Size + 1) UTF-16 units, zero-terminated.
void PutWide(void* buffer, Integer size, const String& value);
String GetWide(const void* buffer, Integer size);
// PutDateTime's way through the time stamp.
void PutDateTimeChecked(void* buffer, TFieldType type, TDateTime value);
// ftDate: the day number (0001-01-01 = 1); ftTime: milliseconds since midnight;
// ftDateTime: the time stamp's milliseconds as a double. Out of range: EConvertError.
// Inline for the row copies: a date and time from 1899-12-30 on is its milliseconds as they
// are, rounded half away from zero as llround does (the value is not negative and its
// fraction is exact).
inline void PutDateTime(void* buffer, TFieldType type, TDateTime value) {
  if (type == ftDateTime && value.Value >= 0 && value.Value < 2958466.0) {
    const double exact = value.Value * MSecsPerDay;
    Int64 ms = static_cast<Int64>(exact);
    if (exact - static_cast<double>(ms) >= 0.5) ++ms;
    if (ms < Int64{2958466} * 86400000) {
      const double stored = static_cast<double>(Int64{DateDelta} * 86400000 + ms);
      std::memcpy(buffer, &stored, 8);
      return;
    }
  }
  PutDateTimeChecked(buffer, type, value);
}
TDateTime GetDateTime(const void* buffer, TFieldType type);
// A date, time or time stamp that GetDateTime reads without rounding: a day from 0001-01-01
// to 9999-12-31, a time of day, whole milliseconds of such a day.
bool IsPlainDateTime(const void* buffer, TFieldType type);
// A stored ftDateTime of whole milliseconds of a valid day converted as GetDateTime converts
// it; false for any other value, which takes GetDateTime's checked path.
inline bool PlainDateTimeValue(double ms, TDateTime& value) {
  constexpr double kDay = 86400000.0, kEnd = 3652060.0 * kDay;
  if (!(ms >= kDay && ms < kEnd)) return false;
  const auto whole = static_cast<Int64>(ms);
  if (static_cast<double>(whole) != ms) return false;
  const double days = static_cast<double>(whole / 86400000 - DateDelta);
  const double frac = static_cast<double>(whole % 86400000) / MSecsPerDay;
  value = TDateTime(days < 0 ? days - frac : days + frac);
  return true;
}
// ftVarBytes: a 16-bit length, then the bytes (at most Size).
void PutVarBytes(void* buffer, Integer size, const TBytes& value);
TBytes GetVarBytes(const void* buffer, Integer size);
// ftVariant: a live Variant placed in the buffer (zero bytes are an empty one).
void PutVariant(void* buffer, const Variant& value);
Variant GetVariant(const void* buffer);
void ClearVariant(void* buffer);
}  // namespace NativeFormat

// How a field's value sits where the layer reads it in place (TField::SetInPlaceOffset).
enum TInPlaceForm : Byte {
  ipPresenceByte,  // a presence byte, then the native value
  ipValue,         // the native value alone: the layout always holds one
  // The native value alone, read in place only when it is a plain date or time (whole
  // milliseconds of a valid day); any other value is left to the data set, which may
  // normalise it on reading.
  ipPlainDateTime,
};

// --- Fields ---
using TFieldNotifyEvent = TMethodPtr<void(TField* sender)>;
using TFieldGetTextEvent = TMethodPtr<void(TField* sender, String& text, bool displayText)>;
using TFieldSetTextEvent = TMethodPtr<void(TField* sender, const String& text)>;

class TField : public TComponent {
  PM_CLASS(TField, TComponent)
 public:
  explicit TField(TComponent* owner = nullptr);
  void BeforeDestruction() override;

  TDataSet* DataSet() const { return fDataSet; }
  void SetDataSet(TDataSet* value);
  const String& FieldName() const { return fFieldName; }
  // A rename changes its data set's field list (Generation): plans made over the names go stale.
  void SetFieldName(const String& value);
  // "Parent.Child" for an element of a structured field.
  String FullName() const;
  TObjectField* ParentField() const { return fParentField; }
  // Makes the field an element of a structured field (none: a top-level field again).
  void SetParentField(TObjectField* value);
  Integer FieldNo() const { return fFieldNo; }
  TFieldKind FieldKind() const { return fFieldKind; }
  void SetFieldKind(TFieldKind value) { fFieldKind = value; }
  TFieldType DataType() const { return fDataType; }
  Integer Size() const { return fSize; }
  virtual void SetSize(Integer value);
  // Bytes the field takes in a record buffer (its native format).
  virtual Integer DataSize() const { return 0; }
  Integer Offset() const { return fOffset; }
  // Where the value sits in the record buffers of a data set that lets the layer read it
  // in place while browsing, in the form InPlaceForm tells. -1 (the default, and after
  // unbinding): the data set answers GetFieldDataInPlace itself.
  Integer InPlaceOffset() const { return fInPlaceOffset; }
  TInPlaceForm InPlaceForm() const { return fInPlaceForm; }
  void SetInPlaceOffset(Integer value, TInPlaceForm form = ipPresenceByte) {
    fInPlaceOffset = value;
    fInPlaceForm = form;
    fDirectRead = value >= 0 ? DirectReadOfClass() : drNone;
  }
  Integer Index() const;
  // Moves the field in its data set's list; an open data set's links lay out again.
  void SetIndex(Integer value);
  bool IsBlob() const { return IsBlobType(fDataType); }
  bool Calculated() const { return fFieldKind == fkCalculated; }
  bool Lookup() const { return fFieldKind == fkLookup; }

  String DisplayLabel() const { return fDisplayLabel.empty() ? fFieldName : fDisplayLabel; }
  void SetDisplayLabel(const String& value) { fDisplayLabel = value; }
  String DisplayName() const { return DisplayLabel(); }
  Integer DisplayWidth() const { return fDisplayWidth > 0 ? fDisplayWidth : DefaultDisplayWidth(); }
  void SetDisplayWidth(Integer value) { fDisplayWidth = value; }
  const String& EditMask() const { return fEditMask; }
  void SetEditMask(const String& value) { fEditMask = value; }
  TAlignment Alignment() const { return fAlignment; }
  void SetAlignment(TAlignment value) { fAlignment = value; }
  bool ReadOnly() const { return fReadOnly; }
  void SetReadOnly(bool value) { fReadOnly = value; }
  bool Required() const { return fRequired; }
  void SetRequired(bool value) { fRequired = value; }
  bool Visible() const { return fVisible; }
  void SetVisible(bool value) { fVisible = value; }
  bool CanModify() const;

  // Lookup fields: the data set, its key fields, the result field and ours.
  TDataSet* LookupDataSet() const { return fLookupDataSet; }
  void SetLookupDataSet(TDataSet* value) { fLookupDataSet = value; }
  const String& LookupKeyFields() const { return fLookupKeyFields; }
  void SetLookupKeyFields(const String& value) { fLookupKeyFields = value; }
  const String& LookupResultField() const { return fLookupResultField; }
  void SetLookupResultField(const String& value) { fLookupResultField = value; }
  const String& KeyFields() const { return fKeyFields; }
  void SetKeyFields(const String& value) { fKeyFields = value; }

  // The value in the active record's native format; false when null.
  bool GetData(void* buffer) const;
  bool GetData(TBytes& buffer) const;
  // The value's native bytes in the active record without a copy (null when there is
  // none); false when the data set offers no such place.
  bool GetDataInPlace(const Byte*& data) const;
  // Null buffer writes null.
  void SetData(const void* buffer);
  bool IsNull() const;
  void Clear() { SetData(nullptr); }

  // AsString, AsInteger and AsFloat read a plain field's in-place value themselves (inline,
  // after the data set's class).
  String AsString() const;
  void SetAsString(const String& v) { SetAsStringValue(v); }
  Integer AsInteger() const;
  void SetAsInteger(Integer v) { SetAsIntegerValue(v); }
  Int64 AsLargeInt() const { return GetAsLargeInt(); }
  void SetAsLargeInt(Int64 v) { SetAsLargeIntValue(v); }
  double AsFloat() const;
  void SetAsFloat(double v) { SetAsFloatValue(v); }
  Currency AsCurrency() const { return GetAsCurrency(); }
  void SetAsCurrency(Currency v) { SetAsCurrencyValue(v); }
  bool AsBoolean() const { return GetAsBoolean(); }
  void SetAsBoolean(bool v) { SetAsBooleanValue(v); }
  TDateTime AsDateTime() const;
  void SetAsDateTime(TDateTime v) { SetAsDateTimeValue(v); }
  TBytes AsBytes() const { return GetAsBytes(); }
  void SetAsBytes(const TBytes& v) { SetAsBytesValue(v); }
  Variant AsVariant() const { return GetAsVariant(); }
  void SetAsVariant(const Variant& v);
  Variant Value() const { return GetAsVariant(); }
  void SetValue(const Variant& v) { SetAsVariant(v); }

  // Text through OnGetText / OnSetText when set.
  String Text() const { return GetTextValue(false); }
  void SetText(const String& value);
  String DisplayText() const { return GetTextValue(true); }
  virtual bool IsValidChar(Char c) const { return true; }
  void FocusControl();

  TFieldNotifyEvent OnChange;
  TFieldNotifyEvent OnValidate;
  TFieldGetTextEvent OnGetText;
  TFieldSetTextEvent OnSetText;

  // Called by the data set around a field write.
  void Validate(const void* buffer);
  void Change();
  // The data set binds and unbinds its fields (FieldNo and Offset come from it).
  void Bind(bool binding) {}

 protected:
  friend class TDataSet;
  void SetDataType(TFieldType value) { fDataType = value; }
  virtual Integer DefaultDisplayWidth() const { return 10; }
  virtual String GetAsString() const;
  virtual void SetAsStringValue(const String& v);
  virtual Integer GetAsInteger() const;
  virtual void SetAsIntegerValue(Integer v);
  virtual Int64 GetAsLargeInt() const;
  virtual void SetAsLargeIntValue(Int64 v);
  virtual double GetAsFloat() const;
  virtual void SetAsFloatValue(double v);
  virtual Currency GetAsCurrency() const;
  virtual void SetAsCurrencyValue(Currency v);
  virtual bool GetAsBoolean() const;
  virtual void SetAsBooleanValue(bool v);
  virtual TDateTime GetAsDateTime() const;
  virtual void SetAsDateTimeValue(TDateTime v);
  virtual TBytes GetAsBytes() const;
  virtual void SetAsBytesValue(const TBytes& v);
  virtual Variant GetAsVariant() const;
  virtual void SetVarValue(const Variant& v);
  // The texts of the field; displayText selects the display form.
  virtual String GetText(bool displayText) const { return GetAsString(); }
  virtual void SetTextValue(const String& text) { SetAsStringValue(text); }
  [[noreturn]] void AccessError(const Char* typeName) const;
  [[noreturn]] void ConvertError(const Char* fmt, const String& text) const;
  void CheckInactive() const;

 private:
  String GetTextValue(bool displayText) const;
  // GetDataInPlace's way through the data set, out of the hot read's way.
  bool GetDataInPlaceFromDataSet(const Byte*& data) const;
  // The value's bytes in the browsed record when the layer reads them in place (data null
  // for a null value); false when the data set must answer.
  bool BrowseValue(const Byte*& data) const;

  // Which of AsString, AsInteger, AsFloat and AsDateTime may load the in-place value
  // directly: only the plain field classes, whose reads are that load; a descendant keeps
  // its overrides.
  enum TDirectRead : Byte { drNone, drInt32, drDouble, drDateTime, drAnsi, drWide };
  TDirectRead DirectReadOfClass() const;

  TDataSet* fDataSet = nullptr;
  String fFieldName;
  Integer fFieldNo = 0;
  TFieldKind fFieldKind = fkData;
  TFieldType fDataType = ftUnknown;
  Integer fSize = 0;
  Integer fOffset = 0;
  // Where Index last found the field: the list rarely changes, reads ask often.
  mutable Integer fIndexHint = 0;
  Integer fInPlaceOffset = -1;
  TInPlaceForm fInPlaceForm = ipPresenceByte;
  TDirectRead fDirectRead = drNone;
  String fDisplayLabel;
  Integer fDisplayWidth = 0;
  String fEditMask;
  TAlignment fAlignment = taLeftJustify;
  bool fReadOnly = false;
  bool fRequired = false;
  bool fVisible = true;
  TDataSet* fLookupDataSet = nullptr;
  String fLookupKeyFields;
  String fLookupResultField;
  String fKeyFields;
  const void* fValidating = nullptr;  // the buffer under OnValidate
  TObjectField* fParentField = nullptr;
};
using TFieldClass = TClass;

// ftString, ftFixedChar.
class TStringField : public TField {
  PM_CLASS(TStringField, TField)
 public:
  explicit TStringField(TComponent* owner = nullptr);
  Integer DataSize() const override { return Size() + 1; }
  // Reads the text; false when null.
  bool GetValue(String& value) const;

 protected:
  Integer DefaultDisplayWidth() const override { return Size(); }
  String GetAsString() const override;
  void SetAsStringValue(const String& v) override;
  Integer GetAsInteger() const override;
  void SetAsIntegerValue(Integer v) override { SetAsStringValue(IntToStr(v)); }
  Int64 GetAsLargeInt() const override;
  void SetAsLargeIntValue(Int64 v) override { SetAsStringValue(IntToStr(v)); }
  double GetAsFloat() const override;
  void SetAsFloatValue(double v) override;
  bool GetAsBoolean() const override;
  void SetAsBooleanValue(bool v) override;
  TDateTime GetAsDateTime() const override;
  void SetAsDateTimeValue(TDateTime v) override;
  Variant GetAsVariant() const override;
  void SetVarValue(const Variant& v) override { SetAsStringValue(v.AsString()); }
};

// ftWideString, ftFixedWideChar.
class TWideStringField : public TStringField {
  PM_CLASS(TWideStringField, TStringField)
 public:
  explicit TWideStringField(TComponent* owner = nullptr);
  Integer DataSize() const override { return (Size() + 1) * 2; }

 protected:
  String GetAsString() const override;
  void SetAsStringValue(const String& v) override;
};

// The integer family: ftSmallint, ftWord (2 bytes), ftInteger, ftAutoInc (4), ftLargeint (8).
class TNumericField : public TField {
  PM_CLASS(TNumericField, TField)
 public:
  explicit TNumericField(TComponent* owner = nullptr);
  const String& DisplayFormat() const { return fDisplayFormat; }
  void SetDisplayFormat(const String& value) { fDisplayFormat = value; }
  const String& EditFormat() const { return fEditFormat; }
  void SetEditFormat(const String& value) { fEditFormat = value; }

 private:
  String fDisplayFormat;
  String fEditFormat;
};

class TIntegerField : public TNumericField {
  PM_CLASS(TIntegerField, TNumericField)
 public:
  explicit TIntegerField(TComponent* owner = nullptr);
  Integer DataSize() const override { return 4; }
  bool IsValidChar(Char c) const override;
  Int64 MinValue() const { return fMinValue; }
  Int64 MaxValue() const { return fMaxValue; }
  void SetMinValue(Int64 v) { fMinValue = v; }
  void SetMaxValue(Int64 v) { fMaxValue = v; }

 protected:
  Integer DefaultDisplayWidth() const override { return 11; }
  // The stored value as a 64-bit number; false when null.
  virtual bool GetValue(Int64& value) const;
  virtual void PutValue(Int64 value);
  void CheckRange(Int64 value, Int64 lo, Int64 hi) const;
  String GetAsString() const override;
  void SetAsStringValue(const String& v) override;
  Integer GetAsInteger() const override;
  void SetAsIntegerValue(Integer v) override { PutValue(v); }
  Int64 GetAsLargeInt() const override;
  void SetAsLargeIntValue(Int64 v) override { PutValue(v); }
  double GetAsFloat() const override { return static_cast<double>(GetAsLargeInt()); }
  void SetAsFloatValue(double v) override;
  Variant GetAsVariant() const override;
  void SetVarValue(const Variant& v) override { PutValue(v.AsInt64()); }
  String GetText(bool displayText) const override;

 private:
  Int64 fMinValue = 0;
  Int64 fMaxValue = 0;
};

class TSmallintField : public TIntegerField {
  PM_CLASS(TSmallintField, TIntegerField)
 public:
  explicit TSmallintField(TComponent* owner = nullptr);
  Integer DataSize() const override { return 2; }

 protected:
  bool GetValue(Int64& value) const override;
  void PutValue(Int64 value) override;
};

class TWordField : public TIntegerField {
  PM_CLASS(TWordField, TIntegerField)
 public:
  explicit TWordField(TComponent* owner = nullptr);
  Integer DataSize() const override { return 2; }

 protected:
  bool GetValue(Int64& value) const override;
  void PutValue(Int64 value) override;
};

class TAutoIncField : public TIntegerField {
  PM_CLASS(TAutoIncField, TIntegerField)
 public:
  explicit TAutoIncField(TComponent* owner = nullptr);
};

class TLargeintField : public TIntegerField {
  PM_CLASS(TLargeintField, TIntegerField)
 public:
  explicit TLargeintField(TComponent* owner = nullptr);
  Integer DataSize() const override { return 8; }

 protected:
  Integer DefaultDisplayWidth() const override { return 15; }
  bool GetValue(Int64& value) const override;
  void PutValue(Int64 value) override;
};

// ftFloat, and ftCurrency through TCurrencyField: a double.
class TFloatField : public TNumericField {
  PM_CLASS(TFloatField, TNumericField)
 public:
  explicit TFloatField(TComponent* owner = nullptr);
  Integer DataSize() const override { return 8; }
  bool IsValidChar(Char c) const override;
  bool IsCurrency() const { return fCurrency; }
  void SetCurrency(bool value) { fCurrency = value; }
  Integer Precision() const { return fPrecision; }
  void SetPrecision(Integer value) { fPrecision = value < 2 ? 2 : (value > 15 ? 15 : value); }
  double MinValue() const { return fMinValue; }
  double MaxValue() const { return fMaxValue; }
  void SetMinValue(double v) { fMinValue = v; }
  void SetMaxValue(double v) { fMaxValue = v; }

 protected:
  Integer DefaultDisplayWidth() const override { return 10; }
  bool GetValue(double& value) const;
  String GetAsString() const override;
  void SetAsStringValue(const String& v) override;
  Integer GetAsInteger() const override;
  void SetAsIntegerValue(Integer v) override { SetAsFloatValue(v); }
  Int64 GetAsLargeInt() const override;
  void SetAsLargeIntValue(Int64 v) override { SetAsFloatValue(static_cast<double>(v)); }
  double GetAsFloat() const override;
  void SetAsFloatValue(double v) override;
  Currency GetAsCurrency() const override { return Currency::FromDouble(GetAsFloat()); }
  void SetAsCurrencyValue(Currency v) override { SetAsFloatValue(v.ToDouble()); }
  Variant GetAsVariant() const override;
  void SetVarValue(const Variant& v) override { SetAsFloatValue(v.AsDouble()); }
  String GetText(bool displayText) const override;

 private:
  bool fCurrency = false;
  Integer fPrecision = 15;
  double fMinValue = 0;
  double fMaxValue = 0;
};

class TCurrencyField : public TFloatField {
  PM_CLASS(TCurrencyField, TFloatField)
 public:
  explicit TCurrencyField(TComponent* owner = nullptr);
};

// ftBoolean: a 16-bit word, 0 or 1. DisplayValues "True;False" style.
class TBooleanField : public TField {
  PM_CLASS(TBooleanField, TField)
 public:
  explicit TBooleanField(TComponent* owner = nullptr);
  Integer DataSize() const override { return 2; }
  const String& DisplayValues() const { return fDisplayValues; }
  void SetDisplayValues(const String& value);

 protected:
  Integer DefaultDisplayWidth() const override;
  String GetAsString() const override;
  void SetAsStringValue(const String& v) override;
  bool GetAsBoolean() const override;
  void SetAsBooleanValue(bool v) override;
  Integer GetAsInteger() const override { return GetAsBoolean() ? 1 : 0; }
  void SetAsIntegerValue(Integer v) override { SetAsBooleanValue(v != 0); }
  Variant GetAsVariant() const override;
  void SetVarValue(const Variant& v) override { SetAsBooleanValue(v.AsBoolean()); }

 private:
  String fDisplayValues;
  String fTextTrue = u"True";
  String fTextFalse = u"False";
};

// ftDateTime, ftDate and ftTime through their descendants.
class TDateTimeField : public TField {
  PM_CLASS(TDateTimeField, TField)
 public:
  explicit TDateTimeField(TComponent* owner = nullptr);
  Integer DataSize() const override { return 8; }
  const String& DisplayFormat() const { return fDisplayFormat; }
  void SetDisplayFormat(const String& value) { fDisplayFormat = value; }

 protected:
  Integer DefaultDisplayWidth() const override { return 18; }
  bool GetValue(TDateTime& value) const;
  String GetAsString() const override { return GetText(false); }
  void SetAsStringValue(const String& v) override;
  TDateTime GetAsDateTime() const override;
  void SetAsDateTimeValue(TDateTime v) override;
  double GetAsFloat() const override { return GetAsDateTime().Value; }
  void SetAsFloatValue(double v) override { SetAsDateTimeValue(TDateTime(v)); }
  Variant GetAsVariant() const override;
  void SetVarValue(const Variant& v) override { SetAsDateTimeValue(v.AsDateTime()); }
  String GetText(bool displayText) const override;

 private:
  String fDisplayFormat;
};

class TDateField : public TDateTimeField {
  PM_CLASS(TDateField, TDateTimeField)
 public:
  explicit TDateField(TComponent* owner = nullptr);
  Integer DataSize() const override { return 4; }

 protected:
  Integer DefaultDisplayWidth() const override { return 10; }
};

class TTimeField : public TDateTimeField {
  PM_CLASS(TTimeField, TDateTimeField)
 public:
  explicit TTimeField(TComponent* owner = nullptr);
  Integer DataSize() const override { return 4; }

 protected:
  Integer DefaultDisplayWidth() const override { return 8; }
};

// ftBytes (Size bytes), ftVarBytes (length first) through TVarBytesField.
class TBinaryField : public TField {
  PM_CLASS(TBinaryField, TField)
 public:
  explicit TBinaryField(TComponent* owner = nullptr);

 protected:
  String GetAsString() const override;
  void SetAsStringValue(const String& v) override;
  Variant GetAsVariant() const override;
  void SetVarValue(const Variant& v) override;
};

class TBytesField : public TBinaryField {
  PM_CLASS(TBytesField, TBinaryField)
 public:
  explicit TBytesField(TComponent* owner = nullptr);
  Integer DataSize() const override { return Size(); }

 protected:
  TBytes GetAsBytes() const override;
  void SetAsBytesValue(const TBytes& v) override;
};

class TVarBytesField : public TBinaryField {
  PM_CLASS(TVarBytesField, TBinaryField)
 public:
  explicit TVarBytesField(TComponent* owner = nullptr);
  Integer DataSize() const override { return Size() + 2; }

 protected:
  TBytes GetAsBytes() const override;
  void SetAsBytesValue(const TBytes& v) override;
};

// ftBCD: 34 bytes kept opaque (no arithmetic); read and written as bytes.
class TBCDField : public TBytesField {
  PM_CLASS(TBCDField, TBytesField)
 public:
  explicit TBCDField(TComponent* owner = nullptr);
  Integer DataSize() const override { return 34; }
  Integer Precision() const { return fPrecision; }
  void SetPrecision(Integer value) { fPrecision = value; }

 private:
  Integer fPrecision = 0;
};

// ftGuid: the 38-character text and its terminator.
class TGuidField : public TStringField {
  PM_CLASS(TGuidField, TStringField)
 public:
  explicit TGuidField(TComponent* owner = nullptr);
  void SetSize(Integer value) override;
};

// ftVariant: a live Variant in the buffer.
class TVariantField : public TField {
  PM_CLASS(TVariantField, TField)
 public:
  explicit TVariantField(TComponent* owner = nullptr);
  Integer DataSize() const override { return static_cast<Integer>(sizeof(Variant)); }

 protected:
  String GetAsString() const override { return GetAsVariant().AsString(); }
  void SetAsStringValue(const String& v) override { SetVarValue(Variant(v)); }
  Integer GetAsInteger() const override { return GetAsVariant().AsInteger(); }
  void SetAsIntegerValue(Integer v) override { SetVarValue(Variant(v)); }
  Int64 GetAsLargeInt() const override { return GetAsVariant().AsInt64(); }
  void SetAsLargeIntValue(Int64 v) override { SetVarValue(Variant(v)); }
  double GetAsFloat() const override { return GetAsVariant().AsDouble(); }
  void SetAsFloatValue(double v) override { SetVarValue(Variant(v)); }
  bool GetAsBoolean() const override { return GetAsVariant().AsBoolean(); }
  void SetAsBooleanValue(bool v) override { SetVarValue(Variant(v)); }
  TDateTime GetAsDateTime() const override { return GetAsVariant().AsDateTime(); }
  void SetAsDateTimeValue(TDateTime v) override { SetVarValue(Variant(v)); }
  Variant GetAsVariant() const override;
  void SetVarValue(const Variant& v) override;
};

enum TBlobStreamMode { bmRead, bmWrite, bmReadWrite };

// Blobs are not stored in the record buffer: the field reads and writes them through the
// data set's CreateBlobStream (null from a data set without blobs: an empty value).
class TBlobField : public TField {
  PM_CLASS(TBlobField, TField)
 public:
  explicit TBlobField(TComponent* owner = nullptr);
  Integer DataSize() const override { return 0; }
  Int64 BlobSize() const;
  // Set when a blob stream wrote the value; the data set's CloseBlob runs for such a field
  // when the record is posted or cancelled.
  bool Modified() const { return fModified; }
  void SetModified(bool value) { fModified = value; }
  void LoadFromStream(TStream* stream);
  void SaveToStream(TStream* stream) const;

 protected:
  TBytes GetAsBytes() const override;
  void SetAsBytesValue(const TBytes& v) override;
  String GetAsString() const override;
  void SetAsStringValue(const String& v) override;
  Variant GetAsVariant() const override;
  void SetVarValue(const Variant& v) override;
  // The display form names the kind: "(BLOB)", or "(Blob)" when empty.
  String GetText(bool displayText) const override;
  virtual String KindText() const { return u"Blob"; }

 private:
  bool fModified = false;
};

// Text in the ANSI code page.
class TMemoField : public TBlobField {
  PM_CLASS(TMemoField, TBlobField)
 public:
  explicit TMemoField(TComponent* owner = nullptr);

 protected:
  Variant GetAsVariant() const override { return IsNull() ? Variant::Null() : Variant(GetAsString()); }
  void SetVarValue(const Variant& v) override { SetAsStringValue(v.AsString()); }
  String KindText() const override { return u"Memo"; }
};

// Text in UTF-16 (little-endian).
class TWideMemoField : public TMemoField {
  PM_CLASS(TWideMemoField, TMemoField)
 public:
  explicit TWideMemoField(TComponent* owner = nullptr);

 protected:
  String GetAsString() const override;
  void SetAsStringValue(const String& v) override;
  String KindText() const override { return u"WideMemo"; }
};

class TGraphicField : public TBlobField {
  PM_CLASS(TGraphicField, TBlobField)
 public:
  explicit TGraphicField(TComponent* owner = nullptr);

 protected:
  String KindText() const override { return u"Graphic"; }
};

// ftDataSet: the record's value is a data set of its own (its detail rows). The nested data
// set is not owned; its going unbinds it.
class TDataSetField : public TField {
  PM_CLASS(TDataSetField, TField)
 public:
  explicit TDataSetField(TComponent* owner = nullptr);
  TDataSet* NestedDataSet() const { return fNestedDataSet; }
  void SetNestedDataSet(TDataSet* value);

 protected:
  String GetText(bool) const override { return u"(DataSet)"; }
  void Notification(TComponent* component, TOperation operation) override;

 private:
  TDataSet* fNestedDataSet = nullptr;
};

// ftADT, ftArray: a structured field whose elements are fields of their own (in the data
// set's list too, after it). It holds no value itself; the elements do not belong to it.
class TObjectField : public TField {
  PM_CLASS(TObjectField, TField)
 public:
  explicit TObjectField(TComponent* owner = nullptr);
  ~TObjectField() override;
  void BeforeDestruction() override;
  TFields* Fields() const { return fFields; }
  Integer FieldCount() const;

 protected:
  String GetText(bool) const override;

 private:
  TFields* fFields;
};

class TADTField : public TObjectField {
  PM_CLASS(TADTField, TObjectField)
 public:
  explicit TADTField(TComponent* owner = nullptr);
};

class TArrayField : public TObjectField {
  PM_CLASS(TArrayField, TObjectField)
 public:
  explicit TArrayField(TComponent* owner = nullptr);
};

// The field class of a type; null for the types without one.
TFieldClass DefaultFieldClass(TFieldType type);

// --- Field definitions ---
class TFieldDef : public TCollectionItem {
  PM_CLASS(TFieldDef, TCollectionItem)
 public:
  TFieldDef();
  void BeforeDestruction() override;

  const String& Name() const { return fName; }
  void SetName(const String& value) { fName = value; }
  TFieldType DataType() const { return fDataType; }
  void SetDataType(TFieldType value) { fDataType = value; }
  Integer Size() const { return fSize; }
  void SetSize(Integer value) { fSize = value; }
  bool Required() const { return fRequired; }
  void SetRequired(bool value) { fRequired = value; }
  Integer Precision() const { return fPrecision; }
  void SetPrecision(Integer value) { fPrecision = value; }
  // The 1-based position in the flat list (set by the data set's definition list).
  Integer FieldNo() const { return fFieldNo; }
  void SetFieldNo(Integer value) { fFieldNo = value; }
  TFieldDefs* ChildDefs();
  bool HasChildDefs() const;
  TFieldDef* ParentDef() const;
  TDataSet* DataSet() const;
  String DisplayName() const override { return fName; }
  void Assign(TPersistent* source) override;
  // Makes the field of this definition's type, owned by `owner`, for the data set.
  TField* CreateField(TComponent* owner);

 private:
  String fName;
  TFieldType fDataType = ftUnknown;
  Integer fSize = 0;
  bool fRequired = false;
  Integer fPrecision = 0;
  Integer fFieldNo = 0;
  TFieldDefs* fChildDefs = nullptr;
};

class TFieldDefs : public TOwnedCollection {
  PM_CLASS(TFieldDefs, TOwnedCollection)
 public:
  // owner: the data set, or the parent definition of child definitions.
  explicit TFieldDefs(TPersistent* owner = nullptr);
  TFieldDef* Items(Integer index) const { return static_cast<TFieldDef*>(TCollection::Items(index)); }
  TFieldDef* AddFieldDef() { return static_cast<TFieldDef*>(TCollection::Add()); }
  TFieldDef* Add(const String& name, TFieldType type, Integer size = 0, bool required = false);
  Integer IndexOf(const String& name) const;
  TFieldDef* Find(const String& name) const;  // EDatabaseError "Field '%s' not found"
  TFieldDef* FindDef(const String& name) const { return Find(name); }
  TFieldDef* ParentDef() const { return fParentDef; }
  TDataSet* DataSet() const { return fDataSet; }
  bool Updated() const { return fUpdated; }
  void SetUpdated(bool value) { fUpdated = value; }
  // Asks the data set for its definitions when they are not up to date.
  using TCollection::Update;
  void Update();

 private:
  friend class TFieldDef;
  TFieldDef* fParentDef = nullptr;
  TDataSet* fDataSet = nullptr;
  bool fUpdated = false;
};

// The definitions and their children in one flat list ("Parent.Child" names).
class TFieldDefList : public TObject {
  PM_CLASS(TFieldDefList, TObject)
 public:
  void Build(TFieldDefs* defs);
  Integer Count() const { return static_cast<Integer>(fDefs.size()); }
  TFieldDef* FieldDefs(Integer index) const { return fDefs.at(index); }
  const String& Names(Integer index) const { return fNames.at(index); }
  TFieldDef* Find(const String& name) const;  // null when absent
  TFieldDef* FieldByName(const String& name, TComponent* owner = nullptr) const;

 private:
  void Add(TFieldDefs* defs, const String& prefix);
  std::vector<TFieldDef*> fDefs;
  std::vector<String> fNames;
};

// --- The field list of a data set ---
class TFields : public TObject {
  PM_CLASS(TFields, TObject)
 public:
  explicit TFields(TDataSet* dataSet = nullptr) : fDataSet(dataSet) {}
  TDataSet* DataSet() const { return fDataSet; }
  Integer Count() const { return static_cast<Integer>(fFields.size()); }
  TField* Fields(Integer index) const;  // EDatabaseError "Field index out of range"
  TField* operator[](Integer index) const { return Fields(index); }
  void Add(TField* field);
  void Remove(TField* field);
  // Moves a field to `index` (clamped to the list).
  void SetFieldIndex(TField* field, Integer index);
  void Clear();  // forgets the fields (their owner frees them)
  Integer IndexOf(const TField* field) const;
  TField* FindField(const String& name) const;
  TField* FieldByName(const String& name) const;  // "Name: Field '%s' not found"
  TField* FieldByNumber(Integer fieldNo) const;   // null when absent
  const std::vector<TField*>& List() const { return fFields; }
  // Changes with every change of the list, so a plan made over it knows when it is stale.
  uint32_t Generation() const { return fGeneration; }
  // A field of the list changed in a way plans over the list depend on (its name).
  void FieldChanged() { ++fGeneration; }

 private:
  TDataSet* fDataSet;
  std::vector<TField*> fFields;
  uint32_t fGeneration = 0;
};

// The unit's initialisation: registers the field classes by name.
void InitializeDB();
void FinalizeDB();

// The fields' inline reads look at the data set.
#include "sys/data/DataSet.h"
