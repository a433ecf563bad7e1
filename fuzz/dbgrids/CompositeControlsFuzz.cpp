// The composite controls a person reaches, on one shown headless form: a string grid, a draw
// grid, the data-aware grid and the multi-column grid over one in-memory data set (edited,
// emptied, closed and reopened between steps), the script editor in every selection mode and
// with its options on and off, and wrapped labels; now and then a message box shown over them.
// The input picks keys with shift states, typed texts (tabs, CR/LF, pairs, lone halves, marks),
// clicks, drags and wheel turns at any point, resizes, and published properties at their
// extremes, its own and every published one. A press on a header's sizing edge, a title or
// anywhere is held while columns are freed or rebuilt and the capture is taken elsewhere, and
// may never be released. The script editor also gets text without a lone half, then keys,
// typed pairs, clicks, selections, drags (moves and copies) and pastes in any selection mode
// and in overwrite mode, and undos and redos: none may leave a lone half or a caret between
// halves, and a drag or paste in line or column mode joins or splits no line the mode does
// not select (lines go in whole, a column block into the lines at its column).
// Tab and Shift+Tab leave each grid from its ends, mid-append and with its editor open: the
// form's own window never keeps the focus while one of its controls could take it.
// Raised errors are the platform's answer and end only their step; the sanitizers watch the
// memory, and every run ends.
// The multi-column grid's header and the data-aware grid's share enumerator names: the
// multi-column grid is made by its class name and set through its published properties, as a
// form's designer does.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <vector>

#include "appservices/AppServicesUnits.h"
#include "appservices/iAppContextGlobal.h"
#include "appservices/uAppContext.h"
#include "appservices/uInteractiveACe.h"
#include "backend/BackendUnits.h"
#include "businessobjects/BusinessObjectsUnits.h"
#include "common/FuzzKeys.h"
#include "common/FuzzTarget.h"
#include "common/TestDataSet.h"
#include "common/Utf16Text.h"
#include "controls/ControlsUnits.h"
#include "controls/uNCLMessageBox.h"
#include "datasets/DataSetsUnits.h"
#include "dbgrids/DBGridsUnits.h"
#include "dbgrids/uPmDBGrid.h"
#include "editors/EditorsUnits.h"
#include "grids/GridsUnits.h"
#include "grids/uVclGrids.h"
#include "multigrid/MultiGridUnits.h"
#include "persistence/PersistenceUnits.h"
#include "runtime/RuntimeUnits.h"
#include "scripting/ScriptingUnits.h"
#include "scriptingeditor/ScriptingEditorUnits.h"
#include "scriptingeditor/uPmSynEdit.h"
#include "sys/data/DataSource.h"
#include "sys/data/DataUnits.h"
#include "sys/os/OsUnits.h"
#include "sys/vcl/VclUnits.h"
#include "sys/vcl/backend/GuiBackend.h"
#include "sys/vcl/ctl/Clipbrd.h"
#include "sys/vcl/ctl/Input.h"
#include "sys/vcl/ctl/StdCtrls.h"
#include "sys/vcl/gfx/TextMeasure.h"
#include "sys/vcl/packs/PacksUnits.h"
#include "sys/vcl/packs/SynEditTextBuffer.h"
#include "sys/vcl/packs/SynHighlighterPas.h"
#include "sys/system/PropInfo.h"
#include "sys/system/Saturate.h"
#include "sys/system/ScopeExit.h"
#include "sys/vcl/testing/GuiDriver.h"
#include "sys/vcl/win/WinApi.h"

namespace {

constexpr Integer kCcIntMax = std::numeric_limits<Integer>::max();
constexpr Integer kCcIntMin = std::numeric_limits<Integer>::min();

bool CcInit() {
  InitializeUnitsForProcess({SysSystemUnits(), SysOsUnits(), SysDataUnits(), SysVclUnits(), SysVclPacksUnits(),
                             RuntimeUnits(), AppServicesUnits(), PersistenceUnits(), BackendUnits(), ControlsUnits(),
                             BusinessObjectsUnits(), ScriptingUnits(), DataSetsUnits(), EditorsUnits(), GridsUnits(),
                             DBGridsUnits(), MultiGridUnits(), ScriptingEditorUnits()});
  SetGuiBackend(CreateHeadlessBackend());
  // Message times from a clock that stands still, widths by hand: one input, one run.
  static TVirtualClock clock;
  static TFixedTextMeasurer measurer;
  SetTextMeasurer(&measurer);
  // The layers are never finalised in the fuzz program: the context and the services it holds
  // (some of which hold it back once used) stay for the process, reachable from here.
  static auto* context = new IPtr<IPmApplicationContext>(GetGlobalApplicationContext());
  (void)context;
  return true;
}

class TCcRun {
 public:
  TCcRun(const uint8_t* data, size_t size) : in(data, size) {}

  void Run() {
    // The message box asks whether a window may show; the service holds the context, so it
    // is taken back at the end (a registration left for the process would keep both alive).
    auto internals = AsIntf<IPmApplicationContextInternals>(GetGlobalApplicationContext());
    internals->RegisterExtension(IPmInteractiveACe::IID, IPtr<IPmInteractiveACe>(New<TPmInteractiveACe>()).get());
    TScopeExit unregister([&] { internals->UnregisterExtension(IPmInteractiveACe::IID, true); });
    MakeData();
    {
      TOwned<TForm> owned = NewOwned<TForm>();
      form = owned.get();
      form->SetBounds(0, 0, 480, 360);
      Build();
      form->Show();
      driver.PumpUntilIdle();
      for (int step = 0; step < kMaxSteps && in.remaining_bytes() > 0; ++step) Guarded([&] { Step(); });
      driver.PumpUntilIdle();
      Guarded([&] { Paint(form); });
    }
    driver.PumpUntilIdle();
  }

 private:
  static constexpr int kMaxSteps = 60;
  static constexpr int kMaxBoxes = 2;
  static constexpr int kMaxBoxSteps = 12;
  static constexpr size_t kMaxText = 60;
  static constexpr Integer kMaxRows = 40;
  static constexpr size_t kMaxMultiColumns = 8;
  static constexpr Integer kMaxProbe = 600;  // the widest header the pointer is moved along

