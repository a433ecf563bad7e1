/*
 * A list of rows with columns works in two modes. Plain items are stored objects; with OwnerData
 * only a count is stored, and one reused item is filled through OnData for the row asked for. The
 * view holds the selection as a row number, so inserting and deleting must shift it along with the
 * items' own indexes. Item changes end in ItemsChanged, which holds back while an update is open
 * and otherwise refreshes the rows. Handlers can run in the middle of these steps, so a view's
 * removed items are marked and handed to ReleaseLater instead of being freed on the spot.
 */
#include "sys/vcl/ctl/ComCtrlsListView.h"

#include <algorithm>

#include "sys/system/PropInfo.h"
#include "sys/vcl/ctl/Input.h"
#include "sys/vcl/style/Themes.h"

PM_CLASS_IMPL(TListColumn)
PM_CLASS_IMPL(TListColumns)
PM_CLASS_IMPL(TListItem)
PM_CLASS_IMPL(TListItems)
PM_CLASS_IMPL(TCustomListView)
PM_CLASS_IMPL(TListView)

namespace {
namespace listview {
constexpr Integer kCellPad = 4;

TTextFormat CellFormat(TAlignment alignment) {
  const TTextFormats side = alignment == taRightJustify ? tfRight : alignment == taCenter ? tfCenter : tfLeft;
  return TextFormat({tfSingleLine, tfVerticalCenter, tfEndEllipsis, tfNoPrefix, side});
}
}  // namespace listview
}  // namespace

// --- Columns ---

void TListColumn::SetCaption(const String& value) {
  fCaption = value;
  if (fView) fView->Invalidate();
}

void TListColumn::SetWidth(Integer value) {
  // Widths are never negative, as ColumnAt and ContentWidth add them up; unlike a caption, a width
  // also changes the scroll range.
  fWidth = std::max(0, value);
  if (fView) fView->ColumnsChanged();
}

void TListColumn::SetAlignment(TAlignment value) {
  fAlignment = value;
  if (fView) fView->Invalidate();
}

Integer TListColumn::Index() const {
  if (!fView) return -1;
  const auto& items = fView->fColumns->fItems;
  // Columns store no position, so it is searched by address and stays right after a Delete.
  const auto it = std::find(items.begin(), items.end(), this);
  return it == items.end() ? -1 : static_cast<Integer>(it - items.begin());
}

TListColumns::~TListColumns() { Clear(); }

TListColumn* TListColumns::Items(Integer index) const {
  if (index < 0 || index >= Count()) RaiseListIndexError(index);
  return fItems[static_cast<size_t>(index)];
}

TListColumn* TListColumns::Add() {
  auto* column = New<TListColumn>(fView);
  fItems.push_back(column);
  if (fView) fView->RowsChanged();  // the header may have come
  return column;
}

void TListColumns::Delete(Integer index) {
  TListColumn* column = Items(index);
  // Out of the list before it is freed, so a repaint cannot meet a dangling column.
  fItems.erase(fItems.begin() + index);
  FreeObj(column);
  if (fView) fView->RowsChanged();
}

void TListColumns::Clear() {
  for (TListColumn* c : fItems) FreeObj(c);
  fItems.clear();
  // The destructor comes through here too, when the view is already being torn down and must not
  // be asked to refresh.
  if (fView && !fView->fDestroying) fView->RowsChanged();
}

// --- Items ---

TListItem::TListItem(TListItems* owner) : fOwner(owner), fSubItems(New<TStringList>()) {}

TListItem::~TListItem() { FreeObj(fSubItems); }

TCustomListView* TListItem::ListView() const { return fOwner ? fOwner->Owner() : nullptr; }

void TListItem::SetCaption(const String& value) {
  fCaption = value;
  // OnData sets captions while the view paints; invalidating then would ask for paint after paint.
  if (TCustomListView* view = ListView(); view && !view->fOwnerData) view->Invalidate();
}

bool TListItem::Selected() const {
  const TCustomListView* view = ListView();
  return view && fIndex >= 0 && view->fItemIndex == fIndex;
}

void TListItem::SetSelected(bool value) {
  TCustomListView* view = ListView();
  if (!view || fDeleting) return;
  if (value)
    view->SetItemIndex(fIndex);
  else if (Selected())
    view->SetItemIndex(-1);
}

