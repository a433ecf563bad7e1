// The data data set: opening and closing, field definitions, reading records, bookmarks,
// navigation, seeking and locating, calculated and fake fields, linked data sets and the
// notify points.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <typeinfo>

#include "appservices/uPmLogKinds.h"
#include "backend/iBusinessFields.h"
#include "businessobjects/uListOfMonikers.h"
#include "datasets/uDataSetEventHandlers.h"
#include "datasets/uDataset.h"
#include "datasets/uDatasetUtilities.h"
#include "datasets/uMonikerStandaloneData.h"
#include "runtime/iZOZDateTime.h"
#include "runtime/uCoreFunc.h"
#include "runtime/uError.h"
#include "runtime/uRegex.h"
#include "sys/data/DBConsts.h"
#include "sys/system/FormatSettings.h"
#include "sys/system/LocaleText.h"
#include "sys/system/ScopeExit.h"
#include "sys/system/StringList.h"

// Presents a collection of data items as the rows of a data set. Opening builds the fields from
// business field descriptions, sets apart the data fields whose names start with FAKE_, and fills
// fRow, the scratch parameters that carry one row. GetRecord then steps fNavigator over
// fCollection, writes the item's values into a record buffer, adds fake and calculated values and
// applies the filter. Bookmarks of 8 bytes lead from a buffer back to its item. fRecNo is
// zero-based, with -1 before the first row and the row count after the last. AfterConstruction has
// to run before opening, since it makes the collection and the navigator.
PM_CLASS_IMPL(TPmDataUpdateCollection)
PM_CLASS_IMPL(TPmDataUpdateBucket)
PM_CLASS_IMPL(TPmDataDataSet)

namespace {
std::atomic<bool (*)()> gGetFlashFocusedControl{nullptr};
std::atomic<void (*)()> gFlashActiveControl{nullptr};

// Ignores case and needs all five characters: "fake_Total" and a bare "FAKE_" match, "FAKE" does
// not.
bool IsFakeName(const String& AName) { return AName.size() >= 5 && SameText(AName.substr(0, 5), u"FAKE_"); }

// Null means the field's class has no display format, which differs from a format that is empty.
// The caller only tests the text for emptiness; writing goes through SetDisplayFormatOf, so that
// the field's own setter runs.
String* DisplayFormatOf(TField* AField) {
  if (auto* numeric = dynamic_cast<TNumericField*>(AField)) return const_cast<String*>(&numeric->DisplayFormat());
  if (auto* date = dynamic_cast<TDateTimeField*>(AField)) return const_cast<String*>(&date->DisplayFormat());
  return nullptr;
}

void SetDisplayFormatOf(TField* AField, const String& AValue) {
  if (auto* numeric = dynamic_cast<TNumericField*>(AField)) numeric->SetDisplayFormat(AValue);
  else if (auto* date = dynamic_cast<TDateTimeField*>(AField)) date->SetDisplayFormat(AValue);
}

// Skips null entries and answers an empty list for a null structure, so callers can loop without
// tests. The pointers come from the structure, which is why callers hold it in a local variable
// while they use them.
std::vector<TPmBusinessFieldDescRecord*> Descriptions(const IPtr<IPmFieldsStructure>& AStructure) {
  std::vector<TPmBusinessFieldDescRecord*> result;
  if (!AStructure) return result;
  for (Integer i = 0; i < AStructure->GetCount(); ++i)
    if (TPmBusinessFieldDescRecord* desc = AStructure->GetDesc(i)) result.push_back(desc);
  return result;
}

using TSection = TPmDataSetSectionDroppingExitErrors;

}  // namespace

// The two pointers are stored one after the other, not as a pair, so the reader in FocusControl
// tests both before it calls either.
void SetFocusFlashHooks(const TPmFocusFlashHooks& AHooks) {
  gGetFlashFocusedControl.store(AHooks.GetFlashFocusedControl);
  gFlashActiveControl.store(AHooks.FlashActiveControl);
}

// --- Construction and destruction ---

TPmDataDataSet::TPmDataDataSet(TComponent* AOwner) : inherited(AOwner) {
  fRow = New<TPmParameters>();
  fFakeFields = New<TPmParameters>();
  fUpdates = New<TPmDataUpdateCollection>(this);
  fEventHandlers = IPtr<IPmDataSetNotifyEventHandlers>(New<TPmDataSetNotifyEventHandlers>());
}

// The collection and the navigator are made here and not in the constructor, where a virtual call
// would not yet reach a descendant's version. The collection comes first because the navigator is
// attached to it.
void TPmDataDataSet::AfterConstruction() {
  inherited::AfterConstruction();
  fCollection = CreateCollection();
  fNavigator = CreateNavigator();
  fNavigator->SetCollection(fCollection);
  fDeleted = IPtr<IPmCustomDataCollection>(New<TPmDataCollection>()->AsCustom());
}

void TPmDataDataSet::BeforeDestruction() {
  // Applied here, while the descendants' item operations are still reached.
  if (fUpdates && fUpdates->Count() > 0) {
    // Nothing may escape from here, or the rest of the destruction would be skipped. The handler
    // and the log call therefore have their own try blocks, and updates that could not be applied
    // are cleared after a warning.
    try {
      ApplyUpdates();
    } catch (...) {
      try {
        InternalHandleException();
      } catch (...) {
      }
      try {
        CFxLog::Log(DataSetLog(), llWarning, Format(u"%0:s(%1:s): pending cached updates dropped", {ClassName(), Name()}));
      } catch (...) {
      }
      // Items deleted under cached updates still live in fDeleted and go with it; new items
      // stay in the collection, which frees them.
      fUpdates->Clear();
    }
  }
  // Runs while the collection, navigator and parameters still exist, so that whatever the
  // inherited step calls back into finds them. They are released only afterwards.
  inherited::BeforeDestruction();
  FreeAndNil(fUpdates);
  fDeleted = nullptr;
  fNavigator = nullptr;
  // Dropping the reference frees the collection only if it is the last one, so a collection that
  // supports disposal is told to dispose of itself first.
  if (IPtr<IPmDisposable> disposable; fCollection && Supports(fCollection, disposable)) disposable->Dispose();
  fCollection = nullptr;
  FreeAndNil(fFakeFields);
  FreeAndNil(fRow);
  fLinkedDatasetList.clear();
  fEventHandlers = nullptr;
}

IPtr<IPmDataCollectionNavigator> TPmDataDataSet::CreateNavigator() {
  return IPtr<IPmDataCollectionNavigator>(New<TPmDataCollectionNavigator>());
}

// --- Opening and closing ---

