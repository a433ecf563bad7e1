// The list view in report style: columns under a header the style draws, rows of a caption and
// sub-items, one selected row. With OwnerData the view holds no items: Items.Count says how
// many rows there are and OnData fills one passing item for each row it paints or hands out,
// so only the rows shown are asked for. Switching OwnerData keeps the columns and drops the
// plain items.
#pragma once

#include <vector>

#include "sys/system/StringList.h"
#include "sys/vcl/ctl/ComCtrlsViews.h"

class TCustomListView;
class TListItems;

enum TViewStyle { vsIcon, vsSmallIcon, vsList, vsReport };

class TListColumn : public TPersistent {
  PM_CLASS(TListColumn, TPersistent)
 public:
  explicit TListColumn(TCustomListView* view = nullptr) : fView(view) {}
  const String& Caption() const { return fCaption; }
  void SetCaption(const String& value);
  Integer Width() const { return fWidth; }
  void SetWidth(Integer value);
  Integer Tag() const { return fTag; }
  void SetTag(Integer value) { fTag = value; }
  TAlignment Alignment() const { return fAlignment; }
  void SetAlignment(TAlignment value);
  Integer Index() const;

 private:
  friend class TListColumns;
  friend class TCustomListView;
  TCustomListView* fView;
  String fCaption;
  Integer fWidth = 50, fTag = 0;
  TAlignment fAlignment = taLeftJustify;
};

class TListColumns : public TPersistent {
  PM_CLASS(TListColumns, TPersistent)
 public:
  explicit TListColumns(TCustomListView* view = nullptr) : fView(view) {}
  ~TListColumns() override;
  Integer Count() const { return static_cast<Integer>(fItems.size()); }
  // Raises EListError outside the columns.
  TListColumn* Items(Integer index) const;
  TListColumn* Add();
  void Delete(Integer index);
  void Clear();

 private:
  friend class TListColumn;
  friend class TCustomListView;
  TCustomListView* fView;
  std::vector<TListColumn*> fItems;
};

class TListItem : public TPersistent {
  PM_CLASS(TListItem, TPersistent)
 public:
  explicit TListItem(TListItems* owner = nullptr);
  ~TListItem() override;
  TListItems* Owner() const { return fOwner; }
  TCustomListView* ListView() const;
  const String& Caption() const { return fCaption; }
  void SetCaption(const String& value);
  TStringList* SubItems() const { return fSubItems; }
  void* Data() const { return fData; }
  void SetData(void* value) { fData = value; }
  Integer ImageIndex() const { return fImageIndex; }
  void SetImageIndex(Integer value) { fImageIndex = value; }
  // The row (with OwnerData, the row the passing item was last filled for).
  Integer Index() const { return fIndex; }
  bool Selected() const;
  void SetSelected(bool value);
  void MakeVisible(bool partialOK);
  TRect DisplayRect() const;
  bool Deleting() const { return fDeleting; }
  void Delete();

 private:
  friend class TListItems;
  friend class TCustomListView;
  TListItems* fOwner;
  String fCaption;
  TStringList* fSubItems;
  void* fData = nullptr;
  Integer fImageIndex = -1, fIndex = -1;
  bool fDeleting = false;
};

class TListItems : public TPersistent {
  PM_CLASS(TListItems, TPersistent)
 public:
  explicit TListItems(TCustomListView* owner = nullptr);
  ~TListItems() override;
  TCustomListView* Owner() const { return fOwner; }
  Integer Count() const;
  // With OwnerData the number of rows; without it raises EInvalidOperation.
  void SetCount(Integer value);
  // Raises EListError outside the rows. With OwnerData the passing item, filled by OnData.
  TListItem* Item(Integer index);
  // Raise EInvalidOperation with OwnerData.
  TListItem* Add();
  TListItem* Insert(Integer index);
  void Delete(Integer index);
  void Clear();
  void BeginUpdate();
  void EndUpdate();

