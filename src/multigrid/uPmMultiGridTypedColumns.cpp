// The typed columns of the multi-column grid: Boolean, date with its calendar, numeric time
// and look-up.
#include <array>
#include <cmath>

#include "controls/iNCLFunc.h"
#include "controls/uPmComponentHelpers.h"
#include "editors/uNCLPopupCalendar.h"
#include "multigrid/uPmDateTimeScanner.h"
#include "multigrid/uPmMultiGridEditor.h"
#include "multigrid/uPmMultiGrid.h"
#include "multigrid/uPmMultiGridTypedColumns.h"
#include "runtime/iZOZDateTime.h"
#include "runtime/uCoreFunc.h"
#include "sys/data/DataSet.h"
#include "sys/system/DateUtils.h"
#include "sys/system/FloatText.h"
#include "sys/system/MessageMap.h"
#include "sys/system/PropInfo.h"
#include "sys/system/ScopeExit.h"
#include "sys/system/StringList.h"
#include "sys/vcl/ctl/Input.h"

// Turns field values into cell text and edited text back into field values for Boolean, date,
// duration and look-up columns. GetText serves the display and SetText the input; both reach the
// record through Field() and ColumnLink() and leave what is not special to the base column. The
// date column also drives a pop-up calendar: UserAction opens or closes it, and CloseUp passes an
// accepted day to ApplyDate and to the in-place editor. The look-up column keeps caption=value
// pairs in FValues and copies the captions to the pick list. Initialisation and finalisation are
// counted, so their calls must be paired.
const Char* const rsBooleanNo = u"Ne";
const Char* const rsBooleanYes = u"Ano";
// Shown for a null date and recognised by SetText as one, so both directions must use exactly this
// text.
const Char* const EmptyDateText = u"  .  .    ";
const Char* const rsDurationOutOfRange = u"Minuty a sekundy musí být menší než 60: %s";

namespace {

// What the columns ask of the grid's in-place editor; without one they do nothing.
TPmInplaceEdit* Editor(TPmMultiGrid* AGrid) { return AGrid ? AGrid->InplaceEdit() : nullptr; }
TRect InplaceEditScreenRect(TPmMultiGrid* AGrid) {
  TPmInplaceEdit* e = Editor(AGrid);
  return e ? NCLRect::AbsoluteBoundsRect(e) : TRect{};
}
void InplaceEditDatePopupShown(TPmMultiGrid* AGrid, bool AShown) {
  if (TPmInplaceEdit* e = Editor(AGrid)) {
    // Closing the calendar does not bring the caret back here; InplaceEditRefocus does that.
    if (AShown) e->SetHideCaret();
    e->SetDatePopupVisible(AShown);
  }
}
void InplaceEditRefocus(TPmMultiGrid* AGrid) {
  TPmInplaceEdit* e = Editor(AGrid);
  // In VCL, focusing a control that cannot take the focus raises an error, so that case is left
  // out beforehand.
  if (!e || !e->CanFocus()) return;
  try {
    e->SetFocus();
    e->SetShowCaret();
  } catch (const Exception&) {
    // The calendar closes all the same.
  }
}
void InplaceEditShowDate(TPmMultiGrid* AGrid, const String& AText) {
  if (TPmInplaceEdit* e = Editor(AGrid)) {
    e->InitValue(AText);
    e->SelectAll();
  }
}
// The button's images (normal, disabled, hot, pressed) and its colours.
void InplaceEditButtonImages(TPmMultiGrid* AGrid, std::array<Integer, 4> AImages, bool ATransparent) {
  TPmInplaceEdit* e = Editor(AGrid);
  if (!e) return;
  TNCLEditButton* button = e->Button();
  button->SetImageIndex(AImages[0]);
  button->SetDisabledImageIndex(AImages[1]);
  button->SetHotImageIndex(AImages[2]);
  button->SetPressedImageIndex(AImages[3]);
  e->ResetColors(ATransparent);
}

}  // namespace

PM_CLASS_IMPL(TPmMultiGridBooleanColumn)
PM_CLASS_IMPL(TPmMultiGridDateColumn)
PM_CLASS_IMPL(TPmMultiGridNumericTimeColumn)
PM_CLASS_IMPL(TPmMultiGridLookupColumn)

// --- Boolean ---

