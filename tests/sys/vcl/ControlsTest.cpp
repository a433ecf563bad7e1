/*
 * Exercises the base control classes on a small tree: a form holds a panel, which holds an edit, a
 * combo box and a label. These classes write the messages that reach their WndProc into one shared
 * log, under the control's name. The fixture builds the tree anew for each test and clears the
 * log, so a test sees only what it causes itself. The tests then change, recreate or free controls
 * and compare the log, the native windows and the control's own fields. Windows are made on
 * demand, so whether a handle was asked for earlier decides which messages appear.
 */
#include <thread>

#include "GuiFixture.h"
#include "sys/system/MessageMap.h"
#include "sys/system/PropInfo.h"
#include "sys/system/Threads.h"
#include "sys/vcl/ctl/Controls.h"

namespace {

using Log = std::vector<String>;
// Shared by the controls of a test, so the order of entries shows how messages pass from one
// control to another. Tests clear it right before the step they want to look at.
Log gControlsLog;

// Names messages that come along with creating, moving, showing or reading a window. They are kept
// out so that the expected lists hold only the steps under test; WM_CREATE, WM_DESTROY, WM_SETTEXT
// and WM_ENABLE are still logged.
bool Noise(UINT msg) {
  return msg == WM_GETTEXT || msg == WM_GETTEXTLENGTH || msg == WM_NCCREATE || msg == WM_WINDOWPOSCHANGING ||
         msg == WM_WINDOWPOSCHANGED || msg == WM_MOVE || msg == WM_SIZE || msg == WM_SHOWWINDOW ||
         msg == WM_NCCALCSIZE;
}

// Logs before handing on, so messages sent while handling this one come after it in the log. The
// order also matters for a control that frees itself in its handler: its name is read while it
// still exists, and nothing touches it after the inherited call.
#define PM_LOGGED_WNDPROC                                                       \
  void WndProc(TMessage& msg) override {                                        \
    if (!Noise(msg.Msg)) gControlsLog.push_back(Name() + u":" + MessageName(msg.Msg)); \
    inherited::WndProc(msg);                                                    \
  }

// A top-level window (the form stage brings the real one).
class TTopForm : public TWinControl {
  PM_CLASS(TTopForm, TWinControl)
 public:
  explicit TTopForm(TComponent* owner = nullptr) : TWinControl(owner) {
    fControlStyle |= csAcceptsControls;
    SetBounds(0, 0, 400, 300);
  }
  PM_LOGGED_WNDPROC
 protected:
  // The inherited call fills in the style first. WS_CHILD is then exchanged for WS_POPUP, which
  // makes a top-level window that needs no parent.
  void CreateParams(TCreateParams& p) override {
    inherited::CreateParams(p);
    p.Style = (p.Style & ~WS_CHILD) | WS_POPUP;
  }
};
PM_CLASS_IMPL(TTopForm)

class TPanelCtl : public TCustomControl {
  PM_CLASS(TPanelCtl, TCustomControl)
 public:
  explicit TPanelCtl(TComponent* owner = nullptr) : TCustomControl(owner) { fControlStyle |= csAcceptsControls; }
  PM_LOGGED_WNDPROC
};
PM_CLASS_IMPL(TPanelCtl)

class TEditCtl : public TWinControl {
  PM_CLASS(TEditCtl, TWinControl)
 public:
  explicit TEditCtl(TComponent* owner = nullptr) : TWinControl(owner) { SetTabStop(true); }
  PM_LOGGED_WNDPROC
 protected:
  // Bases the window on the native EDIT class, so that the edit messages and styles the tests use
  // have something to act on.
  void CreateParams(TCreateParams& p) override {
    inherited::CreateParams(p);
    CreateSubClass(p, u"EDIT");
  }
};
PM_CLASS_IMPL(TEditCtl)

class TComboCtl : public TWinControl {
  PM_CLASS(TComboCtl, TWinControl)
 public:
  explicit TComboCtl(TComponent* owner = nullptr) : TWinControl(owner) {}
  PM_LOGGED_WNDPROC
 protected:
  void CreateParams(TCreateParams& p) override {
    inherited::CreateParams(p);
    CreateSubClass(p, u"COMBOBOX");
  }
};
PM_CLASS_IMPL(TComboCtl)

class TLabelCtl : public TGraphicControl {
  PM_CLASS(TLabelCtl, TGraphicControl)
 public:
  explicit TLabelCtl(TComponent* owner = nullptr) : TGraphicControl(owner) {}
  PM_LOGGED_WNDPROC
  int freeOnMessage = 0;
  // Binds WM_USER + 7 to WMFreeMe for the whole class, not for one object. The test that calls
  // this has to unregister it again.
  static void RegisterMessages() {
    RegisterMessageHandlers(StaticClass(), {PM_MESSAGE(WM_USER + 7, TLabelCtl::WMFreeMe)});
  }

