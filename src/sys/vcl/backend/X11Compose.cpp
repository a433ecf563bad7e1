#include "sys/vcl/backend/X11Compose.h"

#include <xkbcommon/xkbcommon-compose.h>
#include <xkbcommon/xkbcommon.h>

#include <clocale>
#include <cstdlib>
#include <utility>

#include "sys/system/Strings.h"

namespace {

// The dead keys' three runs; AccessX's keys and unassigned symbols lie between them.
bool IsDeadKey(std::uint32_t sym) {
  return (sym >= XKB_KEY_dead_grave && sym <= XKB_KEY_dead_currency) ||
         (sym >= XKB_KEY_dead_a && sym <= XKB_KEY_dead_greek) ||
         (sym >= XKB_KEY_dead_lowline && sym <= XKB_KEY_dead_longsolidusoverlay);
}

// The spacing form of a dead key's accent, as its key shows it (dead keys whose accent has
// none are not here).
struct TSpacing {
  std::uint32_t Dead;
  char16_t Accent;
};
constexpr TSpacing kSpacing[] = {
    {XKB_KEY_dead_grave, u'`'},
    {XKB_KEY_dead_acute, u'\u00B4'},
    {XKB_KEY_dead_circumflex, u'^'},
    {XKB_KEY_dead_tilde, u'~'},
    {XKB_KEY_dead_macron, u'\u00AF'},
    {XKB_KEY_dead_breve, u'\u02D8'},
    {XKB_KEY_dead_abovedot, u'\u02D9'},
    {XKB_KEY_dead_diaeresis, u'\u00A8'},
    {XKB_KEY_dead_abovering, u'\u02DA'},
    {XKB_KEY_dead_doubleacute, u'\u02DD'},
    {XKB_KEY_dead_caron, u'\u02C7'},
    {XKB_KEY_dead_cedilla, u'\u00B8'},
    {XKB_KEY_dead_ogonek, u'\u02DB'},
    {XKB_KEY_dead_iota, u'\u037A'},
    {XKB_KEY_dead_voiced_sound, u'\u309B'},
    {XKB_KEY_dead_semivoiced_sound, u'\u309C'},
    {XKB_KEY_dead_psili, u'\u1FBF'},
    {XKB_KEY_dead_dasia, u'\u1FFE'},
    {XKB_KEY_dead_belowring, u'\u02F3'},
    {XKB_KEY_dead_belowmacron, u'\u02CD'},
    {XKB_KEY_dead_currency, u'\u00A4'},
    {XKB_KEY_dead_lowline, u'_'},
};

// A key whose symbol types a character of its own; Tab, Enter and Delete give control
// characters, the arrows, Home, the F keys and the menu key none.
bool Types(std::uint32_t sym) {
  const std::uint32_t ch = xkb_keysym_to_utf32(sym);
  return ch >= 0x20 && ch != 0x7F && !(ch >= 0x80 && ch < 0xA0);
}

// The library's complaints (a locale without a table) would go to the host's stderr.
void Quiet(xkb_context*, xkb_log_level, const char*, va_list) {}

}  // namespace

TX11Compose::TX11Compose(std::string locale) : fLocale(std::move(locale)) {}

TX11Compose::~TX11Compose() {
  xkb_compose_state_unref(fScratch);
  xkb_compose_state_unref(fState);
  xkb_compose_table_unref(fTable);
  xkb_context_unref(fContext);
}

std::string TX11Compose::TableLocale(std::string_view name) {
  const std::string_view language = name.substr(0, name.find_first_of(".@"));
  if (language.empty() || language == "C" || language == "POSIX") return "C.UTF-8";
  return std::string(language) + ".UTF-8";
}

std::string TX11Compose::HostLocale() {
  // A query: the process's locale is not changed.
  const char* now = std::setlocale(LC_CTYPE, nullptr);
  const std::string_view chosen = now ? now : "";
  if (!chosen.empty() && chosen != "C" && chosen != "POSIX") return std::string(chosen);
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"})
    if (const char* value = std::getenv(name); value && *value) return value;
  return "C";
}

String TX11Compose::SymbolText(std::uint32_t sym) {
  char buf[16];
  const int n = xkb_keysym_to_utf8(sym, buf, sizeof buf);
  return n > 1 ? UTF8ToString(std::string_view(buf, static_cast<size_t>(n - 1))) : String();
}

// What a state that composed gives: its text, else its one symbol's.
String TX11Compose::ComposedText(xkb_compose_state* state) {
  char buf[64];
  const int n = xkb_compose_state_get_utf8(state, buf, sizeof buf);
  if (n > 0 && static_cast<size_t>(n) < sizeof buf) return UTF8ToString(std::string_view(buf, static_cast<size_t>(n)));
  return SymbolText(xkb_compose_state_get_one_sym(state));
}

bool TX11Compose::HasTable() { return Load(); }

