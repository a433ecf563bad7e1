#include "sys/vcl/ctl/Dialogs.h"

#include <algorithm>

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

// A path typed or shown in this machine's form, as the program keeps it.
String KeptPath(const String& shown) { return shown.empty() ? shown : FromPosixPath(ToPosixPath(shown)); }

// The folder form's list: the sub-folders of the edit's path (shown in this machine's form);
// a double click goes down.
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
    Path->SetText(ShownPath(IncludeTrailingPathDelimiter(KeptPath(Path->Text())) + List->Items()->Strings(i)));
    Fill();
  }
};
}  // namespace

std::vector<TDialogFilter> ParseDialogFilter(const String& filter) {
  std::vector<String> parts;
  if (!filter.empty()) {
    size_t start = 0;
    for (;;) {
      const size_t bar = filter.find(u'|', start);
      parts.push_back(filter.substr(start, bar == String::npos ? String::npos : bar - start));
      if (bar == String::npos) break;
      start = bar + 1;
    }
  }
  std::vector<TDialogFilter> filters;
  for (size_t i = 0; i + 1 < parts.size(); i += 2) filters.push_back({parts[i], parts[i + 1]});
  return filters;
}

Integer ClampFilterIndex(const String& filter, Integer index) {
  const auto count = static_cast<Integer>(ParseDialogFilter(filter).size());
  return index >= 1 && index <= count ? index : 1;
}

bool MatchesFilterMasks(const String& name, const String& masks) {
  size_t start = 0;
  while (start <= masks.size()) {
    size_t end = masks.find(u';', start);
    if (end == String::npos) end = masks.size();
    const String mask = Trim(masks.substr(start, end - start));
    // "*.*" also takes names without a dot, as people expect of it.
    if (mask == u"*" || mask == u"*.*" || (!mask.empty() && MatchesMask(name, mask))) return true;
    start = end + 1;
  }
  return false;
}

namespace {
// The file form: the name edit ("Path"), the current folder ("Folder"), its sub-folders
// ("Folders", ".." first), its files of the chosen filter ("Files") and the filters ("Filter").
struct TFileForm {
  TPathForm Base;
  TLabel* FolderLabel;
  TListBox* Folders;
  TListBox* Files;
  TComboBox* FilterBox;
  std::vector<TDialogFilter> Filters;
  String Folder;

  TFileForm(const TSaveDialogRequest& request, const String& defaultTitle)
      : Base(request.Title.empty() ? defaultTitle : request.Title, ExtractFileName(request.FileName)) {
    TForm* form = Base.Form;
    form->SetName(u"FileDialog");
    form->SetClientSize(480, 320);
    Base.Path->SetWidth(448);
    static_cast<TControl*>(form->FindComponent(u"OK"))->SetBounds(308, 288, 75, 23);
    static_cast<TControl*>(form->FindComponent(u"Storno"))->SetBounds(389, 288, 75, 23);
    FolderLabel = New<TLabel>(form);
    FolderLabel->SetParent(form);
    FolderLabel->SetName(u"Folder");
    FolderLabel->SetBounds(16, 44, 448, 16);
    Folders = AddList(u"Folders", 16, 150);
    Files = AddList(u"Files", 174, 290);
    Files->SetMultiSelect((request.Options & OpenOptionBit(ofAllowMultiSelect)) != 0);
    FilterBox = New<TComboBox>(form);
    FilterBox->SetParent(form);
    FilterBox->SetName(u"Filter");
    FilterBox->SetStyle(csDropDownList);
    FilterBox->SetBounds(16, 288, 280, 21);
    Filters = ParseDialogFilter(request.Filter);
    for (const TDialogFilter& f : Filters) FilterBox->Items()->Add(f.Caption);
    if (!Filters.empty()) FilterBox->SetItemIndex(ClampFilterIndex(request.Filter, request.FilterIndex) - 1);
    Folders->OnDblClick = {this, &TFileForm::FolderDblClick};
    Files->OnClick = {this, &TFileForm::FileClick};
    Files->OnDblClick = {this, &TFileForm::FileDblClick};
    FilterBox->OnChange = {this, &TFileForm::FilterChange};
    Folder = ExtractFileDir(request.FileName);
    if (Folder.empty()) Folder = request.InitialDir.empty() ? GetCurrentDir() : request.InitialDir;
    Fill();
  }

