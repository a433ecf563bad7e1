// A panel that lines its controls up in one of four directions with a fixed distance, and can
// move the ones that do not fit into a small pop-up behind a "more" button.
#pragma once

#include <vector>

#include "controls/uNCLPanel.h"

class TForm;
class TNCLButton;
class TApplicationEvents;
class TBasicAction;

class TNCLCustControlBox : public TNCLPanel {
  PM_CLASS(TNCLCustControlBox, TNCLPanel)
 public:
  enum TLayoutType { ltFront, ltCenter, ltOpposite, ltAutosize };
  enum TLayoutDirection { ldVertical, ldHorizontal, ldVerticalBottom, ldHorizontalRight };

  explicit TNCLCustControlBox(TComponent* owner = nullptr);
  void BeforeDestruction() override;
  static void RegisterMessages();

  TLayoutType LayoutType() const { return fLayoutType; }
  void SetLayoutType(TLayoutType value);
  TLayoutDirection LayoutDirection() const { return fLayoutDirection; }
  void SetLayoutDirection(TLayoutDirection value);
  Integer LayoutDistance() const { return fLayoutDistance; }
  void SetLayoutDistance(Integer value);
  bool MoreButtonShow() const { return fMoreButtonShow; }
  void SetMoreButtonShow(bool value);
  Integer MoreButtonSize() const { return fMoreButtonSize; }
  void SetMoreButtonSize(Integer value);
  Integer MoreButtonOffset() const { return fMoreButtonOffset; }
  void SetMoreButtonOffset(Integer value);
  const String& MoreButtonCaption() const { return fMoreButtonCaption; }
  void SetMoreButtonCaption(const String& value);
  const String& MoreButtonShortCaption() const { return fMoreButtonShortCaption; }
  void SetMoreButtonShortCaption(const String& value);
  // Only stored: the next layout takes it.
  Integer TopOffset() const { return fTopOffset; }
  void SetTopOffset(Integer value) { fTopOffset = value; }
  TColor TopOffsetColor() const { return fTopOffsetColor; }
  void SetTopOffsetColor(TColor value);

  TNCLButton* MoreButton() const { return fMoreBtn; }
  TForm* MoreForm() const { return fMoreFrm; }
  TNCLCustControlBox* MoreBox() const { return fMoreCB; }
  // Opens the pop-up with the controls that did not fit (the more button's click).
  void ShowMore();
  void CloseMore();

  // Layout order: by position along the direction, aligned controls last, then windowed
  // controls in tab order each followed by the non-windowed ones after it.
  virtual void SortControls(std::vector<TControl*>& AList);

 protected:
  void AlignControls(TControl* AControl, TRect& ARect) override;
  void Loaded() override;
  void Paint() override;
  void WMStyleRefresh(TMessage& msg);

 private:
  bool Vertical() const { return fLayoutDirection == ldVertical || fLayoutDirection == ldVerticalBottom; }
  void Changed();
  void PrepareOverflow();
  void TakeBackFromMoreBox();
  void MoveToMoreBox(TControl* AControl);
  void Overflow(const std::vector<TControl*>& AList, const TRect& ASaved, TRect& ARect);
  void MoreClick(TObject* sender);
  void MoreFormKeyDown(TObject* sender, Word& key, TShiftState shift);
  void MoreFormDeactivate(TObject* sender);
  void AppActionExecute(TBasicAction* action, bool& handled);
  void MoreBoxResize(TObject* sender);

  TLayoutType fLayoutType = ltAutosize;
  TLayoutDirection fLayoutDirection = ldVertical;
  Integer fLayoutDistance = 8;
  TForm* fMoreFrm = nullptr;
  TNCLButton* fMoreBtn = nullptr;
  TNCLCustControlBox* fMoreCB = nullptr;
  TApplicationEvents* fAppEvents = nullptr;
  bool fMoreButtonShow = false;
  Integer fMoreButtonSize = 18;
  Integer fMoreButtonOffset = 5;
  String fMoreButtonCaption = u">";
  String fMoreButtonShortCaption = u">";
  Integer fTopOffset = 0;
  TColor fTopOffsetColor = clWindow;
};

class TNCLControlBox : public TNCLCustControlBox {
  PM_CLASS(TNCLControlBox, TNCLCustControlBox)
 public:
  explicit TNCLControlBox(TComponent* owner = nullptr) : TNCLCustControlBox(owner) {}
};

class TPmControlBox : public TNCLControlBox {
  PM_CLASS(TPmControlBox, TNCLControlBox)
 public:
  explicit TPmControlBox(TComponent* owner = nullptr) : TNCLControlBox(owner) {}
};

void InitializeNCLControlBox();
void FinalizeNCLControlBox();