TPmMultiGridBooleanColumn::TPmMultiGridBooleanColumn(TComponent* AOwner) : TPmMultiGridCustomColumn(AOwner) {
  SetKind(ckLookup);
  SetWidth(50);
  SetDropDownRows(2);
  // The order matters: GetText takes index 1 for true and SetText writes true for index 1, so No
  // must stay first and Yes second.
  PickList()->Add(rsBooleanNo);
  PickList()->Add(rsBooleanYes);
}

String TPmMultiGridBooleanColumn::GetText() {
  TField* field = Field();
  if (!ColumnLink()->Active() || !field) return String();
  // Asterisks stand in for a value that may not be read. The test comes before the type is looked
  // at, so it covers fields of other types too.
  if (!DataProtectionAccessible(ColumnLink()->DataSet(), FieldName(), String())) return u"*****";
  if (field->DataType() != ftBoolean) return TPmMultiGridCustomColumn::GetText();
  return PickList()->Strings(field->AsBoolean() ? 1 : 0);
}

void TPmMultiGridBooleanColumn::SetText(const String& Value) {
  String text = Value;
  // The event gets a local copy and runs before the link is tested, so it fires even when nothing
  // can be stored.
  if (OnSetTextEvent) OnSetTextEvent(this, text);
  TField* field = Field();
  if (!ColumnLink()->Active() || !field) return;
  if (field->DataType() != ftBoolean) {
    ProtectedSetText(field, text);
    return;
  }
  if (!DataProtectionAccessible(ColumnLink())) return;
  // A text that is not in the pick list leaves the field as it was, without a message.
  const Integer index = PickList()->IndexOf(text);
  if (index >= 0) field->SetAsBoolean(index == 1);
}

// --- Date ---

TPmMultiGridDateColumn::TPmMultiGridDateColumn(TComponent* AOwner) : TPmMultiGridCustomColumn(AOwner) {
  SetKind(ckUser);
  SetButtonStyle(cbsEllipsis);
}

void TPmMultiGridDateColumn::BeforeDestruction() {
  // The calendar belongs to the grid and can outlive the column, so its callback is taken off
  // first; otherwise a later close would call a destroyed object.
  if (fPopup) {
    fPopup->OnCloseUp = {};
    fPopup->RemoveFreeNotification(this);
    fPopup = nullptr;
  }
  TPmMultiGridCustomColumn::BeforeDestruction();
}

void TPmMultiGridDateColumn::Notification(TComponent* AComponent, TOperation Operation) {
  TPmMultiGridCustomColumn::Notification(AComponent, Operation);
  // The grid owns the calendar and may free it first.
  if (Operation == opRemove && AComponent == fPopup) {
    fPopup = nullptr;
    fPopupVisible = false;
  }
}

String TPmMultiGridDateColumn::GetText() {
  if (!DataProtectionAccessible(ColumnLink())) return u"*****";
  const String text = TPmMultiGridCustomColumn::GetText();
  // Starts as the null date, so that an empty text ends as EmptyDateText below.
  TDateTime value = CFxDate::NullDate();
  String format = CFxDateTime::DefDateFormat();
  if (!text.empty()) {
    if (fShowTime) {
      value = TPmDateTimeScanner::ConvertDateTime(text, dtsoOrder);
      format += u" hh:nn";
    } else {
      value = TPmDateTimeScanner::ConvertDateTimeFormat(text, FormatSettings().ShortDateFormat, dtsoOrder);
    }
  }
  if (value.Value == CFxDate::NullDate().Value) return EmptyDateText;
  return CFxDateTime::FormatDateTime(format, value);
}

