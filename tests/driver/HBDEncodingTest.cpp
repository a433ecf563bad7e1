// Bank-file encodings by a driver's settings, and the bank table's dated BIC.
#include <gtest/gtest.h>

#include "common/TestSupport.h"
#include "driver/uBankTable.h"
#include "driver/uHBDEncoding.h"
#include "runtime/iZOZEncoding.h"
#include "sys/system/DateUtils.h"

namespace {

// The accented letters tell the code pages apart: ž is 0x9E in Windows-1250 but 0xBE in ISO
// 8859-2.
const String kText = u"Žluťoučký kůň";

TBytes Utf16(const String& s) { return ZOZEncoding::Convert(s, 1200); }

// supportEncoding has three states: negative leaves the parameter out, 0 stores false and anything
// else stores true.
TOwned<TPmParameters> Settings(std::initializer_list<std::pair<const char16_t*, Integer>> ints, int supportEncoding) {
  TOwned<TPmParameters> p(New<TPmParameters>());
  if (supportEncoding >= 0) p->GetOrCreateParam(dtBoolean, u"SupportEncoding")->SetAsBoolean(supportEncoding != 0);
  for (auto [name, value] : ints) p->GetOrCreateParam(dtInteger, name)->SetAsInteger(value);
  return p;
}

TEST(HBDEncoding, FillListAppendsTheSixCaptions) {
  TOwned<TStringList> list(New<TStringList>());
  list->Add(u"first");
  CFxHBDEncoding::FillList(list.get());
  ASSERT_EQ(list->Count(), 7);
  EXPECT_EQ(U8(list->Text()), "first\r\nWINDOWS_1250\r\nUTF_8\r\nISO_8859_2\r\nCP_852\r\nCP_895\r\nUTF_16\r\n");
}

// The numbers follow the caption order from 0, so 2 is ISO 8859-2 (28592) and 5 is UTF-16 (1200).
// With the SEPA check on, SEPAOrderEncoding 3 gives 852 although ExportEncoding says 5. The value
// 256 + 5 is 261, whose low byte 5 again selects 1200.
TEST(HBDEncoding, PaymentOrderTakesTheEncodingItsSettingsChoose) {
  struct Case {
    const char* name;
    TOwned<TPmParameters> params;
    Integer codePage;
  } cases[] = {
      {"no settings", Settings({}, -1), 1250},
      {"export encoding 5", Settings({{u"ExportEncoding", 5}}, 1), 1200},
      {"export encoding 2", Settings({{u"ExportEncoding", 2}}, 1), 28592},
      {"encoding not supported", Settings({{u"ExportEncoding", 5}}, 0), 1250},
      {"SEPA check alone", Settings({{u"SEPACheckEncoding", 1}}, -1), 65001},
      {"SEPA check, export encoding", Settings({{u"SEPACheckEncoding", 1}, {u"ExportEncoding", 4}}, 1), 895},
      {"SEPA order encoding wins", Settings({{u"SEPACheckEncoding", 1}, {u"SEPAOrderEncoding", 3}, {u"ExportEncoding", 5}}, 1),
       852},
      {"low byte only", Settings({{u"ExportEncoding", 256 + 5}}, 1), 1200},
  };
  for (auto& c : cases) {
    TBytes out = CFxHBDEncoding::PaymentOrderConvertCharSet(Utf16(kText), c.params.get());
    EXPECT_EQ(out, ZOZEncoding::Convert(kText, c.codePage)) << c.name;
  }
  // 9 lies beyond the six encodings 0 to 5 and must raise, not fall back to 1250 as absent
  // settings do.
  auto bad = Settings({{u"ExportEncoding", 9}}, 1);
  EXPECT_THROW(CFxHBDEncoding::PaymentOrderConvertCharSet(Utf16(kText), bad.get()), EArgumentOutOfRangeException);
}

// The last argument is the encoding used when the settings choose none.
TEST(HBDEncoding, StatementIsDecodedToUtf16) {
  auto none = Settings({}, -1);
  TBytes utf16 = Utf16(kText);
  EXPECT_EQ(CFxHBDEncoding::BankStatementConvertCharSet(utf16, none.get(), hbdUTF_16), utf16);
  EXPECT_EQ(CFxHBDEncoding::BankStatementConvertCharSet(ZOZEncoding::Convert(kText, 852), none.get(), hbdCP_852), utf16);
  // The bytes are in 895 while the argument says UTF-16, so the right text proves that
  // ImportEncoding took precedence.
  auto kamenicky = Settings({{u"ImportEncoding", 4}}, 1);
  EXPECT_EQ(CFxHBDEncoding::BankStatementConvertCharSet(ZOZEncoding::Convert(kText, 895), kamenicky.get(), hbdUTF_16),
            utf16);
  // With SupportEncoding false the same ImportEncoding has no effect, and the argument decides
  // again.
  auto ignored = Settings({{u"ImportEncoding", 4}}, 0);
  EXPECT_EQ(CFxHBDEncoding::BankStatementConvertCharSet(utf16, ignored.get(), hbdUTF_16), utf16);
}

TEST(BankTable, RowsAndTheDatedBIC) {
  EXPECT_EQ(U8(BankName(0)), "<Žádná>");
  EXPECT_EQ(U8(BankName(9)) + " " + U8(BankCode(9)) + " " + U8(BankBIC(9)), "ČSOB (CZ) 0300 CEKOCZPP");
  EXPECT_EQ(U8(BankName(13)), "ING Bank (CZ)");
  EXPECT_EQ(U8(BankName(2)), "UniCredit Bank (CZ)");
  EXPECT_EQ(U8(BankName(59)) + " " + U8(BankBIC(59)), "FIO (SK) FIOZSKBA");
  // Valid rows run from 0 to 59, so these are the nearest indexes outside on either side.
  EXPECT_THROW(BankName(60), EArgumentOutOfRangeException);
  EXPECT_THROW(BankBIC(-1), EArgumentOutOfRangeException);

  EXPECT_EQ(U8(BankBIC(34)), "EXPNCZPP");
  // Noon of day 42161 still gives the earlier BIC, and midnight at the start of day 42162 gives
  // the later one. The table is initialized again after each clock change so that the BIC is
  // chosen by the new time.
  TNowSource previous = SetNowSource([] { return TDateTime(42161.5); });
  InitializeBankTable();
  EXPECT_EQ(U8(BankBIC(34)), "SOLACZPP");
  SetNowSource([] { return TDateTime(42162.0); });
  InitializeBankTable();
  EXPECT_EQ(U8(BankBIC(34)), "EXPNCZPP");
  // Only the clock needs restoring, because the last initialization already left row 34 with the
  // BIC it had at the start.
  SetNowSource(previous);
}

}  // namespace
