#include "sys/vcl/ctl/Dialogs.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>

#include "sys/system/FileSystem.h"
#include "sys/system/ScopeExit.h"
#include "sys/vcl/ctl/Clipbrd.h"
#include "sys/vcl/ctl/ExtCtrls.h"
#include "sys/vcl/ctl/Input.h"
#include "sys/vcl/ctl/Menus.h"
#include "sys/vcl/ctl/StdCtrls.h"
#include "sys/vcl/ctl/StdCtrlsLists.h"
#include "sys/vcl/gfx/DrawText.h"
#include "sys/vcl/gfx/Resources.h"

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
// The platform underlines every caption but OK's and Cancel's: the letter answers alone and
// with Alt.
const Char* StandardCaption(Integer id) {
  switch (id) {
    case IDOK: return u"OK";
    case IDCANCEL: return u"Storno";
    case IDABORT: return u"&Přerušit";
    case IDRETRY: return u"&Opakovat";
    case IDIGNORE: return u"&Ignorovat";
    case IDYES: return u"&Ano";
    default: return u"&Ne";
  }
}

// The modal form stays above the top-level window of `owner` (when that is one of our forms),
// which takes the top and the keyboard back when the form closes.
TCustomForm* OwnBy(TForm* form, HWND owner) {
  while (owner && (GetWindowLong(owner, GWL_STYLE) & WS_CHILD)) owner = GetParent(owner);
  auto* parent = owner ? dynamic_cast<TCustomForm*>(FindControl(owner)) : nullptr;
  if (parent) form->SetPopupParent(parent);
  return parent;
}

// Over the middle of the window it was opened from, kept on that window's work area; at the
// screen's centre when it has none. Called once the form has its size.
void PlaceOver(TForm* form, TCustomForm* owner) {
  if (!owner || !owner->Visible()) return form->SetPosition(poScreenCenter);
  const TRect o = owner->BoundsRect();
  Integer left = SatAdd(o.Left, (Int64{o.Width()} - form->Width()) / 2);
  Integer top = SatAdd(o.Top, (Int64{o.Height()} - form->Height()) / 2);
  if (TMonitor* m = owner->Monitor()) {
    const TRect wa = m->WorkareaRect();
    left = std::max(wa.Left, std::min(left, SatSub(wa.Right, form->Width())));
    top = std::max(wa.Top, std::min(top, SatSub(wa.Bottom, form->Height())));
  }
  form->SetPosition(poDesigned);
  form->SetBounds(left, top, form->Width(), form->Height());
}

// The stock sign of the box's kind, none without one.
Integer MessageBoxIcon(UINT flags) {
  switch (flags & 0xF0) {
    case MB_ICONHAND: return IDI_HAND;
    case MB_ICONQUESTION: return IDI_QUESTION;
    case MB_ICONEXCLAMATION: return IDI_EXCLAMATION;
    case MB_ICONASTERISK: return IDI_ASTERISK;
    default: return 0;
  }
}

TFormDialogProvider gFormProvider;
ICommonDialogProvider* gProvider = &gFormProvider;
}  // namespace

namespace {
// The box's text: wrapped, a word wider than a line (a long path) broken where it must be,
// "&" shown as written.
class TMessageText : public TLabel {
 public:
  explicit TMessageText(TComponent* owner) : TLabel(owner) {
    SetShowAccelChar(false);
    SetWordWrap(true);
  }
  // Sized to the text wrapped at `width`.
  void Wrap(Integer width) {
    SetWidth(width);
    AdjustBounds();
  }
  Integer TextWidthOf(const String& text) {
    Canvas()->Font()->Assign(Font());
    return Canvas()->TextWidth(text);
  }