String TPmMultiGridDateColumn::WindowedDateText(const String& AText) {
  if (uCoreFunc::TrimChars(AText, u" ").empty()) return AText;
  TDateTime value = fShowTime ? TPmDateTimeScanner::ConvertDateTime(AText, dtsoOrder)
                              : TPmDateTimeScanner::ConvertDateTimeFormat(AText, FormatSettings().ShortDateFormat,
                                                                          dtsoOrder);
  // A text the scanner cannot read goes on as typed: the base refuses it with its message.
  if (value.Value == CFxDate::NullDate().Value) return AText;
  Word y = 0, m = 0, d = 0;
  DecodeDate(value, y, m, d);
  // Only years 1 to 99 count as shortened; one of three or four digits stays as typed.
  if (y >= 100 || y == 0) return AText;
  const Integer window = FormatSettings().TwoDigitYearCenturyWindow;
  Word cy = 0, cm = 0, cd = 0;
  DecodeDate(Date(), cy, cm, cd);
  // First year of the hundred-year span a short year must fall into. In 2024 with a window of 50
  // it is 1974: 80 gives 1980, while 30 gives 1930, lies before 1974 and becomes 2030. With a
  // window of 0 the present century is used, so 80 gives 2080.
  const Integer century = cy - window;
  Integer year = y + century / 100 * 100;
  if (window > 0 && year < century) year += 100;
  TDateTime date{};
  if (year < 1 || year > 9999 || !TryEncodeDate(static_cast<Word>(year), m, d, date)) return AText;
  const double time = value - std::floor(value.Value);
  return CFxDateTime::FormatDateTime(fShowTime ? CFxDateTime::DefDateFormat() + u" hh:nn:ss" : CFxDateTime::DefDateFormat(),
                                     TDateTime(date + time));
}

void TPmMultiGridDateColumn::SetText(const String& Value) {
  String text = Value;
  // Both spellings of "no date" become the formatted null date before the base column sees them;
  // other texts get their century first.
  if (text == EmptyDateText || text == u"00.00.0000")
    text = CFxDateTime::FormatDateTime(CFxDateTime::DefDateFormat(), CFxDate::NullDate());
  else
    text = WindowedDateText(text);
  TPmMultiGridCustomColumn::SetText(text);
}

TNCLPopupCalendar* TPmMultiGridDateColumn::PopupWindow() {
  // Without a grid there is nothing to own the calendar nor to anchor it.
  if (!fPopup && Grid()) {
    fPopup = CreatePopupCalendar(Grid());
    // The grid may free the calendar before the column goes; this request makes Notification run
    // then and clear fPopup.
    fPopup->FreeNotification(this);
    fPopup->OnCloseUp = {this, &TPmMultiGridDateColumn::CloseUp};
  }
  return fPopup;
}

void TPmMultiGridDateColumn::UserAction() {
  TPmMultiGridCustomColumn::UserAction();
  // Creates the calendar if need be. DropDown looks only at fPopup and would do nothing without
  // this call.
  if (!PopupWindow()) return;
  if (fPopupVisible)
    CloseUp(true);
  else
    DropDown();
}

void TPmMultiGridDateColumn::DropDown() {
  if (!fPopup || ReadOnly() || fPopupVisible) return;
  const TRect anchor = InplaceEditScreenRect(Grid());
  const TPoint origin = NCLRect::GetHappyPosition(anchor, fPopup->Width(), fPopup->Height(), false);
  // An empty cell writes nothing: the calendar starts on today and only a picked day is stored.
  const String text = GetText();
  const TDateTime today = Date();
  // The null date text counts as empty as well, and today is also handed over as the default for a
  // text that gives no date.
  const TDateTime value = text.empty() || text == EmptyDateText
                              ? today
                              : CFxDateTime::StrToDateFmtDef(CFxDateTime::DefDateFormat(), text, today);
  if (CFxDateTime::ValidDate(value)) {
    IPtr<IPmPopupValue<TDateTime>> boxed(New<TPmPopupValue<TDateTime>>(value));
    fPopup->SetValue(boxed.get());
  }
  // The calendar has its value before it appears. The flag is set only after Show, so a failing
  // Show leaves the calendar marked as closed.
  fPopup->Show(origin);
  fPopupVisible = true;
  InplaceEditDatePopupShown(Grid(), true);
}

void TPmMultiGridDateColumn::CloseUp(bool Accept) {
  // Called for a pick, a second UserAction, leaving the editor and a click elsewhere; without an
  // open calendar it does nothing.
  if (!fPopup || !fPopupVisible) return;
  // The flag and the editor's state are reset on every way out, also when storing the date throws.
  TScopeExit atEnd([&] {
    fPopupVisible = false;
    InplaceEditDatePopupShown(Grid(), false);
  });
  if (HWND capture = GetCapture()) SendMessage(capture, WM_CANCELMODE, 0, 0);
  // Read while the calendar is still open. Whether it is used depends on Accept, so cancelling
  // leaves the field and the editor's text alone.
  IPtr<IInterface> boxed = fPopup->GetValue();
  fPopup->Hide();
  InplaceEditRefocus(Grid());
  IPtr<IPmPopupValue<TDateTime>> value;
  if (Accept && boxed && Supports(boxed, value)) {
    const TDateTime date = value->GetValue();
    ApplyDate(date);
    InplaceEditShowDate(Grid(), CFxDateTime::FormatDateTime(CFxDateTime::DefDateFormat(), date));
    if (Grid()) Grid()->InvalidateCurrentRow();
  }
}