void TListItem::MakeVisible(bool partialOK) {
  (void)partialOK;
  if (TCustomListView* view = ListView(); view && fIndex >= 0 && !fDeleting) view->MakeRowVisible(fIndex);
}

TRect TListItem::DisplayRect() const {
  TCustomListView* view = ListView();
  return view && fIndex >= 0 ? view->RowRect(fIndex) : TRect{};
}

void TListItem::Delete() {
  // A second Delete from a handler finds fDeleting set and does nothing.
  if (fOwner && fIndex >= 0 && !fDeleting) fOwner->Delete(fIndex);
}

TListItems::TListItems(TCustomListView* owner) : fOwner(owner), fPassing(New<TListItem>(this)) {}

TListItems::~TListItems() {
  for (TListItem* item : fItems) FreeObj(item);
  FreeObj(fPassing);
}

Integer TListItems::Count() const {
  return fOwner && fOwner->fOwnerData ? fVirtualCount : static_cast<Integer>(fItems.size());
}

void TListItems::SetCount(Integer value) {
  if (!fOwner || !fOwner->fOwnerData) throw EInvalidOperation(u"Items.Count is set only with OwnerData");
  value = std::max(0, value);
  if (value == fVirtualCount) return;
  fVirtualCount = value;
  // A selection past the new end is dropped without OnSelectItem: row 50 does not survive a count
  // of 10.
  if (fOwner->fItemIndex >= value) fOwner->fItemIndex = -1;
  fOwner->ItemsChanged();
}

void TListItems::CheckPlain() const {
  if (fOwner && fOwner->fOwnerData) throw EInvalidOperation(u"The items of an OwnerData list view come from OnData");
}

// With OwnerData the same object comes back for every index, so its contents hold only until the
// next call; a caller must not keep two rows at once.
TListItem* TListItems::Item(Integer index) {
  if (index < 0 || index >= Count()) RaiseListIndexError(index);
  if (fOwner && fOwner->fOwnerData) {
    // A fresh fill each time: what the last row left behind must not show in this one.
    fPassing->fCaption.clear();
    fPassing->fSubItems->Clear();
    fPassing->fData = nullptr;
    fPassing->fImageIndex = -1;
    fPassing->fIndex = index;
    fOwner->OwnerDataFetch(fPassing);
    return fPassing;
  }
  return fItems[static_cast<size_t>(index)];
}

void TListItems::Renumber(size_t from) {
  // Keeps fIndex equal to the position in fItems; rows before the change are untouched.
  for (size_t i = from; i < fItems.size(); ++i) fItems[i]->fIndex = static_cast<Integer>(i);
}

TListItem* TListItems::Add() { return Insert(static_cast<Integer>(fItems.size())); }

TListItem* TListItems::Insert(Integer index) {
  CheckPlain();
  if (index < 0 || index > static_cast<Integer>(fItems.size())) RaiseListIndexError(index);
  auto* item = New<TListItem>(this);
  fItems.insert(fItems.begin() + index, item);
  Renumber(static_cast<size_t>(index));
  // The same item stays selected, so no event is due: with row 3 selected, an insert at 1 makes it
  // row 4.
  if (fOwner && fOwner->fItemIndex >= index) ++fOwner->fItemIndex;
  if (fOwner) fOwner->ItemsChanged();
  return item;
}

void TListItems::Delete(Integer index) {
  CheckPlain();
  if (index < 0 || index >= static_cast<Integer>(fItems.size())) RaiseListIndexError(index);
  TListItem* item = fItems[static_cast<size_t>(index)];
  // Marked and taken out first, so the handler that ItemRemoved may call sees a complete,
  // renumbered list. The item itself is left to ReleaseLater, since this call may come from an
  // event that still uses it.
  item->fDeleting = true;
  fItems.erase(fItems.begin() + index);
  Renumber(static_cast<size_t>(index));
  if (fOwner) {
    fOwner->ItemRemoved(index);
    fOwner->ReleaseLater(item);
  } else {
    FreeObj(item);
  }
}

