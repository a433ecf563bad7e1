/*
 * Builds the caption, code, grid, document and state tables of the business classes and hands out
 * references into them. InitializeBusinessEnumerations copies the constant tables below into one
 * TTables object, publishes it through gTables and then has BuildLocalizedClassTables fill in the
 * texts that depend on the localization. The accessors reach the data through Tables(), which
 * asserts that this has happened, and check the index before they return a row. References they
 * return end with FinalizeBusinessEnumerations. ClassTablesGaps walks the finished tables and
 * counts empty texts and null GUIDs.
 */
#include "businessobjects/aClasses.h"

#include <memory>

#include "sys/system/Format.h"
#include "sys/system/ScopeExit.h"
#include "sys/system/Strings.h"

namespace {

// Holds only the caption at ordinal 0 and the array's length. The other elements start empty and
// get their texts from kCaptionTexts or from the localized tables.
struct TArrayDef {
  const char16_t* First;
  Integer Size;
};

// First caption and size of every caption array.
const TArrayDef kCaptionArrays[] = {
    {u"Před datem splatnosti", 2},
    {u"Nepoužít", 3},
    {u"Nepoužít", 3},
    {u"Ne", 3},
    {u"Neúčtovat / Odúčtovat", 3},
    {u"Nezaúčtované doklady, které je možné…", 2},
    {u"neprovádět (zadávat ručně)", 6},
    {u"Bez určení", 4},
    {u"Bez určení", 3},
    {u"Neurčeno", 3},
    {u"Efektivní metoda", 2},
    {u"Neurčeno", 3},
    {u"Roční", 5},
    {u"Řádné", 4},
    {u"Počítané", 2},
    {u"Neurčeno", 5},
    {u"Nezměněn", 6},
    {u"Systémový", 3},
    {u"Na všech typech uzavření", 5},
    {u"Vnitrostátní", 5},
    {u"Nevykazovat", 3},
    {u"Měsíční", 2},
    {u"Definice filtrování a označování v čí…", 7},
    {u"Definice filtrování a označování v čí…", 7},
    {u"Archivní", 3},
    {u"Nezpracovávat", 5},
    {u"Zadávat nepovinně", 3},
    {u"Vidět", 2},
    {u"Nepoužívat", 3},
    {u"Neznámý", 3},
    {u"Neznámý", 5},
    {u"Koncept", 6},
    {u"výchozí", 4},
    {u"Žádné", 7},
    {u"Výchozí", 8},
    {u"MAC síťovou adresou", 2},
    {u"leden", 12},
    {u"Bankovní převod", 11},
    {u"Jednoduchá", 5},
    {u"ks", 2},
    {u"g", 3},
    {u"Určí ovladač", 3},
    {u"měsíční", 5},
    {u"Výchozí", 4},
    {u"Nepovolit", 3},
    {u"ks", 2},
    {u"Příjmy za výrobky, zboží a služby", 5},
    {u"Hlavní činnost", 2},
    {u"V hotovosti", 2},
    {u"Řádný", 3},
    {u"Opravený", 3},
    {u"Nákup materiálu, zboží a služeb", 8},
    {u"Žádná automatická změna", 11},
    {u"Žádná cena", 9},
    {u"Ne", 3},
    {u"Čeká na schválení", 6},
    {u"m", 4},
    {u"ml", 8},
    {u"g", 3},
    {u"V lokální měně", 2},
    {u"položka", 4},
    {u"celé číslo", 5},
    {u"Firmu", 3},
    {u"v přípravě", 3},
    {u"nefakturovat", 4},
    {u"nekontrolovat", 3},
    {u"Ne nikdy", 3},
    {u"Nevyjádřil se", 3},
    {u"Nezpracovávat", 5},
    {u"Nevyplněný", 9},
    {u"ISDOC + přílohy", 6},
    {u"Nepoužít", 4},
    {u"Nepoužít", 2},
    {u"Inteligentní", 5},
    {u"QR výraz", 2},
    {u"Jen pro vás", 3},
    {u"Právnická osoba", 5},
    {u"Nezobrazovat", 2},
    {u"firma", 2},
    {u"firma", 2},
    {u"firma", 2},
    {u"Ostatní", 3},
    {u"neřešeno", 3},
    {u"firma", 3},
    {u"Bez určení", 3},
    {u"Neřešeno", 3},
    {u"Generování", 7},
    {u"Aktualizovat", 4},
    {u"Nelze použít", 4},
    {u"Žádný", 2},
    {u"TXT", 4},
    {u"Nový", 3},
    {u"Řetězec", 10},
    {u"Definovatelný import", 2},
    {u"Přepsat", 3},
    {u"Skutečná hodnota", 2},
    {u"Podrobná", 3},
    {u"Nevyplněno", 3},
    {u"Nedefinováno", 6},
    {u"Přihlášení do API", 2},
    {u"Obecná zpráva", 7},
    {u"Rovnoměrný (lineární) odpis (§31)", 3},
    {u"Lineární odpis", 2},
    {u"Lineární odpis", 2},
    {u"V evidenci", 2},
    {u"Odepisovaný DM", 4},
    {u"Hmotný majetek", 3},
    {u"podle typu rovnoměrného odpisování", 3},
    {u"Dlouhodobý", 2},
    {u"Úplná", 2},
    {u"V přípravě", 3},
    {u"Dlouhodobý i drobný majetek", 3},
    {u"V pořádku", 4},
    {u"Neurčeno", 3},
    {u"Podle umístění", 4},
    {u"nenulovat (§ 22, ods. 12)", 2},
    {u"Zaměstnanci", 2},
    {u"nevyplněno", 3},
    {u"Výživné", 5},
    {u"Dle nastavení v GP", 5},
    {u"Nemoc", 9},
    {u"Nemoc", 9},
    {u"Nezadáno", 5},
    {u"Dovolená", 6},
    {u"Žádost o potvrzení", 2},
    {u"Vlastní firma", 3},
    {u"Nezkontrolováno", 4},
    {u"Ručně zadáno", 3},
    {u"Návštěva lékaře", 12},
    {u"Mzda", 9},
    {u"Plánovaná směna", 3},
    {u"Muž", 2},
    {u"dní", 3},
    {u"dny", 3},
    {u"den", 3},
    {u"Neuvedeno", 7},
    {u"Na poplatníka", 17},
    {u"Dítě", 6},
    {u"Hodinová mzda", 2},
    {u"0 - Neurčený", 5},
    {u"nezadáno", 3},
    {u"Bez součtu", 2},
    {u"Standardní", 3},
    {u"Neprovádí se", 3},
    {u"Použít oba", 4},
    {u"Použít oba", 4},
    {u"Nesleduje se", 3},
    {u"nemoc", 2},
    {u"vypočtený", 6},
    {u"Součty z ML", 3},
    {u"Napočtený", 2},
    {u"Malá organizace", 2},
    {u"Nepočítat nárok z odpracované doby (n…", 2},
    {u"Aktivní mzdové období ( %s )", 6},
    {u"Pojištění", 2},
    {u"Žádná", 3},
    {u"Čerpá pracovní/služební volno", 26},
    {u"Pojištění", 10},
    {u"jednatelů", 3},
    {u"nekrátit", 2},
    {u"N - nepřihlášen", 3},
    {u"Mzdový list souhrnný", 4},
    {u"0 - první pracovní poměr", 10},
    {u"0 - Nevyplnené", 8},
    {u"0 - Nevyplnené", 8},
    {u"Pracovní", 4},
    {u"Smrtelný", 2},
    {u"Neřešeno", 9},
    {u"Zásadní", 5},
    {u"Netestováno", 5},
    {u"Neřešeno", 6},
    {u"Nový", 3},
    {u"Neplánovat", 3},
    {u"Odstávka", 5},
    {u"Standardní kapacita", 4},
    {u"Jen danou pozici", 3},
    {u"Neurčeno", 2},
    {u"Nezjištěno", 6},
    {u"bez určení", 5},
    {u"Plánovaný", 6},
    {u"Nízká", 4},
    {u"Neřešeno", 4},
    {u"Firma; Předmět; Řada", 5},
    {u"Nízká", 4},
    {u"Neřešeno", 4},
    {u"Celé číslo", 4},
    {u"Text", 3},
    {u"E-Mail", 4},
    {u"V přípravě", 3},
    {u"Neřešeno", 3},
    {u"Firma", 4},
    {u"Neosloven", 4},
    {u"Bez kontroly", 3},
    {u"Dokument", 2},
    {u"Přijato", 3},
    {u"g", 3},
    {u"Žádné", 2},
    {u"Příloha", 3},
    {u"Nepřečteno", 3},
    {u"E-mailový účet", 2},
    {u"číslo", 3},
    {u"Skladová pozice", 2},
    {u"Skladová karta", 4},
    {u"Ne", 2},
    {u"Běžná pozice", 3},
    {u"Podle skladu", 2},
    {u"Autobusy", 12},
    {u"vlastní", 7},
    {u"neurčeno", 3},
    {u"tuzemská", 4},
    {u"osobní", 3},
    {u"EuroLimit1", 9},
    {u"RZ deponována", 2},
    {u"Čerpání PHM", 2},
    {u"Bez konfliktu", 6},
    {u"Čerpání PHM", 2},
    {u"Pravidelná", 2},
    {u"Hotově", 4},
    {u"Standardní bilance", 3},
    {u"měsíčně", 5},
    {u"I. kvartál", 4},
    {u"1. pololetí", 2},
    {u"Celé číslo", 5},
    {u"Hodnota", 3},
    {u"Součet", 5},
    {u"Obecný", 5},
    {u"Nekontrolovat", 4},
    {u"Neplánovat", 4},
    {u"Předřadit", 3},
    {u"Soukromá", 3},
    {u"Vše na 1 stroji", 3},
    {u"Připraveno k plánování", 27},
    {u"V pořádku", 3},
    {u"Dodržena", 2},
    {u"Zajištěno", 2},
    {u"SCM", 6},
    {u"Přesun vybraných", 16},
    {u"z číselníku servisovaných předmětů", 4},
    {u"neurčeno", 4},
    {u"jednotlivě", 3},
    {u"neurčeno", 5},
    {u"rozpracován", 4},
    {u"práce", 5},
    {u"k výdeji", 4},
    {u"Jen textové řádky (možnost sumáře)", 3},
    {u"Základní POS kasa", 2},
    {u"K fakturaci", 4},
    {u"Neřešeno", 4},
    {u"Skutečně odpracovaný čas", 4},
    {u"Přítomnost", 3},
    {u"Zadáno", 3},
    {u"Přítomnost", 3},
    {u"Skriptem", 6},
    {u"Žádná", 3},
};

// A row's position is the array's index, so rows must keep the order of the index constants. This
// check notices an added or dropped row, but not two that changed places.
static_assert(std::size(kCaptionArrays) == cCaptionArrayCount);

struct TCodeArrayDef {
  Integer Size;
  // Must not be longer than Size, because the loop that copies the values follows this list alone
  // and does not look at the array's length.
  std::initializer_list<const char16_t*> Values;  // fewer than Size where not supplied
};

// Reached by position, like the caption arrays. The two arrays of 74 run in parallel: the pattern
// at an index belongs to the country at the same index, so both need the same length.
const TCodeArrayDef kCodeArrays[] = {
    {3, {u"OUR", u"BEN", u"SHA"}},
    {2, {u"STD", u"URG"}},
    {4, {u"O", u"N", u"D", u"R"}},
    {4, {u"O", u"N", u"D", u"M"}},
    {2, {u"A", u"D"}},
    {2, {u"SOAP", u"REST"}},
    {6, {u"-", u"IČO", u"DIČ", u"IČ DPH", u"Kód", u"Názov"}},
    {5, {u"EvaluationDate", u"EvaluationFirm_ID", u"EvaluationFirmOffice_ID", u"EvaluationStoreCard_ID",
         u"EvaluationStoreMenuItem_ID"}},
    {5, {u"PO", u"FO", u"OZ", u"OrZ", u"ZZ"}},
    {3, {u"Windows CrLf", u"Mac Cr", u"Unix Lf"}},
    {3, {u"RS256", u"RS384", u"RS512"}},
    {4, {}},  // four packed class identifiers
    {5, {u"SUM", u"AVG", u"MIN", u"MAX", u"COUNT"}},
    {9, {u"01", u"02", u"05", u"06", u"08", u"07", u"CR", u"CP", u"PD"}},
    {74, {
    u"--", u"AL", u"AN", u"AZ", u"BH", u"BE", u"BY", u"BA", u"BR", u"VG", u"BG", u"ME", u"CZ", u"DK", u"DO", u"EE", u"FI", u"FR", u"GI", u"GE", u"GT", u"HR", u"IQ", u"IE", u"IS", u"IT", u"IL", u"JO", u"QA", u"KZ", u"XK", u"CR", u"KW", u"CY", u"LB", u"LI", u"LT", u"LV", u"LU", u"HU", u"MK", u"MT", u"MU", u"MR", u"MD", u"MC", u"DE", u"NL", u"NO", u"PK", u"PS", u"PL", u"PT", u"AT", u"RO", u"GR", u"SV", u"SM", u"SA", u"SC", u"SK", u"SI", u"AE", u"RS", u"LC", u"ST", u"ES", u"SE", u"CH", u"TN", u"TR", u"UA", u"GB", u"TL"
    }},
    {74, {}},  // the patterns go by country below
};
// Guards the number of rows only; their order has to be kept by hand.
static_assert(std::size(kCodeArrays) == cCodeArrayCount);

// Keyed by country code and not by position, so the order here is free and a country can move in
// its list without a change here. A country with no row keeps an empty pattern. A pattern has one
// character for each place of the IBAN, 24 for CZ.
const std::pair<const char16_t*, const char16_t*> kIBANPatterns[] = {
    {u"CZ", u"LLXXBBBBFFFFFFNNNNNNNNNN"}, {u"SK", u"LLXXBBBBFFFFFFNNNNNNNNNN"},
    {u"DE", u"LLXXBBBBBBBBNNNNNNNNNN"},   {u"AT", u"LLXXBBBBBNNNNNNNNNNN"},
    {u"GB", u"LLXXBBBBEEEEEENNNNNNNN"},   {u"NO", u"LLXXBBBBNNNNNNY"},
    {u"PT", u"LL50BBBBEEEENNNNNNNNNNNYY"}, {u"MU", u"LLXXBBBBBBEENNNNNNNNNNNNRRRCCC"},
    {u"LC", u"LLXXBBBBNNNNNNNNNNNNNNNNNNNNNNNN"},
};

// The caption elements beyond the first that are supplied: (array, ordinal, caption).
struct TCaptionText {
  Integer Array;
  // Counted from 0. Ordinal 0 is already set from kCaptionArrays.
  Integer Ordinal;
  const char16_t* Text;
};
// The first month comes from kCaptionArrays, so calendar month m stands at ordinal m - 1 and
// December at 11, the last place in an array of 12. Each ordinal must lie below the array's size,
// since the loop that stores the texts does not check it.
const TCaptionText kCaptionTexts[] = {
    {caMonths, 1, u"únor"},     {caMonths, 2, u"březen"},    {caMonths, 3, u"duben"},
    {caMonths, 4, u"květen"},   {caMonths, 5, u"červen"},    {caMonths, 6, u"červenec"},
    {caMonths, 7, u"srpen"},    {caMonths, 8, u"září"},      {caMonths, 9, u"říjen"},
    {caMonths, 10, u"listopad"}, {caMonths, 11, u"prosinec"},
};

// Names its grid explicitly, so rows may come in any order and need not cover every identifier.
struct TGridRow {
  cGridIdentificator Grid;
  TGUID GridID;
  TGUID BOCLSID;
  const char16_t* Name;
};
const TGridRow kGridRows[] = {
    {gifAccList, "{883A0102-7598-4076-A774-C45E51D8808B}"_guid, "{C813F040-25F9-11D2-9911-00E0ED0111A9}"_guid,
     u"AccList - v jiné záložce než Seznam"},
    {gifFirms, "{28F12B53-411B-4839-BD72-7501C3484118}"_guid, "{C8AE0624-B1B5-11D1-950D-0000E8D78F59}"_guid, u"Firmy"},
    {gifIssuedInvoices, "{308BB69E-CAEC-4C4E-A5DE-5F14860641E7}"_guid, "{7785EFFC-2CC4-4225-A970-03A290F1D1FA}"_guid,
     u"Faktury vydané"},
    {gifDynSite, "{2D7D9A95-69E1-4577-BD7E-470B9DD8B483}"_guid, TGUID{}, u"Seznam"},
    {gifPRFLogs_grdList, "{87C93315-AC53-4BC1-9128-F60218FC2C40}"_guid, "{88FAC37F-0746-41E0-81A6-5F22655E1990}"_guid,
     u"Logy"},
};

// Used in two places that have to agree: as the state class of the store documents and as the
// class of the first row of the state table.
constexpr TGUID cStoreDocumentClass = "{B4A0C362-0F97-11D4-B704-006008ABDC8E}"_guid;
// The store documents come first; their states are the store document's.
constexpr Integer cStoreDocumentClassCount = 15;
// The order matters twice: a position is the index for DocumentClass, and positions 0 to 14, up to
// the caption Záměna příjem, receive the store document's state class. A new store document has to
// go among them and raise cStoreDocumentClassCount.
const char16_t* const kDocumentCaptions[] = {
    u"Příjemka", u"Dodací list", u"Převodka výdej", u"Vratka dodacích listů", u"Převodka příjem",
    u"Inventární přebytek", u"Inventární manko", u"Výdej materiálu do výroby", u"Příjem hotových výrobků",
    u"Vrácení materiálu z výroby", u"Vratka příjemek", u"Přeměna výdej", u"Přeměna příjem", u"Záměna výdej",
    u"Záměna příjem", u"Úkol", u"Objednávka přijatá", u"Objednávka vydaná", u"Požadavek na objednávku vydanou",
    u"Vyskladňovací list", u"Expediční list", u"Rámcová smlouva - prodej", u"Rámcová smlouva - nákup",
};
static_assert(std::size(kDocumentCaptions) == cDocumentClassCount);

// The store document has to stay in the first row, because the loop that builds the states gives
// cStoreDocumentClass to whichever row comes first.
const std::pair<const char16_t*, const char16_t*> kStateClasses[] = {
    {u"Skladový doklad", u""},
    {u"Úkol", u"Systémové stavy nejsou nijak zohledněny v chování systému"},
    {u"Objednávka přijatá", u""},
    {u"Objednávka vydaná", u""},
    {u"Požadavek na objednávku vydanou", u""},
    {u"Rámcová smlouva - prodej", u""},
    {u"Rámcová smlouva - nákup", u""},
};
static_assert(std::size(kStateClasses) == cStateClassCount);

// Everything that is built at run time sits in one object, so that it can be published and dropped
// as a whole.
struct TTables {
  std::vector<TPmCaptions> Captions;
  std::vector<TPmCaptions> Codes;
  TPmCaptions EmploymentDurations, VATRates, IncomeCodes, ExpenseCodes;
  std::vector<TPmGridIdentification> Grids;
  std::vector<TPmDocumentStateClass> Documents;
  std::vector<TPmStateClass> States;
  std::vector<recAssetCardHistFields> AssetHist;
};
// Null before initialization and after finalization, and also after an initialization that raised.
std::unique_ptr<TTables> gTables;

// The common way in for accessors and builders, so that use outside the initialized period ends in
// a message and not in a null dereference.
TTables& Tables() {
  PM_ASSERT(gTables, u"aClasses is not initialized");
  return *gTables;
}

const TPmCaptions& Checked(const std::vector<TPmCaptions>& arrays, Integer index) {
  // The size is cast to the signed type so that a negative index is compared as a negative number.
  // With 3 arrays the indexes 0 to 2 pass, while -1 and 3 raise.
  if (index < 0 || index >= static_cast<Integer>(arrays.size())) RaiseListIndexError(index);
  return arrays[index];
}

// The same range rule as Checked, for tables whose rows are structures.
template <class T>
const T& CheckedRow(const std::vector<T>& rows, Integer index) {
  if (index < 0 || index >= static_cast<Integer>(rows.size())) RaiseListIndexError(index);
  return rows[index];
}

}  // namespace