void TPmMultiGridDateColumn::EditorExit() { CloseUp(false); }

void TPmMultiGridDateColumn::CMCancelMode(TMessage& Message) {
  // LParam carries the control that caused the message, as usual for CM_CANCELMODE in VCL. The
  // calendar and the controls inside it keep it open; any other control, or none, closes it
  // without taking the date.
  auto* sender = reinterpret_cast<TControl*>(Message.LParam);
  if (!fPopup) return;
  if (sender && (sender == fPopup || fPopup->ContainsControl(sender))) return;
  CloseUp(false);
}

void TPmMultiGridDateColumn::ApplyDate(TDateTime Value) {
  TField* field = Field();
  // Writes only when the link is already in edit mode; it does not start editing itself.
  if (!field || !ColumnLink()->Editing()) return;
  if (!DataProtectionAccessible(ColumnLink()->DataSet(), FieldName(), String())) return;
  if (CFxDateTime::ValidDate(Value)) {
    double day = std::trunc(Value.Value);
    // The calendar gives a day only, so the time already stored is carried over: 45000.75 with day
    // 45010 picked becomes 45010.75. Without fShowTime the result is 45010.
    if (fShowTime && !field->IsNull()) {
      const double current = field->AsDateTime().Value;
      day += current - std::trunc(current);
    }
    field->SetAsDateTime(TDateTime(day));
  } else {
    // A day the calendar cannot have: the field is emptied rather than given day 0.
    TPmMultiGridCustomColumn::SetText(String());
  }
}

void TPmMultiGridDateColumn::AfterSetInplaceEdit() {
  TPmMultiGridCustomColumn::AfterSetInplaceEdit();
  InplaceEditButtonImages(Grid(), {26, 24, 28, 28}, true);
}

void TPmMultiGridDateColumn::RegisterMessages() {
  RegisterMessageHandlers(StaticClass(), {PM_MESSAGE(CM_CANCELMODE, TPmMultiGridDateColumn::CMCancelMode)});
}

// --- Numeric time ---

String TPmMultiGridNumericTimeColumn::GetEditMask() { return fMask.empty() ? String(DefaultMask) : fMask; }

String TPmMultiGridNumericTimeColumn::GetText() {
  TField* field = Field();
  if (!ColumnLink()->Active() || !field) return String();
  const double value = field->AsFloat();
  // The mask decides the precision: whole seconds, or hundredths for any other mask.
  const bool wholeSeconds = Trim(GetEditMask()) == WholeSecondsMask;
  if (CFxFloat::IsZero(value, 2)) return wholeSeconds ? u"00:00:00" : u"00:00:00,00";
  String text = CFxDateTime::FormatDurationInS(value, wholeSeconds ? 0 : 2, true);
  const Integer maskColon = Pos(u"\\:", fMask);
  // The characters before the mask's first escaped colon are counted; more than two mean hours of
  // at least three places. The text is then padded until its colon is at position 4: 05:30:00 has
  // it at 3, so one zero makes 005:30:00. Longer hours stay as they are.
  if (!ReadOnly() && !fMask.empty() && maskColon - 1 > 2) {
    const Integer zeros = 4 - Pos(u":", text);
    if (zeros > 0) text = String(static_cast<size_t>(zeros), u'0') + text;
  }
  return text;
}

