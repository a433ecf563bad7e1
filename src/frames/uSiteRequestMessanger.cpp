/*
 * Queues requests per site and hands each one to its target object as a message. Add appends an
 * item to the site's list, found by the packed site id; Proceed walks that list, dispatches the
 * items and removes those consumed or dropped. The lists and the stack of running passes are
 * shared by all methods: while a pass walks a list, the others only mark items as dropped, and the
 * pass frees them. A watcher component reports freed targets, so their items are dropped too.
 * InitializeSiteRequestMessanger must run before the global messenger is used.
 */
#include "frames/uSiteRequestMessanger.h"

#include <algorithm>
#include <exception>

#include "runtime/iGenericsCollectionsFactory.h"
#include "runtime/iZOZGuids.h"
#include "sys/system/Component.h"
#include "sys/system/Exceptions.h"
#include "sys/system/ScopeExit.h"

PM_CLASS_IMPL(TPmSiteRequestItem)
PM_CLASS_IMPL(TPmSiteRequestMessenger)

TPmSiteRequestMessenger* SiteRequestMessenger = nullptr;

namespace {

// Tells the messenger when a component target is freed.
class TPmSiteRequestTargetWatcher : public TComponent {
 public:
  explicit TPmSiteRequestTargetWatcher(TPmSiteRequestMessenger* AMessenger) : fMessenger(AMessenger) {}

 protected:
  void Notification(TComponent* AComponent, TOperation AOperation) override {
    TComponent::Notification(AComponent, AOperation);
    // The component is already being destroyed here; RemoveTarget only compares its address and
    // does not call into it.
    if (AOperation == opRemove) fMessenger->RemoveTarget(AComponent);
  }

 private:
  TPmSiteRequestMessenger* fMessenger;
};

}  // namespace

void TPmSiteRequestItem::DispatchMessage(bool& ADispatched) {
  TPmSiteRequestMessage message;
  message.Msg = fMsg;
  const IPtr<IPmSiteRequest> request = fRequest;  // alive for the whole dispatch
  message.Request = request.get();
  message.Result = 0;
  ADispatched = false;  // what a failing dispatch leaves
  try {
    fObject->Dispatch(&message);
  } catch (const EAbort&) {  // an abort still tells whether the message was taken, as a fresh one
    // A handler may consume the request and then abort, so Proceed still learns that the item can
    // leave the queue. For other exceptions ADispatched stays false and the item stays queued.
    ADispatched = message.Result == 0;
    throw EAbort();
  }
  ADispatched = message.Result == 0;
}

TPmSiteRequestMessenger::TPmSiteRequestMessenger()
    : fSites(CFxCollectionsFactory<TSiteItemsPtr>::NewStrings()),
      fWatcher(New<TPmSiteRequestTargetWatcher>(this)) {
  fSites->SetSorted(true);
}

TPmSiteRequestMessenger::~TPmSiteRequestMessenger() {
  // Freed by a handler: the passes under way end without touching what goes here.
  for (TPass* pass : fPasses) pass->Ended = true;
  // With no pass registered, RemoveSite frees the items and deletes the entries instead of only
  // marking them, which the loop below needs in order to end.
  fPasses.clear();
  while (fSites->GetCount() > 0) RemoveSite(fSites->GetDataValue(fSites->GetCount() - 1));
  FreeObj(fWatcher);
}

TPmSiteRequestMessenger::TSiteItemsPtr TPmSiteRequestMessenger::GetSiteItems(const TGUID& ASiteID, bool ACreate) {
  const String key = ZOZGuid::Pack(ASiteID);
  Integer index = -1;
  if (fSites->Find(key, index)) return fSites->GetDataValue(index);
  if (!ACreate) return nullptr;
  TSiteItemsPtr items = CFxCollectionsFactory<TPmSiteRequestItem*>::NewList();
  fSites->AddData(key, items);
  return items;
}

void TPmSiteRequestMessenger::RemoveSite(const TSiteItemsPtr& AItems) {
  if (!AItems) return;
  const TSiteItemsPtr items = AItems;  // the entry below holds the other reference
  if (InPass(items.get())) {
    // The pass owns the list's positions: it frees the items when it gets to them.
    for (Integer i = 0; i < items->GetCount(); ++i) items->GetItem(i)->fDropped = true;
    return;
  }
  while (items->GetCount() > 0) {
    TPmSiteRequestItem* item = items->Last();
    items->Delete(items->GetCount() - 1);
    FreeObj(item);
  }
  const Integer index = fSites->IndexOfData(items);
  if (index >= 0) fSites->Delete(index);
}

void TPmSiteRequestMessenger::Purge(const TSiteItemsPtr& AItems) {
  if (InPass(AItems.get())) return;
  // Walks backwards because a deletion shifts the items behind it.
  for (Integer i = AItems->GetCount() - 1; i >= 0; --i) {
    TPmSiteRequestItem* item = AItems->GetItem(i);
    if (!item->fDropped) continue;
    AItems->Delete(i);
    FreeObj(item);
  }
  if (AItems->GetCount() == 0) RemoveSite(AItems);
}

bool TPmSiteRequestMessenger::InPass(TPmSiteRequestItems* AItems) const {
  // Several passes can run at once, since a handler may proceed another site; the list's address
  // tells them apart.
  return std::any_of(fPasses.begin(), fPasses.end(), [AItems](const TPass* p) { return p->Items == AItems; });
}