 protected:
  // The object is gone when this returns, so neither the handler nor its callers may use it
  // afterwards.
  void WMFreeMe(TMessage&) { FreeObj(this); }
};
PM_CLASS_IMPL(TLabelCtl)

template <class T>
T* Make(TComponent* owner, TWinControl* parent, const String& name) {
  // Named before it gets its parent, so that the messages sent on joining the parent are logged
  // under the right name. A null parent leaves the control without one.
  T* c = New<T>(owner);
  c->SetName(name);
  if (parent) c->SetParent(parent);
  return c;
}

// The form owns the controls made here, so the plain pointers need no freeing of their own; they
// are valid as long as the form lives.
class Controls : public GuiFixture {
 protected:
  void SetUp() override {
    GuiFixture::SetUp();
    // Cleared here to drop what an earlier test left, and again at the end to drop the
    // notifications of building the tree.
    gControlsLog.clear();
    form = Make<TTopForm>(nullptr, nullptr, u"form");
    panel = Make<TPanelCtl>(form, form, u"panel");
    edit = Make<TEditCtl>(form, panel, u"edit");
    combo = Make<TComboCtl>(form, panel, u"combo");
    label = Make<TLabelCtl>(form, panel, u"label");
    gControlsLog.clear();
  }
  void TearDown() override {
    // Frees the controls through their owner. A test that has freed the form itself sets the
    // pointer to null first.
    FreeObj(form);
    GuiFixture::TearDown();
  }
  TTopForm* form = nullptr;
  TPanelCtl* panel = nullptr;
  TEditCtl* edit = nullptr;
  TComboCtl* combo = nullptr;
  TLabelCtl* label = nullptr;
};

TEST_F(Controls, HandlesAreMadeLazilyParentFirst) {
  EXPECT_FALSE(form->HandleAllocated());
  // Asking for one handle makes the windows of the parents first, from the form down. The combo
  // box is only a sibling and stays without one.
  HWND h = edit->Handle();
  EXPECT_EQ(gControlsLog, (Log{u"form:WM_CREATE", u"panel:WM_CREATE", u"edit:WM_CREATE"}));
  EXPECT_FALSE(combo->HandleAllocated());
  EXPECT_EQ(GetParent(h), panel->Handle());
  EXPECT_EQ(FindControl(h), edit);
  EXPECT_EQ(FindControl(form->Handle()), form);
  // A child without a parent window, and a handle off the main thread, are refused.
  TOwned<TEditCtl> orphan(New<TEditCtl>());
  orphan->SetName(u"orphan");
  try {
    orphan->Handle();
    ADD_FAILURE();
  } catch (const EInvalidOperation& e) {
    EXPECT_EQ(e.Message(), u"Control 'orphan' has no parent window");
  }
  String offMain;
  // The exception is caught within the thread, since one that leaves a std::thread ends the
  // program. The text is read after the join, so the two threads do not race for it.
  std::thread worker([&] {
    try {
      combo->Handle();
    } catch (const EInvalidOperation& e) {
      offMain = e.Message();
    }
    ReleaseThreadMessageQueue();
  });
  worker.join();
  EXPECT_EQ(offMain, u"Windows can be created and destroyed on the main thread only");
  EXPECT_FALSE(combo->HandleAllocated());
}

TEST_F(Controls, AControlPutOnAParentOnScreenGetsItsWindowsAtOnce) {
  panel->HandleNeeded();
  // Hidden parent: still lazy.
  ShowWindow(form->Handle(), SW_HIDE);
  TPanelCtl* early = Make<TPanelCtl>(form, panel, u"early");
  EXPECT_FALSE(early->HandleAllocated());
  ShowWindow(form->Handle(), SW_SHOWNA);
  // Built by hand and not with Make, because the parent has to come last: the children must be
  // there when the panel joins the visible tree.
  TPanelCtl* late = New<TPanelCtl>(form);
  late->SetName(u"late");
  TEditCtl* inner = Make<TEditCtl>(form, late, u"inner");
  TEditCtl* hidden = Make<TEditCtl>(form, late, u"hidden");
  hidden->SetVisible(false);
  late->SetParent(panel);
  EXPECT_TRUE(late->HandleAllocated());
  EXPECT_TRUE(inner->HandleAllocated());
  // An invisible child is passed over and gets its window only when it is needed.
  EXPECT_FALSE(hidden->HandleAllocated());
  EXPECT_EQ(GetParent(inner->Handle()), late->Handle());
}

TEST_F(Controls, RecreateWndKeepsChildrenTextNativeStateAndOrder) {
  edit->SetText(u"hello");
  combo->Handle();
  // The strings and the selection exist only in the native combo box, so they survive only if they
  // are carried over from the old window to the new one.
  SendMessage(combo->Handle(), CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"one"));
  SendMessage(combo->Handle(), CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"two"));
  SendMessage(combo->Handle(), CB_SETCURSEL, 1, 0);
  edit->HandleNeeded();
  // Set by message, past any property of the control, so recreating has to read the state back
  // from the old window.
  edit->Perform(EM_SETREADONLY, 1, 0);  // through the native procedure
  EXPECT_TRUE(GetWindowLong(edit->Handle(), GWL_STYLE) & ES_READONLY);
  HWND oldPanel = panel->Handle(), oldEdit = edit->Handle(), oldCombo = combo->Handle();
  gControlsLog.clear();
  panel->RecreateWnd();
  // The children's windows go before the panel's own, and the new ones come in the opposite order,
  // parent first, because a child window needs its parent's handle.
  EXPECT_EQ(gControlsLog, (Log{u"panel:CM_RECREATEWND", u"edit:WM_DESTROY", u"edit:WM_NCDESTROY", u"combo:WM_DESTROY",
                       u"combo:WM_NCDESTROY", u"panel:WM_DESTROY", u"panel:WM_NCDESTROY", u"panel:WM_CREATE",
                       u"edit:WM_CREATE", u"combo:WM_CREATE"}));
  // The control objects stay the same while their windows are replaced, so handles kept from
  // before are no longer valid.
  EXPECT_NE(panel->Handle(), oldPanel);
  EXPECT_NE(edit->Handle(), oldEdit);
  EXPECT_FALSE(IsWindow(oldCombo));
  EXPECT_EQ(edit->Text(), u"hello");
  EXPECT_TRUE(GetWindowLong(edit->Handle(), GWL_STYLE) & ES_READONLY);
  EXPECT_EQ(SendMessage(combo->Handle(), CB_GETCOUNT), 2);
  EXPECT_EQ(SendMessage(combo->Handle(), CB_GETCURSEL), 1);
  EXPECT_EQ(combo->Text(), u"two");
  // The windows keep the controls' z-order: the newest control on top.
  EXPECT_EQ(GetWindow(panel->Handle(), GW_CHILD), combo->Handle());
  EXPECT_EQ(GetWindow(combo->Handle(), GW_HWNDNEXT), edit->Handle());
  // Without a window the text lives in the control.
  panel->DestroyHandle();
  EXPECT_EQ(edit->Text(), u"hello");
  EXPECT_FALSE(edit->HandleAllocated());
}

