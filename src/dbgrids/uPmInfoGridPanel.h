// The record info panel under a grid: the current record and the total, the number of marked
// rows, and for paging data sets a button that asks for the count. The grid writes the
// numbers; the panel reads no data set.
#pragma once

#include "dbgrids/uNCLInfoGridPanel.h"

class TPmPanel;
class TPmLabel;
class TPmButton;

using TPmOnIsPagingDataSetEvent = TMethodPtr<bool()>;
using TPmOnRecordCountEvent = TMethodPtr<Integer()>;

extern const Char* const rsInfoGridRecord;          // "Záznam: "
extern const Char* const rsInfoGridNoRecords;       // "Žádné záznamy"
extern const Char* const rsInfoGridOf;              // "z "
extern const Char* const rsInfoGridMarked;          // "Označeno: "
extern const Char* const rsInfoGridCountButton;     // "Počet záznamů"
extern const Char* const rsInfoGridCountHint;
extern const Char* const rsInfoGridFilteredHint;

// The setters ask the paging event on each call, so its handler has to be connected before the
// numbers are written.
class TPmInfoGridPanel : public TNCLInfoGridPanel {
  PM_CLASS(TPmInfoGridPanel, TNCLInfoGridPanel)
 public:
  explicit TPmInfoGridPanel(TComponent* AOwner = nullptr);

  Integer AllCount() const { return fAllCount; }
  void SetAllCount(Integer Value);
  Integer SelectedCount() const { return fSelectedCount; }
  // Zero or less hides the marked part and the gap; an unchanged value does nothing.
  void SetSelectedCount(Integer Value);
  Integer Actual() const { return fActualNumber; }
  void SetActual(Integer Value);
  bool MultiSelect() const { return fMultiSelect; }
  // Switching off hides the marked part and the gap at once; switching on only stores the flag,
  // and the parts appear with the next positive count.
  void SetMultiSelect(bool Value);
  bool Filtered() const { return fFiltered; }
  // Stores the flag only; the texts follow when a later setter rewrites them.
  void SetFiltered(bool Value) { fFiltered = Value; }
  bool AutoSize() const { return fAutoSize; }
  // Leaves the current width alone; the flag is read at the next resize.
  void SetAutoSize(bool Value) override { fAutoSize = Value; }
  Integer LeftTextSpace() const { return fLeftTextSpace; }
  // Moves nothing by itself: the next layout of a visible part uses the new space.
  void SetLeftTextSpace(Integer Value) { fLeftTextSpace = Value; }
  TPmOnIsPagingDataSetEvent OnIsPagingDataSet;
  // Asked together with OnRecordPosition, and only when the button is clicked.
  TPmOnRecordCountEvent OnRecordCount;
  TPmOnRecordCountEvent OnRecordPosition;

  void InitRecordCountButtonCaption();
  void UpdateRecordCount();

  // The parts, for the grid's tests and the painting.
  TPmPanel* SummaryPanel() const { return fSummaryPanel; }
  TPmPanel* SelectedPanel() const { return fSelectedPanel; }
  TPmPanel* SpacePanel() const { return fSpacePanel; }
  TPmLabel* LabelSummaryDesc() const { return fLabelSummaryDesc; }
  TPmLabel* LabelSummaryDividerDesc() const { return fLabelSummaryDividerDesc; }
  TPmLabel* LabelSelectedDesc() const { return fLabelSelectedDesc; }
  TPmLabel* SelectedLabel() const { return fSelected; }
  TPmLabel* AllLabel() const { return fAll; }
  TPmLabel* ActualLabel() const { return fActual; }
  TPmButton* RecordCountButton() const { return fRecordCountButton; }

  void WndProc(TMessage& Message) override;

 protected:
  void Loaded() override;

 private:
  // Not const because it calls the event's handler, so the answer may differ between calls.
  bool IsPaging();
  void UpdateSummaryTexts(bool ANoRows);
  void LayoutSummary();
  void LayoutSelected();
  void ResizePanel();
  void AdaptButtonWidth();
  void RecordCountButtonClick(TObject* Sender);
  TPmPanel* NewPart(bool ABevel);
  TPmLabel* NewLabel(TPmPanel* AParent, const String& ACaption, bool ABold);

  // The part and label pointers own nothing: the panel owns the parts and each part owns its
  // labels. They are null until the constructor creates them, which the layout methods check for.
  TPmPanel* fSummaryPanel = nullptr;
  TPmPanel* fSelectedPanel = nullptr;
  TPmPanel* fSpacePanel = nullptr;
  TPmLabel* fLabelSummaryDesc = nullptr;
  TPmLabel* fLabelSummaryDividerDesc = nullptr;
  TPmLabel* fLabelSelectedDesc = nullptr;
  TPmLabel* fSelected = nullptr;
  TPmLabel* fAll = nullptr;
  TPmLabel* fActual = nullptr;
  TPmButton* fRecordCountButton = nullptr;
  bool fMultiSelect = false;
  bool fFiltered = false;
  Integer fAllCount = 0;
  bool fAutoSize = true;
  // -1 means not set yet and differs from 0, which is a real count with the marked part hidden.
  Integer fSelectedCount = -1;
  Integer fActualNumber = 0;
  Integer fLeftTextSpace = 5;
  // True while a size message is being handled, so that the nested one skips the layout.
  bool fInSize = false;
};
