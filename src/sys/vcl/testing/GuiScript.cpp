/*
 * Turns a line-based text into a tree of commands and plays it on a TGuiDriver. Parse cuts each
 * line up with Tokens, checks it with Validate and nests what stands between expect and end. Run
 * walks the tree: an expect only queues its block with the driver for a later modal form, while
 * the other verbs act at once. A script named by the environment goes through a lazy hook:
 * InitializeGuiScript installs it, the first modal form loads and runs the file under gEnvLock,
 * and FinalizeGuiScript takes everything down.
 */
#include "sys/vcl/testing/GuiScript.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <memory>
#include <mutex>

#include "sys/os/OsServices.h"
#include "sys/system/FileSystem.h"
#include "sys/system/Strings.h"
#include "sys/vcl/backend/GuiBackend.h"
#include "sys/vcl/win/Messages.h"
#include "sys/vcl/win/WinApi.h"

PM_CLASS_IMPL(EGuiScriptError)

namespace {
constexpr Cardinal kMaxWait = 3600000;  // an hour of (virtual) time per wait at most
constexpr off_t kMaxScriptBytes = 1024 * 1024;

// Thrown by Tokens and Validate, which know neither file nor line; Parse catches it and raises the
// error again through Fail with both. It does not derive from Exception, so it must not get past
// Parse.
struct TLineError {
  String Text;
};

// The carriage return counts as space because Parse cuts lines at the line feed only; files with
// CR LF endings then read the same.
bool IsSpace(Char c) { return c == u' ' || c == u'\t' || c == u'\r'; }

Integer HexDigit(Char c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

// Splits a line into words and quoted texts.
std::vector<String> Tokens(const String& line) {
  // A word ends at white space, a text at its closing quote, so "a""b" gives two tokens and ""
  // gives one empty token. A # after the start of a line is an ordinary character.
  std::vector<String> out;
  size_t i = 0, n = line.size();
  while (i < n) {
    if (IsSpace(line[i])) {
      ++i;
      continue;
    }
    String tok;
    if (line[i] == u'"') {
      ++i;
      bool closed = false;
      while (i < n) {
        Char c = line[i++];
        if (c == u'"') {
          closed = true;
          break;
        }
        if (c != u'\\') {
          tok += c;
          continue;
        }
        // A backslash as the line's last character leaves `closed` false, so it is reported as an
        // unterminated text.
        if (i >= n) break;
        Char e = line[i++];
        switch (e) {
          case u'n':
            tok += u'\n';
            break;
          case u't':
            tok += u'\t';
            break;
          case u'"':
          case u'\\':
            tok += e;
            break;
          case u'u': {
            Integer v = 0;
            for (int k = 0; k < 4; ++k) {
              Integer d = i < n ? HexDigit(line[i]) : -1;
              if (d < 0) throw TLineError{u"bad \\u escape"};
              v = v * 16 + d;
              ++i;
            }
            tok += static_cast<Char>(v);
            break;
          }
          default:
            throw TLineError{u"unknown escape \\" + String(1, e)};
        }
      }
      if (!closed) throw TLineError{u"unterminated text"};
    } else {
      while (i < n && !IsSpace(line[i])) {
        if (line[i] == u'"') throw TLineError{u"quote inside a word"};
        tok += line[i++];
      }
    }
    out.push_back(tok);
  }
  return out;
}

// Both bounds are inclusive and leave out the verb itself. A new verb needs an entry here and a
// branch in RunCommand, which does nothing for a verb it does not know; "end" has no branch
// because Parse consumes it.
struct TVerb {
  const char16_t* Name;
  size_t MinArgs, MaxArgs;
};
const TVerb kVerbs[] = {{u"expect", 1, 1}, {u"end", 0, 0},      {u"click", 1, 1},  {u"dblclick", 1, 1},
                        {u"focus", 1, 1},  {u"close", 1, 1},    {u"type", 1, 2},   {u"key", 1, 1},
                        {u"wait", 1, 1},   {u"choose", 2, 2},   {u"check", 2, 2},  {u"assert", 3, 3},
                        {u"snapshot", 1, 2}, {u"scroll", 2, 2}, {u"wheel", 2, 2}};

// The scroll-bar requests a script sends as WM_VSCROLL.
struct TScrollCode {
  const char16_t* Name;
  UINT Code;
};
const TScrollCode kScrollCodes[] = {{u"lineup", SB_LINEUP}, {u"linedown", SB_LINEDOWN}, {u"pageup", SB_PAGEUP},
                                    {u"pagedown", SB_PAGEDOWN}, {u"top", SB_TOP}, {u"bottom", SB_BOTTOM}};
// Null for an unknown name. Validate refuses such a line, which is why RunCommand can use the
// result without a test.
const TScrollCode* ScrollCode(const String& name) {
  for (const TScrollCode& c : kScrollCodes)
    if (name == c.Name) return &c;
  return nullptr;
}

// Checks all that the text alone can tell. RunCommand converts the same arguments again without
// looking for failure, so a check loosened here has to be made up for there.
void Validate(const TGuiScriptCommand& c) {
  const TVerb* verb = nullptr;
  for (const TVerb& v : kVerbs)
    if (c.Verb == v.Name) verb = &v;
  if (!verb) throw TLineError{u"unknown command '" + c.Verb + u"'"};
  if (c.Args.size() < verb->MinArgs || c.Args.size() > verb->MaxArgs)
    throw TLineError{u"wrong number of arguments for '" + c.Verb + u"'"};
  if (c.Verb == u"key") {
    Word vk;
    TShiftState s;
    if (!ParseKeySpec(c.Args[0], vk, s)) throw TLineError{u"unknown key '" + c.Args[0] + u"'"};
  } else if (c.Verb == u"check") {
    if (c.Args[1] != u"on" && c.Args[1] != u"off") throw TLineError{u"check takes on or off"};
  } else if (c.Verb == u"wait") {
    Integer ms;
    if (!TryStrToInt(c.Args[0], ms) || ms < 0 || static_cast<Cardinal>(ms) > kMaxWait)
      throw TLineError{u"wait takes milliseconds up to " + IntToStr(static_cast<Integer>(kMaxWait))};
  } else if (c.Verb == u"scroll") {
    if (!ScrollCode(c.Args[1])) throw TLineError{u"scroll takes lineup, linedown, pageup, pagedown, top or bottom"};
  } else if (c.Verb == u"wheel") {
    Integer delta;
    if (!TryStrToInt(c.Args[1], delta)) throw TLineError{u"wheel takes a signed delta (120 a notch)"};
  } else if (c.Verb == u"assert") {
    // The equals sign must be a token of its own: Main.edit.Text=5 is a single word and already
    // fails on the argument count.
    if (c.Args[1] != u"=") throw TLineError{u"assert takes <path>.<property> = <value>"};
    // The last dot parts path and property: Main.edit.Text gives Main.edit and Text. A path that
    // would be empty (.Text) or an empty property (Main.) is refused.
    size_t dot = c.Args[0].rfind(u'.');
    if (dot == String::npos || dot == 0 || dot + 1 == c.Args[0].size())
      throw TLineError{u"assert takes <path>.<property> = <value>"};
  }
}

// A virtual clock moves at once; on a real one the time passes while the loop is served, as
// it does for a person looking at a real window.
void WaitServing(TGuiDriver& driver, Cardinal ms) {
  if (VirtualClockActive()) return driver.AdvanceTime(ms);
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    driver.PumpUntilIdle();
    // Taken anew each round, so a Wait that returns early does not shorten the whole. The cast
    // drops fractions, so less than a millisecond left ends the wait; even a wait of 0 serves the
    // loop once.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    if (left.count() <= 0) return;
    GuiBackend().Wait(static_cast<Cardinal>(left.count()));
  }
}

// Inside an expect block, .edit on a form named Dlg becomes Dlg.edit. Without a form in hand the
// path stays as written.
String ResolvePath(const String& path, TCustomForm* form) {
  if (!path.empty() && path[0] == u'.' && form) return form->Name() + path;
  return path;
}

// The driver's queued expectations hold pointers into the script's commands, so the script must
// live at least as long as the driver.
std::unique_ptr<TGuiDriver> gEnvDriver;
std::unique_ptr<TGuiScript> gEnvScript;
// Built on first use: a module's load constructor runs the units before this file's globals
// are constructed, and a later construction would drop a message already stored.
String& EnvError() {
  static String error;
  return error;
}
}  // namespace

