/*
 * Answers a bank's name, code and BIC from a constant table by row number. The three lookups share
 * one range check, and the BIC lookup also consults a flag for a single row whose BIC depends on
 * the date. InitializeBankTable sets that flag once from the clock, so it has to run before the
 * first BIC is asked for.
 */
#include "driver/uBankTable.h"

#include "sys/system/DateUtils.h"
#include "sys/system/Exceptions.h"

namespace {
struct TBankRow {
  const char16_t* Name;
  const char16_t* Code;
  const char16_t* BIC;
};

// The row number is what the host is given, so rows must keep their places; a new bank goes at the
// end, with BankCount raised. The code is no unique key: 3100 stands in rows 37 and 47, 6000 in
// rows 19 and 50. Code or BIC may be empty, as in row 54, which has only a BIC. With fewer rows
// than BankCount the rest would hold null pointers.
const TBankRow kBanks[BankCount] = {
    {u"<Žádná>", u"", u""},
    {u"ABN Amro Bank", u"5400", u"ABNACZPP"},
    {u"UniCredit Bank (CZ)", u"2700", u"BACXCZPP"},
    {u"BNP-Dresdner Bank", u"XXXX", u"BNDBCZPX"},
    {u"CitiBank (CZ)", u"2600", u"CITICZPX"},
    {u"CommerzBank", u"6200", u"COBACZPX"},
    {u"Credit Lyonnais Bank", u"5000", u"CRLYCZPP"},
    {u"Česká exportní banka", u"8090", u"CZEECZPP"},
    {u"Česká spořitelna", u"0800", u"GIBACZPX"},
    {u"ČSOB (CZ)", u"0300", u"CEKOCZPP"},
    {u"Deutsche Bank", u"7910", u"DEUTCZPX"},
    {u"eBanka", u"2400", u"EBNKCZPP"},
    {u"MONETA Money Bank", u"0600", u"AGBACZPP"},
    {u"ING Bank (CZ)", u"3500", u"INGBCZPP"},
    {u"InterBanka", u"2500", u"INPACZPP"},
    {u"Komerční banka (CZ)", u"0100", u"KOMBCZPP"},
    {u"Konsolidační banka", u"3300", u"KOBPCZPP"},
    {u"Plzeňská banka", u"4600", u"PLBACZPI"},
    {u"J & T Banka", u"5800", u"JTBPCZP1"},
    {u"PPF Banka (nepoužívat!)", u"6000", u"PMBPCZPP"},
    {u"Raiffeisen Bank", u"5500", u"RZBCCZPP"},
    {u"Societe Generale", u"1900", u"SOGECZPP"},
    {u"Union banka", u"3400", u"UNBACZ22"},
    {u"Sberbank (CZ)", u"6800", u"VBOECZ2X"},
    {u"Živnostenská banka", u"0400", u"ZIBACZPP"},
    {u"OTP banka", u"5200", u"INRBSKBX"},
    {u"ČNB", u"0710", u"CNBACZPP"},
    {u"BNP Paribas Bank", u"6300", u"GEBACZPP"},
    {u"Slovenská sporiteľňa", u"0900", u"GIBASKBX"},
    {u"UniBanka", u"1200", u"UNCRSKBX"},
    {u"IstroBanka", u"4900", u"ISTRSKBA"},
    {u"ČSOB (SK)", u"7500", u"CEKOSKBX"},
    {u"ING Bank (SK)", u"7300", u"INGBSKBX"},
    {u"Komerční banka (SK)", u"8100", u"KOMBSKBA"},
    {u"Expobank", u"4000", u"EXPNCZPP"},
    {u"Tatra Banka", u"1100", u"TATRSKBX"},
    {u"Všeobecná úverová banka (SK)", u"0200", u"SUBASKBX"},
    {u"Ľudová banka", u"3100", u"LUBASKBX"},
    {u"Oberbank", u"8040", u"OBKLCZ2X"},
    {u"CitiBank (SK)", u"8130", u"CITISKBA"},
    {u"HVB SK", u"8080", u"BACXSKBA"},
    {u"UniCredit Bank (SK)", u"1111", u"UNCRSKBX"},
    {u"Fio (CZ)", u"2010", u""},
    {u"Dexia Bank (zrušena, nyní Prima Banka)", u"5600", u"KOMASK2X"},
    {u"Waldviertler Sparkasse", u"7940", u"SPWTCZ21"},
    {u"Všeobecná úverová banka (CZ)", u"6700", u"SUBACZPP"},
    {u"HSBC Bank plc", u"8150", u"MIDLCZPP"},
    {u"Sberbank (SK)", u"3100", u"LUBASKBX"},
    {u"mBank", u"6210", u""},
    {u"Evropsko-ruská banka", u"2210", u"FICHCZPP"},
    {u"PPF Banka", u"6000", u"PMBPCZPP"},
    {u"Citfin", u"2060", u"CITFCZPP"},
    {u"Prima banka", u"5600", u"KOMASK2X"},
    {u"Equa Bank", u"6100", u"EQBKCZPP"},
    {u"Credit Suisse (CH)", u"", u"CRESCHXX"},
    {u"UBS (CH)", u"", u"UBSWCHXX"},
    {u"Postfinance (CH)", u"", u"POFICHXX"},
    {u"Kantonal Bank (CH)", u"", u"KBXXCHXX"},
    {u"BTV (AT)", u"", u"BTVAATXX"},
    {u"FIO (SK)", u"8330", u"FIOZSKBA"},
};

// Row 34 took over another bank's BIC on 7 June 2015; a module started earlier shows the old one.
constexpr Integer kRenamedBICRow = 34;
// Days counted from 30 December 1899, with the time of day as the fraction. 42005 is 1 January
// 2015, and 157 days later is 7 June.
constexpr double kRenamedBICDate = 42162;
constinit bool gOldBIC = false;

// Every lookup that reads the table comes through here. Row 59 is the last one accepted; -1 and 60
// raise.
const TBankRow& Row(Integer aRow) {
  if (aRow < 0 || aRow >= BankCount) throw EArgumentOutOfRangeException();
  return kBanks[aRow];
}
}  // namespace

String BankName(Integer aRow) { return Row(aRow).Name; }
String BankCode(Integer aRow) { return Row(aRow).Code; }

String BankBIC(Integer aRow) {
  // Row 34 skips the range check here, which is harmless as it lies inside the table. The table
  // itself holds the new BIC.
  if (aRow == kRenamedBICRow && gOldBIC) return u"SOLACZPP";
  return Row(aRow).BIC;
}

// The clock is read once, so a process running across the change keeps the old BIC until its next
// start. The comparison is strict: 42161.99 still gives the old one, 42162.0 the new one.
void InitializeBankTable() { gOldBIC = Now().Value < kRenamedBICDate; }

void FinalizeBankTable() { gOldBIC = false; }