void TPmDataDataSet::InternalOpen() {
  TSection section(this, u"InternalOpen");
  LogOperation(llEnter, u"InternalOpen", String());
  if (ComponentState() & csDesigning) DatabaseError(u"Not allowed in design mode.", this);
  InitBookmarkSize();
  // Has to come before CreateFields, which builds the default fields from the definitions made
  // here.
  InternalInitFieldDefs();
  // Only default fields are created here. The group and select fields are added as calculated
  // fields when their names are set and no field of that name exists yet.
  if (DefaultFields()) {
    CreateFields();
    PerfectFields();
    if (!fGroupFieldName.empty() && !FindField(fGroupFieldName))
      AttachCalcField(New<TIntegerField>(this), fGroupFieldName);
    if (!fSelectFieldName.empty() && !FindField(fSelectFieldName))
      AttachCalcField(New<TBooleanField>(this), fSelectFieldName);
  }
  // Binding and the record layout need the complete field list, so both wait until the calculated
  // fields have been attached.
  BindFields(true);
  UpdateRecordLayout(true);
  // Divides the data fields in two: fake ones get a parameter in fFakeFields for the
  // OnGetFakeFields handler, the others are named for fRow and read from the items. Fields of
  // other kinds go into neither.
  fFakeFields->ClearMembers();
  TStringList names;
  for (TField* field : Fields()->List()) {
    if (field->FieldKind() != fkData) continue;
    if (IsFakeName(field->FieldName())) fFakeFields->Add(FieldToParameter(field));
    else names.Add(field->FieldName());
  }
  FillRowFields(&names, fRow);
  // The slots hold pointers to fields and to the parameters of fRow, which has just been refilled.
  // An old plan would point at the wrong ones, so the first row builds a new one.
  fViewSlots.clear();
  fDeleted->SetDataPointer(fCollection->GetDataPointer());
  // Group updates are held back while the collection opens. The guard ends the hold even when
  // DoOpenCollection throws.
  BeginGroupUpdate();
  {
    TScopeExit endGroupUpdate([this] { EndGroupUpdate(); });
    DoOpenCollection();
  }
  fRecNo = -1;
  fIsOpen = true;
  InternalFirst();
  LogOperation(llLeave, u"InternalOpen", String());
}

// Takes over the field: when it cannot be attached it is freed here and a warning is logged.
// Opening goes on without it, which DoOnCalcFields allows for by looking the field up by name each
// time.
void TPmDataDataSet::AttachCalcField(TField* AField, const String& AName) {
  try {
    AField->SetFieldName(AName);
    AField->SetFieldKind(fkCalculated);
    AField->SetDataSet(this);
  } catch (const Exception& e) {
    CFxLog::Log(DataSetLog(), llWarning,
                Format(u"%0:s(%1:s): field %2:s not attached: %3:s", {ClassName(), Name(), AName, e.Message()}));
    FreeObj(AField);
  }
}

void TPmDataDataSet::InternalClose() {
  TSection section(this, u"InternalClose");
  LogOperation(llEnter, u"InternalClose", String());
  inherited::InternalClose();
  // The navigator is moved while the items are still there; the steps below close and empty the
  // collection.
  fNavigator->MoveFirstBeforeClose();
  fIsOpen = false;
  DoCloseCollection();
  // Pending updates are applied before the collections are cleared, because they concern items
  // that live there.
  ApplyUpdates();
  fCollection->Clear();
  fDeleted->Clear();
  fUpdates->Clear();
  UpdateRecordLayout(false);
  // The slots point at fields, so they are emptied before DestroyFields can free those fields.
  fViewSlots.clear();
  BindFields(false);
  if (DefaultFields()) DestroyFields();
  LogOperation(llLeave, u"InternalClose", String());
}

// Rebuilds the field definitions from the business descriptions and, on the way, completes fields
// that already exist. Settings a field already has, such as a display format, a label of its own
// or a text handler, are kept; size, alignment and float precision follow the description.
void TPmDataDataSet::InternalInitFieldDefs() {
  TSection section(this, u"InternalInitFieldDefs");
  FieldDefs()->Clear();
  TStringList names;
  for (TField* field : Fields()->List()) {
    const String& name = field->FieldName();
    // Besides the real data fields, visible calculated fields with exactly one dot in the name are
    // looked up too: "Customer.Name" is asked for, "Customer" and "A.B.C" are not.
    if (field->FieldKind() == fkData && !IsFakeName(name)) names.Add(name);
    else if (field->FieldKind() == fkCalculated && field->Visible() && std::count(name.begin(), name.end(), u'.') == 1)
      names.Add(name);
  }
  const IPtr<IPmFieldsStructure> structure = GetFieldDescriptions(&names);
  for (TPmBusinessFieldDescRecord* desc : Descriptions(structure)) {
    const TFieldType type = DefFieldType(desc->DataType);
    // Types without a size must be defined with 0, whatever size the description carries.
    const Integer size = DefinedWithoutSize(type) ? 0 : desc->Size;
    FieldDefs()->Add(desc->Name, type, size, false);
    TField* field = FieldCount() > 0 ? FindField(desc->Name) : nullptr;
    if (!field) continue;
    // A field whose size differs from the description is adjusted, so that it agrees with the
    // definition just added.
    if (field->Size() != size && !DefinedWithoutSize(field->DataType())) field->SetSize(size);
    if (String* format = DisplayFormatOf(field); format && format->empty()) SetDisplayFormatOf(field, desc->GetDisplayFormat());
    field->SetAlignment(FieldAlignmentToAlignment(desc->Alignment));
    // A label equal to the field name counts as not set, and only then does the described label
    // replace it.
    if (field->DisplayLabel() == field->FieldName()) field->SetDisplayLabel(desc->GetDisplayLabel());
    if (auto* floatField = dynamic_cast<TFloatField*>(field)) {
      floatField->SetPrecision(desc->Precision);
      // Reached with an empty format only if the description had none to give either; the format
      // is then worked out from size and precision.
      if (floatField->DisplayFormat().empty())
        floatField->SetDisplayFormat(GetFloatDisplayFormat(desc->Size, desc->Precision));
      // A text handler that is already assigned wins over the duration display.
      if (desc->Has(fkDurationInS) && !field->OnGetText)
        field->OnGetText = TFieldGetTextEvent(this, &TPmDataDataSet::DurationGetText);
    }
  }
  // Fake fields were left out of the names above and so have no description; their definitions
  // come from the fields themselves.
  for (TField* field : Fields()->List()) {
    if (field->FieldKind() != fkData || !IsFakeName(field->FieldName())) continue;
    FieldDefs()->Add(field->FieldName(), field->DataType(), DefinedWithoutSize(field->DataType()) ? 0 : field->DataSize(), false);
  }
  const TFormatSettings& settings = FormatSettings();
  for (TField* field : Fields()->List()) {
    if (auto* date = dynamic_cast<TDateTimeField*>(field)) {
      // Only date fields that were not among the names asked for get the locale's short date
      // format, and only when they have no format yet.
      if (names.IndexOf(field->FieldName()) < 0 && date->DisplayFormat().empty())
        date->SetDisplayFormat(settings.ShortDateFormat);
    } else if (auto* floatField = dynamic_cast<TFloatField*>(field)) {
      // A comma anywhere in a float format switches thousand separators on, so one is appended
      // where it is missing: "0.00" becomes "0.00,", while "#,##0.00" stays. Running this again on
      // the same field adds no second comma.
      if (settings.ThousandSeparator != 0 && floatField->DisplayFormat().find(u',') == String::npos) {
        if (floatField->DisplayFormat().empty())
          floatField->SetDisplayFormat(GetFloatDisplayFormat(field->DisplayWidth(), floatField->Precision()));
        floatField->SetDisplayFormat(floatField->DisplayFormat() + u",");
      }
    }
  }
  // Called last, so that a handler sees the finished fields and its changes are not overwritten by
  // the defaults above.
  if (OnCorrectField)
    for (TField* field : Fields()->List()) OnCorrectField(this, field);
}