  FuzzedDataProvider in;
  TGuiDriver driver;
  TOwned<TTestDataSet> ds;
  TOwned<TDataSource> source;
  TForm* form = nullptr;
  TNVclStringGrid* strings = nullptr;
  TNVclDrawGrid* draw = nullptr;
  TPmDBGrid* dbGrid = nullptr;
  TWinControl* multi = nullptr;
  std::vector<TComponent*> multiColumns;
  Integer madeColumns = 0;
  TPmSynEdit* editor = nullptr;
  TSynPasSyn* highlighter = nullptr;
  std::vector<TLabel*> labels;
  std::vector<TControl*> controls;
  int boxes = 0;
  TCustomForm* box = nullptr;  // the message box while its script runs

  // A step's raised error is the platform's answer to what the step asked.
  template <typename F>
  static void Guarded(F&& f) {
    try {
      f();
    } catch (const Exception&) {
    }
  }

  // --- The world ---
  void MakeData() {
    ds.reset(New<TTestDataSet>(nullptr));
    ds->AddColumn(u"Id", ftInteger);
    ds->AddColumn(u"Name", ftWideString, 20);
    ds->AddColumn(u"Amount", ftFloat);
    ds->AddColumn(u"Born", ftDateTime);
    ds->AddColumn(u"Paid", ftBoolean);
    const auto rows = in.ConsumeIntegralInRange<Integer>(0, 6);
    for (Integer i = 1; i <= rows; ++i)
      ds->AddRow({Variant(i), Variant(u"row\t" + IntToStr(i)), Variant(i * 1.5), Variant(TDateTime{36526.0 + i}),
                  Variant(i % 2 == 1)});
    ds->Open();
    source.reset(New<TDataSource>(nullptr));
    source->SetDataSet(ds.get());
  }

  template <typename T>
  T* Add(Integer x, Integer y, Integer w, Integer h) {
    auto* c = New<T>(form);
    c->SetParent(form);
    c->SetBounds(x, y, w, h);
    controls.push_back(c);
    return c;
  }

  void Build() {
    const auto flags = in.ConsumeIntegral<uint32_t>();
    strings = Add<TNVclStringGrid>(4, 4, 150, 90);
    strings->SetOptions(strings->Options() | GridOpt(goEditing) | GridOpt(goColSizing) | GridOpt(goRowSizing) |
                        (flags & 1 ? GridOpt(goRowMoving) | GridOpt(goColMoving) : 0));
    for (Integer c = 0; c < 3; ++c)
      for (Integer r = 0; r < 3; ++r) strings->SetCells(c, r, u"c" + IntToStr(c) + u"\tr" + IntToStr(r));
    draw = Add<TNVclDrawGrid>(160, 4, 150, 90);
    draw->SetOptions(draw->Options() | (flags & 2 ? GridOpt(goRowSelect) : GridOpt(goRangeSelect)));
    dbGrid = Add<TPmDBGrid>(4, 100, 220, 110);
    dbGrid->SetDataSource(source.get());
    if (flags & 4) dbGrid->SetDBOptions(dbGrid->DBOptions() | (1u << dgMultiSelect) | (1u << dgTitleClick));
    multi = static_cast<TWinControl*>(CreateComponent(FindClass(u"TPmMultiGrid"), form));
    multi->SetParent(form);
    multi->SetBounds(230, 100, 240, 110);
    controls.push_back(multi);
    multi->HandleNeeded();
    SetProp(multi, u"DataSource", static_cast<Int64>(reinterpret_cast<intptr_t>(source.get())));
    for (Integer i = 0; i < 5; ++i) AddMultiColumn(u"M" + IntToStr(i), flags & 8 ? i % 2 : 0, i);
    editor = Add<TPmSynEdit>(4, 216, 300, 120);
    highlighter = New<TSynPasSyn>(form);
    if (flags & 16) editor->SetHighlighter(highlighter);
    editor->SetText(u"begin\r\n\tx := 'a\tb';\r\n  { note }\r\nend.");
    editor->SetSelectionMode(static_cast<TSynSelectionMode>((flags >> 5) % 3));
    if (flags & 0x80) editor->SetOptions(editor->Options() | eoScrollPastEol);
    for (Integer i = 0; i < 2; ++i) {
      auto* l = Add<TLabel>(310, 216 + i * 60, 80 + i * 60, 40);
      l->SetAutoSize(i == 0);
      l->SetWordWrap(true);
      l->SetCaption(u"Error:\tsomething went wrong, see the log");
      labels.push_back(l);
    }
  }

  void AddMultiColumn(const String& name, Integer line, Integer order) {
    static const Char* const kFields[] = {u"Id", u"Name", u"Amount", u"Born", u"Paid"};
    TComponent* c = CreateComponent(FindClass(u"TPmMultiGridColumn"), form);
    c->SetName(name);
    SetProp(c, u"Line", line);
    SetProp(c, u"Order", order);
    SetProp(c, u"Width", 50);
    SetStrProp(c, GetPropInfo(c->ClassType(), u"FieldName"), kFields[order % std::size(kFields)]);
    c->SetParentComponent(multi);
    multiColumns.push_back(c);
  }

  static void SetProp(TObject* o, const Char* name, Int64 value) { SetOrdProp(o, GetPropInfo(o->ClassType(), name), value); }

