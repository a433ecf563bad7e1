// Apart from the dialog's unit: the object space's header clashes with the data sets' header
// that the frame contracts bring in.
#include "backend/iObjectSpaces.h"
#include "frames/fCustomModalDialog.h"

IPtr<IPmObjectSpace> TPmCustomModalDialog::ObjectSpace() {
  PM_ASSERT(fContext, u"fCustomModalDialog: no context");
  return fContext->GetObjectSpace();
}
