// The columns of the platform's data-aware grid, their extenders and the data link.
#include <algorithm>
#include <type_traits>

#include "appservices/uObjects.h"
#include "backend/iObjectSpaces.h"
#include "backend/iTCPComm.h"
#include "businessobjects/uOID.h"
#include "datasets/uDatasetObject.h"
#include "controls/iDatasetDataProtection.h"
#include "datasets/uDataset.h"
#include "datasets/uPmMemoryData.h"
#include "dbgrids/uPmDBGrid.h"
#include "expressions/uEvalObj.h"
#include "persistence/uParams.h"
#include "runtime/iZOZFloats.h"
#include "runtime/iZOZGuids.h"
#include "sys/system/DateUtils.h"
#include "sys/system/Format.h"
#include "sys/system/ScopeExit.h"
#include "sys/system/Strings.h"

PM_CLASS_IMPL(TPmColExtender)
PM_CLASS_IMPL(TPmColumnNoRefCount)
PM_CLASS_IMPL(TPmColumn)
PM_CLASS_IMPL(TPmDBGridColumns)
PM_CLASS_IMPL(TPmDBGridDataLink)

const Char* const rsPmDBGridEvalError = u"Chyba (%s)";
const Char* const rsPmDBGridCannotEvaluate = u"Výraz nelze vyhodnotit";
const Char* const rsPmDBGridEnumNotFound = u"Položka výčtu (%s) nebyla nalezena";

namespace {

const Char* const kUnknownValue = u"?????";

// dsSetKey counts too, since field values are being entered in that state as well.
bool IsEditing(TDataSet* D) {
  TDataSetState s = D->State();
  return s == dsEdit || s == dsInsert || s == dsSetKey;
}

bool IsBlankOrNullClass(const String& APacked) {
  // The blank test comes first, so an empty class ID never reaches Unpack.
  return Trim(APacked).empty() || ZOZGuid::Unpack(APacked) == ZOZGuid::NullGuid;
}

}  // namespace

// --- TPmColExtender ---

TPmColExtender::TPmColExtender(const IPtr<IPmColumnToColExtenderConnector>& AColumn)
    : fColumn(AColumn), fHiddenList(New<TStringList>()) {}

// The extender owns both objects; fCache is still null if no evaluation has asked for it.
TPmColExtender::~TPmColExtender() {
  FreeObj(fHiddenList);
  FreeObj(fCache);
}

bool TPmColExtender::GetInterface(const TGUID& iid, void** obj) {
  // IInterface is answered through the IPmColExtender base, so every request for it yields the
  // same pointer.
  if (iid == IPmColExtender::IID || iid == IInterface::IID) {
    *obj = static_cast<IPmColExtender*>(this);
    return true;
  }
  if (iid == IPmColExtenderExt::IID) {
    *obj = static_cast<IPmColExtenderExt*>(this);
    return true;
  }
  return TPersistent::GetInterface(iid, obj);
}

HRESULT TPmColExtender::QueryInterface(const TGUID& iid, void** obj) {
  return GetInterface(iid, obj) ? S_OK : E_NOINTERFACE;
}

IPtr<IPmGridToColumnConnector> TPmColExtender::Grid() { return fColumn ? fColumn->GetGrid() : nullptr; }