  // --- Values ---
  // 134,217,725 is the most items a grid holds: an index, a place or a size takes it; a count
  // takes one past it (refused) instead. At the limit a grid that keeps its columns' or rows'
  // extents takes 512 MB an array, as documented, which one run cannot hold beside the rest:
  // the run's memory limit is there to find runaways.
  Integer Extreme(Integer small, bool count = false) {
    switch (in.ConsumeIntegralInRange<int>(0, 11)) {
      case 0: return 0;
      case 1: return 1;
      case 2: return -1;
      case 3: return kCcIntMax;
      case 4: return kCcIntMin;
      case 5: return 0x7FFF;
      case 6: return 1 << 20;
      case 7: return count ? kMaxGridItems + 1 : kMaxGridItems;
      default: return in.ConsumeIntegralInRange<Integer>(-2, small);
    }
  }
  Integer Count(Integer small) { return Extreme(small, true); }
  // A size a window may take: the form's own range and a little past it both ways.
  Integer Side() {
    switch (in.ConsumeIntegralInRange<int>(0, 5)) {
      case 0: return 0;
      case 1: return -1;
      case 2: return 1;
      default: return in.ConsumeIntegralInRange<Integer>(-20, 1200);
    }
  }
  // Long runs of one letter only where a text is set whole: typed, each character is a message.
  String Text(bool runs = true) {
    static const Char kUnits[] = {u'a', u'Z', u'7', u' ', u'\r', u'\n', u'\t', 0xD83D, 0xDE00, 0xD800, 0xDFFF,
                                  0x0301, 0x0308, 0x200B, 0x200D, u'(', u'\'', u'{', u'.', u',', u'-', 0x00E9};
    const size_t length = in.ConsumeIntegralInRange<size_t>(0, kMaxText);
    String s;
    for (size_t i = 0; i < length; ++i) {
      const auto k = in.ConsumeIntegralInRange<size_t>(0, std::size(kUnits) + (runs ? 2 : 1));
      if (k == std::size(kUnits)) s += u"\r\n";
      else if (k == std::size(kUnits) + 1) s += u"\U0001F600\u0301";  // a pair with a mark on it
      else if (k > std::size(kUnits) + 1) s += String(in.ConsumeIntegralInRange<size_t>(1, 80), u'W');
      else s += kUnits[k];
    }
    return s;
  }
  TControl* PickControl() {
    if (box && in.ConsumeBool()) {
      std::vector<TControl*> inside;
      Collect(static_cast<TWinControl*>(box), inside);
      if (!inside.empty()) return inside[in.ConsumeIntegralInRange<size_t>(0, inside.size() - 1)];
    }
    return controls[in.ConsumeIntegralInRange<size_t>(0, controls.size() - 1)];
  }
  static void Collect(TWinControl* parent, std::vector<TControl*>& out) {
    for (Integer i = 0; i < parent->ControlCount(); ++i) {
      TControl* c = parent->Controls(i);
      out.push_back(c);
      if (auto* w = dynamic_cast<TWinControl*>(c)) Collect(w, out);
    }
  }
  TPoint PointIn(TControl* c) {
    const Integer w = std::clamp(c->Width(), 0, 4000), h = std::clamp(c->Height(), 0, 4000);
    return TPoint{in.ConsumeIntegralInRange<Integer>(-4, w + 4), in.ConsumeIntegralInRange<Integer>(-4, h + 4)};
  }
  static bool Reachable(TControl* c) { return c->Visible() && c->Parent(); }

  // --- Input through the router ---
  void Key() {
    static const Word kKeys[] = {VK_BACK, VK_TAB,  VK_RETURN, VK_ESCAPE, VK_SPACE, VK_PRIOR, VK_NEXT,     VK_END,
                                 VK_HOME, VK_LEFT, VK_UP,     VK_RIGHT,  VK_DOWN,  VK_INSERT, VK_DELETE,  VK_F2,
                                 VK_F3,   VK_F4,   'A',       'C',       'V',      'X',       'Z',        'Y',
                                 'F',     '0',     VK_ADD,    VK_SUBTRACT, VK_APPS, VK_F9,    VK_MULTIPLY};
    const TFuzzKey k = PickFuzzKey(in, kKeys);
    driver.PressKey(k.Vk, k.Shift);
  }
  void Focus() {
    TControl* c = PickControl();
    if (auto* w = dynamic_cast<TWinControl*>(c); w && Reachable(w) && w->CanFocus()) w->SetFocus();
  }
  void Mouse() {
    TControl* c = PickControl();
    if (!Reachable(c)) return;
    const TPoint p = PointIn(c);
    switch (in.ConsumeIntegralInRange<int>(0, 6)) {
      case 0:
        driver.MouseDown(c, p);
        driver.MouseUp(c, p);
        break;
      case 1: driver.DoubleClick(c); break;
      case 2:
        driver.MouseDown(c, p, mbRight);
        driver.MouseUp(c, p, mbRight);
        break;
      case 3: {  // a press, what happens meanwhile, a release somewhere else
        driver.MouseDown(c, p);
        if (in.ConsumeBool()) Guarded([&] { DataStep(); });
        const TPoint q = PointIn(c);
        driver.MouseMove(c, q);
        driver.MouseUp(c, q);
        break;
      }
      case 4: {
        TControl* to = PickControl();
        if (Reachable(to)) driver.Drag(c, p, to, PointIn(to));
        break;
      }
      case 5: driver.Wheel(c, static_cast<Integer>(in.ConsumeIntegralInRange<int>(-4, 4)) * 120 +
                                  (in.ConsumeBool() ? 0 : in.ConsumeIntegralInRange<Integer>(-119, 119)));
        break;
      default: driver.MouseMove(c, p); break;
    }
  }
  void Resize() {
    if (in.ConsumeIntegralInRange<int>(0, 5) == 0) {
      TCustomForm* f = box ? box : form;
      f->SetBounds(f->Left(), f->Top(), Side(), Side());
      return;
    }
    TControl* c = PickControl();
    c->SetBounds(in.ConsumeIntegralInRange<Integer>(-20, 600), in.ConsumeIntegralInRange<Integer>(-20, 460), Side(),
                 Side());
  }
  void FontSize(TFont* font) {
    static const Integer kSizes[] = {0, 1, -1, 8, 10, 72, 400, -2000, 0x7FFF};
    font->SetSize(kSizes[in.ConsumeIntegralInRange<size_t>(0, std::size(kSizes) - 1)]);
  }
  void Paint(TWinControl* w) {
    if (w->HandleAllocated())
      RedrawWindow(w->Handle(), nullptr, 0, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW | RDW_FRAME);
  }

