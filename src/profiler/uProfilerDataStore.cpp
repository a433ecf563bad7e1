#include "profiler/uProfilerDataStore.h"

#include "profiler/uProfilerFunc.h"
#include "profiler/uWriteBufferedStream.h"
#include "sys/system/Strings.h"

PM_CLASS_IMPL(TPmMethodData)

TPmMethodData::TPmMethodData(const std::vector<String>& ANames, const std::vector<TPmMethodDataValue>& AValues) {
  PM_ASSERT(AValues.size() >= ANames.size(), u"Fewer values than names");
  fValues.reserve(ANames.size());
  for (size_t i = 0; i < ANames.size(); ++i) fValues.push_back(ANames[i] + u"=" + ValueText(AValues[i]));
}

String TPmMethodData::ValueText(const TPmMethodDataValue& AValue) {
  switch (AValue.Kind) {
    case TPmMethodDataValue::mdkInteger:
    case TPmMethodDataValue::mdkInt64:
    case TPmMethodDataValue::mdkBoolean:
      return IntToStr(AValue.Number);
    case TPmMethodDataValue::mdkAnsiChar:
    case TPmMethodDataValue::mdkShortString:
    case TPmMethodDataValue::mdkPAnsiChar:
    case TPmMethodDataValue::mdkAnsiString:
      return AnsiToString(AValue.Ansi);
    case TPmMethodDataValue::mdkUnicodeString:
      return AValue.Text;
  }
  PM_ASSERT(false, IntToStr(static_cast<Integer>(AValue.Kind)));
  return String();
}

const String& TPmMethodData::Line(Integer AIndex) const {
  if (AIndex < 0 || AIndex >= static_cast<Integer>(fValues.size())) RaiseListIndexError(AIndex);
  return fValues[static_cast<size_t>(AIndex)];
}

String TPmMethodData::GetText() {
  String text;
  for (const String& line : fValues) text += line + u"\r\n";
  return text;
}

Integer TPmMethodData::GetCount() { return static_cast<Integer>(fValues.size()); }

String TPmMethodData::GetName(Integer AIndex) {
  const String& line = Line(AIndex);
  size_t eq = line.find(u'=');
  return eq == String::npos ? String() : line.substr(0, eq);
}

String TPmMethodData::GetValue(Integer AIndex) {
  const String& line = Line(AIndex);
  size_t eq = line.find(u'=');
  return eq == String::npos ? String() : line.substr(eq + 1);
}

void TPmMethodData::SaveToStream(TStream* AStream) {
  Byte version = kDataVersion;
  AStream->WriteBuffer(&version, 1);
  Integer n = GetCount();
  AStream->WriteBuffer(&n, sizeof n);
  for (Integer i = 0; i < n; ++i) {
    TStreamHelper::WriteUnicodeString(AStream, GetName(i));
    TStreamHelper::WriteUnicodeString(AStream, GetValue(i));
  }
}

void TPmMethodData::LoadFromStream(TStream* AStream) {
  CFxProfilerFunc::ReadDataVersion(AStream, kDataVersion);
  // A pair is two counts at least.
  Integer n = CFxProfilerFunc::ReadCount(AStream, 8);
  for (Integer i = 0; i < n; ++i) {
    String name = TStreamHelper::ReadUnicodeString(AStream);
    String value = TStreamHelper::ReadUnicodeString(AStream);
    fValues.push_back(name + u"=" + value);
  }
}
