/*
 * Defines the caption, name and code tables as functions over constant text arrays, and fills one
 * entry of the encoding table while the units are up. The text tables need no set-up and can be
 * read at any time. The hbdWINDOWS_1250 entry differs: it holds the national code page only
 * between InitializeAppConsts and FinalizeAppConsts.
 */
#include "driver/uAppConsts.h"

#include "driver/uHBDEncoding.h"
#include "runtime/iZOZEncoding.h"

// Makes a function Fn that returns a span over its texts, with the length taken from the argument
// list. Position is the only key, so inserting a text shifts those behind it: index 3 is INS44 in
// VatCodesA but ODP0 in VatCodesB.
#define PM_TABLE(Fn, ...)                              \
  TConstTexts Fn() {                                   \
    static const char16_t* const texts[] = {__VA_ARGS__}; \
    return texts;                                      \
  }

PM_TABLE(StatementFileAfterProcessCaptions, u"Ponechat v původní složce", u"Přesunout do vybrané složky", u"Smazat")
PM_TABLE(AppFolderNames, u"Reports", u"Exports", u"UserDefinedForms")
PM_TABLE(FieldKindCaptions, u"Text", u"Celé číslo", u"Ano/Ne", u"Desetinné číslo", u"Peníze", u"Datum", u"Čas",
         u"Datum a čas", u"Dlouhý text")
PM_TABLE(FieldTypeNames, u"ftUnknown", u"ftString", u"ftSmallint", u"ftInteger", u"ftWord", u"ftBoolean", u"ftFloat",
         u"ftCurrency", u"ftBCD", u"ftDate", u"ftTime", u"ftDateTime", u"ftBytes", u"ftVarBytes", u"ftAutoInc",
         u"ftBlob", u"ftMemo", u"ftGraphic", u"ftFmtMemo", u"ftParadoxOle", u"ftDBaseOle", u"ftTypedBinary",
         u"ftCursor", u"ftFixedChar", u"ftWideString", u"ftLargeint", u"ftADT", u"ftArray", u"ftReference",
         u"ftDataSet", u"ftOraBlob", u"ftOraClob", u"ftVariant", u"ftInterface", u"ftIDispatch", u"ftGuid",
         u"ftTimeStamp", u"ftFMTBcd", u"ftFixedWideChar", u"ftWideMemo", u"ftOraTimeStamp", u"ftOraInterval",
         u"ftLongWord", u"ftShortint", u"ftByte", u"ftExtended", u"ftConnection", u"ftParams", u"ftStream",
         u"ftTimeStampOffset", u"ftObject", u"ftSingle")
PM_TABLE(TaxCorrectionCaptions, u"Neurčen", u"Oprava daně u dlužníků v insolvenčním řízení",
         u"Zaplacení po opravě daně u dlužníků v insolvenčním řízení",
         u"Oprava základu daně u nedobytných pohledávek", u"Dodatečná oprava základu daně u nedobytných pohledávek")
PM_TABLE(TaxCorrectionNoneCaptions, u"Neurčen")
PM_TABLE(VatCodesA, u"", u"KOEF", u"IGOLD", u"INS44", u"ZVLR1", u"ZVLR2", u"ONP46")
PM_TABLE(VatCodesB, u"", u"KOEF", u"DPH0", u"ODP0", u"ONP")
PM_TABLE(ReportingCaptionsA, u"Nevykazovat", u"Odeslání", u"Změna odběratele", u"Vrácení", u"Oprava")
PM_TABLE(ReportingCaptionsB, u"Nedefinováno", u"Vrácení nebo oprava", u"Odeslání", u"Změna odběratele")

void InitializeAppConsts() { HBDEncodingCodePages[hbdWINDOWS_1250] = ZOZEncoding::NationalCodePage; }

// Puts the entry back to 0, so a lookup after the finalisation no longer gets the national code
// page.
void FinalizeAppConsts() { HBDEncodingCodePages[hbdWINDOWS_1250] = 0; }
