/*
 * Checks the string helpers that work with generic collections: splitting a text into a new list,
 * joining a list or a hash set into one text, and compacting a separated text by counting its
 * repeated items. Joins from a set are accepted in either order, because a hash set promises none.
 */
#include <gtest/gtest.h>

#include "common/TestSupport.h"
#include "runtime/iGenericsCollectionsFactory.h"
#include "runtime/iZOZStrings.h"

namespace {

// A delimiter at the very end adds no empty item, but one before or between items does: "a;;b;"
// gives three items, ";" gives one empty item and "" gives none.
TEST(ZOZStringCollections, SplitIntoANewList) {
  const struct {
    const char16_t* text;
    const char16_t* delimiter;
    std::vector<String> items;
  } cases[] = {
      {u"a;;b;", u";", {u"a", u"", u"b"}},
      {u"", u";", {}},
      {u"a<>b<>", u"<>", {u"a", u"b"}},
      {u";", u";", {u""}},
  };
  for (const auto& c : cases) {
    IPtr<IPmListString> list = ZOZString::Split(c.text, c.delimiter);
    EXPECT_EQ(list->ToArray(), c.items) << U8(c.text);
  }
}

TEST(ZOZStringCollections, JoinAList) {
  auto list = CFxCollectionsFactory<String>::NewList();
  EXPECT_EQ(ZOZString::Join(list, u",", false), u"");
  EXPECT_EQ(ZOZString::Join(IPtr<IPmList<String>>(), u",", true), u"");
  list->AddRange({u"", u" ", u"a", u"b"});
  // Nothing but blanks written yet: no delimiter.
  EXPECT_EQ(ZOZString::Join(list, u",", false), u" a,b");
  // Quoting turns the empty first item into '', which is written text, so here a delimiter follows
  // it.
  EXPECT_EQ(ZOZString::Join(list, u", ", true), u"'', ' ', 'a', 'b'");
}

TEST(ZOZStringCollections, JoinAHashSet) {
  auto set = CFxHashSetFactory<String>::New();
  EXPECT_EQ(ZOZString::Join(set, u";"), u"");
  set->Add(u"");
  set->Add(u"x");
  // The delimiter follows an empty item too.
  String joined = ZOZString::Join(set, u";");
  EXPECT_TRUE(joined == u";x" || joined == u"x;") << U8(joined);
  joined = ZOZString::Join(set, u"|", [](const String& s) { return u"<" + s + u">"; });
  EXPECT_TRUE(joined == u"<>|<x>" || joined == u"<x>|<>") << U8(joined);
}

TEST(ZOZTokenCollections, CompactTokenedString) {
  // "b;a;b,c;b" is cut at both separators into b, a, b, c, b; sorting and counting then give a,
  // b(3), c.
  const struct {
    const char* text;
    const char* compact;
  } cases[] = {
      {"b;a;b,c;b", "a; b(3); c"},
      {"", ""},
      {" ;, ", " "},            // blanks are no separators
      {"B;a;b", "a; B(2)"},    // letter case ignored, the first spelling kept
      {"čaj;cukr;Čaj", "cukr; čaj(2)"},  // sorted by the locale
      {";;x;;", "x"},
  };
  for (const auto& c : cases) EXPECT_EQ(ZOZToken::CompactTokenedString(S(c.text)), S(c.compact)) << c.text;
}

}  // namespace
