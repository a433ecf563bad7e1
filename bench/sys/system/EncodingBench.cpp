// Text conversion of the code pages beside ICU with a converter kept open.
#include <benchmark/benchmark.h>
#include <unicode/ucnv.h>

#include <string>

#include "common/PeerRatio.h"
#include "sys/system/Encoding.h"
#include "sys/system/Strings.h"

namespace {

// Texts every page of the list can write: Czech for the Central European pages.
const char* const kCzech = "Příliš žluťoučký kůň úpěl ďábelské ódy. Objednávka č. 2024/117, částka 1 250,00 Kč; ";
const char* const kAscii = "Payment order 2024/117, amount 1250.00 CZK, account 19-2000145399/0800; ";
const char* const kJapanese = "東京都千代田区 Order 117: 請求書の金額は 1250 円です。";

struct TPage {
  Integer codePage;
  const char* text;
};
// The benchmarks' first argument is an index into this table, so reordering it changes what a
// given argument measures. Each text has to be writable in its page, or the runs would time
// substitution instead of conversion.
const TPage kPages[] = {{1250, kCzech}, {28592, kCzech}, {852, kCzech}, {20127, kAscii}, {932, kJapanese}};

// The short form is the first 24 UTF-16 units. The long form repeats the whole text until it holds
// at least 32768 units and doesn't cut the last repeat: the 72-unit ASCII text is added 456 times,
// giving 32832.
String TextOf(const TPage& page, bool isLong) {
  const String piece = S(page.text);
  if (!isLong) return piece.substr(0, 24);
  String text;
  while (text.size() < 32768) text += piece;
  return text;
}

// Holds one ICU converter open from construction to destruction, so the timed loops pay for
// converting and for the result string, but not for opening.
struct TKeptConverter {
  explicit TKeptConverter(Integer codePage) {
    UErrorCode err = U_ZERO_ERROR;
    c = ucnv_open(TEncoding::ConverterName(codePage).c_str(), &err);
    ucnv_setFallback(c, true);
    // A character the page lacks becomes a single "?" byte.
    ucnv_setSubstChars(c, "?", 1, &err);
  }
  ~TKeptConverter() { ucnv_close(c); }
  std::string FromUnicode(const String& s) const {
    // Sized for the worst case before converting: 24 units at up to 2 bytes each give 24 * 2 + 16
    // = 64 bytes. The resize below then trims to the length ICU returns.
    std::string out(s.size() * static_cast<size_t>(ucnv_getMaxCharSize(c)) + 16, '\0');
    UErrorCode err = U_ZERO_ERROR;
    out.resize(static_cast<size_t>(ucnv_fromUChars(c, out.data(), static_cast<int32_t>(out.size()), s.data(),
                                                   static_cast<int32_t>(s.size()), &err)));
    return out;
  }
  String ToUnicode(const TBytes& b) const {
    // Two units for each input byte plus two spare, so 24 bytes get room for 50 units before the
    // trim.
    String out(b.size() * 2 + 2, u'\0');
    UErrorCode err = U_ZERO_ERROR;
    out.resize(static_cast<size_t>(ucnv_toUChars(c, out.data(), static_cast<int32_t>(out.size()),
                                                 reinterpret_cast<const char*>(b.data()),
                                                 static_cast<int32_t>(b.size()), &err)));
    return out;
  }
  UConverter* c;
};

// range(0): index into kPages; range(1): 0 short text (24 characters), 1 long text (32 K).
void BM_Encode(benchmark::State& state) {
  const TPage& page = kPages[state.range(0)];
  const String text = TextOf(page, state.range(1) != 0);
  // Created outside the loop, as the ICU converter is in the peer, so neither side times its
  // setup.
  TOwned<TEncoding> e(TEncoding::GetEncoding(page.codePage));
  for (auto _ : state) benchmark::DoNotOptimize(e->GetBytes(text));
  // Throughput counts the UTF-16 input at 2 bytes a unit, 48 bytes for the short text, whatever
  // the page writes.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()) * 2);
  state.SetLabel(std::to_string(page.codePage));
}

void BM_EncodeIcu(benchmark::State& state) {
  const TPage& page = kPages[state.range(0)];
  const String text = TextOf(page, state.range(1) != 0);
  TKeptConverter icu(page.codePage);
  for (auto _ : state) benchmark::DoNotOptimize(icu.FromUnicode(text));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()) * 2);
  state.SetLabel(std::to_string(page.codePage));
}

// Both decoding benchmarks take their input from here, so they read identical bytes.
TBytes BytesOf(const TPage& page, bool isLong) {
  TOwned<TEncoding> e(TEncoding::GetEncoding(page.codePage));
  return e->GetBytes(TextOf(page, isLong));
}

void BM_Decode(benchmark::State& state) {
  const TPage& page = kPages[state.range(0)];
  const TBytes bytes = BytesOf(page, state.range(1) != 0);
  TOwned<TEncoding> e(TEncoding::GetEncoding(page.codePage));
  for (auto _ : state) benchmark::DoNotOptimize(e->GetString(bytes));
  // Here the input is the encoded bytes, so these rates are on another scale than the encoding
  // ones.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
  state.SetLabel(std::to_string(page.codePage));
}

void BM_DecodeIcu(benchmark::State& state) {
  const TPage& page = kPages[state.range(0)];
  const TBytes bytes = BytesOf(page, state.range(1) != 0);
  TKeptConverter icu(page.codePage);
  for (auto _ : state) benchmark::DoNotOptimize(icu.ToUnicode(bytes));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
  state.SetLabel(std::to_string(page.codePage));
}

// Five pages in two lengths make ten runs, {0, 0}, {0, 1}, {1, 0} and so on; a page added to the
// table is picked up by itself.
void PagesAndLengths(benchmark::internal::Benchmark* b) {
  for (int64_t p = 0; p < static_cast<int64_t>(std::size(kPages)); ++p) b->Args({p, 0})->Args({p, 1});
}

}  // namespace

BENCHMARK(BM_Encode)->Apply(PagesAndLengths);
BENCHMARK(BM_EncodeIcu)->Apply(PagesAndLengths);
BENCHMARK(BM_Decode)->Apply(PagesAndLengths);
BENCHMARK(BM_DecodeIcu)->Apply(PagesAndLengths);
PM_PEER_RATIO(BM_Encode, BM_EncodeIcu);
PM_PEER_RATIO(BM_Decode, BM_DecodeIcu);
