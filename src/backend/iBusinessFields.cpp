/*
 * Orders business key values held as text, builds number masks and fills in defaults of field and
 * key descriptions. Keys are either compared in pairs or turned once into byte strings that sort
 * the same way; both paths convert numbers through the same two helpers, and a change to one path
 * must be matched in the other. Masks are built in layers, the integer digits being put before the
 * result of GetDecimalsDisplayFormat.
 */
#include "backend/iBusinessFields.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "backend/uDBFunc.h"
#include "runtime/iZOZStrings.h"
#include "sys/system/Exceptions.h"
#include "sys/system/FloatText.h"
#include "sys/system/LocaleText.h"
#include "sys/system/Strings.h"

Integer KeyTextToIntegerDef(const String& AText, Integer ADefault) {
  Integer v = 0;
  return !AText.empty() && TryStrToInt(AText, v) ? v : ADefault;
}

double KeyTextToFloatDef(const String& AText, double ADefault) {
  double v = 0;
  // NaN is neither less nor greater than any number, so ThreeWay would call it equal to all of
  // them and a sort would lose its order.
  return !AText.empty() && TryStrToFloat(AText, v) && !std::isnan(v) ? v : ADefault;
}

Integer CfxBusinessKey::Compare(TPmKeyDataType ADataType, const String& AKey1, const String& AKey2) {
  switch (ADataType) {
    case ktString:
      return ZOZString::CompareTextWithStringSort(AKey1, AKey2, true);
    case ktASCIIString:
      return CompareText(AKey1, AKey2);
    case ktInteger:
      return ThreeWay(KeyTextToIntegerDef(AKey1, 0), KeyTextToIntegerDef(AKey2, 0));
    case ktFloat:
    case ktDateTime:
      return ThreeWay(KeyTextToFloatDef(AKey1, 0), KeyTextToFloatDef(AKey2, 0));
    default:  // ktUnknown, ktCurrency: no comparison
      return -1;
  }
}

namespace {
// The high byte goes first because byte strings are compared from the front: in two bytes 255 is
// 00 FF and 258 is 01 02, which sorts after it.
void AppendBigEndian(uint64_t AValue, int ABytes, std::string& AOut) {
  for (int i = ABytes - 1; i >= 0; --i) AOut.push_back(static_cast<char>((AValue >> (8 * i)) & 0xFF));
}
}  // namespace

bool CfxBusinessKey::AppendSortKey(TPmKeyDataType ADataType, const String& AKey, std::string& AOut) {
  switch (ADataType) {
    case ktString:
      // The collator's own key: its bytes order as CompareTextWithStringSort does.
      AppendStringSortKey(AKey, true, true, AOut);
      return true;
    case ktASCIIString:
      // CompareText's order: code units folded as it folds them, high byte first.
      for (Char c : AKey) AppendBigEndian(UpCase(c), 2, AOut);
      return true;
    // For example -1 is FFFFFFFF and becomes 7FFFFFFF, 0 becomes 80000000 and 5 becomes 80000005.
    case ktInteger:
      // The sign bit flipped: negative numbers before the positive ones.
      AppendBigEndian(static_cast<uint32_t>(KeyTextToIntegerDef(AKey, 0)) ^ 0x80000000u, 4, AOut);
      return true;
    case ktFloat:
    case ktDateTime: {
      // Negative zero is zero; NaN never comes from KeyTextToFloatDef. Negative numbers have
      // all bits flipped (a larger magnitude first), the others only the sign bit.
      const double v = KeyTextToFloatDef(AKey, 0) + 0.0;
      uint64_t bits;
      std::memcpy(&bits, &v, sizeof bits);
      // So -2.0 becomes 3FFFFFFFFFFFFFFF, -1.0 becomes 400FFFFFFFFFFFFF and 1.0 becomes
      // BFF0000000000000, rising with the number.
      bits = (bits >> 63) ? ~bits : bits | (uint64_t(1) << 63);
      AppendBigEndian(bits, 8, AOut);
      return true;
    }
    default:
      return false;
  }
}

