// The completion popup: its reserved words, what it reads of a script object and of texts,
// requests with the "FilterEx" setting and their guard, placement, confirmation and the
// drawing of its items.
#include "CodeEditorFixture.h"
#include "SiteContextFake.h"
#include "editors/uPmListBox.h"
#include "editors/uPmMemo.h"
#include "scripting/uScClasses.h"
#include "scripting/uScRegistration.h"
#include "scripting/uScScript.h"
#include "scriptingeditor/fPmCodeComplForm.h"
#include "sys/vcl/ctl/ExtCtrls.h"
#include "sys/vcl/gfx/Canvas.h"
#include "sys/vcl/win/WinApi.h"

namespace {

// A component with nothing of its own but its class name, which the script registration below uses
// as the name of the class entity.
class THostThing : public TComponent {
  PM_CLASS(THostThing, TComponent)
 public:
  using TComponent::TComponent;
};
PM_CLASS_IMPL(THostThing)

struct TNoCall {
  // Registering a method needs a handler, but these tests only read declarations and run no
  // script, so an empty result is enough.
  Variant Call(TObject*, TClass, const String&, Variant&) { return Variant(); }
} gNoCall;

// The popup is owned by the fixture's form and goes away with it in the base TearDown, so there is
// no TearDown here.
class CodeComplFormTest : public CodeEditorFixture {
 public:
  void SetUp() override {
    CodeEditorFixture::SetUp();
    popup = New<TPmCodeComplForm>(form);
  }
  // Names of the root's children with their kinds, as "name:kind".
  std::vector<String> Tree(TCcParEntity* parent = nullptr) {
    std::vector<String> out;
    parent = parent ? parent : popup->Parser()->RootEntity();
    for (Integer i = 0; i < parent->KindPars().Count(); ++i) {
      TCcParEntity* e = parent->KindPars().Items(i);
      out.push_back(e->NameEnt() + u":" + CodeComplKindCaption(e->StatementKind()));
    }
    return out;
  }
  // Reads the names from the entities held as the items' objects, the same ones that confirming
  // hands over, so the result doesn't depend on the items' own strings.
  std::vector<String> Listed() {
    std::vector<String> out;
    for (Integer i = 0; i < popup->ListBox()->Items()->Count(); ++i)
      out.push_back(static_cast<TCcParEntity*>(popup->ListBox()->Items()->Objects(i))->NameEnt());
    return out;
  }
  // With append set, only the entities stored earlier under the same module give way to the new
  // ones; without it the whole tree is replaced.
  void Parse(const String& text, const String& module, bool append = true) {
    TStringList ss;
    ss.SetText(text);
    popup->ParseSS(&ss, append, module, true, false);
  }
  TPmCodeComplForm* popup = nullptr;
};

TEST_F(CodeComplFormTest, TheFormIsANonActivatingPopupWithTheReservedWords) {
  TStrings* words = popup->ReservedMemo()->Lines();
  ASSERT_EQ(words->Count(), 41);
  EXPECT_EQ(words->Strings(0), u"and");
  EXPECT_EQ(words->Strings(25), u"procedure");
  EXPECT_EQ(words->Strings(40), u"Result");
  EXPECT_FALSE(popup->ReservedMemo()->Visible());
  EXPECT_EQ(popup->ClientWidth(), 566);
  EXPECT_EQ(popup->ClientHeight(), 166);
  EXPECT_EQ(popup->ListBox()->Style(), lbOwnerDrawFixed);
  // Items as wide as 150 pixels: a list narrower than that scrolls them sideways.
  EXPECT_EQ(popup->ListBox()->ScrollWidth(), 150);
  EXPECT_EQ(SendMessage(popup->ListBox()->Handle(), LB_GETHORIZONTALEXTENT, 0, 0), 150);
  // WS_VISIBLE is masked out so that the check holds whether or not the window is shown. The cast
  // gives the flags the return type of GetWindowLong, so both sides compare with the same
  // signedness.
  EXPECT_EQ(GetWindowLong(popup->Handle(), GWL_STYLE) & ~WS_VISIBLE, static_cast<decltype(GetWindowLong(popup->Handle(), GWL_STYLE))>(WS_POPUP | WS_CLIPCHILDREN | WS_BORDER));
  // A click on the popup must not activate it, or the editor behind it would lose the focus while
  // the user is still typing.
  EXPECT_EQ(popup->Perform(WM_MOUSEACTIVATE, 0, 0), MA_NOACTIVATE);

  popup->AddReserved();
  const std::vector<String> tree = Tree();
  ASSERT_EQ(tree.size(), 41u);
  EXPECT_EQ(tree.front(), u"and:reserved");
  EXPECT_EQ(popup->Parser()->RootEntity()->KindPars().Items(0)->ModuleName(), u"-reserved-");
}

TEST_F(CodeComplFormTest, AScriptObjectGivesSysEntitiesWithMembersUnderTheirClass) {
  // Declared before the script that takes it as parent: locals are destroyed in reverse order, so
  // the parent outlives its child.
  TOwned<TscScript> base{New<TscScript>(nullptr)};
  base->Add(u"Constructor", New<TscVariable>(u"Constructor", svtConstructor, u""));
  TscClassVariable* cls = base->AddClass(THostThing::StaticClass(), u"");
  cls->AddConstructor(u"constructor Create(AOwner: TComponent)", TscCallMethodEvent(&gNoCall, &TNoCall::Call));
  cls->AddMethod(u"function Count(a: Integer): Integer", TscCallMethodEvent(&gNoCall, &TNoCall::Call));
  cls->AddMethod(u"procedure Run", TscCallMethodEvent(&gNoCall, &TNoCall::Call));
  cls->AddProperty(u"Caption", u"String", TscGetValueEvent());
  TOwned<TscScript> script{New<TscScript>(nullptr)};
  script->SetParent(base.get());
  script->AddEnum(u"TKind", u"kA,kB");
  script->AddVariable(u"Total", u"Integer", 0);
  // A variable marked as a macro is left out of the tree, which is why Hidden is missing from the
  // expected names.
  script->AddVariable(u"Hidden", u"Integer", 0)->SetIsMacro(true);

  popup->ReadFromScript(script.get());
  // In the script's order (by name), the parent's items after the script's own.
  EXPECT_EQ(Tree(), (std::vector<String>{u"kA:enum var", u"kB:enum var", u"TKind:enum var", u"TKind:enum",
                                         u"Total:var", u"Constructor:var", u"THostThing:class"}));
  // One enum gives several entries: a variable for each value, one for the type's name, and at
  // index 3 the enum itself, which carries the value list. The class follows at index 6.
  TCcParEntity* root = popup->Parser()->RootEntity();
  EXPECT_EQ(root->KindPars().Items(3)->EnumPar(), u"kA,kB");
  TCcParEntity* thing = root->KindPars().Items(6);
  EXPECT_EQ(thing->ModuleName(), u"-sys-");
  // Unlike the root's entries, the members keep the order in which they were registered; by name,
  // Caption would come first.
  EXPECT_EQ(Tree(thing),
            (std::vector<String>{u"Create:constructor", u"Count:function", u"Run:procedure", u"Caption:property"}));
  TCcParEntity* ctor = thing->KindPars().Items(0);
  EXPECT_EQ(ctor->Param(), u"constructor Create(AOwner: TComponent)");
  EXPECT_EQ(ctor->TypeEnt(), u"");
  EXPECT_EQ(thing->KindPars().Items(1)->TypeEnt(), u"Integer");
  // The text is the declaration after the name, parameters and result type together. A property
  // has no such part and gives an empty string.
  EXPECT_EQ(popup->FindProcOrFunc(thing, u"Count"), u"(a: Integer): Integer");
  EXPECT_EQ(popup->FindProcOrFunc(thing, u"Caption"), u"");
  EXPECT_EQ(popup->LocParamForNameEnt(ctor), ctor->ParamFormalParMethod());
  EXPECT_EQ(popup->LocParamForNameEnt(nullptr), u"");
}

TEST_F(CodeComplFormTest, ParsingClearsByModuleAndUnit) {
  popup->AddReserved();
  Parse(u"unit A; interface procedure Alpha; implementation procedure Alpha; begin end; end.", u"A");
  Parse(u"unit B; interface procedure Beta; implementation procedure Beta; begin end; end.", u"B");
  auto has = [&](const char16_t* name) { return popup->FindEntityByName(nullptr, name) != nullptr; };
  EXPECT_TRUE(has(u"Alpha") && has(u"Beta") && has(u"begin"));
  // Parsing module A again drops its old entities, so Alpha goes, while Beta from module B and the
  // reserved words stay.
  Parse(u"unit A; interface procedure Gamma; implementation procedure Gamma; begin end; end.", u"A");
  EXPECT_FALSE(has(u"Alpha"));
  EXPECT_TRUE(has(u"Gamma") && has(u"Beta") && has(u"begin"));
  Parse(u"procedure Local; begin end;", u"", false);  // the whole tree, reserved words too
  EXPECT_FALSE(has(u"Gamma") || has(u"Beta") || has(u"begin"));
  // Text parsed with an empty module name is filed under "-loc-".
  EXPECT_EQ(popup->FindEntityByName(nullptr, u"Local")->ModuleName(), u"-loc-");
}

TEST_F(CodeComplFormTest, FilterExSwitchesBetweenBeginningAndContaining) {
  // For "Foo", matching from the beginning finds FooBar and Food; matching anywhere adds AFoo.
  // Other fits neither way.
  Parse(u"var FooBar, Food, AFoo, Other: Integer;", u"");
  popup->CorrrectCompletion(u"Foo", u"", u"", 1);
  EXPECT_TRUE(popup->FindFromBegin());
  EXPECT_EQ(Listed(), (std::vector<String>{u"FooBar", u"Food"}));
  EXPECT_EQ(popup->ListBox()->ItemIndex(), 0);

  IPtr<TSiteContext> site{New<TSiteContext>()};
  popup->SetSiteContext(IPtr<IPmContext>(static_cast<IPmContext*>(site.get())));
  struct TCase {
    const char* Name;
    std::function<void(TPmParameters*)> Store;
    bool Contains;
  };
  // The setting may be stored as a boolean, a number or text, and each form has to be understood.
  // With nothing stored, names match from the beginning.
  const TCase cases[] = {
      {"none stored", [](TPmParameters*) {}, false},
      {"boolean on", [](TPmParameters* p) { p->GetOrCreateParam(dtBoolean, u"FilterEx")->SetAsBoolean(true); }, true},
      {"integer on", [](TPmParameters* p) { p->GetOrCreateParam(dtInteger, u"FilterEx")->SetAsInteger(1); }, true},
      {"integer off", [](TPmParameters* p) { p->GetOrCreateParam(dtInteger, u"FilterEx")->SetAsInteger(0); }, false},
      {"text on", [](TPmParameters* p) { p->GetOrCreateParam(dtString, u"FilterEx")->SetAsString(u"True"); }, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    String asked;
    site->Cache->Answer = [&](const String& key, TPmParameters* p) {
      asked = key;
      c.Store(p);
    };
    // The same popup serves all the cases, so the setting has to be read anew for each request.
    // The lower-case "foo" also shows that matching ignores case.
    popup->CorrrectCompletion(u"foo", u"", u"", 1);
    EXPECT_EQ(asked, u"FilterEx");
    EXPECT_EQ(popup->FindFromBegin(), !c.Contains);
    EXPECT_EQ(Listed().size(), c.Contains ? 3u : 2u);
  }
}

TEST_F(CodeComplFormTest, RequestsDoNotNestAndAFailureEndsTheRequest) {
  Parse(u"var Alpha: Integer;", u"");
  IPtr<TSiteContext> site{New<TSiteContext>()};
  popup->SetSiteContext(IPtr<IPmContext>(static_cast<IPmContext*>(site.get())));
  std::vector<bool> nested;
  site->Cache->Answer = [&](const String&, TPmParameters*) {
    // The cache is asked in the middle of a request, so this starts a second one inside the first.
    // The guard must refuse it before it asks the cache: "nested" is filled only after the inner
    // call returns, so otherwise the calls would recurse without end.
    if (nested.empty()) nested.push_back(popup->CorrrectCompletion(u"A", u"", u"", 1));
  };
  popup->CorrrectCompletion(u"Al", u"", u"", 1);
  EXPECT_EQ(nested, std::vector<bool>{false});
  EXPECT_EQ(Listed(), std::vector<String>{u"Alpha"});

  site->Cache->Answer = [](const String&, TPmParameters*) { throw EInvalidOperation(u"store gone"); };
  EXPECT_THROW(popup->CorrrectCompletion(u"Al", u"", u"", 1), EInvalidOperation);
  site->Cache->Answer = nullptr;
  EXPECT_TRUE(popup->CorrrectCompletion(u"Alpha", u"", u"", 1));  // the flag is down again
}

TEST_F(CodeComplFormTest, ThePopupOpensBesideTheCaretAndFlipsNearTheScreenEdges) {
  auto* anchor = New<TPanel>(form);
  anchor->SetParent(form);
  anchor->SetBounds(10, 20, 100, 50);
  // The expected origin is the anchor's corner (10, 20) moved 18 pixels down, in screen
  // coordinates.
  const TPoint origin = form->ClientToScreen(TPoint{10, 38});
  struct TCase {
    TPoint Caret;
    bool FlipX, FlipY;
  };
  // The fixture's screen is 1280 by 1024. At x = 960 the 320 pixels end exactly at 1280 and fit;
  // at 961 the popup flips to 641. At y = 784 the 240 pixels end at 1024 and fit; at 785 it flips
  // to 529. The limit is the full height, not the work area's 1000.
  const TCase cases[] = {{{5, 7}, false, false}, {{1280 - origin.X - 320, 0}, false, false},
                         {{1280 - origin.X - 319, 0}, true, false}, {{0, 1024 - origin.Y - 240}, false, false},
                         {{0, 1024 - origin.Y - 239}, false, true},
                         {{1200, 900}, true, true}};
  for (const TCase& c : cases) {
    popup->SetPosition(anchor, c.Caret);
    const Integer x = origin.X + c.Caret.X, y = origin.Y + c.Caret.Y;
    EXPECT_EQ(popup->Left(), c.FlipX ? x - 320 : x);
    EXPECT_EQ(popup->Top(), c.FlipY ? y - 256 : y);
  }
}

TEST_F(CodeComplFormTest, ConfirmingHandsTheSelectedEntityOver) {
  Parse(u"var Alpha, Alps: Integer;", u"");
  std::vector<String> got;
  // An event is an object with one of its methods, so the handler needs a small type of its own
  // that points back to the list.
  struct TSink {
    std::vector<String>* Got;
    void Done(TObject*, TCcParEntity* e, Integer i) { Got->push_back(e->NameEnt() + u"#" + IntToStr(i)); }
  } sink{&got};
  popup->SetOnCompletion({&sink, &TSink::Done});
  popup->CorrrectCompletion(u"Al", u"", u"", 1);
  // Tab and Enter confirm and hide the popup, while Escape only hides it, so three rounds give two
  // entries.
  for (Word key : {Word(VK_TAB), Word(VK_RETURN), Word(VK_ESCAPE)}) {
    popup->Show();
    EXPECT_EQ(popup->ListBox()->ItemIndex(), 0);  // showing selects the first
    // The second item is chosen because showing selects the first; a result of "Alps#1" proves
    // that the current selection is handed over.
    popup->ListBox()->SetItemIndex(1);
    Word k = key;
    popup->lbCompletionKeyDown(popup->ListBox(), k, 0);
    EXPECT_FALSE(popup->Visible());
  }
  EXPECT_EQ(got, (std::vector<String>{u"Alps#1", u"Alps#1"}));
  // With nothing selected there is no entity to hand over, so the handler isn't called.
  popup->ListBox()->SetItemIndex(-1);
  popup->DoCompletion();
  EXPECT_EQ(got.size(), 2u);
}

// Records the drawing of the list's items.
struct TDrawRecorder {
  TPmCodeComplForm* Popup;
  TCanvasRecorder Rec;
  // The recorder is attached only while one item is drawn, so the log holds nothing else that is
  // painted on the list's canvas.
  void Draw(TWinControl* c, Integer index, const TRect& r, TOwnerDrawStates s) {
    Popup->ListBox()->Canvas()->SetRecorder(&Rec);
    Popup->lbCompletionDrawItem(c, index, r, s);
    Popup->ListBox()->Canvas()->SetRecorder(nullptr);
  }
  // Looks for a part of a line, so that the checks can name text, font and colour without the
  // coordinates.
  bool Has(const String& part) const {
    for (const String& line : Rec.Log)
      if (line.find(part) != String::npos) return true;
    return false;
  }
};

TEST_F(CodeComplFormTest, ItemsAreDrawnWithKindColoursCaptionsAndTheRedFilterPart) {
  Parse(u"type TFoo = class end; var FooVar: Integer; procedure FooRun(a: Integer); begin end;", u"");
  Parse(u"unit Lib; interface function LibFoo(x: String): Integer; implementation end.", u"Lib");
  popup->AddReserved();
  IPtr<TSiteContext> site{New<TSiteContext>()};
  // Matching anywhere is switched on so that LibFoo is listed too; only an entity from a named
  // module shows the grey module suffix.
  site->Cache->Answer = [](const String&, TPmParameters* p) {
    p->GetOrCreateParam(dtBoolean, u"FilterEx")->SetAsBoolean(true);
  };
  popup->SetSiteContext(IPtr<IPmContext>(static_cast<IPmContext*>(site.get())));
  TDrawRecorder rec{popup};
  popup->ListBox()->OnDrawItem = {&rec, &TDrawRecorder::Draw};
  // Starts at 300 pixels, well under the 1000 expected at the end, so the widening can be seen.
  popup->SetBounds(0, 0, 300, 166);
  popup->CorrrectCompletion(u"foo", u"", u"", 1);
  ASSERT_GE(popup->ListBox()->Items()->Count(), 3);
  popup->Show();
  // Must come after Show, which selects the first item. With no selection, every item is drawn in
  // its plain state on clWindow.
  popup->ListBox()->SetItemIndex(-1);
  popup->ListBox()->Invalidate();
  driver->PumpUntilIdle();
  EXPECT_TRUE(rec.Has(u"'class') brush=clWindow/bsClear font=Arial/-11/clMaroon"));
  EXPECT_TRUE(rec.Has(u"'var') brush=clWindow/bsClear font=Arial/-11/clBlue"));
  EXPECT_TRUE(rec.Has(u"'procedure') brush=clWindow/bsClear font=Arial/-11/clGreen"));
  // The name is drawn in pieces: for the filter "foo", FooRun gives "Foo" in red, in the name's
  // own case, and then "Run" in the normal text colour.
  EXPECT_TRUE(rec.Has(u"'Foo') brush=clWindow/bsClear font=Arial/-11/clRed/style1"));
  EXPECT_TRUE(rec.Has(u"'Run') brush=clWindow/bsClear font=Arial/-11/clWindowText/style1"));
  EXPECT_TRUE(rec.Has(u"' (Lib)') brush=clWindow/bsClear font=Arial/-11/clGray/style2"));
  EXPECT_GT(popup->RequiredWidth(), 0);

  // A long argument list widens the form up to 1000 pixels, never beyond.
  String args;
  // Sixty parameters make a declaration far wider than the limit, so both the required and the
  // actual width must stop at 1000.
  for (int i = 0; i < 60; ++i) args += u"p" + IntToStr(i) + u": Integer; ";
  Parse(u"procedure FooLong(" + args + u"z: Integer); begin end;", u"");
  popup->CorrrectCompletion(u"FooLong", u"", u"", 1);
  popup->ListBox()->Invalidate();
  driver->PumpUntilIdle();
  EXPECT_EQ(popup->RequiredWidth(), 1000);
  EXPECT_EQ(popup->Width(), 1000);
}

}  // namespace