TEST_F(Controls, EachSetterSendsItsNotifications) {
  struct Case {
    const char* what;
    std::function<void()> change;
    Log expected;
  };
  TFont bigger;
  bigger.SetSize(12);
  // The rows build on each other and cannot be reordered. "same text" needs the "abc" of the row
  // before it. "own color" cuts the edit off from the panel, so in the next row it is still told
  // of the parent's new color but sends no CM_COLORCHANGED of its own. No window exists here, so
  // no native messages mix in.
  const Case cases[] = {
      {"visible", [&] { edit->SetVisible(false); }, {u"edit:CM_VISIBLECHANGED"}},
      {"enabled", [&] { edit->SetEnabled(false); }, {u"edit:CM_ENABLEDCHANGED"}},
      {"text", [&] { edit->SetText(u"abc"); }, {u"edit:WM_SETTEXT", u"edit:CM_TEXTCHANGED"}},
      // The message's handling finds the text held (a masked edit compares it in its shape).
      {"same text", [&] { edit->SetText(u"abc"); }, {u"edit:WM_SETTEXT"}},
      {"cursor", [&] { edit->SetCursor(crHandPoint); }, {u"edit:CM_CURSORCHANGED"}},
      {"tab stop", [&] { edit->SetTabStop(false); }, {u"edit:CM_TABSTOPCHANGED"}},
      {"color",
       [&] { panel->SetColor(clWhite); },
       {u"panel:CM_COLORCHANGED", u"edit:CM_PARENTCOLORCHANGED", u"edit:CM_COLORCHANGED", u"combo:CM_PARENTCOLORCHANGED",
        u"combo:CM_COLORCHANGED", u"label:CM_PARENTCOLORCHANGED", u"label:CM_COLORCHANGED"}},
      {"own color", [&] { edit->SetColor(clBlack); }, {u"edit:CM_COLORCHANGED"}},
      {"parent color kept off", [&] { panel->SetColor(clBtnFace); },
       {u"panel:CM_COLORCHANGED", u"edit:CM_PARENTCOLORCHANGED", u"combo:CM_PARENTCOLORCHANGED",
        u"combo:CM_COLORCHANGED", u"label:CM_PARENTCOLORCHANGED", u"label:CM_COLORCHANGED"}},
      {"font",
       [&] { panel->Font()->Assign(&bigger); },
       {u"panel:CM_FONTCHANGED", u"edit:CM_PARENTFONTCHANGED", u"edit:CM_FONTCHANGED", u"combo:CM_PARENTFONTCHANGED",
        u"combo:CM_FONTCHANGED", u"label:CM_PARENTFONTCHANGED", u"label:CM_FONTCHANGED"}},
      {"show hint",
       [&] { panel->SetShowHint(true); },
       {u"panel:CM_SHOWHINTCHANGED", u"edit:CM_PARENTSHOWHINTCHANGED", u"edit:CM_SHOWHINTCHANGED",
        u"combo:CM_PARENTSHOWHINTCHANGED", u"combo:CM_SHOWHINTCHANGED", u"label:CM_PARENTSHOWHINTCHANGED",
        u"label:CM_SHOWHINTCHANGED"}},
      {"parent",
       [&] { label->SetParent(form); },
       {u"panel:CM_CONTROLCHANGE", u"panel:CM_CONTROLLISTCHANGING", u"panel:CM_CONTROLLISTCHANGE",
        u"form:CM_CONTROLLISTCHANGING", u"label:CM_PARENTCOLORCHANGED", u"label:CM_COLORCHANGED",
        u"label:CM_PARENTFONTCHANGED", u"label:CM_FONTCHANGED", u"label:CM_PARENTSHOWHINTCHANGED",
        u"label:CM_SHOWHINTCHANGED", u"form:CM_CONTROLCHANGE", u"form:CM_CONTROLLISTCHANGE"}},
  };
  for (const Case& c : cases) {
    gControlsLog.clear();
    c.change();
    EXPECT_EQ(gControlsLog, c.expected) << c.what;
  }
  // The panel's font of size 12 had reached edit and label alike. Moving the label to the form
  // gives it the form's 8, while the edit stays on the panel and keeps 12.
  EXPECT_EQ(label->Font()->Size(), 8);  // took the form's font
  EXPECT_EQ(edit->Font()->Size(), 12);
  // Unknown notifications and the data-link query answer 0.
  EXPECT_EQ(edit->Perform(CM_GETDATALINK), 0);
  EXPECT_EQ(edit->Perform(11022), 0);
}