  // --- Published properties at their extremes ---
  TNVclCustomGrid* PickGrid() {
    switch (in.ConsumeIntegralInRange<int>(0, 2)) {
      case 0: return strings;
      case 1: return draw;
      default: return dbGrid;
    }
  }
  void GridStep() {
    TNVclCustomGrid* g = PickGrid();
    switch (in.ConsumeIntegralInRange<int>(0, 12)) {
      case 0: g->SetGridLineWidth(Extreme(12)); break;
      case 1: g->SetDefaultColWidth(Extreme(200)); break;
      case 2: g->SetDefaultRowHeight(Extreme(80)); break;
      case 3: g->SetColCount(Count(60)); break;
      case 4: g->SetRowCount(Count(60)); break;
      case 5: g->SetFixedCols(Extreme(4)); break;
      case 6: g->SetFixedRows(Extreme(4)); break;
      case 7: g->SetColWidths(Extreme(g->ColCount() + 1), Extreme(200)); break;
      case 8: g->SetRowHeights(Extreme(g->RowCount() + 1), Extreme(80)); break;
      case 9: g->SetOptions(in.ConsumeIntegral<uint32_t>() & ((1u << (goFixedRowDefAlign + 1)) - 1)); break;
      case 10: FontSize(g->Font()); break;
      case 11:
        if (g == strings) strings->SetCells(Extreme(g->ColCount()), Extreme(g->RowCount()), Text());
        else g->SetCol(Extreme(g->ColCount()));
        break;
      default:
        g->SetRow(Extreme(g->RowCount()));
        break;
    }
  }
  void DataGridStep() {
    switch (in.ConsumeIntegralInRange<int>(0, 13)) {
      case 0: dbGrid->SetDBOptions(in.ConsumeIntegral<uint32_t>() & ((1u << (dgDisableSorting + 1)) - 1)); break;
      case 1: dbGrid->SetRowsHeight(Extreme(80)); break;
      case 2: dbGrid->SetTitleButtons(in.ConsumeBool()); break;
      case 3: FontSize(dbGrid->TitleFont()); break;
      case 4: {
        TDBGridColumns* cols = dbGrid->Columns();
        if (cols->Count() > 0)
          cols->Items(in.ConsumeIntegralInRange<Integer>(0, cols->Count() - 1))->SetWidth(Extreme(300));
        break;
      }
      case 5: dbGrid->SetSelectedIndex(Extreme(dbGrid->Columns()->Count())); break;
      case 6: SetProp(multi, u"Options", in.ConsumeIntegral<uint16_t>()); break;
      case 7: SetProp(multi, u"GapSize", Extreme(40)); break;
      case 8: SetProp(multi, u"DefaultLayout", Extreme(3)); break;
      case 9: SetProp(multi, u"ReadOnly", in.ConsumeBool()); break;
      case 10:
        if (TComponent* c = PickMultiColumn()) Published(c);
        break;
      case 11: {  // a column taken away or given back
        if (TComponent* c = PickMultiColumn()) c->SetParentComponent(in.ConsumeBool() ? multi : nullptr);
        break;
      }
      case 12: SetProp(multi, u"DataSource", in.ConsumeBool() ? static_cast<Int64>(reinterpret_cast<intptr_t>(source.get())) : 0); break;
      default: FontSize(multi->Font()); break;
    }
  }

  // A published property of the object (or of a part of it, as its font) at an extreme of its
  // kind; references to other components are left alone.
  void Published(TObject* o, int depth = 0) {
    const std::vector<const TPropInfo*> props = GetPropList(o->ClassType());
    if (props.empty()) return;
    const TPropInfo* p = props[in.ConsumeIntegralInRange<size_t>(0, props.size() - 1)];
    if (!p->PropType) return;
    const bool writable = p->SetOrd || p->SetFloat || p->SetStr || p->SetVariant;
    switch (p->PropType->Kind) {
      case tkInteger:
      case tkInt64:
        // A place or size as a person gives it (a form's own range), any other number at the ends.
        if (writable)
          SetOrdProp(o, p, IsGeometry(p->Name) ? Side() : EndsText(u"Count", p->Name) ? Count(400) : Extreme(400));
        break;
      case tkEnumeration:
        if (writable) SetOrdProp(o, p, in.ConsumeIntegralInRange<Int64>(0, static_cast<Int64>(p->PropType->EnumNames.size()) - 1));
        break;
      case tkSet:
        if (writable) SetOrdProp(o, p, in.ConsumeIntegral<uint32_t>());
        break;
      case tkFloat:
        if (writable) SetFloatProp(o, p, in.ConsumeFloatingPoint<double>());
        break;
      case tkChar:
      case tkWChar:
        if (writable) SetOrdProp(o, p, in.ConsumeIntegral<uint16_t>());
        break;
      case tkString:
      case tkLString:
      case tkWString:
      case tkUString:
        // A name is the component's key in its owner: a few names only, some taken.
        if (writable) SetStrProp(o, p, SameText(p->Name, u"Name") ? String(in.ConsumeBool() ? u"M1" : u"Named") : Text());
        break;
      case tkClass: {
        auto* part = reinterpret_cast<TObject*>(static_cast<intptr_t>(GetOrdProp(o, p)));
        if (part && depth < 2 && !dynamic_cast<TComponent*>(part)) Published(part, depth + 1);
        break;
      }
      default: break;
    }
  }

  static bool IsGeometry(const String& name) {
    for (const Char* g : {u"Left", u"Top", u"Width", u"Height", u"ClientWidth", u"ClientHeight"})
      if (SameText(name, g)) return true;
    return false;
  }

  // --- The data set under the grids ---
  void SetField(TField* f) {
    switch (in.ConsumeIntegralInRange<int>(0, 3)) {
      case 0: f->Clear(); break;
      case 1: f->SetAsInteger(Extreme(100)); break;
      case 2: f->SetAsFloat(in.ConsumeFloatingPoint<double>()); break;
      default: f->SetAsString(Text()); break;
    }
  }
  void DataStep() {
    switch (in.ConsumeIntegralInRange<int>(0, 9)) {
      case 0:
      case 1: {  // an edit or a new row, posted or dropped
        if (!ds->Active()) break;
        if (ds->RecordCount() >= kMaxRows || in.ConsumeBool()) ds->Edit();
        else if (in.ConsumeBool()) ds->Append();
        else ds->Insert();
        const Integer n = ds->Fields()->Count();
        for (int k = in.ConsumeIntegralInRange<int>(0, 3); k > 0 && n > 0; --k)
          SetField(ds->Fields()->Fields(in.ConsumeIntegralInRange<Integer>(0, n - 1)));
        if (in.ConsumeBool()) ds->Post();
        else ds->Cancel();
        break;
      }
      case 2:
        if (ds->Active() && !ds->IsEmpty()) ds->Delete();
        break;
      case 3:  // emptied
        if (ds->Active())
          for (Integer guard = 0; !ds->IsEmpty() && guard <= kMaxRows; ++guard) ds->Delete();
        break;
      case 4: ds->Close(); break;
      case 5: ds->Open(); break;
      case 6:  // a refresh: closed and opened at once
        ds->Close();
        ds->Open();
        break;
      case 7:
        if (ds->Active()) ds->MoveBy(Extreme(5));
        break;
      case 8:
        if (ds->Active()) {
          if (in.ConsumeBool()) ds->First();
          else ds->Last();
        }
        break;
      default:
        if (in.ConsumeBool()) ds->DisableControls();
        else if (ds->ControlsDisabled()) ds->EnableControls();
        break;
    }
  }

