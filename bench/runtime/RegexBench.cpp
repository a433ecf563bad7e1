// Finding every match, and replacing every match, in a text of 8,000 lines with the
// platform's regular expressions beside bare pcre16 calls (the peer) on the same text,
// pattern and flags (Unicode properties, any line end, no empty match; studied, no JIT).
// Target: finding every match at least 0.8x of bare pcre16. Replacing all is reported:
// the platform compiles the pattern again after each replacement.
#include <benchmark/benchmark.h>
#include <pcre.h>

#include <string>

#include "common/PeerRatio.h"
#include "runtime/RuntimeUnits.h"
#include "runtime/uRegex.h"
#include "sys/os/OsUnits.h"
#include "sys/system/Strings.h"

namespace {

void InitRegexUnitsOnce() {
  InitializeUnitsForProcess({SysSystemUnits(), SysOsUnits(), RuntimeUnits()});
}

constexpr int kLines = 8000;

// Payment lines: a date, texts with Czech letters, an amount.
const String& Text() {
  static const String text = [] {
    String t;
    for (int i = 0; i < kLines; ++i)
      t += IntToStr(2000 + i % 25) + u"-" + IntToStr(10 + i % 3) + u"-" + IntToStr(10 + i % 19) + S(";Platba č. ") +
           IntToStr(100000 + i * 37) + S(";Žluťoučký kůň úpěl ďábelské ódy;") + IntToStr(i * 13 % 100000) +
           u",50 CZK\r\n";
    return t;
  }();
  return text;
}

// 0: a date on every line (8,000 matches); 1: every word (about 90,000 matches).
const char16_t* const kPatterns[] = {u"(\\d{4})-(\\d{2})-(\\d{2})", u"\\w+"};
// Longer than the match, so every replacement moves the rest of the text.
const char16_t* const kReplacement = u"$3. $2. $1";

constexpr int kFlags = PCRE_UCP | PCRE_NEWLINE_ANY;

struct TPeer {
  pcre16* code;
  pcre16_extra* extra;
  int groups;
  explicit TPeer(const char16_t* pattern) {
    const char* error;
    int offset;
    code = pcre16_compile(reinterpret_cast<PCRE_SPTR16>(pattern), kFlags, &error, &offset, nullptr);
    extra = pcre16_study(code, 0, &error);
    pcre16_fullinfo(code, extra, PCRE_INFO_CAPTURECOUNT, &groups);
  }
  ~TPeer() {
    pcre16_free_study(extra);
    pcre16_free(code);
  }
  int Exec(const String& s, int start, int* ov, int n) const {
    return pcre16_exec(code, extra, reinterpret_cast<PCRE_SPTR16>(s.data()), static_cast<int>(s.size()), start,
                       PCRE_NOTEMPTY, ov, n);
  }
};

void BM_RegexFindAll(benchmark::State& state) {
  InitRegexUnitsOnce();
  const String& text = Text();
  Int64 matches = 0;
  for (auto _ : state) {
    TOwned<TPmRegEx> re(New<TPmRegEx>());
    re->SetRegEx(kPatterns[state.range(0)]);
    re->SetSubject(text);
    matches = 0;
    if (re->Match()) do {
        benchmark::DoNotOptimize(re->MatchedExpression());
        ++matches;
      } while (re->MatchAgain());
  }
  state.counters["matches"] = static_cast<double>(matches);
}
BENCHMARK(BM_RegexFindAll)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_Pcre16FindAll(benchmark::State& state) {
  InitRegexUnitsOnce();
  const String& text = Text();
  Int64 matches = 0;
  for (auto _ : state) {
    TPeer re(kPatterns[state.range(0)]);
    std::vector<int> ov(3 * (re.groups + 1));
    matches = 0;
    for (int start = 0; re.Exec(text, start, ov.data(), static_cast<int>(ov.size())) > 0; start = ov[1]) {
      benchmark::DoNotOptimize(text.substr(static_cast<size_t>(ov[0]), static_cast<size_t>(ov[1] - ov[0])));
      ++matches;
    }
  }
  state.counters["matches"] = static_cast<double>(matches);
}
BENCHMARK(BM_Pcre16FindAll)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
PM_PEER_RATIO(BM_RegexFindAll, BM_Pcre16FindAll);

void BM_RegexReplaceAll(benchmark::State& state) {
  InitRegexUnitsOnce();
  for (auto _ : state) {
    String s = Text();
    ZOZRegEx::Replace(s, kPatterns[0], kReplacement);
    benchmark::DoNotOptimize(s);
  }
}
BENCHMARK(BM_RegexReplaceAll)->Unit(benchmark::kMillisecond);

// The same replacement written out by hand: the text between matches, then groups 3, 2, 1.
void BM_Pcre16ReplaceAll(benchmark::State& state) {
  InitRegexUnitsOnce();
  const String& text = Text();
  for (auto _ : state) {
    TPeer re(kPatterns[0]);
    int ov[12];
    String out;
    out.reserve(text.size());
    int last = 0;
    for (int start = 0; re.Exec(text, start, ov, 12) > 0; start = ov[1]) {
      out.append(text, static_cast<size_t>(last), static_cast<size_t>(ov[0] - last));
      for (int g : {3, 2, 1}) {
        out.append(text, static_cast<size_t>(ov[2 * g]), static_cast<size_t>(ov[2 * g + 1] - ov[2 * g]));
        if (g != 1) out += u". ";
      }
      last = ov[1];
    }
    out.append(text, static_cast<size_t>(last));
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(BM_Pcre16ReplaceAll)->Unit(benchmark::kMillisecond);
PM_PEER_RATIO(BM_RegexReplaceAll, BM_Pcre16ReplaceAll);

}  // namespace
