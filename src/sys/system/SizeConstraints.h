// The size limits of a form or control (0 = no limit).
#pragma once

#include "sys/system/Component.h"
#include "sys/system/Method.h"

class TSizeConstraints : public TPersistent {
  PM_CLASS(TSizeConstraints, TPersistent)
 public:
  // The control whose limits these are (its GetNamePath owns them); may be null.
  explicit TSizeConstraints(TPersistent* control = nullptr) : fControl(control) {}

  Integer MinWidth() const { return fMinWidth; }
  void SetMinWidth(Integer value);
  Integer MinHeight() const { return fMinHeight; }
  void SetMinHeight(Integer value);
  Integer MaxWidth() const { return fMaxWidth; }
  void SetMaxWidth(Integer value);
  Integer MaxHeight() const { return fMaxHeight; }
  void SetMaxHeight(Integer value);
  // Clamps a width and height to the limits.
  void Apply(Integer& width, Integer& height) const;

  TNotifyEvent OnChange;
  void Assign(TPersistent* source) override;

 protected:
  virtual void Change();
  TPersistent* GetOwner() override { return fControl; }

 private:
  TPersistent* fControl;
  Integer fMinWidth = 0;
  Integer fMinHeight = 0;
  Integer fMaxWidth = 0;
  Integer fMaxHeight = 0;
};
