// Dead keys and the Compose key, composed by the layer from the locale's compose table
// (libxkbcommon reads it). Fed key symbols and the modifiers held, one key press at a time; it
// needs no X server and leaves the process's locale alone.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "sys/system/Types.h"

struct xkb_context;
struct xkb_compose_table;
struct xkb_compose_state;

// What a key press gives: Text types first (a composed character, or the accents of a sequence
// that failed), then the key goes on as a key when KeyGoesOn.
struct TComposeResult {
  String Text;
  bool KeyGoesOn = true;
  bool operator==(const TComposeResult&) const = default;
};

class TX11Compose {
 public:
  // The modifiers that make a key a shortcut or an accelerator (AltGr is neither).
  static constexpr unsigned kCtrl = 1, kAlt = 2;

  // The table of `locale` (empty: the host's), read at the first key press.
  explicit TX11Compose(std::string locale = {});
  ~TX11Compose();
  TX11Compose(const TX11Compose&) = delete;
  TX11Compose& operator=(const TX11Compose&) = delete;

  // `sym` is pressed with `mods` held (modifier keys themselves are not fed).
  TComposeResult Feed(std::uint32_t sym, unsigned mods);
  // A sequence is under way (its keys are held back).
  bool Waiting() const { return !fKeys.empty(); }
  // Forgets a sequence under way.
  void Reset();
  // While suspended nothing composes: a dead key or the Compose key is dropped at once (no key
  // goes on), other keys pass untouched. Either way the sequence under way is forgotten.
  void Suspend(bool suspended);
  // False when no table could be read (keys then pass untouched).
  bool HasTable();

  // The table's locale for a locale name: the same language in UTF-8 ("cs_CZ.ISO8859-2@euro"
  // is "cs_CZ.UTF-8"); C, POSIX or nothing is "C.UTF-8".
  static std::string TableLocale(std::string_view name);
  // The host's locale name: the process's character type where it chose one, else the
  // environment's (LC_ALL, LC_CTYPE, LANG); read only.
  static std::string HostLocale();
  // The character of a key symbol, whatever the locale (empty: none).
  static String SymbolText(std::uint32_t sym);

 private:
  bool Load();
  String AccentOf(std::uint32_t dead);
  static String ComposedText(xkb_compose_state* state);
  void Refeed();

  std::string fLocale;
  bool fTried = false;
  xkb_context* fContext = nullptr;
  xkb_compose_table* fTable = nullptr;
  xkb_compose_state* fState = nullptr;
  xkb_compose_state* fScratch = nullptr;  // asks the table what a dead key gives alone
  std::vector<std::uint32_t> fKeys;       // the sequence under way
  bool fSuspended = false;
};