  // --- The code editor ---
  void EditorStep() {
    switch (in.ConsumeIntegralInRange<int>(0, 11)) {
      case 0: editor->SetSelectionMode(static_cast<TSynSelectionMode>(in.ConsumeIntegralInRange<int>(0, 2))); break;
      case 1: editor->SetOptions(in.ConsumeIntegral<uint8_t>() & 0x7F); break;
      case 2: editor->SetCaretXY(BufferCoord(Extreme(120), Extreme(editor->Lines()->Count() + 1))); break;
      case 3:
        editor->SetCaretAndSelection(BufferCoord(Extreme(120), Extreme(8)), BufferCoord(Extreme(120), Extreme(8)),
                                     BufferCoord(Extreme(120), Extreme(8)));
        break;
      case 4:
        if (in.ConsumeBool()) editor->Lines()->Clear();
        else editor->SetText(Text());
        break;
      case 5: editor->SetSelText(Text()); break;
      case 6: editor->SetTabWidth(Extreme(16)); break;
      case 7: editor->SetWordWrap(in.ConsumeBool()); break;
      case 8: editor->SetRightEdge(Extreme(120)); break;
      case 9: editor->SetHighlighter(in.ConsumeBool() ? highlighter : nullptr); break;
      case 10: EditorCharsStep(); break;
      default: FontSize(editor->Font()); break;
    }
  }

