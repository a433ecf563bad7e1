// The grid's state while it is detached from its data for a copy or an export: the data
// source, the position, the first visible column and the update lock (and, for the export,
// the data set's AfterScroll handler), put back in this order by Restore.
#pragma once

#include <exception>
#include <functional>

#include "datasets/uDataset.h"
#include "dbgrids/uPmDBGrid.h"
#include "sys/data/DataSource.h"

class TPmDetachedGrid {
 public:
  // How the position comes back: by record number, by bookmark, or by the row's ID (for a
  // data set whose rows may be read again meanwhile, so bookmarks would not survive).
  enum class TPlace { recNo, bookmark, id };

  TPmDetachedGrid(TPmDBGrid* AGrid, TPlace APlace, bool ASuspendAfterScroll = false)
      : fGrid(AGrid), fSource(AGrid->DataSource()), fDataSet(AGrid->GetDataSet()), fPlace(APlace) {
    auto* data = dynamic_cast<TPmDataDataSet*>(fDataSet);
    if (fPlace == TPlace::id && !data) fPlace = TPlace::bookmark;
    switch (fPlace) {
      case TPlace::recNo:
        fRecNo = fDataSet->RecNo();
        fBookmark = fDataSet->GetBookmark();
        break;
      case TPlace::bookmark: fBookmark = fDataSet->GetBookmark(); break;
      case TPlace::id:
        if (TPmDataItem* item = data->CurrentItem()) fID = item->GetID();
        break;
    }
    fLeftCol = AGrid->LeftCol();
    AGrid->BeginUpdate();
    AGrid->SetDataSource(nullptr);
    if (ASuspendAfterScroll) {
      fAfterScroll = fDataSet->AfterScroll;
      fDataSet->AfterScroll = TDataSetNotifyEvent();
      fSuspended = true;
    }
  }
  TPmDetachedGrid(const TPmDetachedGrid&) = delete;
  TPmDetachedGrid& operator=(const TPmDetachedGrid&) = delete;

  // Marks again, when asked, before the position goes back; every step runs, the first
  // failure is raised at the end.
  void Restore(const std::function<void()>& AMarkAgain) {
    std::exception_ptr first;
    auto attempt = [&first](const std::function<void()>& f) {
      try {
        f();
      } catch (...) {
        if (!first) first = std::current_exception();
      }
    };
    if (fSuspended) fDataSet->AfterScroll = fAfterScroll;
    attempt([&] { fGrid->SetDataSource(fSource); });
    if (AMarkAgain) attempt(AMarkAgain);
    attempt([&] {
      switch (fPlace) {
        case TPlace::recNo:
          fDataSet->SetRecNo(fRecNo);
          // A data set that cannot move by number goes back by bookmark.
          if (fDataSet->RecNo() != fRecNo && !fBookmark.empty() && fDataSet->BookmarkValid(fBookmark))
            fDataSet->GotoBookmark(fBookmark);
          break;
        case TPlace::bookmark:
          if (!fBookmark.empty() && fDataSet->BookmarkValid(fBookmark)) fDataSet->GotoBookmark(fBookmark);
          break;
        case TPlace::id:
          if (!fID.empty()) static_cast<TPmDataDataSet*>(fDataSet)->SeekID(fID);
          break;
      }
    });
    attempt([&] { fGrid->SetLeftCol(fLeftCol); });
    fGrid->EndUpdate();
    if (first) std::rethrow_exception(first);
  }

 private:
  TPmDBGrid* fGrid;
  TDataSource* fSource;
  TDataSet* fDataSet;
  TPlace fPlace;
  Integer fRecNo = 0;
  TBookmark fBookmark;
  String fID;
  Integer fLeftCol = 0;
  TDataSetNotifyEvent fAfterScroll;
  bool fSuspended = false;
};