TEST_F(Controls, SettersReachTheWindowOnceItExists) {
  // Makes the window first; the log is cleared afterwards so that the creation messages do not
  // count.
  HWND h = edit->Handle();
  gControlsLog.clear();
  edit->SetBounds(5, 6, 70, 20);
  TRect rc;
  // The rectangle is in screen coordinates, so only its width is compared with the bounds that
  // were set.
  GetWindowRect(h, &rc);
  EXPECT_EQ(rc.Width(), 70);
  edit->SetVisible(false);
  EXPECT_FALSE(IsWindowVisible(h));
  edit->SetEnabled(false);
  EXPECT_FALSE(IsWindowEnabled(h));
  // Disabled, the window first ends what it is in the middle of.
  EXPECT_EQ(gControlsLog, (Log{u"edit:CM_VISIBLECHANGED", u"edit:CM_ENABLEDCHANGED", u"edit:" + MessageName(WM_CANCELMODE),
                               u"edit:WM_ENABLE"}));
  // A move of the window itself comes back into the control.
  SetWindowPos(h, 0, 1, 2, 30, 40, SWP_NOZORDER);
  EXPECT_EQ(edit->BoundsRect(), Bounds(1, 2, 30, 40));
}

TEST_F(Controls, AlignRequestsWaitForTheOutermostEnableAlign) {
  form->Handle();
  // The count before the changes. The checks compare against it, since creating the windows may
  // have aligned the panel already.
  Integer before = panel->AlignCount();
  // Two calls make two levels, so the first EnableAlign brings the level to 1 and still aligns
  // nothing. The second brings it to 0, and the three changes in between cost a single pass.
  panel->DisableAlign();
  panel->DisableAlign();
  edit->SetAlign(alTop);
  combo->SetAlign(alClient);
  edit->SetHeight(30);
  panel->EnableAlign();
  EXPECT_EQ(panel->AlignCount(), before);
  EXPECT_EQ(panel->AlignLevel(), 1);
  panel->EnableAlign();
  EXPECT_EQ(panel->AlignCount(), before + 1);
  panel->SetBounds(0, 0, 200, 100);
  // The edit keeps its height of 30 at the top and takes the full width; the combo box gets the
  // remaining 100 - 30 = 70 below it.
  EXPECT_EQ(edit->BoundsRect(), Bounds(0, 0, 200, 30));
  EXPECT_EQ(combo->BoundsRect(), Bounds(0, 30, 200, 70));
  // Without a bracket each change realigns at once.
  before = panel->AlignCount();
  edit->SetHeight(20);
  EXPECT_EQ(panel->AlignCount(), before + 1);
  EXPECT_EQ(combo->Top(), 20);
}

