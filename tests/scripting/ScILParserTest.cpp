/*
 * Checks how a script source is turned into IL, an XML tree, under a grammar that is itself XML
 * text. Tests register a grammar under a name, let a parser select that name, compile a short
 * source and compare the resulting XML, or the recorded error and its position, with an exact
 * string. The language registry is shared by the whole process, so tests register through a helper
 * whose destructor takes the names out again; one test even expects to find the registry empty.
 * Small inline grammars isolate single rules and limits, unit tests add sources from a callback or
 * from folders, and the last group runs full grammars from disk against golden files.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "common/TestSupport.h"
#include "scripting/uScILParser.h"
#include "scripting/uScScript.h"
#include "sys/system/Exceptions.h"
#include "sys/system/Streams.h"

namespace {

// A grammar from its rules, its error texts and its lexical settings.
String Grammar(const std::u16string& rules, const std::u16string& errors = u"", const std::u16string& settings = u"",
               const std::u16string& keywords = u"<begin/><end/>") {
  // Rules become direct children of the root, beside the parser and keywords sections, so a caller
  // passes complete rule elements. Both settings and errors end up inside the parser section.
  return u"<?xml version=\"1.0\"?>\r\n<language><parser>" + settings + u"<errors>" + errors +
         u"</errors></parser><keywords>" + keywords + u"</keywords>" + rules + u"</language>";
}

// Registers grammars for one test and removes them again.
class TLanguages {
 public:
  // The registry takes its entries as "name=grammar" text. The name is kept as well, because the
  // destructor needs it to find the entry again.
  void Add(const String& name, const String& grammar) {
    LanguageRegistry()->Add(name + u"=" + grammar);
    fNames.push_back(name);
  }
  // Each index is looked up just before its deletion, since removing an entry can shift the ones
  // behind it. Running in a destructor, the cleanup also happens when an ASSERT returns early or
  // an exception leaves the test.
  ~TLanguages() {
    for (const String& name : fNames) LanguageRegistry()->Delete(LanguageRegistry()->IndexOfName(name));
  }

 private:
  std::vector<String> fNames;
};

// The indent setting is written to the caller's document and stays there after the call. The
// stream's bytes are decoded as UTF-8 while the stream still exists, as the view only points into
// its memory.
String SaveIL(TscXMLDocument* doc, bool indent) {
  TMemoryStream stream;
  doc->SetAutoIndent(indent);
  doc->SaveToStream(&stream);
  return UTF8ToString(std::string_view(static_cast<const char*>(stream.Memory()), static_cast<size_t>(stream.GetSize())));
}

// The IL between "<program>" and the copy of the grammar's types, or "!" + message + "@" + position.
String CompileText(TscScript& script, const String& language, const String& source) {
  // The parser lives only for this call, so settings carried from one selected language to the
  // next cannot leak into another CompileText call, even when the script object is shared.
  TscILParser parser(&script);
  parser.SelectLanguage(language);
  // Failure is returned in the same string as success. The two can't be confused: IL starts with
  // "<" or is empty, while a failure starts with "!", as in "!B expected@1:3".
  if (!parser.MakeILScript(source)) return u"!" + script.ErrorMsg() + u"@" + script.ErrorPos();
  String il = SaveIL(parser.ILScript(), false);
  const String head = u"<?xml version=\"1.0\"?><program>";
  EXPECT_EQ(il.substr(0, head.size()), head);
  // The search runs from the end because each included unit holds a program with its own types
  // element. The first match could cut the text inside a unit; the last one belongs to the outer
  // program. Without a match, everything after the head is returned.
  const size_t types = il.rfind(u"<types");
  return il.substr(head.size(), types == String::npos ? String::npos : types - head.size());
}

// The grammar is registered only for the duration of the call, so table-driven tests can reuse the
// name "T" for a different grammar in each case.
String Compile(const String& grammar, const String& source) {
  TLanguages languages;
  languages.Add(u"T", grammar);
  TscScript script;
  return CompileText(script, u"T", source);
}

// The test grammars and the golden files kept beside these tests.
std::string TestsFile(const std::string& name) {
  // With a data path that ends in a slash, the first parent_path only drops the slash and the
  // second goes up a folder: "x/data/" becomes "x/data", then "x", and the result is
  // "x/scripting/" plus the name.
  return (std::filesystem::path(TestDataPath("")).parent_path().parent_path() / "scripting" / name).string();
}

// Binary mode keeps CR LF pairs as they are, which the byte-for-byte golden comparison depends on.
// A file that can't be opened marks the test as failed but still yields an empty text, so the
// caller carries on.
String ReadText(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  EXPECT_TRUE(in.good()) << file;
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return UTF8ToString(bytes);
}

// Only the library's Exception is turned into text; any other type passes through to the test
// framework. The fallback text differs from every message the tests expect, so a call that doesn't
// raise shows up as a mismatch.
std::string RaisedMessage(const std::function<void()>& f) {
  try {
    f();
  } catch (const Exception& e) {
    return U8(e.Message());
  }
  return "(nothing raised)";
}

}  // namespace

TEST(ScILParser, RegistryLooksUpNamesIgnoringCaseAndIsEmptyAtStart) {
  ASSERT_NE(LanguageRegistry(), nullptr);
  // Holds whatever the test order, as long as other tests in the process remove what they
  // register. A grammar added without TLanguages would make this fail far from its cause.
  EXPECT_EQ(LanguageRegistry()->Count(), 0);
  TscScript script;
  TscILParser parser(&script);
  EXPECT_EQ(RaisedMessage([&] { parser.SelectLanguage(u"PascalScript"); }), "Language 'PascalScript' not found");
  EXPECT_EQ(RaisedMessage([&] { GrammarOfLanguage(u"X"); }), "Language 'X' not found");

  TLanguages languages;
  languages.Add(u"MyLang", Grammar(u"<program/>"));
  EXPECT_EQ(GrammarOfLanguage(u"MYLANG"), Grammar(u"<program/>"));
  parser.SelectLanguage(u"mylang");
  // LangName gives back the spelling that was asked for, "mylang", not the registered "MyLang".
  EXPECT_EQ(parser.LangName(), u"mylang");
}

// Selects languages one after another on the same parser, because part of the outcome depends on
// what an earlier selection left behind.
TEST(ScILParser, SelectLanguageSetsTheTokenizerUp) {
  TLanguages languages;
  // Every setting here differs from its default, so each check below can notice a setting that was
  // not applied. The entities are decoded by the XML reader: "&#60;%,%&#62;" arrives as "<%,%>".
  // The element named unknown shows that unrecognised settings are ignored.
  languages.Add(u"Full", Grammar(u"<program/>", u"",
                                 u"<identchars text=\"abc_\"/><commentline1 text=\"--\"/><commentline2 text=\"#\"/>"
                                 u"<commentblock1 text=\"/*,*/\"/><commentblock2 text=\"&#60;%,%&#62;\"/>"
                                 u"<stringquotes text=\"&quot;x\"/><hexsequence text=\"0x\"/><specstrchar text=\"1\"/>"
                                 u"<declarevars text=\"0\"/><skipeol text=\"0\"/><skipchar text=\"_\"/>"
                                 u"<casesensitive text=\"1\"/><unknown text=\"1\"/>",
                                 u"<While/><Do/>"));
  // Values other than the switching one change nothing; a grammar without any section reads as empty.
  languages.Add(u"Off", Grammar(u"<program/>", u"", u"<specstrchar text=\"yes\"/><declarevars text=\"1\"/>"));
  languages.Add(u"Bare", u"<?xml version=\"1.0\"?><g/>");
  // The end tag doesn't match, yet registering the text succeeds; it is only read as XML when the
  // language is selected, which is where the error is expected.
  languages.Add(u"Broken", u"<?xml version=\"1.0\"?><g><program></g>");

  TscScript script;
  TscILParser parser(&script);
  parser.SelectLanguage(u"Full");
  // This pointer is used again after the second selection, so the test also relies on the parser
  // keeping the same tokenizer object and resetting it in place.
  TscParser* p = parser.Parser();
  EXPECT_TRUE(p->IdentifierCharset().test(u'a'));
  // The grammar's character list replaces the default set instead of extending it, so a letter
  // outside "abc_" is no longer an identifier character.
  EXPECT_FALSE(p->IdentifierCharset().test(u'z'));
  EXPECT_EQ(p->CommentLine1(), u"--");
  EXPECT_EQ(p->CommentLine2(), u"#");
  EXPECT_EQ(p->CommentBlock1(), u"/*,*/");
  EXPECT_EQ(p->CommentBlock2(), u"<%,%>");
  EXPECT_EQ(p->StringQuotes(), u"\"x");
  EXPECT_EQ(p->HexSequence(), u"0x");
  EXPECT_EQ(p->SkiPChar(), u"_");
  EXPECT_TRUE(p->SpecStrChar());
  EXPECT_FALSE(p->SkipEOL());
  EXPECT_TRUE(p->CaseSensitive());
  EXPECT_FALSE(parser.NeedDeclareVars());
  EXPECT_TRUE(p->IsKeyWord(u"While"));

  // A second selection restores the defaults, but keeps case sensitivity, the second line
  // comment and undeclared variables of the first.
  parser.SelectLanguage(u"Off");
  EXPECT_EQ(p->CommentLine1(), u"//");
  EXPECT_EQ(p->StringQuotes(), u"'");
  EXPECT_FALSE(p->SpecStrChar());
  EXPECT_TRUE(p->SkipEOL());
  EXPECT_FALSE(p->IsKeyWord(u"While"));
  EXPECT_TRUE(p->IsKeyWord(u"begin"));
  EXPECT_TRUE(p->CaseSensitive());
  EXPECT_EQ(p->CommentLine2(), u"#");
  EXPECT_FALSE(parser.NeedDeclareVars());

  parser.SelectLanguage(u"Bare");
  // With no program rule there is nothing to match, so any source is accepted.
  EXPECT_TRUE(parser.MakeILScript(u"anything"));
  EXPECT_EQ(RaisedMessage([&] { parser.SelectLanguage(u"Broken"); }), "Invalid file format");
}

