// The queue of site requests waiting to be handed to the objects that asked for them, per
// site: a docked roll's answer reaches its asker as a message dispatched on Proceed.
#pragma once

#include <vector>

#include "backend/iPellam.h"
#include "runtime/iGenericsCollections.h"

class TComponent;

class TPmSiteRequestItem : public TObject {
  PM_CLASS(TPmSiteRequestItem, TObject)
 public:
  TPmSiteRequestItem() = default;
  // Dispatches the request to the target through its message map; ADispatched tells
  // whether a handler consumed it (left Result 0), also when the handler raised.
  void DispatchMessage(bool& ADispatched);

  IPtr<IPmSiteRequest> fRequest;
  Cardinal fMsg = 0;
  TObject* fObject = nullptr;
  // The target is gone: the item is dropped without being handed over.
  bool fDropped = false;
};

using TPmSiteRequestItems = IPmList<TPmSiteRequestItem*>;

class TPmSiteRequestMessenger : public TObject {
  PM_CLASS(TPmSiteRequestMessenger, TObject)
 public:
  TPmSiteRequestMessenger();
  // Drops every queued item unhanded; freed by a handler, it ends the passes under way.
  ~TPmSiteRequestMessenger() override;

  // A component target is watched: when it is freed its items are dropped.
  void Add(const IPtr<IPmSiteRequest>& ARequest, const TGUID& ASiteID, Cardinal AMsg, TObject* AObject);
  // Hands the site's items over in the order they were added; a consumed item leaves the
  // queue. EAbort from a handler lets the pass go on and is raised again at its end; any
  // other exception stops the pass with the rest still queued.
  void Proceed(const TGUID& ASiteID);
  // Drops the site's items without handing them over; the requests keep their status.
  void Cancel(const TGUID& ASiteID);
  // Drops the last item of the site that holds ARequest, unhanded.
  void Withdraw(const IPtr<IPmSiteRequest>& ARequest, const TGUID& ASiteID);
  // Drops every item whose target is AObject, for every site, without handing it over.
  void RemoveTarget(TObject* AObject);

  Integer SiteCount() { return fSites->GetCount(); }
  // The items still queued for the site (0 when it has no entry).
  Integer ItemCount(const TGUID& ASiteID);

 private:
  using TSiteItemsPtr = IPtr<TPmSiteRequestItems>;
  TSiteItemsPtr GetSiteItems(const TGUID& ASiteID, bool ACreate);
  void RemoveSite(const TSiteItemsPtr& AItems);
  // Frees the dropped items of a list no pass is walking, and its entry once it is empty.
  void Purge(const TSiteItemsPtr& AItems);
  bool InPass(TPmSiteRequestItems* AItems) const;

  // A pass over one site's list, known while it runs; the messenger's end ends it.
  struct TPass {
    TPmSiteRequestItems* Items;
    bool Ended = false;
  };

  IPtr<IPmStrings<TSiteItemsPtr>> fSites;
  TComponent* fWatcher;
  std::vector<TPass*> fPasses;
};

// The process-wide messenger, from the unit's initialisation to its finalisation.
extern TPmSiteRequestMessenger* SiteRequestMessenger;

void InitializeSiteRequestMessanger();
void FinalizeSiteRequestMessanger();
