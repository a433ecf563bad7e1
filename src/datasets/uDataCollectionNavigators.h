// The cursor over a data collection: the current index, the current item as the bookmark, and
// whether the navigator stands on an item, before the first, after the last, or on an item that
// left the collection. It follows the collection's changes through a link.
//
// Who frees what: the navigator holds a counted reference to its collection and registers a
// link with it; it unregisters the link before it lets the collection go (on SetCollection and
// in its destructor). The bookmark item is not held: the collection may free it at any time, so
// the navigator keeps the item's registered handle beside the pointer and follows the pointer
// only while the handle still names that item (a freed item's handle is never reused).
#pragma once

#include "businessobjects/uDataCol.h"

enum TPmNavigatorStatus : uint8_t { nsBrowse, nsBOF, nsEOF, nsDeleted };

struct IPmDataCollectionNavigator : IInterface {
  static constexpr TGUID IID = "{D60A913E-50B7-4F25-89C5-F4942A29BBCD}"_guid;
  virtual bool InternalFirstGotoID(Integer& fRecno, const String& fIDForOpen) = 0;
  virtual void SetPositionToID(Integer& fRecno, const String& AID) = 0;
  virtual void SetChanged(const String& AId) = 0;
  virtual void Refresh() = 0;
  virtual void Resync() = 0;
  virtual void MoveFirst() = 0;
  virtual void MovePrev() = 0;
  virtual void MoveNext() = 0;
  virtual void MoveLast() = 0;
  virtual void Move(Integer Rows) = 0;
  virtual void MoveFirstBeforeClose() = 0;
  virtual void MoveToNavigatorCountIncOne() = 0;
  virtual void FindInSort(const String& ASortValue) = 0;
  virtual bool IsEmpty() = 0;
  virtual bool IsBOF() = 0;
  virtual bool IsEOF() = 0;
  virtual void GotoBookmark(const TBookmark& ABookmark, Integer& fRecNo) = 0;
  virtual IPtr<IPmCustomDataCollection> GetCollection() = 0;
  virtual void SetCollection(const IPtr<IPmCustomDataCollection>& Value) = 0;
  virtual Integer GetCurrent() = 0;
  virtual void SetCurrent(Integer Value) = 0;
  virtual TPmDataItem* GetBookmark() = 0;
  virtual void SetBookmark(TPmDataItem* Value) = 0;
  virtual TPmDataItem* GetCurrentItem() = 0;
  virtual Integer GetCount() = 0;
  virtual TPmNavigatorStatus GetStatus() = 0;
  virtual TBookmark GetBookmarkBytes() = 0;
  // The same bytes written to `AData` (BookmarkSize bytes, zeros past the handle's own);
  // false without a bookmark item. Spares the row fetch an array per row.
  virtual bool CopyBookmarkBytes(Byte* AData, Integer ASize) = 0;
  // The same, called straight after a move (MoveNext, MovePrev, Move): the item that move
  // stepped onto is known alive, so its handle is copied without asking the registry again.
  virtual bool CopyMovedBookmarkBytes(Byte* AData, Integer ASize) = 0;
  virtual void SetBookmarkBytes(const TBookmark& Value) = 0;
  virtual TNotifyEvent GetOnSynchronize() = 0;
  virtual void SetOnSynchronize(const TNotifyEvent& Value) = 0;
  virtual void MoveToBOF() = 0;
  virtual void MoveToEOF() = 0;
  virtual void MovePrevAndGetResult(TGetResult& Result) = 0;
  virtual void ClearBookmark() = 0;
};

class TPmNavigator : public TPmInterfacedObject {
  PM_CLASS(TPmNavigator, TPmInterfacedObject)
 public:
  virtual void SetCollection(const IPtr<IPmCustomDataCollection>& Value) = 0;
  virtual void Synchronize(TObject* Sender) = 0;
  TPmNavigatorStatus GetStatus() const { return fStatus; }

