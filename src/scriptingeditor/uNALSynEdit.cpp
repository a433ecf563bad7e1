/*
 * Connects a source text editor to a dataset field through a data link that the first assignment
 * of field or source creates. DataChange brings the field's value into the text and UpdateData
 * writes it back, blobs as UTF-16LE. Edits put the dataset into edit mode and mark the link
 * modified, and leaving the control stores the record's value. Three flags steer this: fLoading
 * keeps a load from counting as an edit, fLoadFailed keeps an error text from being written, and
 * FBeginEdit makes one reload be skipped so that typed text survives the start of editing.
 */
#include "scriptingeditor/uNALSynEdit.h"

#include "controls/iDatasetDataProtection.h"
#include "controls/uPmComponentHelpers.h"
#include "editors/uCtlFunc.h"
#include "editors/uNCLScrollingStyleHook.h"
#include "sys/system/Encoding.h"
#include "sys/system/MessageMap.h"
#include "sys/system/PropInfo.h"
#include "sys/system/ScopeExit.h"
#include "sys/system/Streams.h"
#include "sys/vcl/ctl/Menus.h"
#include "sys/vcl/style/Themes.h"

PM_CLASS_IMPL(TNALSynEdit)

namespace {
constexpr Char kEsc = 27;
// The Unicode replacement character, put in place of half a surrogate pair.
constexpr Char kReplacement = 0xFFFD;

bool IsHighSurrogate(Char c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(Char c) { return c >= 0xDC00 && c <= 0xDFFF; }
}  // namespace

// Decodes the blob after dropping a leading byte order mark, then repairs broken pairs. The units
// D83D DE00 stay as they are, while D83D 0041 becomes FFFD 0041. An empty blob, or one with just
// the mark, gives an empty text.
String Utf16LEBlobText(const TBytes& bytes) {
  size_t start = bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE ? 2 : 0;
  String text = TEncoding::Unicode()->GetString(bytes.data() + start, bytes.size() - start);
  for (size_t i = 0; i < text.size(); ++i) {
    if (IsHighSurrogate(text[i]) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
      // Steps over the low half, which would otherwise be taken for a lone one in the next round.
      ++i;
    } else if (IsHighSurrogate(text[i]) || IsLowSurrogate(text[i])) {
      text[i] = kReplacement;
    }
  }
  return text;
}

TNALSynEdit::TNALSynEdit(TComponent* owner) : TImplements(owner) {}

void TNALSynEdit::BeforeDestruction() {
  // The member is cleared before the link is freed, so calls that arrive during its destruction
  // find no link.
  TPmFieldDataLink* link = FDataLink;
  FDataLink = nullptr;
  FreeObj(link);
  inherited::BeforeDestruction();
}

// --- The link ---

void TNALSynEdit::CreateDataLink() {
  // Both setters call this, so the link is made once and keeps its events. The getters do not
  // create it and report empty values instead.
  if (FDataLink) return;
  FDataLink = New<TPmFieldDataLink>();
  FDataLink->SetControl(this);
  FDataLink->OnDataChange = {this, &TNALSynEdit::LinkDataChange};
  FDataLink->OnEditingChange = {this, &TNALSynEdit::LinkEditingChange};
  FDataLink->OnUpdateData = {this, &TNALSynEdit::LinkUpdateData};
}

bool TNALSynEdit::Bound() const { return TComponentHelper::IsDataLinkBound(const_cast<TNALSynEdit*>(this), FDataLink); }

bool TNALSynEdit::Accessible() const {
  return TComponentHelper::IsDataLinkFieldAccessible(const_cast<TNALSynEdit*>(this), FDataLink);
}

String TNALSynEdit::DataField() const { return Bound() ? FDataLink->FieldName() : String(); }

void TNALSynEdit::SetDataField(const String& value) {
  CreateDataLink();
  FDataLink->SetFieldName(value);
}

TDataSource* TNALSynEdit::DataSource() const { return Bound() ? FDataLink->DataSource() : nullptr; }

void TNALSynEdit::SetDataSource(TDataSource* value) {
  CreateDataLink();
  // The old source must stop notifying before it is replaced. The new one is asked to notify, so
  // that Notification can drop the reference when the source is freed.
  if (TDataSource* old = FDataLink->DataSource()) old->RemoveFreeNotification(this);
  FDataLink->SetDataSource(value);
  if (value) value->FreeNotification(this);
}

TField* TNALSynEdit::Field() const { return Bound() ? FDataLink->Field() : nullptr; }

bool TNALSynEdit::ReadOnly() const {
  // With a data source attached, the link and the lock decide; without one, the editor's own flag
  // does.
  if (FDataLink && FDataLink->DataSource())
    return TComponentHelper::GetDataLinkReadOnly(const_cast<TNALSynEdit*>(this), FDataLink, false) || Locked();
  return TCustomSynEdit::ReadOnly();
}

void TNALSynEdit::SetReadOnly(bool value) {
  // The caller's wish is stored apart from the lock. If false is set while a protected field is
  // shown, the editor is read-only for now, and DataChange makes it editable again on the next
  // accessible record.
  fBaseReadOnly = value;
  const bool effective = value || Locked();
  TCustomSynEdit::SetReadOnly(effective);
  TComponentHelper::SetDataLinkReadOnlyUnlessLoading(this, FDataLink, effective);
}

// A protected field, or an error shown in place of the value, is never edited.
bool TNALSynEdit::Locked() const { return fLoadFailed || (Bound() && FDataLink->Field() && !Accessible()); }

bool TNALSynEdit::IsDataLinkBound() { return Bound(); }
bool TNALSynEdit::GetDataLinkEnabled() { return TComponentHelper::GetDataLinkEnabled(this, FDataLink); }
void TNALSynEdit::SetDataLinkEnabled(bool Value) { TComponentHelper::SetDataLinkEnabled(this, FDataLink, Value); }

void TNALSynEdit::Loaded() {
  inherited::Loaded();
  // Hands the link the read-only state that SetReadOnly withholds from it while the form is
  // loading.
  TComponentHelper::SetDataLinkReadOnly(this, FDataLink, TCustomSynEdit::ReadOnly());
  if (ComponentState() & csDesigning) DataChange();
}

void TNALSynEdit::Notification(TComponent* component, TOperation operation) {
  inherited::Notification(component, operation);
  // The source is about to be freed, so the link must let go of it now.
  if (operation == opRemove && FDataLink && component == FDataLink->DataSource()) SetDataSource(nullptr);
}

// --- Loading ---

void TNALSynEdit::DataChange() {
  if (!Bound()) return;
  TField* field = FDataLink->Field();
  // Kept for the branch that does not reload: the old text stays there, and if it is an error
  // message it must remain locked.
  const bool wasFailed = fLoadFailed;
  fLoadFailed = false;
  fLoading = true;
  // Resets the flag on the early return and on an exception too; left set, it would hide the
  // user's later edits from the link.
  TScopeExit loading([this] { fLoading = false; });
  if (!field) {
    SetText(ComponentState() & csDesigning ? Name() : String());
  } else if (FBeginEdit) {
    // The dataset has just entered edit mode. Reloading now would overwrite the text being typed,
    // so this one change is skipped.
    FBeginEdit = false;
    fLoadFailed = wasFailed;
    return;
  } else {
    // Setting the text moves the caret, so its position is saved and put back after a good load.
    const TBufferCoord caret = CaretXY();
    if (Accessible()) {
      if (field->IsBlob())
        LoadBlob();
      else
        SetText(field->Text());
      if (!fLoadFailed) {
        SetCaretXY(caret);
        if (fLoadData) fLoadData(this);
      }
    } else {
      SetText(rsProtectedValue);
    }
  }
  // The lock depends on the load's outcome and on the field, so it is worked out anew here. The
  // base class setter is called directly, which leaves fBaseReadOnly alone.
  TCustomSynEdit::SetReadOnly(fBaseReadOnly || Locked());
}

void TNALSynEdit::LoadBlob() {
  if (!Bound()) return;
  TField* field = FDataLink->Field();
  try {
    TOwned<TStream> stream{FDataLink->DataSet()->CreateBlobStream(field, bmRead)};
    TBytes bytes;
    Byte chunk[4096];
    // Reads until the stream returns nothing more, without asking for its size: 10000 bytes come
    // as 4096, 4096 and 1808.
    for (Int64 n; (n = stream->Read(chunk, sizeof chunk)) > 0;) bytes.insert(bytes.end(), chunk, chunk + n);
    {
      Lines()->BeginUpdate();
      TScopeExit endUpdate{[this] { Lines()->EndUpdate(); }};
      SetText(Utf16LEBlobText(bytes));
    }
    // The text is now the stored value, so it counts as unmodified. Without clearing the undo
    // list, an undo could bring back the text of the previous record.
    SetModified(false);
    ClearUndo();
  } catch (const EInvalidOperation& e) {
    // Shown, never written back: the editor turns read-only until the next good load.
    fLoadFailed = true;
    SetText(u"(" + e.Message() + u")");
  }
  // If the dataset is already editing, this arms FBeginEdit, and the next DataChange leaves the
  // text as it is.
  EditingChange();
}

void TNALSynEdit::EditingChange() {
  // Insert state is left out, so a new record's change still loads its value into the text.
  if (Bound() && FDataLink->Editing() && FDataLink->DataSource()->State() != dsInsert) FBeginEdit = true;
}

// --- Writing ---

void TNALSynEdit::UpdateData() {
  // After a failed load the text is an error message, and for a protected field it is a
  // placeholder. Neither may reach the field.
  if (!Bound() || fLoadFailed) return;
  TField* field = FDataLink->Field();
  if (!field || !Accessible()) return;
  if (field->IsBlob()) {
    TOwned<TStream> stream{FDataLink->DataSet()->CreateBlobStream(field, bmWrite)};
    // The blob is written without a byte order mark, which the reading side accepts as well. The
    // setting belongs to the lines and is restored even if saving fails.
    const bool bom = Lines()->WriteBOM();
    Lines()->SetWriteBOM(false);
    TScopeExit restoreBom{[this, bom] { Lines()->SetWriteBOM(bom); }};
    Lines()->SaveToStream(stream.get(), TEncoding::Unicode());
  } else {
    field->SetAsString(Text());
  }
}

// --- Editing ---

void TNALSynEdit::ExecuteCommand(TSynEditorCommand command, Char aChar, void* data) {
  if (Bound()) {
    // Esc resets the link. Commands 501 to 1000 ask for edit mode, and this must happen before the
    // inherited call carries them out; a locked editor does not ask.
    if (command == ecChar && aChar == kEsc)
      FDataLink->Reset();
    else if (command > 500 && command <= 1000 && !Locked())
      FDataLink->Edit();
  }
  inherited::ExecuteCommand(command, aChar, data);
}

// The editor's key step drops control characters before they become commands; Esc is one
// the link acts on.
void TNALSynEdit::KeyPress(Char& key) {
  if (key == kEsc) CommandProcessor(ecChar, key, nullptr);
  inherited::KeyPress(key);
}

void TNALSynEdit::DragDrop(TObject* source, Integer x, Integer y) {
  // Edit mode has to be on before the inherited call inserts the dropped text.
  if (Bound() && !Locked()) FDataLink->Edit();
  inherited::DragDrop(source, x, y);
}

void TNALSynEdit::DoChange() {
  if (Bound() && !fLoading) FDataLink->Modified();
  inherited::DoChange();
}

void TNALSynEdit::LinesChangedHook() {
  if (Bound() && !fLoading) {
    FDataLink->Modified();
    // While the dataset is editing, a change of lines is passed on to the record at once and does
    // not wait for the focus to leave.
    if (FDataLink->Editing()) FDataLink->UpdateRecord();
  }
  inherited::LinesChangedHook();
}

// --- Focus ---

void TNALSynEdit::SetEditing(bool value) {
  if (fEditing == value) return;
  fEditing = value;
  // A blob is not reset when the focus comes or goes, so its text stays as it is. A link without a
  // field is reset like one with a plain field.
  if (FDataLink && (!FDataLink->Field() || !FDataLink->Field()->IsBlob())) FDataLink->Reset();
}

void TNALSynEdit::CMEnter(TMessage& msg) {
  SetEditing(true);
  VCL_INHERITED(msg);
}

void TNALSynEdit::CMExit(TMessage& msg) {
  if (Bound() && LinkInEditingState(FDataLink) && !ReadOnly()) {
    // A record that cannot take the value keeps the focus here; an abort was answered already.
    TScopeExit refocus([&] {
      // Runs when storing fails with an error other than an abort. That exception leaves the
      // method, so neither SetEditing nor the inherited exit step is reached.
      if (CanFocus()) SetFocus();
    });
    try {
      FDataLink->UpdateRecord();
    } catch (const EAbort&) {
    }
    // Reached after success and after a swallowed abort; in both cases the focus may move on.
    refocus.Dismiss();
  }
  SetEditing(false);
  VCL_INHERITED(msg);
}

// Hands out the link's address, or zero while there is no link.
void TNALSynEdit::CMGetDataLink(TMessage& msg) { msg.Result = reinterpret_cast<LRESULT>(FDataLink); }

// --- Unit ---

void TNALSynEdit::RegisterMessages() {
  RegisterMessageHandlers(StaticClass(), {PM_MESSAGE(CM_ENTER, TNALSynEdit::CMEnter),
                                          PM_MESSAGE(CM_EXIT, TNALSynEdit::CMExit),
                                          PM_MESSAGE(CM_GETDATALINK, TNALSynEdit::CMGetDataLink)});
}

namespace {
const TTypeInfo* CaretTypeInfo() {
  // A function-local static is built on the first call and keeps its address, so the returned
  // pointer stays valid for the registered properties.
  static const TTypeInfo t =
      MakeEnumTypeInfo(u"TSynEditCaretType", {u"ctVerticalLine", u"ctHorizontalLine", u"ctHalfBlock", u"ctBlock"});
  return &t;
}
const TTypeInfo* ScrollHintFormatInfo() {
  static const TTypeInfo t = MakeEnumTypeInfo(u"TScrollHintFormat", {u"shfTopLineOnly", u"shfTopToBottom"});
  return &t;
}
const TTypeInfo* ScrollStyleInfo() {
  static const TTypeInfo t = MakeEnumTypeInfo(u"TScrollStyle", {u"ssNone", u"ssHorizontal", u"ssVertical", u"ssBoth"});
  return &t;
}
const TTypeInfo* SelectionModeInfo() {
  static const TTypeInfo t = MakeEnumTypeInfo(u"TSynSelectionMode", {u"smNormal", u"smLine", u"smColumn"});
  return &t;
}
const TTypeInfo* OptionsInfo() {
  // Static as well, because the set's description is built from its address.
  static const TTypeInfo option =
      MakeEnumTypeInfo(u"TSynEditorOption", {u"eoAutoIndent", u"eoTabsToSpaces", u"eoScrollPastEol", u"eoKeepCaretX",
                                             u"eoGroupUndo", u"eoTrimTrailingSpaces", u"eoShowScrollHint"});
  static const TTypeInfo t = MakeSetTypeInfo(u"TSynEditorOptions", &option);
  return &t;
}
}  // namespace

void InitializeNALSynEdit() {
  TNALSynEdit::RegisterMessages();
  using E = TNALSynEdit;
  // The editor's own properties that forms set, besides the control's (Align, Color, Font...).
  RegisterPublishedProperties(
      E::StaticClass(),
      {PublishedProperty<E>(u"DataField", &E::DataField, &E::SetDataField),
       PublishedProperty<E>(u"DataSource", &E::DataSource, &E::SetDataSource),
       PublishedProperty<E>(u"ReadOnly", &E::ReadOnly, &E::SetReadOnly),
       PublishedProperty<E>(u"ActiveLineColor", &E::ActiveLineColor, &E::SetActiveLineColor),
       PublishedProperty<E>(u"PopupMenu", &E::PopupMenu, &E::SetPopupMenu),
       PublishedProperty<E>(u"BookMarkOptions", &E::BookMarkOptions, &E::SetBookMarkOptions),
       PublishedProperty<E>(u"Gutter", &E::Gutter),
       PublishedProperty<E>(u"Highlighter", &E::Highlighter, &E::SetHighlighter),
       PublishedProperty<E>(u"InsertCaret", CaretTypeInfo(), &E::InsertCaret, &E::SetInsertCaret),
       PublishedProperty<E>(u"InsertMode", &E::InsertMode, &E::SetInsertMode),
       PublishedProperty<E>(u"Keystrokes", &E::KeystrokesRef),
       PublishedProperty<E>(
           u"Lines", [](const E* e) -> TStrings* { return e->Lines(); }, &E::SetLines),
       PublishedProperty<E>(u"MaxScrollWidth", &E::MaxScrollWidth, &E::SetMaxScrollWidth),
       PublishedProperty<E>(u"MaxUndo", &E::MaxUndo, &E::SetMaxUndo),
       PublishedProperty<E>(u"Options", OptionsInfo(), &E::Options, &E::SetOptions),
       PublishedProperty<E>(u"OverwriteCaret", CaretTypeInfo(), &E::OverwriteCaret, &E::SetOverwriteCaret),
       PublishedProperty<E>(u"RightEdge", &E::RightEdge, &E::SetRightEdge),
       PublishedProperty<E>(u"RightEdgeColor", &E::RightEdgeColor, &E::SetRightEdgeColor),
       PublishedProperty<E>(u"ScrollHintColor", &E::ScrollHintColor, &E::SetScrollHintColor),
       PublishedProperty<E>(u"ScrollHintFormat", ScrollHintFormatInfo(), &E::ScrollHintFormat,
                            &E::SetScrollHintFormat),
       PublishedProperty<E>(u"ScrollBars", ScrollStyleInfo(), &E::ScrollBars, &E::SetScrollBars),
       PublishedProperty<E>(u"SearchEngine", &E::SearchEngine, &E::SetSearchEngine),
       PublishedProperty<E>(u"SelectedColor", &E::SelectedColor),
       PublishedProperty<E>(u"SelectionMode", SelectionModeInfo(), &E::SelectionMode, &E::SetSelectionMode),
       PublishedProperty<E>(u"TabWidth", &E::TabWidth, &E::SetTabWidth),
       PublishedProperty<E>(u"WantReturns", &E::WantReturns, &E::SetWantReturns),
       PublishedProperty<E>(u"WantTabs", &E::WantTabs, &E::SetWantTabs),
       PublishedProperty<E>(u"WordWrap", &E::WordWrap, &E::SetWordWrap),
       PublishedProperty<E>(u"WordWrapGlyph", &E::WordWrapGlyph, &E::SetWordWrapGlyph),
       PublishedProperty<E>(
           u"OnChange", [](const E* e) { return e->OnChange; }, [](E* e, TNotifyEvent v) { e->OnChange = v; })});
  RegisterClass(E::StaticClass());
  TCustomStyleEngine::RegisterStyleHook(E::StaticClass(), TNCLScrollingStyleHook::StaticClass());
}

void FinalizeNALSynEdit() {
  // The style hook, registered last, goes first, and the message handlers, registered first, go
  // last.
  TCustomStyleEngine::UnRegisterStyleHook(TNALSynEdit::StaticClass(), TNCLScrollingStyleHook::StaticClass());
  UnregisterPublishedProperties(TNALSynEdit::StaticClass());
  UnRegisterClass(TNALSynEdit::StaticClass());
  UnregisterMessageHandlers(TNALSynEdit::StaticClass());
}
