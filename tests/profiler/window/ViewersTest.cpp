/*
 * Checks what the areas' detail forms show for a single recorded call: the SQL and parameters of a
 * persist action, the command behind an application server method, and the hex dump of a remote
 * call. A test describes the call by area, class and method text; Call replays it as an enter and
 * an exit event and returns the resulting statistics item, which goes to the viewer's UpdateData.
 * The viewers come from areas registered with a fake host during SetUp, so that step has to
 * precede any lookup.
 */
#include <gtest/gtest.h>

#include "WindowFixture.h"
#include "common/GoldenPng.h"
#include "editors/uPmCheckBox.h"
#include "editors/uPmPanel.h"
#include "grids/uPmStringGrid.h"
#include "profiler/ProfilerFixture.h"
#include "profiler/uProfilerAreaViewers.h"
#include "scriptingeditor/uPmSynEdit.h"
#include "scriptingeditor/uPmSynSQLSyn.h"
#include "sys/vcl/ctl/ExtCtrls.h"

namespace {

using namespace profwin;
using namespace proftest;

// A viewer made by its area, docked into a panel of a form of its own, fed one call.
struct ViewersTest : GuiTest {
  IPtr<TFakeProfilerHost> host{New<TFakeProfilerHost>()};
  TOwned<TForm> form{NewOwned<TForm>(nullptr)};
  TPanel* detail = nullptr;
  // Holds the latest replay. Call disposes of the previous one before it fills level 0 again.
  TOutputs outputs;

  void SetUp() override {
    GuiTest::SetUp();
    // The first two areas look classes up in the test repository, so they are wrapped in
    // TRepoArea. The TCP area is used as it is.
    for (IPmProfilerArea* area : std::initializer_list<IPmProfilerArea*>{
             New<TRepoArea<TPmProfilerAreaPSA>>(), New<TRepoArea<TPmProfilerAreaAppServer>>(), New<TPmProfilerAreaTCP>()})
      host->RegisterArea(IPtr<IPmProfilerArea>(area));
    form->SetClientSize(640, 240);
    detail = New<TPanel>(form.get());
    detail->SetParent(form.get());
    detail->SetAlign(alClient);
  }
  // The form has to go while the test's GUI backend is still set. As a member it would otherwise
  // live until after TearDown had put the previous backend back.
  void BeforeGuiTearDown() override { form.reset(); }

  template <class Form>
  Form* Viewer(const char* area) {
    auto frame = AsIntf<IPmProfilerAreaFrame>(host->FindArea(UTF8ToString(area)));
    auto* viewer = dynamic_cast<Form*>(frame->CreateForm(form.get()));
    EXPECT_NE(viewer, nullptr);
    viewer->SetDockTo(detail);
    return viewer;
  }
  IPtr<IPmMethodStatistics> Call(const char* area, const std::string& cls, const std::string& method) {
    static std::vector<std::string> keep;  // the events hold the texts by pointer
    keep.push_back(cls);
    keep.push_back(method);
    // Both pointers are taken after the second push_back, since a growing vector moves its strings
    // and a short string carries its text inside itself.
    const char* c = keep[keep.size() - 2].c_str();
    const char* m = keep.back().c_str();
    CFxProfilerOutputStatistic::DisposeOutputs(outputs.Levels);
    outputs.Levels[0] = Replay(host, {{'E', 1, area, c, m, 0}, {'X', 1, area, c, m, 10}});
    return outputs.List(0)->GetItem(0);
  }
};

TEST_F(ViewersTest, PersistActionTexts) {
  UseRealGlyphs();
  auto* viewer = Viewer<TPmProfilerPSAAreaForm>("PA");
  const std::string orders = U8(Orders());
  const String sep = u"\r\n" + String(80, u'-') + u"\r\n";
  // "Save?C3A=1" names the method, then class action 3, then parameter A with value 1. Parameters
  // are parted by the character 1E, and a value starts after the first equals sign, so "B=x=y"
  // gives B the value "x=y".
  struct TCase {
    // The literals are split after \x1e because B and C are hex digits and would otherwise be read
    // as part of the escape.
    std::string Class, Method;
    String Text;
  } cases[] = {
      {orders, "Save?C3", u"UPDATE O SET N = N + 1"},
      {orders, "Save?C3A=1", u"UPDATE O SET N = N + 1\r\nA:\r\n1"},
      // The editor keeps no empty last line.
      {orders, "Save?C3A=1\x1e" "B=x=y\x1e" "C", u"UPDATE O SET N = N + 1\r\nA:\r\n1" + sep + u"B:\r\nx=y" + sep + u"C:"},
      {orders, "Run?C5A=1", u"A:\r\n1"},       // the command "{sql}" between blanks is dropped
      {orders, "Run?C5", u"  {sql} "},         // ...only when parameters follow
      {"notaguid", "Save?C3A=1", u"A:\r\n1"},  // no class in the repository: no command
      {orders, "Save", u""},                   // not an action
  };
  // One viewer serves all cases, so the last one, with no text, also shows that the text before it
  // is cleared.
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Method);
    viewer->UpdateData(Call("PA", c.Class, c.Method));
    EXPECT_EQ(viewer->synText->Text(), c.Text);
  }
  EXPECT_EQ(viewer->GetFocusControl(), viewer->synText);
  EXPECT_TRUE(viewer->synText->ReadOnly());
  EXPECT_TRUE(viewer->synText->Gutter()->ShowLineNumbers());
  EXPECT_EQ(viewer->synText->Highlighter(), viewer->synSQL);
  driver->Check(viewer->cbxWordWrap, true);
  EXPECT_TRUE(viewer->synText->WordWrap());
  EXPECT_EQ(viewer->synText->ScrollBars(), ssVertical);
  // The last case left the editor empty, so a call with text is fed again for the picture.
  viewer->UpdateData(Call("PA", orders, "Save?C3A=1"));
  form->Show();
  driver->PumpUntilIdle();
  driver->Snapshot(form.get(), u"profiler-viewer-pa");
  // The statement's key words are painted in the highlighter's colour.
  EXPECT_GT(PixelsOfColour(BinaryPath("test-artifacts/profiler-viewer-pa.png"), 0x000080), 20);
  driver->Check(viewer->cbxWordWrap, false);
  EXPECT_FALSE(viewer->synText->WordWrap());
  EXPECT_EQ(viewer->synText->ScrollBars(), ssBoth);
}

