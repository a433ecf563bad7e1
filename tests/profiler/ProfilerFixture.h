// The profiler's stand-ins: an extension that serves as application context, controller
// with areas, profiling handler and event replay (the recording's place), and helpers that
// turn results into comparable text.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "common/FakeProfiler.h"
#include "common/TestSupport.h"
#include "profiler/iProfilerOutput.h"
#include "profiler/uMethodCallData.h"
#include "profiler/uProfilerOutput.h"

namespace proftest {

// A plain area: class and method shown unchanged; "BAD" fails to decode.
class TFakeArea : public TImplements<TInterfacedObject, IPmProfilerArea> {
 public:
  TFakeArea(const String& code, const String& fullName) : Code(code), FullName(fullName) {}
  String GetArea() override { return Code; }
  String DecodeClass(const IPtr<IPmProfilerMathodCallData>& c) override {
    // Only the class fails to decode; DecodeMethod still answers for the same area.
    if (Code == u"BAD") throw EProfiler(u"cannot decode");
    return c->GetClass();
  }
  String DecodeMethod(const IPtr<IPmProfilerMathodCallData>& c) override { return c->GetMethod(); }
  String GetFullAreaName() override { return FullName; }
  void Initialize() override {}
  Integer GetFontColor() override { return 0; }
  Integer GetBackgroundColor() override { return 0xFFFFFF; }
  // Public, so a test can change an area after creating it.
  String Code, FullName;
};

struct TProfEvent {
  char Kind;  // 'E' enter, 'X' exit
  Cardinal Thread;
  // The texts are not copied, so they must outlive the event; string literals do.
  const char* Area;
  const char* Class;
  const char* Method;
  Int64 Counter;
};

// One object plays all the roles, so an interface asked of the context, the controller or the
// handler leads back to the same areas, frequency and events. The recording calls do nothing: what
// gets replayed is the content of Events.
class TFakeProfilerHost
    : public TTestProfilerACeGetters<TImplements<TInterfacedObject, IPmApplicationContext, IPmProfilerACe,
                                                 IPmProfilerACeController, IPmProfilingHandler, IPmExportStatistics>> {
 public:
  // IPmApplicationContext: answers its own interfaces.
  void GetExtension(const TGUID& iid, void** obj) override {
    // An interface the host does not have raises here, while SupportsExtension and QueryExtension
    // report it by their result.
    if (!GetInterface(iid, obj)) RaiseIntfCastError();
  }
  bool SupportsExtension(const TGUID& iid, void** obj) override { return GetInterface(iid, obj); }
  HRESULT QueryExtension(const TGUID& iid, void** obj) override { return GetInterface(iid, obj) ? S_OK : E_NOINTERFACE; }
  void Lock() override {}
  void Unlock() override {}

  // IPmProfilerACeController: the areas; the rest is the recording issue's.
  IPtr<IPmProfilerDataStore> GetDataStore() override { return nullptr; }
  void SetDataStore(const IPtr<IPmProfilerDataStore>&) override {}
  bool GetEnabled() override { return false; }
  // An area registered under a known code replaces the earlier one, and the pointer must not be
  // null.
  void RegisterArea(const IPtr<IPmProfilerArea>& a) override { fAreas[a->GetArea()] = a; }
  IPtr<IPmProfilerArea> FindArea(const String& code) override {
    auto it = fAreas.find(code);
    if (it != fAreas.end()) return it->second;
    // An unknown code gets an area on first request, kept so that later lookups return the same
    // one. "BO" has a full name different from its code, which lets tests see which of the two is
    // shown.
    IPtr<IPmProfilerArea> area(New<TFakeArea>(code, code == u"BO" ? String(u"BusinessObject") : code));
    fAreas[code] = area;
    return area;
  }
  Int64 GetFrequency() override { return Frequency; }
  void SetFrequency(Int64 v) override { Frequency = v; }
  // Time does not pass here; the figures come from the counters in Events.
  Int64 GetPerformanceCounter() override { return 0; }
  void EnterProc(const String&, const String&, const String&, const IPtr<IPmMethodData>&, Int64) override {}
  void ExitProc(const String&, const String&, const String&, const IPtr<IPmMethodData>&, Int64) override {}

  // IPmProfilingHandler
  void Start() override {}
  void Stop() override {}
  void AddEnabledThread(Cardinal) override {}
  void InitOutput(const IPtr<IPmProfilerOutput>& o) override {
    // Takes the frequency as it is at this moment, so a test sets Frequency before it creates an
    // output. The output gets the frequency first and the context, needed for finding areas,
    // second.
    o->Init(Frequency);
    AsIntf<IPmAppContext2>(o)->ConnectToAppContext(IPtr<IPmApplicationContext>(this));
  }
  void ShowForm() override {}

  // IPmExportStatistics: replays Events (one call data per method and thread, as the event
  // store keeps them), then forgets them.
  void ExportStatistics(const IPtr<IPmProfilerOutput>& destination, TPmOutputGroupBy) override {
    IPtr<IPmProfilerOutputExport> out = AsIntf<IPmProfilerOutputExport>(destination);
    // Lives for one replay, so a later replay starts with new call data objects.
    std::map<std::string, IPtr<IPmProfilerMathodCallData>> callData;
    for (const TProfEvent& e : Events) {
      // The thread is part of the key: Open on thread 2 becomes "2|DT|X|Open" and stays apart from
      // the same method on thread 1.
      std::string key = std::to_string(e.Thread) + "|" + e.Area + "|" + e.Class + "|" + e.Method;
      // A reference into the map, so the object made below is stored at once and the next event
      // with this key reuses it.
      IPtr<IPmProfilerMathodCallData>& cd = callData[key];
      if (!cd) cd = IPtr<IPmProfilerMathodCallData>(New<TPmProfilerMathodCallData>(S(e.Area), S(e.Class), S(e.Method), e.Thread));
      // Kinds other than 'E' are replayed as exits.
      if (e.Kind == 'E')
        out->EnterProc(cd, e.Counter, nullptr);
      else
        out->ExitProc(cd, e.Counter, nullptr, 0);
    }
    out->Finish();
    // Comes last, so an output that raises during the replay leaves the events in place.
    Events.clear();
  }

  Int64 Frequency = 1000000;
  std::vector<TProfEvent> Events;

 private:
  std::map<String, IPtr<IPmProfilerArea>> fAreas;
};

// Disposes the outputs it holds when it goes (outputs and entries refer to each other).
struct TOutputs {
  TPmProfileOutputs Levels;
  // Also runs when loading raised and the levels were never filled. A copy would dispose the same
  // outputs a second time, so hand this struct on by reference.
  ~TOutputs() { CFxProfilerOutputStatistic::DisposeOutputs(Levels); }
  // The level must be 0 to 2 and hold an output.
  IPtr<IPmMethodsList> List(size_t level) const { return AsIntf<IPmMethodsList>(Levels[level]); }
};

// A replay of events into a new statistics output at level 0.
inline IPtr<IPmProfilerOutput> Replay(const IPtr<TFakeProfilerHost>& host, std::vector<TProfEvent> events) {
  // Replaces what the host held. After the replay the list is empty, so a test that needs the
  // recording again has to set it again.
  host->Events = std::move(events);
  IPtr<IPmProfilerOutput> output = CFxProfilerOutputStatistic::New(IPtr<IPmProfilingHandler>(host.get()));
  // The host ignores the grouping argument and hands on the events as they are; the output does
  // the grouping.
  host->ExportStatistics(output, ogbAreaClassMethod);
  return output;
}

// "area.class.method@thread n=calls t=total min max own=withoutChildren"; children follow
// in brackets as "method@thread n t".
inline std::string Figures(const IPtr<IPmMethodStatistics>& s, bool withChildren = true) {
  // One call from 0 to 5 without children gives "BO.T.A@0 n=1 t=5 min=5 max=5 own=5". For a child
  // just the method, thread, count and total are printed.
  IPtr<IPmProfilerMathodCallData> c = s->GetMethodCallData();
  std::string r = U8(c->GetArea() + u"." + c->GetClass() + u"." + c->GetMethod()) + "@" + std::to_string(c->GetThreadID()) +
                  " n=" + std::to_string(s->GetNumberOfCalls()) + " t=" + std::to_string(s->GetSpendTime()) +
                  " min=" + std::to_string(s->GetMinCall()) + " max=" + std::to_string(s->GetMaxCall()) +
                  " own=" + std::to_string(s->GetSpendTimeWithoutChildren());
  if (!withChildren) return r;
  IPtr<IPmMethodsList> children = s->GetChildrenCalls();
  if (children->GetCount() > 0) {
    r += " [";
    for (Integer i = 0; i < children->GetCount(); ++i) {
      IPtr<IPmMethodStatistics> ch = children->GetItem(i);
      if (i > 0) r += "; ";
      r += U8(ch->GetMethodCallData()->GetMethod()) + "@" + std::to_string(ch->GetMethodCallData()->GetThreadID()) +
           " n=" + std::to_string(ch->GetNumberOfCalls()) + " t=" + std::to_string(ch->GetSpendTime());
      // Checked while formatting, so a deeper nesting fails the test even though the text has no
      // place for it.
      EXPECT_EQ(ch->GetChildrenCalls()->GetCount(), 0) << "a child entry keeps no children";
    }
    r += "]";
  }
  return r;
}

inline std::vector<std::string> AllFigures(const IPtr<IPmMethodsList>& list) {
  std::vector<std::string> r;
  // Keeps the list's order, so comparing two results compares the order of the entries too.
  for (Integer i = 0; i < list->GetCount(); ++i) r.push_back(Figures(list->GetItem(i)));
  return r;
}

inline std::vector<Byte> Bytes(TStream* s) {
  std::vector<Byte> r(static_cast<size_t>(s->GetSize()));
  // Reads from the start wherever the stream stood, and leaves it at its end.
  s->SetPosition(0);
  // An empty vector may have a null data pointer, so an empty stream is not read at all.
  if (!r.empty()) s->ReadBuffer(r.data(), static_cast<Int64>(r.size()));
  return r;
}

}  // namespace proftest
