// The library's splitter: a background and a thin centred line in a colour scheme of the
// style, the line thicker while the mouse is over it.
#pragma once

#include "sys/vcl/ctl/ExtCtrls.h"

class TNCLCustSplitter : public TSplitter {
  PM_CLASS(TNCLCustSplitter, TSplitter)
 public:
  // Stored as a byte: a value out of the list reads as scDivider.
  enum TNCLSplitterColor : Byte { scDivider, scPaper, scColor, scInvisible };
  explicit TNCLCustSplitter(TComponent* owner = nullptr);
  static void RegisterMessages();
  TNCLSplitterColor SplitterColor() const { return fSplitterColor; }
  void SetSplitterColor(TNCLSplitterColor value);
  bool MouseOn() const { return FMouseOn; }
  TColor BackColor();
  virtual TColor GetLineColor();
  virtual TColor GetLineColorOver();

 protected:
  void Paint() override;
  void CMMouseEnter(TMessage& msg);
  void CMMouseLeave(TMessage& msg);
  bool FMouseOn = false;

 private:
  // The scheme's colour of one kind (0 background, 1 line, 2 line while over).
  TColor SchemeColor(Integer kind);
  TNCLSplitterColor fSplitterColor = scPaper;
};

class TNCLSplitter : public TNCLCustSplitter {
  PM_CLASS(TNCLSplitter, TNCLCustSplitter)
 public:
  explicit TNCLSplitter(TComponent* owner = nullptr);
  bool IsWidthStored() const { return Width() != 5; }
  bool IsHeightStored() const { return Height() != 5; }
};

void InitializeNCLSplitter();
void FinalizeNCLSplitter();