bool ParseKeySpec(const String& text, Word& vk, TShiftState& shift) {
  shift = 0;
  String rest = text;
  for (;;) {
    size_t plus = rest.find(u'+');
    // A plus at the very end is the key itself, not a separator: Ctrl++ strips Ctrl, keeps "+" and
    // ends as VK_ADD. "Ctrl+" stops here too, but then matches no key name and is refused.
    if (plus == String::npos || plus + 1 == rest.size()) break;
    String mod = UpperCase(rest.substr(0, plus));
    if (mod == u"CTRL")
      shift |= ssCtrl;
    else if (mod == u"SHIFT")
      shift |= ssShift;
    else if (mod == u"ALT")
      shift |= ssAlt;
    else
      return false;
    rest = rest.substr(plus + 1);
  }
  String k = UpperCase(rest);
  static const std::pair<const char16_t*, Word> names[] = {
      {u"ENTER", VK_RETURN}, {u"RETURN", VK_RETURN}, {u"ESC", VK_ESCAPE},     {u"ESCAPE", VK_ESCAPE},
      {u"TAB", VK_TAB},      {u"SPACE", VK_SPACE},   {u"BACKSPACE", VK_BACK}, {u"BACK", VK_BACK},
      {u"DELETE", VK_DELETE}, {u"DEL", VK_DELETE},   {u"INSERT", VK_INSERT},  {u"HOME", VK_HOME},
      {u"END", VK_END},      {u"PGUP", VK_PRIOR},    {u"PAGEUP", VK_PRIOR},   {u"PGDN", VK_NEXT},
      {u"PAGEDOWN", VK_NEXT}, {u"LEFT", VK_LEFT},    {u"RIGHT", VK_RIGHT},    {u"UP", VK_UP},
      {u"DOWN", VK_DOWN},    {u"+", VK_ADD}};
  for (const auto& [name, code] : names)
    if (k == name) return vk = code, true;
  // The virtual-key codes of letters and digits equal their upper-case ASCII codes, so the
  // character serves as the code.
  if (k.size() == 1 && ((k[0] >= u'A' && k[0] <= u'Z') || (k[0] >= u'0' && k[0] <= u'9')))
    return vk = static_cast<Word>(k[0]), true;
  if (k.size() >= 2 && k[0] == u'F') {
    Integer n;
    // F5 gives VK_F1 + 4. A lone F never gets here: the single-letter case above has taken it.
    if (TryStrToInt(k.substr(1), n) && n >= 1 && n <= 12) return vk = static_cast<Word>(VK_F1 + n - 1), true;
  }
  return false;
}