  // --- The code editor never splits a character ---
  // Text with pairs (one with a mark on it), marks, tabs and line breaks, no lone half.
  String WholeText(size_t most) {
    static const char16_t* const kPieces[] = {u"a", u"Z", u" ", u"\t", u"\r\n", u"(", u"e\u0301", u"\u0308",
                                              u"\U0001F600", u"\U0001F600\u0301", u"\U00010437", u"x_1"};
    String s;
    for (size_t n = in.ConsumeIntegralInRange<size_t>(0, most); n > 0; --n)
      s += kPieces[in.ConsumeIntegralInRange<size_t>(0, std::size(kPieces) - 1)];
    return s;
  }
  [[noreturn]] static void LoneHalf(const char* after, const String& text) {
    std::fprintf(stderr, "code editor: a character split after %s: \"%s\"\n", after, StringToUTF8(text).c_str());
    std::abort();
  }
  void CheckWhole(const char* after) {
    const String text = editor->Text();
    if (HasLoneHalf(text)) LoneHalf(after, text);
    for (const TBufferCoord& p : {editor->CaretXY(), editor->BlockBegin(), editor->BlockEnd()})
      if (p.Line >= 1 && p.Line <= editor->Lines()->Count() &&
          SplitsPair(editor->Lines()->LineRef(p.Line - 1), p.Char - 1))
        LoneHalf(after, u"(a caret or selection end between halves) " + text);
  }
  // --- The code editor keeps the text's shape ---
  // The lines before a drag or paste, the selection mode and its lines (none: 0).
  struct TShape {
    TSynSelectionMode mode = smNormal;
    std::vector<String> lines;
    Integer first = 0, last = 0;
    String selected;
    Integer caretLine = 1;
  };
  TShape ShapeNow() {
    TShape s;
    s.mode = editor->SelectionMode();
    for (Integer i = 0; i < editor->Lines()->Count(); ++i) s.lines.push_back(editor->Lines()->LineRef(i));
    if (editor->SelAvail()) {
      s.first = editor->BlockBegin().Line;
      s.last = editor->BlockEnd().Line;
      s.selected = editor->SelText();
    }
    s.caretLine = editor->CaretY();
    return s;
  }
  std::vector<String> LinesNow() {
    std::vector<String> lines;
    for (Integer i = 0; i < editor->Lines()->Count(); ++i) lines.push_back(editor->Lines()->LineRef(i));
    return lines;
  }
  [[noreturn]] void Misshapen(const char* after) {
    std::fprintf(stderr, "code editor: a line joined or split by %s: \"%s\"\n", after,
                 StringToUTF8(editor->Text()).c_str());
    std::abort();
  }
  // Whole lines as they go in: a final line break ends the last one.
  static std::vector<String> WholeLines(const String& text) {
    std::vector<String> lines = SynSplitLines(text);
    if (lines.size() > 1 && lines.back().empty()) lines.pop_back();
    return lines;
  }
  // now == rest with block inserted before rest[at] (at < 0: before any of them).
  static bool Inserted(const std::vector<String>& now, const std::vector<String>& rest,
                       const std::vector<String>& block, Integer at) {
    if (now.size() != rest.size() + block.size()) return false;
    for (size_t k = 0; k <= rest.size(); ++k) {
      if (at >= 0 && k != static_cast<size_t>(at)) continue;
      if (std::equal(rest.begin(), rest.begin() + static_cast<std::ptrdiff_t>(k), now.begin()) &&
          std::equal(block.begin(), block.end(), now.begin() + static_cast<std::ptrdiff_t>(k)) &&
          std::equal(rest.begin() + static_cast<std::ptrdiff_t>(k), rest.end(),
                     now.begin() + static_cast<std::ptrdiff_t>(k + block.size())))
        return true;
    }
    return false;
  }
  // A column block's pieces went into the lines from line k on (1-based) at one column: the
  // lines added past the end are blanks and the piece, the lines neither selected (when
  // taken out) nor written to are as they were.
  static bool ColumnInserted(const std::vector<String>& now, const TShape& before,
                             const std::vector<String>& pieces, Integer k, bool removed) {
    const Integer n = static_cast<Integer>(before.lines.size()), m = static_cast<Integer>(pieces.size());
    if (static_cast<Integer>(now.size()) != std::max(n, k - 1 + m)) return false;
    for (Integer i = 1; i <= static_cast<Integer>(now.size()); ++i) {
      const String& line = now[static_cast<size_t>(i - 1)];
      if (i >= k && i < k + m) {
        const String& piece = pieces[static_cast<size_t>(i - k)];
        if (line.find(piece) == String::npos) return false;
        if (i > n && line.find_first_not_of(u' ') < line.size() - piece.size()) return false;
      } else if (!(removed && i >= before.first && i <= before.last)) {
        if (line != before.lines[static_cast<size_t>(i - 1)]) return false;
      }
    }
    return true;
  }
  void CheckDragShape(const TShape& before, bool copy) {
    const std::vector<String> now = LinesNow();
    if (before.first == 0 || now == before.lines) return;  // nothing dragged, or dropped on itself
    const auto from = before.lines.begin() + before.first - 1, to = before.lines.begin() + before.last;
    if (before.mode == smLine) {
      const std::vector<String> block(from, to);
      std::vector<String> rest = before.lines;
      if (!copy) rest.erase(rest.begin() + before.first - 1, rest.begin() + before.last);
      if (!Inserted(now, rest, block, -1)) Misshapen("a line drag");
    } else if (before.mode == smColumn) {
      const std::vector<String> pieces = SynSplitLines(before.selected);
      bool ok = false;
      for (Integer k = 1; k <= std::max<Integer>(1, static_cast<Integer>(before.lines.size())) && !ok; ++k)
        ok = ColumnInserted(now, before, pieces, k, !copy);
      if (!ok) Misshapen("a column drag");
    }
  }
  void CheckPasteShape(const TShape& before, const String& clip) {
    const std::vector<String> now = LinesNow();
    if (clip.empty() || now == before.lines) return;  // nothing to paste, or read-only
    if (before.mode == smLine) {
      std::vector<String> rest = before.lines;
      if (before.first) rest.erase(rest.begin() + before.first - 1, rest.begin() + before.last);
      if (!Inserted(now, rest, WholeLines(clip), (before.first ? before.first : before.caretLine) - 1))
        Misshapen("a line paste");
    } else if (before.mode == smColumn) {
      if (!ColumnInserted(now, before, SynSplitLines(clip), before.first ? before.first : before.caretLine,
                          before.first != 0))
        Misshapen("a column paste");
    }
  }
  // A client point on a character of the editor's text (or anywhere in it).
  TPoint EditorPoint(const TBufferCoord& p) {
    if (in.ConsumeBool()) return PointIn(editor);
    const TPoint at = editor->RowColumnToPixels(editor->BufferToDisplayPos(p));
    return TPoint{SatAdd(at.X, in.ConsumeIntegralInRange<Integer>(0, 13)), SatAdd(at.Y, 4)};
  }
  TBufferCoord AnyPosition() {
    return BufferCoord(in.ConsumeIntegralInRange<Integer>(1, 16),
                       in.ConsumeIntegralInRange<Integer>(1, std::max<Integer>(1, editor->Lines()->Count())));
  }
  void EditorCharsStep() {
    if (!Reachable(editor) || !editor->CanFocus()) return;
    editor->SetFocus();
    editor->SetSelectionMode(static_cast<TSynSelectionMode>(in.ConsumeIntegralInRange<int>(0, 2)));
    editor->SetInsertMode(in.ConsumeBool());
    editor->SetText(WholeText(30));  // the undo list starts afresh with it
    Clipboard()->SetAsText(WholeText(6));
    driver.PumpUntilIdle();
    static const Word kEditKeys[] = {VK_LEFT, VK_RIGHT, VK_UP,     VK_DOWN, VK_HOME, VK_END, VK_BACK, VK_DELETE,
                                     VK_RETURN, VK_TAB, VK_INSERT, 'T',     'N',     'Y',    'X',     'V',
                                     'Z',     'A',      'C'};
    for (int k = in.ConsumeIntegralInRange<int>(1, 12); k > 0 && in.remaining_bytes() > 0; --k) {
      if (!Reachable(editor)) return;
      const char* what = "a key";
      switch (in.ConsumeIntegralInRange<int>(0, 7)) {
        case 0:
        case 1: {
          const TFuzzKey key = PickFuzzKey(in, kEditKeys);
          driver.PressKey(key.Vk, key.Shift);
          break;
        }
        case 2:
          what = "typing";
          driver.TypeText(WholeText(3));
          break;
        case 3: {  // a click, now and then a double click or a shift-click
          what = "a click";
          driver.AdvanceTime(1000);
          const TPoint p = EditorPoint(AnyPosition());
          const bool shift = in.ConsumeBool();
          if (shift) InputRouter().KeyEvent(0, WM_KEYDOWN, VK_SHIFT, 0, String());
          driver.MouseDown(editor, p);
          driver.MouseUp(editor, p);
          if (shift) InputRouter().KeyEvent(0, WM_KEYUP, VK_SHIFT, 0, String());
          if (in.ConsumeBool()) {
            driver.MouseDown(editor, p);
            driver.MouseUp(editor, p);
          }
          break;
        }
        case 4: {  // a selection made with the mouse
          what = "a mouse selection";
          driver.AdvanceTime(1000);
          const TPoint from = EditorPoint(AnyPosition()), to = EditorPoint(AnyPosition());
          driver.MouseMove(editor, from);
          driver.MouseDown(editor, from);
          driver.MouseMove(editor, to);
          driver.MouseUp(editor, to);
          break;
        }
        case 5: {  // the selection dragged elsewhere, moved or (Ctrl) copied
          what = "a drag";
          driver.AdvanceTime(1000);
          if (!editor->SelAvail()) editor->SetCaretAndSelection(AnyPosition(), AnyPosition(), AnyPosition());
          const TPoint from = EditorPoint(editor->BlockBegin()), to = EditorPoint(AnyPosition());
          const bool copy = in.ConsumeBool();
          const TShape before = ShapeNow();
          if (copy) InputRouter().KeyEvent(0, WM_KEYDOWN, VK_CONTROL, 0, String());
          driver.Drag(editor, from, editor, to);
          if (copy) InputRouter().KeyEvent(0, WM_KEYUP, VK_CONTROL, 0, String());
          driver.PumpUntilIdle();
          CheckDragShape(before, copy);
          break;
        }
        case 6: {  // the selection copied, lines or the clipboard kept, pasted at a caret or over a selection
          what = "a paste";
          switch (in.ConsumeIntegralInRange<int>(0, 2)) {
            case 0: driver.PressKey('C', ssCtrl); break;
            case 1:  // lines, the last with or without its break
              Clipboard()->SetAsText(WholeText(3) + u"\r\n" + WholeText(3) + (in.ConsumeBool() ? u"\r\n" : u""));
              break;
            default: break;
          }
          if (in.ConsumeBool()) editor->SetCaretXY(AnyPosition());
          const TShape before = ShapeNow();
          const String clip = Clipboard()->AsText();
          driver.PressKey('V', ssCtrl);
          CheckPasteShape(before, clip);
          break;
        }
        default:
          what = "an undo or redo";
          driver.PressKey('Z', in.ConsumeBool() ? ssCtrl : ssCtrl | ssShift);
          break;
      }
      CheckWhole(what);
    }
  }

