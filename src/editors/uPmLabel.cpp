/*
 * Shows in a label either a data field or the result of an expression evaluated on the data set's
 * current object. Whether fExpression is empty decides which kind of data link CreateDataLink
 * keeps. Data changes and link updates end in Evaluate, which writes the caption. The evaluator
 * and its report channel are made on first need, and the channel is given back before destruction.
 */
#include "editors/uPmLabel.h"

#include "backend/iPellam.h"
#include "controls/uPmComponentHelpers.h"
#include "datasets/uDatasetHooks.h"
#include "datasets/uDatasetObject.h"
#include "expressions/iReportChannels.h"
#include "expressions/uEvalObj.h"
#include "runtime/iAppContext.h"
#include "sys/system/ScopeExit.h"

PM_CLASS_IMPL(TPmDBExpressionLink)
PM_CLASS_IMPL(TPmLabel)

TPmDBExpressionLink::TPmDBExpressionLink() { SetVisualControl(true); }

namespace {
// The report channels of the object space's application context, else nil.
IPtr<IPmReportChannelService> ChannelService(const IPtr<IPmObjectSpace>& ASpace) {
  IPtr<IPmApplicationContext> context = ASpace ? ASpace->GetAppContext() : nullptr;
  IPtr<IPmReportChannelService> service;
  if (!context || !QueryExtension(context.get(), service)) return nullptr;
  return service;
}
}  // namespace

TPmLabel::TPmLabel(TComponent* owner) : TNCLLabel(owner) {}

TPmLabel::~TPmLabel() {
  // The link's last notices must not reach a label half destroyed.
  if (auto* link = dynamic_cast<TPmDBExpressionLink*>(FDataLink)) {
    link->OnDataSetChanged = nullptr;
    link->OnActiveChanged = nullptr;
    link->OnRecordChanged = nullptr;
  }
  FreeDataLink();
  FreeAndNil(fEvaluator);
}

// The channel is dropped through the object space's application context, which may fail: here
// the error reaches whoever frees the label, and the label goes all the same.
void TPmLabel::BeforeDestruction() {
  TScopeExit labelGoes([this] { inherited::BeforeDestruction(); });
  DropChannel();
}

void TPmLabel::DropChannel() {
  // The name is emptied at the end, so a second call stops here.
  if (!fEvaluator || fEvaluator->ReportChannel().empty()) return;
  if (IPtr<IPmReportChannelService> service = ChannelService(fObjectSpace))
    service->DropChannel(fEvaluator->ReportChannel());
  fEvaluator->SetReportChannel(String());
}

void TPmLabel::SetExpression(const String& AValue) {
  if (AValue == fExpression) return;
  fExpression = AValue;
  // The link must match the new expression before evaluation; an emptied expression brings the
  // field link back.
  CreateDataLink();
  Evaluate();
}

void TPmLabel::SetDataField(const String& value) {
  // Cleared first, since CreateDataLink would otherwise still choose an expression link.
  fExpression.clear();
  inherited::SetDataField(value);
}

void TPmLabel::CreateDataLink() {
  // Read before the old link can be freed, so that its replacement stays on the same data source.
  TDataSource* source = FDataLink ? FDataLink->DataSource() : nullptr;
  if (!fExpression.empty()) {
    if (dynamic_cast<TPmFieldDataLink*>(FDataLink)) FreeDataLink();
    // A link that is still here is no field link and is kept with its handlers.
    if (FDataLink) return;
    auto* link = New<TPmDBExpressionLink>();
    link->OnDataSetChanged = {this, &TPmLabel::LinkChanged};
    link->OnActiveChanged = {this, &TPmLabel::LinkChanged};
    if (fEvaluateOnRecordChange) link->OnRecordChanged = {this, &TPmLabel::RecordChanged};
    SetDataLink(link);
    link->SetDataSource(source);
    return;
  }
  if (dynamic_cast<TPmDBExpressionLink*>(FDataLink)) FreeDataLink();
  inherited::CreateDataLink();
  FDataLink->SetDataSource(source);
}

IPtr<IPmObjectSpace> TPmLabel::ObjectSpace() {
  // The flag marks the search as done rather than the pointer, so a nil result is remembered too
  // and the hook is not asked again.
  if (!fObjectSpaceTaken) {
    fObjectSpaceTaken = true;
    TComponent* const components[] = {this, DataSource()};
    fObjectSpace = FindObjectSpaceThroughHook(OnGetObjectSpace, std::span<TComponent* const>(components, 2));
  }
  return fObjectSpace;
}

void TPmLabel::Evaluate() {
  // An expression of blanks only, such as two spaces, counts as none and leaves the caption alone.
  if (String(fExpression).find_first_not_of(u" \t\r\n") == String::npos) return;
  if (!TComponentHelper::IsDataLinkBound(this, FDataLink)) return;
  auto* objects = dynamic_cast<TPmCustomObjectDataSet*>(FDataLink->DataSet());
  IPtr<IPmBusinessObject> object = objects ? objects->CurrentObject() : nullptr;
  // Without a current object the caption is emptied, so no result of an earlier record stays
  // visible.
  if (!object) {
    SetCaption(String());
    return;
  }
  if (!fEvaluator) {
    fEvaluator = New<TPmObjectEvaluator>();
    IPtr<IPmObjectSpace> space = ObjectSpace();
    // Without a channel service the evaluator still works, just with no channel set, and
    // DropChannel then has nothing to do.
    if (IPtr<IPmReportChannelService> service = ChannelService(space))
      fEvaluator->SetReportChannel(service->CreateChannel(space));
  }
  String text;
  fEvaluator->EvalDisplay(object, nullptr, fExpression, String()).ResultString(text);
  SetCaption(text);
}

void TPmLabel::DataChange(TObject* Sender) {
  inherited::DataChange(Sender);
  // Evaluated last, so an expression's result replaces any caption set by the inherited handling.
  Evaluate();
}

void TPmLabel::DataLinkHook() {
  inherited::DataLinkHook();
  Evaluate();
}

void InitializePmLabel() { RegisterComponentClass<TPmLabel>(); }

void FinalizePmLabel() {
  UnregisterComponentFactory(TPmLabel::StaticClass());
  UnRegisterClass(TPmLabel::StaticClass());
}
