// A small host: loads a bank-driver module, resolves its thirteen exports, calls each of
// them once and prints every answer with what it means. kUsage below is what it prints for
// --help.
#include <dlfcn.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "driver/module/HbdExports.h"
#include "driver/uBankTable.h"

// fontconfig keeps its font tables for the process once the dialog's text was measured.
extern "C" __attribute__((visibility("default"))) const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n";
}

namespace {

// Turns n UTF-16 units into UTF-8, with one to four bytes for each code point. For example, U+00E1
// becomes C3 A1.
std::string Utf8(const char16_t* s, size_t n) {
  std::string out;
  for (size_t i = 0; i < n; ++i) {
    unsigned c = s[i];
    // Joins a surrogate pair into one code point and steps over its second unit. D83D DE00 gives
    // 10000 + F400 + 200 = 1F600, written as F0 9F 98 80. A high surrogate at the very end has no
    // partner and is encoded alone in three bytes.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n) {
      c = 0x10000 + ((c - 0xD800) << 10) + (s[++i] - 0xDC00);
    }
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// The module's entry points, filled in by ResolveAll. They point into the loaded module, so they
// may be called only until dlclose.
struct Exports {
  TGetDriverName GetDriverName;
  TGetDriverID GetDriverID;
  TGetBankInfo GetBankInfo;
  TGetSupportedStructureID GetSupportedStructureID;
  TGetWhoIsWho GetWhoIsWho;
  TInitDriverProperties InitDriverProperties;
  TEditProperties EditProperties;
  TGetPropertiesSize GetPropertiesSize;
  TGetPropertiesData GetPropertiesData;
  TSendPaymentOrder SendPaymentOrder;
  TReceiveBankStatement ReceiveBankStatement;
  TGetReceivedData GetReceivedData;
  TSetExtraProperty SetExtraProperty;
};

template <class F>
bool Resolve(void* lib, const char* name, F& out) {
  // The target type comes from the field passed in. dlsym knows names only, so a signature in
  // HbdExports.h that differs from the module's would go unnoticed here.
  out = reinterpret_cast<F>(dlsym(lib, name));
  if (!out) {
    std::fprintf(stderr, "hbd-host: the module has no export %s\n", name);
    return false;
  }
  return true;
}

bool ResolveAll(void* lib, Exports& x) {
  // Every export is looked up, so that each missing one is reported.
  int missing = 0;
  // Takes the field as auto& because each export has its own function type. It counts failures and
  // does not stop at the first.
  auto look = [&](const char* name, auto& fn) { missing += Resolve(lib, name, fn) ? 0 : 1; };
  look("GetDriverName", x.GetDriverName);
  look("GetDriverID", x.GetDriverID);
  look("GetBankInfo", x.GetBankInfo);
  look("GetSupportedStructureID", x.GetSupportedStructureID);
  look("GetWhoIsWho", x.GetWhoIsWho);
  look("InitDriverProperties", x.InitDriverProperties);
  look("EditProperties", x.EditProperties);
  look("GetPropertiesSize", x.GetPropertiesSize);
  look("GetPropertiesData", x.GetPropertiesData);
  look("SendPaymentOrder", x.SendPaymentOrder);
  look("ReceiveBankStatement", x.ReceiveBankStatement);
  look("GetReceivedData", x.GetReceivedData);
  look("SetExtraProperty", x.SetExtraProperty);
  return missing == 0;
}

// Reads in binary mode, so the bytes arrive unchanged. An empty file is a success with an empty
// result; a file that cannot be opened leaves out as it was.
bool ReadFile(const char* path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "hbd-host: cannot read %s\n", path);
    return false;
  }
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

bool WriteFile(const char* path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  // The flush belongs to the test: a full disk may show only when the buffer is written out, and
  // the stream's destructor would not report it.
  if (!(out && out.write(bytes.data(), static_cast<std::streamsize>(bytes.size())) && out.flush())) {
    std::fprintf(stderr, "hbd-host: cannot write %s\n", path);
    return false;
  }
  return true;
}

// One export's answer: "<export>: <answer> -- <what it means>".
void Say(const char* name, const std::string& answer, const std::string& meaning) {
  std::printf("%s: %s -- %s\n", name, answer.c_str(), meaning.c_str());
}

const char* const kFailed = "failure (the module answers 0 for any error)";

std::string GuidText(const unsigned char* b) {
  // The record's first three fields are little-endian, the last eight bytes in order.
  char text[40];
  std::snprintf(text, sizeof text, "{%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X}", b[3], b[2],
                b[1], b[0], b[5], b[4], b[7], b[6], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
  return text;
}

// Explains the answer of GetBankInfo. The special values 0 and -1 are handled before the range
// test, so only rows from 1 to BankCount - 1 reach the table lookup.
std::string BankMeaning(int32_t row) {
  if (row == 0) return std::string(kFailed) + ", such as settings that cannot be read";
  if (row == -1) return "no bank: the settings name a driver kind this driver does not know";
  if (row < 0 || row >= BankCount) return "a row outside the bank table";
  const String name = BankName(row);
  return "row " + std::to_string(row) + " of the bank table, \"" + Utf8(name.data(), name.size()) +
         "\", chosen by the driver kind of the settings";
}

// Every export once, in the order of the driver's job.
void CallAll(const Exports& x, const std::string& settings, const std::string& order) {
  char16_t name[256] = {};
  // The capacity goes in as bytes, 512 for the 256 units, while the answer is used as a count of
  // UTF-16 units.
  const int32_t n = x.GetDriverName(name, sizeof name);
  Say("GetDriverName", std::to_string(n) + " \"" + Utf8(name, n > 0 ? static_cast<size_t>(n) : 0) + "\"",
      n > 0 ? "the driver's name, " + std::to_string(n) + " UTF-16 characters" : kFailed);

  unsigned char guid[16];
  // Filled with FF beforehand, so that a null GUID found afterwards was written by the module and
  // is not just the buffer's initial state.
  std::memset(guid, 0xFF, sizeof guid);
  x.GetDriverID(guid);
  const bool nullGuid = std::all_of(guid, guid + 16, [](unsigned char b) { return b == 0; });
  Say("GetDriverID", GuidText(guid), nullGuid ? "failure: the null GUID" : "the driver's identity");

  // Comes before the questions about size, data and bank, because their answers depend on the
  // settings kept here.
  const int32_t taken = x.InitDriverProperties(settings.data(), static_cast<int32_t>(settings.size()));
  Say("InitDriverProperties", std::to_string(taken),
      taken == 1 ? "the module keeps the " + std::to_string(settings.size()) + " bytes of settings handed in" : kFailed);

  const int32_t size = x.GetPropertiesSize();
  Say("GetPropertiesSize", std::to_string(size), "bytes of settings the module keeps");

  // A size of zero or less gives an empty buffer, since a negative number turned into size_t would
  // ask for a huge one.
  std::string back(size > 0 ? static_cast<size_t>(size) : 0, '\0');
  const int32_t got = x.GetPropertiesData(back.data(), size);
  // Compares the whole buffer, not only the bytes reported as copied. A short copy leaves zeros at
  // the end and normally shows up as different.
  Say("GetPropertiesData", std::to_string(got) + (back == settings ? " (same bytes)" : " (DIFFERENT bytes)"),
      "bytes of settings copied back; the host stores them for the next load");

  const int32_t bank = x.GetBankInfo();
  Say("GetBankInfo", std::to_string(bank), BankMeaning(bank));

  const int32_t structure = x.GetSupportedStructureID();
  Say("GetSupportedStructureID", std::to_string(structure),
      structure ? "the layout of the payment orders and statements the driver takes" : kFailed);

  const int32_t who = x.GetWhoIsWho();
  Say("GetWhoIsWho", std::to_string(who), who ? "the driver's fixed who-is-who number" : kFailed);

  // Placed after the comparison above, because OK in the dialog may change the settings that the
  // module keeps.
  const int32_t edited = x.EditProperties(0);
  Say("EditProperties", std::to_string(edited),
      edited ? "the settings dialog was closed: OK stores the settings, Cancel keeps them"
             : "no settings dialog could be shown here (no display, or nothing drives it); settings unchanged");

  const int32_t sent = x.SendPaymentOrder(order.data(), static_cast<int32_t>(order.size()));
  Say("SendPaymentOrder", std::to_string(sent) + " (" + std::to_string(order.size()) + " bytes)",
      sent ? "the driver's result for the order"
           : "this driver's send answers 0 by design (and so does an order that is no XML document)");

  // Has to precede GetReceivedData: its answer is the size of the buffer that the statement is
  // copied into.
  const int32_t received = x.ReceiveBankStatement();
  Say("ReceiveBankStatement", std::to_string(received),
      received ? "bytes of the statement document (UTF-16 XML) kept for GetReceivedData"
               : "no statement: this driver's receive produces none by design");

  std::string statement(received > 0 ? static_cast<size_t>(received) : 0, '\0');
  Say("GetReceivedData", std::to_string(x.GetReceivedData(statement.data(), received)),
      "bytes of the statement copied to the host");

  const int32_t extra = x.SetExtraProperty(u"Host", u"hbd-host");
  Say("SetExtraProperty", std::to_string(extra),
      extra == 1 ? "the extra property Host=hbd-host is kept (this driver reads none)" : kFailed);
}

// The edit mode: the stored settings in, the dialog, the settings out. Exits 0 when the
// dialog was closed (OK or Cancel), 1 when it could not be shown or a file failed.
int Edit(const Exports& x, const char* in, const char* out) {
  std::string settings;
  // Without an input path the settings stay empty and the module is still initialised with them.
  if (in) {
    std::error_code ec;
    // A missing file leaves ec clear and means empty settings. Any other trouble, such as a folder
    // that may not be searched, sets ec and goes on to ReadFile, which reports a file it cannot
    // open. Otherwise existing settings could be taken for missing and overwritten at the end.
    if (std::filesystem::exists(in, ec) || ec) {
      if (!ReadFile(in, settings)) return 1;
    } else {
      std::printf("hbd-host: %s does not exist; the dialog starts from no settings\n", in);
    }
  }
  const int32_t taken = x.InitDriverProperties(settings.data(), static_cast<int32_t>(settings.size()));
  // Stops before anything is written, so a file whose settings the module refuses stays as it is.
  if (taken != 1) {
    Say("InitDriverProperties", std::to_string(taken), kFailed);
    return 1;
  }
  const int32_t edited = x.EditProperties(0);
  Say("EditProperties", std::to_string(edited),
      edited ? "the settings dialog was closed: OK stores the settings, Cancel keeps them"
             : "no settings dialog could be shown (no display, nothing drives it, or unreadable settings); "
               "settings unchanged");
  const int32_t bank = x.GetBankInfo();
  Say("GetBankInfo", std::to_string(bank), BankMeaning(bank));
  const int32_t size = x.GetPropertiesSize();
  std::string back(size > 0 ? static_cast<size_t>(size) : 0, '\0');
  const int32_t got = x.GetPropertiesData(back.data(), size);
  // Cuts the buffer to what was really copied, so that no padding zeros reach the file. A failed
  // copy leaves it empty.
  back.resize(got > 0 ? static_cast<size_t>(got) : 0);
  Say("GetPropertiesSize", std::to_string(back.size()),
      back == settings ? "bytes of settings, the same as handed in" : "bytes of settings, changed by the dialog");
  // An output path wins over the input path, which is otherwise overwritten. With neither, the
  // settings are only reported.
  const char* target = out ? out : in;
  if (target) {
    if (!WriteFile(target, back)) return 1;
    std::printf("hbd-host: settings written to %s\n", target);
  }
  return edited == 1 ? 0 : 1;
}

// A well-formed document with an empty root element, enough to make the call when no order file is
// given.
const char kBuiltInOrder[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><PaymentOrder/>";

// These are globals because an exit handler takes no arguments and runs after main's own variables
// are gone.
void* gLib = nullptr;
Exports gExports{};
// Both strings are built before main registers the handler, so they are destroyed after it has run
// and it can still read them.
std::string gSettings;
std::string gOrder = kBuiltInOrder;

// Repeats all the calls while the process is ending, so the module must still be loaded and
// gExports filled.
void CallAllAtExit() {
  std::printf("-- from an exit handler:\n");
  CallAll(gExports, gSettings, gOrder);
  std::fflush(stdout);
}

}  // namespace

const char kUsage[] =
    "usage: hbd-host <module> [<settings> <order.xml>]\n"
    "       hbd-host <module> --edit [<settings-in> [<settings-out>]]\n"
    "       hbd-host --help\n"
    "\n"
    "Loads a bank-driver module, calls each of its thirteen exports once and prints every\n"
    "answer with what it means.\n"
    "  <module>                    with no settings and a small built-in order\n"
    "  <module> <settings> <order.xml>\n"
    "                              the driver's job: hands it the stored settings, reads\n"
    "                              them back, asks for the bank, sends the order and asks\n"
    "                              for a statement\n"
    "  <module> --edit [<settings-in> [<settings-out>]]\n"
    "                              opens the settings dialog on the stored settings (none\n"
    "                              when the file is missing), prints the answer, the bank\n"
    "                              row and the settings' size and writes the settings back\n"
    "                              (to <settings-out>, else to <settings-in>)\n"
    "\n"
    "For trying hosts that misbehave (both keep the module loaded at exit):\n"
    "  HBD_HOST_KEEP_LOADED=1      exit without unloading the module\n"
    "  HBD_HOST_AT_EXIT=before     call every export again from an exit handler registered\n"
    "                              before the load (it runs after the module's own)\n"
    "  HBD_HOST_AT_EXIT=after      the same, registered after the load (it runs first)\n"
    "And for a host that calls from a thread of its own:\n"
    "  HBD_HOST_EDIT_THREAD=1      the edit mode's calls come from a new thread; the loading\n"
    "                              thread only waits for it and services nothing\n"
    "\n"
    "Exit status: 0 done, 1 the module or a file could not be read, 2 arguments it cannot use.\n";

int main(int argc, char** argv) {
  const bool help = argc == 1 || std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0;
  if (help) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  // Decided before the arguments are counted, because "module --edit file" has the same count as
  // "module settings order".
  const bool edit = argc >= 3 && std::strcmp(argv[2], "--edit") == 0;
  // The count includes the program's name: at most 5 with --edit, otherwise exactly 2 or 4. A
  // module with settings but no order makes 3 and ends with status 2.
  if (edit ? argc > 5 : (argc != 2 && argc != 4)) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  if (edit) {
    // RTLD_NOW binds the module's functions at once, so an unresolved one fails here with a
    // message and not in the middle of a call. RTLD_LOCAL keeps its symbols from being used to
    // resolve other libraries.
    void* lib = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
      std::fprintf(stderr, "hbd-host: cannot load %s: %s\n", argv[1], dlerror());
      return 1;
    }
    Exports x{};
    const char* in = argc > 3 ? argv[3] : nullptr;
    const char* out = argc > 4 ? argv[4] : nullptr;
    // Remains 1 when an export is missing and Edit is never called.
    int rc = 1;
    const char* threadEnv = std::getenv("HBD_HOST_EDIT_THREAD");
    if (ResolveAll(lib, x)) {
      if (threadEnv && std::strcmp(threadEnv, "1") == 0) {
        std::printf("hbd-host: the calls come from a thread that did not load the module\n");
        // Joined at once, because the thread works on this function's variables by reference. Its
        // result must be in rc, and its calls finished, before the module is unloaded.
        std::thread([&] { rc = Edit(x, in, out); }).join();
      } else {
        rc = Edit(x, in, out);
      }
    }
    std::fflush(stdout);
    dlclose(lib);
    return rc;
  }
  // Both files are read before the module is loaded, so a bad path ends the run without any of its
  // code being executed.
  if (argc == 4 && !(ReadFile(argv[2], gSettings) && ReadFile(argv[3], gOrder))) return 1;
  const char* env = std::getenv("HBD_HOST_AT_EXIT");
  const std::string atExit = env ? env : "";
  const char* keepEnv = std::getenv("HBD_HOST_KEEP_LOADED");
  // Any value of HBD_HOST_AT_EXIT keeps the module loaded, since the handler calls through
  // gExports and those pointers would be dead after dlclose.
  const bool keep = !atExit.empty() || (keepEnv && std::strcmp(keepEnv, "1") == 0);

  // Exit handlers run in reverse order of registration. Registered before the load, this one runs
  // after those the module registers while it is loading.
  if (atExit == "before") std::atexit(CallAllAtExit);
  gLib = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (!gLib) {
    std::fprintf(stderr, "hbd-host: cannot load %s: %s\n", argv[1], dlerror());
    std::_Exit(1);  // the exit handler has no module to call
  }
  if (!ResolveAll(gLib, gExports)) {
    dlclose(gLib);
    // As with the failed load, a plain return would start a handler registered above, which would
    // then call null pointers or code already unloaded.
    std::_Exit(1);
  }
  // Registered after the load, so it runs before the handlers that the module set up while
  // loading.
  if (atExit == "after") std::atexit(CallAllAtExit);

  CallAll(gExports, gSettings, gOrder);
  // Writes the answers out before the unload or the exit handlers run, so they are not lost if the
  // module ends the process there.
  std::fflush(stdout);
  if (!keep) dlclose(gLib);
  return 0;
}
