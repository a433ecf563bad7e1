// GUI script files: syntax errors with file and line, and a script driving a dialog.
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "FormsFixture.h"
#include "sys/system/FileSystem.h"
#include "sys/vcl/testing/GuiScript.h"

namespace {

using Log = std::vector<String>;

class GuiScriptTest : public FormsFixture {};

String ParseError(const char* text) {
  try {
    TGuiScript::Parse(UTF8ToString(text), u"t.gui");
  } catch (const EGuiScriptError& e) {
    return e.Message();
  }
  // No error text equals this, so a case that parses by mistake fails its comparison.
  return u"(parsed)";
}

TEST(GuiScriptParse, SyntaxErrorsNameTheFileAndLine) {
  struct Case {
    const char* text;
    const char16_t* error;
  };
  const Case cases[] = {
      {"# fine\nbogus x\n", u"t.gui(2): unknown command 'bogus'"},
      {"click\n", u"t.gui(1): wrong number of arguments for 'click'"},
      {"key Ctrl+Foo\n", u"t.gui(1): unknown key 'Ctrl+Foo'"},
      {"key Hyper+A\n", u"t.gui(1): unknown key 'Hyper+A'"},
      {"\n\nexpect Dlg\n  click .OK\n", u"t.gui(3): 'expect' without 'end'"},
      {"end\n", u"t.gui(1): 'end' without 'expect'"},
      {"type \"abc\n", u"t.gui(1): unterminated text"},
      {"type \"a\\qb\"\n", u"t.gui(1): unknown escape \\q"},
      {"type \"\\u12G4\"\n", u"t.gui(1): bad \\u escape"},
      {"wait 99999999\n", u"t.gui(1): wait takes milliseconds up to 3600000"},
      {"wait -1\n", u"t.gui(1): wait takes milliseconds up to 3600000"},
      {"check F.C maybe\n", u"t.gui(1): check takes on or off"},
      {"assert F = 1\n", u"t.gui(1): assert takes <path>.<property> = <value>"},
      {"assert F.X == 1\n", u"t.gui(1): assert takes <path>.<property> = <value>"},
      {"type a\"b\n", u"t.gui(1): quote inside a word"},
      {"scroll F.G sideways\n", u"t.gui(1): scroll takes lineup, linedown, pageup, pagedown, top or bottom"},
      {"wheel F.G down\n", u"t.gui(1): wheel takes a signed delta (120 a notch)"},
      {"snapshot a F b\n", u"t.gui(1): wrong number of arguments for 'snapshot'"},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseError(c.text), c.error) << c.text;
  TGuiScript s = TGuiScript::Parse(u"expect A\r\n  type \"x\\u010D\\\"\"\r\nend\r\nkey Shift+F5\r\n", u"t.gui");
  ASSERT_EQ(s.Commands().size(), 2u);
  ASSERT_EQ(s.Commands()[0].Block.size(), 1u);
  EXPECT_EQ(s.Commands()[0].Block[0].Args, (Log{u"x\u010D\""}));
  EXPECT_EQ(s.Commands()[1].Line, 4);
  Word vk;
  TShiftState shift;
  // Modifiers come back apart from the key, combined as flags.
  ASSERT_TRUE(ParseKeySpec(u"Ctrl+Shift+Tab", vk, shift));
  EXPECT_EQ(vk, VK_TAB);
  EXPECT_EQ(shift, ssCtrl | ssShift);
}

// Only a regular file of at most 1 MiB is read, and nothing waits on a pipe or a device.
TEST(GuiScriptFile, OnlyARegularFileOfAtMostOneMebibyteIsRead) {
  // mkdtemp writes the final name over the X's, so this must be a writable array and not a pointer
  // to a literal.
  char tmpl[] = "/tmp/pm-gui-script-XXXXXX";
  const std::string dir = mkdtemp(tmpl);
  const std::string fifo = dir + "/fifo.gui", big = dir + "/big.gui", edge = dir + "/edge.gui";
  // Opening a pipe for reading normally blocks until a writer comes, and none ever does here: a
  // loader that simply opened it would hang the test.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // 2 + 1021 + 1 = 1024 bytes, and a comment to the parser, so the filler adds no commands.
  const std::string line = "# " + std::string(1021, 'x') + "\n";  // 1 KiB
  {
    // The streams close at the end of this block, which puts all their bytes in the files before
    // the loader looks at the sizes.
    std::ofstream b(big, std::ios::binary), e(edge, std::ios::binary);
    for (int i = 0; i < 2048; ++i) b << line;
    for (int i = 0; i < 1023; ++i) e << line;
    // 1023 lines of 1 KiB, then 7 bytes of command, 1016 of comment and a line end make the last
    // 1024. The limit itself is therefore still accepted.
    e << "wait 5\n" << std::string(1024 - 7 - 1, '#') << "\n";  // exactly 1 MiB
  }
  struct {
    std::string path;
    const char16_t* error;
  } cases[] = {
      {fifo, u"(0): not a regular file"},      {"/dev/zero", u"(0): not a regular file"},
      {dir, u"(0): not a regular file"},       {big, u"(0): larger than 1 MiB"},
      {dir + "/none.gui", u"(0): cannot read the file"},
  };
  for (const auto& c : cases) {
    String name = FromPosixPath(c.path);
    try {
      TGuiScript::LoadFromFile(name);
      ADD_FAILURE() << c.path;
    } catch (const EGuiScriptError& e) {
      EXPECT_EQ(e.Message(), name + c.error);
    }
  }
  // Only the 'wait' counts, which also shows that the file was read up to its last KiB.
  EXPECT_EQ(TGuiScript::LoadFromFile(FromPosixPath(edge)).Commands().size(), 1u);
  std::filesystem::remove_all(dir);
}

TEST_F(GuiScriptTest, AScriptFileDrivesADialog) {
  TLogForm* dlg = NewForm(u"Dlg");
  auto* ed = Add<TTestEdit>(dlg, u"Ed", 10, 10);
  // The edit asks for characters but not for Tab, so the script's Tab key moves the focus to OK
  // instead of being typed.
  ed->DlgCode = DLGC_WANTCHARS;
  auto* ok = Add<TTestButton>(dlg, u"OK", 10, 100);
  // The dialog would return mrOk if OK were pressed, so the mrCancel expected below shows that the
  // script's 'close' ended it.
  ok->Result = mrOk;
  Add<TTestButton>(dlg, u"More", 100, 100);
  const std::string path = ProcessFilePath("gui-script/dialog.gui");
  {
    std::ofstream out(path, std::ios::binary);
    out << "# the settings dialog\n"
           "expect Dlg\n"
           "  type .Ed \"Žluťoučký kůň\"\n"
           "  key Tab\n"
           "  assert .OK.Focused = True\n"
           "  key Shift+Tab\n"
           "  assert .Ed.Focused = True\n"
           "  click .More\n"
           "  snapshot first\n"
           "  close Dlg\n"
           "end\n";
  }
  TGuiScript script = TGuiScript::LoadFromFile(FromPosixPath(path));
  gWatch.clear();
  gLog.clear();
  // Run only queues the 'expect' block, since the dialog is not up yet: one expectation is
  // pending. The commands inside are carried out once ShowModal shows the form, so Run has to come
  // first.
  script.Run(*driver);
  EXPECT_EQ(driver->PendingExpectations(), 1);
  EXPECT_EQ(dlg->ShowModal(), mrCancel);
  EXPECT_EQ(ed->Typed, u"Žluťoučký kůň");
  // Tabbing to OK and back must not click it; only More's click is logged.
  EXPECT_EQ(gLog, (Log{u"More:Click"}));
  EXPECT_EQ(driver->Snapshots(), (Log{u"Dlg:first"}));
  // A failing assert and an unknown path fail at their lines, inside the modal loop.
  struct Case {
    const char* text;
    const char16_t* error;
  };
  const Case cases[] = {
      {"expect Dlg\n  assert .Ed.TabOrder = 3\nend\n", u"t.gui(2): assert .Ed.TabOrder: expected '3', got '0'"},
      {"expect Dlg\n\n  click .Nope\nend\n", u"t.gui(3): no control at '.Nope'"},
  };
  for (const Case& c : cases) {
    TGuiScript s = TGuiScript::Parse(UTF8ToString(c.text), u"t.gui");
    s.Run(*driver);
    // The script's error is thrown while the modal loop runs and has to come out through
    // ShowModal. The form must be hidden by then, because the next case shows the same form again.
    try {
      dlg->ShowModal();
      ADD_FAILURE() << "no error for " << c.text;
    } catch (const EGuiScriptError& e) {
      EXPECT_EQ(e.Message(), c.error);
    }
    EXPECT_FALSE(dlg->Visible());
  }
  std::remove(path.c_str());
}

}  // namespace