// Supplies text for display only; the text for editing is left empty. Float fields pass their
// precision on to the formatting, other numeric fields are shown with precision 0, and the
// remaining types fall back to their plain string.
void TPmDataDataSet::DurationGetText(TField* Sender, String& Text, bool DisplayText) {
  if (!DisplayText) {
    Text.clear();
    return;
  }
  if (auto* floatField = dynamic_cast<TFloatField*>(Sender))
    Text = CFxDateTime::FormatDurationInS(floatField->AsFloat(), floatField->Precision());
  else if (dynamic_cast<TNumericField*>(Sender))
    Text = CFxDateTime::FormatDurationInS(Sender->AsInteger(), 0);
  else
    Text = Sender->AsString();
}

// Completes fields that CreateFields has just made. Unlike InternalInitFieldDefs it also sets
// width and read-only state, and it does so without looking at earlier values, which is why it is
// called only for newly created fields.
void TPmDataDataSet::PerfectFields() {
  TStringList names;
  for (TField* field : Fields()->List())
    if (field->FieldKind() == fkData) names.Add(field->FieldName());
  const IPtr<IPmFieldsStructure> structure = GetFieldDescriptions(&names);
  for (TPmBusinessFieldDescRecord* desc : Descriptions(structure)) {
    TField* field = FindField(desc->Name);
    if (!field) continue;
    if (field->DisplayLabel() == field->FieldName()) field->SetDisplayLabel(desc->GetDisplayLabel());
    field->SetDisplayWidth(desc->DisplayWidth);
    // Writable means persistent and not caught by the second test, which needs both the code and
    // the flag. A persistent field with fkAutoRO is read-only at code 800000 but writable at
    // 799999.
    field->SetReadOnly(!desc->Has(fkPersistent) || (desc->Code >= 800000 && desc->Has(fkAutoRO)));
  }
}

// Takes the same steps as opening does for default fields, without opening the collection.
// Existing fields are left untouched, so a second call does nothing.
void TPmDataDataSet::CreateDefaultFields() {
  if (FieldCount() > 0) return;
  InitFieldDefs();
  CreateFields();
  PerfectFields();
}

// --- Reading records ---

TGetResult TPmDataDataSet::GetRecord(TRecBuf Buffer, TGetMode GetMode, bool DoCheck) {
  // Moves the navigator as the mode asks, fills the buffer and repeats while the filter turns rows
  // down. The loop ends at an accepted row, at either end of the collection or at an error.
  TSection section(this, u"GetRecord");
  TGetResult result = grError;
  std::exception_ptr itemError;
  try {
    // The text belongs to one fetch, so a message from an earlier row is wiped before this one
    // starts.
    SetFieldValueFromBusinessObjectToDatasetLastErrorText(String());
    if (fCollection->IsEmpty()) {
      result = grEOF;
    } else {
      bool accepted = true;
      do {
        result = grOK;
        accepted = true;
        switch (GetMode) {
          case gmCurrent:
            if (fNavigator->IsBOF()) result = grBOF;
            else if (fNavigator->IsEOF()) result = grEOF;
            break;
          case gmNext:
            fNavigator->MoveNext();
            if (fNavigator->IsEOF()) result = grEOF;
            else PrefetchAhead();
            break;
          case gmPrior: fNavigator->MovePrevAndGetResult(result); break;
        }
        if (result == grOK) {
          try {
            // Tells FillRecordBookmark whether the navigator has just stepped onto the item. The
            // guard resets the flag even if the bookmark call throws, so no later call takes the
            // short way by mistake.
            fFetchMoved = GetMode != gmCurrent;
            // A hand-made finally: a guard would cost every row two calls.
            {
              TScopeExit atEnd([&] { fFetchMoved = false; });
              FillRecordBookmark(Buffer);
            }
            // The order matters: calculated fields are computed from the item's values, and the
            // filter may test both.
            ItemToRecord(fNavigator->GetCurrentItem(), Buffer);
            GetCalcFields(Buffer);
            accepted = FilterRecordBuffer(Buffer);
          } catch (const Exception& e) {
            SetFieldValueFromBusinessObjectToDatasetLastErrorText(e.Message());
            result = grError;
            // A row that cannot be read is reported, never shown blank without a word: to
            // the caller that checks, else once to the data-set exception handler.
            if (DoCheck) itemError = std::current_exception();
            else InternalHandleException();
          }
          // With gmCurrent there is no next row to try. A row the filter turns down therefore
          // becomes grError, which also ends the loop; otherwise the same row would be tested
          // forever.
          if (GetMode == gmCurrent && result == grOK && !accepted) result = grError;
        }
      } while (result == grOK && !accepted);
    }
    // An item error that is to be thrown leaves fRecNo as it was before the fetch.
    if (!itemError) UpdateRecNo(result, DoCheck, fRecNo);
  } catch (...) {
    result = grError;
  }
  // Thrown again only here, outside the try block, because the catch-all above would otherwise
  // reduce it to a bare grError.
  if (itemError) std::rethrow_exception(itemError);
  return result;
}

// Translates the outcome of a fetch into the zero-based record number. With three rows it gives -1
// at the beginning, 0 to 2 on the rows and 3 at the end; on grError the number stays unchanged.
void TPmDataDataSet::UpdateRecNo(TGetResult AResult, bool ADoCheck, Integer& ARecNo) {
  switch (AResult) {
    case grOK: ARecNo = fNavigator->GetCurrent(); break;
    case grBOF: ARecNo = -1; break;
    case grEOF: ARecNo = RecordCount(); break;
    case grError:
      if (ADoCheck) DatabaseError(u"No Records", this);
      break;
  }
}

