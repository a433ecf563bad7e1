// A storm of 20,000 messages to the native controls of a shown form (edit, memo, masked edit,
// list box, combo boxes, up-down, progress bar, tab strip, tool bar, buttons, a static), the
// queue pumped and the form painted after every 200: hostile parameters (0, -1, 2^31, 2^32 + 1,
// 2^63, counts past the end, rectangles and sizes anywhere) from a fixed seed, beside the same
// messages with ordinary parameters. No message may leave a later pump or paint slow, so the
// two should cost about the same (a ratio within a few times).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <vector>

#include "BenchMeasurer.h"
#include "common/PeerRatio.h"
#include "sys/os/OsUnits.h"
#include "sys/vcl/VclUnits.h"
#include "sys/vcl/backend/GuiBackend.h"
#include "sys/vcl/ctl/ComCtrls.h"
#include "sys/vcl/ctl/ComCtrlsTabs.h"
#include "sys/vcl/ctl/ComCtrlsToolBar.h"
#include "sys/vcl/ctl/ComCtrlsUpDown.h"
#include "sys/vcl/ctl/Mask.h"
#include "sys/vcl/ctl/StdCtrls.h"
#include "sys/vcl/ctl/StdCtrlsLists.h"
#include "sys/vcl/win/NativeLists.h"
#include "sys/vcl/win/NativeTabs.h"
#include "sys/vcl/win/NativeToolBar.h"
#include "sys/vcl/win/NativeUpDown.h"