void TGuiScript::Fail(Integer line, const String& text) const {
  throw EGuiScriptError(fFileName + u"(" + IntToStr(line) + u"): " + text);
}

TGuiScript TGuiScript::Parse(const String& text, const String& fileName) {
  TGuiScript script;
  script.fFileName = fileName;
  // The back is the list that takes the next command. The pointers into nested blocks stay valid
  // because an outer list does not grow while one of its blocks is open, and growing is what could
  // move its commands.
  std::vector<std::vector<TGuiScriptCommand>*> stack{&script.fCommands};
  std::vector<Integer> opened;
  Integer lineNo = 0;
  size_t pos = 0;
  // With <= the text after the last line feed is still read as a line, even when it is empty;
  // setting pos to size + 1 then ends the loop.
  while (pos <= text.size()) {
    size_t eol = text.find(u'\n', pos);
    if (eol == String::npos) eol = text.size();
    String line = text.substr(pos, eol - pos);
    pos = eol + 1;
    ++lineNo;
    size_t first = 0;
    while (first < line.size() && IsSpace(line[first])) ++first;
    // Also guarantees that Tokens finds at least one token, which tokens[0] below relies on.
    if (first == line.size() || line[first] == u'#') continue;
    TGuiScriptCommand cmd;
    cmd.Line = lineNo;
    try {
      std::vector<String> tokens = Tokens(line);
      // Only the verb ignores case: "Click" works, while "check" with "ON" is refused.
      cmd.Verb = LowerCase(tokens[0]);
      cmd.Args.assign(tokens.begin() + 1, tokens.end());
      Validate(cmd);
    } catch (const TLineError& e) {
      script.Fail(lineNo, e.Text);
    }
    if (cmd.Verb == u"end") {
      if (stack.size() == 1) script.Fail(lineNo, u"'end' without 'expect'");
      stack.pop_back();
      opened.pop_back();
      continue;
    }
    stack.back()->push_back(std::move(cmd));
    if (stack.back()->back().Verb == u"expect") {
      // The stack holds the top-level list too, so sixteen nested blocks pass and the seventeenth
      // fails. The limit also bounds the depth of the command tree.
      if (stack.size() > 16) script.Fail(lineNo, u"expect blocks nested too deep");
      stack.push_back(&stack.back()->back().Block);
      opened.push_back(lineNo);
    }
  }
  // Names the innermost block still open, the last one pushed.
  if (!opened.empty()) script.Fail(opened.back(), u"'expect' without 'end'");
  return script;
}