 protected:
  void SetStatus(TPmNavigatorStatus S);
  // PmError 3403 without a collection.
  void CheckConnected() const;

  TPmNavigatorStatus fStatus = nsBrowse;
  bool fStatusChanged = false;
  IPtr<IPmCustomDataCollection> fCollection;
  TNotifyEvent fOnSynchronize;
};

class TPmDataCollectionNavigator : public TImplements<TPmNavigator, IPmDataCollectionNavigator> {
  PM_CLASS(TPmDataCollectionNavigator, TImplements<TPmNavigator, IPmDataCollectionNavigator>)
 public:
  TPmDataCollectionNavigator() = default;
  ~TPmDataCollectionNavigator() override;

  void SetCollection(const IPtr<IPmCustomDataCollection>& Value) override;
  void Synchronize(TObject* Sender) override;

  // Every operation without a collection raises 3403.
  bool InternalFirstGotoID(Integer& fRecno, const String& fIDForOpen) override;
  void SetPositionToID(Integer& fRecno, const String& AID) override;
  // Selects the item with that object ID, whatever the sort key.
  void SetChanged(const String& AId) override;
  void Refresh() override;
  void Resync() override;
  void MoveFirst() override;
  void MovePrev() override { Move(-1); }
  void MoveNext() override { Move(1); }
  void MoveLast() override;
  void Move(Integer Rows) override;
  void MoveFirstBeforeClose() override;
  void MoveToNavigatorCountIncOne() override { Move(GetCount() + 1); }
  void FindInSort(const String& ASortValue) override;
  bool IsEmpty() override;
  bool IsBOF() override { return fStatus == nsBOF || IsEmpty(); }
  bool IsEOF() override { return fStatus == nsEOF || IsEmpty(); }
  void GotoBookmark(const TBookmark& ABookmark, Integer& fRecNo) override;
  IPtr<IPmCustomDataCollection> GetCollection() override { return fCollection; }
  Integer GetCurrent() override { return fCurrent; }
  void SetCurrent(Integer Value) override;
  // Nil once the item was freed.
  TPmDataItem* GetBookmark() override;
  void SetBookmark(TPmDataItem* Value) override;
  TPmDataItem* GetCurrentItem() override;
  Integer GetCount() override;
  TPmNavigatorStatus GetStatus() override { return fStatus; }
  // Empty without a bookmark item.
  TBookmark GetBookmarkBytes() override;
  bool CopyBookmarkBytes(Byte* AData, Integer ASize) override;
  bool CopyMovedBookmarkBytes(Byte* AData, Integer ASize) override;
  void SetBookmarkBytes(const TBookmark& Value) override;
  TNotifyEvent GetOnSynchronize() override { return fOnSynchronize; }
  void SetOnSynchronize(const TNotifyEvent& Value) override { fOnSynchronize = Value; }
  void MoveToBOF() override;
  void MoveToEOF() override;
  void MovePrevAndGetResult(TGetResult& Result) override;
  void ClearBookmark() override {}

 protected:
  virtual void DoMove(Integer Rows);
  virtual void DoRefresh();
  virtual void DoResync();

 private:
  void CollectionChanged(TObject* Sender);
  TNotifyEvent Link() { return TNotifyEvent(this, &TPmDataCollectionNavigator::CollectionChanged); }
  void Keep(TPmDataItem* AItem);
  TBookmark HandleBytes() const;
  Integer IndexOfID(const String& AID);

  Integer fCurrent = 0;
  TPmDataItem* fBookmark = nullptr;  // not held; valid while fBookmarkHandle names it
  uint64_t fBookmarkHandle = 0;
  // The collection's prefetch, asked for on every step: looked up once per collection.
  IPtr<IPmDataCollection> fPrefetcher;
  bool fIsClosing = false;
  bool fMoveKept = false;  // the last Move ended on an item it kept
};