TEST_F(Controls, MessagePathWindowProcHooksPerformAndBroadcast) {
  // A subclasser replaces WindowProc and passes on what it does not take.
  struct THook {
    TWndMethod old;
    Log seen;
    void Proc(TMessage& m) {
      seen.push_back(MessageName(m.Msg));
      if (m.Msg == WM_USER) {
        m.Result = 5;
        return;
      }
      old(m);
    }
  } hook;
  // The old procedure has to be saved before the hook goes in, or the hook would hand messages on
  // to itself.
  hook.old = edit->WindowProc();
  edit->SetWindowProc(TWndMethod(&hook, &THook::Proc));
  EXPECT_EQ(edit->Perform(WM_USER), 5);
  edit->SetCursor(crIBeam);
  // The hook sees both messages, but the edit's own log holds just the cursor change, because
  // WM_USER was answered in the hook and never passed on.
  EXPECT_EQ(hook.seen, (Log{u"WM_USER+0", u"CM_CURSORCHANGED"}));
  EXPECT_EQ(gControlsLog, Log{u"edit:CM_CURSORCHANGED"});
  // Posted messages take the same path from the window procedure.
  edit->HandleNeeded();
  // Works off what creating the window has queued, so the last entry seen afterwards is the posted
  // message.
  PumpUntilIdle();
  PostMessage(edit->Handle(), WM_USER);
  PumpUntilIdle();
  EXPECT_EQ(hook.seen.back(), u"WM_USER+0");
  // The hook is a local of this test, while the edit lives until TearDown and still gets messages
  // there.
  edit->SetWindowProc(hook.old);
  // Broadcast stops at the first child that answers.
  TMessage m{WM_USER + 9, 0, 0, 0};
  gControlsLog.clear();
  panel->Broadcast(m);
  // None of the three children answers this message, so it reaches them all, in the order they
  // were added, and the panel does not log it itself.
  EXPECT_EQ(gControlsLog, (Log{u"edit:WM_USER+9", u"combo:WM_USER+9", u"label:WM_USER+9"}));
}