void TListItems::Clear() {
  if (fOwner && fOwner->fOwnerData) {
    SetCount(0);
    return;
  }
  if (fItems.empty()) return;
  std::vector<TListItem*> gone;
  // The list is empty before any handler runs, so one that adds items in OnSelectItem adds to a
  // new list and loses nothing.
  gone.swap(fItems);
  for (TListItem* item : gone) item->fDeleting = true;
  const bool hadSelection = fOwner && fOwner->fItemIndex >= 0;
  if (fOwner) fOwner->fItemIndex = -1;
  if (fOwner) {
    TCustomRowView::TEventScope scope(fOwner);
    if (hadSelection && !fOwner->fDestroying) fOwner->DoSelectItem(nullptr, false);
    for (TListItem* item : gone) fOwner->ReleaseLater(item);
    fOwner->ItemsChanged();
  } else {
    for (TListItem* item : gone) FreeObj(item);
  }
}

void TListItems::BeginUpdate() { ++fUpdateCount; }

void TListItems::EndUpdate() {
  if (fUpdateCount == 0) return;
  if (--fUpdateCount == 0 && fOwner) fOwner->ItemsChanged();
}

// --- The view ---

TCustomListView::TCustomListView(TComponent* owner)
    : TCustomRowView(owner), fColumns(New<TListColumns>(this)), fItems(New<TListItems>(this)) {
  SetBounds(fLeft, fTop, 250, 150);
}

TCustomListView::~TCustomListView() {
  FreeObj(fItems);
  FreeObj(fColumns);
}

void TCustomListView::BeforeDestruction() {
  // Set before the inherited teardown, so clearing the columns or removing items after this
  // neither refreshes the view nor raises OnSelectItem.
  fDestroying = true;
  inherited::BeforeDestruction();
}

void TCustomListView::SetViewStyle(TViewStyle value) {
  if (fViewStyle == value) return;
  fViewStyle = value;
  RowsChanged();
}

void TCustomListView::SetOwnerData(bool value) {
  if (fOwnerData == value) return;
  // The columns stay; the plain items go either way.
  const std::vector<TListItem*> gone = std::exchange(fItems->fItems, {});
  TEventScope scope(this);
  for (TListItem* item : gone) {
    item->fDeleting = true;
    ReleaseLater(item);
  }
  fItems->fVirtualCount = 0;
  // The mode changes only after the stored items are out and the count is 0, and before the event,
  // so a handler already sees the new, empty mode.
  fOwnerData = value;
  const bool hadSelection = fItemIndex >= 0;
  fItemIndex = -1;
  if (hadSelection) DoSelectItem(nullptr, false);
  ItemsChanged();
}

void TCustomListView::SetRowSelect(bool value) {
  fRowSelect = value;
  Invalidate();
}

void TCustomListView::SetShowColumnHeaders(bool value) {
  if (fShowColumnHeaders == value) return;
  fShowColumnHeaders = value;
  RowsChanged();
}

void TCustomListView::SetSmallImages(TCustomImageList* value) {
  if (fSmallImages == value) return;
  // The view does not own the images; the notification lets it forget a list that is freed
  // elsewhere.
  if (fSmallImages) fSmallImages->RemoveFreeNotification(this);
  fSmallImages = value;
  if (fSmallImages) fSmallImages->FreeNotification(this);
  Invalidate();
}

void TCustomListView::Notification(TComponent* component, TOperation operation) {
  inherited::Notification(component, operation);
  if (operation == opRemove && component == fSmallImages) fSmallImages = nullptr;
}

Integer TCustomListView::RowCount() { return fItems ? fItems->Count() : 0; }

Integer TCustomListView::HeaderHeight() {
  // Zero means no header: MouseDown then takes no click for it and PaintHeader draws nothing.
  return fViewStyle == vsReport && fShowColumnHeaders && fColumns && fColumns->Count() > 0 ? fItemHeight + 4 : 0;
}

void TCustomListView::ItemsChanged() {
  if (fItems->fUpdateCount > 0 || fDestroying) return;
  RowsChanged();
}

void TCustomListView::ItemRemoved(Integer index) {
  TEventScope scope(this);
  // Comes after the item has left the list. With row 5 selected, removing 2 leaves 4 selected
  // without an event; removing 5 clears the selection and reports nullptr.
  if (fItemIndex == index) {
    fItemIndex = -1;
    if (!fDestroying) DoSelectItem(nullptr, false);
  } else if (fItemIndex > index) {
    --fItemIndex;
  }
  ItemsChanged();
}

