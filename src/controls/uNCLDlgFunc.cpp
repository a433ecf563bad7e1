/*
 * Forwards message dialogs to the registered dialog service, or to NCLMessageBox when there is
 * none, converts number text by the thread's format settings, and types keys into this process's
 * own input. Errors caught by RunShowingErrors and the information box installed for uMixFunc both
 * end in ShowMessageDialog, so they follow the same choice of service. For typing, KeyOfChar finds
 * a key and its shift, Modifiers and Key send the single messages, and ProcessMessages is called
 * in between because key state is read only when a message is handled.
 */
#include "controls/uNCLDlgFunc.h"

#include <algorithm>

#include "controls/iNCLDialogs.h"
#include "controls/uNCLMessageBox.h"
#include "controls/uPmDialogService.h"
#include "runtime/iZOZDateTime.h"
#include "runtime/uCoreFunc.h"
#include "runtime/uMixFunc.h"
#include "sys/system/FloatText.h"
#include "sys/system/StringList.h"
#include "sys/system/Threads.h"
#include "sys/vcl/ctl/Forms.h"
#include "sys/vcl/ctl/Input.h"

const Char* const rsYes = u"Ano";
const Char* const rsNo = u"Ne";

Integer ShowDialogModal(TCustomForm* AForm, TCustomForm* AParentForm) {
  return NCLDialog::ShowModal(AForm, AParentForm);
}

Integer ShowMessageBox(const String& ACaption, const String& AText, ZOZMessageBox::TMsgDlgType AType,
                       ZOZMessageBox::TMsgDlgButtons AButtons, Integer ADefault, ZOZMessageBox::TMsgDlgParams AParams,
                       TCustomForm* AParentForm, bool AWithBeep, Integer AHelpContext) {
  // The service takes the parent form before the beep flag, NCLMessageBox takes them the other way
  // round. ShowMessageDialog has the same difference.
  if (TPmDialogService* service = GetDialogService())
    return service->ShowMessageBox(ACaption, AText, AType, AButtons, ADefault, AParams, AParentForm, AWithBeep,
                                   AHelpContext);
  return NCLMessageBox::Show(ACaption, AText, AType, AButtons, ADefault, AParams, AWithBeep, AParentForm,
                             AHelpContext);
}

void ShowMessageDialog(const String& ACaption, const String& AText, ZOZMessageBox::TMsgDlgType AType,
                       TCustomForm* AParentForm, bool AWithBeep, Integer AHelpContext) {
  if (TPmDialogService* service = GetDialogService())
    return service->ShowMessageDialog(ACaption, AText, AType, AParentForm, AWithBeep, AHelpContext);
  NCLMessageBox::ShowMessage(ACaption, AText, AType, AWithBeep, AParentForm, AHelpContext);
}

void RunShowingErrors(TCustomForm* AParentForm, const std::function<void()>& AWork) {
  try {
    // Only EAbort and Exception are handled below; an error of another C++ type still reaches the
    // caller. EAbort has to be caught first, or the general handler would show it as an error.
    AWork();
  } catch (const EAbort&) {  // answered already: passes to the caller's message loop
    throw;
  } catch (const Exception& e) {
    ShowMessageDialog(u"Chyba", e.Message(), ZOZMessageBox::mdExclamation, AParentForm, true, 0);
  }
}

// Does not ask for the dialog service, unlike the two functions above.
void ShowPlainMessage(const String& AText, TCustomForm* AParentForm) {
  NCLMessageBox::ShowSimpleMessage(AText, AParentForm);
}

String BoolToYesNo(bool AValue) { return AValue ? rsYes : rsNo; }

String RemoveThousandSeparators(const String& AText) {
  // Read once per call. When the thread has no separator (a zero character), ordinary text comes
  // back unchanged.
  const Char sep = ZOZFormatSettings::New().ThousandSeparator;
  String result;
  result.reserve(AText.size());
  for (Char c : AText)
    if (c != sep) result.push_back(c);
  return result;
}