// Marks the buffer as a normal row and stores the item's bookmark in it. ActiveItem later reads
// these bytes to find the item without moving the navigator.
void TPmDataDataSet::FillRecordBookmark(TRecBuf ABuffer) {
  SetBookmarkFlag(ABuffer, bfCurrent);
  Byte bookmark[8];
  // A fetch that just stepped onto the item needs no second look-up of its handle.
  if (fFetchMoved) fNavigator->CopyMovedBookmarkBytes(bookmark, sizeof bookmark);
  else fNavigator->CopyBookmarkBytes(bookmark, sizeof bookmark);
  SetBookmarkData(ABuffer, bookmark);
}

void TPmDataDataSet::ItemToRecord(TPmDataItem* AItem, TRecBuf ABuffer) {
  // An item that exposes its values is read straight from them. Any other item first copies its
  // values into the shared fRow. Either way the fake fields are filled afterwards.
  if (const TPmParameters* view = AItem->FieldValuesView()) {
    ViewToRecord(view, ABuffer);
  } else {
    AItem->GetFieldValues(fRow);
    ParametersToBuffer(fRow, ABuffer, true, false);
  }
  FillFakeFields(ABuffer);
}

// Writes one row from the item's own parameters into the buffer without the copy through fRow.
// Each field has a slot that remembers where its value was found in the previous row, the member's
// class and the conversion suited to it.
void TPmDataDataSet::ViewToRecord(const TPmParameters* AView, TRecBuf ABuffer) {
  const std::vector<TField*>& fields = Fields()->List();
  // The plan holds only as long as the field list has the same length and the same field objects
  // in the same order. One difference is enough to rebuild it all.
  bool planned = fViewSlots.size() == fields.size();
  for (size_t i = 0; planned && i < fields.size(); ++i) planned = fViewSlots[i].Field == fields[i];
  if (!planned) {
    // The fields the copying path writes: those the row carries (no fake ones, no others).
    fViewSlots.clear();
    for (TField* field : fields) {
      // Fields without a field number and fields absent from fRow, fake ones among them, get a
      // null RowParam and are skipped in the loop below.
      TPmParameter* rowParam = field->FieldNo() > 0 ? fRow->ParamByName(field->FieldName()) : nullptr;
      fViewSlots.push_back({field, rowParam, 0, nullptr, kConvertAny});
    }
  }
  const Integer members = AView->Count();
  // The members lie apart on the heap: their loads start together rather than one by one.
  for (Integer i = 0; i < members && i < kPrefetchedMembers; ++i) {
    const char* m = reinterpret_cast<const char*>(AView->Member(i));
    __builtin_prefetch(m);
    __builtin_prefetch(m + 64);
  }
  const TPmOffsetArray& offsets = Offsets();
  for (size_t i = 0; i < fields.size(); ++i) {
    TViewSlot& slot = fViewSlots[i];
    if (!slot.RowParam) continue;
    TField* field = slot.Field;
    // Items keep their members in one order and of one class, so the place of the last row
    // mostly holds, and the class it had there vouches for the member without the class walk.
    TPmParameter* member = nullptr;
    // The remembered place is only a guess and is checked by class and name. If the value was
    // member 4 in the last row, member 4 is tried first; when another name stands there, the
    // search by name below finds the new place and stores it.
    if (slot.Hint < members) {
      TPmHierarchicalPersistent* candidate = AView->Member(slot.Hint);
      const std::type_info* type = &typeid(*candidate);
      // The slower inheritance check runs only when the class differs from the remembered one. If
      // it fails, slot.Type keeps its old value, the comparison below fails too and the cast is
      // not reached.
      if (type != slot.Type && candidate->InheritsFrom(TPmParameter::StaticClass())) {
        slot.Type = type;
        slot.Conversion = MemberConversion(*type, field->DataType());
      }
      if (type == slot.Type && SameMemberName(static_cast<TPmParameter*>(candidate)->Name(), field->FieldName()))
        member = static_cast<TPmParameter*>(candidate);
    }
    if (!member) {
      const Integer at = AView->IndexOfName(field->FieldName());
      member = at >= 0 ? AView->GetParam(at) : nullptr;
      if (member) {
        slot.Hint = at;
        slot.Type = &typeid(*member);
        slot.Conversion = MemberConversion(*slot.Type, field->DataType());
      }
    }
    Byte* data = ABuffer + offsets[i];
    if (!member) {
      // Read empty, as an item answers a field it does not have, never the last row's value.
      member = slot.RowParam;
      member->ClearData();
    } else {
      // The conversion was chosen for the member's exact class, which is what permits the static
      // casts and the calls that name their class and so bypass virtual dispatch. Each continue
      // goes on to the next field; conversions not listed use the general way below.
      switch (slot.Conversion) {
        case kConvertInteger: {
          const int32_t v = static_cast<TPmIntegerParameter*>(member)->TPmIntegerParameter::GetAsInteger();
          std::memcpy(data, &v, 4);
          continue;
        }
        case kConvertFloat: {
          const double v = static_cast<TPmFloatParameter*>(member)->TPmFloatParameter::GetAsFloat();
          std::memcpy(data, &v, 8);
          continue;
        }
        case kConvertDate:
          NativeFormat::PutDateTime(data, field->DataType(),
                                    static_cast<TPmDateTimeParameter*>(member)->TPmDateTimeParameter::GetAsDateTime());
          continue;
        case kConvertWide: {
          // As ParameterToFieldData: cut to leave the terminator, the rest zeroed.
          auto* text = static_cast<TPmStringParameter*>(member);
          // Sizes are in bytes. With a data size of 22 the limit is 20: a text of 30 bytes is cut
          // to 20 and the last 2 are zeroed, a text of 6 bytes is followed by 16 zeroes. The max
          // calls keep both sizes from going negative.
          const Integer size = std::max(field->DataSize(), 0);
          const Integer limit = std::max(size - 2, 0);
          const Integer n = std::min(text->TPmStringParameter::DataSize(), limit);
          text->TPmStringParameter::GetData(data, limit);
          std::memset(data + n, 0, static_cast<size_t>(size - n));
          continue;
        }
        default: break;
      }
    }
    if (!field->IsBlob()) {
      ParameterToFieldData(member, field, data);
    } else {
      // Blob values go into the buffer's cache stream and not into the record area. A member that
      // is neither raw nor memo writes nothing to it.
      TStream* stream = GetBlobCacheStream(field, ABuffer);
      if (auto* raw = dynamic_cast<TPmRawParameter*>(member)) raw->SaveDataToStream(stream);
      else if (auto* memo = dynamic_cast<TPmCustomMemoParameter*>(member)) memo->SaveDataToStream(stream);
    }
  }
}

