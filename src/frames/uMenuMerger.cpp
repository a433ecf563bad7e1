/*
 * Folds a hosted form's menu into its host's menu by matching item names level by level, and can
 * put the host's menu back afterwards. Merge pushes a record onto a stack, fills it with a renamed
 * snapshot of the target, then overwrites matching items and adds copies of the rest. UnMerge pops
 * the top record: it hands state back to the source items, frees the copies and restores the
 * target from the snapshot. The helpers find their record through GetLastMenuInfo, so they work on
 * whichever merge is on top.
 */
#include "frames/uMenuMerger.h"

#include <memory>

#include "appservices/uVers.h"
#include "editors/uCtlFunc.h"
#include "runtime/iGenericsCollectionsFactory.h"
#include "runtime/iZOZGuids.h"
#include "sys/system/ScopeExit.h"

PM_CLASS_IMPL(TPmPreviouslyMenuInfo)

const Char* const rsMenuMergerInconsistency =
    u"Při slučování položek hlavního menu v agendách došlo k neočekávané nekonzistenci.\r\n"
    u"Popište prosím vývojářům kroky, které jste v systému provedli; chyba se obvykle zopakuje, "
    u"zopakujete-li předchozí akce.";

// --- TPmPreviouslyMenuInfo ---

TPmPreviouslyMenuInfo::TPmPreviouslyMenuInfo()
    : fRightmostMenuItems(CFxCollectionsFactory<TMenuItem*>::NewList()),
      fCreatedMenuItems(CFxCollectionsFactory<TMenuItem*>::NewList()) {}

TPmPreviouslyMenuInfo::~TPmPreviouslyMenuInfo() {
  fRightmostMenuItems = nullptr;
  fCreatedMenuItems = nullptr;
}

void TPmPreviouslyMenuInfo::AddRightmostMenuItem(TMenuItem* AItem) { fRightmostMenuItems->Add(AItem); }
Integer TPmPreviouslyMenuInfo::IndexOfAddRightmostMenuItem(TMenuItem* AItem) {
  return fRightmostMenuItems->IndexOf(AItem);
}
TMenuItem* TPmPreviouslyMenuInfo::GetRightmostMenuItem(Integer AIndex) { return fRightmostMenuItems->GetItem(AIndex); }
Integer TPmPreviouslyMenuInfo::RightmostMenuItemCount() { return fRightmostMenuItems->GetCount(); }

void TPmPreviouslyMenuInfo::AddCreatedMenuItem(TMenuItem* AItem) { fCreatedMenuItems->Add(AItem); }
void TPmPreviouslyMenuInfo::DeleteCreatedMenuItem(Integer AIndex) { fCreatedMenuItems->Delete(AIndex); }
TMenuItem* TPmPreviouslyMenuInfo::GetCreatedMenuItem(Integer AIndex) { return fCreatedMenuItems->GetItem(AIndex); }
Integer TPmPreviouslyMenuInfo::CreatedMenuItemCount() { return fCreatedMenuItems->GetCount(); }

// --- TPmMenuMerger ---

namespace {
// A menu's root item has no owner of its own: its menu stands for it, so that the names of
// the snapshot's first level stay unique there.
TComponent* ItemOwner(TMenuItem* AItem) {
  if (AItem->Owner()) return AItem->Owner();
  return AItem->Parent() ? nullptr : AItem->GetParentMenu();
}

bool IsRightmostCaption(const String& caption) { return !caption.empty() && caption[0] == u'>'; }

// A new item, named; one that cannot take the name is freed, not left with its owner.
TMenuItem* NewNamedItem(TComponent* AOwner, const String& AName) {
  TOwned<TMenuItem> item(New<TMenuItem>(AOwner));
  item->SetName(AName);
  return item.release();
}
}  // namespace

TPmMenuMerger::TPmMenuMerger() : fPreviouslyMenusList(CFxCollectionsFactory<TPmPreviouslyMenuInfo*>::NewList()) {}

TPmMenuMerger::~TPmMenuMerger() {
  for (Integer i = 0; i < fPreviouslyMenusList->GetCount(); ++i) FreeObj(fPreviouslyMenusList->GetItem(i));
  fPreviouslyMenusList = nullptr;
}

Integer TPmMenuMerger::MergeCount() { return fPreviouslyMenusList->GetCount(); }