// Positions are line:column, counted from 1. An element's pos is the place just after its token,
// so the first "a" of "a a a b" gives 1:2. An error from a failed token names the place where that
// token starts, after skipped blanks: the "b" gives 1:7.
TEST(ScILParser, RuleSemantics) {
  // Three "a" items then something else; the fourth iteration fails in its first element.
  const std::u16string item = u"<ident text=\"a\" add=\"x\" err=\"eA\"/>";
  // There is deliberately no eNone entry. Cases that name eNone test an error key without a text,
  // which must neither hide a later error nor replace the general syntax error.
  const std::u16string errors = u"<eA text=\"A expected\"/><eEnd text=\"End expected\"/><eB text=\"B expected\"/>";
  struct Case {
    const char* what;
    std::u16string rules;
    const char16_t* source;
    const char16_t* expected;
    // Last and defaulted, so that only cases which change the tokenizer have to give it.
    std::u16string settings = u"";
  };
  const Case cases[] = {
      {"loop: the error of the failed fourth iteration stays", u"<program><loop>" + item + u"</loop></program>",
       u"a a a b", u"!A expected@1:7"},
      {"loop with skip drops it", u"<program><loop skip=\"1\">" + item + u"</loop></program>", u"a a a b",
       u"<x text=\"a\" pos=\"1:2\"/><x text=\"a\" pos=\"1:4\"/><x text=\"a\" pos=\"1:6\"/>"},
      {"loop: a terminal error drops it",
       u"<program><loop><ident text=\"a\" add=\"x\" err=\"eA\" term=\"1\"/></loop></program>", u"a a a b",
       u"<x text=\"a\" pos=\"1:2\"/><x text=\"a\" pos=\"1:4\"/><x text=\"a\" pos=\"1:6\"/>"},
      {"loop stops after the third iteration",
       u"<program><loop skip=\"1\">" + item + u"</loop><ident add=\"y\"/></program>", u"a a a b",
       u"<x text=\"a\" pos=\"1:2\"/><x text=\"a\" pos=\"1:4\"/><x text=\"a\" pos=\"1:6\"/><y text=\"b\" pos=\"1:8\"/>"},
      {"loop whose only iteration fails", u"<program><loop err=\"eB\"><ident text=\"a\"/></loop></program>", u"b",
       u"!B expected@1:1"},
      {"optionalloop that never matched", u"<program><optionalloop><ident text=\"a\"/></optionalloop><ident add=\"y\"/></program>",
       u"b", u"<y text=\"b\" pos=\"1:2\"/>"},
      {"loop with a separator", u"<program><loop text=\",\"><ident add=\"x\"/></loop><char text=\";\"/></program>",
       u"a , b,c;", u"<x text=\"a\" pos=\"1:2\"/><x text=\"b\" pos=\"1:6\"/><x text=\"c\" pos=\"1:8\"/>"},
      {"optional keeps the lines of its first child",
       u"<program><optional><ident add=\"x\"/><char text=\";\"/></optional><ident add=\"y\"/></program>", u"a b",
       u"<x text=\"a\" pos=\"1:2\"/><y text=\"a\" pos=\"1:2\"/>"},
      {"failed element without err records nothing",
       u"<program><switch><ident text=\"a\"/><ident add=\"y\"/></switch></program>", u"b", u"<y text=\"b\" pos=\"1:2\"/>"},
      {"a missing key records an empty text; a later error still counts",
       u"<program><optional><ident text=\"a\" err=\"eNone\"/></optional><ident text=\"b\" err=\"eB\"/></program>",
       u"c", u"!B expected@1:1"},
      {"a missing key alone: syntax error where the program began",
       u"<program><ident text=\"a\" err=\"eNone\"/></program>", u"\r\n  c", u"!Syntax error@2:3"},
      {"the first error wins",
       u"<program><optional><ident text=\"a\" err=\"eA\"/></optional><ident text=\"b\" err=\"eB\"/></program>", u"c",
       u"!A expected@1:1"},
      {"an accepted program with a recorded error fails",
       u"<program><optional><ident text=\"a\" err=\"eA\"/></optional><ident/></program>", u"c", u"!A expected@1:1"},
      {"switch fails with its own error", u"<program><switch err=\"eB\"><ident text=\"a\"/><number/></switch></program>",
       u"  b", u"!B expected@1:3"},
      {"optionalswitch", u"<program><optionalswitch><ident text=\"a\"/></optionalswitch><ident add=\"y\"/></program>",
       u"b", u"<y text=\"b\" pos=\"1:2\"/>"},
      {"keyword ignoring case", u"<program><keyword text=\"Begin\" add=\"k\"/></program>", u"BEGIN",
       u"<k text=\"BEGIN\" pos=\"1:6\"/>"},
      {"keyword case-sensitive: not BEGIN", u"<program><keyword text=\"begin\" add=\"k\"/></program>", u"BEGIN",
       u"!Syntax error@1:1", u"<casesensitive text=\"1\"/>"},
      {"keyword case-sensitive: begin", u"<program><keyword text=\"begin\" add=\"k\"/></program>", u"begin",
       u"<k text=\"begin\" pos=\"1:6\"/>", u"<casesensitive text=\"1\"/>"},
      {"ident refuses a keyword", u"<program><ident/></program>", u"end", u"!Syntax error@1:1"},
      {"a rule's node wraps its output, positions after CR LF",
       u"<program><item/></program><item node=\"expr\"><number add=\"number\"/><char text=\"+\" add=\"op\"/>"
       u"<string add=\"string\"/></item>",
       u"\r\n  1 + 'it''s'", u"<expr pos=\"2:3\" pos1=\"2:14\"><number text=\"1\" pos=\"2:4\"/><op text=\"+\" pos=\"2:6\"/>"
       u"<string text=\"'it's'\" pos=\"2:14\"/></expr>"},
      {"a failed rule with node drops its lines",
       u"<program><switch><pair/><ident add=\"y\"/></switch></program><pair node=\"p\"><ident add=\"x\"/><char text=\"=\"/></pair>",
       u"a b", u"<y text=\"a\" pos=\"1:2\"/>"},
      {"a failed rule without node leaves its lines",
       u"<program><switch><pair/><ident add=\"y\"/></switch></program><pair><ident add=\"x\"/><char text=\"=\"/></pair>",
       u"a b", u"<x text=\"a\" pos=\"1:2\"/><y text=\"a\" pos=\"1:2\"/>"},
      {"node on a reference wraps only the rule's output",
       u"<program><one node=\"w\"><ident add=\"y\"/></one></program><one><ident add=\"x\"/></one>", u"a b",
       u"<w pos=\"1:1\"><x text=\"a\" pos=\"1:2\"/></w><y text=\"b\" pos=\"1:4\"/>"},
      {"addtext and escaping", u"<program><char text=\"&#60;\" add=\"op\" addtext=\"&#60;&#62;\"/><ident add=\"n\" addtext=\"\"/></program>",
       u"<a", u"<op text=\"&#60;&#62;\" pos=\"1:2\"/><n text=\"\" pos=\"1:3\"/>"},
      {"char does not skip with skip 0", u"<program><char text=\":\"/><char text=\"=\" skip=\"0\" add=\"op\"/></program>",
       u": =", u"!Syntax error@1:1"},
      {"frstring writes a call of Get",
       u"<program><char text=\"[\"/><frstring add=\"f\"/><char text=\"]\" skip=\"0\"/></program>", u"[a<b>\"]\"]",
       u"<dsgn pos=\"1:9\"><node text=\"Get\" pos=\"1:9\"/><expr pos=\"1:9\"><string text=\"'a&#60;b&#62;&#34;]&#34;'\" "
       u"pos=\"1:9\"/></expr></dsgn><f text=\"a&#60;b&#62;&#34;]&#34;\" pos=\"1:9\"/>"},
      {"eol when line breaks count", u"<program><loop><ident add=\"x\"/><eol/></loop></program>", u"a\r\nb\r\n",
       u"<x text=\"a\" pos=\"1:2\"/><x text=\"b\" pos=\"2:2\"/>", u"<skipeol text=\"0\"/>"},
      {"text after the program is not examined", u"<program><ident add=\"x\"/></program>", u"a ) (",
       u"<x text=\"a\" pos=\"1:2\"/>"},
  };
  for (const Case& c : cases) {
    // Names the case in any failure message, as all cases share one EXPECT line.
    SCOPED_TRACE(c.what);
    EXPECT_EQ(U8(Compile(Grammar(c.rules, errors, c.settings), c.source)), U8(c.expected));
  }
}

