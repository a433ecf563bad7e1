// Outside field-class lines, references and object IDs (any UTF-16 code units, the input's
// bytes taken in pairs, lines split at line feeds: the last two are the reference and the
// ID, the others the channel's field-class lines) through the class lookup and the
// reference's element over a one-row data set and an object space of a few stored objects:
// a result, an error result or an exception of ours every time, never anything else.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>

#include "common/FuzzTarget.h"
#include "appservices/AppServicesUnits.h"
#include "appservices/iAppContextGlobal.h"
#include "backend/BackendUnits.h"
#include "common/TestDataSet.h"
#include "controls/ControlsUnits.h"
#include "expressions/LinkedObjects.h"
#include "ReportChannels.h"
#include "expressions/uReportChannelsACe.h"
#include "expressions/xpexpr.h"
#include "persistence/PersistenceUnits.h"
#include "runtime/RuntimeUnits.h"
#include "runtime/iGenericsCollectionsFactory.h"
#include "sys/data/DataUnits.h"
#include "sys/os/OsUnits.h"
#include "sys/vcl/VclUnits.h"

namespace {

void MultiPointCheck(bool ok) {
  if (!ok) __builtin_trap();
}

struct TMultiPointWorld : TFuzzReportChannels {
  TLinkWorld Objects;
  String Channel;
  TMultiPointWorld() {
    Channel = Service->CreateChannel(Objects.Space());
    Objects.Put(u"F000000001", dtString, u"Name")->SetAsString(u"Alfa");
    Objects.Put(u"F000000001", dtInteger, u"Count")->SetAsInteger(4);
    Objects.Put(u"F000000001", dtDateTime, u"When");
    Objects.Put(u"F000000001", dtBytes, u"Raw");
    Objects.Put(u"F000000001", dtString, u"Secret");
    Objects.Put(u"F000000003", dtString, u"Name")->SetAsString(u"Gama");
    Objects.Denied.insert(u"Secret");
    Objects.Invalid.insert(u"F000000003");
    Objects.FailLoad.insert(u"F000000009");
  }
};

}  // namespace

PM_FUZZ_TARGET(fuzz_multipoint_field) {
  InitializeUnitsForProcess({SysSystemUnits(), SysOsUnits(), SysDataUnits(), SysVclUnits(), RuntimeUnits(),
                             AppServicesUnits(), PersistenceUnits(), BackendUnits(), ControlsUnits()});
  static TMultiPointWorld world;
  String text(size / 2, u'\0');
  std::memcpy(text.data(), data, text.size() * 2);
  std::vector<String> lines;
  for (size_t start = 0;;) {
    const size_t end = text.find(u'\n', start);
    lines.push_back(text.substr(start, end == String::npos ? String::npos : end - start));
    if (end == String::npos) break;
    start = end + 1;
  }
  const String oid = lines.back();
  lines.pop_back();
  const String reference = lines.empty() ? String() : lines.back();
  if (!lines.empty()) lines.pop_back();

  TPmReportChannel* channel = world.Service->FindChannel(world.Channel);
  channel->FieldClasses()->Clear();
  for (const String& l : lines) channel->FieldClasses()->Add(l);
  TOwned<TTestDataSet> doc(New<TTestDataSet>());
  doc->SetName(u"DOC");
  doc->AddColumn(u"ID", ftWideString, 40);
  doc->AddColumn(u"FIRM", ftWideString, 40);
  doc->AddRow({Variant(oid), Variant(oid)});
  doc->Open();

  auto sorted = [](const std::function<TXpEvResult()>& AValue) {
    try {
      MultiPointCheck(AValue().Kind <= resError);
    } catch (const Exception&) {
      // What the business object raises, data protection among it, the entry points sort.
    } catch (...) {
      MultiPointCheck(false);
    }
  };
  for (bool prefix : {false, true}) TXpEvElementMultiPointField::FindChannelFieldClass(channel, reference, prefix);
  sorted([&] {
    TXpEvResult r;
    TXpEvElementMultiPointField::ResolveMultiPointValue(channel, r, String(), reference, oid);
    return r;
  });
  IPtr<TXpDataSetList> list = CFxCollectionsFactory<TDataSet*>::NewList();
  list->Add(doc.get());
  TOwned<TXpEvElementMultiPointField> element(
      New<TXpEvElementMultiPointField>(reference, u"DOC", u"FIRM", list, world.Channel));
  for (int i = 0; i < 2; ++i) sorted([&] { return element->Value(nullptr); });
  return 0;
}
