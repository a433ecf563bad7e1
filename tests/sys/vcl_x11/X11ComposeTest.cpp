// Dead keys and the Compose key as the layer composes them, fed key symbols without a server:
// what each press gives, what a shortcut or a second dead key does to a waiting sequence, and
// which locale's table is read.
#include <gtest/gtest.h>
#include <xkbcommon/xkbcommon-keysyms.h>

#include <clocale>
#include <string>
#include <vector>

#include "sys/system/Strings.h"
#include "sys/vcl/backend/X11Compose.h"

namespace {

constexpr unsigned kNone = 0, kCtrl = TX11Compose::kCtrl, kAlt = TX11Compose::kAlt;

struct TPress {
  std::uint32_t Sym;
  unsigned Mods;
  const char16_t* Text;  // typed by the press
  bool KeyGoesOn;
};
struct TRow {
  const char* Name;
  std::vector<TPress> Presses;
};

// Each row on a fresh state; after the last press nothing waits.
TEST(X11ComposeTest, DeadKeysComposeAndAShortcutOrASecondDeadKeyLosesNothing) {
  TX11Compose compose("cs_CZ.UTF-8");
  ASSERT_TRUE(compose.HasTable()) << "no compose table (libx11-data's locale files) was found";
  const TPress held = {XKB_KEY_dead_acute, kNone, u"", false};
  const TRow rows[] = {
      {"caron + t", {{XKB_KEY_dead_caron, kNone, u"", false}, {XKB_KEY_t, kNone, u"ť", false}}},
      {"acute + capital O", {held, {XKB_KEY_O, kNone, u"Ó", false}}},
      {"Czech caron + u", {{XKB_KEY_dead_caron, kNone, u"", false}, {XKB_KEY_u, kNone, u"ů", false}}},
      {"caron + space", {{XKB_KEY_dead_caron, kNone, u"", false}, {XKB_KEY_space, kNone, u"ˇ", false}}},
      // A dead key that does not combine types its own accent as its key shows it (the table's
      // dead key and space give an apostrophe for the acute), and the key goes on.
      {"acute + a key it does not combine with", {held, {XKB_KEY_x, kNone, u"´", true}}},
      {"caron + a key it does not combine with", {{XKB_KEY_dead_caron, kNone, u"", false}, {XKB_KEY_x, kNone, u"ˇ", true}}},
      {"diaeresis + a digit", {{XKB_KEY_dead_diaeresis, kNone, u"", false}, {XKB_KEY_1, kNone, u"¨", true}}},
      {"acute twice", {held, {XKB_KEY_dead_acute, kNone, u"´", false}}},
      {"acute + Backspace", {held, {XKB_KEY_BackSpace, kNone, u"", false}, {XKB_KEY_a, kNone, u"", true}}},
      {"acute + Escape", {held, {XKB_KEY_Escape, kNone, u"", false}, {XKB_KEY_a, kNone, u"", true}}},
      {"acute + Ctrl+C", {held, {XKB_KEY_c, kCtrl, u"", true}, {XKB_KEY_e, kNone, u"", true}}},
      {"caron + Alt+R", {{XKB_KEY_dead_caron, kNone, u"", false}, {XKB_KEY_r, kAlt, u"", true}}},
      {"acute + Ctrl+Alt+V", {held, {XKB_KEY_v, kCtrl | kAlt, u"", true}}},
      {"Ctrl with a dead key", {{XKB_KEY_dead_acute, kCtrl, u"", true}, {XKB_KEY_e, kNone, u"", true}}},
      {"acute + caron, then a letter",
       {held, {XKB_KEY_dead_caron, kNone, u"´ˇ", false}, {XKB_KEY_a, kNone, u"", true}}},
      {"two dead keys that combine",
       {{XKB_KEY_dead_circumflex, kNone, u"", false}, held, {XKB_KEY_a, kNone, u"ấ", false}}},
      {"Backspace takes back the last dead key only",
       {{XKB_KEY_dead_circumflex, kNone, u"", false}, held, {XKB_KEY_BackSpace, kNone, u"", false},
        {XKB_KEY_a, kNone, u"â", false}}},
      {"the Compose key", {{XKB_KEY_Multi_key, kNone, u"", false}, {XKB_KEY_o, kNone, u"", false},
                           {XKB_KEY_c, kNone, u"©", false}}},
      {"a failed Compose sequence", {{XKB_KEY_Multi_key, kNone, u"", false}, {XKB_KEY_x, kNone, u"", false},
                                     {XKB_KEY_q, kNone, u"", false}, {XKB_KEY_a, kNone, u"", true}}},
      {"a letter alone", {{XKB_KEY_a, kNone, u"", true}}},
      // Symbols between the dead keys' runs are keys of their own: they go on.
      {"acute + an AccessX key", {held, {XKB_KEY_AccessX_Enable, kNone, u"", true}}},
      {"acute + an unassigned symbol", {held, {0xfe8d, kNone, u"", true}}},
  };
  // A key that types no character drops a waiting dead key or Compose sequence: nothing of
  // it is typed, the key acts, and nothing waits after it.
  for (std::uint32_t key : {XKB_KEY_Home, XKB_KEY_Left, XKB_KEY_Delete, XKB_KEY_Tab, XKB_KEY_Return, XKB_KEY_KP_Enter,
                            XKB_KEY_F1, XKB_KEY_F10, XKB_KEY_Menu, XKB_KEY_Insert, XKB_KEY_Next}) {
    SCOPED_TRACE(key);
    for (std::uint32_t first : {XKB_KEY_dead_acute, XKB_KEY_dead_caron, XKB_KEY_Multi_key}) {
      compose.Reset();
      EXPECT_EQ(compose.Feed(first, kNone), (TComposeResult{u"", false}));
      EXPECT_EQ(compose.Feed(key, kNone), (TComposeResult{u"", true}));
      EXPECT_FALSE(compose.Waiting());
    }
  }
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Name);
    compose.Reset();
    for (size_t i = 0; i < row.Presses.size(); ++i) {
      const TPress& p = row.Presses[i];
      const TComposeResult got = compose.Feed(p.Sym, p.Mods);
      EXPECT_EQ(StringToUTF8(got.Text), StringToUTF8(p.Text)) << "press " << i;
      EXPECT_EQ(got.KeyGoesOn, p.KeyGoesOn) << "press " << i;
    }
    EXPECT_FALSE(compose.Waiting());
  }
}

