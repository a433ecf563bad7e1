// A custom data set over a vector of parameter trees, one per row, for the tests and the
// benchmark: the smallest descendant that drives the record layout, row copies, blobs and
// filtering, and logs its steps and events.
#pragma once

#include <vector>

#include "datasets/uDataset.h"

class TRowsDataSet : public TPmCustomDataSet {
  PM_CLASS(TRowsDataSet, TPmCustomDataSet)
 public:
  explicit TRowsDataSet(TComponent* AOwner = nullptr);
  void BeforeDestruction() override;

  // Columns are set before opening; a row holds one parameter per column.
  void AddColumn(const String& AName, TFieldType AType, Integer ASize = 0);
  TPmParameters* AddRow();
  TPmParameters* Rows(Integer AIndex) const { return fRows.at(static_cast<size_t>(AIndex)); }
  Integer RowCount() const { return static_cast<Integer>(fRows.size()); }
  void SetBookmarkBytes(Integer ASize) { fBookmarkBytes = ASize; }

  // Takes a row away, as if another user deleted it.
  void RemoveRow(Integer AIndex);
  std::vector<String> Log;
  // Where the steps go (the data set's own Log unless pointed elsewhere, e.g. to watch a
  // destruction).
  std::vector<String>* LogTo = &Log;
  bool Logging = true;
  IPtr<IPmBusinessData> WriteBackTarget;
  bool RefreshCurrentItem = false;
  // Lets the layer read the fields in place (set before opening).
  bool PlainReads = true;

  Integer RecordCount() override { return static_cast<Integer>(fRows.size()); }
  Integer RecNo() override;
  IPtr<IPmBusinessData> BlobWriteBackTarget() override { return WriteBackTarget; }
  bool RefreshesCurrentItem() override { return RefreshCurrentItem; }
  using TPmCustomDataSet::ActiveBuffer;
  using TPmCustomDataSet::CalcBuffer;

 protected:
  TPmParameters* GetRowParameters() override;
  bool PlainFieldReads() const override { return PlainReads; }
  TGetResult GetRecord(TRecBuf Buffer, TGetMode Mode, bool DoCheck) override;
  void InternalOpen() override;
  void InternalClose() override;
  void InternalInitFieldDefs() override;
  bool IsCursorOpen() override { return fOpen; }
  void InternalFirst() override { fCurrent = -1; }
  void InternalLast() override { fCurrent = RowCount(); }
  void InternalGotoBookmark(void* Bookmark) override;
  using TPmCustomDataSet::InternalGotoBookmark;
  void InternalPost() override;
  void InternalCancel() override;
  void InternalEdit() override;
  void InternalInsert() override;
  void InternalDelete() override;
  void InternalAddRecord(TRecBuf Buffer, bool Append) override;
  void DoBeforeCancel() override;
  void DoAfterCancel() override;
  void DoBeforeClose() override;
  void DoAfterClose() override;
  void DoBeforePost() override;
  void DoAfterPost() override;

 private:
  struct TColumn {
    String Name;
    TFieldType Type;
    Integer Size;
  };
  void Note(const Char* AStep) {
    if (Logging) LogTo->emplace_back(AStep);
  }
  TPmParameters* NewRow() const;
  std::vector<TColumn> fColumns;
  std::vector<TPmParameters*> fRows;
  Integer fCurrent = -1;
  Integer fBookmarkBytes = 4;
  bool fOpen = false;
};
