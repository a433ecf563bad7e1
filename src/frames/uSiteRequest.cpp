/*
 * Keeps the status change and the parameter tree of site requests: a validate request creates its
 * tree, copies into it and frees it.
 */
#include "frames/uSiteRequest.h"

#include "persistence/uParams.h"

PM_CLASS_IMPL(TPmCustomSiteRequest)
PM_CLASS_IMPL(TPmValidateRequest)

void TPmCustomSiteRequest::Answer() {
  if (fStatus == srsWaiting) fStatus = srsAnswered;
}

TPmValidateRequest::TPmValidateRequest() : fParams(New<TPmParameters>()) {}

TPmValidateRequest::~TPmValidateRequest() { FreeObj(fParams); }

void TPmValidateRequest::SetParams(TPmParameters* AParams) { fParams->Assign(AParams); }
