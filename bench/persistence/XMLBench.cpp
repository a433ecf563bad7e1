// XML exchange: loading payment-order-like documents beside a bare expat parse of the
// same bytes and beside pugixml, loading one element with very many attributes, the
// memory of a document of small empty elements, the peak memory of taking a 20 MB order,
// and saving a statement as UTF-16LE.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <map>
#include <string>
#include <vector>
#include <pugixml.hpp>

#include "appservices/AppServicesUnits.h"
#include "common/PeerRatio.h"
#include "common/Resident.h"
#include "persistence/ExpatApi.h"
#include "persistence/PersistenceUnits.h"
#include "persistence/XmlStore.h"
#include "persistence/uXMLDOMDocument.h"
#include "persistence/uXMLTree.h"
#include "runtime/RuntimeUnits.h"
#include "sys/os/OsUnits.h"
#include "sys/system/Streams.h"
#include "sys/system/Strings.h"

namespace {
void InitXMLUnitsOnce() {
  InitializeUnitsForProcess({SysSystemUnits(), SysOsUnits(), RuntimeUnits(), AppServicesUnits(), PersistenceUnits()});
}

// UTF-8 of about aMB megabytes: a header and items with accounts, amounts and Czech texts.
TBytes MakePaymentOrder(size_t aMB) {
  std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<OSTREL-KV-PaymentOrder>\n  <Header>\n"
                  "    <Account>123456789/0800</Account>\n    <Date>20250115</Date>\n  </Header>\n  <Items>\n";
  for (int i = 0; s.size() < aMB * 1000 * 1000; ++i) {
    std::string n = std::to_string(i);
    s += "    <Item id=\"" + n + "\" type=\"payment\">\n      <Account>19-" + n + "/0100</Account>\n"
         "      <Amount>" + n + ".50</Amount>\n      <VariableSymbol>" + n + "</VariableSymbol>\n"
         "      <Text>Úhrada faktury č. " + n + " – příliš žluťoučký kůň &amp; spol.</Text>\n    </Item>\n";
  }
  s += "  </Items>\n</OSTREL-KV-PaymentOrder>\n";
  return TBytes(s.begin(), s.end());
}

const TBytes& PaymentOrder() {
  static const TBytes bytes = MakePaymentOrder(10);
  return bytes;
}

const TBytes& BigPaymentOrder() {
  static const TBytes bytes = MakePaymentOrder(40);
  return bytes;
}

// One element with 100,000 attributes.
const TBytes& ManyAttributes() {
  static const TBytes bytes = [] {
    std::string s = "<PaymentOrder";
    for (int i = 0; i < 100000; ++i) s += " a" + std::to_string(i) + "=\"" + std::to_string(i * 7) + "\"";
    s += "/>";
    return TBytes(s.begin(), s.end());
  }();
  return bytes;
}

// About 20 MB of small empty elements under one root.
const TBytes& SmallElements() {
  static const TBytes bytes = [] {
    std::string s = "<r>";
    while (s.size() < 20 * 1000 * 1000) s += "<e/>";
    s += "</r>";
    return TBytes(s.begin(), s.end());
  }();
  return bytes;
}

// A parse of the bytes fed as the DOM feeds them; with aHandlers, handlers that do
// nothing: what expat itself spends to hand over names, attributes and texts, which any
// DOM on it pays.
void ParseWithExpat(const TBytes& bytes, benchmark::State& state, bool aHandlers) {
  const TPmExpatApi& x = SharedExpatApi();
  XML_Parser p = x.ParserCreate(nullptr);
  if (aHandlers) {
    x.SetElementHandler(p, [](void*, const XML_Char*, const XML_Char**) {}, [](void*, const XML_Char*) {});
    x.SetCharacterDataHandler(p, [](void*, const XML_Char*, int) {});
  }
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

// The DOM's peer for bytes in memory: expat handed the whole buffer in one call, as its users
// parse a document they hold (and as the DOM parses one of up to 16 MiB). The stepped parse
// above stays the tree's peer, which feeds expat in steps too.
void ParseWholeWithExpat(const TBytes& bytes, benchmark::State& state) {
  const TPmExpatApi& x = SharedExpatApi();
  XML_Parser p = x.ParserCreate(nullptr);
  if (x.Parse(p, reinterpret_cast<const char*>(bytes.data()), static_cast<int>(bytes.size()), XML_TRUE) !=
      XML_STATUS_OK)
    state.SkipWithError("parse error");
  x.ParserFree(p);
}

// --- Equal work: every loader's result written out in one form ---
// Each element in document order: "<" name, " " name "=" value per attribute, ">" and its
// own text (its text children joined, blank texts dropped, CR LF as LF).
void AddText(String& out, std::u16string_view text) {
  size_t n = out.size();
  for (char16_t c : text)
    if (c != u'\r') out.push_back(c);
  if (std::all_of(out.begin() + static_cast<ptrdiff_t>(n), out.end(), [](char16_t c) { return c <= u' '; }))
    out.resize(n);
}

// What expat itself hands over: the reference that the bare parse stands for.
String ExpatShape(const TBytes& bytes) {
  const TPmExpatApi& x = SharedExpatApi();
  struct TShape {
    String Out;
    String Text;
    void Flush() {
      AddText(Out, Text);
      Text.clear();
    }
  } shape;
  XML_Parser p = x.ParserCreate(nullptr);
  x.SetUserData(p, &shape);
  x.SetElementHandler(
      p,
      [](void* d, const XML_Char* name, const XML_Char** attrs) {
        auto* s = static_cast<TShape*>(d);
        s->Flush();
        s->Out += u'<';
        s->Out += reinterpret_cast<const char16_t*>(name);
        for (; attrs[0]; attrs += 2) {
          s->Out += u' ';
          s->Out += reinterpret_cast<const char16_t*>(attrs[0]);
          s->Out += u'=';
          s->Out += reinterpret_cast<const char16_t*>(attrs[1]);
        }
        s->Out += u'>';
      },
      [](void* d, const XML_Char*) { static_cast<TShape*>(d)->Flush(); });
  x.SetCharacterDataHandler(p, [](void* d, const XML_Char* t, int n) {
    static_cast<TShape*>(d)->Text.append(reinterpret_cast<const char16_t*>(t), static_cast<size_t>(n));
  });
  void* buf = x.GetBuffer(p, static_cast<int>(bytes.size()));
  if (buf) std::memcpy(buf, bytes.data(), bytes.size());
  bool ok = buf && x.ParseBuffer(p, static_cast<int>(bytes.size()), 1) == XML_STATUS_OK;
  x.ParserFree(p);
  return ok ? shape.Out : String(u"parse error");
}

void DomShape(const TDomNode* e, String& out) {
  out += u'<';
  out += e->NodeName();
  for (Integer i = 0; i < e->AttributeCount(); ++i) {
    out += u' ';
    out += e->Attribute(i)->NodeName();
    out += u'=';
    out += e->Attribute(i)->Value();
  }
  out += u'>';
  String text;
  for (Integer i = 0; i < e->ChildCount(); ++i)
    if (e->Child(i)->NodeType() == ntText) text += e->Child(i)->Value();
  AddText(out, text);
  for (Integer i = 0; i < e->ChildCount(); ++i)
    if (e->Child(i)->NodeType() == ntElement) DomShape(e->Child(i), out);
}

void TreeShape(const TPmXMLElement* e, String& out) {
  out += u'<';
  out += e->Name.View();
  for (const TPmXMLAttribute* a = e->AttribsHead; a; a = a->Next) {
    out += u' ';
    out += a->Name.View();
    out += u'=';
    out += a->Value.View();
  }
  out += u'>';
  AddText(out, e->Text);
  for (const TPmXMLElement* c = e->FirstChild; c; c = c->NextSibling) TreeShape(c, out);
}

void PugiShape(const pugi::xml_node& e, String& out) {
  out += u'<';
  out += UTF8ToString(e.name());
  for (const pugi::xml_attribute& a : e.attributes()) {
    out += u' ';
    out += UTF8ToString(a.name());
    out += u'=';
    out += UTF8ToString(a.value());
  }
  out += u'>';
  std::string text;
  for (const pugi::xml_node& c : e.children())
    if (c.type() == pugi::node_pcdata) text += c.value();
  AddText(out, UTF8ToString(text));
  for (const pugi::xml_node& c : e.children())
    if (c.type() == pugi::node_element) PugiShape(c, out);
}

// Once per benchmark, outside the timing: what that side loads equals what expat hands over.
void CheckShape(benchmark::State& state, const TBytes& bytes, const String& aShape) {
  static std::map<const TBytes*, String> expected;
  auto it = expected.find(&bytes);
  if (it == expected.end()) it = expected.emplace(&bytes, ExpatShape(bytes)).first;
  if (aShape != it->second) state.SkipWithError("the loaded document differs from what expat hands over");
}

void Bare(benchmark::State& state, const TBytes& bytes) {
  InitXMLUnitsOnce();
  for (auto _ : state) ParseWithExpat(bytes, state, false);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}

// The heap and the chunks the documents map for themselves.
size_t HeapInUse() {
  struct mallinfo2 m = mallinfo2();
  return m.uordblks + m.hblkhd + DomMappedBytes();
}

// Loading only: freeing the document is not counted unless aWithFree.
void Document(benchmark::State& state, const TBytes& bytes, bool aWithFree) {
  InitXMLUnitsOnce();
  {
    IPtr<IPmXMLDOMDocument> d = NewXMLDOMDocument();
    d->LoadFromBytes(bytes, true);
    String shape;
    DomShape(dynamic_cast<TPmXMLDOMDocument&>(*d).GetDocumentElement(), shape);
    CheckShape(state, bytes, shape);
  }
  size_t used = 0;
  for (auto _ : state) {
    // mallinfo2 walks the heap's free lists: not part of the load.
    state.PauseTiming();
    size_t before = HeapInUse();
    state.ResumeTiming();
    IPtr<IPmXMLDOMDocument> d = NewXMLDOMDocument();
    d->LoadFromBytes(bytes, true);
    benchmark::DoNotOptimize(d->GetElementCount());
    if (!aWithFree) state.PauseTiming();
    used = HeapInUse() - before;
    d = nullptr;
    if (!aWithFree) state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
  state.counters["heap_per_doc_byte"] = static_cast<double>(used) / static_cast<double>(bytes.size());
}

void Tree(benchmark::State& state, const TBytes& bytes) {
  InitXMLUnitsOnce();
  {
    TOwned<TPmXMLTree> t(New<TPmXMLTree>());
    TOwned<TBytesStream> s(New<TBytesStream>(bytes));
    t->LoadFromStream(s.get(), String());
    String shape;
    TreeShape(t->Bookmark().Element, shape);
    CheckShape(state, bytes, shape);
  }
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

// pugixml parses in place: the copy of the bytes it needs is part of its load.
void Pugi(benchmark::State& state, const TBytes& bytes, bool aWithFree) {
  {
    pugi::xml_document doc;
    doc.load_buffer(bytes.data(), bytes.size());
    String shape;
    PugiShape(doc.document_element(), shape);
    CheckShape(state, bytes, shape);
  }
  for (auto _ : state) {
    auto* doc = new pugi::xml_document;
    pugi::xml_parse_result r = doc->load_buffer(bytes.data(), bytes.size());
    if (!r) state.SkipWithError("parse error");
    benchmark::DoNotOptimize(doc->first_child());
    if (!aWithFree) state.PauseTiming();
    delete doc;
    if (!aWithFree) state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}

// The 10 MB payment order.
void BareExpatParse(benchmark::State& state) { Bare(state, PaymentOrder()); }
void DocumentLoad(benchmark::State& state) { Document(state, PaymentOrder(), false); }
void TreeLoad(benchmark::State& state) { Tree(state, PaymentOrder()); }
void ExpatEmptyHandlers(benchmark::State& state) {
  InitXMLUnitsOnce();
  for (auto _ : state) ParseWithExpat(PaymentOrder(), state, true);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * PaymentOrder().size()));
}
void PugixmlLoad(benchmark::State& state) { Pugi(state, PaymentOrder(), false); }
void BareExpatParseWhole(benchmark::State& state) {
  InitXMLUnitsOnce();
  for (auto _ : state) ParseWholeWithExpat(PaymentOrder(), state);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * PaymentOrder().size()));
}
BENCHMARK(BareExpatParse)->Unit(benchmark::kMillisecond);
BENCHMARK(BareExpatParseWhole)->Unit(benchmark::kMillisecond);
BENCHMARK(ExpatEmptyHandlers)->Unit(benchmark::kMillisecond);
BENCHMARK(DocumentLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(TreeLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(PugixmlLoad)->Unit(benchmark::kMillisecond);
PM_PEER_RATIO(ExpatEmptyHandlers, BareExpatParse);
PM_PEER_RATIO(DocumentLoad, BareExpatParse);
PM_PEER_RATIO(DocumentLoad, BareExpatParseWhole);
PM_PEER_RATIO(TreeLoad, BareExpatParse);
PM_PEER_RATIO(DocumentLoad, PugixmlLoad);

// The DOM's load and expat's one-call parse of the 10 MB order in pairs, one right after
// the other (which goes first alternates): both sides of a pair meet the machine in the
// same state, which drifts over seconds. The counter "ratio" is the median over the pairs
// of expat's time over the DOM's; the time shown is the DOM's.
void DocumentLoadPairedWithExpat(benchmark::State& state) {
  InitXMLUnitsOnce();
  using TClock = std::chrono::steady_clock;
  auto seconds = [](TClock::time_point a, TClock::time_point b) { return std::chrono::duration<double>(b - a).count(); };
  std::vector<double> ratios;
  bool domFirst = false;
  for (auto _ : state) {
    double dom = 0, bare = 0;
    for (int side = 0; side < 2; ++side) {
      if ((side == 0) == domFirst) {
        TClock::time_point t0 = TClock::now();
        IPtr<IPmXMLDOMDocument> d = NewXMLDOMDocument();
        d->LoadFromBytes(PaymentOrder(), true);
        benchmark::DoNotOptimize(d->GetElementCount());
        dom = seconds(t0, TClock::now());
        d = nullptr;  // freeing is not part of the load
      } else {
        TClock::time_point t0 = TClock::now();
        ParseWholeWithExpat(PaymentOrder(), state);
        bare = seconds(t0, TClock::now());
      }
    }
    domFirst = !domFirst;
    state.SetIterationTime(dom);
    ratios.push_back(bare / dom);
  }
  std::sort(ratios.begin(), ratios.end());
  if (!ratios.empty()) state.counters["ratio"] = ratios[ratios.size() / 2];
}
BENCHMARK(DocumentLoadPairedWithExpat)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(60);

// The 40 MB payment order, loaded and freed.
void BareExpatParse40MB(benchmark::State& state) { Bare(state, BigPaymentOrder()); }
void DocumentLoadAndFree40MB(benchmark::State& state) { Document(state, BigPaymentOrder(), true); }
void PugixmlLoadAndFree40MB(benchmark::State& state) { Pugi(state, BigPaymentOrder(), true); }
BENCHMARK(BareExpatParse40MB)->Unit(benchmark::kMillisecond);
BENCHMARK(DocumentLoadAndFree40MB)->Unit(benchmark::kMillisecond);
BENCHMARK(PugixmlLoadAndFree40MB)->Unit(benchmark::kMillisecond);
PM_PEER_RATIO(DocumentLoadAndFree40MB, BareExpatParse40MB);
PM_PEER_RATIO(DocumentLoadAndFree40MB, PugixmlLoadAndFree40MB);

// One element with 100,000 attributes.
void BareExpatManyAttributes(benchmark::State& state) { Bare(state, ManyAttributes()); }
void DocumentManyAttributes(benchmark::State& state) { Document(state, ManyAttributes(), false); }
void TreeManyAttributes(benchmark::State& state) { Tree(state, ManyAttributes()); }
BENCHMARK(BareExpatManyAttributes)->Unit(benchmark::kMillisecond);
BENCHMARK(DocumentManyAttributes)->Unit(benchmark::kMillisecond);
BENCHMARK(TreeManyAttributes)->Unit(benchmark::kMillisecond);
PM_PEER_RATIO(DocumentManyAttributes, BareExpatManyAttributes);
PM_PEER_RATIO(TreeManyAttributes, BareExpatManyAttributes);

// The heap a loaded document of small empty elements takes beside the document's bytes.
void DocumentMemorySmallElements(benchmark::State& state) {
  InitXMLUnitsOnce();
  const TBytes& bytes = SmallElements();
  size_t used = 0, nodes = 0;
  for (auto _ : state) {
    malloc_trim(0);
    size_t before = HeapInUse();
    IPtr<IPmXMLDOMDocument> d = NewXMLDOMDocument();
    d->LoadFromBytes(bytes, true);
    used = HeapInUse() - before;
    nodes = static_cast<size_t>(d->GetElementCount()) + 1;
    d = nullptr;
  }
  state.counters["doc_MB"] = static_cast<double>(bytes.size()) / 1e6;
  state.counters["heap_MB"] = static_cast<double>(used) / 1e6;
  state.counters["heap_per_doc_byte"] = static_cast<double>(used) / static_cast<double>(bytes.size());
  state.counters["bytes_per_node"] = static_cast<double>(used) / static_cast<double>(nodes);
}
BENCHMARK(DocumentMemorySmallElements)->Unit(benchmark::kMillisecond)->Iterations(1);

// The peak memory of taking a 20 MB payment order as the driver takes it (its own copy of the
// host's bytes, then the load), in a child process of its own: the peak resident size over
// the resident size before, against the order's size (target: at most 10x).
void LoadPeak(benchmark::State& state, const TBytes& order) {
  InitXMLUnitsOnce();
  double peak = 0;
  for (auto _ : state) {
    const long long grown = PeakGrowthInChild(
        [&] {
          TBytes copy(order);
          IPtr<IPmXMLDOMDocument> d = NewXMLDOMDocument();
          d->LoadFromBytes(copy, true);
          benchmark::DoNotOptimize(d->GetElementCount());
        },
        // As the process's first document: chunks that earlier loads kept would count before.
        [] { ReleaseXmlStoreReserve(); });
    if (grown < 0) state.SkipWithError("no figure from the child");
    peak = static_cast<double>(grown);
  }
  state.counters["order_MB"] = static_cast<double>(order.size()) / 1e6;
  state.counters["peak_MB"] = peak / 1e6;
  state.counters["peak_per_order_byte"] = peak / static_cast<double>(order.size());
}
void PaymentOrderPeak20MB(benchmark::State& state) { LoadPeak(state, MakePaymentOrder(20)); }
// The worst shape for a DOM: 20 MB of empty elements, five million nodes.
void SmallElementsPeak20MB(benchmark::State& state) { LoadPeak(state, SmallElements()); }
BENCHMARK(PaymentOrderPeak20MB)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(SmallElementsPeak20MB)->Unit(benchmark::kMillisecond)->Iterations(1);

void StatementSaveUtf16(benchmark::State& state) {
  InitXMLUnitsOnce();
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
