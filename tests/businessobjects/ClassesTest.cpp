// The business enumeration tables: sizes and first captions, the supplied elements, the code
// lists, the IBAN structures, the grid, document and asset tables, and what is still missing.
#include <gtest/gtest.h>

#include "businessobjects/aClasses.h"
#include "common/TestSupport.h"

namespace {

TEST(Classes, CaptionArraysHaveTheirSizesFirstCaptionsAndSuppliedElements) {
  const struct {
    Integer Index, Size;
    const char16_t* First;
  } cases[] = {
      {0, 2, u"Před datem splatnosti"}, {6, 6, u"neprovádět (zadávat ručně)"}, {caMonths, 12, u"leden"},
      {37, 11, u"Bankovní převod"},     {182, 5, u"Firma; Předmět; Řada"},     {253, 3, u"Žádná"},
  };
  // The size check is an ASSERT because the next line reads element 0; a failed size stops the
  // test before an empty array could be indexed.
  for (const auto& c : cases) {
    ASSERT_EQ(CaptionArray(c.Index).size(), size_t(c.Size)) << c.Index;
    EXPECT_EQ(CaptionArray(c.Index)[0], c.First) << c.Index;
  }
  // The sum runs over the whole range of indexes, so a caption gained or lost in an array that is
  // not sampled above still moves the total.
  Integer elements = 0;
  for (Integer i = 0; i < cCaptionArrayCount; ++i) {
    EXPECT_FALSE(CaptionArray(i)[0].empty()) << i;
    elements += static_cast<Integer>(CaptionArray(i).size());
  }
  EXPECT_EQ(elements, 1085);
  // Valid indexes end at cCaptionArrayCount - 1, so the count itself is the first value that must
  // raise.
  EXPECT_THROW(CaptionArray(cCaptionArrayCount), EListError);
  // Captions count from zero, so the twelfth month is at 11 and the ninth at 8.
  EXPECT_EQ(CaptionArray(caMonths)[11], u"prosinec");
  EXPECT_EQ(CaptionArray(caMonths)[8], u"září");
  // The tables the localization builds.
  EXPECT_EQ(EmploymentDurationCaptions(), (TPmCaptions{u"nezadáno", u"neurčitou", u"určitou"}));
  ASSERT_EQ(VATRateCaptions().size(), 6u);
  EXPECT_EQ(VATRateCaptions()[5], u"Sazba 4.pásmo");
  EXPECT_EQ(CaptionArray(caIncomeKinds)[4], u"Ostatní příjmy nepodléhající dani");
  // Code "4" holds the same position as the caption just checked at index 4; a code list out of
  // step with its captions would pair them wrongly.
  EXPECT_EQ(IncomeKindCodes(), (TPmCaptions{u"0", u"1", u"2", u"3", u"4"}));
  EXPECT_EQ(CaptionArray(caExpenseKinds).size(), 8u);
  EXPECT_EQ(CaptionArray(caExpenseKinds)[7], u"Ostatní neodečitatelné výdaje");
  EXPECT_EQ(ExpenseKindCodes().back(), u"7");
  // The cast forces in a value the builder must refuse. ADD_FAILURE catches the case where it
  // returns normally, which would otherwise pass unnoticed.
  try {
    BuildLocalizedClassTables(static_cast<CFxLocalization::TKind>(9));
    ADD_FAILURE() << "an unknown localization passed";
  } catch (const EAssertionFailed& e) {
    EXPECT_NE(e.Message().find(u"Unknown national localization 9"), String::npos) << U8(e.Message());
  }
}

TEST(Classes, CodeListsAndIBANStructures) {
  const struct {
    Integer Index;
    TPmCaptions Values;
  } cases[] = {
      {0, {u"OUR", u"BEN", u"SHA"}},
      {6, {u"-", u"IČO", u"DIČ", u"IČ DPH", u"Kód", u"Názov"}},
      {11, {u"", u"", u"", u""}},
      {13, {u"01", u"02", u"05", u"06", u"08", u"07", u"CR", u"CP", u"PD"}},
  };
  // Whole lists are compared, so order counts as well as content. List 11 must hold four empty
  // strings, which is not the same as an empty list.
  for (const auto& c : cases) EXPECT_EQ(CodeArray(c.Index), c.Values) << c.Index;
  const TPmCaptions& countries = CodeArray(caIBANCountries);
  const TPmCaptions& patterns = CodeArray(caIBANPatterns);
  // Both lists need the same length because a country's position is used below to read its
  // pattern.
  ASSERT_EQ(countries.size(), 74u);
  ASSERT_EQ(patterns.size(), 74u);
  EXPECT_EQ(countries[0], u"--");
  EXPECT_EQ(patterns[0], u"");
  EXPECT_EQ(countries[73], u"TL");
  // Returns "?" for a country that is not listed, which keeps it apart from a listed one whose
  // pattern is empty, such as FR.
  auto pattern = [&](const String& country) {
    auto it = std::find(countries.begin(), countries.end(), country);
    return it == countries.end() ? String(u"?") : patterns[it - countries.begin()];
  };
  EXPECT_EQ(pattern(u"CZ"), u"LLXXBBBBFFFFFFNNNNNNNNNN");
  EXPECT_EQ(pattern(u"CZ").size(), 24u);
  EXPECT_EQ(pattern(u"MU").size(), 30u);
  EXPECT_EQ(pattern(u"LC").size(), 32u);
  // The digits 50 stand where the CZ pattern has XX, so a pattern can mix digits with letters.
  EXPECT_EQ(pattern(u"PT"), u"LL50BBBBEEEENNNNNNNNNNNYY");
  EXPECT_EQ(pattern(u"FR"), u"");  // not supplied
}

TEST(Classes, GridDocumentStateAndAssetTables) {
  // A row inserted or dropped in the middle would shift the later ones away from their
  // enumerators, and the stored identificator shows it.
  for (Integer i = 0; i < cGridIdentificatorCount; ++i)
    EXPECT_EQ(GridIdentification(static_cast<cGridIdentificator>(i)).GridIdentificator, i);
  const TPmGridIdentification& firms = GridIdentification(gifFirms);
  EXPECT_EQ(firms.GridID, "{28F12B53-411B-4839-BD72-7501C3484118}"_guid);
  EXPECT_EQ(firms.BOCLSID, "{C8AE0624-B1B5-11D1-950D-0000E8D78F59}"_guid);
  EXPECT_EQ(firms.Name, u"Firmy");
  EXPECT_EQ(GridIdentification(gifDynSite).BOCLSID, TGUID{});
  EXPECT_EQ(GridIdentification(gifDynSite).Name, u"Seznam");
  // Pins an enumerator to its number. The loop above would not notice if the enumeration and the
  // table were renumbered together.
  EXPECT_EQ(GridIdentification(gifUserParamGroups_grdParameters).GridIdentificator, 123);
  EXPECT_EQ(GridIdentification(gifPRFLogs_grdList).Name, u"Logy");

  // One identity is expected in two tables: as the state class of document class 14 and as the
  // class of state row 0, which links the two.
  const TGUID store = "{B4A0C362-0F97-11D4-B704-006008ABDC8E}"_guid;
  EXPECT_EQ(DocumentClass(0).Caption, u"Příjemka");
  EXPECT_EQ(DocumentClass(14).StateCLSID, store);
  EXPECT_EQ(DocumentClass(15).Caption, u"Úkol");
  EXPECT_EQ(DocumentClass(15).StateCLSID, DocumentClass(15).CLSID);
  EXPECT_EQ(DocumentClass(22).Caption, u"Rámcová smlouva - nákup");
  EXPECT_EQ(StateClass(0).CLSID, store);
  EXPECT_EQ(StateClass(1).Description, u"Systémové stavy nejsou nijak zohledněny v chování systému");
  EXPECT_THROW(StateClass(cStateClassCount), EListError);

  EXPECT_EQ(AssetCardHistField(0).FieldCode, 203);
  EXPECT_EQ(AssetCardHistField(1).FieldLabel, u"Odpověd.osoba");
  EXPECT_EQ(AssetCardHistField(4).FieldName, u"AssetType_ID");
  EXPECT_EQ(AssetCardHistField(4).FieldDataType, dtString);
}

// What the tables still lack; a supplied text or identity moves these figures on purpose.
TEST(Classes, MissingDataStaysVisible) {
  // The texts add up as 809 + 4 + 64 + 119 + 6 = 1002, and the GUIDs as 238 + 23 + 8 + 6 = 275.
  // When a figure moves, correct the matching part in the comments below along with the total.
  TPmClassTablesGaps gaps = ClassTablesGaps();
  std::printf("aClasses: %d empty texts, %d null GUIDs\n", gaps.EmptyTexts, gaps.NullGUIDs);
  // Captions 809, the packed class identifiers 4, IBAN patterns 64, grid names 119, state
  // descriptions 6.
  EXPECT_EQ(gaps.EmptyTexts, 1002);
  // Grid identities and classes 238, document classes 23 and the state classes of the eight
  // that are their own, state classes 6.
  EXPECT_EQ(gaps.NullGUIDs, 275);
}

}  // namespace
