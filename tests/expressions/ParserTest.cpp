// The language: what Prepare queues, and what texts evaluate to.
#include "expressions/ExprFixture.h"

namespace {

// The single row gives every field a fixed value: A=1, B=2, C=3, X=10, Y=20. Expected results are
// worked from it, so a+F(b,c)*2 is 1+(2+3)*2 = 11, and changing a value here breaks those rows.
struct ParserTest : ExprFixture {
  TOwned<TTestDataSet> ds;
  // The base fixture is set up before the data set and torn down after it. Both methods must also
  // work when called by hand in the middle of a test, as WithoutTheChannelServicePrepareRaises
  // does.
  void SetUp() override {
    ExprFixture::SetUp();
    ds.reset(New<TTestDataSet>());
    ds->SetName(u"DS");
    for (const char16_t* name : {u"A", u"B", u"C", u"X", u"Y"}) ds->AddColumn(name, ftInteger);
    ds->AddRow({Variant(1), Variant(2), Variant(3), Variant(10), Variant(20)});
    ds->Open();
  }
  void TearDown() override {
    ds.reset();
    ExprFixture::TearDown();
  }

  // The queue as tokens: operators by symbol, constants by value, fields by name, 'texts',
  // !errors by their first word, "not", "end", function classes by a short name.
  static std::string Queue(TXpEvaluator* e) {
    // Indexed by the numeric value of OpCode(), so the order here must follow the operator
    // enumeration. A code inserted there without its symbol here would misname the operators after
    // it.
    static const char* ops[] = {"<", "<=", ">", ">=", "=", "<>", "+", "-", "or", "*", "/", "and", "err"};
    std::string r;
    TXpFiFo* q = e->GetFifo();
    for (Integer i = 0; i < q->Count(); ++i) {
      TXpEvElement* el = q->Items(i);
      std::string t;
      // The first cast that succeeds names the element. Constants lose the four-character kind
      // prefix of Show, so "int:0" reads as "0", and an error text is cut at its first space.
      if (auto* op = dynamic_cast<TXpEvElementOperator*>(el)) t = ops[static_cast<int>(op->OpCode())];
      else if (auto* c = dynamic_cast<TXpEvElementConstant*>(el)) t = Show(c->Constant()).substr(4);
      else if (auto* s = dynamic_cast<TXpEvElementString*>(el)) t = "'" + U8(s->Text()) + "'";
      else if (auto* f = dynamic_cast<TXpEvElementDataField*>(el)) t = U8(f->Field()->FieldName());
      else if (auto* x = dynamic_cast<TXpEvElementError*>(el)) t = "!" + U8(x->ErrorMessage()).substr(0, U8(x->ErrorMessage()).find(' '));
      else if (Is<TXpEvElementNegate>(el)) t = "not";
      else if (Is<TXpEvElementArgumentEnd>(el)) t = "end";
      else if (Is<TTestSumFunction>(el)) t = "F";
      else if (auto* iff = dynamic_cast<TTestTextsFunction*>(el)) {
        t = "IF[";
        // The argument texts are kept unparsed and untrimmed, which is why the expected queue has
        // a blank after each bar: IF[a>1| 'x'| 'y'].
        for (Integer k = 0; k < iff->Parameters()->Count(); ++k) t += (k ? "|" : "") + U8(iff->Parameters()->Strings(k));
        t += "]";
      } else t = "?";
      r += (r.empty() ? "" : " ") + t;
    }
    return r;
  }
};

// An operator stands before its two operands, and the right operand is the whole rest of the
// chain. After a minus that rest has its signs exchanged, so a-b+c is queued as a-(b-c), and a/b*c
// likewise as a/(b/c). A leading sign gets 0 as its left operand. A function's arguments run up to
// its "end" marker.
TEST_F(ParserTest, QueueOrderIsPrefix) {
  struct Case {
    const char16_t* text;
    const char* queue;
  } cases[] = {
      {u"a+b*c", "+ A * B C"},
      {u"-x", "- 0 X"},
      {u"not (a=1)", "not = A 1"},
      {u"F(x,y+1)", "F X + Y 1 end"},
      {u"f()", "F end"},
      {u"IF(a>1, 'x', 'y')", "IF[a>1| 'x'| 'y']"},
      {u"IF()", "IF[]"},
      {u"a-b+c", "- A - B C"},
      {u"a-b-c", "- A + B C"},
      {u"a/b*c", "/ A / B C"},
      {u"a - b or c", "- A or B C"},
      {u"a or b - c", "or A - B C"},
      {u"a / b and c", "/ A and B C"},
      {u"x - [a-b]", "- X !Neúplný"},
      {u"a = b = c", "= A !Neúplný"},
      {u"", "' '"},
      {u"'it''s'", "'it''s'"},
      {u"[DS.b]", "B"},
      {u"ds.C", "C"},
      {u"a or(b)", "!Neznámá"},
      {u"F(x,)", "F !Neúplný end"},
      {u"F(,x)", "F !Chyba X end"},
      {u"f(x", "!Neúplný"},
      {u"2*(-3)", "* 2 - 0 3"},
  };
  for (const auto& c : cases) {
    auto e = NewEvaluator(ds.get());
    // Only Prepare runs here. A faulty text does not raise; its error becomes an element of the
    // queue at the place of the operand it spoils.
    e->Prepare(c.text);
    EXPECT_EQ(Queue(e.get()), c.queue) << U8(c.text);
  }
}

TEST_F(ParserTest, TextsEvaluateToKindAndValueOrMessage) {
  // Taken from the resource constant, so these rows follow a change of its wording, while the
  // other messages are spelled out in the table.
  const std::string missing = "err:" + U8(rsXpMissingOperand);
  // Additive signs split a text before multiplicative ones, so 2*-3 leaves "2*" as an operand and
  // the message quotes that. The exchange applies again at each minus: 1-2+-3 becomes 1-(2-+3),
  // then 1-(2-(-3)) = -4. Comparisons split first of all and do not chain, so a>1 and b<2 needs
  // parentheses around both sides. 'a'<'B' is false because character codes decide, 97 against 66.
  // An integer sum past the 64-bit range wraps to the lowest value.
  struct Case {
    const char16_t* text;
    std::string result;
  } cases[] = {
      // grouping and chains
      {u"10-3+2", "int:9"}, {u"10-3-2", "int:5"}, {u"8/2*4", "dbl:16"}, {u"2+3*4", "int:14"},
      {u"(2+3)*4", "int:20"}, {u"2*(-3)", "int:-6"}, {u"-2*3", "int:-6"}, {u"+5", "int:5"},
      {u"\u00965", "int:-5"}, {u"7\u00962", "int:5"},
      // the rest of a chain after its second sign reads with its signs exchanged
      {u"1-2--3", "int:-4"}, {u"7-3+", "err:Nedovolený znak v numerické konstantě \"3-\""},
      {u"8/2*", "err:Nedovolený znak v numerické konstantě \"2/\""}, {u"9-(1-2)+1", "int:11"},
      {u"1-2+-3", "int:-4"}, {u"6/3*-1", "err:Nedovolený znak v numerické konstantě \"3/\""},
      // numbers
      {u"2*-3", "err:Nedovolený znak v numerické konstantě \"2*\""},
      {u"1e+5", "err:Nedovolený znak v numerické konstantě \"1e\""},
      {u"1e5", "dbl:100000"}, {u"12.", "dbl:12"}, {u"2.5", "dbl:2.5"},
      {u"12345678901234567890", "dbl:1.23456789012346e+19"},
      {u"9223372036854775807+1", "int:-9223372036854775808"},
      {u"1.2.3", "err:Nedovolený znak v numerické konstantě \"1{t}2{t}3\""},
      {u"12ab", "err:Nedovolený znak v numerické konstantě \"12ab\""},
      // strings, brackets and closers
      {u"'it''s'", "str:it''s"}, {u"", "str: "}, {u"'abc", "err:Chybějící '"},
      {u"(a+b", "err:Chybějící )"}, {u"[x", "err:Chybějící ]"}, {u"_x", "err:Chyba ve výrazu: _x"},
      {u"()", "err:Chyba ve výrazu: "}, {u"$1", "err:Chyba ve výrazu: $1"},
      // negation and words
      {u"not 5", "int:-5"}, {u"not (1=1)", "bool:0"}, {u"not 'x'", "err:x"}, {u"not2.5", "dbl:-2.5"},
      {u"nothing", missing}, {u"6 or 1", "int:7"}, {u"6 and 3", "int:2"},
      // mixed kinds
      {u"'a'<'B'", "bool:0"}, {u"1='1'", "bool:1"}, {u"2=2.0", "bool:1"}, {u"'ab'+1", "str:ab1"},
      {u"'ab'+1.5", "str:ab1{.}5"}, {u"(1=1)='Ano'", "bool:1"}, {u"(1=2)+'x'", "str:Nex"},
      {u"(1=1) and 1", "err:Operátor AND není kompatibilní se znakovým výrazem"},
      {u"5 and 2.0", "err:Operátor AND není kompatibilní s numerickým výrazem"},
      {u"(1=1)<(1=1)", "err:Operátor < není kompatibilní s boolovským výrazem"},
      // the first error in evaluation order wins
      {u"'a'-1*'b'", "err:Nelze násobit znakový výraz"}, {u"(1/0)+('a'-1)", "err:Nelze dělit nulou"},
      // names
      {u"unknown", missing}, {u"F(unknown,2)", missing}, {u"F(1,2,3)", "int:6"}, {u"F()", "int:0"},
      {u"a+F(b,c)*2", "int:11"}, {u"zz(1)", "err:Neznámá funkce: ZZ"}, {u"f(x", missing},
      {u"a>1 and b<2", missing}, {u"(a>0) and (b<3)", "bool:1"}, {u"ds.x+[DS.Y]", "int:30"},
      {u"other.x", missing},
  };
  for (const auto& c : cases) {
    auto e = NewEvaluator(ds.get());
    // Dec is applied to the expected text because some rows carry the markers {.} and {t} in place
    // of separator characters.
    EXPECT_EQ(Show(e->Calculate(c.text)), Dec(c.result)) << U8(c.text);
  }
}

// Every operator over each kind, both operands already of that kind.
TEST_F(ParserTest, OperatorTableBySameKinds) {
  // OR and AND on integers work on bits: 6 or 4 is 110 | 100 = 6, and 6 and 4 is 110 & 100 = 4.
  // Division of two integers gives a double, 6/4 = 1.5.
  struct Case {
    const char16_t* op;
    const char* ints;     // 6 op 4
    const char* doubles;  // 6.5 op 0.5
    const char* texts;    // 'b' op 'a'
    const char* bools;    // (1=1) op (1=2)
  } cases[] = {
      {u"<", "bool:0", "bool:0", "bool:0", "err:Operátor < není kompatibilní s boolovským výrazem"},
      {u"<=", "bool:0", "bool:0", "bool:0", "err:Operátor <= není kompatibilní s boolovským výrazem"},
      {u">", "bool:1", "bool:1", "bool:1", "err:Operátor > není kompatibilní s boolovským výrazem"},
      {u">=", "bool:1", "bool:1", "bool:1", "err:Operátor >= není kompatibilní s boolovským výrazem"},
      {u"=", "bool:0", "bool:0", "bool:0", "bool:0"},
      {u"<>", "bool:1", "bool:1", "bool:1", "bool:1"},
      {u"+", "int:10", "dbl:7", "str:ba", "err:Nelze přičíst boolovský výraz"},
      {u"-", "int:2", "dbl:6", "err:Nelze odečíst znakový výraz", "err:Nelze odečíst boolovský výraz"},
      {u"*", "int:24", "dbl:3.25", "err:Nelze násobit znakový výraz", "err:Nelze násobit boolovský výraz"},
      {u"/", "dbl:1.5", "dbl:13", "err:Nelze dělit znakový výraz", "err:Nelze dělit boolovský výraz"},
      {u" or ", "int:6", "err:Operátor OR není kompatibilní s numerickým výrazem",
       "err:Operátor OR není kompatibilní se znakovým výrazem", "bool:1"},
      {u" and ", "int:4", "err:Operátor AND není kompatibilní s numerickým výrazem",
       "err:Operátor AND není kompatibilní se znakovým výrazem", "bool:0"},
  };
  for (const auto& c : cases) {
    auto e = NewEvaluator();
    // The word operators bring their own blanks, so the joined text is "6 or 4" and the word stays
    // apart from its operands.
    const String op = c.op;
    EXPECT_EQ(Show(e->Calculate(u"6" + op + u"4")), c.ints) << U8(op);
    EXPECT_EQ(Show(e->Calculate(u"6.5" + op + u"0.5")), c.doubles) << U8(op);
    EXPECT_EQ(Show(e->Calculate(u"'b'" + op + u"'a'")), c.texts) << U8(op);
    EXPECT_EQ(Show(e->Calculate(u"(1=1)" + op + u"(1=2)")), c.bools) << U8(op);
  }
}

// Pairs of different kinds: integer and double meet as doubles, every other pair as texts.
TEST_F(ParserTest, MixedKindsMeetByTheUnificationRule) {
  // '10'<9 shows the rule best: the 9 becomes a text and "10" sorts before "9", so the answer is
  // true where numbers would give false. For the same reason (1=1)-1 is refused with the message
  // for texts, not the one for booleans.
  struct Case {
    const char16_t* text;
    const char* result;
  } cases[] = {
      {u"1+0.5", "dbl:1.5"}, {u"0.5+1", "dbl:1.5"}, {u"1+'x'", "str:1x"}, {u"'x'+1", "str:x1"},
      {u"(1=1)+1", "str:Ano1"}, {u"1+(1=1)", "str:1Ano"}, {u"0.5+(1=1)", "str:0{.}5Ano"},
      {u"'10'<9", "bool:1"}, {u"(1=1)='Ano'", "bool:1"}, {u"(1=1)-1", "err:Nelze odečíst znakový výraz"},
      {u"7/0", "err:Nelze dělit nulou"}, {u"7/0.0", "err:Nelze dělit nulou"}, {u"7/2", "dbl:3.5"},
  };
  for (const auto& c : cases) {
    auto e = NewEvaluator();
    EXPECT_EQ(Show(e->Calculate(c.text)), Dec(c.result)) << U8(c.text);
  }
}

// Deep nesting ends in the syntax error, never in a stack overflow; shallow nesting works.
TEST_F(ParserTest, NestingIsBounded) {
  // One evaluator serves the whole test, so the two sums that succeed at the end also prove that
  // the refused texts before them left it usable.
  auto e = NewEvaluator();
  const String deep = StringOfChar(u'(', 100000) + u"1" + StringOfChar(u')', 100000);
  const TXpEvResult r = e->Calculate(deep);
  EXPECT_EQ(r.Kind, resError);
  // Searching backwards from position 0 can match only at the start, so this is a prefix test. The
  // rest of the message is not compared.
  EXPECT_EQ(U8(r.strResult).rfind("Chyba ve výrazu: ", 0), 0u);

  // A chain nests as deeply as parentheses do, since the rest after each sign is parsed one level
  // down. The bound lies above the 99 signs accepted below and under the 5000 refused here.
  String chain = u"1";
  for (int i = 0; i < 5000; ++i) chain += u"+1";
  EXPECT_EQ(e->Calculate(chain).Kind, resError);
  EXPECT_EQ(e->Calculate(DupeString(u"not ", 5000) + u"1").Kind, resError);
  // A million terms are refused as a hundred are: the parser reads views of the one text.
  for (const char16_t* sign : {u"-", u" or "}) {
    // A minus also calls for the sign exchange in everything that follows it. If each level copied
    // its rest, the work for a million terms would grow with the square of the length.
    const TXpEvResult r = e->Calculate(u"1" + DupeString(String(sign) + u"1", 1000000));
    EXPECT_EQ(r.Kind, resError) << U8(sign);
    EXPECT_EQ(U8(r.strResult).rfind("Chyba ve výrazu: ", 0), 0u) << U8(sign);
  }

  EXPECT_EQ(Show(e->Calculate(StringOfChar(u'(', 50) + u"7" + StringOfChar(u')', 50))), "int:7");
  String sum = u"1";
  for (int i = 0; i < 99; ++i) sum += u"+1";
  EXPECT_EQ(Show(e->Calculate(sum)), "int:100");
}

TEST_F(ParserTest, WithoutAChannelNamesGiveTheMissingOperand) {
  auto e = NewEvaluator(ds.get());
  e->SetReportChannel(u"nosuch");
  // The field A exists in the data set, so the error comes from the channel that cannot be found
  // and not from the name itself.
  EXPECT_EQ(Show(e->Calculate(u"a+1")), "err:" + U8(rsXpMissingOperand));
  EXPECT_EQ(Show(e->Calculate(u"2+1")), "int:3");
}

TEST_F(ParserTest, WithoutTheChannelServicePrepareRaises) {
  // Ending the fixture early takes away what its SetUp provided. The SetUp call at the end
  // restores it, so that the TearDown run by the test framework again has something to undo.
  TearDown();
  auto e = NewEvaluator();
  EXPECT_THROW(e->Prepare(u"a"), EIntfCastError);
  EXPECT_FALSE(e->Prepared());
  // The evaluator whose Prepare has just raised is used again on purpose: the failure must not
  // block a later text.
  e->Prepare(u"1+2");  // no name, no service needed
  EXPECT_EQ(e->AsInteger(), 3);
  SetUp();
}

}  // namespace
