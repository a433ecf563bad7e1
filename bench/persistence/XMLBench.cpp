// XML exchange: loading a payment-order-like document of about 10 MB beside a bare expat
// parse of the same bytes, and saving a statement of the same size as UTF-16LE.
#include <benchmark/benchmark.h>

#include "appservices/AppServicesUnits.h"
#include "persistence/ExpatApi.h"
#include "persistence/PersistenceUnits.h"
#include "persistence/uXMLDOMDocument.h"
#include "persistence/uXMLTree.h"
#include "runtime/RuntimeUnits.h"
#include "sys/os/OsUnits.h"
#include "sys/system/Streams.h"
#include "sys/system/Strings.h"

namespace {
void InitUnitsOnce() {
  InitializeUnitsForProcess({SysSystemUnits(), SysOsUnits(), RuntimeUnits(), AppServicesUnits(), PersistenceUnits()});
}

// About 10 MB of UTF-8: a header and items with accounts, amounts and Czech texts.
const TBytes& PaymentOrder() {
  static const TBytes bytes = [] {
    std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<OSTREL-KV-PaymentOrder>\n  <Header>\n"
                    "    <Account>123456789/0800</Account>\n    <Date>20250115</Date>\n  </Header>\n  <Items>\n";
    for (int i = 0; s.size() < 10 * 1000 * 1000; ++i) {
      std::string n = std::to_string(i);
      s += "    <Item id=\"" + n + "\" type=\"payment\">\n      <Account>19-" + n + "/0100</Account>\n"
           "      <Amount>" + n + ".50</Amount>\n      <VariableSymbol>" + n + "</VariableSymbol>\n"
           "      <Text>Úhrada faktury č. " + n + " – příliš žluťoučký kůň &amp; spol.</Text>\n    </Item>\n";
    }
    s += "  </Items>\n</OSTREL-KV-PaymentOrder>\n";
    return TBytes(s.begin(), s.end());
  }();
  return bytes;
}

void BareExpatParse(benchmark::State& state) {
  InitUnitsOnce();
  const TBytes& bytes = PaymentOrder();
  const TPmExpatApi& x = SharedExpatApi();
  for (auto _ : state) {
    XML_Parser p = x.ParserCreate(nullptr);
    size_t pos = 0;
    constexpr size_t kStep = 262144;
    for (;;) {
      size_t n = std::min(kStep, bytes.size() - pos);
      void* buf = x.GetBuffer(p, static_cast<int>(kStep));
      std::memcpy(buf, bytes.data() + pos, n);
      pos += n;
      if (x.ParseBuffer(p, static_cast<int>(n), n == 0) != XML_STATUS_OK) state.SkipWithError("parse error");
      if (n == 0) break;
    }
    x.ParserFree(p);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BareExpatParse)->Unit(benchmark::kMillisecond);

void DocumentLoad(benchmark::State& state) {
  InitUnitsOnce();
  const TBytes& bytes = PaymentOrder();
  for (auto _ : state) {
    IPtr<IPmXMLDOMDocument> d = NewXMLDOMDocument();
    d->LoadFromBytes(bytes, true);
    benchmark::DoNotOptimize(d->GetElementCount());
    // Freeing the document is not part of the load.
    state.PauseTiming();
    d = nullptr;
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(DocumentLoad)->Unit(benchmark::kMillisecond);

void TreeLoad(benchmark::State& state) {
  InitUnitsOnce();
  const TBytes& bytes = PaymentOrder();
  for (auto _ : state) {
    TOwned<TPmXMLTree> t(New<TPmXMLTree>());
    TOwned<TBytesStream> s(New<TBytesStream>(bytes));
    t->LoadFromStream(s.get(), String());
    benchmark::DoNotOptimize(t->HasChildren());
    state.PauseTiming();
    t.reset();
    s.reset();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(TreeLoad)->Unit(benchmark::kMillisecond);

void StatementSaveUtf16(benchmark::State& state) {
  InitUnitsOnce();
  IPtr<IPmXMLDOMDocument> d = NewXMLDOMDocument();
  d->CreateEmpty(u"OSTREL-KV-BankStatement", String());
  TBytes out;
  // Grown until the UTF-16LE image is about 10 MB.
  for (int i = 0; i < 38000; ++i) {
    String n = IntToStr(i);
    d->CreateChildElement(u"Item");
    d->SetAttributeValue(u"id", n);
    d->AddChildElementWithText(u"Account", u"19-" + n + u"/0100");
    d->AddChildElementWithText(u"Amount", n + u".50");
    d->AddChildElementWithText(u"Text", u"Příchozí platba č. " + n + u" – žluťoučký kůň");
    d->OpenParent();
  }
  for (auto _ : state) {
    d->SaveToBytes(out, 1200);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * out.size()));
  state.counters["MB"] = static_cast<double>(out.size()) / 1e6;
}
BENCHMARK(StatementSaveUtf16)->Unit(benchmark::kMillisecond);
}  // namespace