TEST_F(Controls, OwnershipTeardownAndAControlFreedByItsOwnHandler) {
  TLabelCtl::RegisterMessages();
  form->Handle();
  edit->Handle();
  // The label frees itself from its handler; the parent and the owner forget it.
  label->Perform(WM_USER + 7);
  EXPECT_EQ(panel->ControlCount(), 2);
  EXPECT_EQ(form->FindComponent(u"label"), nullptr);
  // A windowed control freed from its window's handler, through the queue.
  TEditCtl* doomed = Make<TEditCtl>(form, panel, u"doomed");
  doomed->SetWindowProc(TWndMethod(doomed, &TEditCtl::WndProc));
  // Frees its control from within that control's window procedure. It returns at once afterwards,
  // since the old procedure is bound to the freed object.
  struct TKiller {
    TEditCtl* target;
    TWndMethod old;
    void Proc(TMessage& m) {
      if (m.Msg == WM_USER + 8) {
        FreeObj(target);
        return;
      }
      old(m);
    }
  } killer{doomed, doomed->WindowProc()};
  doomed->SetWindowProc(TWndMethod(&killer, &TKiller::Proc));
  // The window is made after the hook is in place, so messages for this handle run through the
  // hook.
  HWND h = doomed->Handle();
  PostMessage(h, WM_USER + 8);
  PostMessage(h, WM_USER + 9);  // arrives at a stale handle: dropped
  PumpUntilIdle();
  EXPECT_FALSE(IsWindow(h));
  EXPECT_EQ(panel->ControlCount(), 2);
  // Freeing the owner destroys the windows (children first for WM_NCDESTROY) and the controls.
  gControlsLog.clear();
  // Combo box and label do not appear in the log: the combo box never had its handle asked for,
  // and the label is already gone.
  FreeObj(form);
  // Keeps TearDown from freeing the form a second time.
  form = nullptr;
  EXPECT_EQ(gControlsLog, (Log{u"edit:WM_DESTROY", u"edit:WM_NCDESTROY", u"panel:WM_DESTROY",
                       u"panel:WM_NCDESTROY", u"form:WM_DESTROY", u"form:WM_NCDESTROY"}))
      << "log";
  // The registration belongs to the class and would outlast this test.
  UnregisterMessageHandlers(TLabelCtl::StaticClass());
}