 protected:
  void DoDrawText(TRect& rect, UINT flags) override { TLabel::DoDrawText(rect, flags | DT_EDITCONTROL); }
};

// The box grows to its text up to a width of its own, and no taller than the screen.
constexpr Integer kBoxMargin = 16, kBoxSign = 32, kBoxTextWidth = 400, kBoxButtonWidth = 75, kBoxButtonHeight = 23,
                  kBoxButtonGap = 8, kBoxBottom = 13;

struct TMessageBoxForm {
  TOwned<TForm> Form = NewOwned<TForm>(nullptr);
  TMessageText* Text;
  std::vector<TButton*> Buttons;

  explicit TMessageBoxForm(const TMessageBoxRequest& request) {
    TForm* form = Form.get();
    form->SetName(u"MessageBox");
    form->SetCaption(request.Caption);
    form->SetBorderStyle(bsDialog);
    // A question without Cancel (Yes/No, Abort/Retry/Ignore) wants one of its answers: no
    // close button, Alt+F4 and the window manager's close do nothing, and no button takes Escape.
    const Integer def = MessageBoxDefaultButton(request.Flags), cancel = MessageBoxCancelButton(request.Flags);
    if (!cancel) form->SetBorderIcons(0);
    form->SetKeyPreview(true);
    form->OnKeyDown = {this, &TMessageBoxForm::FormKeyDown};
    if (const Integer id = MessageBoxIcon(request.Flags)) {
      auto* sign = New<TImage>(form);
      sign->SetParent(form);
      sign->SetName(u"Icon");
      sign->SetBounds(kBoxMargin, kBoxMargin, kBoxSign, kBoxSign);
      TOwned<TIcon> icon = NewOwned<TIcon>();
      LoadStockIcon(id, icon.get());
      sign->Picture()->SetGraphic(icon.get());
    }
    Text = New<TMessageText>(form);
    Text->SetParent(form);
    Text->SetName(u"Text");
    Text->SetCaption(request.Text);
    for (Integer id : MessageBoxButtons(request.Flags)) {
      auto* b = New<TButton>(form);
      b->SetParent(form);
      b->SetName(u"Button" + IntToStr(id));
      auto it = request.ButtonCaptions.find(id);
      b->SetCaption(it != request.ButtonCaptions.end() ? it->second : String(StandardCaption(id)));
      b->SetModalResult(id);
      b->SetDefault(id == def);
      b->SetCancel(id == cancel);
      Buttons.push_back(b);
    }
  }

  // The sign beside the text, the text wrapped at the box's width (narrower on a narrow
  // screen), the buttons centred below; a text taller than the screen leaves, cut, the
  // buttons in view.
  void Arrange(TCustomForm* owner) {
    TForm* form = Form.get();
    const TMonitor* monitor = owner ? owner->Monitor() : nullptr;
    if (!monitor && Screen()) monitor = Screen()->PrimaryMonitor();
    const TRect area = monitor ? monitor->WorkareaRect() : TRect{0, 0, 1024, 768};
    const bool hasSign = form->FindComponent(u"Icon") != nullptr;
    const Integer textLeft = hasSign ? 2 * kBoxMargin + kBoxSign : kBoxMargin;
    form->SetClientSize(400, 200);  // the frame's own size is known from here
    const Integer frameWidth = form->Width() - form->ClientWidth(), frameHeight = form->Height() - form->ClientHeight();
    Text->Wrap(std::max<Integer>(1, std::min(kBoxTextWidth, area.Width() - frameWidth - textLeft - kBoxMargin)));
    const auto count = static_cast<Integer>(Buttons.size());
    const Integer row = count * (kBoxButtonWidth + kBoxButtonGap) - kBoxButtonGap;
    // Wide enough for the caption too, as far as the text's width goes.
    const Integer captionWidth = std::min(Text->TextWidthOf(form->Caption()) + 2 * kBoxMargin + 2 * kBoxSign,
                                          textLeft + kBoxTextWidth + kBoxMargin);
    const Integer width = std::max({textLeft + Text->Width() + kBoxMargin, row + 2 * kBoxMargin, captionWidth});
    const Integer content = hasSign ? std::max(Text->Height(), kBoxSign) : Text->Height();
    const Integer below = kBoxMargin + kBoxButtonHeight + kBoxBottom;
    const Integer height =
        std::min<Integer>(kBoxMargin + content + below, std::max(area.Height() - frameHeight, below + kBoxMargin));
    // A short text stands in the middle of the sign's height.
    const Integer textTop = kBoxMargin + (hasSign && Text->Height() < kBoxSign ? (kBoxSign - Text->Height()) / 2 : 0);
    Text->SetLeft(textLeft);
    Text->SetTop(textTop);
    if (textTop + Text->Height() > height - below) Text->SetHeight(std::max(0, height - below - textTop));
    Integer left = (width - row) / 2;
    for (TButton* b : Buttons) {
      b->SetBounds(left, height - kBoxBottom - kBoxButtonHeight, kBoxButtonWidth, kBoxButtonHeight);
      left += kBoxButtonWidth + kBoxButtonGap;
    }
    form->SetClientSize(width, height);
  }

