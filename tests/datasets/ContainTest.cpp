// Buckets and collections: every kind through every reader, own copies, the owner protocol
// with its events, and the collection operations.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "datasets/uContain.h"
#include "sys/system/FloatText.h"
#include "sys/system/FormatSettings.h"

namespace {

// What a reader gives, as text, or "E" for error 1001.
using TReader = std::function<String(TPmBucket&)>;

// Turns a refused conversion into the text "E", so that refusals can stand in the table next to
// results. Error code and severity are checked on the way; an exception of another type is not
// caught here.
std::string Read(TPmBucket& b, const TReader& r) {
  try {
    return StringToUTF8(r(b));
  } catch (const PmError& e) {
    EXPECT_EQ(e.ErrorCode(), 1001);
    EXPECT_EQ(e.Severity(), esFatal);
    return "E";
  }
}

// Addresses differ from run to run, so only null or not null is compared.
String Ptr(const void* p) { return p ? u"p" : u"0"; }

TEST(BucketTest, EveryKindThroughEveryReader) {
  TFormatSettings saved = FormatSettings();
  // The expected texts contain "2.5", so the separator is fixed for this test. The settings are
  // shared by the process and are put back at the end.
  FormatSettings().DecimalSeparator = u'.';
  // A short string carries its length in the first byte: 3, then the three characters, with no
  // terminator.
  static const unsigned char shortStr[] = {3, 'a', 'b', 'c'};
  String ws = u"wide";
  std::string ansi = "ansi";
  String us = u"uni";
  // The scaled value has four decimals, so 25000 stands for 2.5. The table shows both forms,
  // "25000" from AsCurrency and "2.5" from AsString.
  Currency cur = Currency::FromScaled(25000);
  Variant var = Variant(7);
  TPmBucket obj(TVarRec(0));
  struct TKindCase {
    const char* Name;
    TVarRec Value;
  };
  // ws and us have the same C++ type, so a constructor could not tell a wide string from the "uni"
  // kind. These two records are therefore tagged by hand, with VPointer leading to the data.
  TVarRec shortRec(nullptr), wideRec(nullptr);
  shortRec.VType = TVarRec::vtString;
  shortRec.VPointer = shortStr;
  wideRec.VType = TVarRec::vtWideString;
  wideRec.VPointer = &ws;
  const TKindCase kinds[] = {
      {"int", TVarRec(42)},         {"bool", TVarRec(true)},     {"char", TVarRec('A')},
      {"ext", TVarRec(2.5)},        {"short", shortRec},         {"ptr", TVarRec(nullptr)},
      {"pchar", TVarRec("pc")},     {"obj", TVarRec(&obj)},      {"class", TVarRec(TPmBucket::StaticClass())},
      {"wchar", TVarRec(u'Ž')},     {"pwchar", TVarRec(u"pw")},  {"ansi", TVarRec(ansi)},
      {"cur", TVarRec(cur)},        {"var", TVarRec(var)},       {"intf", TVarRec(static_cast<IInterface*>(nullptr))},
      {"wide", wideRec},            {"int64", TVarRec(5LL)},     {"uni", TVarRec(us)},
  };
  // The order of the readers is part of the test: a result in the table below belongs to the
  // reader at the same position.
  const std::pair<const char*, TReader> readers[] = {
      {"AsInteger", [](TPmBucket& b) { return IntToStr(b.AsInteger()); }},
      {"AsBoolean", [](TPmBucket& b) { return String(b.AsBoolean() ? u"T" : u"F"); }},
      {"AsChar", [](TPmBucket& b) { return String(1, Char(b.AsChar())); }},
      {"AsExtended", [](TPmBucket& b) { return FloatToStr(b.AsExtended()); }},
      {"AsString", [](TPmBucket& b) { return b.AsString(); }},
      {"AsPointer", [](TPmBucket& b) { return Ptr(b.AsPointer()); }},
      {"AsPChar", [](TPmBucket& b) { return Ptr(b.AsPChar()); }},
      {"AsObject", [](TPmBucket& b) { return Ptr(b.AsObject()); }},
      {"AsClass", [](TPmBucket& b) { return String(b.AsClass()->Name); }},
      {"AsWideChar", [](TPmBucket& b) { return String(1, b.AsWideChar()); }},
      {"AsWideString", [](TPmBucket& b) { return b.AsWideString(); }},
      {"AsCurrency", [](TPmBucket& b) { return IntToStr(b.AsCurrency().Scaled); }},
      {"AsVariant",
       [](TPmBucket& b) {
         // A variant holding an interface is recognised by its type and reported as "intf" instead
         // of being turned into text.
         Variant v = b.AsVariant();
         return v.VarType() == varUnknown ? String(u"intf") : VarToStr(v);
       }},
      {"AsInterface", [](TPmBucket& b) { return Ptr(b.AsInterface().get()); }},
  };
  // kind -> one result per reader in the order above.
  const std::map<std::string, std::vector<std::string>> expected = {
      {"int", {"42", "E", "E", "42", "42", "E", "E", "E", "E", "E", "E", "420000", "42", "E"}},
      {"bool", {"E", "T", "E", "E", "true", "E", "E", "E", "E", "E", "E", "E", "True", "E"}},
      {"char", {"65", "E", "A", "E", "A", "E", "E", "E", "E", "E", "E", "E", "65", "E"}},
      {"ext", {"2", "E", "E", "2.5", "2.5", "E", "E", "E", "E", "E", "E", "25000", "2.5", "E"}},
      {"short", {"E", "E", "E", "E", "abc", "E", "E", "E", "E", "E", "E", "E", "abc", "E"}},
      {"ptr", {"E", "E", "E", "E", "0000000000000000", "0", "0", "0", "E", "E", "E", "E", "E", "0"}},
      {"pchar", {"E", "E", "E", "E", "pc", "p", "p", "E", "E", "E", "E", "E", "E", "E"}},
      {"obj", {"E", "E", "E", "E", "TPmBucket", "p", "E", "p", "E", "E", "E", "E", "E", "E"}},
      {"class", {"E", "E", "E", "E", "TPmBucket", "p", "E", "E", "TPmBucket", "E", "E", "E", "E", "E"}},
      {"wchar", {"E", "E", "E", "E", "Ž", "E", "E", "E", "E", "Ž", "Ž", "E", "Ž", "E"}},
      {"pwchar", {"E", "E", "E", "E", "pw", "p", "E", "E", "E", "E", "pw", "E", "E", "E"}},
      {"ansi", {"E", "E", "E", "E", "ansi", "p", "p", "E", "E", "E", "E", "E", "ansi", "E"}},
      {"cur", {"E", "E", "E", "2.5", "2.5", "E", "E", "E", "E", "E", "E", "25000", "2.5", "E"}},
      {"var", {"7", "T", "E", "7", "7", "E", "E", "E", "E", "E", "7", "70000", "7", "E"}},
      {"intf", {"E", "E", "E", "E", "E", "0", "E", "E", "E", "E", "E", "E", "intf", "0"}},
      {"wide", {"E", "E", "E", "E", "wide", "p", "E", "E", "E", "E", "wide", "E", "wide", "E"}},
      {"int64", {"E", "E", "E", "E", "E", "E", "E", "E", "E", "E", "E", "E", "E", "E"}},
      {"uni", {"E", "E", "E", "E", "uni", "p", "p", "E", "E", "E", "E", "E", "uni", "E"}},
  };
  for (const auto& k : kinds) {
    TPmBucket b(k.Value);
    // The lookup throws for a kind without a row in the table, so a kind added above cannot pass
    // without expectations. In the row for "int", for example, position 11 is AsCurrency, where 42
    // becomes the scaled "420000".
    const auto& want = expected.at(k.Name);
    for (size_t i = 0; i < std::size(readers); ++i)
      EXPECT_EQ(Read(b, readers[i].second), want[i]) << k.Name << "." << readers[i].first;
  }
  FormatSettings() = saved;
}

TEST(BucketTest, KeepsItsOwnCopiesAndExplainsIntegerPointers) {
  String s = u"before";
  char text[] = "abc";
  TPmBucket a{TVarRec(s)}, p{TVarRec(static_cast<const char*>(text))};
  s = u"after";
  text[0] = 'x';
  // The clone is made after the sources were overwritten, so it can only have taken its text from
  // the bucket's own copy.
  TOwned<TPmBucket> c(a.Clone());
  EXPECT_EQ(a.AsString(), u"before");
  EXPECT_EQ(c->AsString(), u"before");
  EXPECT_EQ(p.AsString(), u"abc");
  TPmBucket i(TVarRec(1));
  try {
    // An integer asked for as a pointer gets a longer message than other failed conversions, which
    // say just "BucketConvert"; the error code stays 1001.
    i.AsPointer();
    FAIL();
  } catch (const PmError& e) {
    EXPECT_EQ(e.ErrorCode(), 1001);
    EXPECT_EQ(e.Message(), u"BucketConvert not possible to have pointers coded as variant integer");
  }
  try {
    TPmBucket(TVarRec(true)).AsInteger();
    FAIL();
  } catch (const PmError& e) {
    EXPECT_EQ(e.Message(), u"BucketConvert");
  }
}

// Logs the events of two collections.
struct TWatch : TObject {
  // Events in order of arrival, with a blank after each entry, so the expected strings end in a
  // blank too.
  std::string Log;
  // The sender is told by its Tag: "chg1" and "chg2" are the two collections. The cast relies on
  // the sender being a TPmContainer.
  void Changed(TObject* s) { Log += "chg" + std::to_string(static_cast<TPmContainer*>(s)->Tag) + " "; }
  void Bucket(TPmBucket* b, TPmBucketEventType e) {
    // Reads the bucket's text inside the event, so a removal has to be announced while the bucket
    // is still intact, even when it is being freed.
    Log += std::string(e == beInsert ? "ins:" : "rem:") + StringToUTF8(b->AsString()) + " ";
  }
  void Watch(TPmContainer& c, Integer tag) {
    c.Tag = tag;
    c.OnChange = TNotifyEvent(this, &TWatch::Changed);
    c.SetOnBucketNotify(TPmContainerNotifyEvent(this, &TWatch::Bucket));
  }
};

// Lists the keys in collection order with a comma after each, which makes order and duplicates
// visible in one string.
std::string Keys(TPmContainer& c) {
  std::string r;
  for (Integer i = 0; i < c.Count(); ++i) r += StringToUTF8(c.Bucket(i)->Key()) + ",";
  return r;
}

TEST(CollectionTest, OwnerProtocolAndChangedEvents) {
  // Declared before the collections and so destroyed after them, because both hold event pointers
  // to it.
  TWatch w;
  TOwned<TPmBasicCollection> one(New<TPmBasicCollection>()), two(New<TPmBasicCollection>());
  w.Watch(*one, 1);
  w.Watch(*two, 2);
  TPmBucket* a = New<TPmBucket>(TVarRec(String(u"a")));
  EXPECT_EQ(one->Add(a), 0);
  EXPECT_EQ(a->Owner(), one.get());
  EXPECT_EQ(w.Log, "ins:a chg1 ");
  w.Log.clear();
  EXPECT_EQ(one->Add(a), 0);  // already held: listed once
  EXPECT_EQ(one->Count(), 1);
  two->Add(a);  // moves
  // The move takes the bucket out of the first collection, which raises a removal event but no
  // change event there; the receiving collection raises both of its own.
  EXPECT_EQ(w.Log, "rem:a ins:a chg2 ");
  EXPECT_EQ(one->Count(), 0);
  w.Log.clear();
  FreeObj(a);  // a bucket freed directly leaves its collection
  EXPECT_EQ(two->Count(), 0);
  EXPECT_EQ(w.Log, "rem:a ");

  for (const char16_t* k : {u"b", u"c", u"a"}) one->Add(New<TPmBucket>(TVarRec(String(k))));
  TPmBucket stranger(TVarRec(String(u"x")));
  w.Log.clear();
  // The stranger lives on the stack, so a Remove that freed what it was given would be fatal here;
  // it has to return -1 first.
  EXPECT_EQ(one->Remove(&stranger), -1);  // not held: left alone
  EXPECT_EQ(stranger.AsString(), u"x");
  one->Sort();
  EXPECT_EQ(Keys(*one), "a,b,c,");
  EXPECT_EQ(w.Log, "chg1 ");
  w.Log.clear();
  // Remove returns the index the bucket had and frees it, which gives one change event. Clear then
  // deletes the two left over, one event each, three in total.
  EXPECT_EQ(one->Remove(one->Bucket(1)), 1);
  one->Clear();
  EXPECT_EQ(w.Log, "chg1 chg1 chg1 ");  // Remove and Delete free without bucket events
}

TEST(CollectionTest, ItemByKeyCloneAndImport) {
  TOwned<TPmBasicCollection> c(New<TPmBasicCollection>());
  for (const char16_t* k : {u"k", u"K", u"k", u"m"}) c->Add(New<TPmBucket>(TVarRec(String(k))));
  // Keys are compared with case, and of the two buckets named "k" the first one is returned.
  EXPECT_EQ(c->ItemByKey(u"k"), c->Bucket(0));
  EXPECT_EQ(c->ItemByKey(u"K"), c->Bucket(1));
  EXPECT_EQ(c->ItemByKey(u"z"), nullptr);
  TOwned<TPmCollection> copy(c->Clone());
  EXPECT_EQ(Keys(*copy), "k,K,k,m,");
  EXPECT_NE(copy->Bucket(0), c->Bucket(0));
  EXPECT_EQ(copy->Bucket(0)->Owner(), copy.get());
  copy->ImportContainer(c.get());
  // The import copies four buckets onto the four already there. c keeps its own, as the order
  // checks below show.
  EXPECT_EQ(copy->Count(), 8);
  c->Exchange(0, 3);
  c->Move(0, 1);
  // From k,K,k,m the exchange of 0 and 3 makes m,K,k,k, and moving index 0 to 1 makes K,m,k,k.
  EXPECT_EQ(Keys(*c), "K,m,k,k,");
  EXPECT_EQ(c->First()->Key(), u"K");
  EXPECT_EQ(c->Last()->Key(), u"k");
  // The base classes leave operations to their descendants: the basic collection has no key
  // comparer, and a plain container raises for IndexOf and Count.
  EXPECT_THROW(TPmBasicCollection::TPmBucketKeyComparer(), Exception);
  TPmContainer plain;
  EXPECT_THROW(plain.IndexOf(nullptr), ENotImplemented);
  EXPECT_THROW(plain.Count(), EAbstractError);
}

}  // namespace
