#include "sys/vcl/ctl/Dialogs.h"

#include "sys/system/FileSystem.h"
#include "sys/vcl/ctl/StdCtrls.h"
#include "sys/vcl/ctl/StdCtrlsLists.h"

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

namespace {
// A plain modal form with a path edit, OK and "Storno"; the caller adds what else it needs.
struct TPathForm {
  TForm* Form;
  TEdit* Path;
  explicit TPathForm(const String& caption, const String& path) {
    Form = New<TForm>(nullptr);
    Form->SetName(u"PathDialog");
    Form->SetCaption(caption);
    Form->SetBorderStyle(bsDialog);
    Form->SetPosition(poScreenCenter);
    Form->SetClientSize(392, 260);
    Path = New<TEdit>(Form);
    Path->SetParent(Form);
    Path->SetName(u"Path");
    Path->SetBounds(16, 16, 360, 21);
    Path->SetText(path);
    const struct {
      const Char* name;
      const Char* caption;
      TModalResult result;
      Integer left;
    } buttons[] = {{u"OK", u"OK", mrOk, 220}, {u"Storno", u"Storno", mrCancel, 301}};
    for (const auto& b : buttons) {
      auto* button = New<TButton>(Form);
      button->SetParent(Form);
      button->SetName(b.name);
      button->SetCaption(b.caption);
      button->SetBounds(b.left, 224, 75, 23);
      button->SetModalResult(b.result);
      button->SetDefault(b.result == mrOk);
      button->SetCancel(b.result == mrCancel);
    }
  }
  ~TPathForm() { FreeObj(Form); }
};

// The folder form's list: the sub-folders of the edit's path; a double click goes down.
struct TFolderList {
  TEdit* Path;
  TListBox* List;
  void Fill() {
    List->Items()->Clear();
    if (!DirectoryExists(Path->Text())) return;
    for (const String& name : ListDirectory(Path->Text()))
      if (DirectoryExists(IncludeTrailingPathDelimiter(Path->Text()) + name)) List->Items()->Add(name);
  }
  void DblClick(TObject*) {
    const Integer i = List->ItemIndex();
    if (i < 0) return;
    Path->SetText(IncludeTrailingPathDelimiter(Path->Text()) + List->Items()->Strings(i));
    Fill();
  }
};
}  // namespace

bool TFormDialogProvider::SaveDialog(TSaveDialogRequest& request) {
  String start = request.FileName;
  if (!request.InitialDir.empty() && ExtractFilePath(start).empty())
    start = IncludeTrailingPathDelimiter(request.InitialDir) + start;
  TPathForm form(request.Title, start);
  while (form.Form->ShowModal() == mrOk) {
    String name = form.Path->Text();
    if (name.empty()) continue;
    if (!request.DefaultExt.empty() && ExtractFileExt(name).empty()) name += u"." + request.DefaultExt;
    if ((request.Options & OpenOptionBit(ofOverwritePrompt)) && FileExists(name) &&
        MessageBoxW(form.Form->Handle(), name + u"\n" + u"Soubor již existuje. Chcete jej nahradit?",
                    request.Title, MB_YESNO) != IDYES)
      continue;
    request.FileName = name;
    return true;
  }
  return false;
}

bool TFormDialogProvider::SelectFolder(TSelectFolderRequest& request) {
  TPathForm form(request.Caption, request.Directory);
  auto* list = New<TListBox>(form.Form);
  list->SetParent(form.Form);
  list->SetName(u"Folders");
  list->SetBounds(16, 48, 360, 164);
  TFolderList folders{form.Path, list};
  list->OnDblClick = {&folders, &TFolderList::DblClick};
  folders.Fill();
  if (form.Form->ShowModal() != mrOk) return false;
  request.Directory = form.Path->Text();
  return true;
}

Integer TRecordingDialogProvider::MessageBox(const TMessageBoxRequest& request) {
  Requests.push_back(request);
  if (OnShow) OnShow(request);
  if (Answers.empty()) return MessageBoxDefaultButton(request.Flags);
  Integer a = Answers.front();
  Answers.pop_front();
  return a;
}

bool TRecordingDialogProvider::SaveDialog(TSaveDialogRequest& request) {
  SaveRequests.push_back(request);
  if (OnDialog) OnDialog();
  if (SaveAnswers.empty()) return false;
  const TFileAnswer a = SaveAnswers.front();
  SaveAnswers.pop_front();
  if (!a.Confirmed) return false;
  request.FileName = a.FileName;
  request.FilterIndex = a.FilterIndex;
  return true;
}

bool TRecordingDialogProvider::SelectFolder(TSelectFolderRequest& request) {
  FolderRequests.push_back(request);
  if (OnDialog) OnDialog();
  if (FolderAnswers.empty()) return false;
  const TFolderAnswer a = FolderAnswers.front();
  FolderAnswers.pop_front();
  if (!a.Confirmed) return false;
  request.Directory = a.Directory;
  return true;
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