  // --- Labels and the message box ---
  void TextStep() {
    TLabel* l = labels[in.ConsumeIntegralInRange<size_t>(0, labels.size() - 1)];
    switch (in.ConsumeIntegralInRange<int>(0, 3)) {
      case 0: l->SetCaption(Text()); break;
      case 1: l->SetWordWrap(in.ConsumeBool()); break;
      case 2: l->SetAutoSize(in.ConsumeBool()); break;
      default: FontSize(l->Font()); break;
    }
  }
  void MessageBox() {
    if (box || boxes >= kMaxBoxes) return;
    ++boxes;
    const String text = Text();
    const auto type = static_cast<ZOZMessageBox::TMsgDlgType>(in.ConsumeIntegralInRange<int>(0, ZOZMessageBox::mdStop));
    const auto buttons =
        static_cast<ZOZMessageBox::TMsgDlgButtons>(in.ConsumeIntegralInRange<int>(0, ZOZMessageBox::mdbYesYesAllCancel));
    const auto def = in.ConsumeIntegralInRange<Integer>(-1, 3);
    const auto params = static_cast<ZOZMessageBox::TMsgDlgParams>(in.ConsumeIntegralInRange<int>(0, 3));
    // The script runs inside the box's modal loop: a few steps on it, then it closes.
    driver.ExpectModal(u"TNCLMessageBoxForm", [this](TGuiDriver&, TCustomForm* f) {
      box = f;
      for (int k = in.ConsumeIntegralInRange<int>(0, kMaxBoxSteps); k > 0 && f->ModalResult() == mrNone; --k)
        Guarded([&] {
          switch (in.ConsumeIntegralInRange<int>(0, 4)) {
            case 0: Key(); break;
            case 1: Mouse(); break;
            case 2: Resize(); break;
            case 3: driver.TypeText(Text(false)); break;
            default: Paint(f); break;
          }
        });
      box = nullptr;
      if (f->ModalResult() == mrNone) f->SetModalResult(mrCancel);
    });
    NCLMessageBox::Show(u"Caption\t" + Text(), text, type, buttons, def, params, false, form);
  }

  // --- A press held while the grids change under it ---
  TComponent* PickMultiColumn() {
    if (multiColumns.empty()) return nullptr;
    return multiColumns[in.ConsumeIntegralInRange<size_t>(0, multiColumns.size() - 1)];
  }
  // Columns leave the grids: a multi-column grid column freed (or a new one made), the
  // data-aware grid's columns cleared, rebuilt, one of them freed, a grid's columns counted down.
  void ColumnsGo() {
    switch (in.ConsumeIntegralInRange<int>(0, 6)) {
      case 0:
      case 1: {
        if (multiColumns.empty()) break;
        const size_t i = in.ConsumeIntegralInRange<size_t>(0, multiColumns.size() - 1);
        TComponent* c = multiColumns[i];
        multiColumns.erase(multiColumns.begin() + static_cast<std::ptrdiff_t>(i));
        FreeObj(c);
        break;
      }
      case 2:
        if (multiColumns.size() < kMaxMultiColumns)
          AddMultiColumn(u"N" + IntToStr(madeColumns++), in.ConsumeIntegralInRange<Integer>(0, 1),
                         in.ConsumeIntegralInRange<Integer>(0, 6));
        break;
      case 3: dbGrid->Columns()->Clear(); break;
      case 4: dbGrid->Columns()->RebuildColumns(); break;
      case 5: {
        TDBGridColumns* cols = dbGrid->Columns();
        if (cols->Count() > 0) cols->Delete(in.ConsumeIntegralInRange<Integer>(0, cols->Count() - 1));
        break;
      }
      default: {
        TNVclCustomGrid* g = in.ConsumeBool() ? static_cast<TNVclCustomGrid*>(strings) : draw;
        g->SetColCount(in.ConsumeIntegralInRange<Integer>(0, 2));
        break;
      }
    }
  }
  // A sizing edge of the multi-column grid's header, found as a person finds one: the pointer
  // moved along a line of it until the sizing cursor shows.
  bool MultiEdge(TPoint& p) {
    if (!Reachable(multi) || !multi->HandleAllocated() || !form->HandleAllocated()) return false;
    const HWND wnd = multi->Handle(), top = form->Handle();
    const Integer y = in.ConsumeIntegralInRange<Integer>(1, 20);  // within the first header line
    std::vector<Integer> edges;
    for (Integer x = 0, width = std::clamp(multi->ClientWidth(), 0, kMaxProbe); x < width; ++x) {
      const TPoint screen = multi->ClientToScreen(TPoint{x, y});
      GuiBackend().SetCursor(top, crDefault);
      const LRESULT hit = SendMessage(wnd, WM_NCHITTEST, 0, MakeLParam(screen.X, screen.Y));
      SendMessage(wnd, WM_SETCURSOR, wnd, MakeLParam(static_cast<Integer>(hit), WM_MOUSEMOVE));
      const auto& windows = HeadlessCounters()->Windows;
      if (auto it = windows.find(top); it != windows.end() && it->second.Cursor == crHSplit) edges.push_back(x);
    }
    if (edges.empty()) return false;
    p = TPoint{edges[in.ConsumeIntegralInRange<size_t>(0, edges.size() - 1)], y};
    return true;
  }
  // Where a press lands: a sizing edge of a header, a title, or anywhere.
  TControl* PressPoint(TPoint& p) {
    switch (in.ConsumeIntegralInRange<int>(0, 3)) {
      case 0:
        if (MultiEdge(p)) return multi;
        break;
      case 1:
      case 2: {  // a title row's cell: its right edge or its middle
        TNVclCustomGrid* g = PickGrid();
        if (!Reachable(g) || g->ColCount() <= 0) break;
        const TRect r = g->CellRect(in.ConsumeIntegralInRange<Integer>(0, std::min<Integer>(g->ColCount() - 1, 8)), 0);
        if (r.Right <= r.Left) break;
        const bool edge = in.ConsumeBool();
        p = TPoint{edge ? SatAdd(r.Right, in.ConsumeIntegralInRange<Integer>(-3, 3)) : SatMid(r.Left, r.Right),
                   SatMid(r.Top, r.Bottom)};
        return g;
      }
      default: break;
    }
    TControl* c = PickControl();
    if (!Reachable(c)) return nullptr;
    p = PointIn(c);
    return c;
  }
  // The pointer moved with the left button down, to whatever the capture or the point says.
  void HeldMove(TControl* c) {
    auto* w = dynamic_cast<TWinControl*>(c);
    if (!w || !Reachable(w) || !w->HandleAllocated()) return;
    InputRouter().MouseEvent(0, WM_MOUSEMOVE, w->ClientToScreen(PointIn(w)), MK_LBUTTON);
    driver.PumpUntilIdle();
  }
  // What a press may land on besides the controls: the grids' in-place editors while shown.
  TControl* PickInner() {
    std::vector<TControl*> inner;
    for (TNVclCustomGrid* g : {static_cast<TNVclCustomGrid*>(strings), static_cast<TNVclCustomGrid*>(draw),
                               static_cast<TNVclCustomGrid*>(dbGrid)})
      if (TControl* e = g->InplaceEditor(); e && e->Visible()) inner.push_back(e);
    Collect(multi, inner);
    if (inner.empty() || in.ConsumeBool()) return PickControl();
    return inner[in.ConsumeIntegralInRange<size_t>(0, inner.size() - 1)];
  }
  // The capture taken from whoever holds it: given to another window, released, or a second
  // press landing elsewhere (on an in-place editor when one shows).
  void CaptureStep() {
    switch (in.ConsumeIntegralInRange<int>(0, 2)) {
      case 0:
        if (auto* w = dynamic_cast<TWinControl*>(PickInner()); w && w->HandleAllocated()) SetCapture(w->Handle());
        break;
      case 1: ReleaseCapture(); break;
      default: {
        TControl* c = PickInner();
        if (!Reachable(c)) break;
        driver.MouseDown(c, PointIn(c));
        if (in.ConsumeBool()) driver.MouseUp(c, PointIn(c));
        break;
      }
    }
  }
  void Meanwhile(TControl* pressed) {
    switch (in.ConsumeIntegralInRange<int>(0, 6)) {
      case 0:
      case 1: ColumnsGo(); break;
      case 2: DataStep(); break;
      case 3: CaptureStep(); break;
      case 4: HeldMove(in.ConsumeBool() ? pressed : PickControl()); break;
      case 5: Key(); break;
      default:
        if (Reachable(pressed)) driver.MouseMove(pressed, PointIn(pressed));
        break;
    }
  }
  // A press on a sizing edge, a title or anywhere, held while columns go, the data changes and
  // the capture is taken; then moves, and a release or none: a sizing or a drag may outlive
  // its press into the next steps.
  void HeldPress() {
    TPoint p;
    TControl* c = PressPoint(p);
    if (!c) return;
    driver.MouseDown(c, p);
    for (int k = in.ConsumeIntegralInRange<int>(1, 3); k > 0; --k) Guarded([&] { Meanwhile(c); });
    for (int k = in.ConsumeIntegralInRange<int>(0, 2); k > 0 && Reachable(c); --k) {
      if (in.ConsumeBool()) HeldMove(c);
      else driver.MouseMove(c, PointIn(c));
    }
    if (Reachable(c) && in.ConsumeBool()) driver.MouseUp(c, PointIn(c));
  }

