// The GUI test driver: finds controls, acts through the real input path (the router, the
// queue, the key path), reads values and records, and answers modal forms from a queue of
// expectations. Lives in the library so that the module's end-to-end runs can use it.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <vector>

#include "sys/vcl/ctl/Forms.h"

PM_DECLARE_EXCEPTION(EGuiDriverError, Exception, u"")

// Paints the control as it shows (a windowed control through its window's paint cycle,
// frame included) and writes it as <name>.png under <build>/test-artifacts/ (the build
// folder from PM_BINARY_DIR, else the current folder). Characters other than letters,
// digits, '-', '_' and '.' in the name become '_', so the file stays in that folder.
// Returns the file's path.
String Snapshot(TControl* control, const String& name);

class TGuiDriver {
 public:
  using TModalScript = std::function<void(TGuiDriver& driver, TCustomForm* form)>;
  using TAdapter = std::function<void(TControl* control, const String& value)>;

  // Installs itself as the modal loops' driver (one at a time; the previous comes back).
  TGuiDriver();
  ~TGuiDriver();
  TGuiDriver(const TGuiDriver&) = delete;
  TGuiDriver& operator=(const TGuiDriver&) = delete;

  // --- Find ---
  // "Form.panel.edit": a form of the screen by name, then child controls (or owned
  // components) by name; null when a part is missing.
  TControl* Find(const String& path) const;
  // As Find, but raises EGuiDriverError naming the path.
  TControl* Need(const String& path) const;
  TControl* FindByCaption(const String& caption, TWinControl* root = nullptr) const;
  TControl* FindByClass(const String& className, TWinControl* root = nullptr) const;
  TWinControl* FocusedControl() const;

  // --- Act (each pumps until idle afterwards) ---
  void MouseMove(TControl* control, TPoint client);
  void MouseDown(TControl* control, TPoint client, TMouseButton button = mbLeft);
  void MouseUp(TControl* control, TPoint client, TMouseButton button = mbLeft);
  // Move, down and up at the centre.
  void Click(TControl* control);
  void Click(const String& path) { Click(Need(path)); }
  void DoubleClick(TControl* control);
  // Presses at one control's client point, moves past the drag threshold and on to the other
  // control's point with the button down, and releases there.
  void Drag(TControl* from, TPoint fromClient, TControl* to, TPoint toClient);
  // Turns the wheel over the control (WHEEL_DELTA a notch); it goes to the focused window.
  void Wheel(TControl* control, Integer delta);
  // One WM_CHAR per UTF-16 unit to the focused window.
  void TypeText(const String& text);
  // The modifiers go down first and up last; the key's character (Enter, Esc, Tab,
  // Backspace) follows from the application's translation, or comes as `text` with the
  // key-down, as the keyboard gives a letter's. `modifiers` go with the key as the platform
  // tells them (kKeyCtrlAltGr: Ctrl with AltGr).
  void PressKey(Word vk, TShiftState shift = 0, const String& text = String(), Cardinal modifiers = 0);
  // Adapters per class name (the control classes bring theirs); Check falls back to a
  // published "Checked" property.
  static void RegisterChooseAdapter(const String& className, TAdapter adapter);
  static void RegisterCheckAdapter(const String& className, TAdapter adapter);
  void Choose(TControl* control, const String& value);
  void Check(TControl* control, bool checked);
  // A mouse message at a screen point, to whatever window is there.
  void MouseAt(TPoint screen, UINT msg);
  // A click on the button of the form's caption that answers `hit` to WM_NCHITTEST
  // (HTMAXBUTTON for maximize and restore, HTMINBUTTON, HTCLOSE); raises EGuiDriverError
  // when the caption has none. CaptionButtonAt tells where the button is on the screen.
  void ClickCaptionButton(TCustomForm* form, LRESULT hit);
  static TPoint CaptionButtonAt(TCustomForm* form, LRESULT hit);
  // --- Menus and hints ---
  // Right click on the control (the context menu comes up through the input path).
  void OpenContextMenu(TControl* control, TPoint client);
  // A click on the form's menu bar item with that caption ("&" ignored): its menu drops.
  void OpenMainMenu(TCustomForm* form, const String& caption);
  // Walks the open menu by captions from its top level ("Open|URL"), pointing at each
  // item and clicking the last one; raises EGuiDriverError naming the first part that does
  // not show or is disabled.
  void ChooseMenu(const String& captionPath);
  // OpenMainMenu on the path's first part, then ChooseMenu on the rest.
  void ChooseMainMenu(TCustomForm* form, const String& captionPath);
  // The hint showing now ("" when none).
  String ShownHint() const;
  void AdvanceTime(Cardinal ms);
  // Dispatches what is pending (bounded: never hangs); returns the count.
  int PumpUntilIdle();

  // --- Read ---
  // A published property as text.
  String Value(TControl* control, const String& prop) const;
  TRect ScreenBounds(TControl* control) const;
  Integer Beeps() const;
  std::vector<TApplication::THelpRecord> HelpRequests() const;
  const std::vector<String>& Snapshots() const { return fSnapshots; }
  // Records the request and writes the form's picture (see the free Snapshot).
  void Snapshot(TCustomForm* form, const String& name);

  // --- Modal forms ---
  // The next modal form must match (name, caption or class name); the script runs inside
  // its loop. Nested modals meet the following expectations.
  void ExpectModal(const String& match, TModalScript script);
  Integer PendingExpectations() const { return static_cast<Integer>(fExpectations.size()); }
  // An unmatched modal form (closed with mrCancel) or an unmet expectation (at the end).
  const std::vector<String>& Failures() const { return fFailures; }
  void Fail(const String& text);
  // Checks what is left: unmet expectations become failures.
  void Finish();
  std::function<void(const String&)> OnFailure;

 private:
  bool ModalStarted(TCustomForm* form);
  TPoint ToScreen(TControl* control, TPoint client) const;
  HWND TopLevelOf(TControl* control) const;
  void Mouse(TControl* control, UINT msg, TPoint client, Cardinal keys);
  struct TExpectation {
    String Match;
    TModalScript Script;
  };
  std::deque<TExpectation> fExpectations;
  std::vector<TCustomForm*> fModalStack;  // forms whose scripts run
  std::vector<String> fFailures;
  std::vector<String> fSnapshots;
  TModalDriverHook fPreviousHook;
  bool fFinished = false;
};
