// Lookups, tree operations, text forms and the hash of parameter trees.
#include "persistence/TestNodes.h"
#include "persistence/uMixFuncParams.h"
#include "persistence/uParams.h"
#include "sys/system/StringList.h"

namespace {

// The driver's settings: ExportPath, TrimZeros, DriverKind and a list RollComboEdits.
TOwned<TPmParameters> Settings() {
  // The tests rely on this order: the members have the indexes 0 to 3, with the list last.
  TOwned<TPmParameters> r(New<TPmParameters>());
  r->NewFromDataType(dtString, u"ExportPath")->SetAsString(u"C:\\x");
  r->NewFromDataType(dtBoolean, u"TrimZeros")->SetAsBoolean(true);
  r->NewFromDataType(dtInteger, u"DriverKind")->SetAsInteger(2);
  auto* roll = r->NewFromDataType(dtList, u"RollComboEdits");
  // This member belongs to the inner list and does not count among the four of the root.
  roll->AsList()->NewFromDataType(dtString, u"a")->SetAsString(u"x");
  return r;
}

TEST(ParamLookups, NamesMatchIgnoringTheCaseOfAsciiLettersOnly) {
  auto r = Settings();
  EXPECT_EQ(r->ParamByName(u"exportpath"), r->GetParam(0));
  EXPECT_EQ(r->IndexOfName(u"DRIVERKIND"), 2);
  EXPECT_TRUE(r->ParamExist(u"trimzeros"));
  // The whole name must match; the beginning of one is not enough.
  EXPECT_EQ(r->ParamByName(u"Export"), nullptr);
  EXPECT_EQ(r->IndexOf(r->GetParam(3)), 3);
  EXPECT_EQ(r->IndexOf(nullptr), -1);
  // IndexOf compares the objects, not their names, so a parameter of the same name outside the
  // tree is not found.
  TOwned<TPmParameter> stranger(TPmParameter::CreateFromDataType(dtString, u"ExportPath"));
  EXPECT_EQ(r->IndexOf(stranger.get()), -1);

  r->NewFromDataType(dtString, S("čas"));
  // The plain lookup folds A to Z only: "AS" matches "as", but "Č" does not match "č".
  EXPECT_EQ(r->ParamByName(S("ČAS")), nullptr);
  EXPECT_NE(r->ParamByName(S("čAS")), nullptr);
  // The index built by FastFind also folds letters beyond ASCII, so it finds a name that
  // ParamByName misses.
  auto fast = r->FastFind();
  TPmParameter* found = nullptr;
  EXPECT_TRUE(fast->TryGetParam(S("ČAS"), found));
  EXPECT_EQ(found, r->GetParam(4));
  EXPECT_FALSE(fast->TryGetParam(u"none", found));
  // A miss sets the result to null; the member found before does not stay in it.
  EXPECT_EQ(found, nullptr);

  // Names that differ only in case are accepted by the tree but not by the index, which needs each
  // name once.
  r->NewFromDataType(dtInteger, u"a");
  r->NewFromDataType(dtInteger, u"A");
  ExpectError<EListError>([&] { r->FastFind(); }, u"Duplicates not allowed");

  // The caption form "name=caption".
  auto* cap = r->NewFromDataType(dtString, S("Kod=Kód zboží"));
  // With "name=caption" the lookup compares only the part before the equals sign.
  EXPECT_EQ(r->ParamByNameCap(u"KOD"), cap);
  EXPECT_EQ(U8(cap->Caption()), "Kód zboží");
  EXPECT_EQ(cap->ParamNameCap(), u"Kod");
  // Replaces the part before the equals sign and keeps the caption, whereas SetName below replaces
  // both.
  cap->SetParamNameCap(u"X");
  EXPECT_EQ(U8(cap->Name()), "X=Kód zboží");
  cap->SetName(u"Kod");
  // Without an equals sign the name serves as the caption.
  EXPECT_EQ(cap->Caption(), u"Kod");
  cap->SetCaption(u"K");
  EXPECT_EQ(cap->Name(), u"Kod=K");
  // A second caption takes the place of the first: "Kod=K" becomes "Kod=L", not "Kod=K=L".
  cap->SetCaption(u"L");
  EXPECT_EQ(cap->Name(), u"Kod=L");
}

TEST(ParamLookups, TypedLookupsWithDefaults) {
  // In an empty tree each typed lookup returns the default it was given.
  TOwned<TPmParameters> empty(New<TPmParameters>());
  EXPECT_EQ(empty->ParamAsString(u"ExportPath", u"d"), u"d");
  EXPECT_TRUE(empty->ParamAsBoolean(u"TrimZeros", true));
  EXPECT_EQ(empty->ParamAsInteger(u"DriverKind", 4), 4);
  EXPECT_EQ(empty->ParamAsInt64(u"x", -1), -1LL);
  // Currency counts in ten-thousandths, so the scaled value 50000 is 5.0.
  EXPECT_DOUBLE_EQ(empty->ParamAsCurrency(u"x", Currency::FromScaled(50000)), 5.0);
  EXPECT_DOUBLE_EQ(empty->ParamAsFloat(u"x", 1.5), 1.5);
  EXPECT_EQ(empty->ParamAsDateTime(u"x", TDateTime(3)).Value, 3);
  EXPECT_EQ(empty->ParamAsGUID(u"x", "{6B0E4F6E-2C2A-4E0B-9C41-3F64E0D2A102}"_guid).D1, 0x6B0E4F6Eu);
  EXPECT_EQ(empty->ParamAsVariant(u"x", Variant(7)).AsInteger(), 7);
  EXPECT_EQ(empty->ParamAsObject(u"x", empty.get()), empty.get());
  EXPECT_EQ(empty->ParamAsInterface(u"x", nullptr).get(), nullptr);

  auto r = Settings();
  EXPECT_EQ(r->ParamAsString(u"exportPATH", u""), u"C:\\x");
  EXPECT_TRUE(r->ParamAsBoolean(u"TrimZeros", false));
  // An integer member can be read as Int64, since the value always fits.
  EXPECT_EQ(r->ParamAsInt64(u"DriverKind", 0), 2);
  // The default stands in for a missing member only. One that exists but cannot be read as the
  // wanted type raises an error.
  ExpectPmError([&] { r->ParamAsInteger(u"TrimZeros", 0); }, 9, S("Funkce není podporována"));
  r->NewFromDataType(dtCurrency, u"Amount")->SetAsCurrency(Currency::FromScaled(123456));
  EXPECT_DOUBLE_EQ(r->ParamAsCurrency(u"Amount", Currency()), 12.3456);
  // 2 to the power of 33 does not fit into 32 bits, and reading it as an integer raises an error
  // instead of cutting it off.
  r->NewFromDataType(dtInt64, u"Big")->SetAsInt64(1LL << 33);
  EXPECT_THROW(r->ParamAsInteger(u"Big", 0), PmError);
}

TEST(ParamLookups, GetOrCreateParamAppendsAMemberOfAnotherType) {
  auto r = Settings();
  r->NewFromDataType(dtString, u"Kind")->SetAsString(u"s");
  // Name and type must both match. "Kind" exists as a string, so an integer member is appended: 4
  // + 1 + 1 = 6 members, the new one at index 5.
  TPmParameter* k = r->GetOrCreateParam(dtInteger, u"KIND");
  EXPECT_EQ(r->Count(), 6);
  EXPECT_EQ(r->GetParam(5), k);
  EXPECT_EQ(k->DataType(), dtInteger);
  EXPECT_EQ(r->ParamByName(u"Kind")->GetAsString(), u"s");  // the older member still wins
  // The search goes on past the string "Kind" to the integer member, so nothing is appended twice.
  EXPECT_EQ(r->GetOrCreateParam(dtInteger, u"kind"), k);
  EXPECT_EQ(r->GetOrCreateParam(dtString, u"exportpath"), r->GetParam(0));
  // An unsupported type fails before anything is added, so the count stays 6.
  ExpectPmError([&] { r->GetOrCreateParam(dtBCD, u"b"); }, 1300, S("Nepodporovaný typ dat parametru"));
  EXPECT_EQ(r->Count(), 6);
}

TEST(ParamLookups, RecursiveSearchDeletionAndEnumeration) {
  TOwned<TPmParameters> r(New<TPmParameters>());
  auto* first = r->NewFromDataType(dtList, u"outer");
  auto* nested = first->AsList()->NewFromDataType(dtString, u"x");
  auto* x1 = r->NewFromDataType(dtString, u"x");
  auto* x2 = r->NewFromDataType(dtString, u"x");
  EXPECT_EQ(r->FindParamRecursive(u"x", 0), nested);  // depth first
  // The index is counted afresh in each list. "outer" holds a single "x", so index 1 is not met
  // there and the second "x" of the root is taken.
  EXPECT_EQ(r->FindParamRecursive(u"x", 1), x2);      // nested matches do not count here
  EXPECT_EQ(r->FindParamRecursive(u"X", 0), nullptr);  // exact names
  // Three members are called "x" in all, but no single list holds three.
  EXPECT_EQ(r->FindParamRecursive(u"x", 2), nullptr);

  // Deletion ignores case, unlike the recursive search, and removes the first match only: x1 goes
  // and x2 moves up to index 1. The pointer x1 must not be used after this.
  EXPECT_TRUE(r->DeleteByName(u"X"));
  EXPECT_EQ(r->Count(), 2);
  EXPECT_EQ(r->GetParam(1), x2);
  EXPECT_FALSE(r->DeleteByName(u"none"));
  (void)x1;

  // The enumerator starts before the first member, so MoveNext comes before Current. The caller
  // owns it.
  TOwned<TPmParametersEnumerator> e(r->GetEnumerator());
  std::vector<String> names;
  while (e->MoveNext()) names.push_back(e->Current()->Name());
  EXPECT_EQ(names, (std::vector<String>{u"outer", u"x"}));
  EXPECT_FALSE(e->MoveNext());

  TOwned<TPmParametersList> list(New<TPmParametersList>());
  list->Add(TPmParameter::CreateFromDataType(dtString, u"owned"));  // freed with the list
  EXPECT_EQ(list->Count(), 1);
}

TEST(ParamLookups, StructureValuesAndTheUnitFunctions) {
  auto a = Settings();
  auto b = Settings();
  EXPECT_TRUE(a->IsSameStructure(b.get(), true));
  // Swaps the first two members. With true as second argument the order does not matter; with
  // false it does.
  b->MoveMember(0, 1);
  EXPECT_TRUE(a->IsSameStructure(b.get(), true));
  EXPECT_FALSE(a->IsSameStructure(b.get(), false));
  b->MoveMember(1, 0);
  // Names are compared without regard to case even when the order counts.
  b->GetParam(0)->SetName(u"EXPORTPATH");
  EXPECT_TRUE(a->IsSameStructure(b.get(), false));
  b->NewFromDataType(dtString, u"more");
  // An extra member makes the structures differ even when the order is ignored.
  EXPECT_FALSE(a->IsSameStructure(b.get(), true));

  TOwned<TPmParameters> values(New<TPmParameters>());
  values->NewFromDataType(dtString, u"exportpath")->SetAsString(u"D:\\y");
  values->NewFromDataType(dtString, u"DriverKind")->SetAsString(u"9");  // another type: skipped
  values->NewFromDataType(dtString, u"Unknown");
  // Values go only to members that match in name and type. "DriverKind" keeps 2 because a string
  // is offered for an integer, and "Unknown" is not added, so the count stays 4.
  a->ChangeValues(values.get());
  EXPECT_EQ(a->GetParam(0)->GetAsString(), u"D:\\y");
  // The spelling of the name is taken over along with the value.
  EXPECT_EQ(a->GetParam(0)->Name(), u"exportpath");
  EXPECT_EQ(a->ParamAsInteger(u"DriverKind", 0), 2);
  EXPECT_EQ(a->Count(), 4);

  TOwned<TStringList> lines(New<TStringList>());
  lines->SetText(u"k=1\r\nnoequals\r\n=v\r\nk=2\r\nm=\r\n");
  TOwned<TPmParameters> p(New<TPmParameters>());
  // Lines without a name or an equals sign are skipped, which leaves k, k and m. Each value is
  // looked up by name, so the second k also gets 1 from the first k line and not its own 2.
  NameValueStringsToParams(lines.get(), p.get());
  ASSERT_EQ(p->Count(), 3);
  EXPECT_EQ(p->GetParam(1)->Name(), u"k");
  EXPECT_EQ(p->GetParam(1)->GetAsString(), u"1");  // the first line's value
  EXPECT_EQ(p->GetParam(2)->GetAsString(), u"");
  ParamValuesToStrings(p.get(), lines.get());
  // The old lines are replaced by one line for each value, and the empty value of m gives an empty
  // line.
  EXPECT_EQ(lines->Text(), u"1\r\n1\r\n\r\n");
  EXPECT_THROW(ParamValuesToStrings(nullptr, lines.get()), EAssertionFailed);
  EXPECT_THROW(NameValueStringsToParams(lines.get(), nullptr), EAssertionFailed);

  // Two nulls do not count as the same parameters.
  EXPECT_FALSE(SameParameters(nullptr, nullptr));
  EXPECT_TRUE(SameParameters(Settings().get(), Settings().get()));
}

TEST(ParamLookups, TextForms) {
  TOwned<TPmParameters> r(New<TPmParameters>());
  EXPECT_EQ(r->Text(), u"");
  EXPECT_EQ(TPmParameter::TextOf(nullptr), u"nil");
  r->NewFromDataType(dtString, u"a")->SetAsString(u"x");
  r->NewFromDataType(dtList, u"b")->AsList()->NewFromDataType(dtInteger, u"c")->SetAsInteger(1);
  r->NewFromDataType(dtBoolean, u"d")->SetAsBoolean(true);
  // Each value ends with a semicolon, a list is put in brackets without one after it, and true is
  // written as "A".
  EXPECT_EQ(r->Text(), u"a=x;b=(c=1;)d=A;");
  // This tree holds a dtList member. The next one hangs its inner member on a string instead, and
  // there TotalText works.
  ExpectPmError([&] { r->TotalText(); }, 9, S("Funkce není podporována"));

  TOwned<TPmParameters> t(New<TPmParameters>());
  auto* s = t->NewFromDataType(dtString, u"s");
  s->SetAsString(u"v");
  // A string parameter can carry a value and members of its own at the same time.
  s->AsList()->NewFromDataType(dtInteger, u"n")->SetAsInteger(5);
  t->NewFromDataType(dtBoolean, u"f");
  // The value of s comes first and its members follow in brackets. The boolean was never set and
  // is written as "N".
  EXPECT_EQ(t->TotalText(), u"s=v;\r\n (n=5;\r\n)f=N;\r\n");

  TOwned<TPmParameters> dump(New<TPmParameters>());
  dump->SetName(u"root");
  dump->NewFromDataType(dtString, u"s")->SetAsString(u"v");
  auto* list = dump->NewFromDataType(dtList, u"l");
  list->AsList()->NewFromDataType(dtFloat, u"f")->SetAsFloat(1.5);
  list->AsList()->NewFromDataType(dtInt64, u"i");
  dump->NewFromDataType(dtBoolean, u"b")->SetAsBoolean(true);
  // Inner lines repeat the index of their parent, as in "1:   0:". The float shows a decimal
  // comma, and the dtInt64 member shows neither its type nor a value.
  EXPECT_EQ(dump->ShowValues(),
            u"Name: root [dtLIST]  count = 3\r\n"
            u"  0: Name: s [dtString]   - value: v\r\n"
            u"  1: Name: l [dtLIST]  count = 2\r\n"
            u"  1:   0: Name: f [dtFloat]    - value: 1,5\r\n"
            u"  1:   1: Name: i [other type]\r\n"
            u"  2: Name: b [dtBoolean]  - value: True\r\n");
  EXPECT_EQ(TPmParameters::ShowValuesOf(nullptr), u"[nil]   - value: nothing\r\n");
}

TEST(ParamLookups, SqlLiteralsQuoteTexts) {
  // The text is set through SetAsString and read back as a literal. Apostrophes inside strings are
  // doubled, a decimal comma becomes a point, and the last two types give an empty text.
  const struct {
    TPmDataType type;
    const char16_t* text;
    const char16_t* sql;
  } cases[] = {
      {dtString, u"O'Neil", u"'O''Neil'"},  // an apostrophe cannot end the literal
      {dtString, u"x'; drop table t; --", u"'x''; drop table t; --'"},
      {dtBoolean, u"A", u"'A'"},
      {dtInteger, u"-5", u"-5"},
      {dtWord, u"7", u"7"},
      {dtFloat, u"1,5", u"1.5"},
      {dtCurrency, u"2,25", u"2.25"},
      {dtInt64, u"5", u""},
      {dtMemo, u"m", u""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(U8(c.text));
    TOwned<TPmParameter> p(TPmParameter::CreateFromDataType(c.type, u""));
    p->SetAsString(c.text);
    EXPECT_EQ(p->GetAsSQLString(), c.sql);
  }
  TOwned<TPmParameter> g(TPmParameter::CreateFromDataType(dtGuid, u""));
  // A GUID that was never set is still quoted, as 26 zero digits.
  EXPECT_EQ(g->GetAsSQLString(), u"'" + String(26, u'0') + u"'");
  TOwned<TPmParameter> d(TPmParameter::CreateFromDataType(dtDate, u""));
  d->SetAsFloat(45000.5);
  // A date is written as its plain day number with a decimal point, without quotes.
  EXPECT_EQ(d->GetAsSQLString(), u"45000.5");
}

TEST(ParamLookups, HashChainsNameKindMembersAndValues) {
  // Each call builds a new equal tree, so that one change below cannot affect the next.
  const auto tree = [] {
    TOwned<TPmParameters> r(New<TPmParameters>());
    r->NewFromDataType(dtString, u"s")->SetAsString(u"ab");
    auto* l = r->NewFromDataType(dtList, u"l");
    l->AsList()->NewFromDataType(dtInteger, u"i")->SetAsInteger(-2);
    r->NewFromDataType(dtBoolean, u"b")->SetAsBoolean(true);
    return r;
  };
  // The same chain by hand: each step seeds hashlittle with the hash so far.
  uint32_t h = 0;
  // Holds h by reference: the result of one step is the seed of the next, so the order of the
  // steps matters.
  const auto step = [&](const void* p, size_t n) { h = HashLittle(p, n, h); };
  const uint8_t kind = 0, yes = 1;
  const Integer minus2 = -2;
  // The empty name of the root still takes a step of zero bytes before the kind.
  step(u"", 0), step(&kind, 1);                          // the root: empty name, kind
  // Texts go in as UTF-16 without a terminator, two bytes a character: 2 bytes for "s" and 4 for
  // "ab".
  step(u"s", 2), step(&kind, 1), step(u"ab", 4);        // s = "ab"
  // A list adds its name and kind but no value; its members follow directly.
  step(u"l", 2), step(&kind, 1);                         // l
  // An integer goes in as its 4 raw bytes, a boolean as a single byte.
  step(u"i", 2), step(&kind, 1), step(&minus2, 4);      //   i = -2
  step(u"b", 2), step(&kind, 1), step(&yes, 1);         // b = true
  THashBobJenkins hash;
  tree()->UpdateHash(hash);
  EXPECT_EQ(static_cast<uint32_t>(hash.HashAsInteger()), h);

  THashBobJenkins again;
  tree()->UpdateHash(again);
  EXPECT_EQ(again.HashAsInteger(), hash.HashAsInteger());
  // Each change touches one ingredient: kind, name, value and the value of an inner member. The
  // second shows that the hash tells "l" from "L", although lookups by name do not.
  const std::function<void(TPmParameters*)> changes[] = {
      [](TPmParameters* r) { r->GetParam(0)->SetKind(pkInput); },
      [](TPmParameters* r) { r->GetParam(1)->SetName(u"L"); },
      [](TPmParameters* r) { r->GetParam(2)->SetAsBoolean(false); },
      [](TPmParameters* r) { r->GetParam(1)->AsList()->GetParam(0)->SetAsInteger(2); },
  };
  for (const auto& change : changes) {
    auto r = tree();
    change(r.get());
    THashBobJenkins other;
    r->UpdateHash(other);
    EXPECT_NE(other.HashAsInteger(), hash.HashAsInteger());
  }
}

TEST(ParamLookups, ReplaceNamesByParameters) {
  TOwned<TPmParameters> p(New<TPmParameters>());
  // Without parameters the text comes back unchanged.
  EXPECT_EQ(ReplaceNamesByParameters(u"Dear NAME", nullptr, false), u"Dear NAME");
  p->NewFromDataType(dtString, u"NAME")->SetAsString(u"Smith");
  // Names are found in any case, so both "NAME" and "name" become "Smith".
  EXPECT_EQ(ReplaceNamesByParameters(u"Dear NAME, name", p.get(), false), u"Dear Smith, Smith");
  // With true the inserted value is put in capitals, while the text around it stays as it is.
  EXPECT_EQ(ReplaceNamesByParameters(u"Dear NAME", p.get(), true), u"Dear SMITH");
  p->NewFromDataType(dtInteger, u"N2")->SetAsInteger(5);
  EXPECT_EQ(ReplaceNamesByParameters(u"N2 NAME", p.get(), false), u"5 Smith");

  // Values that name an earlier member are expanded in a later pass.
  TOwned<TPmParameters> chain(New<TPmParameters>());
  chain->NewFromDataType(dtString, u"A")->SetAsString(u"x");
  chain->NewFromDataType(dtString, u"B")->SetAsString(u"[A]");
  // A is tried before B, so the first pass only turns "B" into "[A]", and the next one turns that
  // into "[x]".
  EXPECT_EQ(ReplaceNamesByParameters(u"B", chain.get(), false), u"[x]");

  // A value holding its own name ends after the bounded passes.
  TOwned<TPmParameters> loop(New<TPmParameters>());
  loop->NewFromDataType(dtString, u"X")->SetAsString(u"(X)");
  // Two passes take place: "X" becomes "(X)" and then "((X))". Without a limit the text would grow
  // for ever.
  EXPECT_EQ(ReplaceNamesByParameters(u"X", loop.get(), false), u"((X))");
}

}  // namespace