TEST(ScILParser, TheGrammarsTypesCloseTheProgram) {
  TLanguages languages;
  languages.Add(u"T", Grammar(u"<types><Int type=\"Integer\"/></types><program><ident add=\"x\"/></program>"));
  TscScript script;
  TscILParser parser(&script);
  parser.SelectLanguage(u"T");
  ASSERT_TRUE(parser.MakeILScript(u"a"));
  // The whole document is compared here because CompileText would cut off the types element, which
  // is what this test is about.
  EXPECT_EQ(U8(SaveIL(parser.ILScript(), false)),
            "<?xml version=\"1.0\"?><program><x text=\"a\" pos=\"1:2\"/><types><Int type=\"Integer\"/></types></program>");
  EXPECT_EQ(script.ErrorMsg(), u"");
}

// Mistakes in the grammar come out as exceptions, not as "!" results, since the script's source is
// not at fault. The first grammar refers to a rule that doesn't exist; the other two ask for
// element names, "a b" and "x>", that XML does not allow.
TEST(ScILParser, BadGrammarsRaiseTheirOwnErrors) {
  EXPECT_EQ(RaisedMessage([] { Compile(Grammar(u"<program><nosuchrule/></program>"), u"a"); }),
            "Invalid language definition");
  EXPECT_EQ(RaisedMessage([] { Compile(Grammar(u"<program><ident add=\"a b\"/></program>"), u"a"); }),
            "Invalid language definition");
  EXPECT_EQ(RaisedMessage([] { Compile(Grammar(u"<program node=\"x&#62;\"/>"), u"a"); }),
            "Invalid language definition");
}

