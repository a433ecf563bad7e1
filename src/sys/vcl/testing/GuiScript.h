// GUI scripts: text files that drive the test driver, one command a line.
//
//   # a comment
//   expect <match>              the next modal form (name, caption or class) runs the block
//     ...commands...            inside its loop; paths beginning with "." are the form's own
//   end
//   click <path>                dblclick <path>            focus <path>          close <path>
//   type [<path>] "<text>"      key <Ctrl+Shift+Alt+name>  wait <ms>
//   choose <path> "<value>"     check <path> on|off
//   assert <path>.<prop> = <value>                          snapshot <name> [<path>]
//   scroll <path> lineup|linedown|pageup|pagedown|top|bottom (a WM_VSCROLL)
//   wheel <path> <delta>        a wheel turn, 120 a notch, negative towards the user
//
// A snapshot pictures the form in hand (or the active one), or the control at <path>.
// `wait` moves a virtual clock; on a real one it serves the loop for that long.
// Texts are double-quoted with \" \\ \n \t and \uXXXX escapes; a bare word is a text too.
// A syntax error fails the whole file before anything runs; an unknown path or a failed
// assert fails at its line. Every error names the file and the line.
#pragma once

#include <functional>
#include <vector>

#include "sys/vcl/testing/GuiDriver.h"

PM_DECLARE_EXCEPTION(EGuiScriptError, Exception, u"")

struct TGuiScriptCommand {
  String Verb;
  std::vector<String> Args;
  Integer Line = 0;
  std::vector<TGuiScriptCommand> Block;  // expect
};

class TGuiScript {
 public:
  static TGuiScript Parse(const String& text, const String& fileName);
  static TGuiScript LoadFromFile(const String& fileName);
  // Runs the commands; expect blocks queue their expectations in the driver.
  void Run(TGuiDriver& driver) const;
  const std::vector<TGuiScriptCommand>& Commands() const { return fCommands; }
  const String& FileName() const { return fFileName; }
  // Told of an error inside an expect block before it leaves the modal loop, for callers that
  // would otherwise only see the dialog fail (a host calling a module).
  std::function<void(const String&)> OnModalError;

 private:
  void RunBlock(TGuiDriver& driver, const std::vector<TGuiScriptCommand>& block, TCustomForm* form) const;
  void RunCommand(TGuiDriver& driver, const TGuiScriptCommand& cmd, TCustomForm* form) const;
  [[noreturn]] void Fail(Integer line, const String& text) const;
  String fFileName;
  std::vector<TGuiScriptCommand> fCommands;
};

// A key name with modifiers ("Shift+Tab", "Ctrl+S", "F5", "Enter"); false when unknown.
bool ParseKeySpec(const String& text, Word& vk, TShiftState& shift);

// PELLAM_GUI_SCRIPT: when set, a process-wide driver runs that file (its expect blocks answer
// the module's dialogs). A file that does not load leaves a driver without expectations, so
// every modal form closes with mrCancel; the error is kept here.
String GuiScriptError();
void InitializeGuiScript();
void FinalizeGuiScript();