void TPmSiteRequestMessenger::Add(const IPtr<IPmSiteRequest>& ARequest, const TGUID& ASiteID, Cardinal AMsg,
                                  TObject* AObject) {
  auto* item = New<TPmSiteRequestItem>();
  item->fRequest = ARequest;
  item->fMsg = AMsg;
  item->fObject = AObject;
  TSiteItemsPtr items = GetSiteItems(ASiteID, true);
  items->Add(item);
  // Only a component can announce its end. For any other target, RemoveTarget has to be called
  // before it is freed while items still name it.
  if (AObject && AObject->InheritsFrom(TComponent::StaticClass()))
    static_cast<TComponent*>(AObject)->FreeNotification(fWatcher);
}

void TPmSiteRequestMessenger::Proceed(const TGUID& ASiteID) {
  const TSiteItemsPtr items = GetSiteItems(ASiteID, false);
  // A handler proceeding its own site again gets nothing: the outer pass holds the list.
  if (!items || InPass(items.get())) return;
  bool aborted = false;
  std::exception_ptr failure;
  TPass pass{items.get()};
  {
    fPasses.push_back(&pass);
    TScopeExit unmark([this, &pass] {
      // Passes nest, so the last entry is this one. After the messenger's end the vector is gone
      // and must not be touched.
      if (!pass.Ended) fPasses.pop_back();
    });
    Integer index = 0;
    // The count is read afresh each round, so an item a handler adds to this site is handed over
    // in the same pass.
    while (!failure && index < items->GetCount()) {
      TPmSiteRequestItem* item = items->GetItem(index);
      bool dispatched = false;
      if (!item->fDropped) {
        try {
          item->DispatchMessage(dispatched);
        } catch (const EAbort&) {
          aborted = true;
        } catch (...) {
          // The pass stops here; what is left waits for the next Proceed.
          failure = std::current_exception();
        }
        // A handler freed the messenger, and the items with it: the pass ends here.
        if (pass.Ended) break;
      }
      // A target freed by its own handler gets nothing more either.
      if (dispatched || item->fDropped) {
        // The next item moves into this position, so the index stays. With A consumed, B not and C
        // consumed, A goes at 0, B is kept at 0, C goes at 1, and B waits for the next Proceed.
        items->Delete(index);
        FreeObj(item);
      } else {
        ++index;
      }
    }
  }
  // Runs after the block above has unregistered the pass, as Purge leaves a list alone while it is
  // being walked. It catches items dropped after the pass had gone by them, and removes an emptied
  // entry.
  if (!pass.Ended) Purge(items);
  if (failure) std::rethrow_exception(failure);
  if (aborted) throw EAbort();
}

void TPmSiteRequestMessenger::Cancel(const TGUID& ASiteID) { RemoveSite(GetSiteItems(ASiteID, false)); }

void TPmSiteRequestMessenger::Withdraw(const IPtr<IPmSiteRequest>& ARequest, const TGUID& ASiteID) {
  const TSiteItemsPtr items = GetSiteItems(ASiteID, false);
  if (!items) return;
  // Searches from the end and stops at the first live match: a request queued twice loses its
  // later item and keeps the earlier one.
  for (Integer i = items->GetCount() - 1; i >= 0; --i) {
    TPmSiteRequestItem* item = items->GetItem(i);
    if (item->fDropped || item->fRequest.get() != ARequest.get()) continue;
    item->fDropped = true;
    break;
  }
  Purge(items);
}

void TPmSiteRequestMessenger::RemoveTarget(TObject* AObject) {
  if (!AObject) return;
  std::vector<TSiteItemsPtr> touched;
  for (Integer i = 0; i < fSites->GetCount(); ++i) {
    const TSiteItemsPtr items = fSites->GetDataValue(i);
    bool found = false;
    for (Integer j = 0; j < items->GetCount(); ++j) {
      TPmSiteRequestItem* item = items->GetItem(j);
      if (item->fObject != AObject) continue;
      item->fDropped = true;
      item->fObject = nullptr;
      found = true;
    }
    if (found) touched.push_back(items);
  }
  // Purging waits until the scan is over, because it can delete site entries and shift the
  // positions the loop above counts on.
  for (const TSiteItemsPtr& items : touched) Purge(items);
}

Integer TPmSiteRequestMessenger::ItemCount(const TGUID& ASiteID) {
  const TSiteItemsPtr items = GetSiteItems(ASiteID, false);
  if (!items) return 0;
  Integer count = 0;
  // Items marked during a pass may still be in the list, but no longer count as queued.
  for (Integer i = 0; i < items->GetCount(); ++i) count += items->GetItem(i)->fDropped ? 0 : 1;
  return count;
}

void InitializeSiteRequestMessanger() { SiteRequestMessenger = New<TPmSiteRequestMessenger>(); }

void FinalizeSiteRequestMessanger() {
  TPmSiteRequestMessenger* messenger = SiteRequestMessenger;
  // Cleared before the object is freed, so code run by its destruction finds no messenger rather
  // than a half-destroyed one.
  SiteRequestMessenger = nullptr;
  FreeObj(messenger);
}