TPmPreviouslyMenuInfo* TPmMenuMerger::GetLastMenuInfo() {
  Integer n = fPreviouslyMenusList->GetCount();
  return n ? fPreviouslyMenusList->GetItem(n - 1) : nullptr;
}

void TPmMenuMerger::CopyMenuItemProperties(TMenuItem* ADest, TMenuItem* ASource, bool ARestoreMarker,
                                           bool ACaptionOnly) {
  ADest->SetBreak(ASource->Break());
  // Going into a menu, the marker is cut off: ">Help" becomes "Help". Going back to the source,
  // the caption is written only for an item recorded as rightmost, "Help" becoming ">Help" again;
  // other captions stay as the source has them.
  if (!ARestoreMarker) {
    const String& caption = ASource->Caption();
    ADest->SetCaption(IsRightmostCaption(caption) ? caption.substr(1) : caption);
  } else if (TPmPreviouslyMenuInfo* info = GetLastMenuInfo();
             info && info->IndexOfAddRightmostMenuItem(ASource) >= 0) {
    ADest->SetCaption(u">" + ASource->Caption());
  }
  if (ACaptionOnly) return;
  ADest->SetAutoCheck(ASource->AutoCheck());
  ADest->SetChecked(ASource->Checked());
  ADest->SetDefault(ASource->Default());
  ADest->SetEnabled(ASource->Enabled());
  ADest->SetGroupIndex(ASource->GroupIndex());
  ADest->SetHelpContext(ASource->HelpContext());
  ADest->SetHint(ASource->Hint());
  ADest->SetRadioItem(ASource->RadioItem());
  ADest->SetShortCut(ASource->ShortCut());
  ADest->SetVisible(ASource->Visible());
  ADest->SetAction(ASource->Action());
  ADest->OnClick = ASource->OnClick;
}

void TPmMenuMerger::CopyMenuItems(TMenuItem* ADest, TMenuItem* ASource) {
  TComponent* owner = ItemOwner(ASource);
  // The copies share an owner with the originals, and names must be unique under one owner, so
  // each copy's name gets the record's code in front.
  const String& code = GetLastMenuInfo()->OldMenuCode();
  Integer count = ASource->Count();
  for (Integer i = 0; i < count; ++i) {
    TMenuItem* source = ASource->Items(i);
    TOwned<TMenuItem> item(New<TMenuItem>(owner));
    CopyMenuItemProperties(item.get(), source, false, false);
    item->SetName(code + source->Name());
    ADest->Add(item.get());
    CopyMenuItems(item.release(), source);
  }
}

void TPmMenuMerger::RestoreMenuItems(TMenuItem* ATarget, TMenuItem* AOld) {
  // Cutting the code off gives the host's name back: with code "M12ab", "M12abmnuFile" yields
  // "mnuFile". The min keeps substr within a shorter name.
  size_t codeLength = GetLastMenuInfo()->OldMenuCode().size();
  for (Integer i = 0; i < AOld->Count(); ++i) {
    TMenuItem* old = AOld->Items(i);
    String name = old->Name().substr(std::min(codeLength, old->Name().size()));
    TMenuItem* target = FindMenuItemByName(name, ATarget);
    // A host item removed or renamed meanwhile is passed over together with its submenu.
    if (!target) continue;
    // Everything the merge may have copied goes back, so that no host item keeps the click
    // handler or action of a form that is gone.
    CopyMenuItemProperties(target, old, false, false);
    target->SetName(name);
    RestoreMenuItems(target, old);
  }
}

void TPmMenuMerger::AddMenuItemCopy(TComponent* AOwner, TMenuItem* AParent, TMenuItem* ASource) {
  TPmPreviouslyMenuInfo* info = GetLastMenuInfo();
  TMenuItem* item = NewNamedItem(AOwner, ASource->Name());
  if (IsRightmostCaption(ASource->Caption())) info->AddRightmostMenuItem(item);
  // Recorded before it joins the menu and before its children, so a later failure finds it in the
  // list, and UnMerge, working from the end, frees children before their parent.
  info->AddCreatedMenuItem(item);
  CopyMenuItemProperties(item, ASource, false, false);
  AParent->Add(item);
  for (Integer i = 0; i < ASource->Count(); ++i) AddMenuItemCopy(AOwner, item, ASource->Items(i));
}

