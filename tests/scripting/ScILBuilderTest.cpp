// Scripts compiled from source with the test grammar and run against a small fake host: the
// compile checks with their texts and positions, programs end to end, stored IL, Evaluate
// and Modify, and late binding.
#include "ScBuildFixture.h"

namespace {

TEST_F(ScBuild, CompileErrorsWithTheirPositions) {
  struct TCase {
    const char16_t* source;
    const char16_t* expected;
  };
  // A position is line:column, and the column is usually the one just after the token: in "  x :=
  // 1" the x stands in column 3 and the error is at 2:4. The missing operand after "1 +" is a
  // different case: it is noticed only on the next line, at 3:1. An edit to the spacing of a
  // source moves its expected position.
  const TCase cases[] = {
      {u"var i: Integer;\r\nbegin\r\n  i := 1.5\r\nend.", u"!Incompatible types: 'Integer', 'Extended' @3:11"},
      {u"begin\r\n  x := 1\r\nend.", u"!Undeclared identifier: 'x' @2:4"},
      {u"var x: Integer;\r\n    x: String;\r\nbegin end.", u"!Identifier redeclared: 'x' @2:6"},
      {u"procedure P(a: Integer);\r\nbegin\r\n  for a := 1 to 2 do\r\nend;\r\nbegin end.",
       u"!For loop variable must be numeric variable @3:8"},
      {u"var s: String;\r\nbegin\r\n  for s := 1 to 2 do\r\nend.", u"!For loop variable must be numeric variable @3:8"},
      {u"begin\r\n  AddUp\r\nend.", u"!Not enough actual parameters @2:8"},
      {u"begin\r\n  AddUp(1, 2, 3)\r\nend.", u"!Too many actual parameters @2:8"},
      {u"const C = 1;\r\nbegin\r\n  C := 2\r\nend.", u"!Left side cannot be assigned to @3:9"},
      {u"var f: TFoo;\r\nbegin\r\n  f[0] := 1\r\nend.", u"!Class TFoo does not have a default property @3:5"},
      {u"var f: TFoo;\r\nbegin\r\n  f.Nothing := 1\r\nend.", u"!Undeclared identifier: 'Nothing' @3:12"},
      {u"var s: String;\r\nbegin\r\n  s.Length := 1\r\nend.", u"!Strings doesn't have properties or methods @3:11"},
      {u"var i: Integer;\r\nbegin\r\n  i.x := 1\r\nend.", u"!Array type required @3:6"},
      {u"var b: TBogus;\r\nbegin end.", u"!Unknown type: 'TBogus' @1:14"},
      {u"var i: Integer;\r\nbegin\r\n  with i do Print(1)\r\nend.", u"!Class type required @3:9"},
      {u"var i: Integer;\r\nbegin\r\n  i := 'a' + 1\r\nend.", u"!Incompatible types @3:13"},
      {u"var i: Integer;\r\nbegin\r\n  AddUp('x')\r\nend.", u"!Incompatible types: 'Integer', 'String' @3:12"},
      {u"function F: Variant; begin end;\r\nbegin\r\n  F.X := 1\r\nend.",
       u"!Function with variant result must be assigned to local variable @3:6"},
      {u"begin\r\n  x := 1 +\r\nend.", u"!Expression expected @3:1"},
  };
  for (const TCase& c : cases) {
    // Names stay registered in the script after a compilation, so without Clear the i or x of one
    // case would be a redeclared identifier in the next.
    s->Clear();
    EXPECT_EQ(Run(c.source), c.expected) << U8(c.source);
  }
  // Compiling again without Clear finds the names of the first compilation.
  s->Clear();
  s->Lines()->SetText(u"var x: Integer; begin end.");
  EXPECT_TRUE(s->Compile());
  EXPECT_FALSE(s->Compile());
  EXPECT_EQ(s->ErrorMsg(), u"Identifier redeclared: 'x'");
}

TEST_F(ScBuild, IsOnANonClassRaisesItsText) {
  // The compiler knows that i is an Integer and refuses the test itself, at the column just after
  // "is". A Variant may hold an object, so the same test on v compiles and can fail only when it
  // runs.
  EXPECT_EQ(Run(u"var i: Integer; b: Boolean; begin b := i is TFoo end."), u"!Incompatible types @1:44");
  s->Clear();
  s->Lines()->SetText(u"var v: Variant; b: Boolean; begin b := v is TFoo end.");
  ASSERT_TRUE(s->Compile()) << U8(s->ErrorMsg());
  try {
    s->Execute();
    FAIL();
  } catch (const Exception& e) {
    // The text names the left operand as the source wrote it, so the name has to survive from
    // compilation to the run.
    EXPECT_EQ(e.Message(), u"Cannot use the \"is\" operator for variable named \"v\", which is not a class-type.");
  }
}

TEST_F(ScBuild, StatementsRunFromSource) {
  struct TCase {
    const char16_t* source;
    const char16_t* printed;
  };
  // Variables start at zero, and several programs lean on that: n sums 1 to 5 to 15 without being
  // assigned first. In the while loop 3 is skipped by continue and 5 ends it by break, which
  // leaves 1,2,4. The repeat loop tests after its body, so i goes 2, 4, 6 and stops at the first
  // value not below 5. The operators run as 5, 6, 4, 12.
  const TCase cases[] = {
      {u"var i, n: Integer; begin for i := 1 to 5 do n := n + i; Print(n); for i := 3 downto 1 do Print(i) end.",
       u"15,3,2,1"},
      {u"var i: Integer; begin while i < 10 do begin i := i + 1; if i = 3 then continue; if i = 5 then break; Print(i) "
       u"end end.",
       u"1,2,4"},
      {u"var i: Integer; begin repeat i += 2 until i >= 5; Print(i) end.", u"6"},
      {u"var i: Integer; begin for i := 1 to 4 do case i of 1: Print('one'); 2, 3: Print('few') else Print('many') "
       u"end end.",
       u"one,few,few,many"},
      {u"var i: Integer; begin i := 5; i++; i -= 2; i *= 3; Print(i) end.", u"12"},
      {u"begin try Fail('x'); Print('no') except Print('caught') end; try Print('a') finally Print('b') end end.",
       u"caught,a,b"},
      {u"procedure P; begin Print('p'); exit; Print('no') end; begin P; Print('after') end.", u"p,after"},
      {u"var s: String; b: Boolean; begin s := 'abc'; Print(s[2]); b := (1 < 2) and not False; Print(b) end.",
       u"b,True"},
      {u"var a: array[1..3] of Integer; i: Integer; begin for i := 1 to 3 do a[i] := i * i; Print(a[1] + a[2] + a[3]) "
       u"end.",
       u"14"},
      {u"var x: Integer = 4; y: Variant; begin y := x in [1, 3..5]; Print(y); Print(2 in [1, 3..5]) end.",
       u"True,False"},
      {u"var t: Double = 0.5; begin Print(t * 4); Print(7 div 2); Print(7 / 2 = 3.5) end.", u"2,3,True"},
      {u"begin Print('It''s' + ' <&> \"q\"') end.", u"It's <&> \"q\""},
      {u"begin\r\n  Print(Source( 1 +\r\n 2 ))\r\nend.", u"1 +\r\n 2"},  // a macro's argument as written
  };
  for (const TCase& c : cases) {
    s->Clear();
    EXPECT_EQ(Run(c.source), c.printed) << U8(c.source);
  }
}

// Integers, comparisons and text appends take short paths at run time; their results and
// kinds must stay those of the general operators.
TEST_F(ScBuild, ArithmeticKeepsTheGeneralOperatorsResults) {
  struct TCase {
    const char16_t* source;
    const char16_t* printed;
  };
  // Results must neither wrap nor change with the form of the statement: v += 1 and v := v + 1
  // both give 2147483648. In the recursive case F(3) sets k to 30 before the inner call sets its
  // own k to 20, so the printed 30 shows that the outer value came back.
  const TCase cases[] = {
      // Past 32 bits a sum becomes Int64, in a Variant and in an Integer variable alike.
      {u"var v: Variant; begin v := 2147483647; v += 1; Print(v); v := 2147483647; v := v + 1; Print(v) end.",
       u"2147483648,2147483648"},
      {u"var i: Integer; begin i := 2147483647; i += 1; Print(i); i := -2147483647; i -= 2; Print(i) end.",
       u"2147483648,-2147483649"},
      {u"var v: Variant; begin v := 65536; v := v * v; Print(v); v *= -1; Print(v) end.",
       u"4294967296,-4294967296"},
      // Mixed 32- and 64-bit operands compare by value.
      {u"var v, w: Variant; begin v := 65536; v := v * v; w := 5; Print(v > w); Print(w < v); Print(v = w);"
       u" Print(v <> w); Print(w >= 5); Print(w <= 4) end.",
       u"True,True,False,True,True,False"},
      // A text grows in place; a number added to a text is still arithmetic.
      {u"var s: String; i: Integer; begin s := 'a'; for i := 1 to 3 do s += 'b'; Print(s) end.", u"abbb"},
      {u"var s: String; v: Variant; begin s := '2'; v := 3; s += v; Print(s) end.", u"5"},
      {u"var s: String; v: Variant; begin v := 'x'; s := 'y'; s += v; Print(s) end.", u"yx"},
      // A routine called from itself gets its locals back afterwards.
      {u"function F(n: Integer): Integer; var k: Integer; begin k := n * 10; if n > 0 then F(n - 1); Result := k end;\r\n"
       u"begin Print(F(3)) end.",
       u"30"},
  };
  for (const TCase& c : cases) {
    s->Clear();
    EXPECT_EQ(Run(c.source), c.printed) << U8(c.source);
  }
  // A 64-bit overflow is the general operator's error, not a wrapped value.
  s->Clear();
  // The first product is 65536 * 65536 = 2^32 and still fits. The second would be 2^64, beyond the
  // Int64 limit of 2^63 - 1, so the error comes there and the third is not reached.
  s->Lines()->SetText(u"var v: Variant; begin v := 65536; v := v * v; v := v * v; v := v * v; Print(v) end.");
  ASSERT_TRUE(s->Compile()) << U8(s->ErrorMsg());
  EXPECT_THROW(s->Execute(), EVariantOverflowError);
  s->Clear();
  // The same numbers through *=, because the compound form is carried out apart from the plain
  // assignment and has to meet the same limit.
  s->Lines()->SetText(u"var v: Variant; begin v := 65536; v := v * v; v *= v; v *= v; Print(v) end.");
  ASSERT_TRUE(s->Compile()) << U8(s->ErrorMsg());
  EXPECT_THROW(s->Execute(), EVariantOverflowError);
  // Both programs stopped before their Print, so the host has nothing from either of them.
  EXPECT_EQ(Printed(), u"");
}

TEST_F(ScBuild, RoutinesDefaultsAndVarParameters) {
  // Swap works only if a and b stand for x and y themselves. Add(5) takes its default 1 and gives
  // 6, while AddUp(1) gives 11 through the host function's own default of 10. Fib(15) = 610 needs
  // each level to keep its n across the first inner call, since n is read again for the second.
  EXPECT_EQ(Run(u"procedure Swap(var a, b: Integer); var t: Integer; begin t := a; a := b; b := t end;\r\n"
                u"function Add(a: Integer; b: Integer = 1): Integer; begin Result := a + b end;\r\n"
                u"function Fib(n: Integer): Integer; begin if n < 2 then Result := n else Result := Fib(n - 1) + "
                u"Fib(n - 2) end;\r\n"
                u"var x, y: Integer;\r\n"
                u"begin x := 1; y := 2; Swap(x, y); Print(x); Print(y); Print(Add(5)); Print(Add(5, 5));"
                u" Print(AddUp(1)); Print(Fib(15)) end."),
            u"2,1,6,10,11,610");
  // The defaults are constants appended to the call.
  auto* call = dynamic_cast<TscCallStmt*>(s->Statement()->GetItem(s->Statement()->Count() - 1));
  ASSERT_NE(call, nullptr);
  TscDesignator* print = call->Designator();
  // Goes from the Print designator to its first argument and on to the root of that expression,
  // which is the call of Fib. The static_cast relies on an argument being an expression; the
  // dynamic_cast checks what the root really is.
  auto* fib = dynamic_cast<TscDesignatorNode*>(static_cast<TscExpression*>(print->GetItem(0)->GetItem(0))->Root());
  ASSERT_NE(fib, nullptr);
  // Fib declares no default, so its call holds just the written 15 and nothing is appended to it.
  EXPECT_EQ(fib->Designator()->GetItem(0)->Count(), 1);
}

TEST_F(ScBuild, HostClassesFromScript) {
  auto* existing = New<TFoo>(nullptr);
  s->AddObject(u"Existing", existing);
  // Creating the child under existing and giving it a name is what lets the script find it as
  // Existing.Child. The test frees only existing, not the child.
  auto* child = New<TFoo>(existing);
  child->SetName(u"Child");
  child->Caption = u"inner";
  // Last is the way out for an object made by the script: the program stores f there, and the test
  // picks it up after the run. It starts as 0, which is nil for a class type.
  s->AddVariable(u"Last", u"TFoo", 0);
  EXPECT_EQ(Run(u"procedure Changed(Sender: TFoo); begin Print('changed ' + Sender.Caption) end;\r\n"
                u"var f: TFoo; b: TBag;\r\n"
                u"begin\r\n"
                u"  f := new TFoo; f.Caption := 'x'; Print(f.Caption); Print(f.Twice(21));\r\n"
                u"  f.OnChange := 'Changed';\r\n"
                u"  Print(Existing.Child.Caption);\r\n"
                u"  b := new TBag; b[1] := 'one'; Print(b[1]); b.Items[2] := 'two'; Print(b.Items[2]); Print(f is TFoo);\r\n"
                u"  with f do begin Caption := 'w'; Print(Caption) end;\r\n"
                u"  delete b;\r\n"
                u"  Last := f\r\n"
                u"end."),
            u"create TFoo,x,42,inner,create TBag,one,two,True,w,free TBag");
  auto* made = dynamic_cast<TFoo*>(ObjectOfValue(s->Variables(u"Last")));
  ASSERT_NE(made, nullptr);
  // The program has ended, but its procedure can still be called through the event, so the script
  // must stay compiled until here. The handler prints "changed w" because w was the last Caption,
  // set inside the with statement.
  made->OnChange(made);  // the script's handler, attached from the script
  EXPECT_EQ(Printed(), u"changed w");
  // The script deletes b but not f, so the log has no "free TFoo" and the object is left for the
  // test to free. The objects given with AddObject are freed by the test too.
  FreeObj(made);
  FreeObj(existing);
}

TEST_F(ScBuild, NestedWithStatementsLookUpTheInnerFirst) {
  auto* outer = New<TFoo>(nullptr);
  outer->Caption = u"outer";
  auto* inner = New<TBag>();
  s->AddObject(u"O", outer);
  s->AddObject(u"B", inner);
  // Items belongs to the bag, the inner object. Caption isn't found there, so the search goes
  // outwards to O, and its text "outer" is what gets stored in the bag and printed.
  EXPECT_EQ(Run(u"begin with O do with B do begin Items[0] := Caption; Print(Items[0]) end end."), u"outer");
  // Each with level keeps its object in a local of this name, numbered from the outermost, and
  // typed by the class so that member names can be looked up while compiling.
  EXPECT_NE(s->FindLocal(u"_WithList_0"), nullptr);
  EXPECT_EQ(s->FindLocal(u"_WithList_0")->TypeName(), u"TFoo");
  EXPECT_EQ(s->FindLocal(u"_WithList_1")->TypeName(), u"TBag");
  FreeObj(inner);
  FreeObj(outer);
}

TEST_F(ScBuild, TheCallStackIsAppendedOnce) {
  s->Lines()->SetText(u"procedure P;\r\nbegin\r\n  Fail('boom')\r\nend;\r\n\r\nbegin\r\n P\r\nend.");
  ASSERT_TRUE(s->Compile()) << U8(s->ErrorMsg());
  try {
    s->Execute();
    FAIL();
  } catch (const Exception& e) {
    const String m = e.Message();
    const String head = u"boom\r\n\r\nscripting callstack:\r\n";
    EXPECT_EQ(m.substr(0, head.size()), head);
    // The error passes both the procedure and the main program on its way out. First and last
    // occurrence being the same shows that the heading was added by one of them only.
    EXPECT_EQ(m.find(u"scripting callstack:"), m.rfind(u"scripting callstack:"));
    const String tail = u"\r\nTscScript.Execute (S1):  P (7:3)";
    // Must hold before the subtraction below: both sizes are unsigned, so a shorter message would
    // wrap to a huge start index and substr would throw.
    ASSERT_GE(m.size(), tail.size());
    EXPECT_EQ(m.substr(m.size() - tail.size()), tail) << U8(m);
  }
}

TEST_F(ScBuild, EvaluateAndModify) {
  // The language name is matched in any letter case, and an unknown language gives an empty text
  // rather than an error. The expression becomes the result of a function, so that evaluating it
  // means compiling and running a small program.
  EXPECT_EQ(TscScript::EvaluateSource(u"pascalscript", u"2*3"),
            u"function scEvaluateFUNC: Variant; begin Result := 2*3 end; begin end.");
  EXPECT_EQ(TscScript::EvaluateSource(u"BasicScript", u"x"), u"function scEvaluateFUNC\r\nreturn x\r\nend function");
  EXPECT_EQ(TscScript::EvaluateSource(u"Other", u"x"), u"");
  EXPECT_EQ(TscScript::ModifySource(u"PascalScript", u"a", u"1"),
            u"function __modify__: Variant; begin a := 1; Result := a; end; begin end.");

  EXPECT_EQ(s->Evaluate(u"2*3").AsInteger(), 6);
  EXPECT_FALSE(s->EvaluteRiseError());
  // A failed evaluation doesn't throw. It returns the error's text as an ordinary value, so a
  // caller can tell it from a real result only by asking EvaluteRiseError afterwards.
  EXPECT_EQ(VarToStr(s->Evaluate(u"2*")), u"Expression expected");
  EXPECT_TRUE(s->EvaluteRiseError());

  // Inside a running procedure: its locals, and no run-line events meanwhile.
  Log lines;
  // Acts as a debugger would: it is called for each statement and, at one of them, evaluates and
  // changes a local of the procedure that is running.
  struct TProbe {
    TscScript* s;
    Log* lines;
    Variant seen, modified;
    void RunLine(TscScript*, const String&, const String& pos) {
      lines->push_back(pos);
      // Column 53 is where Print(Local) begins, and the event comes before the statement runs.
      // Local already holds 20, so the evaluation gives 40; the change to 21 is made in time for
      // Print to write it. Modify has to come second, or the evaluation would see 21 and give 42.
      if (pos == u"1:53") {
        seen = s->Evaluate(u"Local * 2");
        modified = s->Modify(u"Local", u"Local + 1");
      }
    }
  } probe{s, &lines};
  // The event keeps a pointer to the local probe, so the script must not run once this test body
  // has ended.
  s->OnRunLine = TscRunLineEvent(&probe, &TProbe::RunLine);
  EXPECT_EQ(Run(u"procedure P; var Local: Integer; begin Local := 20; Print(Local) end; begin P end."), u"21");
  EXPECT_EQ(probe.seen.AsInteger(), 40);
  EXPECT_EQ(probe.modified.AsInteger(), 21);
  // One entry for each statement in the order of execution: the call of P at column 77, then the
  // two statements of its body. The programs compiled by Evaluate and Modify would add entries of
  // their own if the event were not held back meanwhile.
  EXPECT_EQ(lines, (Log{u"1:77", u"1:40", u"1:53"}));
  EXPECT_TRUE(s->OnRunLine);  // given back
}

TEST_F(ScBuild, StoredILRunsTheSameProgram) {
  const String source =
      u"function Twice(a: Integer): Integer; begin Result := a * 2 end;\r\n"
      u"var i: Integer; t: String = 'a&b<c>''q\"';\r\n"
      u"begin for i := 1 to 3 do Print(Twice(i)); Print(t) end.";
  s->Lines()->SetText(source);
  TMemoryStream il;
  // Taken before GetILCode, so that a comparison shows whether producing the stored form left any
  // item behind in the script.
  const Integer registered = s->Count();
  ASSERT_TRUE(s->GetILCode(&il));
  EXPECT_EQ(s->Count(), registered) << "GetILCode builds nothing";
  TMemoryStream indented;
  // Compile with a stream writes the same kind of document but also builds the program, so Execute
  // may follow it; after GetILCode alone there would be nothing to run.
  ASSERT_TRUE(s->Compile(&indented));
  s->Execute();
  const String first = Printed();
  EXPECT_EQ(first, u"2,4,6,a&b<c>'q\"");
  // The stream's memory has no closing zero, so the size has to be passed along with the pointer.
  const std::string text(static_cast<const char*>(indented.Memory()), static_cast<size_t>(indented.GetSize()));
  EXPECT_NE(text.find("\r\n  <function"), std::string::npos);

  TscScript fresh;
  // The stored form refers to host functions such as Print by name, so a new script needs them
  // registered before it can read the document.
  Register(&fresh);
  // Writing left the position at the end of the stream; without going back the reader would find
  // no document.
  il.SetPosition(0);
  ASSERT_TRUE(fresh.SetILCode(&il)) << U8(fresh.ErrorMsg());
  fresh.Execute();
  EXPECT_EQ(Printed(), first);

  // A broken document: the reader's error, nothing built.
  TscScript broken;
  TMemoryStream bad;
  // The 13 bytes end in the middle of the var tag, so the document is cut off before the reader
  // has one whole declaration.
  bad.WriteBuffer("<program><var", 13);
  bad.SetPosition(0);
  EXPECT_FALSE(broken.SetILCode(&bad));
  EXPECT_EQ(broken.ErrorMsg(), u"Invalid file format");
}

// The output 5,1,4,7,0,1,0,1 falls into parts. F returns 5 and never reaches the 9. The stepped
// loop goes from 1 to 7 by 3. The C-like loop prints 0 and 1 and leaves i at 2. The inverted
// repeat goes on while its condition holds, so i falls to 0. In the last expression the trailing
// plus is dropped and 1 remains.
TEST_F(ScBuild, StatementsOnlyStoredILHas) {
  // "return" assigns and exits at one position; a C-like and a stepped loop; an inverted repeat.
  EXPECT_EQ(Build(u"<function pos=\"2:1\"><name text=\"F\" pos=\"2:2\"/><type text=\"Integer\" pos=\"2:3\"/>"
                  u"<return pos=\"3:1\">" + Num(u"5", u"3:2") + u"</return>"
                  u"<assignstmt pos=\"4:1\">" + Name(u"Result") + Num(u"9") + u"</assignstmt></function>" +
                  IntVar(u"i") + PrintOf(u"<expr pos=\"1:1\"><dsgn pos=\"1:1\"><node text=\"F\" pos=\"1:1\"/></dsgn></expr>") +
                  u"<vbforstmt pos=\"5:1\"><ident text=\"i\" pos=\"5:2\"/>" + Num(u"1") + Num(u"7") + Num(u"3") +
                  PrintOf(Var(u"i")) + u"</vbforstmt>"
                  u"<cppforstmt pos=\"6:1\"><assignstmt pos=\"6:2\">" + Name(u"i") + Num(u"0") + u"</assignstmt>"
                  u"<expr pos=\"6:3\">" + Name(u"i") + u"<op text=\"&#60;\" pos=\"6:3\"/><number text=\"2\" pos=\"6:3\"/></expr>"
                  u"<callstmt pos=\"6:4\">" + Name(u"i") + u"<modificator text=\"+\" pos=\"6:4\"/></callstmt>" +
                  PrintOf(Var(u"i")) + u"</cppforstmt>"
                  u"<repeatstmt pos=\"7:1\"><callstmt pos=\"7:2\">" + Name(u"i") +
                  u"<modificator text=\"-\" pos=\"7:2\"/></callstmt>"
                  u"<expr pos=\"7:3\">" + Name(u"i") + u"<op text=\"&#62;\" pos=\"7:3\"/><number text=\"0\" pos=\"7:3\"/></expr>"
                  u"<inverse pos=\"7:4\"/></repeatstmt>" + PrintOf(Var(u"i")) +
                  // An operator at the end of an expression is left out; unknown wrappers are skipped.
                  u"<mine><assignstmt pos=\"8:1\">" + Name(u"i") + u"</assignstmt></mine>" +
                  PrintOf(u"<expr pos=\"1:1\"><number text=\"1\" pos=\"1:1\"/><op text=\"+\" pos=\"1:2\"/></expr>")),
            u"5,1,4,7,0,1,0,1");
  EXPECT_TRUE(s->IsExecutableLine(3, u""));
  EXPECT_FALSE(s->IsExecutableLine(2, u""));
}

TEST_F(ScBuild, StoredILElementNamesInAnyCase) {
  // Statements, declarations and designator parts alike; a near name is no statement.
  EXPECT_EQ(Build(u"<VAR pos=\"1:1\"><ident text=\"i\" pos=\"1:2\"/><type text=\"Integer\" pos=\"1:3\"/></VAR>"
                  u"<AssignStmt pos=\"2:1\"><dsgn pos=\"2:1\"><Node text=\"i\" pos=\"2:2\"/></dsgn>" + Num(u"3") +
                  u"</AssignStmt><assignstm pos=\"3:1\">" + Name(u"i") + Num(u"4") + u"</assignstm>"
                  u"<CALLSTMT pos=\"4:1\"><dsgn pos=\"4:1\"><NODE text=\"Print\" pos=\"4:2\"/><Expr pos=\"4:3\">" +
                  Name(u"i") + u"</Expr></dsgn></CALLSTMT>"),
            u"3");
  EXPECT_TRUE(s->IsExecutableLine(2, u""));
  EXPECT_FALSE(s->IsExecutableLine(3, u""));
}

TEST_F(ScBuild, DeclarationsFromStoredIL) {
  // Type first with an initialiser after the first name only; arrays with their bounds.
  EXPECT_EQ(Build(u"<var pos=\"1:1\"><type text=\"Integer\" pos=\"1:2\"/><ident text=\"a\" pos=\"1:3\"/>"
                  u"<init pos=\"1:4\">" + Num(u"7") + u"</init><ident text=\"b\" pos=\"1:5\"/></var>"
                  u"<var pos=\"2:1\"><ident text=\"x\" pos=\"2:2\"/><array pos=\"2:3\"><dim pos=\"2:4\">" + Num(u"10") +
                  u"</dim></array><type text=\"Integer\" pos=\"2:5\"/></var>"
                  u"<var pos=\"3:1\"><ident text=\"y\" pos=\"3:2\"/><array pos=\"3:3\"><dim pos=\"3:4\">" + Num(u"1") +
                  Num(u"5") + u"</dim></array></var>"
                  u"<var pos=\"4:1\"><ident text=\"z\" pos=\"4:2\"/><array pos=\"4:3\"/></var>" +
                  PrintOf(Var(u"a")) + PrintOf(Var(u"b"))),
            u"7,0");
  // Reads the bounds from the variable's value, not from its declaration, so it shows that the
  // array was really created. Dimensions count from 1.
  auto bounds = [&](const Char* name) {
    const Variant v = s->Variables(name);
    return IntToStr(v.ArrayLowBound(1)) + u".." + IntToStr(v.ArrayHighBound(1));
  };
  // A single dimension value is a count, so 10 gives 0..9. Two values are the low and the high
  // bound, 1..5. An array without dimensions still gets one element, 0..0.
  EXPECT_EQ(bounds(u"x"), u"0..9");
  EXPECT_EQ(bounds(u"y"), u"1..5");
  EXPECT_EQ(bounds(u"z"), u"0..0");
  EXPECT_EQ(s->FindLocal(u"x")->RefItem()->Typ(), svtInt);  // the element item has the element kind

  // Without declarations an unknown name becomes one Variant variable.
  s->Clear();
  // The false lets the program do without declarations. The second assignment must find the
  // variable made by the first; a new one each time would lose the 2 or fail as redeclared.
  EXPECT_EQ(Build(u"<assignstmt pos=\"1:1\">" + Name(u"u") + Num(u"1") + u"</assignstmt>"
                  u"<assignstmt pos=\"2:1\">" + Name(u"u") + Num(u"2") + u"</assignstmt>" + PrintOf(Var(u"u")),
                  false),
            u"2");
  // The first value given to u is an integer, yet the variable becomes a Variant, so later values
  // of other types can be stored in it.
  EXPECT_EQ(s->FindLocal(u"u")->Typ(), svtVariant);

  // Script routines have no place in values computed while compiling.
  s->Clear();
  EXPECT_EQ(Run(u"function F: Integer; begin Result := 1 end; const C = F; begin end."),
            u"!Constant expression expected @1:56");
}

TEST_F(ScBuild, BrokenStoredILIsRefused) {
  // Each document is broken in one way, such as a missing position, a number that doesn't parse,
  // an absent value, two operands with no operator between them or an open bracket. Most declare i
  // first, so that the refusal comes from the damage and not from an unknown name.
  const String cases[] = {
      u"<assignstmt>" + Name(u"x") + Num(u"1") + u"</assignstmt>",                        // no position
      IntVar(u"i") + u"<assignstmt pos=\"1:1\"><dsgn pos=\"1:1\"><node/></dsgn>" + Num(u"1") + u"</assignstmt>",
      IntVar(u"i") + u"<assignstmt pos=\"1:1\">" + Name(u"i") + Num(u"1x") + u"</assignstmt>",
      IntVar(u"i") + u"<assignstmt pos=\"1:1\">" + Name(u"i") + u"</assignstmt>",
      IntVar(u"i") + u"<assignstmt pos=\"1:1\">" + Name(u"i") +
          u"<expr pos=\"1:1\"><number text=\"1\" pos=\"1:1\"/><number text=\"2\" pos=\"1:1\"/></expr></assignstmt>",
      IntVar(u"i") + u"<assignstmt pos=\"1:1\">" + Name(u"i") +
          u"<expr pos=\"1:1\"><op text=\"+\" pos=\"1:1\"/><number text=\"2\" pos=\"1:1\"/></expr></assignstmt>",
      IntVar(u"i") + u"<assignstmt pos=\"1:1\">" + Name(u"i") +
          u"<expr pos=\"1:1\"><op text=\"(\" pos=\"1:1\"/><number text=\"2\" pos=\"1:1\"/></expr></assignstmt>",
      IntVar(u"i") + u"<assignstmt pos=\"1:1\"><dsgn pos=\"1:1\"/>" + Num(u"1") + u"</assignstmt>",
      IntVar(u"i") + u"<assignstmt pos=\"x:1\">" + Name(u"i") + Num(u"1") + u"</assignstmt>",
      u"<whilestmt pos=\"1:1\">" + Num(u"0") + u"<procedure pos=\"1:1\"><ident text=\"P\" pos=\"1:1\"/></procedure></whilestmt>",
      u"<forstmt pos=\"1:1\"><ident text=\"i\" pos=\"1:1\"/></forstmt>",
  };
  for (const String& il : cases) {
    s->Clear();
    const String result = Build(il);
    // Two beginnings are accepted because x in the first document and i in the last are not
    // declared, and the missing name may be noticed before the damage.
    EXPECT_TRUE(result.starts_with(u"!Invalid IL document") || result.starts_with(u"!Undeclared"))
        << U8(il) << " -> " << U8(result);
  }
}

TEST_F(ScBuild, UnitsFromTheHostAndFromFolders) {
  struct TUnits {
    Log asked;
    // Stands in for a host that supplies units. It notes each name it is asked for and leaves the
    // text alone when it doesn't know the name. Unit U names itself in its uses element, which
    // would go on for ever if units were not remembered.
    void IL(TscScript*, const String& name, String& text) {
      asked.push_back(name);
      if (name == u"U") text = u"<?xml version=\"1.0\"?><program><uses unit=\"U\"/>" + IntVar(u"FromU") + u"</program>";
      if (name == u"Broken") text = u"<?xml version=\"1.0\"?><program>" + IntVar(u"k") + u"<assignstmt pos=\"5:7\">" + Name(u"k") +
                                    Num(u"'s'") + u"</assignstmt></program>";
    }
    void Source(TscScript*, const String& name, String& text) {
      if (name == u"Host.pas") text = u"const FromHost = 2; begin end.";
    }
  } units;
  s->OnGetILUnit = TscGetUnitEvent(&units, &TUnits::IL);
  // A unit using itself is built once.
  EXPECT_EQ(Build(u"<uses unit=\"U\"/>" + PrintOf(Var(u"FromU"))), u"0");
  // The main program and the unit both ask for U, but the host is asked once.
  EXPECT_EQ(units.asked, (Log{u"U"}));
  s->Clear();
  // The error carries the name of the unit, because a position alone would be taken for one in the
  // main program. It is a position inside the assignment, not the 5:7 of the statement itself.
  EXPECT_EQ(Build(u"<uses unit=\"Broken\"/>"), u"!Incompatible types: 'Integer', 'String' @1:1 in Broken");
  s->OnGetILUnit = nullptr;

  s->Clear();
  s->OnGetUnit = TscGetUnitEvent(&units, &TUnits::Source);
  // The process number keeps test runs that go on at the same time out of each other's folder.
  const auto folder = std::filesystem::temp_directory_path() / ("il96-units-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  // The stream is a temporary, closed at the end of this statement, so the unit is completely on
  // disk before the script looks for it.
  std::ofstream(folder / "Inc.pas") << "const FromFolder = 3; begin end.";
  s->IncludePath()->Add(UTF8ToString(folder.string()));
  EXPECT_EQ(Run(u"uses 'Host.pas';\r\nbegin Print(FromHost) end."), u"2");
  s->Clear();
  // With the host's handler gone, Inc.pas can come only from the folder on the include path. It
  // also ends the script's use of the local units object.
  s->OnGetUnit = nullptr;
  EXPECT_EQ(Run(u"uses 'Inc.pas';\r\nbegin Print(FromFolder) end."), u"3");
  std::filesystem::remove_all(folder);
}

// The loop reaches v.Nope twice at the same place of the program. Two "failed" lines show that the
// first failed lookup leaves nothing behind that would let the second one pass.
TEST_F(ScBuild, LateBindingResolvesAtFirstUseAndFailsEveryTime) {
  // A Variant holding an object: its members are found through the object's class when used.
  EXPECT_EQ(Run(u"var v: Variant; i: Integer;\r\n"
                u"begin v := new TFoo; v.Caption := 'late'; Print(v.Caption);\r\n"
                u"  with v do Caption := 'with'; Print(v.Caption);\r\n"
                u"  for i := 1 to 2 do try Print(v.Nope) except Print('failed') end;\r\n"
                u"  delete v end."),
            u"create TFoo,late,with,failed,failed,free TFoo");
  // A class member nothing declares: a compile error, or put off until use when asked for.
  s->Clear();
  EXPECT_EQ(Run(u"var f: TFoo; begin Print(f.Nope) end."), u"!Undeclared identifier: 'Nope' @1:32");
  s->Clear();
  // Set before compiling, because it is the compiler that refuses f.Nope otherwise. With it the
  // program compiles, and the same fault becomes an error at run time, which the script's own
  // except part can catch.
  s->SetUseClassLateBinding(true);
  s->Lines()->SetText(u"var f: TFoo; begin f := new TFoo; try Print(f.Nope) except Print('failed') end; delete f end.");
  ASSERT_TRUE(s->Compile()) << U8(s->ErrorMsg());
  s->Execute();
  EXPECT_EQ(Printed(), u"create TFoo,failed,free TFoo");
}

// An automation object: every call answers 100 times the member's name length plus the count
// of its arguments.
class TAutomation : public TImplements<TInterfacedObject, IDispatch> {
 public:
  // Using the length of the name as its id lets Invoke answer without a table and lets the printed
  // number show which member was called.
  HRESULT GetIDsOfNames(const String& name, uint32_t, int32_t* id) override {
    *id = static_cast<int32_t>(name.size());
    return S_OK;
  }
  HRESULT Invoke(int32_t id, uint32_t, uint16_t, TDispParams& p, Variant* result, TExcepInfo*) override {
    // The result pointer is null when the caller wants no value. Sum(1, 2) gives 3 * 100 + 2 =
    // 302, and Items[5] gives 5 * 100 + 1 = 501, which shows that the index arrived as an
    // argument.
    if (result) *result = id * 100 + static_cast<Integer>(p.cArgs);
    return S_OK;
  }
};

TEST_F(ScBuild, AutomationChainsAndAddresses) {
  IPtr<IDispatch> app(New<TAutomation>());
  s->AddVariable(u"App", u"Variant", Variant::FromDispatch(app.get()));
  // Members are called by name; an index becomes an argument of the member before it.
  EXPECT_EQ(Run(u"var x: Integer; p: Variant; begin Print(App.Sum(1, 2)); Print(App.Items[5]); p := @x end."),
            u"302,501");
  // The address of x is kept in the script as a 64-bit integer. Resolving it must lead back to the
  // very item that stands for x, not to a copy of its value.
  EXPECT_EQ(ResolveValuePointer(s->Variables(u"p").AsInt64()), s->FindLocal(u"x"));
  // Releases the script's reference to the object here instead of leaving it until the script is
  // cleared.
  s->SetVariables(u"App", Variant::Null());
}

// Programs that a compiled Pascal runs to the same lines: a finally part runs whole before a
// break, continue or exit takes effect; a var parameter keeps what a recursive call gave it;
// a parameter of a declared type holds a value of that type.
TEST_F(ScBuild, ProgramsPrintWhatCompiledPascalPrints) {
  // Some results are easier to check by hand. Two with depth 1 makes a, b first 1, 1 and then 2,
  // 3. In Acc the innermost call adds 1 to the caller's local, the next ones 2 and 3, and the
  // outermost 4, so 10 becomes 14. P(5) with a Double must multiply as a float, since 5E27 is far
  // beyond Int64, while the Variant stays an integer because 5000000000000000000 still fits. The
  // Integer parameter rounds 3.75 to 4.
  ExpectPrinted({
      // break, continue and exit wait for the whole finally part
      {u"var i: Integer; begin for i := 1 to 3 do try if i = 2 then break; Print(i) finally Print('f1'); Print('f2') "
       u"end end.",
       u"1,f1,f2,f1,f2"},
      {u"var i: Integer; begin for i := 1 to 3 do try if i = 2 then continue; Print(i) finally Print('f1'); "
       u"Print('f2') end end.",
       u"1,f1,f2,f1,f2,3,f1,f2"},
      {u"var i: Integer; begin while i < 3 do try i := i + 1; if i = 2 then continue; Print(i) finally Print('f1'); "
       u"Print('f2') end; Print('end') end.",
       u"1,f1,f2,f1,f2,3,f1,f2,end"},
      {u"var i: Integer; begin repeat i := i + 1; try if i = 2 then break; Print(i) finally Print('f1'); Print('f2') "
       u"end until i = 5; Print(i) end.",
       u"1,f1,f2,f1,f2,2"},
      {u"var i: Integer; begin for i := 1 to 2 do try try if i = 1 then continue; Print(i) finally Print('a1'); "
       u"Print('a2') end; Print('b') finally Print('c1'); Print('c2') end; Print('end') end.",
       u"a1,a2,c1,c2,2,a1,a2,b,c1,c2,end"},
      {u"var i: Integer; begin for i := 1 to 3 do try try if i = 2 then break; Print(i) finally Print('f1'); "
       u"Print('f2') end except Print('no') end; Print(i) end.",
       u"1,f1,f2,f1,f2,2"},
      {u"procedure P; var i: Integer; begin for i := 1 to 3 do try if i = 2 then exit; Print(i) finally Print('f1'); "
       u"Print('f2') end; Print('no') end; begin P; Print('after') end.",
       u"1,f1,f2,f1,f2,after"},
      // a loop inside a finally part ends by its own break
      {u"var i, j: Integer; begin for i := 1 to 2 do try Print(i) finally for j := 1 to 3 do begin if j = 2 then "
       u"break; Print(j) end; Print('f') end end.",
       u"1,1,f,2,1,f"},
      // a break or exit written in the finally part takes effect after it
      {u"var i: Integer; begin for i := 1 to 3 do try Print(i) finally break; Print('no') end; Print('end') end.",
       u"1,end"},
      {u"procedure P; begin try Print('a') finally Print('b'); exit; Print('c') end; Print('d') end; "
       u"begin P; Print('after') end.",
       u"a,b,after"},
      // an error in the finally part replaces the break
      {u"var i: Integer; begin for i := 1 to 3 do try try if i = 2 then break; Print(i) finally if i = 2 then "
       u"Fail('boom'); Print('f') end except Print('caught') end; Print('end') end.",
       u"1,f,caught,3,f,end"},
      {u"var i: Integer; begin try for i := 1 to 3 do try if i = 2 then break; Print(i) finally if i = 2 then "
       u"Fail('boom'); Print('f') end except Print('caught'); Print(i) end; Print('end') end.",
       u"1,f,caught,2,end"},
      {u"var i: Integer; begin for i := 1 to 3 do try break finally Print('f'); Fail('boom') end; Print('no') end.",
       u"f,!boom"},
      // an error passing a finally part that exits goes on
      {u"procedure P; begin try try Fail('x') finally Print('f'); exit end except Print('caught') end; Print('p') "
       u"end; begin P; Print('after') end.",
       u"f,caught,p,after"},
      // var parameters through recursion of depth 0, 1, 3 and 20
      {u"procedure Count(var acc: Integer; depth: Integer); begin acc := acc + 1; if depth > 0 then Count(acc, depth - 1) "
       u"end;\r\nvar g: Integer; begin Count(g, 0); Print(g); g := 0; Count(g, 1); Print(g); g := 0; Count(g, 3); "
       u"Print(g); g := 0; Count(g, 20); Print(g) end.",
       u"1,2,4,21"},
      {u"procedure Two(var a, b: Integer; depth: Integer); begin a := a + 1; b := b + a; if depth > 0 then "
       u"Two(a, b, depth - 1) end;\r\nvar g, h: Integer; begin Two(g, h, 0); Print(g); Print(h); g := 0; h := 0; "
       u"Two(g, h, 1); Print(g); Print(h); g := 0; h := 0; Two(g, h, 20); Print(g); Print(h) end.",
       u"1,1,2,3,21,231"},
      // the inner call's var parameter is a local of the outer one
      {u"procedure Acc(var total: Integer; depth: Integer); var mine: Integer; begin mine := 0; if depth > 0 then "
       u"Acc(mine, depth - 1); total := total + mine + 1 end;\r\nvar g: Integer; begin g := 10; Acc(g, 3); Print(g); "
       u"g := 0; Acc(g, 20); Print(g) end.",
       u"14,21"},
      {u"function Depth(var n: Integer; d: Integer): Integer; begin n := n + 1; if d > 0 then Result := Depth(n, d - 1) "
       u"+ 1 else Result := 0 end;\r\nvar k: Integer; begin Print(Depth(k, 20)); Print(k) end.",
       u"20,21"},
      {u"procedure Half(var x: Double; d: Integer); begin x := x / 2; if d > 0 then Half(x, d - 1) end;\r\n"
       u"var f: Double; begin f := 1; Half(f, 2); Print(f * 1000) end.",
       u"125"},
      // a recursive call gives each level back its own locals, beyond the few kept inline and
      // of every kind, and its own result
      {u"function R(d: Integer): Integer; var a, b, c: Integer; s, t: String; begin a := d; b := d * 2; "
       u"c := d * 3; s := 'x'; t := 'y'; if d = 1 then begin s := 'p'; t := 'q' end; Result := d; if d > 0 then "
       u"Result := R(d - 1) + 10; Print(a + b + c); Print(s + t) end;\r\nbegin Print(R(2)) end.",
       u"0,xy,6,pq,12,xy,20"},
      // typed parameters given integers and floats
      {u"procedure P(x: Double); begin x := x * 1e9; x := x * 1e9; x := x * 1e9; Print(x) end; begin P(5); P(0.5) end.",
       u"5E27,5E26"},
      {u"procedure P(x: Double); const G = 1000000000; begin x := x * G; x := x * G; x := x * G; Print(x) end;\r\n"
       u"begin P(5); P(0.5) end.",
       u"5E27,5E26"},
      {u"procedure P(x: Double = 5); begin x := x * 1000000000; x := x * 1000000000; x := x * 1000000000; Print(x) "
       u"end; begin P end.",
       u"5E27"},
      {u"procedure Grow(var x: Double); begin x := x * 1000000000; x := x * 1000000000; x := x * 1000000000 end;\r\n"
       u"var v: Variant; begin v := 5; Grow(v); Print(v) end.",
       u"5E27"},
      {u"procedure P(x: Variant); begin x := x * 1000000000; x := x * 1000000000; Print(x) end; begin P(5); P(0.5) end.",
       u"5000000000000000000,5E17"},
      {u"procedure P(x: Integer); begin Print(x) end; var v: Variant; begin P(5); v := 3.75; P(v) end.", u"5,4"},
  });
}

// An element of an array stores the value it is given; an integer given to an element of a
// float type is stored as a double, so that later arithmetic does not overflow.
TEST_F(ScBuild, ArrayElementsStoreWhatTheyAreGiven) {
  // Printed values are joined by commas and the decimal sign is a comma too, so "3,75,12a,x" is
  // three values: 3,75 then 12a then x. Adding 'a' or 1 afterwards reveals what an element really
  // holds: the Boolean element given 2 yields 3, so it wasn't turned into True, and the Double
  // element given '7' yields 7a, so it is still text. Null plus 1 is Null again and prints as
  // nothing.
  ExpectPrinted({
      {u"var da: array[1..3] of Double; begin da[1] := 5; da[1] := da[1] * 1000000000; da[1] := da[1] * 1000000000; "
       u"da[1] := da[1] * 1000000000; Print(da[1]) end.",
       u"5E27"},
      {u"var da: array[0..1, 0..1] of Double; begin da[1, 0] := 5; da[1, 0] := da[1, 0] * 1000000000; "
       u"da[1, 0] := da[1, 0] * 1000000000; da[1, 0] := da[1, 0] * 1000000000; Print(da[1, 0]) end.",
       u"5E27"},
      {u"var sa: array[1..1] of Single; ca: array[1..1] of Currency; begin sa[1] := 5; ca[1] := 5; "
       u"sa[1] := sa[1] / 2; ca[1] := ca[1] / 4; Print(sa[1]); Print(ca[1]) end.",
       u"2,5,1,25"},
      // element types given values of other types (through a Variant, as the type rules allow;
      // the decimal comma is this machine's): kept as they are, nothing raises
      {u"var a: array[1..3] of Integer; v: Variant; begin v := 3.75; a[1] := v; v := '12'; a[2] := v; v := 'x'; "
       u"a[3] := v; Print(a[1]); v := a[2]; Print(v + 'a'); Print(a[3]) end.",
       u"3,75,12a,x"},
      {u"var a: array[1..2] of Double; v: Variant; begin v := '7'; a[1] := v; v := True; a[2] := v; "
       u"v := a[1]; Print(v + 'a'); Print(a[2]) end.",
       u"7a,True"},
      {u"var a: array[1..2] of String; v: Variant; begin v := 12; a[1] := v; v := 2.5; a[2] := v; v := a[1]; "
       u"Print(v + 1); Print(a[2]) end.",
       u"13,2,5"},
      {u"var a: array[1..2] of Boolean; v: Variant; begin v := 2; a[1] := v; v := ''; a[2] := v; v := a[1]; "
       u"Print(v + 1); v := a[2]; Print('|' + v + '|') end.",
       u"3,||"},
      // Null stays; Variant elements keep the integer they were given
      {u"var a: array[1..1] of Double; n, v: Variant; begin a[1] := 5; a[1] := n; v := a[1]; Print('|'); Print(v); "
       u"Print(v + 1) end.",
       u"|,,"},
      {u"var va: array[1..1] of Variant; begin va[1] := 5; va[1] := va[1] * 1000000000; va[1] := va[1] * 1000000000; "
       u"Print(va[1]); va[1] := 'x'; Print(va[1]) end.",
       u"5000000000000000000,x"},
  });
}

// An element of an enumeration tested against a set of that enumeration registered apart.
TEST_F(ScBuild, InTestsAnElementAgainstItsSet) {
  // The value 1 only marks the items added until the reset below. There is no object behind it, so
  // it must never be dereferenced, and it is put back to nullptr before the programs run.
  s->SetAddedBy(reinterpret_cast<TObject*>(1));
  s->AddEnum(u"TColor", u"clRed, clGreen, clBlue");
  s->AddEnumSetEx(u"TColors", u"TColor");
  // The element type is written in another letter case on purpose: TShades must still be
  // recognised as a set of TColor, as the second program checks.
  s->AddEnumSetEx(u"TShades", u"tcolor");
  s->AddEnum(u"TSize", u"szSmall, szBig");
  s->AddEnumSetEx(u"TSizes", u"TSize");
  s->SetAddedBy(nullptr);
  // The element and the set are matched through the enumeration's name, not merely as integers;
  // otherwise a TSize would pass as a member of TColors. The refusals stand just after "in", such
  // as column 44, while the unknown type TNope is refused earlier, at its declaration.
  ExpectPrinted({
      {u"var c: TColor; cs: TColors; begin cs := [clRed, clGreen]; c := clGreen; Print(c in cs); c := clBlue; "
       u"Print(c in cs); Print(clRed in cs) end.",
       u"True,False,True"},
      {u"procedure P; var c: TColor; cs: TShades; begin cs := [clBlue]; c := clBlue; Print(c in cs) end; begin P end.",
       u"True"},
      {u"var z: TSize; zs: TSizes; begin zs := [szBig]; z := szBig; Print(z in zs) end.", u"True"},
      // a set of another enumeration, a text, an object, an unknown set type
      {u"var z: TSize; cs: TColors; begin Print(z in cs) end.", u"!Incompatible types @1:44"},
      {u"var c: TColor; zs: TSizes; begin Print(c in zs) end.", u"!Incompatible types @1:44"},
      {u"var c: TColor; t: String; begin Print(c in t) end.", u"!Incompatible types @1:43"},
      {u"var c: TColor; f: TFoo; begin Print(c in f) end.", u"!Incompatible types @1:41"},
      {u"var c: TColor; x: TNope; begin Print(c in x) end.", u"!Unknown type: 'TNope' @1:24"},
  });
}

}  // namespace
