/*
 * Sets up and clears the surroundings of form and input tests: the test controls' message
 * handlers, an empty log, a default watch list and a driver that turns its failures into test
 * failures. gLog and gWatch are shared by the controls' window procedures and the tests, so SetUp
 * resets both before a case runs. TearDown drops the driver first, then frees the forms still
 * listed on the screen.
 */
#include "FormsFixture.h"

#include <cairo.h>

#include "Golden.h"
#include "sys/system/MessageMap.h"

std::vector<String> gLog;
std::set<UINT> gWatch;

PM_CLASS_IMPL(TLogForm)
PM_CLASS_IMPL(TTestEdit)
PM_CLASS_IMPL(TTestPanel)
PM_CLASS_IMPL(TTestButton)
PM_CLASS_IMPL(TTestGraphic)

void TTestEdit::RegisterMessages() {
  RegisterMessageHandlers(StaticClass(), {PM_MESSAGE(WM_GETDLGCODE, TTestEdit::WMGetDlgCode)});
}

void TTestButton::CMDialogKey(TMessage& msg) {
  // A held modifier, a disabled button or another key falls through to the inherited handler,
  // which leaves the key open to others.
  if (((msg.WParam == VK_RETURN && Default) || (msg.WParam == VK_ESCAPE && Cancel)) &&
      KeyDataToShiftState(msg.LParam) == 0 && CanFocus()) {
    Click();
    msg.Result = 1;
    return;
  }
  VCL_INHERITED(msg);
}

void TTestButton::RegisterMessages() {
  RegisterMessageHandlers(StaticClass(), {PM_MESSAGE(CM_DIALOGKEY, TTestButton::CMDialogKey)});
}

void RegisterTestControls() {
  static bool done = [] {
    TTestEdit::RegisterMessages();
    TTestButton::RegisterMessages();
    return true;
  }();
  (void)done;
}

void FormsFixture::SetUp() {
  RegisterTestControls();
  Application()->Handle();  // the hidden window lives for the process
  GuiFixture::SetUp();
  ResetInputState();
  gLog.clear();
  gWatch = {WM_SETFOCUS, WM_KILLFOCUS, CM_ENTER, CM_EXIT, CM_FOCUSCHANGED, CM_DIALOGKEY, CM_DIALOGCHAR,
            WM_KEYDOWN, WM_CHAR, CM_CHILDKEY};
  Application()->ExceptionLog.clear();
  Application()->HelpLog.clear();
  driver = std::make_unique<TGuiDriver>();
  driver->OnFailure = [](const String& text) { ADD_FAILURE() << StringToUTF8(text); };
}

void FormsFixture::TearDown() {
  driver.reset();
  // Freeing a form takes it off FormList, so the loop walks a copy.
  for (TCustomForm* f : std::vector<TCustomForm*>(Screen()->FormList())) FreeObj(f);
  ResetInputState();
  EXPECT_TRUE(Application()->ExceptionLog.empty()) << StringToUTF8(Application()->ExceptionLog.front());
  GuiFixture::TearDown();
}

TLogForm* FormsFixture::NewForm(const String& name) {
  TLogForm* f = New<TLogForm>();
  f->SetName(name);
  f->SetBounds(100, 100, 400, 300);
  f->SetPosition(poDesigned);
  return f;
}

COLORREF SnapshotPixel(TControl* c, const String& name, TPoint client) {
  const std::string path = StringToUTF8(Snapshot(c, name));
  cairo_surface_t* s = cairo_image_surface_create_from_png(path.c_str());
  // Takes the frame as equally wide on each side: width 80 and client width 76 give 2.
  const Integer frame = (c->Width() - c->ClientWidth()) / 2;
  const COLORREF color = PixelOf(s, client.X + frame, client.Y + frame);
  cairo_surface_destroy(s);
  return color;
}

TKeyPresses Repeated(TKeyPresses keys, Word key, int n) {
  keys.insert(keys.end(), static_cast<size_t>(n), {key, 0});
  return keys;
}