void TPmColExtender::Assign(TPersistent* Source) {
  IPtr<IPmColExtender> s;
  if (!Source || !Supports(static_cast<TObject*>(Source), s)) return TPersistent::Assign(Source);
  // This goes first because switching on has side effects: it empties the column's field name,
  // sets the design flag and may create a column ID. The setters below then put the source's
  // values over the last two. SetActiveOnSystem also depends on the active state, being ignored
  // while the extender is active.
  SetActive(s->GetActive());
  if (auto* ext = dynamic_cast<TPmColExtender*>(Source)) SetActiveOnSystem(ext->GetActiveOnSystem());
  SetIsSystem(s->GetIsSystem());
  SetIsDesign(s->GetIsDesign());
  SetColumnID(s->GetColumnID());
  SetColumnType(s->GetColumnType());
  SetDisplayType(s->GetDisplayType());
  SetFieldName(s->GetFieldName());
  SetExpression(s->GetExpression());
  SetDisplayLinkedField(s->GetDisplayLinkedField());
  SetConditionalFormat(s->GetConditionalFormat());
  SetCondition(s->GetCondition());
  SetIsCondForeColor(s->GetIsCondForeColor());
  SetCondForeColor(s->GetCondForeColor());
  SetIsCondBackColor(s->GetIsCondBackColor());
  SetCondBackColor(s->GetCondBackColor());
  SetExpressionBackColor(s->GetExpressionBackColor());
  SetBackFillRectangle(s->GetBackFillRectangle());
  SetCondBold(s->GetCondBold());
  SetCondItalic(s->GetCondItalic());
  SetIsForeColor(s->GetIsForeColor());
  SetForeColor(s->GetForeColor());
  SetIsBackColor(s->GetIsBackColor());
  SetBackColor(s->GetBackColor());
  SetBold(s->GetBold());
  SetItalic(s->GetItalic());
  SetDisplayMask(s->GetDisplayMask());
  SetDisplayPercent(s->GetDisplayPercent());
  SetIsOver100Color(s->GetIsOver100Color());
  SetOver100Color(s->GetOver100Color());
  SetBusinessObjectCLSID(s->GetBusinessObjectCLSID());
}

void TPmColExtender::SetActive(const bool& AValue) {
  if (AValue == fActive) return;
  fActive = AValue;
  if (!AValue) return;
  if (fColumn) fColumn->SetFieldName(String());
  // Only switching on gets this far; switching off changes the flag alone and keeps every other
  // setting.
  fIsDesign = true;
  IPtr<IPmGridToColumnConnector> grid = Grid();
  // An ID is made only in the designer and only when there is none, so an existing column keeps
  // the identity that GetIdentificator returns for it.
  if (grid && (grid->GetComponentState() & csDesigning) && fColumnID.empty()) fColumnID = ZOZGuid::CreateNewPacked();
}

void TPmColExtender::SetActiveOnSystem(bool AValue) {
  if (!fActive) fActiveOnSystem = AValue;
}

void TPmColExtender::SetExpression(const String& AValue) {
  if (AValue == fExpression) return;
  fExpression = AValue;
  // The captions belong to the old expression. State 0 means not loaded, as opposed to 1 (loaded
  // but empty) and 2 (captions present), which SetHiddenCaptions sets.
  fHiddenList->Clear();
  fHiddenState = 0;
}

// The result serves both as a field name for FindField and as an expression for the evaluator. A
// linked column on field "Firm_ID" with display type uddtRol and linked field "Name" gives
// "Firm_ID.Name".
String TPmColExtender::GetProperDBMeaning() {
  String r = fColumnType == udtLinked ? fFieldName : fExpression;
  if (fDisplayType == uddtRol) r += u"." + fDisplayLinkedField;
  return r;
}

