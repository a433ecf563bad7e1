/*
 * Converts the bytes of bank files between code pages, with UTF-16 as the form on the program's
 * side. Orders leave as UTF-16 towards a target picked from the driver's parameters; statements
 * come from a source picked the same way. Both go through ConvertCharSet, except that content
 * whose file side is UTF-16 is returned as it is.
 */
#include "driver/uHBDEncoding.h"

#include "runtime/iZOZEncoding.h"
#include "sys/system/Exceptions.h"
#include "sys/system/PropInfo.h"
#include "sys/system/Strings.h"

constinit Integer HBDEncodingCodePages[6] = {0, 65001, 28592, 852, 895, 1200};

namespace {
const TTypeInfo& HBDEncodingTypeInfo() {
  // The names must stand in the order of TPmHBDEncoding, since FillList relies on position for the
  // ordinal.
  static const TTypeInfo info = MakeEnumTypeInfo(
      u"TPmHBDEncoding", {u"hbdWINDOWS_1250", u"hbdUTF_8", u"hbdISO_8859_2", u"hbdCP_852", u"hbdCP_895", u"hbdUTF_16"});
  return info;
}
}  // namespace

void CFxHBDEncoding::FillList(TStrings* aList) {
  for (const String& name : HBDEncodingTypeInfo().EnumNames) {
    PM_ASSERT(Copy(name, 1, 3) == u"hbd");
    // Positions count from 1, so "hbdUTF_8" is added as "UTF_8".
    aList->Add(Copy(name, 4, static_cast<Integer>(name.size())));
  }
}

TBytes CFxHBDEncoding::ConvertCharSet(const TBytes& aBytes, Integer aSource, Integer aTarget) {
  // Both values index the six-entry code page table, where hbdUTF_16 (5) is the last.
  if (aSource < 0 || aSource > hbdUTF_16 || aTarget < 0 || aTarget > hbdUTF_16)
    throw EArgumentOutOfRangeException();
  return ZOZEncoding::Convert(aBytes, HBDEncodingCodePages[aSource], HBDEncodingCodePages[aTarget]);
}

TBytes CFxHBDEncoding::PaymentOrderConvertCharSet(const TBytes& aContentUTF16, TPmParameters* aHBDParams) {
  Integer target = hbdWINDOWS_1250;
  bool decided = false;
  // The parameter only has to exist; its value is not read. It makes UTF-8 the default, which
  // ExportEncoding may still replace unless SEPAOrderEncoding has settled the choice.
  if (aHBDParams->ParamExist(u"SEPACheckEncoding")) {
    target = hbdUTF_8;
    if (aHBDParams->ParamExist(u"SEPAOrderEncoding")) {
      target = aHBDParams->ParamAsInteger(u"SEPAOrderEncoding", 0);
      decided = true;
    }
  }
  if (!decided && aHBDParams->ParamExist(u"SupportEncoding") && aHBDParams->ParamAsBoolean(u"SupportEncoding", false) &&
      aHBDParams->ParamExist(u"ExportEncoding"))
    target = aHBDParams->ParamAsInteger(u"ExportEncoding", 0);
  // Only the low byte counts, as for the one-byte enumeration the value is stored as.
  target &= 0xFF;
  if (target == hbdUTF_16) return aContentUTF16;
  return ConvertCharSet(aContentUTF16, hbdUTF_16, target);
}

TBytes CFxHBDEncoding::BankStatementConvertCharSet(const TBytes& aContent, TPmParameters* aHBDParams,
                                                   TPmHBDEncoding aHBDEncoding) {
  Integer source = aHBDEncoding;
  if (aHBDParams->ParamExist(u"SupportEncoding") && aHBDParams->ParamExist(u"ImportEncoding") &&
      aHBDParams->ParamAsBoolean(u"SupportEncoding", false))
    source = aHBDParams->ParamAsInteger(u"ImportEncoding", 0);
  if (source == hbdUTF_16) return aContent;
  return ConvertCharSet(aContent, source, hbdUTF_16);
}