TEST(ScILParser, LimitsEndHopelessCompilations) {
  // Only the start of the result is compared, so the test doesn't depend on the position at which
  // a limit happens to be reached.
  const String tooComplex = u"!Program too complex@";
  // Left recursion.
  EXPECT_EQ(Compile(Grammar(u"<program><e/></program><e><switch><sequence><e/><char text=\"+\"/></sequence><ident/></switch></e>"),
                    u"a+b")
                .substr(0, tooComplex.size()),
            tooComplex);
  // Backtracking that would take exponential time.
  const String exponential = Grammar(
      u"<program><e/></program><e><switch><sequence><t/><char text=\"+\"/><e/></sequence>"
      u"<sequence><t/><char text=\"-\"/><e/></sequence><t/></switch></e>"
      u"<t><switch><sequence><char text=\"(\"/><e/><char text=\")\"/></sequence><ident/></switch></t>");
  // The same grammar must still accept modest nesting, which shows that the limit isn't triggered
  // by the grammar's shape alone. No rule has an add or node attribute, so the accepted IL is
  // empty.
  EXPECT_EQ(Compile(exponential, u"((a))+b"), u"");
  // Inside the parentheses neither "+" nor "-" follows a t, so each e parses its t three times
  // before the last alternative succeeds. Every level multiplies the work by three; 40 levels
  // would need about 3^40 attempts.
  EXPECT_EQ(Compile(exponential, String(40, u'(') + u"a" + String(40, u')') + u"*").substr(0, tooComplex.size()),
            tooComplex);
  // Deep nesting in the source.
  const String nested = Grammar(
      u"<program><e/></program><e node=\"expr\"><switch><sequence><char text=\"(\"/><e/><char text=\")\"/></sequence>"
      u"<ident add=\"x\"/></switch></e>");
  // Nothing is parsed twice here, because the first alternative fails at once on anything but "(".
  // What grows is the depth of the rule calls, one e for each of the 3000 parentheses, and that
  // must end in an error and not in an exhausted stack.
  EXPECT_EQ(Compile(nested, String(3000, u'(') + u"a" + String(3000, u')')).substr(0, tooComplex.size()), tooComplex);
  // Each nested e starts one column later and ends one column earlier than the one around it: 1:1
  // to 1:6, 1:2 to 1:5, then 1:3 to 1:4 for the bare "a".
  EXPECT_EQ(Compile(nested, u"((a))"), u"<expr pos=\"1:1\" pos1=\"1:6\"><expr pos=\"1:2\" pos1=\"1:5\"><expr pos=\"1:3\" pos1=\"1:4\">"
                                      u"<x text=\"a\" pos=\"1:4\"/></expr></expr></expr>");
}