// Suspended (a menu is open), nothing composes: a dead key or the Compose key is dropped at
// once, Escape and the letters after it go on as they are; a sequence under way is dropped as
// the suspension starts and ends.
TEST(X11ComposeTest, SuspendedADeadKeyIsDroppedAtOnceAndTheKeysAfterItArePlain) {
  TX11Compose compose("cs_CZ.UTF-8");
  ASSERT_TRUE(compose.HasTable()) << "no compose table (libx11-data's locale files) was found";
  EXPECT_EQ(compose.Feed(XKB_KEY_dead_caron, kNone), (TComposeResult{u"", false}));
  compose.Suspend(true);
  EXPECT_FALSE(compose.Waiting());
  const std::pair<std::uint32_t, TComposeResult> presses[] = {
      {XKB_KEY_dead_caron, {u"", false}}, {XKB_KEY_Escape, {u"", true}},    {XKB_KEY_dead_acute, {u"", false}},
      {XKB_KEY_v, {u"", true}},           {XKB_KEY_Multi_key, {u"", false}}, {XKB_KEY_o, {u"", true}},
  };
  for (auto [sym, result] : presses) {
    EXPECT_EQ(compose.Feed(sym, kNone), result) << sym;
    EXPECT_FALSE(compose.Waiting()) << sym;
  }
  compose.Suspend(false);
  EXPECT_EQ(compose.Feed(XKB_KEY_dead_caron, kNone), (TComposeResult{u"", false}));
  compose.Suspend(false);
  EXPECT_EQ(compose.Feed(XKB_KEY_c, kNone), (TComposeResult{u"", true}));
  compose.Feed(XKB_KEY_dead_caron, kNone);
  EXPECT_EQ(compose.Feed(XKB_KEY_c, kNone), (TComposeResult{u"č", false}));
}

// The host's language's table in UTF-8, whatever its character set; C's where the language has
// none; the process's locale as it was.
TEST(X11ComposeTest, TheTableIsTheLanguagesInUtf8ElseCs) {
  const std::pair<const char*, const char*> names[] = {
      {"cs_CZ.ISO8859-2@euro", "cs_CZ.UTF-8"}, {"cs_CZ", "cs_CZ.UTF-8"}, {"de_DE.UTF-8", "de_DE.UTF-8"},
      {"C", "C.UTF-8"},   {"POSIX", "C.UTF-8"},   {"", "C.UTF-8"},   {"C.UTF-8", "C.UTF-8"},
  };
  for (auto [name, table] : names) EXPECT_EQ(TX11Compose::TableLocale(name), table) << name;

  const std::string before = std::setlocale(LC_CTYPE, nullptr);
  const std::pair<const char*, const char16_t*> tables[] = {{"cs_CZ.ISO8859-2", u"ů"}, {"xx_XX", u"ǔ"}};
  for (auto [locale, caronU] : tables) {
    TX11Compose compose(locale);
    compose.Feed(XKB_KEY_dead_caron, kNone);
    EXPECT_EQ(StringToUTF8(compose.Feed(XKB_KEY_u, kNone).Text), StringToUTF8(caronU)) << locale;
  }
  EXPECT_EQ(std::setlocale(LC_CTYPE, nullptr), before);
}

}  // namespace
