// The context container: one object through which a frame form reaches every context object
// its creator gave, in the order they were added.
#pragma once

#include "frames/iFrameContextContainer.h"
#include "runtime/uPmObjects.h"

class TPmFrameContextContainer : public TImplements<TPmInterfacedObject, IPmFrameContextContainer> {
  PM_CLASS(TPmFrameContextContainer, TImplements<TPmInterfacedObject, IPmFrameContextContainer>)
 public:
  void Add(const std::vector<IPtr<IInterface>>& AArray) override;
  // Its own interfaces first, then the first item (in adding order) that has the interface.
  bool GetInterface(const TGUID& iid, void** obj) override;

 private:
  std::vector<IPtr<IInterface>> fItems;
};
