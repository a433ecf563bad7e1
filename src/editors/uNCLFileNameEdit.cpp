/*
 * Lets the user fill an edit's text from a dialog opened by its button. DropDown leads to
 * DoDialog, which picks a start name, lets the events change or stop the step, calls the virtual
 * ExecuteDialog and writes the result into the text. The directory edit supplies the folder
 * selection for that call.
 */
#include "editors/uNCLFileNameEdit.h"

#include "editors/uNCLFileDialogs.h"
#include "runtime/iZOZFiles.h"
#include "sys/system/PropInfo.h"

PM_CLASS_IMPL(TNCLCustFileNameEdit)
PM_CLASS_IMPL(TNCLDirectoryEdit)

const Char* const rsSelectDirectoryCaption = u"Zvolte příslušný adresář:";

TNCLCustFileNameEdit::TNCLCustFileNameEdit(TComponent* owner) : TNCLCustButtonedEdit(owner) {
  FButton->SetVisible(true);
  FButton->SetEnabled(true);
  // C++ does not reach this class's override from a base constructor, so the colours are applied
  // again here.
  UpdateStyleColors();
}

void TNCLCustFileNameEdit::SetDefaultImageIndexes() {
  inherited::SetDefaultImageIndexes();
  FButton->SetImageIndex(32);
  FButton->SetDisabledImageIndex(30);
  FButton->SetHotImageIndex(34);
  FButton->SetPressedImageIndex(32);
}

void TNCLCustFileNameEdit::UpdateStyleColors() {
  inherited::UpdateStyleColors();
  if (TStyleManager::IsCustomStyleActive()) fEditButtonFocusedColor = OstrelColor(u"acl_EditBackFocused");
}

void TNCLCustFileNameEdit::DropDown(bool ADisableEdit) {
  inherited::DropDown(ADisableEdit);
  // The inherited call goes first because it may open a popup; the dialog follows only if none is
  // visible.
  if (!ReadOnly() && Enabled() && !IsPopupVisible()) DoDialog();
}

void TNCLCustFileNameEdit::DoDialog() {
  String name = Text();
  // The start name is the first non-empty one of the current text, the initial folder and the
  // user's documents folder.
  if (name.empty()) name = fInitialDir;
  if (name.empty()) name = ZOZFile::GetSpecialFolderLocation(CSIDL_PERSONAL);
  bool action = true;
  if (OnBeforeDialog) {
    OnBeforeDialog(this, name, action);
    if (!action) return;
  }
  if (!ExecuteDialog(name)) return;
  if (OnAfterDialog) {
    OnAfterDialog(this, name, action);
    if (!action) return;
  }
  // A bound edit asks its link for editing before the text changes. The modified flag is set last,
  // since assigning text to a Windows edit clears it.
  if (Bound()) fDataLink->Edit();
  SetText(name);
  SetModified(true);
}

bool TNCLDirectoryEdit::ExecuteDialog(String& AName) {
  if (!inherited::ExecuteDialog(AName)) return false;
  return SelectFolder(rsSelectDirectoryCaption, AName, GetParentForm(this));
}

namespace {
const TTypeInfo* SelectDirOptsTypeInfo() {
  // Both descriptions are static because the set keeps a pointer to the enum; the names must stay
  // in the order of TSelectDirOpt.
  static const TTypeInfo opt = MakeEnumTypeInfo(u"TSelectDirOpt", {u"sdAllowCreate", u"sdPerformCreate", u"sdPrompt"});
  static const TTypeInfo opts = MakeSetTypeInfo(u"TSelectDirOpts", &opt);
  return &opts;
}
}  // namespace

void InitializeNCLFileNameEdit() {
  using D = TNCLDirectoryEdit;
  RegisterClass(TNCLCustFileNameEdit::StaticClass());
  RegisterPublishedProperties(D::StaticClass(),
                              {PublishedProperty<D>(u"DialogOptions", SelectDirOptsTypeInfo(), &D::DialogOptions,
                                                    &D::SetDialogOptions),
                               PublishedProperty<D>(u"InitialDir", &D::InitialDir, &D::SetInitialDir)});
  TCustomStyleEngine::RegisterStyleHook(D::StaticClass(), TNCLCustEditStyleHook::StaticClass());
  RegisterComponentClass<D>();
}

void FinalizeNCLFileNameEdit() {
  TCustomStyleEngine::UnRegisterStyleHook(TNCLDirectoryEdit::StaticClass(), TNCLCustEditStyleHook::StaticClass());
  UnregisterComponentFactory(TNCLDirectoryEdit::StaticClass());
  UnregisterPublishedProperties(TNCLDirectoryEdit::StaticClass());
  UnRegisterClass(TNCLDirectoryEdit::StaticClass());
  UnRegisterClass(TNCLCustFileNameEdit::StaticClass());
}
