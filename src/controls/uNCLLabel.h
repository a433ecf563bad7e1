// The library's label: the platform label made data-aware (the display text of one field, or
// "*****" where the data protection refuses it), with a link look, vertical text, the font
// colour of the panel it sits on, and a caption that follows the name at design time.
#pragma once

#include "controls/iDataLinkControl.h"
#include "controls/uDataSetLinks.h"
#include "sys/vcl/ctl/StdCtrls.h"

class TNCLCustLabel : public TImplements<TCustomLabel, IPmDataLinkControl> {
  PM_CLASS(TNCLCustLabel, TCustomLabel)
 public:
  enum TNCLCustLabelStyle { lsDefault, lsLink };

  explicit TNCLCustLabel(TComponent* owner = nullptr);
  ~TNCLCustLabel() override;
  static void RegisterMessages();

  // The link comes into being on the first write of either.
  TDataSource* DataSource() const;
  void SetDataSource(TDataSource* value);
  String DataField() const;
  // EInvalidCast when a descendant's link is not a field link.
  virtual void SetDataField(const String& value);
  // The field link's field while bound, else nil.
  TField* Field() const;
  TDataLink* DataLink() const { return FDataLink; }

  TNCLCustLabelStyle Style() const { return FStyle; }
  void SetStyle(TNCLCustLabelStyle value);
  bool VerticalDown() const { return fVerticalDown; }
  void SetVerticalDown(bool value);
  bool VerticalUp() const { return fVerticalUp; }
  void SetVerticalUp(bool value);
  // Stored only when unbound, not empty, not the name and not from an action.
  bool IsCaptionStored();

  // IPmDataLinkControl
  bool IsDataLinkBound() override;
  bool GetDataLinkEnabled() override;
  void SetDataLinkEnabled(bool Value) override;

  bool ExecuteAction(TBasicAction* action) override;
  bool UpdateAction(TBasicAction* action) override;
  bool UseRightToLeftAlignment() const;
  void SetName(const String& newName) override;
  void SetParent(TWinControl* value) override;
  void SetAutoSize(bool value) override;
  void SetBounds(Integer left, Integer top, Integer width, Integer height) override;
  void ChangeScale(Integer M, Integer D) override;

 protected:
  virtual void CreateDataLink();
  virtual void DataChange(TObject* Sender);
  virtual void DataLinkHook() {}
  String GetLabelText() override;
  void Loaded() override;
  void Notification(TComponent* component, TOperation operation) override;
  // Replaces the link without freeing the old one.
  void SetDataLink(TDataLink* value) { FDataLink = value; }
  void FreeDataLink();
  // The text of the bound field link's field.
  String FieldText();
  bool BoundFieldLink() const;
  void ApplyLinkLook();
  void ApplyPanelFontColor();
  void CMGetDataLink(TMessage& msg);
  void WMStyleRefresh(TMessage& msg);

  TDataLink* FDataLink = nullptr;
  TNCLCustLabelStyle FStyle = lsDefault;
  bool fVerticalDown = false;
  bool fVerticalUp = false;
};

class TNCLLabel : public TNCLCustLabel {
  PM_CLASS(TNCLLabel, TNCLCustLabel)
 public:
  explicit TNCLLabel(TComponent* owner = nullptr) : TNCLCustLabel(owner) {}
};

void InitializeNCLLabel();
void FinalizeNCLLabel();