// A linked column is read straight from the data set when a field of that name exists, which needs
// neither evaluator nor cache. Everything else goes through Evaluate. Both routes meet at the end,
// where check texts and enumeration captions are put in.
TPmEvalDisplayResult TPmColExtender::GetDisplayValue(TDataSet* ADataset) {
  TPmEvalDisplayResult r;
  r.Data = kUnknownValue;
  TDataSet* D = ADataset;
  if (!D) {
    IPtr<IPmGridToColumnConnector> grid = Grid();
    D = grid ? grid->GetDataSet() : nullptr;
  }
  if (fColumnType != udtLinked) {
    r = Evaluate(GetProperDBMeaning(), TPmQREvResultCache::SubKeyDisplay, D);
  } else {
    TField* F = D ? D->FindField(GetProperDBMeaning()) : nullptr;
    if (!F) {
      r = Evaluate(GetProperDBMeaning(), TPmQREvResultCache::SubKeyDisplay, D);
    } else {
      IPtr<IPmDatasetDataProtection> protection;
      // Access is tested before the value is read. The early return also matters: the closing step
      // would turn the mask of a check column into "Ne".
      if (Supports(static_cast<TObject*>(D), protection) && !protection->Accessible(F->FieldName(), String())) {
        r.Data = rsDataProtectionMask;
        return r;
      }
      switch (fDisplayType) {
        case uddtDefault:
        case uddtRol: {
          TFieldType t = F->DataType();
          bool numeric = t == ftSmallint || t == ftInteger || t == ftWord || t == ftFloat || t == ftCurrency ||
                         t == ftBCD || t == ftLargeint;
          // The mask applies to numeric field types only. A date field whose value is zero shows
          // as blank instead of the zero date.
          if (!fDisplayMask.empty() && numeric)
            r.Data = ZOZFloat::FormatFloat(fDisplayMask, F->AsFloat(), String());
          else if (dynamic_cast<TDateTimeField*>(F) && F->AsFloat() == 0)
            r.Data = String();
          else if (dynamic_cast<TBlobField*>(F))
            r.Data = F->AsString();
          else
            r.Data = F->DisplayText();
          break;
        }
        case uddtCheck:
          r.Data = u"Ne";
          // A field that is neither boolean nor integer leaves DataBool at its default, and the
          // closing step derives the text from DataBool again.
          if (auto* b = dynamic_cast<TBooleanField*>(F))
            r.DataBool = b->AsBoolean();
          else if (auto* i = dynamic_cast<TIntegerField*>(F))
            r.DataBool = i->AsInteger() != 0;
          if (r.DataBool) r.Data = u"Ano";
          break;
        case uddtPercent:
          if (dynamic_cast<TNumericField*>(F)) {
            r.DataExt = F->AsFloat();
            r.Data = Trim(Format(u"%10.0f%%", {r.DataExt * 100}));
          }
          break;
        case uddtDateTime:
          if (dynamic_cast<TDateTimeField*>(F)) {
            r.DataExt = F->AsDateTime();
            r.Data = FormatDateTime(fDisplayMask, F->AsDateTime());
          }
          break;
        case uddtDifferenceInQuantity:
          if (dynamic_cast<TFloatField*>(F)) {
            r.DataExt = F->AsFloat();
            r.Data = F->DisplayText();
          }
          break;
      }
    }
  }
  // Denial is tested first, so a protected check column shows the mask and not a "Ne" that would
  // look like a real answer.
  if (r.ExceptionType == PmEvETDataProtection)
    r.Data = rsDataProtectionMask;
  else if (fDisplayType == uddtCheck)
    r.Data = r.DataBool ? u"Ano" : u"Ne";
  else
    r.Data = GetHiddenListText(r.Data);
  return r;
}

namespace {
// While a grid paints, a row's fields as parameters are made once for all of its columns: the
// row's buffer does not change within one paint. Outside a paint every evaluation reads anew.
// Trivially destructible on purpose: a thread-local with a destructor pins the module in the
// host's process (dlclose keeps it while the thread lives); the paint scope frees Params.
struct TPaintRowParams {
  // Counts nested paint scopes on this thread; zero means that no parameters are shared.
  Integer Depth = 0;
  TDataSet* D = nullptr;
  // Used only for comparison, to tell whether Params still belongs to the row at hand.
  TRecBuf Buffer = nullptr;
  TPmParameters* Params = nullptr;
  // The old set is freed when the function returns, after Params has moved on. Passing the pointer
  // already held would leave Params dangling.
  void ResetParams(TPmParameters* p = nullptr) { TOwned<TPmParameters> old(Params); Params = p; }
};
// Giving the struct an owning member such as TOwned would fail here at compile time.
static_assert(std::is_trivially_destructible_v<TPaintRowParams>);
thread_local TPaintRowParams gPaintRow;

TPmParameters* NewRowParams(TDataSet* D) {
  // Held by an owner until release, so a field that fails to convert does not leak the parameters
  // made so far.
  TOwned<TPmParameters> r(New<TPmParameters>());
  for (Integer i = 0; i < D->Fields()->Count(); ++i) r->Add(FieldToParameter((*D->Fields())[i]));
  return r.release();
}
}  // namespace

TPmDBGridPaintScope::TPmDBGridPaintScope() { ++gPaintRow.Depth; }

TPmDBGridPaintScope::~TPmDBGridPaintScope() {
  // Only the outermost scope frees the shared set; a nested paint leaves it to the one around it.
  if (--gPaintRow.Depth == 0) RowChanged();
}

// Also called on every data event, because a row's contents can change while its buffer stays at
// the same address, and the comparison in RowParams would not notice that.
void TPmDBGridPaintScope::RowChanged() {
  gPaintRow.ResetParams();
  gPaintRow.D = nullptr;
  gPaintRow.Buffer = nullptr;
}

