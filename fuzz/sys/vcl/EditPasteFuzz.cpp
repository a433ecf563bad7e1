// Clipboard text from another owner (any UTF-16 units) pasted into a plain, a multi-line and
// a masked edit whose mask comes from the same bytes: the paste stops at the first NUL, a
// single-line edit keeps no line break, the limit holds and a masked edit keeps its shape.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "common/FuzzTarget.h"
#include "sys/os/OsUnits.h"
#include "sys/system/Exceptions.h"
#include "sys/vcl/VclUnits.h"
#include "sys/vcl/backend/GuiBackend.h"
#include "sys/vcl/ctl/Mask.h"

namespace {
void EditPasteCheck(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "edit paste check failed: %s\n", what);
  std::abort();
}

bool EditPasteInit() {
  InitializeUnitsForProcess({SysSystemUnits(), SysOsUnits(), SysVclUnits()});
  SetGuiBackend(CreateHeadlessBackend());
  // Message times from a clock that stands still: the real one would steer the runs.
  static TVirtualClock clock;
  static TFixedTextMeasurer measurer;  // widths by hand: no font library in the loop
  SetTextMeasurer(&measurer);
  return true;
}
}  // namespace

PM_FUZZ_TARGET(fuzz_edit_paste) {
  static bool ready = EditPasteInit();
  (void)ready;
  if (size < 1) return 0;
  const uint8_t flags = data[0];
  // The rest as UTF-16 units: the mask up to the first U+0001, then the clipboard text.
  String units;
  for (size_t i = 1; i + 1 < size; i += 2) units += static_cast<Char>(data[i] | (data[i + 1] << 8));
  const size_t split = units.find(u'\x01');
  const String mask = split == String::npos ? String() : units.substr(0, std::min<size_t>(split, 64));
  const String clip = split == String::npos ? units : units.substr(split + 1);
  GuiBackend().SetClipboardText(clip);

  TOwned<TForm> form = NewOwned<TForm>();
  auto* edit = New<TEdit>(form.get());
  edit->SetParent(form.get());
  edit->SetMaxLength(flags & 0x0F);
  auto* memo = New<TMemo>(form.get());
  memo->SetParent(form.get());
  memo->SetWordWrap(flags & 0x10);
  auto* masked = New<TMaskEdit>(form.get());
  masked->SetParent(form.get());
  masked->SetEditMask(mask);
  const String maskedBefore = masked->EditText();

  for (TCustomEdit* e : {static_cast<TCustomEdit*>(edit), static_cast<TCustomEdit*>(memo),
                         static_cast<TCustomEdit*>(masked)}) {
    e->HandleNeeded();
    e->PasteFromClipboard();
    e->SelectAll();
    e->PasteFromClipboard();
    e->Undo();
    const String text = e->Text();
    EditPasteCheck(text.find(u'\0') == String::npos, "a NUL got in");
    (void)memo->Lines()->Count();
  }
  const String single = edit->Text();
  EditPasteCheck(single.find_first_of(u"\r\n") == String::npos, "a line break in a single-line edit");
  EditPasteCheck((flags & 0x0F) == 0 || single.size() <= (flags & 0x0Fu), "the limit was passed");
  if (masked->IsMasked()) {
    EditPasteCheck(masked->EditText().size() == maskedBefore.size(), "the masked text changed its length");
    try {
      masked->ValidateEdit();
    } catch (const EDBEditError&) {
    }
  }
  return 0;
}