 private:
  friend class TListItem;
  friend class TCustomListView;
  void Renumber(size_t from);
  void CheckPlain() const;
  TCustomListView* fOwner;
  std::vector<TListItem*> fItems;
  TListItem* fPassing;  // OwnerData's one item
  Integer fVirtualCount = 0, fUpdateCount = 0;
};

using TLVColumnClickEvent = TMethodPtr<void(TObject*, TListColumn*)>;
using TLVOwnerDataEvent = TMethodPtr<void(TObject*, TListItem*)>;
using TLVSelectItemEvent = TMethodPtr<void(TObject*, TListItem*, bool)>;
using TLVCustomDrawItemEvent = TMethodPtr<void(TCustomListView*, TListItem*, TCustomDrawState, bool&)>;
// (sender, item, sub-item: 1 for the first sub-item, state, defaultDraw)
using TLVCustomDrawSubItemEvent = TMethodPtr<void(TCustomListView*, TListItem*, Integer, TCustomDrawState, bool&)>;

class TCustomListView : public TCustomRowView {
  PM_CLASS(TCustomListView, TCustomRowView)
 public:
  explicit TCustomListView(TComponent* owner = nullptr);
  ~TCustomListView() override;
  void BeforeDestruction() override;
  TListColumns* Columns() const { return fColumns; }
  TListItems* Items() const { return fItems; }
  TViewStyle ViewStyle() const { return fViewStyle; }
  void SetViewStyle(TViewStyle value);
  bool OwnerData() const { return fOwnerData; }
  void SetOwnerData(bool value);
  bool RowSelect() const { return fRowSelect; }
  void SetRowSelect(bool value);
  bool ShowColumnHeaders() const { return fShowColumnHeaders; }
  void SetShowColumnHeaders(bool value);
  // -1 for none; OnSelectItem tells the row left and the row taken.
  Integer ItemIndex() const { return fItemIndex; }
  void SetItemIndex(Integer value);
  // The selected row's item (with OwnerData filled by OnData), null for none.
  TListItem* Selected();
  void SetSelected(TListItem* item);
  TCustomImageList* SmallImages() const { return fSmallImages; }
  void SetSmallImages(TCustomImageList* value);
  TListItem* GetItemAt(Integer x, Integer y);
  // The column whose header holds x (client coordinates), null past the last.
  TListColumn* ColumnAt(Integer x);
  // After columns were added, removed or resized.
  void ColumnsChanged();
  Integer HeaderHeight() override;
  Integer ContentWidth() override;

  TLVColumnClickEvent OnColumnClick;
  TLVOwnerDataEvent OnData;
  TLVSelectItemEvent OnSelectItem;
  TLVCustomDrawItemEvent OnCustomDrawItem;
  TLVCustomDrawSubItemEvent OnCustomDrawSubItem;

 protected:
  Integer RowCount() override;
  void Paint() override;
  void KeyDown(Word& key, TShiftState shift) override;
  void MouseDown(TMouseButton button, TShiftState shift, Integer x, Integer y) override;
  void Notification(TComponent* component, TOperation operation) override;
  virtual void ColClick(TListColumn* column);
  virtual void DoSelectItem(TListItem* item, bool selected);
  // OnData for the passing item at the row.
  virtual void OwnerDataFetch(TListItem* item);

 private:
  friend class TListItems;
  friend class TListItem;
  friend class TListColumn;
  friend class TListColumns;
  void ItemsChanged();
  void ItemRemoved(Integer index);
  void PaintHeader(TCanvas* canvas);
  void PaintRow(TCanvas* canvas, Integer row);
  TListColumns* fColumns;
  TListItems* fItems;
  TCustomImageList* fSmallImages = nullptr;
  TViewStyle fViewStyle = vsIcon;
  Integer fItemIndex = -1;
  bool fOwnerData = false, fRowSelect = false, fShowColumnHeaders = true, fDestroying = false;
};

class TListView : public TCustomListView {
  PM_CLASS(TListView, TCustomListView)
 public:
  using TCustomListView::TCustomListView;
};

void InitializeComCtrlsListView();
void FinalizeComCtrlsListView();
