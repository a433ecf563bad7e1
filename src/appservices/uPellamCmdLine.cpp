/*
 * Answers questions about the process's command line, publishes the catalogue of known switches
 * and writes the start-up lines to the system log. The lookups scan the parameters afresh on each
 * call and do not consult the catalogue, so a switch works without being listed there.
 * Initialisation copies the static rows into a heap block reached through gTables, then logs the
 * parameters with secret values masked; finalisation releases the block. Lookup and masking share
 * SwitchPrefix, so they agree on what counts as a switch.
 */
#include "appservices/uPellamCmdLine.h"

#include "appservices/uPmLog.h"
#include "runtime/iZOZFiles.h"
#include "runtime/iZOZStrings.h"
#include "runtime/iZOZSystem.h"
#include "sys/os/CommandLine.h"
#include "sys/system/FileSystem.h"

// The placeholder receives the masked text from CommandLineForLog, not the raw parameters.
const Char* const rsCmdLineStarted = u"Aplikace byla spuštěna z příkazové řádky s těmito parametry: %s";

namespace {

// Null from constant initialisation, before any dynamic initialiser runs, so an early caller of
// CmdLineSwitchTables gets null and not an indeterminate pointer.
constinit TPmCmdLineSwitchTables* gTables = nullptr;

// Syntax stands before Description here, the reverse of the published tables; the copy goes by
// member name, so the difference does no harm.
struct TSwitchRow {
  const Char* Name;
  const Char* Syntax;
  const Char* Description;
  const Char* Example;
};

// The index is the row number in all four published tables. Raise CmdLineSwitchCount with each new
// row: too many rows do not compile, but too few leave null pointers that initialisation would
// turn into strings.
const TSwitchRow kSwitchRows[CmdLineSwitchCount] = {
    {u"Help", u"-help nebo -? (bez parametru)", u"Zobrazí nápovědu k parametrům spuštění aplikace.", u"-help"},
    {u"MacAddress", u"-macaddress=<fyzická adresa>",
     u"Ruční předání MAC adresy stanice, kvůli používání kasy POSu přes terminál.", u"-macaddress=00-1A-2B-3C-4D-5E"},
    {u"Connection", u"-connection=<název spojení>", u"Název spojení, ke kterému se má aplikace připojit.",
     u"-connection=\"Hlavní firma\""},
    {u"LoginName", u"-loginname=<uživatelské jméno>",
     u"Uživatelské jméno uživatele, který se má do aplikace nalogovat.", u"-connection=Firma -loginname=novak"},
    {u"Password", u"-password=<heslo>",
     u"Heslo přihlašovaného uživatele (zpravidla se používá v kombinaci s parametrem LoginName).",
     u"-loginname=novak -password=<heslo>"},
    {u"Run", u"-run=\"<název služby>\"", u"Volání služeb aplikace (otevření agendy, spuštění zálohy a další).",
     u"-connection=Firma -run=\"<název služby>\""},
    {u"ShowInspector", u"-showinspector (bez parametru)",
     u"Zobrazí okno informací o komponentě okna, na které se nachází kurzor myši.", u"-showinspector"},
    {u"FirstRun", u"-firstrun (bez parametru)",
     u"V přihlašovacím dialogu se zobrazí nápověda k prvnímu přihlášení do systému.", u"-firstrun"},
    {u"NoScripting", u"-noscripting (bez parametru)", u"Zakáže použití skriptování.", u"-noscripting"},
    {u"NoSplash", u"-nosplash (bez parametru)", u"Spuštění bez zobrazení startovací obrazovky.", u"-nosplash"},
    {u"Terminate", u"-terminate (bez parametru)",
     u"Po vykonání služby se ukončí aplikace. Používá se zpravidla v kombinaci s parametrem Run.",
     u"-run=\"<název služby>\" -terminate"},
    {u"NoNotify", u"-nonotify (bez parametru)", u"Spuštění bez zobrazení servisních informací.", u"-nonotify"},
    {u"UpdateAll", u"-updateall (bez parametru)",
     u"Provede update všech spojení, které mají nastaven příznak \"update\".", u"-updateall -terminate"},
    {u"Quiet", u"-quiet (bez parametru)", u"Nebude hlásit chyby prostřednictvím dialogu.", u"-quiet"},
    {u"ConnectionPassphrase", u"-connectionpassphrase=<heslo>", u"Heslo pro spojení",
     u"-connection=Firma -connectionpassphrase=<heslo>"},
    {u"nodebugger", u"-nodebugger (bez parametru)", u"Zakáže připojení k script debuggeru.", u"-nodebugger"},
    {u"nointeractive", u"-nointeractive (bez parametru)", u"Zabrání interakci s uživatelem.",
     u"-nointeractive -terminate"},
    {u"console", u"-console (bez parametru)",
     u"Určen pro dávkové zpracování. Umožní posílat informační a v případě kombinace s parametrem "
     u"-nointeractive i chybové texty do konzole (např. procesu update). Doporučené použití v kombinaci "
     u"s parametry -nointeractive a -terminate.",
     u"-updateall -console -nointeractive -terminate"},
    {u"ExportDataToOffice", u"-exportdatatooffice=<office> (office: 1=MS Excel, 2=LibreOffice/OpenOffice)",
     u"Exportovat data do zvoleného tabulkového programu", u"-exportdatatooffice=2"},
};

// The length of the prefix ("--", "-" or "/"); 0 for a parameter that is no switch.
size_t SwitchPrefix(const String& param) {
  // A lone "-" or "/" carries no name. The test also makes reading param[1] below valid.
  if (param.size() < 2) return 0;
  // Has to come before the single dash test, or "--run" would yield the text "-run" and match no
  // name.
  if (param[0] == u'-' && param[1] == u'-') return 2;
  if (param[0] == u'-' || param[0] == u'/') return 1;
  return 0;
}

// The text after the switch prefix; false for a parameter that is no switch.
bool SwitchText(const String& param, String& text) {
  size_t prefix = SwitchPrefix(param);
  if (prefix == 0) return false;
  text = param.substr(prefix);
  return true;
}

// Changes letters one for one and keeps the length, so a position found in the lowered copy also
// fits the original.
String AsciiLower(String s) {
  for (Char& c : s)
    if (c >= u'A' && c <= u'Z') c = static_cast<Char>(c + (u'a' - u'A'));
  return s;
}

// The end of the first secret word in the name, npos when it holds none.
size_t SecretWordEnd(const String& name) {
  static const Char* const words[] = {u"password", u"passphrase"};
  String lower = AsciiLower(name);
  size_t end = String::npos;
  for (const Char* w : words) {
    size_t p = lower.find(w);
    // npos is the largest size_t, so the minimum keeps the first end found. "connectionpassphrase"
    // gives 10 + 10 = 20.
    if (p != String::npos) end = std::min(end, p + std::char_traits<Char>::length(w));
  }
  return end;
}

// A secret switch keeps its name and separator; its value reads "***". A value written
// straight after the name is taken to begin where the secret word ends.
String MaskSecret(const String& param) {
  size_t prefix = SwitchPrefix(param);
  if (prefix == 0) return param;
  size_t sep = param.find_first_of(u":=", prefix);
  size_t valueStart;
  if (sep != String::npos) {
    // Only the name before the separator is searched, so "-connection=password" stays readable. In
    // "-password=abc" the separator is at 9, the value starts at 10 and the result is
    // "-password=***".
    if (SecretWordEnd(param.substr(prefix, sep - prefix)) == String::npos) return param;
    valueStart = sep + 1;
  } else {
    // The end is counted from the text after the prefix, hence the addition below: "-passwordabc"
    // gives 1 + 8 = 9 and reads "-password***".
    size_t end = SecretWordEnd(param.substr(prefix));
    if (end == String::npos) return param;
    valueStart = prefix + end;
  }
  // There is no value to hide, as in "-password" or "-password=", so no stars suggest one.
  if (valueStart >= param.size()) return param;
  return param.substr(0, valueStart) + u"***";
}

}  // namespace