namespace {

// Each iteration builds a fresh form of controls, sends it a seeded stream of messages and
// destroys it; only the stream, with its pumps, is timed. A table gives each message the kind of
// its two parameters and the class of control it suits. For every message Send draws a row, a
// fitting control and the values from one generator, whose state Run sets from the seed. Hostile
// and ordinary runs share this path and differ only in the numbers, coordinates and rectangles
// they produce.
constexpr int kStormMessages = 20000;
// Divides the message count evenly: 100 pumps in the loop, the last right after message 20,000.
constexpr int kStormPumpEvery = 200;

// Used on both sides of the match: in a message skAny means every control will do, while a control
// marked skAny receives only the messages meant for every class.
enum TStormKind : uint8_t { skAny, skEdit, skList, skCombo, skProgress, skUpDown, skTab, skToolBar };
// wParam and lParam: a number, a packed point, a text, a rectangle.
enum TStormArg : uint8_t { saNum, saZero, saPoint, saText, saRect };
struct TStormMsg {
  UINT Msg;
  TStormArg W, L;
  TStormKind Kind;  // skAny: every class (numbers below WM_USER pass through the others)
};
// Each kind named here other than skAny needs at least one control in the TStorm constructor, as
// Send picks from the matching ones without checking for none. A parameter that the control reads
// as a pointer must be saText or saRect: saNum would hand it an arbitrary number as an address.
const TStormMsg kStormMsgs[] = {
    {WM_SETTEXT, saZero, saText, skAny}, {WM_KEYDOWN, saNum, saZero, skAny}, {WM_CHAR, saNum, saZero, skAny},
    {WM_LBUTTONDOWN, saZero, saPoint, skAny}, {WM_LBUTTONUP, saZero, saPoint, skAny},
    {WM_MOUSEMOVE, saZero, saPoint, skAny}, {WM_MOUSEWHEEL, saNum, saPoint, skAny}, {WM_HSCROLL, saNum, saZero, skAny},
    {WM_VSCROLL, saNum, saZero, skAny}, {WM_SIZE, saZero, saNum, skAny}, {EM_SETSEL, saNum, saNum, skAny},
    {EM_REPLACESEL, saNum, saText, skAny}, {EM_SETRECT, saZero, saRect, skAny}, {EM_SETMARGINS, saNum, saNum, skAny},
    {EM_LIMITTEXT, saNum, saZero, skAny}, {EM_LINEINDEX, saNum, saZero, skAny}, {EM_LINELENGTH, saNum, saZero, skAny},
    {EM_LINEFROMCHAR, saNum, saZero, skAny}, {EM_CHARFROMPOS, saZero, saPoint, skAny},
    {EM_SCROLLCARET, saZero, saZero, skAny}, {EM_SETPASSWORDCHAR, saNum, saZero, skAny},
    {BM_SETCHECK, saNum, saZero, skAny}, {BM_CLICK, saZero, saZero, skAny}, {LB_ADDSTRING, saZero, saText, skList},
    {LB_INSERTSTRING, saNum, saText, skList}, {LB_DELETESTRING, saNum, saZero, skList},
    {LB_SETSEL, saNum, saNum, skList}, {LB_SETCURSEL, saNum, saZero, skList}, {LB_GETSEL, saNum, saZero, skList},
    {LB_SETTOPINDEX, saNum, saZero, skList}, {LB_SETCARETINDEX, saNum, saZero, skList},
    {LB_SETITEMHEIGHT, saNum, saNum, skList}, {LB_SETHORIZONTALEXTENT, saNum, saZero, skList},
    {LB_GETITEMRECT, saNum, saRect, skList}, {LB_ITEMFROMPOINT, saZero, saPoint, skList},
    {CB_ADDSTRING, saZero, saText, skCombo}, {CB_DELETESTRING, saNum, saZero, skCombo},
    {CB_SETCURSEL, saNum, saZero, skCombo}, {CB_SETDROPPEDWIDTH, saNum, saZero, skCombo},
    {CB_GETDROPPEDCONTROLRECT, saZero, saRect, skCombo}, {CB_SETITEMHEIGHT, saNum, saNum, skCombo},
    {CB_SETMINVISIBLE, saNum, saZero, skCombo}, {CB_SHOWDROPDOWN, saNum, saZero, skCombo},
    {CB_SETEDITSEL, saZero, saNum, skCombo}, {CB_LIMITTEXT, saNum, saZero, skCombo},
    {PBM_SETRANGE32, saNum, saNum, skProgress}, {PBM_SETPOS, saNum, saZero, skProgress},
    {PBM_DELTAPOS, saNum, saZero, skProgress}, {PBM_SETSTEP, saNum, saZero, skProgress},
    {PBM_STEPIT, saZero, saZero, skProgress}, {UDM_SETRANGE32, saNum, saNum, skUpDown},
    {UDM_SETPOS32, saZero, saNum, skUpDown}, {TCM_SETCURSEL, saNum, saZero, skTab},
    {TCM_SETITEMSIZE, saZero, saNum, skTab}, {TCM_SETPADDING, saZero, saNum, skTab},
    {TCM_ADJUSTRECT, saNum, saRect, skTab}, {TCM_GETITEMRECT, saNum, saRect, skTab},
    {TCM_SETMINTABWIDTH, saZero, saNum, skTab}, {TB_SETBUTTONSIZE, saZero, saNum, skToolBar},
    {TB_SETSTATE, saNum, saNum, skToolBar}, {TB_SETHOTITEM, saNum, saZero, skToolBar},
    {TB_GETITEMRECT, saNum, saRect, skToolBar},
};

struct TStormTarget {
  TWinControl* Control;
  TStormKind Kind;
};

// splitmix64: the same storm on every machine.
struct TStormRandom {
  uint64_t State;
  // State moves on by a fixed step and the mixing works on a copy, so a value depends only on the
  // seed and the number of draws before it. Unsigned arithmetic wraps by definition, so the
  // overflow is harmless.
  uint64_t Next() {
    uint64_t z = (State += 0x9E3779B97F4A7C15u);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
    return z ^ (z >> 31);
  }
  // Gives 0 to n - 1 for one draw; n = 0 gives 0 without a draw, which avoids a division by zero.
  uint64_t Below(uint64_t n) { return n ? Next() % n : 0; }
};

class TStorm {
 public:
  explicit TStorm(bool hostile) : fHostile(hostile) {
    // Runs once per process, however many storms are built, and before the first form is created.
    static bool ready = [] {
      InitializeUnitsForProcess({SysSystemUnits(), SysOsUnits(), SysVclUnits()});
      SetGuiBackend(CreateHeadlessBackend());
      return true;
    }();
    (void)ready;
    fOwned = NewOwned<TForm>();
    fForm = fOwned.get();
    fForm->SetBounds(0, 0, 560, 420);
    Add<TEdit>(skEdit, 4, 4, 120, 21);
    Add<TMemo>(skEdit, 130, 4, 150, 80)->SetText(u"first\r\nsecond\r\nthird");
    Add<TMaskEdit>(skEdit, 290, 4, 120, 21)->SetEditMask(u"!99/99/0000;1;_");
    auto* list = Add<TListBox>(skList, 4, 90, 120, 90);
    // LB_SETSEL works only on a multiple-selection list box.
    list->SetMultiSelect(true);
    // The letter serves only to tell the two passes apart: "a" goes to x = 130 as a combo with an
    // edit field, "b" to x = 220 as a pure drop-down list.
    for (const Char* combo : {u"a", u"b"}) {
      auto* c = Add<TComboBox>(skCombo, combo[0] == u'a' ? 130 : 220, 90, 80, 21);
      c->SetStyle(combo[0] == u'a' ? csDropDown : csDropDownList);
    }
    Add<TUpDown>(skUpDown, 4, 190, 17, 21);
    Add<TProgressBar>(skProgress, 30, 190, 150, 17);
    auto* tabs = Add<TTabStrip>(skTab, 190, 190, 200, 60);
    for (const Char* t : {u"General", u"Details", u"More"}) tabs->AddTab(t);
    auto* tools = Add<TToolBar>(skToolBar, 0, 260, 300, 30);
    // Keeps the bar at the bounds given above instead of docked to an edge of the form.
    tools->SetAlign(alNone);
    // One button of each style, so that the tool bar's messages meet all four. The buttons are not
    // targets themselves.
    for (TToolButtonStyle k : {tbsButton, tbsCheck, tbsSeparator, tbsDropDown}) {
      auto* b = New<TToolButton>(fForm);
      b->SetParent(tools);
      b->SetStyle(k);
    }
    Add<TButton>(skAny, 310, 260, 75, 25);
    Add<TCheckBox>(skAny, 390, 260, 90, 20);
    // Showing and pumping here keeps the work of the first display out of the timed run.
    fForm->Show();
    Pump();
  }
  ~TStorm() {
    // Released by hand, since members are destroyed only after this body: the pump must come after
    // the form is gone, to clear what its end left in the queue before another storm is timed.
    fOwned.reset();
    Pump();
  }

