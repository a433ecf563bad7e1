// Merges the item tree of a hosted form's menu into the menu of the form that hosts it, by
// item name, and undoes the merges one at a time, the most recent first.
#pragma once

#include "editors/uNCLMainMenu.h"
#include "runtime/iGenericsCollections.h"

// The record of one merge in force.
class TPmPreviouslyMenuInfo : public TObject {
  PM_CLASS(TPmPreviouslyMenuInfo, TObject)
 public:
  TPmPreviouslyMenuInfo();
  // Frees neither the snapshot nor any item.
  ~TPmPreviouslyMenuInfo() override;

  TMenu* SourceMenu() const { return fSourceMenu; }
  void SetSourceMenu(TMenu* value) { fSourceMenu = value; }
  TMenu* OldMenu() const { return fOldMenu; }
  void SetOldMenu(TMenu* value) { fOldMenu = value; }
  const String& OldMenuCode() const { return fOldMenuCode; }
  void SetOldMenuCode(const String& value) { fOldMenuCode = value; }

  void AddRightmostMenuItem(TMenuItem* AItem);
  Integer IndexOfAddRightmostMenuItem(TMenuItem* AItem);
  TMenuItem* GetRightmostMenuItem(Integer AIndex);
  Integer RightmostMenuItemCount();

  void AddCreatedMenuItem(TMenuItem* AItem);
  void DeleteCreatedMenuItem(Integer AIndex);
  TMenuItem* GetCreatedMenuItem(Integer AIndex);
  Integer CreatedMenuItemCount();

 private:
  TMenu* fSourceMenu = nullptr;
  IPtr<IPmList<TMenuItem*>> fRightmostMenuItems;
  TMenu* fOldMenu = nullptr;
  IPtr<IPmList<TMenuItem*>> fCreatedMenuItems;
  String fOldMenuCode;
};

class TPmMenuMerger : public TPmCustomMenuMerger {
 public:
  TPmMenuMerger();
  // Frees the records left, oldest first, without undoing their merges.
  ~TPmMenuMerger() override;
  // Owner owns every item the merge creates. Whatever raises undoes the merge first.
  void Merge(TComponent* Owner, TMenu* ATargetMenu, TMenu* ASourceMenu) override;
  // Undoes the most recent merge; Items is its target's root item.
  void UnMerge(TMenuItem* Items) override;
  // Raises the internal error while a merge is in force; undoes nothing.
  void UnMergeAll(TMenuItem* Items) override;
  Integer MergeCount();

 private:
  TPmPreviouslyMenuInfo* GetLastMenuInfo();
  void CopyMenuItemProperties(TMenuItem* ADest, TMenuItem* ASource, bool ARestoreMarker, bool ACaptionOnly);
  void CopyMenuItems(TMenuItem* ADest, TMenuItem* ASource);
  void RestoreMenuItems(TMenuItem* ATarget, TMenuItem* AOld);
  void MergeMenuItems(TComponent* AOwner, TMenuItem* ATarget, TMenuItem* ASource);
  void AddMenuItemCopy(TComponent* AOwner, TMenuItem* AParent, TMenuItem* ASource);
  IPtr<IPmList<TPmPreviouslyMenuInfo*>> fPreviouslyMenusList;
};

// "Při slučování položek hlavního menu ..." on two lines.
extern const Char* const rsMenuMergerInconsistency;

void InitializeMenuMerger();
void FinalizeMenuMerger();