// The row's fields as parameters, shared while a grid paints (then AOwn stays empty).
static TPmParameters* RowParams(TDataSet* D, TOwned<TPmParameters>& AOwn) {
  TPaintRowParams& row = gPaintRow;
  // Outside a paint the caller's AOwn keeps the set alive. Inside one the returned pointer is
  // borrowed, and is good only until the row changes or the outermost scope ends.
  if (row.Depth == 0) {
    AOwn.reset(NewRowParams(D));
    return AOwn.get();
  }
  const TRecBuf buffer = D->ActiveBuffer();
  // A null buffer identifies no row, so its parameters are rebuilt on every call.
  if (!row.Params || row.D != D || row.Buffer != buffer || !buffer) {
    row.ResetParams();  // a failing row leaves nothing behind
    row.ResetParams(NewRowParams(D));
    row.D = D;
    row.Buffer = buffer;
  }
  return row.Params;
}

// Finds the object whose ID the column's field holds.
static void PrepareObjectAndParams(TPmColExtender* AExt, TDataSet* D, IPtr<IPmBusinessObject>& O, bool& OK,
                                   const IPtr<IPmObjectSpace>& ASpace) {
  // With no field or class given, OK stays true and O empty, so the expression is evaluated on the
  // parameters alone.
  if (Trim(AExt->GetFieldName()).empty() || IsBlankOrNullClass(AExt->GetBusinessObjectCLSID())) return;
  String id = D->FieldByName(AExt->GetFieldName())->AsString();
  // An ID of the wrong length, such as an empty one, clears OK, and PrepareFrame then skips the
  // evaluation. A good ID without an object space leaves OK true, with no object loaded.
  OK = CFxOID::IsValidLength(id);
  if (!OK || !ASpace) return;
  O = ASpace->CreateObject(ZOZGuid::Unpack(AExt->GetBusinessObjectCLSID()));
  O->Load(id, nullptr);
}

// The row's value of F in AParam; a field without a value leaves it cleared.
static void FieldValueToParameter(TPmParameter* AParam, TField* F) {
  if (F->IsBlob()) return FieldDataToParameter(AParam, F, nullptr);
  // A negative size is raised to 0 before the cast, which would otherwise turn it into a huge
  // number. The 8 extra bytes mean the block is never empty, even for a field of size 0.
  std::vector<Byte> block(static_cast<size_t>(std::max(F->DataSize(), 0)) + 8, 0);
  if (F->GetData(block.data()))
    FieldDataToParameter(AParam, F, block.data());
  else
    AParam->ClearData();
}

// Each field becomes an object link or a plain value. A class known to the data set wins; the
// column's own class is used only for the field it names, compared without regard to case.
void TPmColExtender::FillFieldList(TPmMemoryDataset* D, TPmFieldList* AList) {
  const bool ownLink = !Trim(fFieldName).empty() && !IsBlankOrNullClass(fBusinessObjectCLSID);
  for (Integer i = 0; i < D->Fields()->Count(); ++i) {
    TField* F = (*D->Fields())[i];
    const String linked = D->GetCLSIDForField(F->FieldName());
    TPmParameter* value;
    if (!IsBlankOrNullClass(linked))
      value = AList->AddObjectLink(F->FieldName(), F->DisplayName(), ZOZGuid::Unpack(linked));
    else if (ownLink && SameText(F->FieldName(), fFieldName))
      value = AList->AddObjectLink(F->FieldName(), F->DisplayName(), ZOZGuid::Unpack(fBusinessObjectCLSID));
    else
      value = AList->Add(F->FieldName(), F->DisplayName(), FieldTypeToDataType(F->DataType()));
    FieldValueToParameter(value, F);
  }
}

namespace {
// The parts of an evaluation that a display value and a condition share: the object or the
// field list, the parameters and the cache key.
struct TEvalFrame {
  TDataSet* D = nullptr;
  TOwned<TPmParameters> ownParams;
  // Points at ownParams or at the set shared by the paint, so it must not be freed through this
  // pointer. It stays null when onFields is set.
  TPmParameters* params = nullptr;
  TOwned<TPmFieldList> fields;
  bool onFields = false;  // a memory data set: evaluated over its fields, never cached
  IPtr<IPmBusinessObject> O;
  // Cleared only when the row holds an ID of invalid length.
  bool OK = true;
  // The ID and version are filled only when there is an object, and without one the callers use no
  // cache.
  String oid;
  Integer version = 0;
};
}  // namespace

