/*
 * Answers text values by root, key and name. For the current user a call takes the lock, loads the
 * whole file, works on the parsed map and, after a change, writes the whole file back. Nothing is
 * cached, so a change made by another process is seen at the next call. Other roots go to a small
 * set of machine facts and refuse writes. Lookups use the normalised form, while the file keeps
 * the spelling as written.
 */
#include "sys/os/Registry.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <mutex>

#include "sys/os/OsServices.h"
#include "sys/system/FileSystem.h"
#include "sys/system/Strings.h"

namespace os {
namespace {

std::mutex gRegistryLock;  // one read-modify-write of the store at a time in this process

// Compared with the output of RegNormalize, so these must stay in upper case and without outer
// backslashes.
const char16_t kNlsCodePage[] = u"SYSTEM\\CURRENTCONTROLSET\\CONTROL\\NLS\\CODEPAGE";
const char16_t kHttpsOpen[] = u"HTTPS\\SHELL\\OPEN\\COMMAND";

std::string Escape(const String& s) {
  std::string u = StringToUTF8(s), r;
  // Going byte by byte works because the bytes of a multi-byte UTF-8 character never equal an
  // ASCII one. Escaped line breaks keep each value on one line.
  for (char c : u) {
    switch (c) {
      case '\\': r += "\\\\"; break;
      case '"': r += "\\\""; break;
      case '\n': r += "\\n"; break;
      case '\r': r += "\\r"; break;
      default: r += c;
    }
  }
  return r;
}

// Reads a quoted text at pos; false when it is not one.
bool ReadQuoted(std::string_view line, size_t& pos, String& out) {
  // On success pos stands just past the closing quote, where the caller expects the equals sign or
  // the line's end. On failure out is unchanged.
  if (pos >= line.size() || line[pos] != '"') return false;
  std::string r;
  for (++pos; pos < line.size(); ++pos) {
    char c = line[pos];
    if (c == '"') {
      ++pos;
      out = UTF8ToString(r);
      return true;
    }
    if (c == '\\') {
      if (++pos >= line.size()) return false;
      c = line[pos];
      r += c == 'n' ? '\n' : c == 'r' ? '\r' : c;
    } else {
      r += c;
    }
  }
  return false;
}

// Answers the first match in PATH order; empty entries are skipped rather than taken as the
// current folder.
String FindProgram(const char* name) {
  const char* path = std::getenv("PATH");
  std::string_view rest = path ? path : "/usr/bin:/bin";
  while (!rest.empty()) {
    size_t colon = rest.find(':');
    std::string dir(rest.substr(0, colon));
    rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
    if (dir.empty()) continue;
    std::string file = dir + "/" + name;
    if (::access(file.c_str(), X_OK) == 0) return FromPosixPath(file);
  }
  return String();
}

// The machine-wide values the system reads; nothing else exists there.
bool MachineValue(TRegRoot root, const String& key, const String& name, String* value) {
  String k = RegNormalize(key), n = RegNormalize(name);
  if (root == TRegRoot::LocalMachine && k == kNlsCodePage) {
    // A null value pointer asks only whether the key exists, so the name is not looked at.
    if (!value) return true;
    // Console programs of this machine write UTF-8; the ANSI page is the national one.
    if (n == u"OEMCP") *value = u"65001";
    else if (n == u"ACP") *value = u"1250";
    else return false;
    return true;
  }
  if (root == TRegRoot::ClassesRoot && k == kHttpsOpen) {
    // The desktop's URL opener stands for the default browser.
    String opener = FindProgram("xdg-open");
    if (opener.empty()) return false;
    if (!value) return true;
    if (!n.empty()) return false;
    *value = u"\"" + opener + u"\" \"%1\"";
    return true;
  }
  return false;
}

TRegStore LoadStore() {
  std::ifstream f(ToPosixPath(RegistryFileName()), std::ios::binary);
  // A file that cannot be opened, as before the first save, counts as an empty store.
  if (!f) return {};
  std::string all((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  return ParseRegistryText(all);
}

// Works from the innermost folder outwards: for /a/b/registry it looks at /a/b and, when that is
// missing, sees to /a first. An existing path that is not a folder fails.
bool MakeFolders(const std::string& file) {
  size_t slash = file.rfind('/');
  if (slash == std::string::npos || slash == 0) return true;
  std::string dir = file.substr(0, slash);
  struct stat st{};
  if (::stat(dir.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
  if (!MakeFolders(dir)) return false;
  // EEXIST is accepted because another process may have made the folder since the stat.
  return ::mkdir(dir.c_str(), 0700) == 0 || errno == EEXIST;
}

// A fresh file renamed over the old one: a failed write never leaves half a store.
bool SaveStore(const TRegStore& store) {
  std::string file = ToPosixPath(RegistryFileName());
  if (!MakeFolders(file)) return false;
  std::string tmp = file + ".new" + std::to_string(::getpid());
  // A name left by an earlier run goes first; what is there now, even a symbolic link,
  // makes the save fail rather than write through it.
  ::unlink(tmp.c_str());
  {
    const String name = FromPosixPath(tmp);
    THandle h = FileCreateNew(name, 0600);
    if (h == INVALID_HANDLE_VALUE) return false;
    const std::string text = FormatRegistryText(store);
    bool ok = true;
    for (size_t done = 0; ok && done < text.size();) {
      // At most 1 MiB goes out per call, which keeps the count within Integer, and a short write
      // continues where it stopped.
      const Integer n = FileWrite(h, text.data() + done, static_cast<Integer>(std::min<size_t>(text.size() - done, 1 << 20)));
      // Zero counts as a failure too, otherwise the loop could spin without progress.
      if (n <= 0) ok = false;
      else done += static_cast<size_t>(n);
    }
    FileClose(h);
    if (!ok) {
      std::remove(tmp.c_str());
      return false;
    }
  }
  // Both names lie in the same folder, so the rename replaces the old store in one step and
  // readers see either the old or the new file.
  if (std::rename(tmp.c_str(), file.c_str()) != 0) {
    std::remove(tmp.c_str());
    return false;
  }
  return true;
}

// Brackets and line breaks would break the [key] line of the text form, and a key of backslashes
// alone normalises to nothing.
bool ValidKey(const String& key) {
  String k = RegNormalize(key);
  return !k.empty() && k.find_first_of(u"[]\r\n") == String::npos;
}

}  // namespace

String RegNormalize(const String& keyOrName) {
  size_t b = 0, e = keyOrName.size();
  while (b < e && keyOrName[b] == u'\\') ++b;
  while (e > b && keyOrName[e - 1] == u'\\') --e;
  String r = keyOrName.substr(b, e - b);
  for (Char& c : r)
    if (c >= u'a' && c <= u'z') c = static_cast<Char>(c - 32);
  return r;
}

std::string UserSettingsFolder() {
  std::string dir;
  const char* cfg = std::getenv("XDG_CONFIG_HOME");
  // A relative path is ignored, so the folder does not depend on the current directory.
  if (cfg && *cfg == '/') {
    dir = cfg;
  } else {
    const char* home = std::getenv("HOME");
    dir = std::string(home && *home ? home : "/tmp") + "/.config";
  }
  return dir + "/OSTREL Software";
}

String RegistryFileName() {
  const char* over = std::getenv("PM_REGISTRY_FILE");
  if (over && *over) return FromPosixPath(over);
  return FromPosixPath(UserSettingsFolder() + "/registry");
}

TRegStore ParseRegistryText(std::string_view text) {
  TRegStore store;
  // Points into the map; std::map nodes do not move, so it stays valid while further keys are
  // added.
  TRegKey* current = nullptr;
  while (!text.empty()) {
    size_t nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
      String key = UTF8ToString(line.substr(1, line.size() - 2));
      // Cleared before the check, so the values below a rejected key line are skipped instead of
      // landing under the previous key.
      current = nullptr;
      if (!ValidKey(key)) continue;
      TRegKey& k = store[RegNormalize(key)];
      // When a key appears twice, its sections merge and the first spelling stays.
      if (k.Key.empty()) k.Key = key;
      current = &k;
      continue;
    }
    size_t pos = 0;
    String name, value;
    if (!current || !ReadQuoted(line, pos, name) || pos >= line.size() || line[pos] != '=') continue;
    ++pos;
    // Text after the closing quote makes the whole line invalid.
    if (!ReadQuoted(line, pos, value) || pos != line.size()) continue;
    // A repeated name replaces the earlier entry, so the last line wins.
    current->Values[RegNormalize(name)] = {name, value};
  }
  return store;
}

std::string FormatRegistryText(const TRegStore& store) {
  std::string r;
  // Appended piece by piece: g++ 12 warns falsely on the inlined concatenations.
  for (const auto& [norm, key] : store) {
    r += '[';
    r += StringToUTF8(key.Key.empty() ? norm : key.Key);
    r += "]\n";
    for (const auto& [n, v] : key.Values) {
      r += '"';
      r += Escape(v.Name);
      r += "\"=\"";
      r += Escape(v.Value);
      r += "\"\n";
    }
    r += '\n';
  }
  return r;
}

bool RegKeyExists(TRegRoot root, const String& key) {
  // The null value turns the lookup into a test for the key alone.
  if (root != TRegRoot::CurrentUser) return MachineValue(root, key, String(), nullptr);
  std::lock_guard g(gRegistryLock);
  TRegStore store = LoadStore();
  return store.count(RegNormalize(key)) != 0;
}

bool RegReadString(TRegRoot root, const String& key, const String& name, String& value) {
  if (root != TRegRoot::CurrentUser) return MachineValue(root, key, name, &value);
  std::lock_guard g(gRegistryLock);
  TRegStore store = LoadStore();
  auto k = store.find(RegNormalize(key));
  if (k == store.end()) return false;
  auto v = k->second.Values.find(RegNormalize(name));
  if (v == k->second.Values.end()) return false;
  value = v->second.Value;
  return true;
}

bool RegCreateKey(TRegRoot root, const String& key) {
  if (root != TRegRoot::CurrentUser || !ValidKey(key)) return false;
  std::lock_guard g(gRegistryLock);
  TRegStore store = LoadStore();
  TRegKey& k = store[RegNormalize(key)];
  // An existing key needs no change, so the file is not rewritten.
  if (!k.Key.empty()) return true;
  k.Key = RegNormalize(key).empty() ? key : key.substr(key.find_first_not_of(u'\\'));
  return SaveStore(store);
}

bool RegWriteString(TRegRoot root, const String& key, const String& name, const String& value) {
  if (root != TRegRoot::CurrentUser || !ValidKey(key)) return false;
  std::lock_guard g(gRegistryLock);
  TRegStore store = LoadStore();
  TRegKey& k = store[RegNormalize(key)];
  if (k.Key.empty()) k.Key = key.substr(key.find_first_not_of(u'\\'));
  // Replaces the stored spelling of the name together with its text.
  k.Values[RegNormalize(name)] = {name, value};
  return SaveStore(store);
}

bool RegDeleteValue(TRegRoot root, const String& key, const String& name) {
  if (root != TRegRoot::CurrentUser) return false;
  std::lock_guard g(gRegistryLock);
  TRegStore store = LoadStore();
  auto k = store.find(RegNormalize(key));
  // Nothing erased means nothing to save. The key itself stays, even after its last value is gone.
  if (k == store.end() || k->second.Values.erase(RegNormalize(name)) == 0) return false;
  return SaveStore(store);
}

}  // namespace os
