// The description records of business-object fields and keys, their enumerations and
// sets, and the validation records; key comparison, the default display masks of numbers
// and the visual alignment of a field. Here, below the business objects, so that the
// backend's structures and object spaces hand out the same records.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "persistence/uParams.h"
#include "runtime/Core.Types.h"
#include "runtime/iZOZGuids.h"
#include "sys/system/FormatSettings.h"
#include "sys/system/Interfaces.h"
#include "sys/system/Types.h"

// A set stores the element of ordinal n in bit n.
enum TPmBusinessFieldKind : uint8_t {
  fkPersistent,
  fkObjectLink,
  fkObjectCollection,
  fkReplicatable,
  fkOwned,
  fkObjectValidate,
  fkAutoRO,
  fkDoNotIterateDA,
  fkNotUserEdit,
  fkUseInDynSQL,
  fkHistory,
  fkForcedField,
  fkOwner,
  fkImportable,
  fkNotForBevel,
  fkCurrency,
  fkInCurrency,
  fkInLocalCurrency,
  fkCurrRate,
  fkRefCurrRate,
  fkMultiChangeable,
  fkUDFCaseSensitive,
  fkDurationInS,
  fkAnsiCaseSensitive,
  fkEnumeration,
  fkDataProtectionUnable,
  fkAutoWO,
  fkAPIAdminOnlyAccess,
  fkAPINoAccess,
  fkSharedPicture,
  fkAPIPersistent
};
using TPmBusinessFieldKinds = uint32_t;
constexpr TPmBusinessFieldKinds FieldKindBit(TPmBusinessFieldKind k) { return TPmBusinessFieldKinds(1) << k; }

enum TPmFieldAlignment : uint8_t { faDefault, faLeftJustify, faRightJustify, faCenter };
enum TPmFieldsSource : uint8_t { fsFixed, fsUser, fsBoth };
enum TPmKeyDataType : uint8_t { ktUnknown, ktString, ktASCIIString, ktInteger, ktFloat, ktCurrency, ktDateTime };

enum TPmBusinessKeyFlag : uint8_t {
  kfDefault,
  kfInternal,
  kfIndexed,
  kfUnique,
  kfImmutable,
  kfDefaultTextKey,
  kfForSearch,
  kfNotForCombo,
  kfNoSQLFragment,
  kfWhisperer,
  kfDoNotCreateCrossTableIndex
};
using TPmBusinessKeyFlags = uint16_t;
constexpr TPmBusinessKeyFlags KeyFlagBit(TPmBusinessKeyFlag f) { return TPmBusinessKeyFlags(1u << f); }

// Key actions 0 to 7 and their 8-bit set.
using TPmBusinessKeyActionRange = uint8_t;
using TPmBusinessKeyActionMap = uint8_t;
constexpr TPmBusinessKeyActionMap KeyActionBit(TPmBusinessKeyActionRange a) {
  return TPmBusinessKeyActionMap(1u << (a & 7));
}

// Field codes from here up belong to fields added after a class's definition.
constexpr Integer UserFieldCodeBase = 800000;
inline bool IsBelowUserFieldCode(Integer ACode) { return ACode < UserFieldCodeBase; }

struct TPmBusinessFieldDescRecord {
  static constexpr Integer MaxDisplayText = 100;

  String Name;
  Integer Code = 0;
  TPmBusinessFieldKinds Kind = 0;
  TPmDataType DataType = dtUnknown;
  Integer Size = -1;
  Integer Precision = 0;
  Integer DisplayWidth = 1;
  String ValidChars;
  TGUID CLSID{};  // the business class a link or collection field refers to
  TPmFieldAlignment Alignment = faDefault;
  double MinValueFloat = 0;
  double MaxValueFloat = 0;
  double MinValueInteger = 0;
  double MaxValueInteger = 0;
  Integer PosIndex = 0;
  bool ShowTime = false;
  IPtr<IInterface> UserFieldDef2;

  bool Has(TPmBusinessFieldKind k) const { return (Kind & FieldKindBit(k)) != 0; }

  const String& GetDisplayLabel() const { return fDisplayLabel; }
  const String& GetDisplayHint() const { return fDisplayHint; }
  const String& GetDisplayFormat() const { return fDisplayFormat; }
  // The three display texts keep their first 100 characters.
  void SetDisplayLabel(const String& AValue) { fDisplayLabel = AValue.substr(0, MaxDisplayText); }
  void SetDisplayHint(const String& AValue) { fDisplayHint = AValue.substr(0, MaxDisplayText); }
  void SetDisplayFormat(const String& AValue) { fDisplayFormat = AValue.substr(0, MaxDisplayText); }

  void Clear() { *this = TPmBusinessFieldDescRecord(); }
  // The default format of the data type in place of DisplayFormat.
  void InitDefaultDisplayFormat(const TFormatSettings& ASettings);

 private:
  String fDisplayLabel;
  String fDisplayHint;
  String fDisplayFormat = u"<Default>";
};
using PPmBusinessFieldDescRecord = TPmBusinessFieldDescRecord*;
using TPmBusinessFieldDescArray = std::vector<TPmBusinessFieldDescRecord>;

struct TPmBusinessKeyDescRecord {
  static constexpr Integer MaxName = 30;

  TPmKeyDataType DataType = ktUnknown;
  TPmBusinessKeyFlags Flags = 0;
  TPmBusinessKeyActionMap Map = 0;

  bool Has(TPmBusinessKeyFlag f) const { return (Flags & KeyFlagBit(f)) != 0; }