void TPmMenuMerger::MergeMenuItems(TComponent* AOwner, TMenuItem* ATarget, TMenuItem* ASource) {
  for (Integer i = 0; i < ASource->Count(); ++i) {
    TMenuItem* source = ASource->Items(i);
    TMenuItem* same = nullptr;
    for (Integer j = 0; j < ATarget->Count() && !same; ++j)
      if (ATarget->Items(j)->Name() == source->Name()) same = ATarget->Items(j);
    // A matching host item keeps its place and takes over the source's properties; its submenu is
    // merged, not replaced.
    if (same) {
      MergeMenuItems(AOwner, same, source);
      CopyMenuItemProperties(same, source, false, false);
    } else {
      AddMenuItemCopy(AOwner, ATarget, source);
    }
  }
  TPmPreviouslyMenuInfo* info = GetLastMenuInfo();
  // Sends the marked items to the end of their menus, in recorded order, so of two siblings the
  // later recorded ends last. Each level of the recursion repeats this; the outermost pass comes
  // after everything has been added.
  for (Integer i = 0; i < info->RightmostMenuItemCount(); ++i) info->GetRightmostMenuItem(i)->SetMenuIndex(999);
}

void TPmMenuMerger::Merge(TComponent* Owner, TMenu* ATargetMenu, TMenu* ASourceMenu) {
  PM_ASSERT(Owner, u"uMenuMerger: the owner is not assigned");
  PM_ASSERT(ATargetMenu && ASourceMenu, u"uMenuMerger: the menus are not assigned");
  TOwned<TPmPreviouslyMenuInfo> info(New<TPmPreviouslyMenuInfo>());
  // The leading letter keeps the prefix valid as the start of a component name, whatever the
  // packed GUID begins with.
  info->SetOldMenuCode(u"M" + ZOZGuid::Pack(ZOZGuid::CreateNew()));
  info->SetOldMenu(NewMenu(ATargetMenu->ClassType(), ATargetMenu));
  info->SetSourceMenu(ASourceMenu);
  // The record goes on the stack before any copying, because the helpers and the failure path look
  // it up there.
  fPreviouslyMenusList->Add(info.get());
  info.release();
  TScopeExit onFailure([&] { UnMerge(ATargetMenu->Items()); });
  // The snapshot must be complete before the first target item is overwritten.
  CopyMenuItems(GetLastMenuInfo()->OldMenu()->Items(), ATargetMenu->Items());
  MergeMenuItems(Owner, ATargetMenu->Items(), ASourceMenu->Items());
  onFailure.Dismiss();
}

void TPmMenuMerger::UnMerge(TMenuItem* Items) {
  TPmPreviouslyMenuInfo* info = GetLastMenuInfo();
  if (!info) return;
  // The source menu must still exist here, since state changed while merged, such as checked or
  // enabled, is copied back to its item of the same name.
  while (Integer n = info->CreatedMenuItemCount()) {
    TMenuItem* created = info->GetCreatedMenuItem(n - 1);
    if (TMenuItem* source = FindMenuItemByName(created->Name(), info->SourceMenu()->Items()))
      CopyMenuItemProperties(source, created, true, false);
    FreeObj(created);
    info->DeleteCreatedMenuItem(n - 1);
  }
  // Reads the name prefix from the record on top of the stack, so it runs before that record is
  // deleted.
  RestoreMenuItems(Items, info->OldMenu()->Items());
  fPreviouslyMenusList->Delete(fPreviouslyMenusList->GetCount() - 1);
  // The snapshot goes with its merge: cycles of merging leave nothing behind.
  FreeObj(info->OldMenu());
  FreeObj(info);
}

void TPmMenuMerger::UnMergeAll(TMenuItem*) {
  if (GetBuildKind() != bkDevelopment) return;
  if (fPreviouslyMenusList->GetCount() > 0) throw Exception(rsMenuMergerInconsistency);
}

namespace {
std::unique_ptr<TPmCustomMenuMerger> NewMenuMerger() { return std::make_unique<TPmMenuMerger>(); }
TPmMenuMergerFactory gPreviousFactory = nullptr;
}  // namespace

// Keeps the factory it displaces; FinalizeMenuMerger puts it back, so the two calls must be
// paired.
void InitializeMenuMerger() { gPreviousFactory = SetMenuMergerFactory(&NewMenuMerger); }

void FinalizeMenuMerger() {
  SetMenuMergerFactory(gPreviousFactory);
  gPreviousFactory = nullptr;
}