// Needs gTables to be set already. It assigns whole arrays and appends nothing, so a repeated call
// leaves the same contents, but references to single texts from before it may no longer hold.
void BuildLocalizedClassTables(CFxLocalization::TKind AKind) {
  TTables& t = Tables();
  switch (AKind) {
    // The Slovak and Swiss builds use the Czech tables until their own are supplied.
    case CFxLocalization::lkCzech:
    case CFxLocalization::lkSlovak:
    case CFxLocalization::lkSwitzer: {
      t.EmploymentDurations = {u"nezadáno", u"neurčitou", u"určitou"};
      t.VATRates = {u"Snížená sazba", u"Normální sazba", u"Sazba 1.pásmo",
                    u"Sazba 2.pásmo", u"Sazba 3.pásmo", u"Sazba 4.pásmo"};
      // Replaces the array that initialization created with only its first caption, and takes its
      // length from this list. Hence this has to run after the caption arrays exist.
      t.Captions[caIncomeKinds] = {u"Příjmy za výrobky, zboží a služby", u"Ostatní daněné příjmy", u"Příjem DPH",
                                   u"Vklady podnikatele", u"Ostatní příjmy nepodléhající dani"};
      // Codes and captions are matched by position: code 2 belongs to Příjem DPH. A change to one
      // list needs the same change in the other.
      t.IncomeCodes = {u"0", u"1", u"2", u"3", u"4"};
      t.Captions[caExpenseKinds] = {u"Nákup materiálu, zboží a služeb", u"Mzdy", u"Pojistné", u"Provozní režie",
                                    u"Výdej DPH", u"Výběry podnikatele", u"Nákup dlouhodobého majetku",
                                    u"Ostatní neodečitatelné výdaje"};
      // Eight codes for the eight expense captions above, again matched by position.
      t.ExpenseCodes = {u"0", u"1", u"2", u"3", u"4", u"5", u"6", u"7"};
      return;
    }
  }
  // Reached only by a kind that has no case above, since the handled ones return. The message
  // carries the kind's number.
  AssertFailed(Format(u"Unknown national localization %0:s", {IntToStr(static_cast<Integer>(AKind))}), __FILE__,
               __LINE__);
}

