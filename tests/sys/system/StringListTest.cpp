/*
 * Exercises the string list through its item, name=value, delimited-text and stream interfaces,
 * and checks the settings that change how items are ordered, split or joined. The cases run on
 * fresh lists, but within a case the steps build on each other, so an inserted or reordered step
 * shifts the indexes and event counts expected later. Change notifications are observed through
 * handler objects bound with TNotifyEvent. The last case makes the handler and the source list
 * throw, to show that bulk operations still close their update bracket.
 */
#include <gtest/gtest.h>

#include <cstdio>

#include "common/TestSupport.h"
#include "sys/system/Encoding.h"
#include "sys/system/StringList.h"
#include "sys/system/Streams.h"

namespace {

std::vector<String> Items(const TStrings* l) { return l->ToStringArray(); }

TEST(StringList, SortedFindAndDuplicates) {
  TOwned<TStringList> l(New<TStringList>());
  l->AddStrings({u"c", u"a", u"b", u"a"});
  // Turning sorting on reorders the items already present but does not remove duplicates among
  // them, so both copies of a stay. The duplicate setting acts on later additions.
  l->SetSorted(true);
  EXPECT_EQ(Items(l.get()), (std::vector<String>{u"a", u"a", u"b", u"c"}));

  // dupIgnore answers the existing index and adds nothing.
  EXPECT_EQ(l->Add(u"B"), 2);
  EXPECT_EQ(l->Count(), 4);
  l->SetDuplicates(dupError);
  try {
    l->Add(u"c");
    // Reached only if Add did not throw; the exception is caught by hand because its message is
    // checked too.
    FAIL();
  } catch (const EStringListError& e) {
    EXPECT_EQ(e.Message(), u"String list does not allow duplicates");
  }
  // dupAccept: Find gives the first of equal items.
  l->SetDuplicates(dupAccept);
  l->Add(u"a");
  Integer index = -1;
  EXPECT_TRUE(l->Find(u"A", index));
  EXPECT_EQ(index, 0);
  EXPECT_FALSE(l->Find(u"bb", index));
  // A failed Find still reports where the text would go: in a, a, a, b, c the item bb belongs
  // before c, at index 4.
  EXPECT_EQ(index, 4);
  EXPECT_EQ(l->IndexOf(u"zz"), -1);
  // A caller-chosen index could break the order, so a sorted list refuses Insert.
  EXPECT_THROW(l->Insert(0, u"x"), EStringListError);

  // Czech order ignoring case, then case-sensitive.
  TOwned<TStringList> cz(New<TStringList>());
  cz->AddStrings({S("chata"), S("Hrad"), S("čaj"), S("cesta")});
  cz->Sort();
  // In Czech collation č follows c, and ch is a letter of its own after h, so chata comes after
  // Hrad.
  EXPECT_EQ(Items(cz.get()), (std::vector<String>{S("cesta"), S("čaj"), S("Hrad"), S("chata")}));
  cz->SetUseLocale(false);
  // Without the locale rules ch is just c and h, so chata directly follows cesta because e is
  // below h.
  cz->Sort();
  EXPECT_EQ(cz->Strings(0), S("cesta"));
  EXPECT_EQ(cz->Strings(1), S("chata"));
}

TEST(StringList, IndexErrorsAndEditing) {
  TOwned<TStringList> l(New<TStringList>());
  l->AddStrings({u"a", u"b", u"c"});
  try {
    l->Strings(3);
    FAIL();
  } catch (const EStringListError& e) {
    EXPECT_EQ(e.Message(), u"List index out of bounds (3)");
  }
  EXPECT_THROW(l->Delete(-1), EStringListError);
  // Insert accepts an index equal to the count, which appends, so with three items 3 is valid and
  // 4 is not.
  EXPECT_THROW(l->Insert(4, u"x"), EStringListError);
  l->Insert(3, u"d");
  // The target index counts after the item has been taken out: a leaves b, c, d and goes in at 3,
  // the end.
  l->Move(0, 3);
  EXPECT_EQ(Items(l.get()), (std::vector<String>{u"b", u"c", u"d", u"a"}));
  // Swapping the ends of b, c, d, a gives a, c, d, b, and deleting index 1 then removes c.
  l->Exchange(0, 3);
  l->Delete(1);
  EXPECT_EQ(Items(l.get()), (std::vector<String>{u"a", u"d", u"b"}));
  l->SetStrings(1, u"x");
  EXPECT_EQ(l->IndexOf(u"X"), 1);
}

TEST(StringList, NamesAndValues) {
  TOwned<TStringList> l(New<TStringList>());
  // CR LF, a lone LF and a lone CR each end a line, so this text gives four items.
  l->SetText(u"a=1\r\nB=2=3\nplain\rc=");
  EXPECT_EQ(l->Count(), 4);
  // The name stops at the first separator, so later ones belong to the value: B=2=3 splits into B
  // and 2=3. Name lookup ignores case.
  EXPECT_EQ(l->Values(u"b"), u"2=3");
  // A line without a separator has neither name nor value; both come back empty rather than
  // raising.
  EXPECT_EQ(l->Names(2), u"");
  EXPECT_EQ(l->ValueFromIndex(2), u"");
  EXPECT_EQ(l->IndexOfName(u"c"), 3);
  l->SetValues(u"a", u"9");
  l->SetValues(u"new", u"x");
  // Setting an empty value removes the line, so c= is missing from the text below. An existing
  // name is replaced in place, and an unknown one is appended.
  l->SetValues(u"c", u"");
  EXPECT_EQ(l->Text(), u"a=9\r\nB=2=3\r\nplain\r\nnew=x\r\n");
  l->SetNameValueSeparator(u':');
  l->Clear();
  l->AddPair(u"k", u"v");
  EXPECT_EQ(l->Values(u"K"), u"v");
  l->SetLineBreak(u"|");
  l->SetText(u"x|y||");
  // A break ends a line instead of opening a new one, so x|y|| holds three items, the third of
  // them empty.
  EXPECT_EQ(Items(l.get()), (std::vector<String>{u"x", u"y", u""}));
}

TEST(StringList, CommaAndDelimitedText) {
  // An item is quoted when it holds a blank, tab, comma or quote, and inner quotes are doubled. An
  // empty item among others needs no quotes, but a list of one empty item is written as a quoted
  // empty text, since otherwise it would read back as an empty list.
  const struct {
    std::vector<String> items;
    const char16_t* comma;
  } roundTrips[] = {
      {{u"a", u"b c", u""}, u"a,\"b c\","},
      {{u"say \"hi\"", u"x,y"}, u"\"say \"\"hi\"\"\",\"x,y\""},
      {{u""}, u"\"\""},
      {{}, u""},
      {{u" lead", u"tab\t"}, u"\" lead\",\"tab\t\""},
  };
  for (const auto& c : roundTrips) {
    TOwned<TStringList> l(New<TStringList>());
    l->AddStrings(c.items);
    EXPECT_EQ(l->CommaText(), c.comma);
    TOwned<TStringList> back(New<TStringList>());
    back->SetCommaText(l->CommaText());
    EXPECT_EQ(Items(back.get()), c.items) << U8(c.comma);
  }
  // Without strict mode blanks separate items as commas do, and blanks around a comma are skipped,
  // so a b,c gives three items; strict mode splits at the delimiter alone and gives two. A closing
  // quote ends an item even if text follows directly, an unclosed quote runs to the end, and a
  // trailing comma adds an empty last item.
  const struct {
    const char16_t* text;
    bool strict;
    std::vector<String> items;
  } parses[] = {
      {u"a b,c", false, {u"a", u"b", u"c"}},
      {u"a b,c", true, {u"a b", u"c"}},
      {u"  a ,  b,", false, {u"a", u"b", u""}},
      {u"\"x\"y,z", false, {u"x", u"y", u"z"}},
      {u"\"open", false, {u"open"}},
      {u",", false, {u"", u""}},
  };
  for (const auto& p : parses) {
    TOwned<TStringList> l(New<TStringList>());
    l->SetStrictDelimiter(p.strict);
    l->SetDelimitedText(p.text);
    EXPECT_EQ(Items(l.get()), p.items) << U8(p.text);
  }
  TOwned<TStringList> l(New<TStringList>());
  l->SetDelimiter(u';');
  l->SetQuoteChar(u'\'');
  l->AddStrings({u"a;b", u"it's"});
  // it's is quoted here because it contains the quote character itself, which is then doubled.
  EXPECT_EQ(l->DelimitedText(), u"'a;b';'it''s'");
  // CommaText keeps to the comma and the double quote whatever delimiter and quote character are
  // set, so neither item needs quoting.
  EXPECT_EQ(l->CommaText(), u"a;b,it's");
}

// Counts both notifications. It derives from TObject so that its methods can be bound as
// TNotifyEvent handlers.
struct Counter : TObject {
  int changing = 0, changed = 0;
  void OnChanging(TObject*) { ++changing; }
  void OnChanged(TObject*) { ++changed; }
};

TEST(StringList, ChangeEventsAndUpdates) {
  TOwned<TStringList> l(New<TStringList>());
  Counter c;
  l->OnChanging = TNotifyEvent(&c, &Counter::OnChanging);
  l->OnChange = TNotifyEvent(&c, &Counter::OnChanged);
  l->Add(u"a");
  EXPECT_EQ(c.changing, 1);
  EXPECT_EQ(c.changed, 1);
  l->BeginUpdate();
  l->Add(u"b");
  l->Add(u"c");
  l->EndUpdate();
  // The two additions inside the bracket raise one event pair together, taking each counter from 1
  // to 2 rather than to 3.
  EXPECT_EQ(c.changing, 2);
  EXPECT_EQ(c.changed, 2);
  l->SetCommaText(u"x,y,z");
  EXPECT_EQ(c.changed, 3);
}

TEST(StringList, OwnedObjectsAssignAndCustomSort) {
  // The list owns its objects, so removing an item or freeing the list frees the attached object.
  TOwned<TStringList> l(New<TStringList>(true));
  l->AddObject(u"b", New<TObject>());
  l->AddObject(u"a", New<TObject>());
  l->Delete(0);  // frees its object (LeakSanitizer checks)
  TOwned<TStringList> copy(New<TStringList>(dupError, true, true));
  copy->Assign(l.get());
  // Assign takes over the source's settings as well as its items: the copy was created sorted and
  // is unsorted afterwards.
  EXPECT_FALSE(copy->Sorted());
  // The copy holds the same object pointer, not a clone.
  EXPECT_EQ(copy->Objects(0), l->Objects(0));
  EXPECT_TRUE(copy->Equals(l.get()));
  EXPECT_THROW(copy->Assign(nullptr), EConvertError);

  TOwned<TStringList> n(New<TStringList>());
  n->AddStrings({u"10", u"9", u"100", u"1"});
  // The comparison receives two indexes, not texts, and must look the items up in the list itself.
  // Its sign gives the order: 9 against 10 yields -1, whereas as text 10 would come first.
  n->CustomSort([](TStringList* list, Integer a, Integer b) {
    return StrToInt(list->Strings(a)) - StrToInt(list->Strings(b));
  });
  EXPECT_EQ(n->CommaText(), u"1,9,10,100");
}

TEST(StringList, StreamsFilesAndEncodings) {
  TOwned<TStringList> l(New<TStringList>());
  l->AddStrings({S("žluťoučký"), u"kůň"});
  TOwned<TMemoryStream> m(New<TMemoryStream>());
  l->SaveToStream(m.get(), TEncoding::UTF8());
  // Three bytes of UTF-8 mark, 13 for the first word (four of its nine letters take two bytes...
  // one each for the rest), 5 for the second, and a two-byte line break after each.
  EXPECT_EQ(m->GetSize(), 3 + 13 + 2 + 5 + 2);
  m->SetPosition(0);
  TOwned<TStringList> back(New<TStringList>());
  // No encoding is passed, so the leading mark selects UTF-8, which the list then remembers. The
  // stream must be rewound first for the mark to be seen.
  back->LoadFromStream(m.get());
  EXPECT_EQ(back->Encoding(), TEncoding::UTF8());
  EXPECT_EQ(Items(back.get()), (std::vector<String>{S("žluťoučký"), S("kůň")}));

  // Without a mark the default encoding (1250) reads the bytes.
  TOwned<TBytesStream> ansi(New<TBytesStream>(TBytes{0xE8, 'a', 'j', '\n'}));
  // The UTF-8 remembered from the previous load does not carry over to this one.
  back->LoadFromStream(ansi.get());
  EXPECT_EQ(Items(back.get()), (std::vector<String>{S("čaj")}));

  std::string path = testing::TempDir() + "stringlist_test.txt";
  l->SetWriteBOM(false);
  l->SaveToFile(UTF8ToString(path), TEncoding::Unicode());
  // The file was written without a mark, so the reader has to be told the encoding.
  back->LoadFromFile(UTF8ToString(path), TEncoding::Unicode());
  EXPECT_TRUE(back->Equals(l.get()));
  std::remove(path.c_str());
  EXPECT_THROW(back->LoadFromFile(u"/nonexistent/dir/x.txt"), EFOpenError);
  EXPECT_THROW(l->SaveToFile(u"/nonexistent/dir/x.txt"), EFCreateError);
}

}  // namespace

