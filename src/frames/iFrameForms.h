// What the host's frame forms implement, and the host's converter of older frame settings.
#pragma once

#include "editors/iFrame.h"
#include "frames/iFrameContextContainer.h"

struct IPmFrameForm : IInterface {
  static constexpr TGUID IID = "{52ACC2D8-969A-4B50-BDA8-516A92486A83}"_guid;
  virtual void ParentVisible(bool AVisible) = 0;
  virtual void Dock(IPmWinControl* AParent) = 0;
  virtual void AfterDocked() = 0;
  virtual TDataSource* GetDataSource() = 0;
  virtual void SetDataSource(TDataSource* AValue) = 0;
  virtual void ActivateDataSource() = 0;
  virtual void SetFrameContext(IPmFrameContextContainer* AValue) = 0;
};

// Moves settings kept in an older form into a frame's new, empty node.
struct IPmFrameDataConversion : IInterface {
  static constexpr TGUID IID = "{6D8AC5E3-5BD0-4751-98B9-A91ECF6BD5A4}"_guid;
  virtual void Convert(TPmParameters* ACrate, TPmParameters* ANode) = 0;
};