// Raises "Výraz nelze vyhodnotit" where no object can be found for the row; false when
// nothing is to be evaluated.
static bool PrepareFrame(TPmColExtender* AExt, const IPtr<IPmGridToColumnConnector>& AGrid, TEvalFrame& f) {
  if (!f.D) throw Exception(rsPmDBGridCannotEvaluate);
  if (AExt->GetColumnType() != udtExpression) {
    // Linked and counted columns read the business object of the row being drawn.
    auto* objects = dynamic_cast<TPmCustomObjectDataSet*>(f.D);
    if (!objects) throw Exception(rsPmDBGridCannotEvaluate);
    f.O = objects->ActiveObject();
    // The set is left empty: these columns take their values from the object itself.
    f.ownParams.reset(New<TPmParameters>());
    f.params = f.ownParams.get();
  } else if (auto* memory = dynamic_cast<TPmMemoryDataset*>(f.D)) {
    // Neither an object nor parameters are set here, so the final test passes on OK alone and the
    // evaluation runs over the field list.
    f.onFields = true;
    f.fields.reset(New<TPmFieldList>());
    AExt->FillFieldList(memory, f.fields.get());
  } else {
    f.params = RowParams(f.D, f.ownParams);
    PrepareObjectAndParams(AExt, f.D, f.O, f.OK, AGrid ? AGrid->GetObjectSpace() : nullptr);
  }
  // A linked or counted column needs an object. An expression column can do without one unless its
  // ID was malformed.
  if (!f.O && !(f.OK && AExt->GetColumnType() == udtExpression)) return false;
  if (f.O) {
    f.oid = f.O->GetOID();
    f.version = f.O->GetVersion();
  }
  return true;
}

static TPmQREvaluator* EvaluatorOf(TPmColExtender* AExt, const IPtr<IPmGridToColumnConnector>& AGrid) {
  if (!AGrid) throw Exception(rsPmDBGridCannotEvaluate);
  TPmQREvaluator* evaluator = AGrid->GetEvaluator();
  if (!evaluator) throw Exception(rsPmDBGridCannotEvaluate);
  // An expression needs a report channel, which is created on first use and found in place by
  // later evaluations.
  if (AExt->GetColumnType() == udtExpression && evaluator->ReportChannel().empty()) AGrid->CreateChannel();
  return evaluator;
}

// The evaluator of the frame's route; one that does not fit cannot evaluate.
template <class E>
static E* RouteEvaluator(TPmQREvaluator* AEvaluator) {
  auto* e = dynamic_cast<E*>(AEvaluator);
  if (!e) throw Exception(rsPmDBGridCannotEvaluate);
  return e;
}

// Picks the evaluator that matches the frame, so callers differ only in how they turn the outcome
// into a result.
static TPmEvalDisplayResult EvalDisplayOf(TEvalFrame& f, TPmQREvaluator* AEvaluator, const String& AExpression,
                                          const String& AFloatMask, bool ADateTimeOption) {
  if (f.onFields) {
    auto* e = RouteEvaluator<TPmFieldListEvaluator>(AEvaluator);
    return ADateTimeOption ? e->EvalDisplayWithDateTimeOption(f.fields.get(), AExpression, AFloatMask)
                           : e->EvalDisplay(f.fields.get(), AExpression, AFloatMask);
  }
  auto* e = RouteEvaluator<TPmObjectEvaluator>(AEvaluator);
  return ADateTimeOption ? e->EvalDisplayWithDateTimeOption(f.O, f.params, AExpression, AFloatMask)
                         : e->EvalDisplay(f.O, f.params, AExpression, AFloatMask);
}

TPmEvalDisplayResult TPmColExtender::Evaluate(const String& AExpression, Integer ASubKey, TDataSet* ADataset) {
  bool caught = false;
  return EvaluateChecked(AExpression, ASubKey, ADataset, caught);
}