void InitializeBusinessEnumerations() {
  // A second call keeps the present tables, so references already handed out stay good.
  if (gTables) return;
  // The tables grow in a local object first. If anything raises before the hand-over below,
  // gTables is still null and the partial data is freed.
  auto t = std::make_unique<TTables>();
  for (const TArrayDef& a : kCaptionArrays) {
    // Creates all places of the array at once, so the later writes by ordinal find their element.
    // Place 0 is written next, which requires a size of at least 1.
    t->Captions.emplace_back(a.Size);
    t->Captions.back()[0] = a.First;
  }
  // Has to follow the loop above, because it writes into arrays that must exist by then.
  for (const TCaptionText& c : kCaptionTexts) t->Captions[c.Array][c.Ordinal] = c.Text;
  for (const TCodeArrayDef& a : kCodeArrays) {
    t->Codes.emplace_back(a.Size);
    Integer i = 0;
    // Fills from the front and leaves the remaining places empty, so an array with an empty list
    // ends up with its full length but no texts.
    for (const char16_t* v : a.Values) t->Codes.back()[i++] = v;
  }
  // The reference points into Codes and is taken only after the loop has added the last array;
  // growing the vector later could leave it dangling.
  const TPmCaptions& countries = t->Codes[caIBANCountries];
  // Looks up each pattern's country and stores the pattern at the same index. CZ stands at 12 in
  // the country list, so its pattern goes to place 12 of the pattern array.
  for (const auto& [country, pattern] : kIBANPatterns)
    for (size_t i = 0; i < countries.size(); ++i)
      if (countries[i] == country) t->Codes[caIBANPatterns][i] = pattern;
  // Makes a blank row for each identifier first, so that a row's position equals its enumeration
  // value. GridIdentification relies on that when it uses the identifier as an index.
  for (Integer i = 0; i < cGridIdentificatorCount; ++i)
    t->Grids.push_back({static_cast<cGridIdentificator>(i), TGUID{}, TGUID{}, String()});
  // Overwrites the blank rows that have data; the others keep null GUIDs and an empty name.
  for (const TGridRow& r : kGridRows) t->Grids[r.Grid] = {r.Grid, r.GridID, r.BOCLSID, r.Name};
  // The document's own class stays null for each row. Only the state class differs: indexes below
  // 15 get the store document's, and from 15 on, starting with Úkol, it is null.
  for (Integer i = 0; i < cDocumentClassCount; ++i)
    t->Documents.push_back({TGUID{}, kDocumentCaptions[i], i < cStoreDocumentClassCount ? cStoreDocumentClass : TGUID{}});
  // The list is empty only while the first row is being made, so that row alone receives the store
  // document's class.
  for (const auto& [caption, description] : kStateClasses)
    t->States.push_back({t->States.empty() ? cStoreDocumentClass : TGUID{}, caption, description});
  // AssetCardHistField takes the position in this list, 0 to 4, and not the leading number: index
  // 0 gives the row with 203, index 4 the one with 227.
  t->AssetHist = {
      {203, u"AssetLocation_ID", u"Umístění", dtString},
      {204, u"Responsible_ID", u"Odpověd.osoba", dtString},
      {207, u"EvidenceDivision_ID", u"Ev.stř.", dtString},
      {208, u"ExpensesDivision_ID", u"Nákl.stř.", dtString},
      {227, u"AssetType_ID", u"Druh majetku", dtString},
  };
  // Published before the localized part is built, because BuildLocalizedClassTables finds the
  // tables through Tables() and would fail its assertion otherwise.
  gTables = std::move(t);
  // If the localized part raises, the half-filled tables are dropped. Left in place, they would
  // make the next call return at once as if all were done.
  TScopeExit drop([] { gTables.reset(); });
  BuildLocalizedClassTables(CFxLocalization::Kind());
  drop.Dismiss();
}

