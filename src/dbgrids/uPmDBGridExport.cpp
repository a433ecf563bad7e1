#include "dbgrids/uPmDBGridExport.h"

#include <algorithm>

String iConvertDisplayFormatToExcelFormat(const String& ADisplayFormat) {
  if (ADisplayFormat.empty()) return u"@";
  const String part = ADisplayFormat.substr(0, ADisplayFormat.find(u';'));
  String result = part.find(u',') != String::npos ? u"# ##0" : u"0";
  const size_t dot = part.find(u'.');
  if (dot != String::npos) {
    const auto zeros = std::count(part.begin() + static_cast<std::ptrdiff_t>(dot) + 1, part.end(), u'0');
    if (zeros > 0) result += u"," + String(static_cast<size_t>(zeros), u'0');
  }
  return result;
}