// The table of the host's language, else C.UTF-8's; read once.
bool TX11Compose::Load() {
  if (fTried) return fState != nullptr;
  fTried = true;
  fContext = xkb_context_new(static_cast<xkb_context_flags>(XKB_CONTEXT_NO_DEFAULT_INCLUDES |
                                                             XKB_CONTEXT_NO_ENVIRONMENT_NAMES));
  if (!fContext) return false;
  xkb_context_set_log_fn(fContext, &Quiet);
  const std::string wanted = TableLocale(fLocale.empty() ? HostLocale() : fLocale);
  for (const std::string& locale : {wanted, std::string("C.UTF-8")}) {
    fTable = xkb_compose_table_new_from_locale(fContext, locale.c_str(), XKB_COMPOSE_COMPILE_NO_FLAGS);
    if (fTable) break;
  }
  if (!fTable) return false;
  fState = xkb_compose_state_new(fTable, XKB_COMPOSE_STATE_NO_FLAGS);
  fScratch = xkb_compose_state_new(fTable, XKB_COMPOSE_STATE_NO_FLAGS);
  return fState && fScratch;
}

void TX11Compose::Reset() {
  fKeys.clear();
  if (fState) xkb_compose_state_reset(fState);
}

// The sequence's keys again after one was taken back.
void TX11Compose::Refeed() {
  xkb_compose_state_reset(fState);
  for (std::uint32_t sym : fKeys) xkb_compose_state_feed(fState, sym);
}

// The accent a dead key types when the next key does not combine with it: the spacing form of
// its own accent, as the layout shows it on the key (the table's dead key and space may give
// another, an apostrophe for the acute). One without a spacing form: the table's answer before
// the space bar, else pressed twice.
String TX11Compose::AccentOf(std::uint32_t dead) {
  for (const TSpacing& s : kSpacing)
    if (s.Dead == dead) return String(1, s.Accent);
  for (std::uint32_t second : {std::uint32_t{XKB_KEY_space}, dead}) {
    xkb_compose_state_reset(fScratch);
    xkb_compose_state_feed(fScratch, dead);
    xkb_compose_state_feed(fScratch, second);
    if (xkb_compose_state_get_status(fScratch) != XKB_COMPOSE_COMPOSED) continue;
    if (String text = ComposedText(fScratch); !text.empty()) return text;
  }
  return String();
}

void TX11Compose::Suspend(bool suspended) {
  fSuspended = suspended;
  Reset();
}

TComposeResult TX11Compose::Feed(std::uint32_t sym, unsigned mods) {
  const TComposeResult pass{}, taken{String(), false};
  // A shortcut or an accelerator is no part of a sequence: it drops the one under way.
  if (mods & (kCtrl | kAlt)) {
    Reset();
    return pass;
  }
  // Nothing composes while suspended (an open menu reads plain letters): a dead key or the
  // Compose key is dropped at once, every other key goes on as it is.
  if (fSuspended) return IsDeadKey(sym) || sym == XKB_KEY_Multi_key ? taken : pass;
  if (!Load()) return pass;
  if (Waiting()) {
    // Backspace takes back the sequence's last key, Escape the whole sequence.
    if (sym == XKB_KEY_BackSpace) {
      fKeys.pop_back();
      Refeed();
      return taken;
    }
    if (sym == XKB_KEY_Escape) {
      Reset();
      return taken;
    }
  }
  if (xkb_compose_state_feed(fState, sym) == XKB_COMPOSE_FEED_IGNORED) return pass;
  switch (xkb_compose_state_get_status(fState)) {
    case XKB_COMPOSE_COMPOSING:
      fKeys.push_back(sym);
      return taken;
    case XKB_COMPOSE_COMPOSED: {
      String text = ComposedText(fState);
      Reset();
      return {std::move(text), false};
    }
    case XKB_COMPOSE_CANCELLED: {
      const std::vector<std::uint32_t> keys = std::exchange(fKeys, {});
      Reset();
      // A key that types nothing (an arrow, Home, Delete, Tab, Enter, an F key, the menu key)
      // drops the sequence and acts as itself: nothing of the sequence is typed.
      if (!IsDeadKey(sym) && !Types(sym)) return pass;
      // A Compose key's sequence that fails types nothing, as the key asked for a sequence.
      if (keys.empty() || !IsDeadKey(keys.front())) return taken;
      // Dead keys lose nothing: each gives its accent, and the key they do not combine with
      // goes on (a dead key gives its own accent too, and nothing waits).
      String text;
      for (std::uint32_t k : keys) text += IsDeadKey(k) ? AccentOf(k) : SymbolText(k);
      if (IsDeadKey(sym)) return {text + AccentOf(sym), false};
      return {std::move(text), true};
    }
    case XKB_COMPOSE_NOTHING:
      break;
  }
  return pass;
}