TGuiScript TGuiScript::LoadFromFile(const String& fileName) {
  // Opened without waiting (a FIFO with no writer would block) and read only when it is a
  // regular file of at most kMaxScriptBytes: a device or pipe never holds up the caller.
  auto fail = [&](const char16_t* why) { return EGuiScriptError(fileName + u"(0): " + why); };
  int fd = ::open(ToPosixPath(fileName).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) throw fail(u"cannot read the file");
  std::string s;
  // Failures are noted here rather than thrown, so that the one close below runs on each of these
  // paths before the error is raised.
  const char16_t* error = nullptr;
  // Type and size are asked of the open descriptor, not of the path, so they belong to the very
  // file that is read.
  struct stat st {};
  if (::fstat(fd, &st) != 0)
    error = u"cannot read the file";
  else if (!S_ISREG(st.st_mode))
    error = u"not a regular file";
  else if (st.st_size > kMaxScriptBytes)
    error = u"larger than 1 MiB";
  else {
    s.resize(static_cast<size_t>(st.st_size) + 1);  // one more byte tells a file that grew
    size_t got = 0;
    // A 10-byte file gets an 11-byte buffer: one read brings 10, the next brings 0 and ends the
    // loop. If the file has grown and fills all 11, the buffer doubles to 22, capped at one byte
    // over the limit; filling that last byte proves the file too large.
    for (;;) {
      ssize_t n = ::read(fd, s.data() + got, s.size() - got);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) error = u"cannot read the file";
      if (n <= 0) break;
      got += static_cast<size_t>(n);
      if (got == s.size()) {
        if (got > static_cast<size_t>(kMaxScriptBytes)) {
          error = u"larger than 1 MiB";
          break;
        }
        s.resize(std::min(s.size() * 2, static_cast<size_t>(kMaxScriptBytes) + 1));
      }
    }
    s.resize(got);
  }
  ::close(fd);
  if (error) throw fail(error);
  // A byte order mark is not white space to the parser, so it is taken off before the first line
  // is read.
  if (s.size() >= 3 && s.compare(0, 3, "\xEF\xBB\xBF") == 0) s.erase(0, 3);
  return Parse(UTF8ToString(s), fileName);
}

void TGuiScript::Run(TGuiDriver& driver) const { RunBlock(driver, fCommands, nullptr); }

void TGuiScript::RunBlock(TGuiDriver& driver, const std::vector<TGuiScriptCommand>& block, TCustomForm* form) const {
  for (const TGuiScriptCommand& cmd : block) RunCommand(driver, cmd, form);
}