namespace {

// Units served from a map, with a count of the requests.
struct TUnitSource {
  std::map<String, String> Texts;
  std::map<String, int> Requests;
  // The request is counted before the lookup, so names without a text are counted too. For those,
  // UnitText is left as the caller passed it.
  void GetUnit(TscScript*, const String& UnitName, String& UnitText) {
    ++Requests[UnitName];
    auto it = Texts.find(UnitName);
    if (it != Texts.end()) UnitText = it->second;
  }
};

// "uses 'A', 'B';" then identifiers; each unit adds one element with its name.
String UsesGrammar() {
  // The "!" part gives a unit's body a way to fail on demand: a single "!" passes the first char,
  // misses the second and records eBang. Although it sits in an optional, the recorded error fails
  // the compilation.
  return Grammar(
      u"<program><optional><keyword text=\"uses\"/><unitlist/><char text=\";\" err=\"eSemi\"/></optional>"
      u"<optionalloop><ident add=\"id\"/></optionalloop><optional><char text=\"!\"/><char text=\"!\" err=\"eBang\"/></optional></program>"
      u"<unitlist node=\"uses\"><loop text=\",\"><string add=\"unit\" err=\"eUnit\"/></loop></unitlist>",
      u"<eSemi text=\"; expected\"/><eUnit text=\"Unit name expected\"/><eBang text=\"Bang expected\"/>", u"",
      u"<uses/>");
}

}  // namespace