TListItem* TCustomListView::Selected() { return fItemIndex >= 0 ? fItems->Item(fItemIndex) : nullptr; }

void TCustomListView::SetSelected(TListItem* item) {
  if (item && item->fOwner != fItems) return;
  SetItemIndex(item ? item->fIndex : -1);
}

void TCustomListView::SetItemIndex(Integer value) {
  if (value < -1 || value >= fItems->Count()) value = -1;
  if (value == fItemIndex || fDestroying) return;
  TEventScope scope(this);
  const Integer old = fItemIndex;
  fItemIndex = value;
  if (value >= 0) MakeRowVisible(value);
  Invalidate();
  // The old row is reported first, then the new one. The index is already changed, so a handler
  // that reads it gets the new row.
  if (old >= 0 && old < fItems->Count()) {
    TListItem* left = fItems->Item(old);
    if (!left->fDeleting) DoSelectItem(left, false);
  }
  // The first handler may have selected something else or shortened the list, and then this row is
  // no longer reported. With OwnerData it is fetched after the first event, as both rows share one
  // item object.
  if (fItemIndex == value && value >= 0 && value < fItems->Count()) DoSelectItem(fItems->Item(value), true);
}

void TCustomListView::DoSelectItem(TListItem* item, bool selected) {
  if (OnSelectItem) OnSelectItem(this, item, selected);
}

void TCustomListView::OwnerDataFetch(TListItem* item) {
  if (OnData) OnData(this, item);
}

void TCustomListView::ColClick(TListColumn* column) {
  if (OnColumnClick) OnColumnClick(this, column);
}

TListItem* TCustomListView::GetItemAt(Integer x, Integer y) {
  const Integer row = RowAt(y);
  if (row < 0) return nullptr;
  // Without RowSelect only the first column belongs to the item. The scroll offset turns the point
  // into a column position: x = 90 scrolled by 40 is 130, outside a first column 120 wide.
  if (!fRowSelect && fViewStyle == vsReport && fColumns->Count() > 0 && x + fScrollX >= fColumns->Items(0)->Width())
    return nullptr;
  return fItems->Item(row);
}

Integer TCustomListView::ContentWidth() {
  if (fViewStyle != vsReport) return 0;
  Integer width = 0;
  for (TListColumn* c : fColumns->fItems) width += c->fWidth;
  return width;
}

void TCustomListView::ColumnsChanged() {
  UpdateScrollBar();
  Invalidate();
}

TListColumn* TCustomListView::ColumnAt(Integer x) {
  // With widths 100 and 50 scrolled by 30, the first column covers -30 to 69 and the second 70 to
  // 119.
  Integer left = -fScrollX;
  for (TListColumn* c : fColumns->fItems) {
    if (x >= left && x < left + c->fWidth) return c;
    left += c->fWidth;
  }
  return nullptr;
}

void TCustomListView::KeyDown(Word& key, TShiftState shift) {
  inherited::KeyDown(key, shift);
  const Integer count = fItems->Count();
  if (key == 0 || count == 0) return;
  Integer target = fItemIndex;
  switch (key) {
    // From no selection, -1, Down gives row 0, and Up is sent there too.
    case VK_DOWN: target = fItemIndex + 1; break;
    case VK_UP: target = fItemIndex < 0 ? 0 : fItemIndex - 1; break;
    case VK_HOME: target = 0; break;
    case VK_END: target = count - 1; break;
    // A page keeps one row in common: from row 4 with 10 rows a page, 4 + 10 - 1 = 13. The clamp
    // at the end brings overshoots back to the first or last row.
    case VK_NEXT: target = std::max(fItemIndex, 0) + PageRows() - 1; break;
    case VK_PRIOR: target = fItemIndex - PageRows() + 1; break;
    case VK_LEFT:
    case VK_RIGHT: {  // the columns sideways
      const Integer step = key == VK_LEFT ? -16 : 16;
      key = 0;
      SetScrollX(ScrollX() + step);
      return;
    }
    default: return;
  }
  key = 0;
  SetItemIndex(std::clamp(target, 0, count - 1));
}

