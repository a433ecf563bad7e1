// The fake host and fixture of the tests that compile scripts from source with the test
// grammar and run them: the host's classes, its global routines (Print collects lines),
// and small builders of stored IL.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "common/TestSupport.h"
#include "scripting/uScClasses.h"
#include "scripting/uScILParser.h"
#include "scripting/uScLiveObjects.h"
#include "scripting/uScRegistration.h"
#include "scripting/uScScript.h"
#include "scripting/uScStatements.h"
#include "scripting/uScriptingContext.h"
#include "sys/system/Dispatch.h"
#include "sys/system/PropInfo.h"
#include "sys/system/Streams.h"

namespace {

using Log = std::vector<String>;

// Climbs two steps with parent_path() and then goes down into "scripting". From a data path such
// as /t/data/ the first step drops just the trailing slash and the second drops "data", which
// gives /t/scripting/name. A file that does not open is reported by a non-fatal check, so the
// caller goes on with empty text.
[[maybe_unused]] String TestsText(const std::string& name) {
  const auto path = std::filesystem::path(TestDataPath("")).parent_path().parent_path() / "scripting" / name;
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in.good()) << path;
  return UTF8ToString(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
}

// The host's objects.
class TFoo : public TComponent {
  PM_CLASS(TFoo, TComponent)
 public:
  using TComponent::TComponent;
  String Caption;
  TNotifyEvent OnChange;
  // SetUp hands this accessor pair to PublishedProperty under the name OnChange, the same name
  // AddEvent uses, so the event can be reached by its property name.
  TNotifyEvent GetOnChange() const { return OnChange; }
  void SetOnChange(TNotifyEvent v) { OnChange = v; }
};
PM_CLASS_IMPL(TFoo)

class TBag : public TObject {  // a class with a default property
  PM_CLASS(TBag, TObject)
 public:
  String Values[4];
};
PM_CLASS_IMPL(TBag)

// The host's notify event: runs the script handler with the sender.
class TFooEvent : public TscCustomEvent {
  PM_CLASS(TFooEvent, TscCustomEvent)
 public:
  using TscCustomEvent::TscCustomEvent;
  TMethod GetMethod() override { return TNotifyEvent(this, &TFooEvent::Fire).ToMethod(); }
  void Fire(TObject* sender) {
    // Parameter 0 has to be set before GetValue(), which runs the handler, so the script procedure
    // must declare a sender. The sender goes in as the integer that Enter gives out, since objects
    // coming back from a script are looked up by that integer.
    Handler()->GetParam(0)->SetValue(ScriptObjects::Enter(sender));
    Handler()->GetValue();
  }
};
PM_CLASS_IMPL(TFooEvent)

// Character access of strings, as a host provides it.
class TStringHelper : public TscCustomHelper {
 public:
  TStringHelper() : TscCustomHelper(u"__StringHelper", svtString, u"String") {
    Add(New<TscParamItem>(u"Index", svtInt, u"Integer", false, false));
  }
  Variant GetValue() override {
    const String s = VarToStr(FParentValue);
    const Integer i = GetParam(0)->GetValue().AsInteger();
    // Script strings count from 1: for "abc", index 2 reads s[1], which is "b". Zero, negative
    // numbers and anything past the length throw, so an empty string has no valid index. Testing i
    // < 1 first keeps a negative value from turning into a huge size_t.
    if (i < 1 || static_cast<size_t>(i) > s.size()) throw ERangeError();
    return String(1, s[static_cast<size_t>(i - 1)]);
  }
};

struct THost {
  Log log;
  TFoo* Foo(TObject* o) { return static_cast<TFoo*>(o); }
  Variant Print(TObject*, TClass, const String&, Variant& params) {
    log.push_back(VarToStr(params.GetElement({0})));
    return Variant::Null();
  }
  Variant Raise(TObject*, TClass, const String&, Variant& params) {
    throw Exception(VarToStr(params.GetElement({0})));
  }
  Variant Free(TObject* o, TClass, const String&, Variant&) {
    // The class name is read before FreeObj, after which o must not be touched.
    log.push_back(u"free " + o->ClassName());
    FreeObj(o);
    return Variant::Null();
  }
  // The instance already exists when this runs; the handler logs it and returns the handle that
  // becomes the script's value.
  Variant Create(TObject* o, TClass, const String&, Variant&) {
    log.push_back(u"create " + o->ClassName());
    return ScriptObjects::Enter(o);
  }
  Variant GetCaption(TObject* o, TClass, const String&) { return Foo(o)->Caption; }
  void SetCaption(TObject* o, TClass, const String&, const Variant& v) { Foo(o)->Caption = VarToStr(v); }
  Variant Source(TObject*, TClass, const String&, Variant& params) { return params.GetElement({0}); }
  Variant Twice(TObject* o, TClass, const String&, Variant& params) { return params.GetElement({0}).AsInteger() * 2; }
  // Element 1 is read on each call, so the default declared for b has to be filled in beforehand:
  // AddUp(5) arrives as 5 and 10 and gives 15.
  Variant Add(TObject*, TClass, const String&, Variant& params) {
    return params.GetElement({0}).AsInteger() + params.GetElement({1}).AsInteger();
  }
  Variant Items(TObject* o, TClass, const String& name, Variant& params) {
    auto* bag = static_cast<TBag*>(o);
    const Integer i = params.GetElement({0}).AsInteger();
    // One handler serves reads and writes, told apart by the suffix of the name. A write carries
    // the index in element 0 and the new value in element 1, and returns the element as just
    // stored.
    if (name.ends_with(u".SET")) bag->Values[i] = VarToStr(params.GetElement({1}));
    return bag->Values[i];
  }
};

class ScBuild : public ::testing::Test {
 protected:
  void SetUp() override {
    // The grammar and the published properties go into global tables that outlive the script, so
    // TearDown has to take both out again or they would reach the next test.
    LanguageRegistry()->Add(u"PascalScript=" + TestsText("grammars/PascalScript.xml"));
    RegisterPublishedProperties(TFoo::StaticClass(),
                                {PublishedProperty<TFoo>(u"OnChange", &TFoo::GetOnChange, &TFoo::SetOnChange)});
    s = New<TscScript>(nullptr);
    s->SetScriptID(u"S1");
    Register(s);
  }
  void TearDown() override {
    FreeObj(s);
    UnregisterPublishedProperties(TFoo::StaticClass());
    LanguageRegistry()->Delete(LanguageRegistry()->IndexOfName(u"PascalScript"));
  }