// The list is worked through from its end: E, A, B, and then the first A, which is already
// included. A brings in C as a nested unit, and C's use of itself adds nothing. B's A and C are
// both known by then, so only its own identifier remains.
TEST(ScILParser, UsesIncludesEachUnitOnceInReverseOrder) {
  TLanguages languages;
  languages.Add(u"T", UsesGrammar());
  TUnitSource units;
  units.Texts[u"A"] = u"uses 'C'; a";
  units.Texts[u"B"] = u"uses 'A', 'C'; b";
  units.Texts[u"C"] = u"uses 'C'; c";  // uses itself
  // A unit with an empty text still gets its uses element, but without a program inside.
  units.Texts[u"E"] = u"";
  TscScript script;
  script.OnGetUnit = TscGetUnitEvent(&units, &TUnitSource::GetUnit);
  EXPECT_EQ(U8(CompileText(script, u"T", u"uses 'A', 'B', 'A', 'E'; main")),
            "<uses unit=\"E\"/>"
            "<uses unit=\"A\"><program><uses unit=\"C\"><program><id text=\"c\" pos=\"1:12\"/><types/></program></uses>"
            "<id text=\"a\" pos=\"1:12\"/><types/></program></uses>"
            "<uses unit=\"B\"><program><id text=\"b\" pos=\"1:17\"/><types/></program></uses>"
            "<id text=\"main\" pos=\"1:30\"/>");
  // Repeated uses must not ask for the text again: A is named three times and C three times, yet
  // each is requested once.
  EXPECT_EQ(units.Requests, (std::map<String, int>{{u"A", 1}, {u"B", 1}, {u"C", 1}, {u"E", 1}}));
}

TEST(ScILParser, UnitFailuresFailTheCompilation) {
  TLanguages languages;
  languages.Add(u"T", UsesGrammar());
  TUnitSource units;
  units.Texts[u"Bad"] = u"x\r\ny !";
  units.Texts[u"Good"] = u"g";
  struct Case {
    const char16_t* source;
    const char16_t* expected;
    // The unit in which the error lies. It is empty when the error belongs to the main source,
    // which includes a refused unit name, because the name is written there.
    const char16_t* unit;
  };
  const Case cases[] = {
      {u"uses 'Good', 'Bad'; m", u"!Bang expected@2:4", u"Bad"},
      {u"uses 'Bad', 'Good'; m", u"!Bang expected@2:4", u"Bad"},
      {u"uses '../etc/passwd';", u"!Invalid unit name: '../etc/passwd'@1:21", u""},
      {u"uses 'a/b';", u"!Invalid unit name: 'a/b'@1:11", u""},
      {u"uses '/abs';", u"!Invalid unit name: '/abs'@1:12", u""},
      {u"uses 'a\\b';", u"!Invalid unit name: 'a\\b'@1:11", u""},
      {u"uses '';", u"!Invalid unit name: ''@1:8", u""},
      {u"uses 'Good' m", u"!; expected@1:13", u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(U8(c.source));
    // A new script for each case, so that no error text or unit name remains from the previous
    // one.
    TscScript script;
    script.OnGetUnit = TscGetUnitEvent(&units, &TUnitSource::GetUnit);
    EXPECT_EQ(U8(CompileText(script, u"T", c.source)), U8(c.expected));
    EXPECT_EQ(U8(script.ErrorUnit()), U8(c.unit));
  }
}

TEST(ScILParser, UnitsFromTheIncludeFolders) {
  const std::filesystem::path dir = ProcessFilePath("scripting-units");
  // Clears what an earlier run may have left, since the removal at the end is not reached if an
  // exception ends the test.
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir / "one");
  std::filesystem::create_directories(dir / "two");
  // The temporary stream is closed at the end of the statement, so the file is complete on disk
  // before the compilation reads it.
  std::ofstream(dir / "two" / "U1") << "uses 'U2';\nu1";
  std::ofstream(dir / "one" / "U2") << "u2";
  std::ofstream(dir / "two" / "U2") << "wrong";

  TLanguages languages;
  languages.Add(u"T", UsesGrammar());
  TscScript script;
  // Folders are tried in the order added, and this one doesn't exist, so it must be passed over.
  // U1 is found only in "two". U2 is in both, and "one" comes first, so its "u2" must win over
  // "wrong". The slash added to "one" checks that folders work with or without it.
  script.IncludePath()->Add(UTF8ToString((dir / "none").string()));
  script.IncludePath()->Add(UTF8ToString((dir / "one").string() + "/"));
  script.IncludePath()->Add(UTF8ToString((dir / "two").string()));
  EXPECT_EQ(U8(CompileText(script, u"T", u"uses 'U1'; m")),
            "<uses unit=\"U1\"><program><uses unit=\"U2\"><program><id text=\"u2\" pos=\"1:3\"/><types/></program></uses>"
            "<id text=\"u1\" pos=\"2:3\"/><types/></program></uses><id text=\"m\" pos=\"1:13\"/>");

  // A file that is not there fails the compilation with the file error, naming the unit.
  TscScript missing;
  missing.IncludePath()->Add(UTF8ToString((dir / "one").string()));
  const String result = CompileText(missing, u"T", u"uses 'U3'; m");
  // Only the failure mark and the unit's name are checked, because the rest of the message comes
  // from the file error.
  EXPECT_EQ(result.substr(0, 1), u"!");
  EXPECT_NE(result.find(u"U3"), String::npos) << U8(result);
  EXPECT_EQ(missing.ErrorUnit(), u"U3");
  std::filesystem::remove_all(dir);
}