// Prepares the frame, tries the cache, evaluates on a miss and stores the outcome. Errors come
// back as text in the result, with ACaught set so that a caller needing a real value, such as the
// background colour, can tell them from data.
TPmEvalDisplayResult TPmColExtender::EvaluateChecked(const String& AExpression, Integer ASubKey, TDataSet* ADataset,
                                                     bool& ACaught) {
  TPmEvalDisplayResult r;
  IPtr<IPmGridToColumnConnector> grid = Grid();
  try {
    TEvalFrame f;
    f.D = ADataset ? ADataset : (grid ? grid->GetDataSet() : nullptr);
    if (!PrepareFrame(this, grid, f)) return r;
    // Null without an object, because there is no key, and also when the configured size turns
    // caching off.
    TPmQREvResultCache* cache = f.O ? GetCache() : nullptr;
    TXpEvResultCacheFoundState found = cfsNotFound;
    if (cache) {
      // Typing into the selected row changes its values but not the object's ID or version, so the
      // cached entry would still match. Marking it invalid forces a new evaluation at each draw
      // during the edit.
      if (IsEditing(f.D) && (fGridDrawState & (1u << gdSelected))) cache->SetIsValid(f.oid, f.version, ASubKey, false);
      cache->ValueResultOf(f.oid, f.version, ASubKey, found, r);
      if (found == cfsValid) return r;
    }
    // Asked for only after a miss, so a cached cell is drawn without needing an evaluator.
    TPmQREvaluator* evaluator = EvaluatorOf(this, grid);
    switch (fDisplayType) {
      case uddtCheck:
      case uddtDifferenceInQuantity:
        EvalDisplayOf(f, evaluator, AExpression, String(), false).Result(r);
        break;
      case uddtPercent:
        EvalDisplayOf(f, evaluator, AExpression, String(), false).ResultPercent(r);
        break;
      case uddtDateTime:
        // The mask is applied here when the result is formatted; for the default type it goes into
        // the evaluation as the float mask.
        EvalDisplayOf(f, evaluator, AExpression, String(), false).ResultDateTime(r, fDisplayMask);
        break;
      default:
        EvalDisplayOf(f, evaluator, AExpression, fDisplayMask, true).Result(r);
    }
    if (cache) {
      // An invalidated entry is overwritten in its own slot. Adding it instead would put a second
      // entry with the same key in the ring.
      if (found == cfsNotValid)
        cache->ChangeValueResult(f.oid, f.version, ASubKey, r);
      else
        cache->AddResult(f.oid, f.version, ASubKey, r);
    }
  } catch (const ETCPDisconnected&) {  // a lost connection ends the session, not just this cell
    // This handler has to stand before the general one, which would otherwise turn the
    // disconnection into cell text.
    throw;
  } catch (const Exception& e) {
    // Starts afresh, since r may already hold a stale cached value. Nothing was stored, so the
    // next draw tries again.
    r = TPmEvalDisplayResult();
    r.Data = Format(rsPmDBGridEvalError, {e.Message()});
    ACaught = true;
  }
  return r;
}

// Follows the same steps as EvaluateChecked, but on the grid's own data set and with a separate
// sub-key, so a row's condition and its display value are cached side by side.
bool TPmColExtender::EvalCondition() {
  try {
    IPtr<IPmGridToColumnConnector> grid = Grid();
    TEvalFrame f;
    f.D = grid ? grid->GetDataSet() : nullptr;
    if (!PrepareFrame(this, grid, f)) return false;
    TPmQREvResultCache* cache = f.O ? GetCache() : nullptr;
    TXpEvResultCacheFoundState found = cfsNotFound;
    TPmEvaluationConditionResult c = PmECRFalse;
    if (cache) {
      if (IsEditing(f.D) && (fGridDrawState & (1u << gdSelected)))
        cache->SetIsValid(f.oid, f.version, TPmQREvResultCache::SubKeyCondition, false);
      c = cache->ValueConditionOf(f.oid, f.version, found);
      // Only PmECRTrue counts as met; any other outcome reads as false.
      if (found == cfsValid) return c == PmECRTrue;
    }
    TPmQREvaluator* evaluator = EvaluatorOf(this, grid);
    if (f.onFields)
      RouteEvaluator<TPmFieldListEvaluator>(evaluator)->EvalCondition(f.fields.get(), fCondition).Result(c);
    else
      RouteEvaluator<TPmObjectEvaluator>(evaluator)->EvalCondition(f.O, f.params, fCondition).Result(c);
    if (cache) {
      if (found == cfsNotValid)
        cache->ChangeValueCondition(f.oid, f.version, c);
      else
        cache->AddCondition(f.oid, f.version, c);
    }
    return c == PmECRTrue;
  } catch (...) {
    // Any exception means the condition is not met, and no result is cached for it.
    return false;
  }
}