  // The box as text, as the platform copies it: the caption, the text and the buttons
  // between lines of dashes.
  String CopyText() const {
    const String line = String(27, u'-') + u"\r\n";
    String buttons;
    for (TButton* b : Buttons) buttons += StripHotkey(b->Caption()) + u"   ";
    return line + Form->Caption() + u"\r\n" + line + Text->Caption() + u"\r\n" + line + buttons + u"\r\n" + line;
  }

  void FormKeyDown(TObject*, Word& key, TShiftState shift) {
    if ((key != 'C' && key != VK_INSERT) || (shift & (ssShift | ssAlt | ssCtrl)) != ssCtrl) return;
    key = 0;
    Clipboard()->SetAsText(CopyText());
  }
};
}  // namespace

Integer TFormDialogProvider::MessageBox(const TMessageBoxRequest& request) {
  TMessageBoxForm box(request);
  TCustomForm* owner = OwnBy(box.Form.get(), request.Owner);
  box.Arrange(owner);
  PlaceOver(box.Form.get(), owner);
  const TModalResult r = box.Form->ShowModal();
  const std::vector<Integer> buttons = MessageBoxButtons(request.Flags);
  if (std::find(buttons.begin(), buttons.end(), r) != buttons.end()) return r;
  // A close (Alt+F4, the close button) answers as Escape: OK alone gives OK, not Cancel.
  const Integer def = MessageBoxDefaultButton(request.Flags), cancel = MessageBoxCancelButton(request.Flags);
  return cancel ? cancel : r == mrNone ? def : r;
}

