// Buttoned edits whose button opens a dialog to choose a name: the protocol (start name, the
// events around the dialog, taking the choice into the text) and the directory edit.
#pragma once

#include "editors/uNCLButtonedEdit.h"

using TNCLFileEditDialogEvent = TMethodPtr<void(TObject* Sender, String& Name, bool& Action)>;

class TNCLCustFileNameEdit : public TNCLCustButtonedEdit {
  PM_CLASS(TNCLCustFileNameEdit, TNCLCustButtonedEdit)
 public:
  explicit TNCLCustFileNameEdit(TComponent* owner = nullptr);
  void DropDown(bool ADisableEdit) override;
  String InitialDir() const { return fInitialDir; }
  void SetInitialDir(const String& value) { fInitialDir = value; }
  TNCLFileEditDialogEvent OnAfterDialog;
  TNCLFileEditDialogEvent OnBeforeDialog;

 protected:
  // Runs the dialog for AName; True when the user confirmed. The base confirms without one.
  virtual bool ExecuteDialog(String& AName) { return true; }
  void SetDefaultImageIndexes() override;
  void UpdateStyleColors() override;
  void DoDialog();

  String fInitialDir;
};

// The folder selection options; stored with the form, not consulted by the selection.
enum TSelectDirOpt : uint8_t { sdAllowCreate, sdPerformCreate, sdPrompt };
using TSelectDirOpts = uint8_t;

class TNCLDirectoryEdit : public TNCLCustFileNameEdit {
  PM_CLASS(TNCLDirectoryEdit, TNCLCustFileNameEdit)
 public:
  explicit TNCLDirectoryEdit(TComponent* owner = nullptr) : TNCLCustFileNameEdit(owner) {}
  TSelectDirOpts DialogOptions() const { return fDialogOptions; }
  void SetDialogOptions(TSelectDirOpts value) { fDialogOptions = value; }

 protected:
  bool ExecuteDialog(String& AName) override;

 private:
  TSelectDirOpts fDialogOptions = 0;
};

extern const Char* const rsSelectDirectoryCaption;  // "Zvolte příslušný adresář:"

void InitializeNCLFileNameEdit();
void FinalizeNCLFileNameEdit();