void TCustomListView::MouseDown(TMouseButton button, TShiftState shift, Integer x, Integer y) {
  if (button == mbLeft && CanFocus() && !Focused()) SetFocus();
  inherited::MouseDown(button, shift, x, y);
  // Focus and mouse handlers have run by now and may have begun to destroy the view.
  if (button != mbLeft || fDestroying) return;
  TEventScope scope(this);
  if (y < HeaderHeight()) {
    if (TListColumn* column = ColumnAt(x)) ColClick(column);
    return;
  }
  const Integer row = RowAt(y);
  if (row < 0) return;
  if (!fRowSelect && fViewStyle == vsReport && fColumns->Count() > 0 && x + fScrollX >= fColumns->Items(0)->Width()) return;
  SetItemIndex(row);
}

void TCustomListView::PaintHeader(TCanvas* canvas) {
  const Integer height = HeaderHeight();
  if (height == 0) return;
  TCustomStyleServices* services = StyleServices();
  Integer left = -fScrollX;
  const Integer width = ClientWidth();
  // Draws one header part, with the style services when they can and else as a raised edge; a null
  // caption leaves the text out.
  auto section = [&](const TRect& r, const String* caption, TAlignment alignment) {
    const bool styled =
        services && services->DrawElement(canvas->Handle(), services->GetElementDetails(thHeaderItemNormal), r);
    if (!styled) {
      canvas->Brush()->SetColor(clBtnFace);
      canvas->FillRect(r);
      TRect edge = r;
      DrawEdge(canvas->Handle(), edge, EDGE_RAISED, BF_RECT);
    }
    if (!caption) return;
    TRect text{r.Left + listview::kCellPad, r.Top, r.Right - listview::kCellPad, r.Bottom};
    String s = *caption;
    canvas->Font()->Assign(Font());
    canvas->Brush()->SetStyle(bsClear);
    canvas->TextRect(text, s, listview::CellFormat(alignment));
    canvas->Brush()->SetStyle(bsSolid);
  };
  for (TListColumn* c : fColumns->fItems) {
    section(Rect(left, 0, left + c->fWidth, height), &c->fCaption, c->fAlignment);
    left += c->fWidth;
  }
  // The space right of the last column gets an empty part, so the header reaches the edge.
  if (left < width) section(Rect(left, 0, width, height), nullptr, taLeftJustify);
}