// Ends the life of every reference the accessors have returned. Calling it again, or without an
// initialization, does nothing, and a later initialization builds the tables anew.
void FinalizeBusinessEnumerations() { gTables.reset(); }

// Returns a reference into the table and makes no copy, as do the accessors below, so callers must
// not keep it past finalization.
const TPmCaptions& CaptionArray(Integer AIndex) { return Checked(Tables().Captions, AIndex); }
const TPmCaptions& CodeArray(Integer AIndex) { return Checked(Tables().Codes, AIndex); }
const TPmCaptions& EmploymentDurationCaptions() { return Tables().EmploymentDurations; }
const TPmCaptions& VATRateCaptions() { return Tables().VATRates; }
const TPmCaptions& IncomeKindCodes() { return Tables().IncomeCodes; }
const TPmCaptions& ExpenseKindCodes() { return Tables().ExpenseCodes; }
// The identifier serves directly as the row index. A value outside the enumeration's range raises
// a list index error.
const TPmGridIdentification& GridIdentification(cGridIdentificator AGrid) { return CheckedRow(Tables().Grids, AGrid); }
const TPmDocumentStateClass& DocumentClass(Integer AIndex) { return CheckedRow(Tables().Documents, AIndex); }
const TPmStateClass& StateClass(Integer AIndex) { return CheckedRow(Tables().States, AIndex); }
const recAssetCardHistFields& AssetCardHistField(Integer AIndex) { return CheckedRow(Tables().AssetHist, AIndex); }