  void Run(uint64_t seed) {
    fRandom.State = seed;
    for (int i = 0; i < kStormMessages; ++i) {
      Send();
      if ((i + 1) % kStormPumpEvery == 0) Pump();
    }
    // Finds little to do while the count is a multiple of kStormPumpEvery; otherwise it handles
    // the messages after the last full batch.
    Pump();
  }

 private:
  template <typename T>
  T* Add(TStormKind kind, Integer x, Integer y, Integer w, Integer h) {
    auto* c = New<T>(fForm);
    c->SetParent(fForm);
    c->SetBounds(x, y, w, h);
    fTargets.push_back(TStormTarget{c, kind});
    return c;
  }
  static void Pump() {
    MSG msg;
    // Takes messages for any window of the thread. The cap ends the loop even if a control keeps
    // causing new messages, such as a paint that never validates its window.
    for (int n = 0; n < 100000 && PeekMessage(&msg, 0, 0, 0, PM_REMOVE); ++n) DispatchMessage(&msg);
  }
  uint64_t Number() {
    if (!fHostile) return fRandom.Below(8);
    // Picked for the edges of narrower types: 0x100000001 cut to 32 bits becomes 1, and 0x80008000
    // read as two signed words is -32768 twice.
    static const uint64_t kHostile[] = {0, 1, static_cast<uint64_t>(-1), 0x80000000u, 0x7FFFFFFF, 0x100000001u,
                                        uint64_t{1} << 63, 0xFFFFFFFFu, 0x7FFF7FFF, 0x80008000u, 1000000};
    // One more than the 11 entries: 0 to 10 pick an entry, 11 falls through to a raw 64-bit draw.
    const uint64_t k = fRandom.Below(std::size(kHostile) + 1);
    return k < std::size(kHostile) ? kHostile[k] : fRandom.Next();
  }
  Integer Coord() {
    if (!fHostile) return static_cast<Integer>(fRandom.Below(100));
    // The lowest value is written as a subtraction because the literal 0x80000000 is unsigned and
    // does not fit a signed 32-bit integer.
    static const Integer kCoords[] = {0, -1, 0x7FFFFFFF, -0x7FFFFFFF - 1, 0x40000000, 30000, -30000};
    return kCoords[fRandom.Below(std::size(kCoords))];
  }
  void Send() {
    const TStormMsg& m = kStormMsgs[fRandom.Below(std::size(kStormMsgs))];
    std::vector<TStormTarget> fit;
    for (const TStormTarget& t : fTargets)
      if (m.Kind == skAny || t.Kind == m.Kind) fit.push_back(t);
    const TStormTarget& t = fit[fRandom.Below(fit.size())];
    // Drawn for every message, whether or not it takes a rectangle.
    TRect rect{Coord(), Coord(), Coord(), Coord()};
    // Treats the last two numbers as width and height, so 10, 20, 30, 40 becomes the rectangle 10,
    // 20, 40, 60 and is never inverted. Hostile values stay as drawn, since these sums could
    // overflow.
    if (!fHostile) rect = TRect{rect.Left, rect.Top, rect.Left + rect.Right, rect.Top + rect.Bottom};
    static const Char* const kTexts[] = {u"x", u"two words", u"line\r\nbreak", u"\xD83D\xDE00", u""};
    auto arg = [&](TStormArg a) -> uint64_t {
      switch (a) {
        case saNum: return Number();
        case saPoint:
          return static_cast<uint64_t>(MakeLParam(Coord(), Coord()));
        case saText: return reinterpret_cast<uint64_t>(kTexts[fRandom.Below(std::size(kTexts))]);
        case saRect: return reinterpret_cast<uint64_t>(&rect);
        default: return 0;
      }
    };
    // Two declarators are evaluated in order, so wParam always draws before lParam.
    const uint64_t w = arg(m.W), l = arg(m.L);
    // Must be sent, not posted: lParam may point to the local rect, which is gone once this
    // function returns.
    SendMessage(t.Control->Handle(), m.Msg, static_cast<WPARAM>(w), static_cast<LPARAM>(l));
  }

  bool fHostile;
  TOwned<TForm> fOwned;
  TForm* fForm = nullptr;
  std::vector<TStormTarget> fTargets;
  TStormRandom fRandom{0};
};

void StormRun(benchmark::State& state, bool hostile) {
  const auto measurer = FixedMeasurerWhileBenchmarking();
  const auto seed = static_cast<uint64_t>(state.range(0));
  for (auto _ : state) {
    // A new form each time, because a storm leaves its controls changed (rows added, sizes set)
    // and the next one would start from a different state.
    state.PauseTiming();
    auto storm = std::make_unique<TStorm>(hostile);
    state.ResumeTiming();
    storm->Run(seed);
    state.PauseTiming();
    storm.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kStormMessages);
}

void BM_StormHostile(benchmark::State& state) { StormRun(state, true); }
void BM_StormOrdinary(benchmark::State& state) { StormRun(state, false); }
// The argument is the seed, so each mode runs three different storms.
BENCHMARK(BM_StormHostile)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StormOrdinary)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);
PM_PEER_RATIO(BM_StormHostile, BM_StormOrdinary);

}  // namespace