  // What a host registers before it compiles anything.
  void Register(TscScript* script) {
    // The value 1 is a non-null mark, not an object, and must not be dereferenced. It holds for
    // the registrations below and goes back to null at the end, before a script is compiled.
    script->SetAddedBy(reinterpret_cast<TObject*>(1));
    // Types come first so that the declarations below find the names they use. "Constructor" is
    // there because AddConstructor gives its methods that result type.
    for (auto [name, kind] : std::initializer_list<std::pair<const Char*, TscVarType>>{
             {u"Integer", svtInt}, {u"Double", svtFloat}, {u"Extended", svtFloat}, {u"Single", svtFloat},
             {u"Currency", svtFloat}, {u"String", svtString},
             {u"Char", svtChar}, {u"Boolean", svtBool}, {u"Variant", svtVariant}, {u"Int64", svtInt64},
             {u"Constructor", svtConstructor}, {u"void", svtVariant}})
      script->AddType(name, kind);
    script->Add(u"__StringHelper", new TStringHelper);
    script->Add(u"__ArrayHelper", New<TscArrayHelper>(u"__ArrayHelper", -1, svtVariant, u""));
    // Free is declared once, on TObject. TFoo and TBag name "TObject" as their ancestor and find
    // it by inherited lookup.
    TscClassVariable* object = script->AddClass(TObject::StaticClass(), u"");
    object->AddMethod(u"procedure Free", TscCallMethodEvent(&host, &THost::Free));
    TscClassVariable* foo = script->AddClass(TFoo::StaticClass(), u"TObject");
    foo->AddConstructor(u"constructor Create", TscCallMethodEvent(&host, &THost::Create));
    foo->AddProperty(u"Caption", u"String", TscGetValueEvent(&host, &THost::GetCaption),
                     TscSetValueEvent(&host, &THost::SetCaption));
    foo->AddMethod(u"function Twice(a: Integer): Integer", TscCallMethodEvent(&host, &THost::Twice));
    foo->AddEvent(u"OnChange", EventClassOf<TFooEvent>(u"TNotifyEvent"));
    TscClassVariable* bag = script->AddClass(TBag::StaticClass(), u"TObject");
    bag->AddConstructor(u"constructor Create", TscCallMethodEvent(&host, &THost::Create));
    bag->AddDefaultProperty(u"Items", u"Integer", u"String", TscCallMethodEvent(&host, &THost::Items), false);
    script->AddMethod(u"macrofunction Source(Text: Variant): String", TscCallMethodEvent(&host, &THost::Source));
    script->AddConst(u"True", u"Boolean", true);
    script->AddConst(u"False", u"Boolean", false);
    script->AddMethod(u"procedure Print(Value: Variant)", TscCallMethodEvent(&host, &THost::Print));
    script->AddMethod(u"procedure Fail(Text: String)", TscCallMethodEvent(&host, &THost::Raise));
    script->AddMethod(u"function AddUp(a: Integer; b: Integer = 10): Integer", TscCallMethodEvent(&host, &THost::Add));
    script->SetAddedBy(nullptr);
  }