void TPmMultiGridNumericTimeColumn::SetText(const String& Value) {
  String text = Value;
  // Places left blank count as zeros: "12:3 :05" is read as 12:30:05.
  for (Char& c : text)
    if (c == u' ') c = u'0';
  if (OnSetTextEvent) OnSetTextEvent(this, text);
  TField* field = Field();
  if (!ColumnLink()->Active() || !field) return;
  // Each GetToken call takes the part before a colon off rest, so after two calls rest holds the
  // seconds.
  String rest = text;
  const String hoursText = uCoreFunc::GetToken(rest, u":");
  const String minutesText = uCoreFunc::GetToken(rest, u":");
  TFormatSettings fs = FormatSettings();
  double hours = 0, minutes = 0, seconds = 0;
  // One part that is no number refuses the whole text. The steps below rely on RefuseText not
  // returning.
  if (!TryStrToFloat(hoursText, hours, fs) || !TryStrToFloat(minutesText, minutes, fs) ||
      !TryStrToFloat(rest, seconds, fs) || !std::isfinite(hours))
    RefuseText(rsValueNotAllowed, text, field);
  // The field keeps its value: a duration of 0 would silently replace it.
  if (minutes < 0 || minutes > 59 || seconds < 0 || seconds > 59.99) RefuseText(rsDurationOutOfRange, text, field);
  if (!DataProtectionAccessible(ColumnLink())) return;
  // Stored as seconds: 1 hour, 30 minutes and 15.5 seconds give 3600 + 1800 + 15.5 = 5415.5. Hours
  // have no upper limit, so 100:00:00 is 360000.
  field->SetAsFloat(hours * 3600 + minutes * 60 + seconds);
}

// --- Look-up ---

TPmMultiGridLookupColumn::TPmMultiGridLookupColumn(TComponent* AOwner) : TPmMultiGridCustomColumn(AOwner) {
  SetKind(ckLookup);
}

void TPmMultiGridLookupColumn::BeforeDestruction() {
  FreeAndNil(FValues);
  TPmMultiGridCustomColumn::BeforeDestruction();
}

TStrings* TPmMultiGridLookupColumn::Values() {
  // Created on first use with ValuesChanged attached; until then FValues is null, which
  // SyncPickList takes as "no list".
  if (!FValues) {
    auto* list = New<TStringList>();
    list->OnChange = {this, &TPmMultiGridLookupColumn::ValuesChanged};
    FValues = list;
  }
  return FValues;
}

void TPmMultiGridLookupColumn::SetValues(TStrings* Value) {
  if (Value)
    Values()->Assign(Value);
  else
    FreeAndNil(FValues);
  SyncPickList();
}

void TPmMultiGridLookupColumn::Loaded() {
  TPmMultiGridCustomColumn::Loaded();
  SyncPickList();
}

void TPmMultiGridLookupColumn::SyncPickList() {
  TPmMultiGrid* grid = Grid();
  if (!grid || !grid->DataLink() || !grid->DataLink()->DataSet()) return;
  // Nothing changes unless the link's active record is the grid's RowIndex, so a call made while
  // another row is active leaves the pick list alone.
  if (grid->DataLink()->ActiveRecord() != grid->RowIndex()) return;
  if (FValues) {
    TStrings* pick = PickList();
    pick->Clear();
    for (Integer i = 0; i < FValues->Count(); ++i) pick->Add(FValues->Names(i));
    // The drop-down is as long as the list up to 7 rows: 3 pairs give 3, 12 give 7.
    SetDropDownRows(static_cast<Cardinal>(std::min<Integer>(FValues->Count(), 7)));
  } else {
    SetPickList(nullptr);
    SetDropDownRows(0);
  }
}

String TPmMultiGridLookupColumn::GetText() {
  // Values() creates the list if needed, which the direct uses of FValues below rely on. The text
  // is kept because OnGetValues may refill the list for this one reading; it is put back at the
  // end.
  const String saved = Values()->Text();
  if (fRefreshValuesInGetText && OnGetValues) OnGetValues(this);
  String text;
  if (OnGetTextEvent) OnGetTextEvent(this, text);
  TField* field = Field();
  // A text from the event wins; the field is consulted only while the text is still empty.
  if (text.empty() && ColumnLink()->Active() && field) {
    if (fTextFromField) {
      text = ProtectedAsString(field);
    } else {
      const String value = field->AsString();
      bool found = false;
      // When several captions share a value, the first one is shown.
      for (Integer i = 0; i < FValues->Count() && !found; ++i)
        if (FValues->ValueFromIndex(i) == value) {
          text = FValues->Names(i);
          found = true;
        }
      TDataSet* ds = ColumnLink()->DataSet();
      // An integer field without a value is shown with the caption of 0 if there is one: with
      // None=0 an empty field reads None. The record number must lie between 1 and RecordCount, so
      // no caption appears where there is no record.
      if (!found && value.empty() && dynamic_cast<TIntegerField*>(field) && ds && ds->RecNo() >= 1 &&
          ds->RecNo() <= ds->RecordCount())
        for (Integer i = 0; i < FValues->Count(); ++i)
          if (FValues->ValueFromIndex(i) == u"0") {
            text = FValues->Names(i);
            break;
          }
    }
  }
  // Written back only when it differs, because setting the text raises the list's change event.
  if (FValues->Text() != saved) FValues->SetText(saved);
  return text;
}