void TCustomListView::PaintRow(TCanvas* canvas, Integer row) {
  TListItem* item = fItems->Item(row);  // OnData fills it with OwnerData
  if (item->fDeleting) return;
  const TRect rowRect = RowRect(row);
  const bool selected = row == fItemIndex;
  TCustomDrawState state = 0;
  if (selected) state |= cdsSelected | (Focused() ? cdsFocused : 0);
  if (!Enabled()) state |= cdsDisabled;
  TColor back = fColor, text = Enabled() ? Font()->Color() : clGrayText;
  const bool showSelected = selected && SelectionColors(back, text);
  if (!showSelected) back = fColor;
  auto prepare = [&](bool highlighted) {
    canvas->Font()->Assign(Font());
    canvas->Font()->SetColor(highlighted ? text : Enabled() ? Font()->Color() : clGrayText);
    canvas->Brush()->SetStyle(bsSolid);
    canvas->Brush()->SetColor(highlighted ? back : fColor);
  };
  prepare(showSelected);
  bool defaultDraw = true;
  if (OnCustomDrawItem) OnCustomDrawItem(this, item, state, defaultDraw);
  // A handler that drew the row itself ends it here, without cells or focus mark.
  if (!defaultDraw || item->fDeleting) return;
  // The handler speaks through the canvas: its text colour is used for the first cell, and the
  // later cells start from the row's own colours again.
  const TColor itemBack = canvas->Brush()->Color(), itemText = canvas->Font()->Color();
  // Without columns (or outside the report style) the caption takes the row.
  std::vector<std::pair<Integer, Integer>> cells;  // left, width
  // In report style this ends at the right edge of the last column, where the focus mark of a
  // fully selected row ends too.
  Integer left = -fScrollX;
  if (fViewStyle == vsReport && fColumns->Count() > 0)
    for (TListColumn* c : fColumns->fItems) cells.emplace_back(left, c->fWidth), left += c->fWidth;
  else
    cells.emplace_back(0, rowRect.Width());
  for (size_t i = 0; i < cells.size(); ++i) {
    const TRect cell = Rect(cells[i].first, rowRect.Top, cells[i].first + cells[i].second, rowRect.Bottom);
    const bool highlighted = showSelected && (fRowSelect || i == 0);
    if (i == 0) {
      canvas->Brush()->SetColor(highlighted ? itemBack : fColor);
      canvas->Font()->SetColor(itemText);
    } else {
      prepare(highlighted);
      bool subDefault = true;
      if (OnCustomDrawSubItem) OnCustomDrawSubItem(this, item, static_cast<Integer>(i), state, subDefault);
      if (item->fDeleting) return;
      if (!subDefault) continue;
    }
    canvas->FillRect(cell);
    TRect textRect{cell.Left + listview::kCellPad, cell.Top, cell.Right - listview::kCellPad, cell.Bottom};
    if (i == 0 && fSmallImages) {
      if (item->fImageIndex >= 0 && item->fImageIndex < fSmallImages->Count())
        fSmallImages->Draw(canvas, textRect.Left, cell.Top + (fItemHeight - fSmallImages->Height()) / 2,
                           item->fImageIndex, Enabled());
      // The caption moves over even for an item without an image, so captions line up: 18 pixels
      // for images 16 wide.
      textRect.Left += fSmallImages->Width() + 2;
    }
    // Column 0 is the caption, so column 1 shows sub-item 0; a missing sub-item leaves the cell
    // empty.
    String s = i == 0 ? item->fCaption
                      : static_cast<Integer>(i) - 1 < item->fSubItems->Count()
                            ? item->fSubItems->Strings(static_cast<Integer>(i) - 1)
                            : String();
    // Handlers can remove columns while the row paints, and the plain styles may have none, so the
    // index is checked again.
    const TAlignment alignment = i < fColumns->fItems.size() ? fColumns->fItems[i]->fAlignment : taLeftJustify;
    canvas->Brush()->SetStyle(bsClear);
    canvas->TextRect(textRect, s, listview::CellFormat(i == 0 ? taLeftJustify : alignment));
    canvas->Brush()->SetStyle(bsSolid);
  }
  if (selected && Focused()) {
    const Integer right = fRowSelect ? left : cells.front().first + cells.front().second;
    canvas->DrawFocusRect(Rect(cells.front().first, rowRect.Top, right, rowRect.Bottom));
  }
}

void TCustomListView::Paint() {
  TCanvas* canvas = Canvas();
  const TRect client = GetClientRect();
  TEventScope scope(this);
  canvas->Brush()->SetStyle(bsSolid);
  canvas->Brush()->SetColor(fColor);
  canvas->FillRect(Rect(0, HeaderHeight(), client.Right, client.Bottom));
  // Only the rows shown are asked for (OnData).
  const Integer last = std::min(fItems->Count(), fTopRow + PageRows() + 1);
  // One row beyond the page covers a row cut off at the bottom. The count is read again each time,
  // as a handler may shorten the list during painting.
  for (Integer row = fTopRow; row < last && row < fItems->Count(); ++row) PaintRow(canvas, row);
  // Focused with no item chosen, or none at all: the mark at the first row's place.
  if (Focused() && (fItemIndex < 0 || fItemIndex >= fItems->Count())) canvas->DrawFocusRect(RowRect(fTopRow));
  // Drawn after the rows, so the header lies over anything a row handler painted there.
  PaintHeader(canvas);
}

void InitializeComCtrlsListView() {
  using P = TCustomListView;
  RegisterPublishedProperties(P::StaticClass(), {PublishedProperty<P>(u"ReadOnly", &P::ReadOnly, &P::SetReadOnly),
                                                 PublishedProperty<P>(u"RowSelect", &P::RowSelect, &P::SetRowSelect),
                                                 PublishedProperty<P>(u"OwnerData", &P::OwnerData, &P::SetOwnerData)});
  RegisterComponentClass<TListView>();
}

void FinalizeComCtrlsListView() {
  UnregisterPublishedProperties(TCustomListView::StaticClass());
  UnregisterComponentFactory(TListView::StaticClass());
  for (TClass c : {TListColumn::StaticClass(), TListColumns::StaticClass(), TListItem::StaticClass(),
                   TListItems::StaticClass(), TCustomListView::StaticClass(), TListView::StaticClass()})
    UnRegisterClass(c);
}