  const String& GetName() const { return fName; }
  const String& GetDisplayName() const { return fDisplayName; }
  Integer GetExpressionFieldCode() const { return fExpressionFieldCode; }
  const String& GetExpression() const { return fExpression; }
  const String& GetSQL() const { return fSQL; }
  const String& GetJoinSQL() const { return fJoinSQL; }
  const String& GetSimpleFilterCondition() const { return fSimpleFilterCondition; }
  const String& GetOrderLinkID() const { return fOrderLinkID; }
  Integer GetCheckClearKeyStructure() const { return fCheckClearKeyStructure; }

  // Name and display name keep their first 30 characters.
  void SetName(const String& AValue) { fName = AValue.substr(0, MaxName); }
  void SetDisplayName(const String& AValue) { fDisplayName = AValue.substr(0, MaxName); }
  void SetExpression(const String& AValue) { fExpression = AValue; }
  // Stored adapted to the installation's database server (no terminator wrapping).
  void SetSQL(const String& AValue);
  void SetJoinSQL(const String& AValue) { fJoinSQL = AValue; }
  void SetSimpleFilterCondition(const String& AValue) { fSimpleFilterCondition = AValue; }
  void SetOrderLinkID(const String& AValue) { fOrderLinkID = AValue; }
  void InitializeExpressionFieldCode(Integer AValue) { fExpressionFieldCode = AValue; }

  void Clear() { *this = TPmBusinessKeyDescRecord(); }
  // The description of the identity key "ID".
  void InitializeIDKey();

 private:
  String fName;
  String fDisplayName;
  Integer fExpressionFieldCode = 0;
  String fExpression;
  String fSQL;
  String fJoinSQL;
  String fSimpleFilterCondition;
  String fOrderLinkID;
  Integer fCheckClearKeyStructure = 2147483647;
};
using PPmBusinessKeyDescRecord = TPmBusinessKeyDescRecord*;

struct TValidationInfo {
  Integer fFieldCode = 0;
  String fDescription;
  String fDisplayLabel;
  String fCLSID;  // packed GUID text, empty for the null GUID

  static TValidationInfo New(Integer AFieldCode, const String& ADescription, const String& ADisplayLabel,
                             const String& ACLSID) {
    return TValidationInfo{AFieldCode, ADescription, ADisplayLabel, ACLSID};
  }
};

enum TValidationKind : uint8_t { vkField, vkObjectField, vkCollectionField };

// A leaf (vkField) carries fInfo; an object or collection field carries the records of
// the linked object's fields or of the collection's rows in fItems.
struct TValidationRec {
  String fField;
  TValidationKind fKind = vkObjectField;
  TValidationInfo fInfo;
  TVec<TValidationRec> fItems;

  static TValidationRec NewField(Integer AFieldCode, const String& AField, const String& ADescription,
                                 const String& ADisplayLabel, const TGUID& ACLSID) {
    TValidationRec r;
    r.fKind = vkField;
    r.fField = AField;
    r.fInfo = TValidationInfo::New(AFieldCode, ADescription, ADisplayLabel,
                                   ZOZGuid::IsNull(ACLSID) ? String() : ZOZGuid::Pack(ACLSID));
    return r;
  }
  static TValidationRec NewObjectField(const String& AField, const TVec<TValidationRec>& AItems) {
    return Nested(vkObjectField, AField, AItems);
  }
  static TValidationRec NewCollectionField(const String& AField, const TVec<TValidationRec>& AItems) {
    return Nested(vkCollectionField, AField, AItems);
  }

 private:
  static TValidationRec Nested(TValidationKind AKind, const String& AField, const TVec<TValidationRec>& AItems) {
    TValidationRec r;
    r.fKind = AKind;
    r.fField = AField;
    r.fItems = TVec<TValidationRec>::FromArray(std::vector<TValidationRec>(AItems.begin(), AItems.end()));
    return r;
  }
};

// --- Operations over the records ---

// The numbers of key texts; ADefault for an empty text or one that is no number (NaN
// included). Floats with the process's format settings.
Integer KeyTextToIntegerDef(const String& AText, Integer ADefault);
double KeyTextToFloatDef(const String& AText, double ADefault);
// -1, 0 or 1.
template <class N>
Integer ThreeWay(N a, N b) {
  return a < b ? -1 : (a > b ? 1 : 0);
}

class CfxBusinessKey {
 public:
  CfxBusinessKey() = delete;
  // Two key values given as text, by the key's data type: negative, zero or positive.
  // Integers and floats that do not convert count as 0; ktUnknown and ktCurrency have no
  // comparison and always give -1.
  static Integer Compare(TPmKeyDataType ADataType, const String& AKey1, const String& AKey2);
  // As Compare, with empty numbers and dates after all others; ktUnknown compares as text.
  static Integer CompareTakeIntoAccountKeyType(const String& AString1, const String& AString2, TPmKeyDataType k);
  // Appends the bytes of a key value that order as Compare orders the texts (unsigned bytes,
  // a shorter key that is the start of a longer one first), so a sort of many keys converts
  // or collates each one once. False, with nothing appended, for ktUnknown and ktCurrency.
  static bool AppendSortKey(TPmKeyDataType ADataType, const String& AKey, std::string& AOut);
};

// Number masks: "#" an optional digit, "0" a required one, "." the decimal point and ","
// in the integer part asks for thousands grouping.
String GetNumberDisplayFormat(Integer ASize, Integer AMaxDecimals, Integer AMinDecimals, bool AExtendDecimals);
String GetFloatDisplayFormat(Integer ASize, Integer APrecision);
// The mask from the units digit on; fewer maximal than minimal decimals fails an assertion.
String GetDecimalsDisplayFormat(Integer AMaxDecimals, Integer AMinDecimals, bool AExtendDecimals);

TAlignment FieldAlignmentToAlignment(TPmFieldAlignment AValue);