void TPmMultiGridLookupColumn::SetText(const String& Value) {
  String text = Value;
  if (OnSetTextEvent) OnSetTextEvent(this, text);
  TField* field = Field();
  if (!ColumnLink()->Active() || !field) return;
  // An empty text clears the value; any other that is no caption is refused.
  String value;
  if (!text.empty()) {
    const Integer index = Values()->IndexOfName(text);
    // The next line needs a valid index, so it too relies on RefuseText not returning.
    if (index < 0) RefuseText(rsValueNotAllowed, text, field);
    value = Values()->ValueFromIndex(index);
  }
  ProtectedSetText(field, value);
}

bool TPmMultiGridLookupColumn::IsValidChar(Char InputChar) {
  return !IsValidCharEvent || IsValidCharEvent(this, InputChar);
}

void TPmMultiGridLookupColumn::AfterSetInplaceEdit() {
  TPmMultiGridCustomColumn::AfterSetInplaceEdit();
  InplaceEditButtonImages(Grid(), {2, 0, 4, 4}, false);
  // The values are asked for anew when the editor comes to this column, whatever
  // fRefreshValuesInGetText says.
  if (OnGetValues) OnGetValues(this);
}

// --- Registration ---

namespace {
// Initialisations not yet undone. After two of them the first finalisation only counts down to 1,
// and the second unregisters the classes.
Integer gTypedColumnsInitCount = 0;

void RegisterTypedColumnProperties() {
  using D = TPmMultiGridDateColumn;
  RegisterPublishedProperties(D::StaticClass(), {PublishedProperty<D>(u"ShowTime", &D::ShowTime, &D::SetShowTime)});
  using N = TPmMultiGridNumericTimeColumn;
  RegisterPublishedProperties(
      N::StaticClass(),
      {PublishedProperty<N>(u"EditMask", [](const N* c) { return c->EditMask(); }, &N::SetEditMask)});
  using L = TPmMultiGridLookupColumn;
  RegisterPublishedProperties(
      L::StaticClass(), {PublishedProperty<L>(u"TextFromField", &L::TextFromField, &L::SetTextFromField),
                         PublishedProperty<L>(u"RefreshValuesInGetText", &L::RefreshValuesInGetText,
                                              &L::SetRefreshValuesInGetText)});
  // The Boolean column publishes nothing of its own; the empty entry lets finalisation treat all
  // four classes alike.
  RegisterPublishedProperties(TPmMultiGridBooleanColumn::StaticClass(), {});
}

const TClass* TypedColumnClasses() {
  // The number of entries is repeated as the loop bound in FinalizeuPmMultiGridTypedColumns, so
  // both must change together.
  static const TClass classes[] = {TPmMultiGridBooleanColumn::StaticClass(), TPmMultiGridDateColumn::StaticClass(),
                                   TPmMultiGridNumericTimeColumn::StaticClass(),
                                   TPmMultiGridLookupColumn::StaticClass()};
  return classes;
}
}  // namespace

void InitializeuPmMultiGridTypedColumns() {
  if (gTypedColumnsInitCount++ > 0) return;
  RegisterTypedColumnProperties();
  TPmMultiGridDateColumn::RegisterMessages();
  RegisterComponentClass<TPmMultiGridBooleanColumn>();
  RegisterComponentClass<TPmMultiGridDateColumn>();
  RegisterComponentClass<TPmMultiGridNumericTimeColumn>();
  RegisterComponentClass<TPmMultiGridLookupColumn>();
}

void FinalizeuPmMultiGridTypedColumns() {
  // A surplus call at 0 returns without counting down, so a later initialisation still starts from
  // 0 and registers the classes.
  if (gTypedColumnsInitCount <= 0 || --gTypedColumnsInitCount > 0) return;
  for (Integer i = 0; i < 4; ++i) {
    UnregisterComponentFactory(TypedColumnClasses()[i]);
    UnRegisterClass(TypedColumnClasses()[i]);
    UnregisterPublishedProperties(TypedColumnClasses()[i]);
  }
}