  TListBox* AddList(const String& name, Integer left, Integer width) {
    auto* list = New<TListBox>(Base.Form);
    list->SetParent(Base.Form);
    list->SetName(name);
    list->SetBounds(left, 64, width, 212);
    return list;
  }

  String Parent() const {
    const String folder = ExcludeTrailingPathDelimiter(Folder);
    const String parent = ExtractFileDir(folder);
    return parent == folder ? String() : parent;
  }

  void Fill() {
    FolderLabel->SetCaption(ShownPath(Folder));
    Folders->Items()->Clear();
    Files->Items()->Clear();
    if (!Parent().empty()) Folders->Items()->Add(u"..");
    const String masks = Filters.empty() ? String(u"*") : Filters[FilterBox->ItemIndex() < 0 ? 0 : FilterBox->ItemIndex()].Masks;
    std::vector<String> names = ListDirectory(Folder);
    std::sort(names.begin(), names.end());
    for (const String& name : names) {
      const String full = IncludeTrailingPathDelimiter(Folder) + name;
      if (DirectoryExists(full))
        Folders->Items()->Add(name);
      else if (MatchesFilterMasks(name, masks))
        Files->Items()->Add(name);
    }
  }

  void FolderDblClick(TObject*) {
    const Integer i = Folders->ItemIndex();
    if (i < 0) return;
    const String name = Folders->Items()->Strings(i);
    Folder = name == u".." ? Parent() : IncludeTrailingPathDelimiter(Folder) + name;
    Fill();
  }
  void FileClick(TObject*) {
    const Integer i = Files->ItemIndex();
    if (i >= 0) Base.Path->SetText(Files->Items()->Strings(i));
  }
  void FileDblClick(TObject* sender) {
    FileClick(sender);
    if (Files->ItemIndex() >= 0) Base.Form->SetModalResult(mrOk);
  }
  void FilterChange(TObject*) { Fill(); }

  // The confirmed names: the selected files of a multiple choice, else the edit's name
  // (relative to the folder, DefaultExt added). Empty when the form stays open.
  std::vector<String> Confirm(const TSaveDialogRequest& request, bool save) {
    const String title = Base.Form->Caption();
    const TOpenOptions options = request.Options;
    if (Files->MultiSelect() && Files->SelCount() > 1) {
      std::vector<String> chosen;
      for (Integer i = 0; i < Files->Items()->Count(); ++i)
        if (Files->Selected(i)) chosen.push_back(IncludeTrailingPathDelimiter(Folder) + Files->Items()->Strings(i));
      return chosen;
    }
    String name = Trim(Base.Path->Text());
    if (name.empty()) return {};
    if (ExtractFilePath(name).empty()) name = IncludeTrailingPathDelimiter(Folder) + name;
    if (DirectoryExists(name)) {  // a folder typed in: go there
      Folder = ExcludeTrailingPathDelimiter(name);
      Base.Path->SetText(u"");
      Fill();
      return {};
    }
    if (!request.DefaultExt.empty() && ExtractFileExt(name).empty()) name += u"." + request.DefaultExt;
    const HWND owner = Base.Form->Handle();
    if ((options & (OpenOptionBit(ofPathMustExist) | OpenOptionBit(ofFileMustExist))) &&
        !DirectoryExists(ExtractFileDir(name))) {
      MessageBoxW(owner, ShownPath(name) + u"\nCesta neexistuje.\nZkontrolujte, zda je zadána správná cesta.", title,
                  MB_OK | MB_ICONEXCLAMATION);
      return {};
    }
    if ((options & OpenOptionBit(ofFileMustExist)) && !FileExists(name)) {
      MessageBoxW(owner, ShownPath(name) + u"\nSoubor nebyl nalezen.\nZkontrolujte, zda je zadán správný název souboru.", title,
                  MB_OK | MB_ICONEXCLAMATION);
      return {};
    }
    if (save && (options & OpenOptionBit(ofOverwritePrompt)) && FileExists(name) &&
        MessageBoxW(owner, ShownPath(name) + u"\n" + u"Soubor již existuje. Chcete jej nahradit?", title, MB_YESNO) != IDYES)
      return {};
    return {name};
  }
};

bool RunFileForm(TSaveDialogRequest& request, bool save, std::vector<String>* files) {
  TFileForm form(request, save ? u"Uložit jako" : u"Otevřít");
  while (form.Base.Form->ShowModal() == mrOk) {
    std::vector<String> chosen = form.Confirm(request, save);
    if (chosen.empty()) continue;
    request.FileName = chosen.front();
    if (!form.Filters.empty()) request.FilterIndex = form.FilterBox->ItemIndex() + 1;
    if (files) *files = std::move(chosen);
    return true;
  }
  return false;
}
}  // namespace

