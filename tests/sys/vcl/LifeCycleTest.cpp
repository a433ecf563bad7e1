// How forms and controls go when their making fails or when they are freed off their window's
// thread: whole, and with the error reaching the caller.
#include <atomic>
#include <functional>
#include <thread>

#include "FormsFixture.h"
#include "sys/vcl/ctl/ExtCtrls.h"
#include "sys/vcl/ctl/StdCtrls.h"
#include "sys/vcl/ctl/StdCtrlsLists.h"

namespace {

std::vector<String> gGone;

class TGoneEdit : public TEdit {
 public:
  explicit TGoneEdit(TComponent* owner) : TEdit(owner) {}
  ~TGoneEdit() override { gGone.push_back(Name()); }
};

class TGonePanel : public TPanel {
 public:
  explicit TGonePanel(TComponent* owner) : TPanel(owner) {}
  ~TGonePanel() override { gGone.push_back(Name()); }
};

// A form made with its controls whose OnCreate shows it, then fails.
class TFailingCreateForm : public TForm {
 public:
  TFailingCreateForm() {
    SetName(u"Failing");
    auto* panel = New<TGonePanel>(this);
    panel->SetName(u"panel");
    panel->SetParent(this);
    auto* edit = New<TGoneEdit>(this);
    edit->SetName(u"edit");
    edit->SetParent(panel);
    OnCreate = TNotifyEvent(this, &TFailingCreateForm::FormCreate);
    OnDestroy = TNotifyEvent(this, &TFailingCreateForm::FormDestroy);
  }

 private:
  void FormCreate(TObject*) {
    Show();
    throw EAbort();
  }
  void FormDestroy(TObject*) { gGone.push_back(u"OnDestroy"); }
};

class LifeCycle : public FormsFixture {
 protected:
  void SetUp() override {
    FormsFixture::SetUp();
    gGone.clear();
  }
};

TEST_F(LifeCycle, AFormWhoseOnCreateFailsLeavesTheScreenAndFreesItsControls) {
  NewForm(u"Other")->Show();
  const Integer forms = Screen()->FormCount();
  EXPECT_THROW(New<TFailingCreateForm>(), EAbort);
  EXPECT_EQ(Screen()->FormCount(), forms);
  for (TCustomForm* f : Screen()->FormList()) EXPECT_EQ(f->Name(), u"Other");
  EXPECT_EQ(gGone, (std::vector<String>{u"OnDestroy", u"edit", u"panel"}));
  // Its windows went with it (the fixture counts them at the end).
}

TEST_F(LifeCycle, ListControlsFreedOffTheirWindowsThreadPassTheRefusalOnAsAnEditDoes) {
  TLogForm* form = NewForm(u"Host");
  form->Show();
  struct TCase {
    const char* name;
    std::function<TWinControl*()> make;
  } cases[] = {
      {"edit", [form] { return New<TEdit>(form); }},
      {"combo box", [form] { return New<TComboBox>(form); }},
      {"list box", [form] { return New<TListBox>(form); }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TWinControl* control = c.make();
    control->SetParent(form);
    if (auto* list = dynamic_cast<TCustomListControl*>(control)) list->Items()->Add(u"one");
    const HWND wnd = control->Handle();
    PumpUntilIdle();
    String refused;
    std::atomic<bool> done{false};
    std::thread worker([&] {
      try {
        FreeObj(control);
      } catch (const EInvalidOperation& e) {
        refused = e.Message();
      }
      ReleaseThreadMessageQueue();
      done = true;
    });
    // The main thread serves what the worker sends to the window meanwhile, and only that: a
    // paint dispatched while the worker frees the control would race with it.
    EXPECT_TRUE(WaitUntil([&] {
      MSG none;
      PeekMessage(&none, 0, WM_APP, WM_APP, PM_NOREMOVE);
      return done.load();
    }));
    worker.join();
    EXPECT_EQ(refused, u"Windows can be created and destroyed on the main thread only");
    EXPECT_EQ(form->ControlCount(), 0);
    EXPECT_EQ(form->ComponentCount(), 0);
    // The window is left to its own thread, cut off from the control, with its native parts.
    ASSERT_TRUE(IsWindow(wnd));
    DestroyWindow(wnd);
    PumpUntilIdle();
    EXPECT_EQ(WindowCount(), windowsBefore + 1) << "the form's alone";
  }
}

}  // namespace