namespace {
// A plain modal form with a path edit, OK and "Storno"; the caller adds what else it needs.
struct TPathForm {
  TFreedAtScopeEnd<TForm> Owned{New<TForm>(nullptr)};
  TForm* Form = Owned.get();
  TEdit* Path;
  explicit TPathForm(const String& caption, const String& path) {
    Form->SetName(u"PathDialog");
    Form->SetCaption(caption);
    Form->SetBorderStyle(bsDialog);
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
};

// The folder above, or empty at a root.
String ParentFolder(const String& folder) {
  const String parent = ExtractFileDir(ExcludeTrailingPathDelimiter(folder));
  return parent.size() < folder.size() ? parent : String();
}

// A folder this machine has (a name with a NUL would name another one).
bool IsFolder(const String& path) { return !path.empty() && path.find(u'\0') == String::npos && DirectoryExists(path); }

// A path typed or stored, as a folder in the stored form: relative to `base`, delimiters
// single, "." and ".." resolved, no trailing delimiter but the root's.
String NormalFolder(const String& path, const String& base) {
  String kept = KeptPath(Trim(path));
  if (kept.empty()) return kept;
  if (kept[0] != PathDelim) kept = IncludeTrailingPathDelimiter(base) + kept;
  // "\\server\share" here is "/server/share": this machine has one root.
  kept.erase(std::unique(kept.begin(), kept.end(), [](Char a, Char b) { return a == PathDelim && b == PathDelim; }),
             kept.end());
  kept = ExpandFileName(kept);
  while (kept.size() > 1 && kept.back() == PathDelim) kept.pop_back();
  return kept;
}

String HomeFolder() {
  const char* home = std::getenv("HOME");
  String folder = home && *home ? NormalFolder(UTF8ToString(home), String(1, PathDelim)) : String();
  return IsFolder(folder) ? folder : String(1, PathDelim);
}

// Where the folder form opens: the given folder or the nearest one above it that exists; the
// user's home folder when none does. A stored path may be very long: the walk up moves an end
// over the one text, and a path longer than this machine takes is missing without a look, as
// is one that holds a NUL (it would name another folder).
String StartFolder(const String& given) {
  constexpr size_t kPathLimit = 4096;  // the system's limit, with the closing NUL
  const String folder = NormalFolder(given, GetCurrentDir());
  const size_t nul = folder.find(u'\0');
  for (size_t end = folder.size(); end > 0 && end != String::npos;) {
    if (end < kPathLimit && end <= nul) {
      const String candidate = folder.substr(0, end);
      if (DirectoryExists(candidate)) return candidate;
    }
    if (end == 1) break;  // the root has no way up
    const size_t delimiter = folder.rfind(PathDelim, end - 1);
    end = delimiter == 0 ? 1 : delimiter;
  }
  return HomeFolder();
}

// The names of the folder's sub-folders (links to folders too), without regard to case in
// order; none when it cannot be read. The entry's type spares a look at each one.
std::vector<String> SubFolderNames(const String& folder) {
  std::vector<String> names;
  DIR* d = ::opendir(ToPosixPath(folder).c_str());
  if (!d) return names;
  while (const dirent* e = ::readdir(d)) {
    if (e->d_name[0] == '.' && (e->d_name[1] == 0 || (e->d_name[1] == '.' && e->d_name[2] == 0))) continue;
    bool isDir = e->d_type == DT_DIR;
    if (e->d_type == DT_LNK || e->d_type == DT_UNKNOWN) {
      struct stat st;
      isDir = ::fstatat(::dirfd(d), e->d_name, &st, 0) == 0 && S_ISDIR(st.st_mode);
    }
    if (isDir) names.push_back(UTF8ToString(e->d_name));
  }
  ::closedir(d);
  std::sort(names.begin(), names.end(), [](const String& a, const String& b) {
    const Integer c = CompareText(a, b);
    return c != 0 ? c < 0 : a < b;
  });
  return names;
}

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
    PlaceOver(form, OwnBy(form, request.Owner));
  }

  TListBox* AddList(const String& name, Integer left, Integer width) {
    auto* list = New<TListBox>(Base.Form);
    list->SetParent(Base.Form);
    list->SetName(name);
    list->SetBounds(left, 64, width, 212);
    return list;
  }

  String Parent() const { return ParentFolder(Folder); }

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
    // Typed as this machine writes paths; kept in the stored form, a leading "/" absolute.
    String name = KeptPath(Trim(Base.Path->Text()));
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

// The folder form: the folder shown in this machine's form ("Path") over its sub-folders
// ("Folders", ".." first below a root), OK and "Storno". Enter or a double click opens an
// entry, Backspace goes up, Escape cancels; OK (or Enter in the path edit) goes to a typed
// folder first and confirms only the folder shown.
struct TFolderForm {
  TPathForm Base;
  TListBox* List;
  TLabel* Shown;
  String Folder;  // the folder shown, in the stored form