TEST_F(ViewersTest, ApplicationServerCommandByMethod) {
  auto* viewer = Viewer<TPmProfilerAppServerAreaForm>("SRV");
  const std::string orders = U8(Orders());
  struct TCase {
    // "load" in lower case still finds the select command, so case does not matter. "Ping" matches
    // no command and "notaguid" no class, and both give an empty text.
    std::string Class, Method;
    String Text;
  } cases[] = {
      {orders, "load", u"SELECT * FROM O"}, {orders, "Save", u"UPDATE O SET A = :A"},
      {orders, "Test", u"SELECT * FROM O"}, {orders, "Action?C3", u"UPDATE O SET N = N + 1"},
      {orders, "Ping", u""},                {"notaguid", "Load", u""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Method);
    viewer->UpdateData(Call("SRV", c.Class, c.Method));
    EXPECT_EQ(viewer->synText->Text(), c.Text);
  }
  EXPECT_THROW(viewer->UpdateData(nullptr), EAssertionFailed);
}

TEST_F(ViewersTest, RemoteCallHexDump) {
  UseRealGlyphs();
  auto* viewer = Viewer<TPmProfilerTCPAreaForm>("TCP");
  TPmStringGrid* grid = viewer->grdData;
  // One column for the offset, 24 for the bytes and one for the text.
  EXPECT_EQ(grid->ColCount(), 26);
  EXPECT_EQ(grid->FixedRows(), 0);
  auto row = [&](Integer r) {
    std::string s;
    for (Integer c = 0; c < grid->ColCount(); ++c) s += U8(grid->Cells(c, r)) + "|";
    return s;
  };
  viewer->UpdateData(Call("TCP", "TObj", "TObj?Call?3?0A00"));
  EXPECT_TRUE(viewer->pnBottom->Visible());
  EXPECT_EQ(grid->RowCount(), 1);
  // Two bytes leave 22 empty cells. In the text column 0A stays a line break and 00 becomes a dot.
  EXPECT_EQ(row(0), "00000000:|0A|00|" + std::string(22, '|') + "\n.|");

  std::string hex;
  // Twenty-four bytes of 4A and one of 41: the last spills into a second row, whose offset 18 is
  // hexadecimal for 24.
  for (int i = 0; i < 25; ++i) hex += i == 24 ? "41" : "4A";
  viewer->UpdateData(Call("TCP", "TObj", "TObj?Call?3?" + hex));
  EXPECT_EQ(grid->RowCount(), 2);
  EXPECT_EQ(row(0), "00000000:|" + [] { std::string s; for (int i = 0; i < 24; ++i) s += "4A|"; return s; }() +
                        std::string(24, 'J') + "|");
  EXPECT_EQ(row(1), "00000018:|41|" + std::string(23, '|') + "A|");
  form->Show();
  driver->PumpUntilIdle();
  driver->Snapshot(form.get(), u"profiler-viewer-tcp");

  viewer->UpdateData(Call("TCP", "TObj", "TObj?Call?3?0A"));  // 24 bytes fill one row exactly
  viewer->UpdateData(Call("TCP", "TObj", "TObj?Call?3?" + std::string(48, 'F')));
  EXPECT_EQ(grid->RowCount(), 1);
  // Column 24 is the last byte column, so the 24th byte still sits in the first row.
  EXPECT_EQ(grid->Cells(24, 0), u"FF");
  // No digits, digits that are not hexadecimal, and a method without a data part: with nothing to
  // dump, the panel is hidden.
  for (const char* none : {"TObj?Call?3?", "TObj?Call?3?ZZ", "plain"}) {
    SCOPED_TRACE(none);
    viewer->UpdateData(Call("TCP", "TObj", none));
    EXPECT_FALSE(viewer->pnBottom->Visible());
  }
  viewer->UpdateData(Call("TCP", "TObj", "TObj?Call?3?41ZZ42"));  // the bytes before a broken pair
  EXPECT_EQ(grid->Cells(25, 0), u"A");
}

}  // namespace
