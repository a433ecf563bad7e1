// The requests one part of the system hands to a site and then waits on: a status that
// leaves waiting once, and for the validate request a question-and-answer tree it owns.
#pragma once

#include "backend/iPellam.h"
#include "runtime/uPmObjects.h"

class TPmParameters;

class TPmCustomSiteRequest : public TImplements<TPmInterfacedObject, IPmSiteRequest> {
  PM_CLASS(TPmCustomSiteRequest, TImplements<TPmInterfacedObject, IPmSiteRequest>)
 public:
  TPmCustomSiteRequest() = default;

  TPmSiteRequestStatus GetStatus() override { return fStatus; }
  // Only a waiting request becomes answered.
  void Answer() override;
  // From any status, an answered request included.
  void Cancel() override { fStatus = srsCanceled; }

 private:
  TPmSiteRequestStatus fStatus = srsWaiting;
};

class TPmValidateRequest : public TImplements<TPmCustomSiteRequest, IPmValidateRequest> {
  PM_CLASS(TPmValidateRequest, TImplements<TPmCustomSiteRequest, IPmValidateRequest>)
 public:
  TPmValidateRequest();
  ~TPmValidateRequest() override;

  TPmSiteRequestStatus GetStatus() override { return TPmCustomSiteRequest::GetStatus(); }
  void Answer() override { TPmCustomSiteRequest::Answer(); }
  void Cancel() override { TPmCustomSiteRequest::Cancel(); }

  // The request's own tree, the same object for the request's whole life.
  TPmParameters* GetParams() override { return fParams; }
  // A deep copy: later changes to either tree do not reach the other.
  void SetParams(TPmParameters* AParams) override;
  bool GetResult() override { return fResult; }
  void SetResult(bool AValue) override { fResult = AValue; }

 private:
  TPmParameters* fParams;
  bool fResult = false;
};
