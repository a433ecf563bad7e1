// The platform's label: the styled label showing its caption, one field of a data source, or
// the text of an expression evaluated over the business object of the data set's current row.
#pragma once

#include "controls/uNCLLabel.h"
#include "datasets/uDatasetHooks.h"

class TPmObjectEvaluator;

// The label's link while it shows an expression.
class TPmDBExpressionLink : public TPmDataLink {
  PM_CLASS(TPmDBExpressionLink, TPmDataLink)
 public:
  TPmDBExpressionLink();
};

class TPmLabel : public TNCLLabel {
  PM_CLASS(TPmLabel, TNCLLabel)
 public:
  explicit TPmLabel(TComponent* owner = nullptr);
  ~TPmLabel() override;
  void BeforeDestruction() override;

  String Expression() const { return fExpression; }
  void SetExpression(const String& AValue);
  // Taken when the expression link is made.
  bool EvaluateOnRecordChange() const { return fEvaluateOnRecordChange; }
  void SetEvaluateOnRecordChange(bool AValue) { fEvaluateOnRecordChange = AValue; }
  TPmOnGetObjectSpaceEvent OnGetObjectSpace;
  // Leaves the caption as it is while there is nothing to evaluate.
  virtual void Evaluate();
  void SetDataField(const String& value) override;

 protected:
  void CreateDataLink() override;
  void DataChange(TObject* Sender) override;
  void DataLinkHook() override;

 private:
  IPtr<IPmObjectSpace> ObjectSpace();
  void DropChannel();
  void LinkChanged(TObject* Sender) { DataChange(Sender); }
  void RecordChanged(TField*) { Evaluate(); }

  String fExpression;
  TPmObjectEvaluator* fEvaluator = nullptr;
  bool fEvaluateOnRecordChange = false;
  IPtr<IPmObjectSpace> fObjectSpace;
  bool fObjectSpaceTaken = false;
};

void InitializePmLabel();
void FinalizePmLabel();