  // --- Tab in and out of the grids ---
  // A grid focused at its first or last cell, its editor opened or a row being appended, then
  // Tab or Shift+Tab pressed on: the form's own window never keeps the focus after a Tab while
  // a control of the form can take it (a control disabled or hidden hands it to the form, but
  // the next Tab goes on).
  void TabStep() {
    TWinControl* const grids[] = {strings, draw, dbGrid, multi};
    TWinControl* g = grids[in.ConsumeIntegralInRange<size_t>(0, std::size(grids) - 1)];
    if (box || !Reachable(g) || !g->CanFocus()) return;
    g->SetFocus();
    driver.PumpUntilIdle();
    switch (in.ConsumeIntegralInRange<int>(0, 3)) {
      case 0: driver.PressKey(VK_HOME, ssCtrl); break;
      case 1: driver.PressKey(VK_END, ssCtrl); break;
      case 2: driver.PressKey(VK_F2); break;  // the editor opened (or closed)
      default:  // a row appended by a key
        if (ds->Active()) ds->Last();
        driver.PumpUntilIdle();
        driver.PressKey(VK_DOWN);
        break;
    }
    const TShiftState shift = in.ConsumeBool() ? ssShift : 0;
    // On until the focus is out of the grid: the next control may want Tab for itself.
    for (int k = in.ConsumeIntegralInRange<int>(1, 12); k > 0 && InGrid(g); --k) {
      driver.PressKey(VK_TAB, shift);
      CheckTabLeftNoFocusOnTheForm();
    }
  }
  static bool InGrid(TWinControl* g) {
    for (TWinControl* c = FindControl(GetFocus()); c; c = c->Parent())
      if (c == g) return true;
    return false;
  }
  void CheckTabLeftNoFocusOnTheForm() {
    if (box || !form->HandleAllocated() || GetFocus() != form->Handle()) return;
    if (TWinControl* c = form->FindNextControl(nullptr, true, true, false)) {
      std::fprintf(stderr, "Tab left the focus on the form while %s (%s) can take it\n",
                   StringToUTF8(c->Name()).c_str(), StringToUTF8(c->ClassName()).c_str());
      std::abort();
    }
  }

  void Step() {
    const int op = in.ConsumeIntegralInRange<int>(0, 22);
    switch (op) {
      case 0:
      case 1:
      case 2: Key(); break;
      case 3:
      case 4: driver.TypeText(Text(false)); break;
      case 5:
      case 6: Mouse(); break;
      case 7: Focus(); break;
      case 8: Resize(); break;
      case 9:
      case 10: GridStep(); break;
      case 11: DataGridStep(); break;
      case 12:
      case 13: DataStep(); break;
      case 14:
      case 15: EditorStep(); break;
      case 16:
        if (in.ConsumeBool()) TextStep();
        else Published(PickControl());
        break;
      case 17: MessageBox(); break;
      case 18: Paint(form); break;
      case 19: HeldPress(); break;
      case 20: CaptureStep(); break;
      case 22: TabStep(); break;
      default: driver.AdvanceTime(in.ConsumeIntegralInRange<Cardinal>(0, 2000)); break;
    }
  }
};

}  // namespace

PM_FUZZ_TARGET_MAX_LEN(fuzz_composite_controls, 4096) {
  static bool ready = CcInit();
  (void)ready;
  TCcRun run(data, size);
  run.Run();
  return 0;
}