Integer CfxBusinessKey::CompareTakeIntoAccountKeyType(const String& AString1, const String& AString2,
                                                      TPmKeyDataType k) {
  switch (k) {
    case ktUnknown:
      return ZOZString::CompareTextWithStringSort(AString1, AString2, true);
    case ktInteger:
    case ktFloat:
    case ktDateTime:
      // Compare would read an empty text as 0. Here "" against "5" gives 1, "5" against "" gives
      // -1 and two empty texts give 0. AppendSortKey follows Compare, not this rule.
      if (AString1.empty() || AString2.empty()) return AString1.empty() ? (AString2.empty() ? 0 : 1) : -1;
      return Compare(k, AString1, AString2);
    default:
      return Compare(k, AString1, AString2);
  }
}

String GetDecimalsDisplayFormat(Integer AMaxDecimals, Integer AMinDecimals, bool AExtendDecimals) {
  PM_ASSERT(AMaxDecimals >= AMinDecimals, u"Fewer maximal than minimal decimals (iBusinessFields)");
  String r;
  if (AMaxDecimals > 0) {
    // Maximal 4 and minimal 2 give "0,.00##"; extending fills up to at least 9 places,
    // "0,.00#######".
    Int64 optional = Int64(AMaxDecimals) - AMinDecimals;
    if (AExtendDecimals) optional = std::max<Int64>(optional, 9 - Int64(AMinDecimals));
    r = u"." + StringOfChar(u'0', AMinDecimals) +
        StringOfChar(u'#', static_cast<Integer>(std::min<Int64>(optional, 0x7FFFFFFF)));
  }
  return u"0," + r;
}

String GetNumberDisplayFormat(Integer ASize, Integer AMaxDecimals, Integer AMinDecimals, bool AExtendDecimals) {
  // Size 10 with 2 decimals leaves 7 digits, "#######0,.00". The default size of -1 gives a
  // negative count, which the clamp turns into none.
  Int64 integerDigits = Int64(ASize) - AMaxDecimals - 1;
  return StringOfChar(u'#', static_cast<Integer>(std::clamp<Int64>(integerDigits, 0, 0x7FFFFFFF))) +
         GetDecimalsDisplayFormat(AMaxDecimals, AMinDecimals, AExtendDecimals);
}

String GetFloatDisplayFormat(Integer ASize, Integer APrecision) {
  return GetNumberDisplayFormat(ASize, APrecision, APrecision, false);
}

TAlignment FieldAlignmentToAlignment(TPmFieldAlignment AValue) {
  switch (AValue) {
    case faRightJustify:
      return taRightJustify;
    case faCenter:
      return taCenter;
    default:
      return taLeftJustify;
  }
}

// --- The records' operations ---

void TPmBusinessFieldDescRecord::InitDefaultDisplayFormat(const TFormatSettings& ASettings) {
  String format;
  switch (DataType) {
    case dtSmallint:
    case dtInteger:
    case dtWord:
      // An enumeration gets neither grouping nor optional digits; a plain integer of size 5 gets
      // "####0,".
      format = Has(fkEnumeration) ? String(u"0") : GetFloatDisplayFormat(Size, 0);
      break;
    case dtFloat:
    case dtCurrency:
    case dtBCD:
      format = GetFloatDisplayFormat(Size, Precision);
      break;
    case dtDate:
    case dtTime:
    case dtDateTime:
      format = ASettings.ShortDateFormat;
      break;
    default:
      break;
  }
  // Types without a case above arrive here with an empty format, which replaces the "<Default>"
  // text.
  SetDisplayFormat(format);
}

void TPmBusinessKeyDescRecord::SetSQL(const String& AValue) { fSQL = AdaptSQLToDatabaseType(AValue, false); }

void TPmBusinessKeyDescRecord::InitializeIDKey() {
  // Has to come first, since it resets all members, including those set below.
  Clear();
  SetName(u"ID");
  DataType = ktString;
  SetDisplayName(u"Interní identifikátor");
  SetExpression(u"ID");
  SetSQL(u"A.ID");
  Flags = KeyFlagBit(kfInternal);
}