// Tells how much of the tables is still blank. It needs initialized tables, counts afresh on each
// call and changes nothing.
TPmClassTablesGaps ClassTablesGaps() {
  TTables& t = Tables();
  TPmClassTablesGaps gaps;
  auto texts = [&](const std::vector<TPmCaptions>& arrays) {
    // Each empty element adds 1, as the comparison's true counts as one. An array of 3 with only
    // its first caption set adds 2, and the months add none.
    for (const TPmCaptions& a : arrays)
      for (const String& s : a) gaps.EmptyTexts += s.empty();
  };
  // Only the indexed arrays are walked; the four separate lists, such as VATRates, are not part of
  // the count.
  texts(t.Captions);
  texts(t.Codes);
  // Holds only as long as the first country has no pattern. If it were given one, this would make
  // the total one too low.
  --gaps.EmptyTexts;  // the pattern of "--", which is no country, stays empty
  const TGUID null{};
  for (const TPmGridIdentification& g : t.Grids) {
    gaps.EmptyTexts += g.Name.empty();
    // gifDynSite is let off because its row has no business class on purpose of the table above.
    // Any other grid left blank adds two null GUIDs here and one empty text on the line before.
    gaps.NullGUIDs += (g.GridID == null) + (g.BOCLSID == null && g.GridIdentificator != gifDynSite);
  }
  // Each of the 15 store documents adds 1, for its own class, and each of the other 8 adds 2,
  // which makes 31 for the present table.
  for (const TPmDocumentStateClass& d : t.Documents) gaps.NullGUIDs += (d.CLSID == null) + (d.StateCLSID == null);
  for (const TPmStateClass& s : t.States) {
    gaps.EmptyTexts += s.Description.empty();
    // The first state has the store document's class, so the 7 rows add 6.
    gaps.NullGUIDs += s.CLSID == null;
  }
  return gaps;
}
