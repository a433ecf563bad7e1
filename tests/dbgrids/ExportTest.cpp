// The spreadsheet export's conversions.
#include <gtest/gtest.h>

#include "dbgrids/uPmDBGridExport.h"
#include "sys/system/Strings.h"

namespace {

// The expected strings take a blank for thousands and a comma for decimals. Optional # decimals
// are dropped, so 0.0#0 gives 0,00; sections after the semicolon are ignored, and an empty format
// becomes @.
TEST(ExportFormatTest, DisplayFormatsBecomeSpreadsheetFormats) {
  const struct {
    const Char* display;
    const char* spreadsheet;
  } cases[] = {
      {u"#,##0.00", "# ##0,00"}, {u"0.000", "0,000"},          {u"0.##", "0"},
      {u"#,##0", "# ##0"},       {u"", "@"},                   {u"#,##0.0#0;(#,##0)", "# ##0,00"},
      {u";", "0"},               {u"text \"x\" .", "0"},       {u"0.0;", "0,0"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(StringToUTF8(iConvertDisplayFormatToExcelFormat(c.display)), c.spreadsheet)
        << StringToUTF8(c.display);
}

}  // namespace