bool HasCommandLineSwitch(const String& AName) {
  String text;
  for (Integer i = 1, n = os::ParamCount(); i <= n; ++i)
    if (SwitchText(os::ParamStr(i), text) && ZOZString::Same(text, AName)) return true;
  return false;
}

String GetCommandLineSwitchValue(const String& AName) {
  String text;
  for (Integer i = 1, n = os::ParamCount(); i <= n; ++i) {
    // SwitchText runs first because it fills text; a text shorter than the name cannot begin with
    // it.
    if (!SwitchText(os::ParamStr(i), text) || text.size() < AName.size()) continue;
    if (!ZOZString::Same(text.substr(0, AName.size()), AName)) continue;
    String value = text.substr(AName.size());
    // For the name "Run", "-run=x" leaves "=x" and returns "x". Only one separator goes, so
    // "-run==x" returns "=x".
    if (!value.empty() && (value[0] == u':' || value[0] == u'=')) value.erase(0, 1);
    return value;
  }
  return String();
}

const TPmCmdLineSwitchTables* CmdLineSwitchTables() { return gTables; }

String CommandLineForLog() {
  String line;
  // Masking works on each parameter before joining, so a separator in one cannot affect another.
  for (Integer i = 1, n = os::ParamCount(); i <= n; ++i) line += MaskSecret(os::ParamStr(i)) + u" ";
  return ZOZString::Trim(line, u" ");
}

void LogCommandLineStart() {
  String params = CommandLineForLog();
  if (!params.empty()) CFxLog::Log(SysLog(), llSystem, rsCmdLineStarted, {params});
  // The folders as people of this machine know them, whatever form the code keeps.
  CFxLog::Log(SysLog(), llSystem, u"%sZOZPackagePath: %sCurrent directory: %s",
              {String(u"\r\n"), ShownPath(ZOZPellamEnv::ZOZPackagePath()) + u"\r\n",
               ShownPath(ZOZSystem::GetCurrentDir()) + u"\r\n"});
}

void InitializeuPellamCmdLine() {
  auto* tables = new TPmCmdLineSwitchTables;
  for (Integer i = 0; i < CmdLineSwitchCount; ++i) {
    tables->Names[i] = kSwitchRows[i].Name;
    tables->Descriptions[i] = kSwitchRows[i].Description;
    tables->Syntaxes[i] = kSwitchRows[i].Syntax;
    tables->Examples[i] = kSwitchRows[i].Example;
  }
  // Published only after all rows are filled, so a reader on the same thread never meets a
  // half-filled catalogue. Each call allocates a new block and needs its own finalisation.
  gTables = tables;
  LogCommandLineStart();
}

void FinalizeuPellamCmdLine() {
  TPmCmdLineSwitchTables* tables = gTables;
  // Cleared before the delete, so CmdLineSwitchTables returns null from here on. Pointers obtained
  // earlier become invalid; without a prior initialisation the delete of null does nothing.
  gTables = nullptr;
  delete tables;
}