// An evaluation that failed paints the neutral white, as a denial does.
Integer TPmColExtender::EvalExpressionBackColor() {
  bool caught = false;
  // The separate sub-key keeps the colour from replacing the display value of the same object.
  TPmEvalDisplayResult r = EvaluateChecked(fExpressionBackColor, TPmQREvResultCache::SubKeyBackColor, nullptr, caught);
  if (caught) return 0xFFFFFF;
  Integer color = 0;
  r.ResultBackColor(color);
  return color;
}

// Each line of the text is the caption of one value, counting up from AStartValue: three lines
// starting at 10 name the values 10, 11 and 12.
void TPmColExtender::SetHiddenCaptions(const String& AEnumText, Integer AStartValue) {
  fHiddenList->Clear();
  fHiddenList->SetText(AEnumText);
  fHiddenStartValue = AStartValue;
  fHiddenState = fHiddenList->Count() > 0 ? 2 : 1;
}

// Turns the number of a counted column into its caption. With three captions from 10, "11" gives
// the second one, "0" gives blank, and "13" or "abc" gives the not-found message. With a start of
// -1, "0" is an ordinary value and gives the second caption.
String TPmColExtender::GetHiddenListText(const String& T) {
  if (fColumnType != udtCounted) return T;
  LoadHiddenList();
  // Without captions the number is shown as it is, and an empty text is not reported as a missing
  // item.
  if (fHiddenState != 2 || T.empty()) return T;
  Integer S = fHiddenStartValue;
  Integer C = fHiddenList->Count();
  Integer v = 0;
  if (!TryStrToInt(T, v)) return Format(rsPmDBGridEnumNotFound, {T});
  // Zero means "none" when the list starts above it; a list starting below zero holds it.
  if (v == 0 && S > 0) return String();
  if (v < S || v > S + C - 1) return Format(rsPmDBGridEnumNotFound, {T});
  return fHiddenList->Strings(v - S);
}

// Created on first use, with 150 slots when there are no startup settings. A size of zero or less
// leaves it null, and callers then evaluate every time.
TPmQREvResultCache* TPmColExtender::GetCache() {
  if (!fCache) {
    const TPmStartupSettings* settings = StartupSettings();
    Integer size = settings ? settings->Client.UserDefinedColumnsCache : 150;
    if (size > 0) fCache = New<TPmQREvResultCache>(size);
  }
  return fCache;
}

void TPmColExtender::ClearCache() {
  if (fCache) fCache->Clear();
}

// Only the current row's object is stale after its editing; a data set without objects
// cannot name it, so there the whole cache goes.
void TPmColExtender::ClearCacheOnCurrentRow() {
  if (!fCache) return;
  IPtr<IPmGridToColumnConnector> grid = Grid();
  auto* objects = dynamic_cast<TPmCustomObjectDataSet*>(grid ? grid->GetDataSet() : nullptr);
  IPtr<IPmBusinessObject> current = objects ? objects->CurrentObject() : nullptr;
  if (!current) {
    fCache->Clear();
    return;
  }
  const String oid = current->GetOID();
  const Integer version = current->GetVersion();
  // Sub-keys with no entry are skipped silently. A new sub-key constant must be added to this
  // list, or its values would outlive the edit.
  for (Integer subKey : {TPmQREvResultCache::SubKeyDisplay, TPmQREvResultCache::SubKeyCondition,
                         TPmQREvResultCache::SubKeyBackColor})
    fCache->SetIsValid(oid, version, subKey, false);
}

// --- TPmColumn ---

TPmColumn::TPmColumn() : fColExtender(New<TPmColExtender>(IPtr<IPmColumnToColExtenderConnector>(this))) {}

TPmColumn::~TPmColumn() { FreeObj(fColExtender); }

void TPmColumn::Assign(TPersistent* Source) {
  TColumn::Assign(Source);
  auto* src = dynamic_cast<TPmColumn*>(Source);
  // A plain TColumn has no extender, so only the inherited properties are taken from it.
  if (!src) return;
  TCollection* owner = Collection();
  if (owner) owner->BeginUpdate();
  // Ends the update even if the extender's Assign raises, so the collection is not left locked.
  TScopeExit atEnd([&] { if (owner) owner->EndUpdate(); });
  // Runs after the inherited Assign because activating the extender empties the field name, which
  // that Assign may just have copied.
  fColExtender->Assign(src->fColExtender);
}