TEST_F(Controls, PropertiesAndControlsFoundByName) {
  TClass cls = edit->ClassType();
  // Property names are found in any case: "caption" in small letters finds the caption, and
  // writing it changes the control's text.
  const TPropInfo* caption = GetPropInfo(cls, u"caption");
  ASSERT_NE(caption, nullptr);
  SetStrProp(edit, caption, u"by name");
  EXPECT_EQ(edit->Text(), u"by name");
  // The property was looked up in the edit's class but is applied to the combo box, which works
  // because Align comes from a base class they share.
  SetEnumProp(combo, GetPropInfo(cls, u"Align"), u"alClient");
  EXPECT_EQ(combo->Align(), alClient);
  SetSetProp(edit, GetPropInfo(cls, u"Anchors"), u"[akLeft,akRight]");
  // A set is stored with one bit for each element, the bit number being the element's value.
  EXPECT_EQ(edit->Anchors(), (1 << akLeft) | (1 << akRight));
  EXPECT_EQ(GetOrdProp(edit, GetPropInfo(cls, u"TabOrder")), 0);
  // Moving the edit to place 1 pushes the combo box forward to 0, so the order stays without gaps.
  SetOrdProp(edit, GetPropInfo(cls, u"TabOrder"), 1);
  EXPECT_EQ(combo->TabOrder(), 0);
  EXPECT_EQ(GetStrProp(edit, GetPropInfo(cls, u"Name")), u"edit");
  EXPECT_NE(GetPropInfo(cls, u"OnClick"), nullptr);
  EXPECT_EQ(GetPropInfo(TGraphicControl::StaticClass(), u"TabOrder"), nullptr);
  const TPropInfo* fontProp = GetPropInfo(cls, u"Font");
  // An object property is read as an integer that holds the pointer, hence the casts back.
  auto* font = reinterpret_cast<TFont*>(static_cast<NativeInt>(GetOrdProp(edit, fontProp)));
  EXPECT_EQ(font, edit->Font());
  // By name through the owner and the parent, and by exact class.
  EXPECT_EQ(form->FindComponent(u"COMBO"), combo);
  EXPECT_EQ(panel->FindChildControl(u"Edit"), edit);
  // The search covers only direct children: the edit belongs to the form as owner but sits on the
  // panel.
  EXPECT_EQ(form->FindChildControl(u"edit"), nullptr);
  // Counts objects whose class is exactly TEditCtl; a comparison of the class itself leaves out
  // derived classes.
  int exactWin = 0;
  for (Integer i = 0; i < form->ComponentCount(); ++i)
    if (form->Components(i)->ClassType() == TEditCtl::StaticClass()) ++exactWin;
  EXPECT_EQ(exactWin, 1);
  // Names stay unique per owner, and a loop of parents is refused.
  EXPECT_THROW(combo->SetName(u"EDIT"), EComponentError);
  EXPECT_THROW(panel->SetParent(panel), EInvalidOperation);
  TPanelCtl* inner = Make<TPanelCtl>(form, panel, u"inner");
  // Here the loop would run over a child: inner lies on the panel, so the panel cannot go into
  // inner. The check after it shows that the refused calls left the old parent in place.
  EXPECT_THROW(panel->SetParent(inner), EInvalidOperation);
  EXPECT_EQ(panel->Parent(), form);
  // The streaming hooks: a control's parent component is its parent; only a windowed
  // control can take it, and a plain component has none.
  TComponent plain;
  EXPECT_FALSE(plain.HasParent());
  EXPECT_EQ(plain.GetParentComponent(), nullptr);
  EXPECT_TRUE(edit->HasParent());
  EXPECT_EQ(edit->GetParentComponent(), panel);
  static_cast<TComponent*>(edit)->SetParentComponent(inner);
  EXPECT_EQ(edit->Parent(), inner);
  // A component that is no windowed control is passed over without an exception, and the edit
  // stays where it was.
  static_cast<TComponent*>(edit)->SetParentComponent(&plain);
  EXPECT_EQ(edit->Parent(), inner);
  static_cast<TComponent*>(edit)->SetParentComponent(panel);
  EXPECT_EQ(edit->Parent(), panel);
}

}  // namespace