  explicit TFolderForm(const TSelectFolderRequest& request) : Base(request.Caption, String()) {
    TForm* form = Base.Form;
    form->SetName(u"FolderDialog");
    PlaceOver(form, OwnBy(form, request.Owner));
    List = New<TListBox>(form);
    List->SetParent(form);
    List->SetName(u"Folders");
    List->SetBounds(16, 48, 360, 164);
    List->SetTabOrder(0);  // the keys walk the folders first
    List->OnDblClick = {this, &TFolderForm::ListDblClick};
    List->OnKeyDown = {this, &TFolderForm::ListKeyDown};
    // Which folder the list shows, also while the field holds a path to correct.
    Shown = New<TLabel>(form);
    Shown->SetParent(form);
    Shown->SetName(u"Shown");
    Shown->SetAutoSize(false);
    Shown->SetEllipsisPosition(epPathEllipsis);
    Shown->SetBounds(16, 228, 196, 16);
    form->OnCloseQuery = {this, &TFolderForm::FormCloseQuery};
    Show(StartFolder(request.Directory), String());
  }

  void Show(const String& folder, const String& select) {
    Folder = folder;
    Base.Path->SetText(ShownPath(folder));
    Shown->SetCaption(ShownPath(folder));
    TOwned<TStringList> names = NewOwned<TStringList>();
    if (!ParentFolder(folder).empty()) names->Add(u"..");
    for (const String& name : SubFolderNames(folder)) names->Add(name);
    TStrings* items = List->Items();
    items->Clear();
    items->AddStrings(names.get());
    List->SetItemIndex(select.empty() ? -1 : items->IndexOf(select));
  }

  // Shows the folder, or says that it is not there (any more) and leaves its path in the field,
  // selected for correction, while the list stays on the folder shown.
  void Open(const String& folder, const String& select = String()) {
    if (IsFolder(folder)) return Show(folder, select);
    MessageBoxW(Base.Form->Handle(), ShownPath(folder) + u"\nCesta neexistuje.\nZkontrolujte, zda je zadána správná cesta.",
                Base.Form->Caption(), MB_OK | MB_ICONEXCLAMATION);
    // What was typed stays as typed; a vanished entry of the list is named in full.
    if (NormalFolder(Base.Path->Text(), Folder) != folder) Base.Path->SetText(ShownPath(folder));
    if (Base.Path->CanFocus()) Base.Path->SetFocus();
    Base.Path->SelectAll();
  }
  // Up, with the folder left chosen in its parent's list.
  void Up() {
    const String parent = ParentFolder(Folder);
    if (!parent.empty()) Open(parent, ExtractFileName(Folder));
  }
  void OpenEntry() {
    const Integer i = List->ItemIndex();
    if (i < 0) return;
    const String name = List->Items()->Strings(i);
    if (name == u"..")
      Up();
    else
      Open(IncludeTrailingPathDelimiter(Folder) + name);
  }

  void ListDblClick(TObject*) { OpenEntry(); }
  void ListKeyDown(TObject*, Word& key, TShiftState) {
    if (key != VK_BACK) return;
    key = 0;
    Up();
  }
  // Enter on an entry or OK: the form closes only on the folder shown.
  void FormCloseQuery(TObject*, bool& canClose) {
    if (Base.Form->ModalResult() != mrOk) return;
    canClose = false;
    if (Base.Form->ActiveControl() == List && List->ItemIndex() >= 0) return OpenEntry();
    const String typed = NormalFolder(Base.Path->Text(), Folder);
    if (typed.empty())
      Base.Path->SetText(ShownPath(Folder));
    else if (typed != Folder || !IsFolder(typed))
      Open(typed);
    else
      canClose = true;
  }
};
}  // namespace

bool TFormDialogProvider::SaveDialog(TSaveDialogRequest& request) { return RunFileForm(request, true, nullptr); }

bool TFormDialogProvider::OpenDialog(TOpenDialogRequest& request) { return RunFileForm(request, false, &request.Files); }

bool TFormDialogProvider::SelectFolder(TSelectFolderRequest& request) {
  TFolderForm form(request);
  if (form.Base.Form->ShowModal() != mrOk) return false;
  request.Directory = form.Folder;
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
  TScopeExit closed([&] {
    if (OnClose) OnClose(this);
  });
  return call();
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
