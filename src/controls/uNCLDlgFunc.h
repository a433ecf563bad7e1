// Short calls for the dialog services, the Czech yes/no words, and small text and keyboard
// helpers of editors, grids and data code.
#pragma once

#include <functional>
#include <initializer_list>

#include "controls/iZOZMessageBox.h"
#include "sys/system/Types.h"
#include "sys/vcl/ctl/Controls.h"

class TCustomForm;
class TStrings;

// NCLDialog.ShowModal; 1 means OK.
Integer ShowDialogModal(TCustomForm* AForm, TCustomForm* AParentForm);

// NCLMessageBox.Show with the same values.
Integer ShowMessageBox(const String& ACaption, const String& AText, ZOZMessageBox::TMsgDlgType AType,
                       ZOZMessageBox::TMsgDlgButtons AButtons, Integer ADefault, ZOZMessageBox::TMsgDlgParams AParams,
                       TCustomForm* AParentForm, bool AWithBeep, Integer AHelpContext);
void ShowMessageDialog(const String& ACaption, const String& AText, ZOZMessageBox::TMsgDlgType AType,
                       TCustomForm* AParentForm, bool AWithBeep, Integer AHelpContext);
void ShowPlainMessage(const String& AText, TCustomForm* AParentForm);
// Runs AWork; its error is shown in the "Chyba" message dialog over AParentForm instead of
// reaching the caller. An abort passes on: it was answered already.
void RunShowingErrors(TCustomForm* AParentForm, const std::function<void()>& AWork);

// "Ano" / "Ne".
String BoolToYesNo(bool AValue);
// Without any of the thread's thousands separators.
String RemoveThousandSeparators(const String& AText);
// The integer part (after a sign, up to the decimal separator or exponent) regrouped by
// threes with the thread's thousands separator when AInsert; AText unchanged otherwise.
String InsertThousandSeparators(const String& AText, bool AInsert);
// Longer than 2 characters ending in "_ID", or "OBJID" (letter case ignored).
bool IsIDFieldName(const String& AName);
// 1 for AIndex <= 0, else 1 shl AIndex (the count modulo 32).
Cardinal IndexToBitMask(Integer AIndex);
// Only digits, signs, E/e and the separator (the given one, else the thread's) count; a text
// of more than 127 characters is refused, never cut to a prefix.
bool TryTextToFloat(const String& AText, double& AValue, const Char* ADecimalSeparator = nullptr);
bool IsSameText(const String& A, const String& B);
// Drops every "..." part with its quotes; an unmatched quote drops the rest.
String RemoveQuotedText(const String& AText);
// ffNumber with the thread's settings when they have a thousands separator, else ffFixed.
String FormatFloatNumber(double AValue, Integer APrecision, Integer ADigits);
// Clears both lists (either may be nil), then the items and their positions as text.
void FillStringsAndIndexes(std::initializer_list<String> AItems, TStrings* AStrings, TStrings* AIndexes);
void FillStringsAndIndexes(const std::vector<String>& AItems, TStrings* AStrings, TStrings* AIndexes);
// The modifiers down in the order Ctrl, Shift, Alt, the key down and up, the modifiers up in
// reverse; only into this process's input, to its focused window. (The extended-key flag has
// no place in that path and is accepted for callers' sake.)
void SendKeyStroke(Word AKey, TShiftState AShift, bool AExtended);
// Each character as its key with the shift it needs (and its character); after every fifth
// the application processes its messages and the thread sleeps 50 ms. Messages are also
// handled while a key is down, as the layer reads the key state when handling them.
void SendTextAsKeyStrokes(const String& AText);

extern const Char* const rsYes;
extern const Char* const rsNo;

// Installs the information box of the runtime's helpers (deleted-records message).
void InitializeNCLDlgFunc();
void FinalizeNCLDlgFunc();