void TGuiScript::RunCommand(TGuiDriver& driver, const TGuiScriptCommand& cmd, TCustomForm* form) const {
  // Never returns null: Fail throws, naming the path as the script wrote it.
  auto control = [&](const String& path) {
    TControl* c = driver.Find(ResolvePath(path, form));
    if (!c) Fail(cmd.Line, u"no control at '" + path + u"'");
    return c;
  };
  try {
    const String& v = cmd.Verb;
    if (v == u"expect") {
      // Points into this script's own command tree, and the lambda keeps `this` as well; both are
      // used only when the modal form comes. An expect therefore has to stand before the command
      // that opens its form.
      const std::vector<TGuiScriptCommand>* inner = &cmd.Block;
      driver.ExpectModal(cmd.Args[0], [this, inner](TGuiDriver& d, TCustomForm* f) {
        try {
          RunBlock(d, *inner, f);
        } catch (const Exception& e) {
          // Kept: the listener is told the error's message, which no guard sees.
          if (OnModalError) OnModalError(e.Message());
          throw;
        }
      });
    } else if (v == u"click") {
      driver.Click(control(cmd.Args[0]));
    } else if (v == u"dblclick") {
      driver.DoubleClick(control(cmd.Args[0]));
    } else if (v == u"focus") {
      auto* w = dynamic_cast<TWinControl*>(control(cmd.Args[0]));
      if (!w) Fail(cmd.Line, u"'" + cmd.Args[0] + u"' cannot take the focus");
      w->SetFocus();
      driver.PumpUntilIdle();
    } else if (v == u"close") {
      auto* f = dynamic_cast<TCustomForm*>(control(cmd.Args[0]));
      if (!f) Fail(cmd.Line, u"'" + cmd.Args[0] + u"' is not a form");
      f->Close();
      driver.PumpUntilIdle();
    } else if (v == u"type") {
      if (cmd.Args.size() == 2) {
        auto* w = dynamic_cast<TWinControl*>(control(cmd.Args[0]));
        if (!w) Fail(cmd.Line, u"'" + cmd.Args[0] + u"' cannot take the focus");
        w->SetFocus();
      }
      // The text is the last argument in both forms of the command; without a path it goes to
      // whatever has the focus.
      driver.TypeText(cmd.Args.back());
    } else if (v == u"key") {
      Word vk = 0;
      TShiftState shift = 0;
      // The result can be ignored: Validate has already parsed the same text.
      ParseKeySpec(cmd.Args[0], vk, shift);
      driver.PressKey(vk, shift);
    } else if (v == u"wait") {
      WaitServing(driver, static_cast<Cardinal>(StrToIntDef(cmd.Args[0], 0)));
    } else if (v == u"choose") {
      driver.Choose(control(cmd.Args[0]), cmd.Args[1]);
    } else if (v == u"check") {
      driver.Check(control(cmd.Args[0]), cmd.Args[1] == u"on");
    } else if (v == u"assert") {
      size_t dot = cmd.Args[0].rfind(u'.');
      TControl* c = control(cmd.Args[0].substr(0, dot));
      String prop = cmd.Args[0].substr(dot + 1);
      // The property's text is compared exactly, so case and spaces count.
      String got = driver.Value(c, prop);
      if (got != cmd.Args[2])
        Fail(cmd.Line, u"assert " + cmd.Args[0] + u": expected '" + cmd.Args[2] + u"', got '" + got + u"'");
    } else if (v == u"snapshot") {
      // With a path the free Snapshot gets the control alone; the driver's own Snapshot, which
      // keeps a record, takes only forms.
      if (cmd.Args.size() == 2)
        ::Snapshot(control(cmd.Args[1]), cmd.Args[0]);
      else
        driver.Snapshot(form ? form : Screen()->ActiveForm(), cmd.Args[0]);
    } else if (v == u"scroll") {
      auto* w = dynamic_cast<TWinControl*>(control(cmd.Args[0]));
      if (!w) Fail(cmd.Line, u"'" + cmd.Args[0] + u"' has no window to scroll");
      // Sent directly to the window, so its handler has run by the time the loop is pumped. The
      // zero lParam marks the request as coming from the window's own scroll bar, not from a
      // scroll bar control.
      SendMessage(w->Handle(), WM_VSCROLL, ScrollCode(cmd.Args[1])->Code, 0);
      driver.PumpUntilIdle();
    } else if (v == u"wheel") {
      driver.Wheel(control(cmd.Args[0]), StrToIntDef(cmd.Args[1], 0));
    }
  } catch (const EGuiScriptError&) {
    throw;  // kept: already names its line; every other error is converted below to name it
  } catch (const Exception& e) {
    Fail(cmd.Line, e.Message());
  }
}