TEST(ScILParser, LanguageDirectiveOnTheFirstLine) {
  TLanguages languages;
  languages.Add(u"A", Grammar(u"<program><ident add=\"a\"/></program>"));
  languages.Add(u"B", Grammar(u"<program><char text=\"#\"/><ident add=\"b\"/></program>"));
  TscScript script;
  // Blanks around the language name are ignored. The directive line still counts for positions:
  // "x" is on the second line and ends before column 3. The "#" on that line is ordinary text for
  // grammar B.
  EXPECT_EQ(U8(CompileText(script, u"A", u"#language  B \r\n#x")), "<b text=\"x\" pos=\"2:3\"/>");
  // Another word after "#" is no directive, so the line goes to the selected grammar, which reads
  // "#" and then "other".
  EXPECT_EQ(U8(CompileText(script, u"B", u"#other\r\nx")), "<b text=\"other\" pos=\"1:7\"/>");
  // An unknown language in a directive raises the same exception as SelectLanguage and isn't
  // reported as an error of the script.
  EXPECT_EQ(RaisedMessage([&] { CompileText(script, u"A", u"#language Nope\r\nx"); }), "Language 'Nope' not found");
}

namespace {

// The test grammars, registered under the names scripts use.
class ScILGrammars : public ::testing::Test {
 protected:
  void SetUp() override {
    fLanguages.Add(u"PascalScript", ReadText(TestsFile("grammars/PascalScript.xml")));
    fLanguages.Add(u"MiniScript", ReadText(TestsFile("grammars/MiniScript.xml")));
  }
  // The framework builds a new fixture object for each test, so destroying this member removes
  // both grammars before the next test starts.
  TLanguages fLanguages;
};

}  // namespace

// Each source's IL against its golden file, byte for byte (UPDATE_GOLDEN=1 writes them).
TEST_F(ScILGrammars, GoldenIL) {
  const char* const sources[] = {"minimal",  "declarations", "routines",  "statements",
                                 "branches", "loops",        "protected", "expressions",
                                 "literals", "comments",     "designators"};
  for (const char* name : sources) {
    SCOPED_TRACE(name);
    TscScript script;
    // Lets the sources use units that lie beside them.
    script.IncludePath()->Add(UTF8ToString(TestsFile("il")));
    TscILParser parser(&script);
    // The language is the one a new script names by default, so that default must be among the
    // names registered in SetUp.
    parser.SelectLanguage(script.SyntaxType());
    // An ASSERT leaves the whole test, so the sources after a rejected one are not compared in
    // that run.
    ASSERT_TRUE(parser.MakeILScript(ReadText(TestsFile(std::string("il/") + name + ".pas"))))
        << U8(script.ErrorMsg()) << " at " << U8(script.ErrorPos());
    const std::string il = U8(SaveIL(parser.ILScript(), true));
    const std::string golden = TestsFile(std::string("il/") + name + ".il");
    // The variable only has to be set; its value isn't looked at. The stream closes at the end of
    // the statement, so the comparison below reads the file just written.
    if (std::getenv("UPDATE_GOLDEN")) std::ofstream(golden, std::ios::binary) << il;
    EXPECT_EQ(il, U8(ReadText(golden)));
  }
}