// Asks the processor to load the coming rows early; it changes no state. With 10 rows and the
// navigator at 3, the item of row 5 and the values of row 4 are fetched. At 8 only the values of
// row 9 remain, and at 9 nothing is left to do.
void TPmDataDataSet::PrefetchAhead() {
  const Integer current = fNavigator->GetCurrent();
  const Integer count = fCollection->GetCount();
  if (current < 0 || current + 1 >= count) return;
  // Two rows on the item, one row on its values: each load then finds the one before it done.
  if (current + 2 < count) {
    // Items of a descendant class run past a few hundred bytes: their own members come last.
    const char* item = reinterpret_cast<const char*>(fCollection->GetItem(current + 2));
    // Covers 384 bytes from the start of the item. A prefetch does not fault, so an item shorter
    // than that does no harm.
    for (Integer line = 0; line < 6; ++line) __builtin_prefetch(item + 64 * line);
  }
  // Empty slots mean that no row has been read through ViewToRecord since the plan was last
  // dropped, so there is no reason yet to ask items for their views.
  if (fViewSlots.empty()) return;
  try {
    if (const TPmParameters* view = fCollection->GetItem(current + 1)->FieldValuesView()) {
      const char* p = reinterpret_cast<const char*>(view);
      __builtin_prefetch(p);
      __builtin_prefetch(p + 64);
    }
  } catch (...) {
    // Only a hint: the row's own read reports what went wrong with it.
  }
}

void TPmDataDataSet::FillFakeFields(TRecBuf ABuffer) {
  if (fFakeFields->Count() == 0 || !OnGetFakeFields) return;
  // While the handler runs, GetActiveRecordBuffer answers with this buffer, so that fields the
  // handler reads come from the row being filled and not from the active one. The guard ends this
  // even when the handler throws.
  fFakeFieldsBuffer = ABuffer;
  TScopeExit unset([this] { fFakeFieldsBuffer = nullptr; });
  OnGetFakeFields(this, fFakeFields);
  ParametersToBuffer(fFakeFields, ABuffer, true, false);
}

bool TPmDataDataSet::GetActiveRecordBuffer(TRecBuf& Buffer) {
  if (fFakeFieldsBuffer) {
    Buffer = fFakeFieldsBuffer;
    return true;
  }
  return inherited::GetActiveRecordBuffer(Buffer);
}

bool TPmDataDataSet::GetFieldData(TField* Field, void* Buffer) {
  if (!inherited::GetFieldData(Field, Buffer)) return false;
  // In these states a record buffer is in use even when the data set has no rows, so the value
  // counts. In the others, Bof and Eof together mean an empty data set, and the field has no
  // value.
  if (State() == dsInsert || State() == dsCalcFields || State() == dsFilter || fFakeFieldsBuffer) return true;
  return !(Bof() && Eof());
}

// Hands out a pointer into the record buffer instead of copying. True with null Data means there
// is no row to read from; false tells the caller to fetch the value through the copying read.
bool TPmDataDataSet::GetFieldDataInPlace(TField* Field, const Byte*& Data) {
  // The read that grids and walks make for every cell; fake-field handlers, calculated
  // fields and the other states take the general one.
  if (State() != dsBrowse || fFakeFieldsBuffer || Field->FieldNo() <= 0) return inherited::GetFieldDataInPlace(Field, Data);
  Data = nullptr;
  if (ActiveRecord() >= BufferedRecordCount()) return true;
  const Byte* slot = ActiveBuffer() + Offsets()[static_cast<size_t>(Field->Index())];
  // Must come before the date check and before the pointer is handed out, because with direct
  // reading it may still write a newer value into the slot.
  PrepareFieldData(Field, slot);
  // A date that the read would change is copied through the normalising read.
  const TFieldType type = Field->DataType();
  if ((type == ftDate || type == ftTime || type == ftDateTime) && !IsNormalTimeStamp(type, slot)) return false;
  Data = slot;
  return true;
}

// False as soon as direct reading is on or a single fake data field exists, the two cases in which
// a field's value may not simply be what lies in the record buffer.
bool TPmDataDataSet::PlainFieldReads() const {
  if (DirectFieldReading()) return false;
  for (TField* field : const_cast<TPmDataDataSet*>(this)->Fields()->List())
    if (field->FieldKind() == fkData && IsFakeName(field->FieldName())) return false;
  return true;
}

// With direct reading on, replaces the buffered value by the one the item holds now, just before
// the field is read.
void TPmDataDataSet::PrepareFieldData(TField* Field, const void* Data) {
  inherited::PrepareFieldData(Field, Data);
  if (!DirectFieldReading()) return;
  const bool editing = State() == dsEdit || State() == dsInsert || State() == dsSetKey;
  // The row being edited is left alone, or the item's old value would overwrite what was entered.
  // Other rows are still refreshed during an edit.
  if (editing && (CurrentRecord() == -1 || CurrentRecord() == ActiveRecord())) return;
  TPmDataItem* item = ActiveItem();
  if (!item) return;
  PM_ASSERT(!Field->IsBlob(), u"Blob field read directly from its item");
  // The list holds just one parameter, so the item is asked for this field alone. It has to
  // outlive the conversion below, which reads that parameter.
  TOwned<TPmParameters> params(New<TPmParameters>());
  TPmParameter* param = NewParameterForField(Field->DataType(), Field->FieldName());
  params->Add(param);
  item->GetFieldValues(params.get());
  // Data points into the record buffer; the const is cast away because the buffer itself is being
  // refreshed.
  ParameterToFieldData(param, Field, const_cast<void*>(Data));
}

// --- Positioning ---

void TPmDataDataSet::InternalFirst() {
  fRecNo = -1;
  // An ID left by OpenWithSeek becomes the starting row. If it is found it stays set; if not it is
  // cleared and the cursor goes before the first row. OpenWithSeek later tells the two cases apart
  // by whether the ID is empty.
  if (!fIDForOpen.empty() && fNavigator->InternalFirstGotoID(fRecNo, fIDForOpen)) return;
  fIDForOpen.clear();
  fNavigator->MoveToBOF();
}

void TPmDataDataSet::InternalLast() {
  // One past the last zero-based row, in line with the navigator's end position, so that a step
  // back lands on the last row.
  fRecNo = RecordCount();
  fNavigator->MoveToEOF();
}

// Counts from 1 for callers, so an fRecNo of 4 is reported as 5. Standing before the first row
// gives 1 if there are rows and 0 if there are none.
Integer TPmDataDataSet::RecNo() {
  UpdateCursorPos();
  if (fRecNo == -1 && RecordCount() > 0) return 1;
  return fRecNo + 1;
}

void TPmDataDataSet::SetRecNo(Integer Value) {
  CheckBrowseMode();
  // A number out of range is ignored without an error, and before any scroll event has been fired.
  if (Value < 1 || Value > RecordCount()) return;
  DoBeforeScroll();
  // Pairs with DoBeforeScroll, so the after-scroll event follows even if the resync throws.
  TScopeExit afterScroll([this] { DoAfterScroll(); });
  fRecNo = Value - 1;
  fNavigator->SetCurrent(Value - 1);
  Resync(0);
}

