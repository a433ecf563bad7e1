// A small form built in code and shown modally: on a desktop it waits for the user; on the
// headless backend a script (PELLAM_GUI_SCRIPT) drives it, and without one it fails at once.
#include <cstdio>
#include <string_view>

#include "sys/data/DataUnits.h"
#include "sys/os/OsUnits.h"
#include "sys/system/Exceptions.h"
#include "sys/system/Strings.h"
#include "sys/system/UnitInit.h"
#include "sys/vcl/VclUnits.h"
#include "sys/vcl/ctl/ComCtrls.h"
#include "sys/vcl/ctl/Dialogs.h"
#include "sys/vcl/ctl/Input.h"
#include "sys/vcl/ctl/ExtCtrls.h"
#include "sys/vcl/ctl/Forms.h"
#include "sys/vcl/ctl/StdCtrlsLists.h"

// fontconfig keeps its font patterns behind offset-encoded pointers, which the leak checker
// of sanitised builds cannot follow.
extern "C" __attribute__((visibility("default"))) const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n";
}

namespace {

// Creates a control with the parent as its owner too, so freeing the form frees the whole tree.
// The bounds are relative to that parent.
template <class T>
T* Put(TWinControl* parent, const String& name, Integer left, Integer top, Integer width, Integer height) {
  auto* c = New<T>(parent);
  c->SetName(name);
  c->SetBounds(left, top, width, height);
  c->SetParent(parent);
  return c;
}

void Print(const String& name, const String& value) {
  std::printf("%s=%s\n", StringToUTF8(name).c_str(), StringToUTF8(value).c_str());
}

// Returns 0 for OK and 1 for any other way of closing the form. An exception passes through to
// main, which then exits with 2.
int Run(const char* message) {
  // A plain message box first, when asked for one.
  if (message) Print(u"message", IntToStr(MessageBoxW(0, UTF8ToString(message), u"Zpráva", MB_OKCANCEL | MB_ICONASTERISK)));
  // The form has no owner, so it is freed by hand at the end.
  auto* form = New<TForm>(nullptr);
  form->SetName(u"DemoForm");
  form->SetCaption(u"Demo");
  form->SetBounds(100, 100, 420, 420);
  Put<TLabel>(form, u"NameLabel", 10, 12, 80, 17)->SetCaption(u"Name:");
  auto* edit = Put<TEdit>(form, u"NameEdit", 100, 10, 200, 23);
  edit->SetMaxLength(20);
  auto* check = Put<TCheckBox>(form, u"ActiveCheck", 10, 40, 200, 19);
  check->SetCaption(u"Active");
  auto* radio = Put<TRadioGroup>(form, u"ModeGroup", 10, 65, 190, 90);
  radio->SetCaption(u"Mode");
  for (const Char* s : {u"Online", u"Offline", u"Test"}) radio->Items()->Add(s);
  // Set after the items are added, because an index needs an existing item to select.
  radio->SetItemIndex(0);
  auto* combo = Put<TComboBox>(form, u"BankCombo", 210, 65, 190, 23);
  // This style allows no free typing, so the text read later is one of the listed banks or empty.
  combo->SetStyle(csDropDownList);
  for (const Char* s : {u"First bank", u"Second bank", u"Third bank"}) combo->Items()->Add(s);
  auto* list = Put<TListBox>(form, u"AccountList", 210, 95, 190, 60);
  for (const Char* s : {u"Current", u"Savings", u"Deposit"}) list->Items()->Add(s);
  auto* tabs = Put<TTabStrip>(form, u"PageTabs", 10, 165, 390, 150);
  tabs->AddTab(u"General");
  tabs->AddTab(u"Advanced");
  auto* panel = Put<TPanel>(form, u"ButtonPanel", 0, 0, 420, 41);
  // Alignment docks the panel to the bottom edge at the form's full width, so of the bounds given
  // above only the height of 41 matters.
  panel->SetAlign(alBottom);
  panel->SetCaption(u"");
  auto* ok = Put<TButton>(panel, u"OkButton", 230, 8, 80, 25);
  ok->SetCaption(u"OK");
  ok->SetDefault(true);
  // A button with a modal result closes the form and makes ShowModal return that value.
  ok->SetModalResult(mrOk);
  auto* cancel = Put<TButton>(panel, u"CancelButton", 320, 8, 80, 25);
  cancel->SetCaption(u"Cancel");
  cancel->SetCancel(true);
  cancel->SetModalResult(mrCancel);

  // Closing a modal form only hides it, so the controls can still be read until FreeObj below.
  const TModalResult result = form->ShowModal();
  Print(u"result", result == mrOk ? u"ok" : u"cancel");
  Print(u"name", edit->Text());
  Print(u"active", check->Checked() ? u"yes" : u"no");
  // The index is -1 when nothing is selected. The test prints an empty value then, instead of
  // asking the list for an item it does not have.
  Print(u"mode", radio->ItemIndex() >= 0 ? radio->Items()->Strings(radio->ItemIndex()) : u"");
  Print(u"bank", combo->Text());
  Print(u"account", list->ItemIndex() >= 0 ? list->Items()->Strings(list->ItemIndex()) : u"");
  Print(u"tab", tabs->TabIndex() >= 0 ? tabs->Tab(tabs->TabIndex()) : u"");
  FreeObj(form);
  return result == mrOk ? 0 : 1;
}

}  // namespace

// Usage: gui-demo [--message TEXT]
int main(int argc, char** argv) {
  // The count is tested first, so argv[1] and argv[2] exist when they are read. A lone --message
  // without text shows no box.
  const char* message = argc > 2 && std::string_view(argv[1]) == "--message" ? argv[2] : nullptr;
  TUnitRunner units;
  // Stays 2 when starting the units or running the form throws, which sets a failure apart from
  // the 0 and 1 of Run.
  int code = 2;
  try {
    for (auto list : {SysSystemUnits(), SysOsUnits(), SysDataUnits(), SysVclUnits()}) units.Initialize(list);
    code = Run(message);
  } catch (const Exception& e) {
    std::fprintf(stderr, "gui-demo: %s\n", StringToUTF8(e.Message()).c_str());
  }
  // Reached after a caught Exception as well, so units that were started before a failure are also
  // closed down.
  units.Finalize();
  return code;
}