bool TFormDialogProvider::SaveDialog(TSaveDialogRequest& request) { return RunFileForm(request, true, nullptr); }

bool TFormDialogProvider::OpenDialog(TOpenDialogRequest& request) { return RunFileForm(request, false, &request.Files); }

bool TFormDialogProvider::SelectFolder(TSelectFolderRequest& request) {
  TPathForm form(request.Caption, ShownPath(request.Directory));
  auto* list = New<TListBox>(form.Form);
  list->SetParent(form.Form);
  list->SetName(u"Folders");
  list->SetBounds(16, 48, 360, 164);
  TFolderList folders{form.Path, list};
  list->OnDblClick = {&folders, &TFolderList::DblClick};
  folders.Fill();
  if (form.Form->ShowModal() != mrOk) return false;
  request.Directory = KeptPath(form.Path->Text());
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

namespace {
bool TakeFileAnswer(std::deque<TRecordingDialogProvider::TFileAnswer>& answers, TSaveDialogRequest& request,
                    std::vector<String>* files) {
  if (answers.empty()) return false;
  const TRecordingDialogProvider::TFileAnswer a = answers.front();
  answers.pop_front();
  if (!a.Confirmed) return false;
  request.FileName = a.FileName;
  request.FilterIndex = a.FilterIndex;
  if (files) *files = a.Files.empty() ? std::vector<String>{a.FileName} : a.Files;
  return true;
}
}  // namespace

bool TRecordingDialogProvider::SaveDialog(TSaveDialogRequest& request) {
  SaveRequests.push_back(request);
  if (OnDialog) OnDialog();
  return TakeFileAnswer(SaveAnswers, request, nullptr);
}

bool TRecordingDialogProvider::OpenDialog(TOpenDialogRequest& request) {
  OpenRequests.push_back(request);
  if (OnDialog) OnDialog();
  return TakeFileAnswer(OpenAnswers, request, &request.Files);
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

PM_CLASS_IMPL(TCommonDialog)
PM_CLASS_IMPL(TOpenDialog)
PM_CLASS_IMPL(TSaveDialog)

bool TCommonDialog::Execute() { return Execute(Application()->ActiveFormHandle()); }

bool TCommonDialog::Run(const std::function<bool()>& call) {
  if (OnShow) OnShow(this);
  bool result = false;
  try {
    result = call();
  } catch (...) {
    if (OnClose) OnClose(this);
    throw;
  }
  if (OnClose) OnClose(this);
  return result;
}

void TOpenDialog::FillRequest(TSaveDialogRequest& request, HWND parentWnd) const {
  request.Owner = parentWnd;
  request.Title = Title();
  request.Filter = fFilter;
  request.DefaultExt = fDefaultExt;
  request.InitialDir = fInitialDir;
  request.FileName = fFileName;
  request.FilterIndex = fFilterIndex;
  request.Options = fOptions;
}

void TOpenDialog::TakeAnswer(const TSaveDialogRequest& request) {
  fFileName = request.FileName;
  fFilterIndex = request.FilterIndex;
}

bool TOpenDialog::Execute(HWND parentWnd) {
  TOpenDialogRequest request;
  FillRequest(request, parentWnd);
  if (!Run([&] { return CommonDialogProvider().OpenDialog(request); })) return false;
  TakeAnswer(request);
  fFiles = request.Files.empty() ? std::vector<String>{request.FileName} : request.Files;
  return true;
}

bool TSaveDialog::Execute(HWND parentWnd) {
  TSaveDialogRequest request;
  FillRequest(request, parentWnd);
  if (!Run([&] { return CommonDialogProvider().SaveDialog(request); })) return false;
  TakeAnswer(request);
  fFiles = {request.FileName};
  return true;
}