bool TPmDataDataSet::IsSequenced() {
  if (!Filtered()) return true;
  TDataSource* source = GetDataSource();
  return !(source && source->DataSet() && source->DataSet()->OnFilterRecord);
}

// Reads exactly 8 bytes from the pointer, so the caller must supply at least that many.
void TPmDataDataSet::InternalGotoBookmark(void* Bookmark) {
  TBookmark bytes(static_cast<const Byte*>(Bookmark), static_cast<const Byte*>(Bookmark) + 8);
  InternalGotoBookmark(bytes);
}

// Callers see one kind of database error for any failed jump. The error code of a PmError is
// passed on; other exceptions give 0.
void TPmDataDataSet::InternalGotoBookmark(const TBookmark& Bookmark) {
  try {
    fNavigator->GotoBookmark(Bookmark, fRecNo);
  } catch (const PmError& e) {
    RaiseDatabaseError(u"Bookmark not found", this, e.ErrorCode());
  } catch (const Exception&) {
    RaiseDatabaseError(u"Bookmark not found", this, 0);
  }
}

// Compares the 8 bytes as an unsigned number and does not consult the collection. Two empty
// bookmarks are equal, and an empty one sorts after a filled one. Filled bookmarks of any other
// length raise EBookmark.
Integer TPmDataDataSet::CompareBookmarks(const TBookmark& B1, const TBookmark& B2) {
  if (B1.empty() && B2.empty()) return 0;
  if (B1.empty()) return 1;
  if (B2.empty()) return -1;
  if (B1.size() != 8 || B2.size() != 8) throw EBookmark(u"Invalid bookmark");
  uint64_t a = 0, b = 0;
  std::memcpy(&a, B1.data(), 8);
  std::memcpy(&b, B2.data(), 8);
  return a < b ? -1 : (a > b ? 1 : 0);
}

TPmDataItem* TPmDataDataSet::DataBookmark() {
  if (!BookmarkAvailable()) return nullptr;
  return BookmarkToDataItem(GetBookmark());
}

void TPmDataDataSet::SetDataBookmark(TPmDataItem* Value) { GotoBookmark(ItemToBookmark(Value)); }

TPmDataItem* TPmDataDataSet::CurrentItem() {
  // During an insert, and while DoAfterInsert computes calculated fields, the new row has no item
  // yet, so null is returned and not the item of a neighbouring row.
  if (State() == dsInactive || State() == dsInsert || fNavigator->IsEmpty() || fAfterInsertCalcFields) return nullptr;
  UpdateCursorPos();
  // If the navigator is not standing on a row, a resync brings it back. This is left out in
  // dsCalcFields, because a resync reads records and would start that from inside a record read.
  if (State() != dsCalcFields && fNavigator->GetStatus() != nsBrowse && ActiveRecord() < BufferedRecordCount())
    Resync(0);
  return fNavigator->GetCurrentItem();
}

// Finds the item through the bookmark stored in the active buffer and leaves the navigator where
// it is, whereas CurrentItem may resync. Null if there is no row or the bookmark leads to no item.
TPmDataItem* TPmDataDataSet::ActiveItem() {
  TRecBuf buffer = nullptr;
  if (fNavigator->IsEmpty() || !GetActiveRecordBuffer(buffer)) return nullptr;
  TBookmark bookmark(8);
  GetBookmarkData(buffer, bookmark.data());
  TPmDataItem* item = nullptr;
  fCollection->GetDataItemByBookmark(bookmark, item);
  return item;
}

// --- Seeking and locating ---

bool TPmDataDataSet::Seek(const String& AKey, TPmSeekFlags AFlags) {
  TSection section(this, u"Seek");
  TBookmark bookmark = GetBookmark();
  // The bookmark goes in as the current row and may come back changed. The data set moves to
  // whatever it then holds, even if the key was not found, so the result and not the position
  // tells whether the search succeeded.
  const bool found = fCollection->Seek(AKey, AFlags, bookmark);
  if (!bookmark.empty()) GotoBookmark(bookmark);
  return found;
}

bool TPmDataDataSet::SeekID(const String& AID) {
  TSection section(this, u"SeekID");
  // In a sorted, sequenced collection whose order is 0 the ID itself serves as the key for Seek.
  // In other cases the collection looks the ID up, and a failed look-up leaves the cursor where it
  // was.
  if (IsSequenced() && fCollection->GetSorted() && fCollection->GetOrder() == 0) return Seek(AID, 0);
  if (uCoreFunc::IsEmptyOID(AID)) return false;
  TBookmark bookmark = GetBookmark();
  if (!fCollection->SeekID(AID, bookmark)) return false;
  GotoBookmark(bookmark);
  return true;
}

bool TPmDataDataSet::RecordMatches(const std::vector<TField*>& AFields, const Variant& AKeyValues,
                                   TLocateOptions AOptions) {
  for (size_t i = 0; i < AFields.size(); ++i) {
    TField* field = AFields[i];
    // A single field takes the key value whole; with several fields, the key is an array and
    // element i belongs to field i.
    const Variant key = AFields.size() == 1 ? AKeyValues : AKeyValues.GetElement({static_cast<Integer>(i)});
    if (field->DataType() == ftWideString) {
      // For text fields a null key matches only a null value, decided before the text comparison
      // so that null is not treated as text. Other types compare as variants.
      if (key.IsNull()) {
        if (!field->IsNull()) return false;
        continue;
      }
      if (!LocateTextMatches(field->AsString(), key.AsString(), AOptions)) return false;
    } else if (!(field->AsVariant() == key)) {
      return false;
    }
  }
  return true;
}

bool TPmDataDataSet::Locate(const String& KeyFields, const Variant& KeyValues, TLocateOptions Options) {
  CheckBrowseMode();
  if (BufferedRecordCount() == 0) return false;
  std::vector<TField*> fields;
  GetFieldList(fields, KeyFields);
  // Only a search for exactly "ID" takes this short way. If it finds nothing, the search goes on
  // with the scan below.
  if (fields.size() == 1 && KeyFields == u"ID" && SeekID(KeyValues.AsString())) return true;
  // The current row is tried before the scan, so if it matches, the cursor stays on it even when
  // an earlier row would match as well.
  if (RecordMatches(fields, KeyValues, Options)) return true;
  const TBookmark previous = GetBookmark();
  // Controls stay disabled until the method returns, so they follow neither the scan nor the jump
  // back.
  TControlsDisabled disabled(this);
  bool found = false;
  First();
  while (!Eof() && !(found = RecordMatches(fields, KeyValues, Options))) Next();
  // After a failed scan the cursor stands at the end. It goes back to the earlier row, provided
  // that row's bookmark is still valid.
  if (!found && BookmarkValid(previous)) GotoBookmark(previous);
  return found;
}

