// The platform's image list.
#pragma once

#include "controls/uPmImageListACe.h"

// Gives the base image list its own class, with the constructors inherited unchanged.
class TPmImageList : public TNCLImageList {
  PM_CLASS(TPmImageList, TNCLImageList)
 public:
  using TNCLImageList::TNCLImageList;
};

void InitializePmImageList();
void FinalizePmImageList();
