// Switches of the process's command line: "--name", "-name" or "/name", a value directly
// after the name or after one ":" or "=". Parameter 0 (the host program) is not examined.
// Also the published catalogue of the platform's switches and the start-up log lines.
#pragma once

#include "sys/system/Types.h"

// True when a parameter's switch text is the name (ASCII letters without regard to case).
bool HasCommandLineSwitch(const String& AName);
// The rest of the first switch text that begins with the name, less one leading ":" or
// "="; "" when none begins with it.
String GetCommandLineSwitchValue(const String& AName);

// The catalogue of the platform's switches: four parallel tables, one row per switch.
constexpr Integer CmdLineSwitchCount = 19;
struct TPmCmdLineSwitchTables {
  String Names[CmdLineSwitchCount];
  String Descriptions[CmdLineSwitchCount];
  String Syntaxes[CmdLineSwitchCount];
  String Examples[CmdLineSwitchCount];
};
// Nil outside the life of the unit.
const TPmCmdLineSwitchTables* CmdLineSwitchTables();

extern const Char* const rsCmdLineStarted;  // 64111

// Parameters 1 to the count, each followed by a blank, trimmed; the values of secret
// switches (any switch whose name holds "password" or "passphrase") read "***".
String CommandLineForLog();
// Writes the start-up lines to the system log: the parameters (when there are any), then
// the package folder and the current directory.
void LogCommandLineStart();

// Loads the catalogue and writes the start-up lines; finalisation releases the catalogue.
void InitializeuPellamCmdLine();
void FinalizeuPellamCmdLine();