void TPmDataDataSet::OpenWithSeek(const String& AID, bool ADoResync) {
  fIDForOpen = AID;
  // The ID applies to this one opening. Clearing it even after an exception keeps a later
  // InternalFirst from jumping to it.
  TScopeExit forget([this] { fIDForOpen.clear(); });
  Open();
  if (ADoResync) {
    // A filled ID means InternalFirst did not give it up. The position is set again because
    // opening reads records and thereby moves the navigator.
    if (!fIDForOpen.empty()) fNavigator->SetPositionToID(fRecNo, fIDForOpen);
    else fNavigator->MoveFirst();
    Resync(0);
  }
}

void TPmDataDataSet::FindInSort(const String& ASortValue) {
  fNavigator->FindInSort(ASortValue);
  if (BufferedRecordCount() > 0) {
    Resync(rmExact);
    DoAfterScroll();
  }
}

// --- Calculated fields, sorting and grouping ---

void TPmDataDataSet::DoOnCalcFields() {
  TSection section(this, u"DoOnCalcFields2");
  // The group and select values are filled before the inherited call, so that an OnCalcFields
  // handler can already read them. Without a current item both keep what they had, and the
  // inherited part still runs.
  if (TPmDataItem* item = fNavigator->GetCurrentItem()) {
    if (!fGroupFieldName.empty() && fCollection->GetGrouped())
      if (TField* field = FindField(fGroupFieldName)) field->SetAsInteger(item->GetGroupID());
    if (!fSelectFieldName.empty())
      if (TField* field = FindField(fSelectFieldName)) field->SetAsBoolean(item->GetSelected());
  }
  inherited::DoOnCalcFields();
}

void TPmDataDataSet::SetKeysDefinition(const IPtr<IPmKeysDefinition>& Value) {
  fCollection->SetKeysDefinition(Value);
  // Without sorting, new keys do not change the order of the rows, so no resync is needed.
  if (Active() && fCollection->GetSorted()) {
    Resync(0);
    UpdateCursorPos();
  }
}

void TPmDataDataSet::ResyncAfterOrderChange() {
  Resync(0);
  UpdateCursorPos();
}

void TPmDataDataSet::DoChangeOrder() {
  if (OnChangeOrder) OnChangeOrder(this);
}

void TPmDataDataSet::SetGrouped(bool Value) {
  fCollection->SetGrouped(Value);
  if (Active() && Value) Resync(0);
}

void TPmDataDataSet::SetGroupKeyName(const String& Value) {
  fCollection->SetGroupKeyName(Value);
  if (Active() && fCollection->GetGrouped()) Resync(0);
}

void TPmDataDataSet::SetGroupFieldName(const String& Value) {
  fGroupFieldName = Value;
  if (Active() && fCollection->GetGrouped()) Resync(0);
}

void TPmDataDataSet::SetSelectFieldName(const String& Value) {
  fSelectFieldName = Value;
  if (Active()) Resync(0);
}

void TPmDataDataSet::SetCachedUpdates(bool Value) {
  // Raises an error if the data set is open, so the mode cannot change while updates are pending
  // under the old one. SetReadOnly is guarded in the same way.
  CheckInactive();
  fCachedUpdates = Value;
}

void TPmDataDataSet::SetReadOnly(bool Value) {
  CheckInactive();
  fReadOnly = Value;
}

void TPmDataDataSet::EndGroupUpdate() {
  fCollection->EndGroupUpdate();
  if (Active() && fCollection->GetGrouped()) Resync(0);
}

// --- Notify points ---

void TPmDataDataSet::FireNotify(TPmDataSetNotifyEventType AType) {
  // The handlers are released in BeforeDestruction, so an event that fires after that finds null
  // and is dropped.
  if (fEventHandlers) fEventHandlers->Invoke(AType, this);
}

void TPmDataDataSet::AddEvent(IPmDataSetNotifyEventHandler* AEvent) { fEventHandlers->Add(AEvent); }
void TPmDataDataSet::RemoveEvent(IPmDataSetNotifyEventHandler* AEvent) { fEventHandlers->Remove(AEvent); }

// In the before events the notify handlers run first and the inherited event second; the comma
// operator fixes that order. An exception from a notify handler therefore keeps the inherited
// event from running.
void TPmDataDataSet::DoBeforeOpen() { FireNotify(neBeforeOpen), inherited::DoBeforeOpen(); }
void TPmDataDataSet::DoBeforeClose() { FireNotify(neBeforeClose), inherited::DoBeforeClose(); }
void TPmDataDataSet::DoBeforeInsert() { FireNotify(neBeforeInsert), inherited::DoBeforeInsert(); }
void TPmDataDataSet::DoBeforeEdit() { FireNotify(neBeforeEdit), inherited::DoBeforeEdit(); }
void TPmDataDataSet::DoBeforePost() { FireNotify(neBeforePost), inherited::DoBeforePost(); }
void TPmDataDataSet::DoBeforeCancel() { FireNotify(neBeforeCancel), inherited::DoBeforeCancel(); }
void TPmDataDataSet::DoBeforeDelete() { FireNotify(neBeforeDelete), inherited::DoBeforeDelete(); }
void TPmDataDataSet::DoBeforeScroll() { FireNotify(neBeforeScroll), inherited::DoBeforeScroll(); }
// The after events reverse the order: notify handlers run once the inherited event has finished,
// and not at all if it throws.
void TPmDataDataSet::DoAfterOpen() { inherited::DoAfterOpen(), FireNotify(neAfterOpen); }
void TPmDataDataSet::DoAfterClose() { inherited::DoAfterClose(), FireNotify(neAfterClose); }
void TPmDataDataSet::DoAfterEdit() { inherited::DoAfterEdit(), FireNotify(neAfterEdit); }
void TPmDataDataSet::DoAfterPost() { inherited::DoAfterPost(), FireNotify(neAfterPost); }
void TPmDataDataSet::DoAfterCancel() { inherited::DoAfterCancel(), FireNotify(neAfterCancel); }
void TPmDataDataSet::DoAfterDelete() { inherited::DoAfterDelete(), FireNotify(neAfterDelete); }
void TPmDataDataSet::DoAfterScroll() { inherited::DoAfterScroll(), FireNotify(neAfterScroll); }

void TPmDataDataSet::DoAfterInsert() {
  const bool saved = fAfterInsertCalcFields;
  {
    // While this flag is set CurrentItem answers null, so calculated fields of the new row are not
    // computed from another row's item. Putting back the saved value instead of false keeps nested
    // inserts correct.
    fAfterInsertCalcFields = true;
    TScopeExit restore([&] { fAfterInsertCalcFields = saved; });
    GetCalcFields(ActiveBuffer());
  }
  inherited::DoAfterInsert();
  FireNotify(neAfterInsert);
}

