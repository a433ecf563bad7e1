// The per-call data of a profiled event: names with values as text, written into the event
// stream as a record of its own.
#pragma once

#include "appservices/iPmProfiler.h"

struct IPmMethodDataInternals : IInterface {
  static constexpr TGUID IID = "{C97EA520-5B30-4EC5-8365-432DD15F2152}"_guid;
};

class TPmMethodData : public TImplements<TInterfacedObject, IPmProfilerStream, IPmMethodDataInternals, IPmMethodData> {
  PM_CLASS(TPmMethodData, TImplements<TInterfacedObject, IPmProfilerStream, IPmMethodDataInternals, IPmMethodData>)
 public:
  static constexpr Byte kDataVersion = 1;
  // One line "name=text" per name, the value at the same position turned into text by its
  // kind; a kind without a text is an assertion naming its number.
  TPmMethodData(const std::vector<String>& ANames, const std::vector<TPmMethodDataValue>& AValues);
  TPmMethodData() = default;

  static String ValueText(const TPmMethodDataValue& AValue);

  String GetText() override;
  Integer GetCount() override;
  String GetName(Integer AIndex) override;
  String GetValue(Integer AIndex) override;
  // Version byte 1, Int32 count, then name and value of each pair as UTF-16 texts.
  void SaveToStream(TStream* AStream) override;
  // Appends the pairs read after those present.
  void LoadFromStream(TStream* AStream) override;

 private:
  const String& Line(Integer AIndex) const;
  std::vector<String> fValues;
};
