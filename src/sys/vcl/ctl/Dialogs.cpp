#include "sys/vcl/ctl/Dialogs.h"

#include "sys/vcl/ctl/StdCtrls.h"

std::vector<Integer> MessageBoxButtons(UINT flags) {
  switch (flags & 0xF) {
    case MB_OKCANCEL: return {IDOK, IDCANCEL};
    case MB_ABORTRETRYIGNORE: return {IDABORT, IDRETRY, IDIGNORE};
    case MB_YESNOCANCEL: return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO: return {IDYES, IDNO};
    case MB_RETRYCANCEL: return {IDRETRY, IDCANCEL};
    default: return {IDOK};
  }
}

Integer MessageBoxDefaultButton(UINT flags) {
  std::vector<Integer> buttons = MessageBoxButtons(flags);
  size_t index = (flags & 0xF00) >> 8;
  return index < buttons.size() ? buttons[index] : buttons[0];
}

Integer MessageBoxCancelButton(UINT flags) {
  std::vector<Integer> buttons = MessageBoxButtons(flags);
  for (Integer id : buttons)
    if (id == IDCANCEL) return id;
  return buttons.size() == 1 ? buttons[0] : 0;
}

namespace {
const Char* StandardCaption(Integer id) {
  switch (id) {
    case IDOK: return u"OK";
    case IDCANCEL: return u"Storno";
    case IDABORT: return u"Přerušit";
    case IDRETRY: return u"Opakovat";
    case IDIGNORE: return u"Ignorovat";
    case IDYES: return u"Ano";
    default: return u"Ne";
  }
}

TFormDialogProvider gFormProvider;
ICommonDialogProvider* gProvider = &gFormProvider;
}  // namespace

Integer TFormDialogProvider::MessageBox(const TMessageBoxRequest& request) {
  auto* formPtr = New<TForm>(nullptr);
  struct TFree {
    TForm* f;
    ~TFree() { FreeObj(f); }
  } freeForm{formPtr};
  struct {
    TForm* p;
    TForm* get() const { return p; }
    TForm* operator->() const { return p; }
  } form{formPtr};
  form->SetName(u"MessageBox");
  form->SetCaption(request.Caption);
  form->SetBorderStyle(bsDialog);
  form->SetPosition(poScreenCenter);
  auto* text = New<TLabel>(form.get());
  text->SetParent(form.get());
  text->SetName(u"Text");
  text->SetBounds(16, 16, 360, 40);
  text->SetCaption(request.Text);
  const std::vector<Integer> ids = MessageBoxButtons(request.Flags);
  const Integer def = MessageBoxDefaultButton(request.Flags), cancel = MessageBoxCancelButton(request.Flags);
  Integer left = 16;
  for (Integer id : ids) {
    auto* b = New<TButton>(form.get());
    b->SetParent(form.get());
    b->SetName(u"Button" + IntToStr(id));
    auto it = request.ButtonCaptions.find(id);
    b->SetCaption(it != request.ButtonCaptions.end() ? it->second : String(StandardCaption(id)));
    b->SetBounds(left, 72, 75, 23);
    b->SetModalResult(id);
    b->SetDefault(id == def);
    b->SetCancel(id == cancel);
    left += 83;
  }
  form->SetClientSize(left < 392 ? 392 : left + 8, 108);
  TModalResult r = form->ShowModal();
  return r == mrNone ? (cancel ? cancel : def) : r;
}

Integer TRecordingDialogProvider::MessageBox(const TMessageBoxRequest& request) {
  Requests.push_back(request);
  if (OnShow) OnShow(request);
  if (Answers.empty()) return MessageBoxDefaultButton(request.Flags);
  Integer a = Answers.front();
  Answers.pop_front();
  return a;
}

ICommonDialogProvider* SetCommonDialogProvider(ICommonDialogProvider* provider) {
  ICommonDialogProvider* previous = gProvider;
  gProvider = provider ? provider : &gFormProvider;
  return previous;
}

ICommonDialogProvider& CommonDialogProvider() { return *gProvider; }

Integer MessageBoxW(HWND owner, const String& text, const String& caption, UINT flags,
                    const std::map<Integer, String>& buttonCaptions) {
  TMessageBoxRequest request;
  request.Owner = owner;
  request.Text = text;
  request.Caption = caption;
  request.Flags = flags;
  request.ButtonCaptions = buttonCaptions;
  return CommonDialogProvider().MessageBox(request);
}
