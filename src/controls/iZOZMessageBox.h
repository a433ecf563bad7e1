// The system's message box without a form of its own: kinds, button sets, default button
// and options mapped onto the box flags; the calling thread's wait windows are broken while
// it is open.
#pragma once

#include "sys/system/Format.h"
#include "sys/vcl/ctl/Forms.h"

class ZOZMessageBox {
 public:
  ZOZMessageBox() = delete;
  enum TMsgDlgType : uint8_t { mdError, mdWarning, mdConfirm, mdInformation, mdExclamation, mdStop };
  enum TMsgDlgButtons : uint8_t {
    mdbOk, mdbOkCancel, mdbRetryCancel, mdbYesNo, mdbYesNoCancel, mdbAbortRetryIgnore, mdbYesYesAllCancel
  };
  enum TMsgDlgParam : uint8_t { mdpHelp, mdpSystemModal };
  using TMsgDlgParams = uint8_t;  // bits 1 << TMsgDlgParam
  static constexpr TMsgDlgParams Param(TMsgDlgParam p) { return static_cast<TMsgDlgParams>(1u << p); }

  // The chosen button's identifier (IDOK ... IDNO). AParentForm: a form, nil or a sentinel.
  static Integer Show(const String& ACaption, const String& AText, TMsgDlgType AType, TMsgDlgButtons AButtons,
                      Integer ADefault, TMsgDlgParams AParams, bool AWithBeep, TCustomForm* AParentForm);
  // Formats the text only, never the caption.
  static Integer ShowFmt(const String& ACaption, const String& AText, TOpenArray AArgs, TMsgDlgType AType,
                         TMsgDlgButtons AButtons, Integer ADefault, TMsgDlgParams AParams, bool AWithBeep,
                         TCustomForm* AParentForm);
  static void ShowMessage(const String& ACaption, const String& AText, TMsgDlgType AType, bool AWithBeep,
                          TCustomForm* AParentForm);
  // The application title as caption, information, no beep.
  static void ShowSimpleMessage(const String& AText, TCustomForm* AParentForm);

 private:
  static Integer DoShow(const String& ACaption, String AText, TMsgDlgType AType, TMsgDlgButtons AButtons,
                        Integer ADefault, TMsgDlgParams AParams, bool AWithBeep, TCustomForm* AParentForm);
};

extern const Char* const rsMsgBoxCopyTip;