String InsertThousandSeparators(const String& AText, bool AInsert) {
  const TFormatSettings fs = ZOZFormatSettings::New();
  // A dot in the text wins over a comma, and either wins over the thread's separator. So "1234,5"
  // splits at the comma even under a dot setting, and "1,234" counts as 1 with decimals.
  // Separators already in the integer part would be counted as digits; RemoveThousandSeparators
  // takes them out beforehand.
  Char decimal = fs.DecimalSeparator;
  if (AText.find(u'.') != String::npos) decimal = u'.';
  else if (AText.find(u',') != String::npos) decimal = u',';
  size_t start = 0;
  String sign;
  if (!AText.empty() && (AText[0] == u'+' || AText[0] == u'-')) {
    sign = AText.substr(0, 1);
    start = 1;
  }
  size_t end = start;
  while (end < AText.size() && AText[end] != decimal && AText[end] != u'E' && AText[end] != u'e') ++end;
  const String integer = AText.substr(start, end - start);
  String grouped;
  grouped.reserve(integer.size() + integer.size() / 3);
  Integer counted = 0;
  // Builds the integer part backwards, so groups count from the right: "1234567" with a space
  // gives "765 432 1", reversed below to "1 234 567". The test on counted keeps a separator from
  // landing after the last digit. An empty integer part skips the loop.
  for (size_t i = integer.size(); i-- > 0;) {
    if (AInsert && counted > 0 && counted % 3 == 0 && fs.ThousandSeparator) grouped.push_back(fs.ThousandSeparator);
    grouped.push_back(integer[i]);
    ++counted;
  }
  std::reverse(grouped.begin(), grouped.end());
  // The decimals and exponent are appended as they came; only the integer part is ever grouped.
  return sign + grouped + AText.substr(end);
}

bool IsIDFieldName(const String& AName) { return uCoreFunc::IsIDFieldName(AName); }

Cardinal IndexToBitMask(Integer AIndex) {
  if (AIndex <= 0) return 1;
  // The modulo keeps the shift below the 32-bit width, where C++ leaves it undefined. Indexes
  // wrap: 5 gives 32, 32 gives 1 and 33 gives 2.
  return Cardinal(1) << (static_cast<Cardinal>(AIndex) % 32);
}