namespace {

// A change handler that fails, and a source list whose reading fails when asked.
struct TFailingChange : TObject {
  void OnChanged(TObject*) { throw EConvertError(u"clean-up"); }
};
class TFailingSource : public TStringList {
 public:
  bool Fail = false;
  // Throws in place of the item while Fail is set, which makes a bulk copy fail in its own work
  // and not just in the change handler.
  String Get(Integer index) const override {
    if (Fail) throw EAbort();
    return TStringList::Get(index);
  }
};

// The update bracket of the list's bulk changes ends on every way out: the end's failure (the
// change handler) reaches the caller, or is reported while the copy's own error passes.
TEST(StringList, BulkChangesEndTheirUpdateOnEveryWayOut) {
  TFailingChange handler;
  using TBulk = void (*)(TStringList*, TFailingSource*);
  // The lambdas capture nothing, so they convert to plain function pointers and one loop can run
  // both operations.
  const TBulk bulks[] = {
      [](TStringList* l, TFailingSource* s) { l->AddStrings(s); },
      [](TStringList* l, TFailingSource* s) { l->Assign(s); },
  };
  for (TBulk bulk : bulks) {
    TOwned<TStringList> list(New<TStringList>());
    TOwned<TFailingSource> source(New<TFailingSource>());
    source->AddStrings({u"a", u"b"});
    list->OnChange = TNotifyEvent(&handler, &TFailingChange::OnChanged);
    ExpectCleanupRule([&](bool AWorkFails) {
      source->Fail = AWorkFails;
      bulk(list.get(), source.get());
    });
    source->Fail = false;
    // A count of 0 shows that BeginUpdate was matched although the operations threw; a leftover
    // count would silence later change events.
    EXPECT_EQ(list->UpdateCount(), 0);
  }
}

}  // namespace