  // Builds an IL document written by hand; the error text with its position when that fails.
  String Build(const String& il, bool declareVars = true) {
    TscILParser parser(s);
    parser.SetNeedDeclareVars(declareVars);
    const std::string bytes = StringToUTF8(u"<?xml version=\"1.0\"?><program>" + il + u"</program>");
    TMemoryStream stream;
    stream.WriteBuffer(bytes.data(), static_cast<Int64>(bytes.size()));
    // Writing leaves the position at the end, so it is moved back for the load to start at the
    // first byte.
    stream.SetPosition(0);
    try {
      parser.ILScript()->LoadFromStream(&stream);
    } catch (const Exception& e) {
      return u"!" + e.Message();
    }
    parser.ParseILScript();
    // Parsing reports failure through the script's error fields, not by an exception, hence a text
    // check here between two try blocks. The prefix tells the stages apart: "!text" for loading,
    // "!text @position" for parsing, "!run: text" for execution.
    if (!s->ErrorMsg().empty()) return u"!" + s->ErrorMsg() + u" @" + s->ErrorPos() + (s->ErrorUnit().empty() ? u"" : u" in " + s->ErrorUnit());
    try {
      s->Execute();
    } catch (const Exception& e) {
      return u"!run: " + e.Message();
    }
    return Printed();
  }

  // Compiles and runs; the error text with its position and unit when it does not compile.
  String Run(const String& source) {
    s->Lines()->SetText(source);
    if (!s->Compile()) return u"!" + s->ErrorMsg() + u" @" + s->ErrorPos() + (s->ErrorUnit().empty() ? u"" : u" in " + s->ErrorUnit());
    // An exception raised by the program leaves Run from here, while RunToEnd turns it into text.
    s->Execute();
    return Printed();
  }
  // What the program printed, then "!" and the first line of the error that ended it.
  String RunToEnd(const String& source) {
    s->Lines()->SetText(source);
    if (!s->Compile()) return u"!" + s->ErrorMsg() + u" @" + s->ErrorPos();
    String error;
    try {
      s->Execute();
    } catch (const Exception& e) {
      // The call-stack text is appended to a message after a line break, so cutting at the first
      // carriage return keeps "broken" from "broken\r\n\r\nscripting callstack:...". Without a
      // carriage return, find gives npos and the whole message stays.
      error = e.Message().substr(0, e.Message().find(u'\r'));
    }
    const String printed = Printed();
    // Lines "1" and "2" followed by the error "no" give "1,2,!no"; with nothing printed the result
    // is "!no".
    return error.empty() ? printed : printed.empty() ? u"!" + error : printed + u",!" + error;
  }
  // Each program compiled and run to its end (RunToEnd) prints its lines; no frame is left.
  struct TProgram {
    const char16_t* source;
    const char16_t* printed;
  };
  void ExpectPrinted(std::initializer_list<TProgram> programs) {
    for (const TProgram& c : programs) {
      s->Clear();
      EXPECT_EQ(RunToEnd(c.source), c.printed) << U8(c.source);
      // A top of -1 means an empty frame stack. It is checked after programs that end in an error
      // too, so unwinding has to remove its frames as well.
      EXPECT_EQ(GetScriptingContext()->FrameStackTop(), -1) << U8(c.source);
    }
  }
  String Printed() {
    String out;
    for (const String& line : host.log) out += (out.empty() ? u"" : u",") + line;
    // Emptying the log makes each result cover just the lines since the previous call, which lets
    // one test run several programs.
    host.log.clear();
    return out;
  }

  // The registered handlers keep the address of this member, so the script must be freed before it
  // goes; TearDown does that while the fixture still exists.
  THost host;
  TscScript* s = nullptr;
};

// IL pieces, and a piece repeated.
[[maybe_unused]] String Num(const String& n, const String& pos = u"1:1") {
  return u"<expr pos=\"" + pos + u"\"><number text=\"" + n + u"\" pos=\"" + pos + u"\"/></expr>";
}
[[maybe_unused]] String Name(const String& n) { return u"<dsgn pos=\"1:1\"><node text=\"" + n + u"\" pos=\"1:2\"/></dsgn>"; }
[[maybe_unused]] String Var(const String& n) { return u"<expr pos=\"1:1\">" + Name(n) + u"</expr>"; }
[[maybe_unused]] String PrintOf(const String& expr) {
  return u"<callstmt pos=\"9:1\"><dsgn pos=\"9:1\"><node text=\"Print\" pos=\"9:2\"/>" + expr + u"</dsgn></callstmt>";
}
[[maybe_unused]] String IntVar(const String& n) {
  return u"<var pos=\"1:1\"><ident text=\"" + n + u"\" pos=\"1:2\"/><type text=\"Integer\" pos=\"1:3\"/></var>";
}

// The separator stands between pieces and not at the ends: "a" three times with "," gives "a,a,a".
// Zero or fewer times give an empty string.
[[maybe_unused]] String Repeated(const String& piece, int times, const String& separator = u"") {
  String out;
  for (int i = 0; i < times; ++i) out += (i ? separator : u"") + piece;
  return out;
}

}  // namespace