bool TryTextToFloat(const String& AText, double& AValue, const Char* ADecimalSeparator) {
  const Char sep = ADecimalSeparator ? *ADecimalSeparator : ZOZFormatSettings::New().DecimalSeparator;
  // A filter of characters only: spaces and thousands separators are refused here, while an odd
  // order such as "1-2" or an empty text is left to TextToFloat. A refusal here leaves AValue
  // untouched.
  for (Char c : AText)
    if (!((c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'E' || c == u'e' || c == sep)) return false;
  // A longer text used to be cut to its first 127 characters and reported as read.
  if (AText.size() > 127) return false;
  return CFxFloat::TextToFloat(AText, AValue, String(1, sep));
}

bool IsSameText(const String& A, const String& B) { return CompareText(A, B) == 0; }

String RemoveQuotedText(const String& AText) {
  String result;
  bool quoted = false;
  for (Char c : AText) {
    // Each quote just flips the state, so a doubled quote inside a quoted part closes and reopens
    // it. Spaces around the part stay: a "b" c keeps both of them.
    if (c == u'"') quoted = !quoted;
    else if (!quoted) result.push_back(c);
  }
  return result;
}

String FormatFloatNumber(double AValue, Integer APrecision, Integer ADigits) {
  const TFormatSettings fs = ZOZFormatSettings::New();
  return FloatToStrF(AValue, fs.ThousandSeparator ? ffNumber : ffFixed, APrecision, ADigits, fs);
}

void FillStringsAndIndexes(const std::vector<String>& AItems, TStrings* AStrings, TStrings* AIndexes) {
  if (AStrings) AStrings->Clear();
  if (AIndexes) AIndexes->Clear();
  for (size_t i = 0; i < AItems.size(); ++i) {
    if (AStrings) AStrings->Add(AItems[i]);
    if (AIndexes) AIndexes->Add(IntToStr(static_cast<Integer>(i)));
  }
}

void FillStringsAndIndexes(std::initializer_list<String> AItems, TStrings* AStrings, TStrings* AIndexes) {
  // The explicit vector picks the other overload; passing AItems on directly would call this
  // function again without end.
  FillStringsAndIndexes(std::vector<String>(AItems), AStrings, AIndexes);
}

namespace {

// Sends one key message without any character; SendTextAsKeyStrokes sends WM_CHAR separately.
void Key(Word vk, bool down) { InputRouter().KeyEvent(0, down ? WM_KEYDOWN : WM_KEYUP, vk, 0, String()); }

struct TModifier {
  TShiftState Shift;
  Word Key;
};
constexpr TModifier cModifiers[] = {{ssCtrl, VK_CONTROL}, {ssShift, VK_SHIFT}, {ssAlt, VK_MENU}};

// Down in table order, up in reverse.
void Modifiers(TShiftState shift, bool down) {
  for (size_t n = 0; n < std::size(cModifiers); ++n) {
    // Going up, n = 0, 1, 2 picks entries 2, 1, 0, so Alt is released first and Ctrl last.
    const TModifier& m = cModifiers[down ? n : std::size(cModifiers) - 1 - n];
    if (shift & m.Shift) Key(m.Key, down);
  }
}

// The key and shift of a character on the usual keyboard (US layout): 0 key when it has none.
void KeyOfChar(Char c, Word& vk, TShiftState& shift) {
  // The position is the digit whose key carries the character: '%' stands at 5, so it becomes the
  // key '5' with Shift.
  static const char16_t* const cShifted = u")!@#$%^&*(";
  static const struct {
    Char Plain, Shifted;
    Word Key;
  } cPunct[] = {{u';', u':', 0xBA}, {u'=', u'+', 0xBB}, {u',', u'<', 0xBC}, {u'-', u'_', 0xBD},
                {u'.', u'>', 0xBE}, {u'/', u'?', 0xBF}, {u'`', u'~', 0xC0}, {u'[', u'{', 0xDB},
                {u'\\', u'|', 0xDC}, {u']', u'}', 0xDD}, {u'\'', u'"', 0xDE}};
  // The caller passes both variables uninitialised and relies on this reset. A character found
  // nowhere below, such as 'č', keeps key 0 and no shift and is then sent as WM_CHAR alone.
  vk = 0;
  shift = 0;
  if (c >= u'a' && c <= u'z') vk = static_cast<Word>(c - u'a' + u'A');
  else if (c >= u'A' && c <= u'Z') vk = c, shift = ssShift;
  else if (c >= u'0' && c <= u'9') vk = c;
  else if (c == u' ') vk = VK_SPACE;
  else if (c == u'\r') vk = VK_RETURN;
  else if (c == u'\t') vk = VK_TAB;
  else if (c == u'\b') vk = VK_BACK;
  else if (c == 27) vk = VK_ESCAPE;
  else {
    for (int i = 0; i < 10; ++i)
      if (cShifted[i] == c) vk = static_cast<Word>(u'0' + i), shift = ssShift;
    for (auto& p : cPunct) {
      if (p.Plain == c) vk = p.Key;
      if (p.Shifted == c) vk = p.Key, shift = ssShift;
    }
  }
}

}  // namespace

void SendKeyStroke(Word AKey, TShiftState AShift, bool) {
  if (AShift) Application()->ProcessMessages();  // keys before these keep their own state
  Modifiers(AShift, true);
  Key(AKey, true);
  // The layer's key state is read when a message is handled: handle the key while it is down.
  Application()->ProcessMessages();
  Key(AKey, false);
  Modifiers(AShift, false);
}

void SendTextAsKeyStrokes(const String& AText) {
  Integer count = 0;
  for (Char c : AText) {
    Word vk;
    TShiftState shift;
    KeyOfChar(c, vk, shift);
    // These four skip the explicit WM_CHAR below, which would add a second character to the
    // translated one. Space is not among them and takes the other branch.
    if (vk == VK_RETURN || vk == VK_TAB || vk == VK_BACK || vk == VK_ESCAPE) {
      SendKeyStroke(vk, shift, false);  // the translation makes their characters
    } else {
      // Keys down, the character, keys up, as the keyboard's translation would deliver them;
      // a character without a key of its own still arrives as a character.
      if (shift) Application()->ProcessMessages();
      Modifiers(shift, true);
      if (vk) Key(vk, true);
      InputRouter().KeyEvent(0, WM_CHAR, 0, 0, String(1, c));
      // Shifted characters are handled before their keys go up, so handlers still see the modifier
      // down. Plain ones can wait for the call after every fifth character; in an unshifted text
      // of seven, the last two are left to the caller's message loop.
      if (shift) Application()->ProcessMessages();
      if (vk) Key(vk, false);
      Modifiers(shift, false);
    }
    if (++count % 5 == 0) {
      // Message handlers run inside this call, so the focus may move between two characters of the
      // same text.
      Application()->ProcessMessages();
      TThread::Sleep(50);
    }
  }
}

namespace {
// Fits the runtime's hook to ShowMessageDialog: information icon, no beep, no help context.
void ShowInformationBox(const String& ACaption, const String& AText, TCustomForm* AParentForm) {
  ShowMessageDialog(ACaption, AText, ZOZMessageBox::mdInformation, AParentForm, false, 0);
}
}  // namespace

void InitializeNCLDlgFunc() { uMixFunc::SetInformationBoxProc(ShowInformationBox); }
void FinalizeNCLDlgFunc() { uMixFunc::SetInformationBoxProc(nullptr); }