// Null when the column sits in no grid or in one of another class; evaluation then reports that
// the expression cannot be evaluated.
IPtr<IPmGridToColumnConnector> TPmColumn::GetGrid() {
  auto* grid = dynamic_cast<TPmDBGrid*>(Grid());
  return grid ? IPtr<IPmGridToColumnConnector>(static_cast<IPmGridToColumnConnector*>(grid)) : nullptr;
}

String TPmColumn::CookFieldName() {
  return fColExtender->GetActive() ? fColExtender->GetProperDBMeaning() : FieldName();
}

// An active extender answers with its column ID, a bound column with its field name, and any other
// with its caption. A caption "A=B" becomes "^A^B": the prefix marks it as a caption, and no
// equals sign is left in it.
String TPmColumn::GetIdentificator() {
  if (fColExtender->GetActive()) return fColExtender->GetColumnID();
  if (!FieldName().empty()) return FieldName();
  String caption = GetTitleCaption();
  std::replace(caption.begin(), caption.end(), u'=', u'^');
  return u"^" + caption;
}

String TPmColumn::GetTitleCaption() { return Title()->Caption(); }

bool TPmColumn::GetIsFixed() {
  IPtr<IPmGridToColumnConnector> grid = GetGrid();
  return grid && grid->GetIsColumnFixed(Index());
}

// --- TPmDBGridColumns ---

TPmColumn* TPmDBGridColumns::GetColumnByIdentificator(const String& AIdentificator) const {
  // The first match wins, which matters for unbound columns that share a caption.
  for (Integer i = 0; i < Count(); ++i)
    if (GetColumn(i)->GetIdentificator() == AIdentificator) return GetColumn(i);
  return nullptr;
}

void TPmDBGridColumns::ClearCacheOnColumns() {
  for (Integer i = 0; i < Count(); ++i)
    if (auto* c = dynamic_cast<TPmColumn*>(Items(i))) c->ColExtender()->ClearCache();
}

void TPmDBGridColumns::ClearCacheOnCurrentRow() {
  for (Integer i = 0; i < Count(); ++i)
    if (auto* c = dynamic_cast<TPmColumn*>(Items(i))) c->ColExtender()->ClearCacheOnCurrentRow();
}

// --- TPmDBGridDataLink ---

void TPmDBGridDataLink::DataEvent(TDataEvent Event, NativeInt Info) {
  // Dropped before the inherited handler runs, so that anything it redraws reads the new field
  // values and not the parameters of the earlier state.
  TPmDBGridPaintScope::RowChanged();
  TGridDataLink::DataEvent(Event, Info);
}

void TPmDBGridDataLink::DataSetChanged() {
  TGridDataLink::DataSetChanged();
  TDataSet* ds = DataSet();
  // During an edit the selection is left alone; it is refreshed once the data set is back in
  // browsing.
  if (!ds || IsEditing(ds)) return;
  auto* grid = dynamic_cast<TPmDBGrid*>(Grid());
  if (!grid || grid->SelectedRows()->Count() <= 0) return;
  // Refreshing the selection is not a choice made by the user, so the handler is taken off
  // meanwhile. The scope guard puts it back even if Refresh raises.
  TPmDbGridAfterSelectionChangedEvent saved = grid->AfterSelectionChanged;
  grid->AfterSelectionChanged = TPmDbGridAfterSelectionChangedEvent();
  TScopeExit atEnd([&] { grid->AfterSelectionChanged = saved; });
  if (!grid->IsPagingDataSet()) grid->SelectedRows()->Refresh();
}

void TPmDBGridDataLink::EditingChanged() {
  TGridDataLink::EditingChanged();
  TDataSet* ds = DataSet();
  auto* grid = dynamic_cast<TPmDBGrid*>(Grid());
  // Called when an edit starts and when it ends; the state test picks the end, when the values
  // cached for the row may be out of date.
  if (ds && grid && grid->Columns() && !IsEditing(ds)) grid->PmColumns()->ClearCacheOnCurrentRow();
}

void TPmDBGridDataLink::FocusControl(TField** Field) {
  // A focus request is passed on only while the link is marked as modified; otherwise it is
  // dropped.
  if (IsModified()) TGridDataLink::FocusControl(Field);
}