// --- Focus, typed characters, messages ---

bool TPmDataDataSet::FocusControl(const String& AFieldName) {
  // Both hooks are loaded into locals once, so the pointers that are tested are the ones that are
  // called, even if SetFocusFlashHooks replaces them meanwhile.
  auto flash = [] {
    bool (*enabled)() = gGetFlashFocusedControl.load();
    void (*flashProc)() = gFlashActiveControl.load();
    if (enabled && flashProc && enabled()) flashProc();
  };
  bool focused = false;
  try {
    // Three ways are tried in turn: the before handler, the field's own control and, only if no
    // such field exists, the OnFocusControl handler. An exception is logged, and the result is
    // whatever had been reached by then.
    if (OnBeforeFocusControl) {
      OnBeforeFocusControl(this, AFieldName, focused);
      if (focused) flash();
    }
    if (!focused) {
      if (TField* field = FindField(AFieldName)) {
        field->FocusControl();
        flash();
        focused = true;
      } else if (OnFocusControl) {
        OnFocusControl(this, AFieldName, focused);
      }
    }
  } catch (const Exception& e) {
    try {
      CFxLog::Log(DataSetLog(), llWarning,
                  Format(u"%0:s(%1:s).FocusControl(%2:s): %3:s", {ClassName(), Name(), AFieldName, e.Message()}));
    } catch (...) {
    }
  }
  return focused;
}

bool TPmDataDataSet::IsValidChar(const String& AFieldName, Char Key) {
  // A character is refused only when there is a rule against it. Blank names, fake and calculated
  // fields, fields without exactly one description and descriptions without a pattern all accept
  // every character.
  if (Trim(AFieldName).empty() || IsFakeName(AFieldName)) return true;
  if (TField* field = FindField(AFieldName); field && field->Calculated()) return true;
  TStringList names;
  names.Add(AFieldName);
  const IPtr<IPmFieldsStructure> structure = GetFieldDescriptions(&names);
  std::vector<TPmBusinessFieldDescRecord*> descs = Descriptions(structure);
  if (descs.size() != 1 || Trim(descs[0]->ValidChars).empty()) return true;
  // The pattern sees the typed character alone, as a text of length one, and not the text already
  // in the field.
  return ZOZRegEx::Match(String(1, Key), descs[0]->ValidChars);
}

TCustomForm* TPmDataDataSet::FindParentForm() { return OnParentForm ? OnParentForm() : inherited::FindParentForm(); }

// --- Monikers, bookmarks of a selection, linked data sets ---

IPtr<IPmListOfMonikers> TPmDataDataSet::CollectAllMonikers() {
  IPtr<IPmListOfMonikers> list(New<TPmListOfMonikers>());
  IPtr<IPmDataItemList> items = fCollection->GetAllItems();
  for (Integer i = 0; i < items->GetCount(); ++i) {
    auto* item = dynamic_cast<TPmMonikerData*>(items->GetItem(i));
    // Every item must be a TPmMonikerData. A single one of another class, or a null, raises the
    // error, and no partial list is returned.
    if (!item) throw EInvalidCast(u"Invalid class typecast");
    list->Add(item->GetMoniker());
  }
  return list;
}

IPtr<IPmList<TBookmark>> TPmDataDataSet::SortBookmarkList(const IPtr<IPmHashSet<TBookmark>>& ABookmarks) {
  IPtr<IPmList<TBookmark>> result(New<TPmList<TBookmark>>());
  const TBookmark current = GetBookmark();
  TControlsDisabled disabled(this);
  // Checks the bookmark first, because the row may have gone since the walk began.
  auto goBack = [&] {
    if (!current.empty() && BookmarkValid(current)) GotoBookmark(current);
  };
  {
    // Used only when the walk throws. The way back must not throw then, since a second exception
    // during unwinding would end the program; after a normal walk the guard is dismissed, and
    // errors from goBack reach the caller.
    TScopeExit undo([&] {
      try {
      goBack();
      } catch (...) {
      }
    });
    // Walking the rows is what does the sorting: bookmarks are added in row order, and one that
    // the walk does not meet, such as a row hidden by the filter, is missing from the result.
    First();
    while (!Eof()) {
      TBookmark bookmark = GetBookmark();
      if (ABookmarks->Contains(bookmark)) result->Add(bookmark);
      Next();
    }
    undo.Dismiss();
  }
  goBack();
  return result;
}

IPtr<IPmHashSet<TBookmark>> TPmDataDataSet::GetInvalidBookmarks(const IPtr<IPmHashSet<TBookmark>>& ABookmarks) {
  IPtr<IPmHashSet<TBookmark>> valid(New<TPmHashSet<TBookmark>>());
  IPtr<IPmDataItemList> items = fCollection->GetAllItems();
  // The bookmarks of all items are collected into a set first, so each given bookmark costs one
  // look-up and not a pass over the items. The cursor does not move.
  for (Integer i = 0; i < items->GetCount(); ++i) valid->Add(ItemToBookmark(items->GetItem(i)));
  IPtr<IPmHashSet<TBookmark>> result(New<TPmHashSet<TBookmark>>());
  for (const TBookmark& bookmark : ABookmarks->ToArray())
    if (!valid->Contains(bookmark)) result->Add(bookmark);
  return result;
}

// Null is ignored, but duplicates are not: a data set added twice is notified twice and has to be
// removed twice, since RemoveLinkedDataset takes out one entry per call.
void TPmDataDataSet::AddLinkedDataset(TPmDataDataSet* ADataSet) {
  if (ADataSet) fLinkedDatasetList.push_back(ADataSet);
}

void TPmDataDataSet::RemoveLinkedDataset(TPmDataDataSet* ADataSet) {
  auto it = std::find(fLinkedDatasetList.begin(), fLinkedDatasetList.end(), ADataSet);
  if (it != fLinkedDatasetList.end()) fLinkedDatasetList.erase(it);
}

void TPmDataDataSet::NotifyLinkedDatasets(Integer ACode) {
  // Works on a copy, because a notified data set may add or remove links, which would invalidate
  // the loop over the member list.
  const std::vector<TPmDataDataSet*> linked = fLinkedDatasetList;
  for (TPmDataDataSet* dataSet : linked) dataSet->LinkedDatasetNotification(this, ACode);
}

// Moves the links and does not copy them: they are appended here in their old order and the source
// ends up with none. ASource has to be another data set, since its list must shrink with each pass
// for the loop to end.
void TPmDataDataSet::AssignLinks(TPmDataDataSet* ASource) {
  while (!ASource->fLinkedDatasetList.empty()) {
    AddLinkedDataset(ASource->fLinkedDatasetList.front());
    ASource->fLinkedDatasetList.erase(ASource->fLinkedDatasetList.begin());
  }
}