String GuiScriptError() { return EnvError(); }

namespace {
// Both are initialised at compile time, so InitializeGuiScript can use them from a load
// constructor that runs before this file's dynamic initialisation.
constinit std::mutex gEnvLock;
constinit bool gEnvLoaded = false;
String& EnvFile() {
  static String file;
  return file;
}

// Makes the process-wide driver and runs the file into it, once; answers the driver's hook.
TModalDriverHook LoadEnvScript() {
  std::lock_guard g(gEnvLock);
  if (!gEnvLoaded) {
    // Set before the work starts, so a file that fails to load is not tried again at the next
    // modal form.
    gEnvLoaded = true;
    // Made before the file is read: its constructor replaces the lazy hook, so a driver answers
    // the forms even when loading throws.
    gEnvDriver = std::make_unique<TGuiDriver>();
    gEnvDriver->OnFailure = [](const String& text) {
      std::fputs(("PELLAM_GUI_SCRIPT: " + StringToUTF8(text) + "\n").c_str(), stderr);
    };
    try {
      gEnvScript = std::make_unique<TGuiScript>(TGuiScript::LoadFromFile(EnvFile()));
      gEnvScript->OnModalError = [](const String& text) { gEnvDriver->Fail(text); };
      // Commands outside expect blocks run here, while the first modal form is waiting for its
      // answer; the expectations they queue can then match that same form.
      gEnvScript->Run(*gEnvDriver);
    } catch (const Exception& e) {
      EnvError() = e.Message();
      gEnvDriver->Fail(EnvError());
    }
  }
  // The driver put its hook in place of the lazy one; a copy of it answers.
  TModalDriverHook hook = SetModalDriverHook(nullptr);
  // The setter returns the hook it replaces, so taking it out and putting it back is how the
  // current one is read.
  SetModalDriverHook(hook);
  return hook;
}

// Stands in for the driver until a modal form first needs it: the module's load reads nothing.
bool LazyEnvHook(TCustomForm* form) {
  TModalDriverHook hook = LoadEnvScript();
  // Never this function again (a plain function pointer): only the driver's own hook.
  return hook && !hook.target<bool (*)(TCustomForm*)>() ? hook(form) : false;
}
}  // namespace

void InitializeGuiScript() {
  bool found = false;
  String file = os::GetEnvironmentVariable(u"PELLAM_GUI_SCRIPT", &found);
  if (!found || file.empty()) return;
  std::lock_guard g(gEnvLock);
  // Only the name is kept here; clearing the flag makes the next modal form read the file.
  EnvFile() = file;
  gEnvLoaded = false;
  SetModalDriverHook(LazyEnvHook);
}

void FinalizeGuiScript() {
  std::lock_guard g(gEnvLock);
  // Read before the name is cleared below. An empty name means no hook was installed here, and one
  // set by somebody else is then left alone.
  bool installed = !EnvFile().empty();
  // The driver goes first because its expectations point into the script. Its destructor also puts
  // back the hook it found, the lazy one, so the hook can be cleared only afterwards.
  gEnvDriver.reset();
  gEnvScript.reset();
  if (installed) SetModalDriverHook(nullptr);
  EnvFile().clear();
  EnvError().clear();
  gEnvLoaded = false;
}