TEST_F(ScILGrammars, RejectedSourcesReportTheFirstErrorWithItsPosition) {
  struct Case {
    const char16_t* source;
    const char16_t* expected;
  };
  // The position is that of the token found in place of the expected one: in "begin x := ; end."
  // the ";" at column 12. When the text simply ends, it is the place after the last character,
  // 1:10 for "begin end".
  const Case cases[] = {
      {u"begin x := ; end.", u"!Expression expected@1:12"},
      {u"begin x := 1 y := 2 end.", u"!'end' expected@1:14"},
      {u"begin if a b end.", u"!'then' expected@1:12"},
      {u"begin\r\n  for i = 1 to 2 do end.", u"!':=' expected@2:9"},
      {u"begin for i := 1 upto 2 do end.", u"!'to' or 'downto' expected@1:18"},
      {u"begin try x end.", u"!'except' or 'finally' expected@1:13"},
      {u"var a Integer; begin end.", u"!':' expected@1:7"},
      {u"var a: ; begin end.", u"!Type expected@1:8"},
      {u"uses ; begin end.", u"!Unit name expected@1:6"},
      {u"begin a := (1 + 2; end.", u"!')' expected@1:18"},
      {u"begin a := b[]; end.", u"!Expression expected@1:14"},
      {u"procedure P(a: Integer; begin end; begin end.", u"!')' expected@1:25"},
      {u"begin end", u"!'.' expected@1:10"},
      {u"x := 1", u"!'begin' expected@1:1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(U8(c.source));
    TscScript script;
    EXPECT_EQ(U8(CompileText(script, u"PascalScript", c.source)), U8(c.expected));
  }
}

TEST_F(ScILGrammars, DirectiveSwitchesToACaseSensitiveGrammar) {
  TscScript script;
  // The IL is written in one form whatever the source language: the double-quoted "a" becomes 'a',
  // and the print statement becomes a call of a node named Print, whose position still comes from
  // the word in the source, 3:6 for the first one.
  EXPECT_EQ(U8(CompileText(script, u"PascalScript", u"#language MiniScript\r\nlet x = \"a\"\r\nprint x; print 2\r\nend")),
            "<assignstmt pos=\"2:1\"><dsgn pos=\"2:5\"><node text=\"x\" pos=\"2:6\"/></dsgn>"
            "<expr pos=\"2:9\" pos1=\"2:12\"><string text=\"'a'\" pos=\"2:12\"/></expr></assignstmt>"
            "<callstmt pos=\"3:1\"><dsgn pos=\"3:7\"><node text=\"Print\" pos=\"3:6\"/>"
            "<expr pos=\"3:7\" pos1=\"3:8\"><dsgn pos=\"3:7\"><node text=\"x\" pos=\"3:8\"/></dsgn></expr></dsgn></callstmt>"
            "<callstmt pos=\"3:10\"><dsgn pos=\"3:16\"><node text=\"Print\" pos=\"3:15\"/>"
            "<expr pos=\"3:16\" pos1=\"3:17\"><number text=\"2\" pos=\"3:17\"/></expr></dsgn></callstmt>");
  // Keywords only in their own case; a first line of "#" and another word is a comment.
  EXPECT_EQ(U8(CompileText(script, u"MiniScript", u"#lang PascalScript\r\nLet x = 1\r\nend")), "!'end' expected@2:1");
  EXPECT_EQ(U8(CompileText(script, u"MiniScript", u"let x = 1\r\nEnd")), "!'end' expected@2:1");
  // In this grammar a line break ends a statement, so a second let on the same line is the error,
  // reported where it starts.
  EXPECT_EQ(U8(CompileText(script, u"MiniScript", u"let x = 1 let y = 2\r\nend")), "!End of line expected@1:11");
  // The other way round: the second grammar keeps the first one's case sensitivity.
  EXPECT_EQ(U8(CompileText(script, u"MiniScript", u"#LANGUAGE pascalscript\r\nBEGIN End.")), "!'begin' expected@2:1");
  // The directive's own word and the language name are matched ignoring case, while the keywords
  // after it are not. An empty program body writes no elements, hence the empty result.
  EXPECT_EQ(U8(CompileText(script, u"MiniScript", u"#LANGUAGE pascalscript\r\nbegin end.")), "");
}
