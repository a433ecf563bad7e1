/*
 * Keeps a tree of nodes under one hidden root and shows the reachable ones as a flat list of rows
 * that can be painted, clicked and walked with the keys. Changes to the structure go from the node
 * to its collection and on to the control, which drops its cached rows and rebuilds them at the
 * next request. Expanding, selecting and deleting run through the control, because each may call
 * handlers that change the tree again. Such code therefore holds an event scope, walks copies of
 * child lists and tests the deleting mark after a handler returns.
 */
#include "sys/vcl/ctl/ComCtrlsTreeView.h"

#include <algorithm>

#include "sys/system/MessageMap.h"
#include "sys/system/PropInfo.h"
#include "sys/system/ScopeExit.h"
#include "sys/vcl/ctl/Input.h"
#include "sys/vcl/gfx/Pictures.h"
#include "sys/vcl/gfx/TextMeasure.h"

PM_CLASS_IMPL(TTreeNode)
PM_CLASS_IMPL(TTreeNodes)
PM_CLASS_IMPL(TCustomTreeView)
PM_CLASS_IMPL(TTreeView)

namespace {
namespace treeview {
// Pixel sizes: the side of the square expand button, the space on each side of the text, and the
// gap between image and text. Painting, DisplayRect and the drag picture share them, so that their
// positions agree.
constexpr Integer kButtonSize = 9, kTextPad = 2, kImageGap = 1;

// A node counts as being under itself. The walk uses Parent(), which hides the root, so asking
// about the hidden root gives false.
bool IsUnder(const TTreeNode* node, const TTreeNode* ancestor) {
  for (const TTreeNode* p = node; p; p = p->Parent())
    if (p == ancestor) return true;
  return false;
}

// Counts a subtree's nodes (itself included).
Integer SubtreeSize(const TTreeNode* node) {
  // Starts at 1 for the node itself: a node with two leaf children gives 1 + 1 + 1 = 3. It reads
  // the child lists, so callers need the count before the node is freed.
  Integer n = 1;
  for (Integer i = 0; i < node->Count(); ++i) n += SubtreeSize(node->Item(i));
  return n;
}
}  // namespace treeview
}  // namespace

// --- TTreeNode ---

TTreeNode::~TTreeNode() {
  // Freeing a node frees its whole subtree by recursion. The node does not take itself out of its
  // parent's list, so whoever frees it must erase it there first.
  for (TTreeNode* child : fChildren) FreeObj(child);
}

// Null for a node without a collection, or whose collection has no control. The setters still
// store their values then, but there is nothing to repaint.
TCustomTreeView* TTreeNode::TreeView() const { return fOwner ? fOwner->Owner() : nullptr; }

void TTreeNode::SetText(const String& value) {
  if (fText == value) return;
  fText = value;
  if (TCustomTreeView* tree = TreeView()) tree->NodeInvalidate(this);
}

void TTreeNode::SetImageIndex(Integer value) {
  fImageIndex = value;
  if (TCustomTreeView* tree = TreeView()) tree->NodeInvalidate(this);
}

void TTreeNode::SetSelectedIndex(Integer value) {
  fSelectedIndex = value;
  if (TCustomTreeView* tree = TreeView()) tree->NodeInvalidate(this);
}

// Counts the links up to the hidden root, starting at -1 so that the root does not count. A
// top-level node has one link and gives 0, its child gives 1, and the root itself gives -1.
Integer TTreeNode::Level() const {
  Integer level = -1;
  for (const TTreeNode* p = fParent; p; p = p->fParent) ++level;
  return level;
}

// The hidden root is the one parent in a tree that has no parent of its own, so a node directly
// below it reports null instead of exposing the root.
TTreeNode* TTreeNode::Parent() const { return fParent && fParent->fParent ? fParent : nullptr; }

void TTreeNode::SetHasChildren(bool value) {
  if (fHasChildren == value) return;
  fHasChildren = value;
  if (TCustomTreeView* tree = TreeView()) tree->NodeInvalidate(this);
}

TTreeNode* TTreeNode::Item(Integer index) const {
  if (index < 0 || index >= Count()) RaiseListIndexError(index);
  return fChildren[static_cast<size_t>(index)];
}

// Searches the parent's list, so the cost grows with the number of siblings. The hidden root,
// which has no parent, gives -1.
Integer TTreeNode::Index() const {
  if (!fParent) return -1;
  const auto& siblings = fParent->fChildren;
  return static_cast<Integer>(std::find(siblings.begin(), siblings.end(), this) - siblings.begin());
}

// Walks the tree from the first node until it meets this one, so calling it for each node in a
// loop gets slow on large trees.
Integer TTreeNode::AbsoluteIndex() const {
  Integer index = 0;
  for (const TTreeNode* n = fOwner->GetFirstNode(); n; n = n->GetNext(), ++index)
    if (n == this) return index;
  return -1;
}

TTreeNode* TTreeNode::GetNextSibling() const {
  if (!fParent) return nullptr;
  const Integer i = Index() + 1;
  return i < fParent->Count() ? fParent->fChildren[static_cast<size_t>(i)] : nullptr;
}

TTreeNode* TTreeNode::GetPrevSibling() const {
  if (!fParent) return nullptr;
  const Integer i = Index() - 1;
  return i >= 0 ? fParent->fChildren[static_cast<size_t>(i)] : nullptr;
}

// With A holding A1 and A2, followed by B, the order is A, A1, A2, B. A2 has neither child nor
// next sibling, so the loop climbs to A and takes its sibling B. The climb ends at the hidden
// root, which gives null.
TTreeNode* TTreeNode::GetNext() const {
  if (!fChildren.empty()) return fChildren.front();
  for (const TTreeNode* n = this; n && n->fParent; n = n->fParent)
    if (TTreeNode* next = n->GetNextSibling()) return next;
  return nullptr;
}

// Same walk as GetNext, except that the children of a collapsed node are skipped. Rows() builds
// the row list from it.
TTreeNode* TTreeNode::GetNextVisible() const {
  if (fExpanded && !fChildren.empty()) return fChildren.front();
  for (const TTreeNode* n = this; n && n->fParent; n = n->fParent)
    if (TTreeNode* next = n->GetNextSibling()) return next;
  return nullptr;
}

// The row above is the previous sibling's deepest last node that is showing, or the parent when
// there is no previous sibling. With A expanded over A1 and A2, the node before B is A2; with A
// collapsed it is A.
TTreeNode* TTreeNode::GetPrevVisible() const {
  TTreeNode* prev = GetPrevSibling();
  if (!prev) return Parent();
  while (prev->fExpanded && !prev->fChildren.empty()) prev = prev->fChildren.back();
  return prev;
}

// A node outside a control has no events to ask, so its flag is simply set.
void TTreeNode::SetExpanded(bool value) {
  if (TCustomTreeView* tree = TreeView())
    tree->DoExpand(this, value);
  else
    fExpanded = value;
}

void TTreeNode::Expand(bool recurse) {
  TCustomTreeView* tree = TreeView();
  if (!tree) return;
  // While the scope lives, nodes deleted by handlers are unlinked but not freed, so this node and
  // the copied children can still be tested for the deleting mark.
  TCustomTreeView::TEventScope scope(tree);
  tree->DoExpand(this, true);
  if (!recurse || fDeleting) return;
  const std::vector<TTreeNode*> children = fChildren;  // the events may delete some
  for (TTreeNode* child : children)
    if (!child->fDeleting) child->Expand(true);
}

void TTreeNode::Collapse(bool recurse) {
  TCustomTreeView* tree = TreeView();
  if (!tree) return;
  TCustomTreeView::TEventScope scope(tree);
  // Children collapse before their parent. A selection deep inside therefore moves up one level at
  // a time, as each DoExpand hands it to the node being collapsed.
  if (recurse) {
    const std::vector<TTreeNode*> children = fChildren;
    for (TTreeNode* child : children)
      if (!child->fDeleting) child->Collapse(true);
  }
  if (!fDeleting) tree->DoExpand(this, false);
}

bool TTreeNode::Selected() const {
  const TCustomTreeView* tree = TreeView();
  return tree && tree->fSelected == this;
}

// Passing false clears the selection only when this node holds it, so a different selected node is
// left alone.
void TTreeNode::SetSelected(bool value) {
  TCustomTreeView* tree = TreeView();
  if (!tree) return;
  if (value)
    tree->SetSelected(this);
  else if (Selected())
    tree->SetSelected(nullptr);
}

// Says whether the node has a row, not whether that row is scrolled into view. The loop stops
// before the hidden root, so a top-level node passes without any check.
bool TTreeNode::IsVisible() const {
  if (fDeleting || !fParent) return false;
  for (const TTreeNode* p = fParent; p->fParent; p = p->fParent)
    if (!p->fExpanded) return false;
  return true;
}

void TTreeNode::MakeVisible() {
  TCustomTreeView* tree = TreeView();
  if (!tree || fDeleting) return;
  TCustomTreeView::TEventScope scope(tree);
  // Parents are collected from the bottom up and expanded from the top down. If one of them
  // refuses, the method gives up, as the node cannot get a row while an ancestor stays closed.
  std::vector<TTreeNode*> chain;
  for (TTreeNode* p = Parent(); p; p = p->Parent()) chain.push_back(p);
  for (auto it = chain.rbegin(); it != chain.rend(); ++it)
    if (!(*it)->fDeleting && !tree->DoExpand(*it, true)) return;
  if (!fDeleting && IsVisible()) tree->MakeRowVisible(tree->RowOf(this));
}

TRect TTreeNode::DisplayRect(bool textOnly) const {
  TCustomTreeView* tree = TreeView();
  if (!tree || !IsVisible()) return TRect{};
  TRect r = tree->RowRect(tree->RowOf(this));
  if (!textOnly) return r;
  // The text starts after the button column and, with an image list, after the image. At the
  // default indent of 19, a top-level node with the root level shown, no images and text 40 wide
  // gets left 19 and width 40 + 2 * 2 = 44, so right is 63.
  Integer left = tree->LevelLeft(this) + tree->fIndent - tree->HorzScrollPos();
  if (tree->fImages) left += tree->fImages->Width() + treeview::kImageGap;
  const Integer width = TextMeasurer()->TextWidth(tree->Font()->LogFont(), fText) + 2 * treeview::kTextPad;
  return Rect(left, r.Top, left + width, r.Bottom);
}

void TTreeNode::Delete() {
  if (fOwner) fOwner->Delete(this);
}

void TTreeNode::DeleteChildren() {
  if (!fOwner) return;
  // Works on a copy because every deletion shortens the real list. With a control, the scope also
  // keeps the copied pointers readable if a handler deletes a sibling first; Delete then sees the
  // mark and returns.
  const std::vector<TTreeNode*> children = fChildren;
  TTreeNodes* owner = fOwner;
  if (TCustomTreeView* tree = TreeView()) {
    TCustomTreeView::TEventScope scope(tree);
    for (auto it = children.rbegin(); it != children.rend(); ++it) owner->Delete(*it);
  } else {
    for (auto it = children.rbegin(); it != children.rend(); ++it) owner->Delete(*it);
  }
}

// --- TTreeNodes ---

TTreeNodes::TTreeNodes(TCustomTreeView* owner) : fOwner(owner), fRoot(New<TTreeNode>(this)) {
  // The root is a container only: it is not counted in fCount and has no parent, which is how the
  // tree walks recognise where to stop.
  fRoot->fExpanded = true;
}

TTreeNodes::~TTreeNodes() { FreeObj(fRoot); }

// Steps through the tree from the first node, so reading every node by index takes quadratic time.
// Following GetNext is the cheaper way to visit them all.
TTreeNode* TTreeNodes::Item(Integer index) const {
  if (index < 0 || index >= fCount) RaiseListIndexError(index);
  TTreeNode* n = GetFirstNode();
  for (Integer i = 0; i < index; ++i) n = n->GetNext();
  return n;
}

TTreeNode* TTreeNodes::InsertNode(TTreeNode* parent, size_t position, const String& text, void* data) {
  if (!parent) parent = fRoot;
  // A node being deleted takes its subtree with it, so a child added now would be freed along with
  // it. A handler that tries this gets the exception.
  if (parent->fDeleting) throw EInvalidOperation(u"Cannot add a node under a node being deleted");
  TTreeNode* node = New<TTreeNode>(this);
  node->fParent = parent;
  node->fText = text;
  node->fData = data;
  // A position past the end means append. The clamp keeps the iterator below inside the list.
  position = std::min(position, parent->fChildren.size());
  parent->fChildren.insert(parent->fChildren.begin() + static_cast<std::ptrdiff_t>(position), node);
  parent->fHasChildren = true;
  ++fCount;
  // Called once the node is linked and counted, so whatever reacts to the change finds a complete
  // tree.
  Changed();
  return node;
}

TTreeNode* TTreeNodes::AddObject(TTreeNode* sibling, const String& text, void* data) {
  TTreeNode* parent = sibling ? sibling->fParent : fRoot;
  return InsertNode(parent, parent->fChildren.size(), text, data);
}

TTreeNode* TTreeNodes::AddFirst(TTreeNode* sibling, const String& text) {
  return InsertNode(sibling ? sibling->fParent : fRoot, 0, text, nullptr);
}

TTreeNode* TTreeNodes::AddChildObject(TTreeNode* parent, const String& text, void* data) {
  TTreeNode* p = parent ? parent : fRoot;
  return InsertNode(p, p->fChildren.size(), text, data);
}

TTreeNode* TTreeNodes::AddChildFirst(TTreeNode* parent, const String& text) {
  return InsertNode(parent, 0, text, nullptr);
}

TTreeNode* TTreeNodes::Insert(TTreeNode* sibling, const String& text) {
  if (!sibling) return InsertNode(fRoot, fRoot->fChildren.size(), text, nullptr);
  // The new node takes the sibling's index and pushes the sibling one place on.
  return InsertNode(sibling->fParent, static_cast<size_t>(sibling->Index()), text, nullptr);
}

void TTreeNodes::Delete(TTreeNode* node) {
  // Deleting null, the hidden root, a node of another collection or a node already marked does
  // nothing.
  if (!node || node->fDeleting || node == fRoot || node->fOwner != this) return;
  // With a control the deletion runs events and may move the selection, and the memory is released
  // later. Without one, the node is freed here at once.
  if (fOwner) {
    fOwner->DeleteNode(node);
    return;
  }
  node->fDeleting = true;
  std::erase(node->fParent->fChildren, node);
  // The subtree must be counted before FreeObj, which destroys the nodes being counted.
  fCount -= treeview::SubtreeSize(node);
  FreeObj(node);
}

void TTreeNodes::Clear() {
  if (fRoot->fChildren.empty()) return;
  TCustomTreeView* tree = fOwner;
  TTreeNode* had = tree ? tree->fSelected : nullptr;
  if (tree) tree->fSelected = nullptr;  // no neighbour gets selected on the way
  // Holds back the row update that each deletion would otherwise cause; the matching EndUpdate
  // reports them together.
  BeginUpdate();
  {
    std::unique_ptr<TCustomTreeView::TEventScope> scope;
    if (tree) scope = std::make_unique<TCustomTreeView::TEventScope>(tree);
    while (!fRoot->fChildren.empty()) Delete(fRoot->fChildren.back());
  }
  EndUpdate();
  // The lost selection is reported after the nodes are unlinked and the update has ended.
  // OnChanging is not asked, so a handler cannot refuse.
  if (tree && had && !tree->fDestroying) tree->Change(nullptr);
}

void TTreeNodes::BeginUpdate() { ++fUpdateCount; }

// Calls nest, and only the one that brings the count to zero reports a change. It does so even if
// nothing was altered, and an extra call without a BeginUpdate is ignored.
void TTreeNodes::EndUpdate() {
  if (fUpdateCount == 0) return;
  if (--fUpdateCount == 0) Changed();
}

void TTreeNodes::Changed() {
  if (fOwner) fOwner->StructureChanged();
}

// --- TCustomTreeView ---

TCustomTreeView::TCustomTreeView(TComponent* owner) : TCustomRowView(owner), fItems(New<TTreeNodes>(this)) {}

// The collection frees its nodes through their destructors, without DeleteNode and so without
// OnDeletion. The image list in fImages belongs to someone else and is left alone.
TCustomTreeView::~TCustomTreeView() {
  FreeObj(fItems);
  FreeObj(fDragImages);
}

// The flag is set before the inherited step, so anything that step triggers here already finds
// selection changes, row updates and events switched off.
void TCustomTreeView::BeforeDestruction() {
  // No event reaches the owner's handlers once the tree goes.
  fDestroying = true;
  fSelected = nullptr;
  inherited::BeforeDestruction();
}

void TCustomTreeView::CreateParams(TCreateParams& params) {
  inherited::CreateParams(params);
  params.Style |= WS_BORDER | TVS_SHOWSELALWAYS;
  if (fShowButtons) params.Style |= TVS_HASBUTTONS;
  if (fShowLines) params.Style |= TVS_HASLINES;
  if (fShowRoot) params.Style |= TVS_LINESATROOT;
}

// Without a window the bits come from running CreateParams on a fresh record. That call is
// virtual, so a subclass's changes to the style are included.
Cardinal TCustomTreeView::TreeStyle() {
  if (HandleAllocated()) return static_cast<Cardinal>(GetWindowLong(Handle(), GWL_STYLE));
  TCreateParams params;
  CreateParams(params);
  return params.Style;
}

void TCustomTreeView::SetShowRoot(bool value) {
  if (fShowRoot == value) return;
  fShowRoot = value;
  // The style bits are handed over when the window is created, so an existing window is made anew
  // to pick up the change. The redraw is needed because LevelLeft shifts every row with this
  // setting.
  if (HandleAllocated()) RecreateWnd();
  Invalidate();
}

// Painting and mouse handling look at the window's style bit, not at this field, so the new value
// takes effect through the recreated window.
void TCustomTreeView::SetShowButtons(bool value) {
  if (fShowButtons == value) return;
  fShowButtons = value;
  if (HandleAllocated()) RecreateWnd();
}

void TCustomTreeView::SetShowLines(bool value) {
  if (fShowLines == value) return;
  fShowLines = value;
  if (HandleAllocated()) RecreateWnd();
}

void TCustomTreeView::SetIndent(Integer value) {
  // A negative indent becomes 0, so SetIndent(-5) stores 0.
  value = std::max(0, value);
  if (fIndent == value) return;
  fIndent = value;
  Invalidate();
}

void TCustomTreeView::SetImages(TCustomImageList* value) {
  if (fImages == value) return;
  // The tree does not own the list. It asks to be told when the list is freed, and withdraws that
  // request from the old list before taking a new one.
  if (fImages) fImages->RemoveFreeNotification(this);
  fImages = value;
  if (fImages) fImages->FreeNotification(this);
  Invalidate();
}

void TCustomTreeView::Notification(TComponent* component, TOperation operation) {
  inherited::Notification(component, operation);
  // Forgets an image list that is being freed, since painting and measuring would otherwise use a
  // dangling pointer.
  if (operation == opRemove && component == fImages) fImages = nullptr;
}

// The list is built on demand and kept until StructureChanged marks it stale. The result refers to
// the member itself, so a rebuild changes it under the caller; copy it before running handlers, as
// Paint does.
const std::vector<TTreeNode*>& TCustomTreeView::Rows() {
  if (fRowsValid) return fRows;
  fRows.clear();
  for (TTreeNode* n = fItems->GetFirstNode(); n; n = n->GetNextVisible()) fRows.push_back(n);
  fRowsValid = true;
  return fRows;
}

Integer TCustomTreeView::RowCount() { return static_cast<Integer>(Rows().size()); }

// Gives -1 for a node hidden under a collapsed ancestor. The search is linear in the number of
// rows.
Integer TCustomTreeView::RowOf(const TTreeNode* node) {
  const auto& rows = Rows();
  const auto it = std::find(rows.begin(), rows.end(), node);
  return it == rows.end() ? -1 : static_cast<Integer>(it - rows.begin());
}

void TCustomTreeView::StructureChanged() {
  // The cache is dropped even during an update, so code that asks for rows between BeginUpdate and
  // EndUpdate gets the current ones. Only the notice to the base class waits.
  fRowsValid = false;
  if (fItems->UpdateCount() > 0 || fDestroying) return;
  RowsChanged();
}

void TCustomTreeView::NodeInvalidate(TTreeNode* node) {
  // A node without a row needs no repaint, and during an update the last EndUpdate reports a
  // change for the whole tree.
  if (fItems->UpdateCount() == 0 && node->IsVisible()) Invalidate();
}

TTreeNode* TCustomTreeView::TopItem() {
  const auto& rows = Rows();
  return fTopRow < static_cast<Integer>(rows.size()) ? rows[static_cast<size_t>(fTopRow)] : nullptr;
}

TTreeNode* TCustomTreeView::GetNodeAt(Integer x, Integer y) {
  (void)x;
  // Only the height matters: the whole width of a row belongs to its node, and MouseDown sorts out
  // the columns itself.
  const Integer row = RowAt(y);
  return row < 0 ? nullptr : Rows()[static_cast<size_t>(row)];
}

Integer TCustomTreeView::LevelLeft(const TTreeNode* node) {
  // With an indent of 19 a level 1 node starts at 19, or at 0 when the root level is not shown.
  // Top-level nodes then start at -19, which puts their button column off the left edge and their
  // content at 0.
  return (node->Level() - (fShowRoot ? 0 : 1)) * fIndent;
}

// Covers the full button column at row height, which is usually larger than the small box drawn in
// it, so a click near the box counts too.
TRect TCustomTreeView::ButtonRect(TTreeNode* node) {
  const TRect row = RowRect(RowOf(node));
  const Integer left = LevelLeft(node) - HorzScrollPos();
  return Rect(left, row.Top, left + fIndent, row.Bottom);
}

bool TCustomTreeView::CanChange(TTreeNode* node) {
  // Starts as true, so a tree without a handler allows the change.
  bool allow = true;
  if (OnChanging && !fDestroying) OnChanging(this, node, allow);
  return allow;
}

void TCustomTreeView::Change(TTreeNode* node) {
  if (OnChange && !fDestroying) OnChange(this, node);
}

bool TCustomTreeView::CanExpand(TTreeNode* node) {
  bool allow = true;
  if (OnExpanding) OnExpanding(this, node, allow);
  return allow;
}

bool TCustomTreeView::CanCollapse(TTreeNode* node) {
  bool allow = true;
  if (OnCollapsing) OnCollapsing(this, node, allow);
  return allow;
}

void TCustomTreeView::SetSelected(TTreeNode* node) {
  if (node == fSelected || fDestroying) return;
  if (node && (node->fDeleting || node->fOwner != fItems)) return;
  TEventScope scope(this);
  // The handler may refuse, or may delete the very node it was asked about, so the mark is tested
  // again after the call.
  if (!CanChange(node) || (node && node->fDeleting)) return;
  fSelected = node;
  if (node) node->MakeVisible();
  Invalidate();
  // Making the node visible can run expand handlers that select or delete something. If the
  // selection has moved on, the nested call has reported it, and reporting this node would be out
  // of date.
  if (fSelected == node) Change(node);
}

// Returns false when the node could not be brought to the wanted state: refused, deleted by the
// handler, or without children to show. MakeVisible relies on this to stop.
bool TCustomTreeView::DoExpand(TTreeNode* node, bool expand) {
  if (node->fExpanded == expand) return true;
  if (expand && !node->fHasChildren && node->fChildren.empty()) return false;  // a leaf is not asked
  if (fDestroying) {
    node->fExpanded = expand;
    return true;
  }
  TEventScope scope(this);
  if (!(expand ? CanExpand(node) : CanCollapse(node)) || node->fDeleting) return false;
  // The children are checked after OnExpanding because a handler may fill them in at that moment
  // for a node marked only with HasChildren.
  if (expand && node->fChildren.empty()) {
    // Nothing came in OnExpanding: the button goes.
    node->SetHasChildren(false);
    return false;
  }
  node->fExpanded = expand;
  StructureChanged();
  // A collapse hiding the selection selects the collapsed node.
  if (!expand && fSelected && fSelected != node && treeview::IsUnder(fSelected, node)) SetSelected(node);
  // The selection change above can run handlers that delete this node, in which case the closing
  // event is not sent.
  if (node->fDeleting) return true;
  if (expand) {
    if (OnExpanded) OnExpanded(this, node);
  } else if (OnCollapsed) {
    OnCollapsed(this, node);
  }
  return true;
}

void TCustomTreeView::Delete(TTreeNode* node) {
  if (OnDeletion && !fDestroying) OnDeletion(this, node);
}

void TCustomTreeView::Unlink(TTreeNode* node) {
  TTreeNode* parent = node->fParent;
  std::erase(parent->fChildren, node);
  // A parent that lost its last child also loses its button and its expanded state, with no
  // collapse event. The hidden root is exempt and stays expanded.
  if (parent->fChildren.empty() && parent->fParent) parent->fHasChildren = false, parent->fExpanded = false;
  fItems->fCount -= treeview::SubtreeSize(node);
}

// The whole subtree is marked first (a handler deleting one of its nodes again does nothing),
// OnDeletion runs children first, a selection inside moves to the next row after the subtree
// (or the one before), and the nodes are freed once no event of the tree is running.
void TCustomTreeView::DeleteNode(TTreeNode* node) {
  TEventScope scope(this);
  auto mark = [](auto& self, TTreeNode* n) -> void {
    n->fDeleting = true;
    for (TTreeNode* child : n->fChildren) self(self, child);
  };
  mark(mark, node);
  if (!fDestroying) {
    auto fire = [this](auto& self, TTreeNode* n) -> void {
      const std::vector<TTreeNode*> children = n->fChildren;
      for (TTreeNode* child : children) self(self, child);
      Delete(n);
    };
    fire(fire, node);
  }
  // The whole subtree is marked by now, so this test finds a selection at any depth inside it.
  const bool selectionGone = fSelected && fSelected->fDeleting;
  if (selectionGone) {
    TTreeNode* next = nullptr;
    // With A holding A1 and A2, followed by B, deleting a selected A2 finds no next sibling,
    // climbs to A and picks B; without B it falls back to A1. The search must come before Unlink,
    // because it needs the node's place among its siblings.
    for (TTreeNode* n = node; n && n->fParent && !next; n = n->fParent) {
      next = n->GetNextSibling();
      while (next && next->fDeleting) next = next->GetNextSibling();
    }
    if (!next) next = node->GetPrevVisible();
    while (next && next->fDeleting) next = next->GetPrevVisible();
    // Set directly rather than through SetSelected, so OnChanging cannot refuse and keep a dying
    // node selected.
    fSelected = next;
  }
  Unlink(node);
  ReleaseLater(node);
  StructureChanged();
  // Reported last, when the node is unlinked and the rows are marked stale, so the handler sees
  // the tree without it.
  if (selectionGone) Change(fSelected);
}

void TCustomTreeView::Paint() {
  TCanvas* canvas = Canvas();
  const TRect client = GetClientRect();
  TEventScope scope(this);
  canvas->Font()->Assign(Font());
  canvas->Brush()->SetColor(fColor);
  canvas->Brush()->SetStyle(bsSolid);
  // A handler that answers false has taken over the whole control: background, rows and the later
  // paint stage are all skipped.
  if (IsCustomDrawn(dtControl, cdPrePaint) && !CustomDraw(client, cdPrePaint)) return;
  // Set again because the handler may have left other brush settings on the canvas.
  canvas->Brush()->SetColor(fColor);
  canvas->Brush()->SetStyle(bsSolid);
  canvas->FillRect(client);
  const std::vector<TTreeNode*> rows = Rows();  // the handlers may change the tree
  // Goes one row past a full page. With top row 3 and 10 rows to a page, the limit is 14, so rows
  // 3 to 13 are painted if they exist.
  const Integer last = std::min(static_cast<Integer>(rows.size()), fTopRow + PageRows() + 1);
  for (Integer row = fTopRow; row < last; ++row)
    if (!rows[static_cast<size_t>(row)]->fDeleting) PaintItem(canvas, rows[static_cast<size_t>(row)], row, rows);
  // Focused with no node chosen, or none at all: the mark at the first row's place.
  if (Focused() && !fSelected) canvas->DrawFocusRect(RowRect(fTopRow));
  if (IsCustomDrawn(dtControl, cdPostPaint)) CustomDraw(client, cdPostPaint);
}

void TCustomTreeView::PaintItem(TCanvas* canvas, TTreeNode* node, Integer row, const std::vector<TTreeNode*>& rows) {
  (void)rows;
  const TRect rowRect = RowRect(row);
  const bool selected = node == fSelected;
  TCustomDrawState state = 0;
  if (selected) state |= cdsSelected | (Focused() ? cdsFocused : 0);
  if (!Enabled()) state |= cdsDisabled;
  // The colours and font are put on the canvas before the handler runs, so that it can change them
  // and have its choice used for the text.
  canvas->Font()->Assign(Font());
  canvas->Brush()->SetStyle(bsSolid);
  canvas->Brush()->SetColor(fColor);
  TColor back, text;
  if (selected && SelectionColors(back, text)) {
    canvas->Brush()->SetColor(back);
    canvas->Font()->SetColor(text);
  } else if (!Enabled()) {
    canvas->Font()->SetColor(clGrayText);
  }
  bool paintImages = true;
  if (IsCustomDrawn(dtItem, cdPrePaint) && !CustomDrawItem(node, state, cdPrePaint, paintImages)) return;
  if (node->fDeleting) return;
  const Cardinal style = TreeStyle();
  const Integer left = LevelLeft(node) - HorzScrollPos(), midY = SatMid(rowRect.Top, rowRect.Bottom);
  const bool levelShown = fShowRoot || node->Level() > 0;
  // The button drawing below changes the brush, so the colours left by the handler are kept here
  // and put back before the text is drawn.
  const TColor itemBack = canvas->Brush()->Color(), itemText = canvas->Font()->Color();
  if (style & TVS_HASLINES) {
    canvas->Pen()->SetColor(clGrayText);
    canvas->Pen()->SetStyle(psDot);
    if (levelShown) {
      const Integer cx = left + fIndent / 2;
      canvas->MoveTo(cx, midY);
      canvas->LineTo(left + fIndent, midY);
      // The line starts at the row's top only if a sibling or parent lies above, and runs to the
      // bottom only if a sibling follows. A last child therefore gets a corner instead of a
      // through line.
      canvas->MoveTo(cx, node->GetPrevSibling() || node->Parent() ? rowRect.Top : midY);
      canvas->LineTo(cx, node->GetNextSibling() ? rowRect.Bottom : midY + 1);
    }
    // The ancestors' sibling lines pass through the row.
    for (const TTreeNode* a = node->Parent(); a; a = a->Parent()) {
      // An ancestor without a next sibling had its line end at its own row, so nothing passes
      // through here. Top-level lines are left out when that level is not shown.
      if (!a->GetNextSibling() || (!fShowRoot && a->Level() == 0)) continue;
      const Integer ax = LevelLeft(a) - HorzScrollPos() + fIndent / 2;
      canvas->MoveTo(ax, rowRect.Top);
      canvas->LineTo(ax, rowRect.Bottom);
    }
    canvas->Pen()->SetStyle(psSolid);
  }
  if ((style & TVS_HASBUTTONS) && node->fHasChildren && levelShown) {
    // Centres the box in the column: with an indent of 19 and a size of 9 it starts (19 - 9) / 2 =
    // 5 pixels in, and 9 / 2 = 4 pixels above the middle.
    const Integer bx = left + (fIndent - treeview::kButtonSize) / 2, by = midY - treeview::kButtonSize / 2;
    const TRect box = Rect(bx, by, bx + treeview::kButtonSize, by + treeview::kButtonSize);
    canvas->Brush()->SetColor(fColor);
    canvas->Pen()->SetColor(clGrayText);
    canvas->Rectangle(box);
    canvas->Pen()->SetColor(clWindowText);
    canvas->MoveTo(box.Left + 2, midY);
    canvas->LineTo(box.Right - 2, midY);
    // The horizontal bar alone is a minus; the vertical bar added for a collapsed node makes it a
    // plus.
    if (!node->fExpanded) {
      canvas->MoveTo(bx + treeview::kButtonSize / 2, box.Top + 2);
      canvas->LineTo(bx + treeview::kButtonSize / 2, box.Bottom - 2);
    }
  }
  Integer x = left + fIndent;
  if (fImages) {
    // A selected node without an image of its own for that state (-1) falls back to the normal
    // one.
    const Integer index = selected && node->fSelectedIndex >= 0 ? node->fSelectedIndex : node->fImageIndex;
    if (paintImages && index >= 0 && index < fImages->Count())
      fImages->Draw(canvas, x, rowRect.Top + (fItemHeight - fImages->Height()) / 2, index, Enabled());
    // The space is taken even when no image is drawn, so the text stays lined up with its
    // neighbours and with DisplayRect.
    x += fImages->Width() + treeview::kImageGap;
  }
  canvas->Brush()->SetColor(itemBack);
  canvas->Font()->SetColor(itemText);
  const TRect textRect = node->DisplayRect(true);
  canvas->FillRect(textRect);
  // The background is already filled, so the text is drawn with a clear brush on top of it.
  canvas->Brush()->SetStyle(bsClear);
  canvas->TextOut(x + treeview::kTextPad, rowRect.Top + (fItemHeight - canvas->TextHeight(node->fText)) / 2,
                  node->fText);
  canvas->Brush()->SetStyle(bsSolid);
  if (selected && Focused()) canvas->DrawFocusRect(textRect);
  if (IsCustomDrawn(dtItem, cdPostPaint) && !node->fDeleting) CustomDrawItem(node, state, cdPostPaint, paintImages);
}

bool TCustomTreeView::IsCustomDrawn(TCustomDrawTarget target, TCustomDrawStage stage) {
  if (target == dtControl)
    return (stage == cdPrePaint && OnCustomDraw) || static_cast<bool>(OnAdvancedCustomDraw);
  // The simple event exists only for the stage before painting, while the advanced one is asked at
  // both. Other targets are never custom drawn here.
  if (target == dtItem)
    return (stage == cdPrePaint && OnCustomDrawItem) || static_cast<bool>(OnAdvancedCustomDrawItem);
  return false;
}

bool TCustomTreeView::CustomDraw(const TRect& rect, TCustomDrawStage stage) {
  // Both handlers share this value: the advanced one runs second, sees the simple one's answer and
  // can overrule it.
  bool defaultDraw = true;
  if (stage == cdPrePaint && OnCustomDraw) OnCustomDraw(this, rect, defaultDraw);
  if (OnAdvancedCustomDraw) OnAdvancedCustomDraw(this, rect, stage, defaultDraw);
  return defaultDraw;
}

bool TCustomTreeView::CustomDrawItem(TTreeNode* node, TCustomDrawState state, TCustomDrawStage stage,
                                     bool& paintImages) {
  bool defaultDraw = true;
  if (stage == cdPrePaint && OnCustomDrawItem) OnCustomDrawItem(this, node, state, defaultDraw);
  // The first handler may have deleted the node. False makes PaintItem stop before it touches the
  // node's row.
  if (node->fDeleting) return false;
  if (OnAdvancedCustomDrawItem) OnAdvancedCustomDrawItem(this, node, state, stage, paintImages, defaultDraw);
  return defaultDraw;
}

void TCustomTreeView::KeyDown(Word& key, TShiftState shift) {
  inherited::KeyDown(key, shift);
  // A key of 0 means the inherited handling has already used it up.
  if (key == 0 || fDestroying) return;
  TEventScope scope(this);
  const auto& rows = Rows();
  if (rows.empty()) return;
  TTreeNode* sel = fSelected;
  const Integer row = sel ? RowOf(sel) : -1;
  TTreeNode* target = nullptr;
  // Rows outside the list are pulled to its ends, so Down on the last row gives that row again,
  // and SetSelected ignores a node that is already selected.
  auto rowNode = [&](Integer r) { return rows[static_cast<size_t>(std::clamp(r, 0, static_cast<Integer>(rows.size()) - 1))]; };
  switch (key) {
    case VK_DOWN: target = sel ? rowNode(row + 1) : rowNode(0); break;
    case VK_UP: target = sel ? rowNode(row - 1) : rowNode(0); break;
    case VK_HOME: target = rowNode(0); break;
    case VK_END: target = rowNode(static_cast<Integer>(rows.size()) - 1); break;
    case VK_NEXT: target = rowNode(row + PageRows() - 1); break;
    case VK_PRIOR: target = rowNode(row - PageRows() + 1); break;
    case VK_RIGHT:
      if (!sel) break;
      // Right opens a closed node first and moves to its first child on the next press. Left
      // mirrors this: it closes first, then moves to the parent.
      if (sel->fHasChildren && !sel->fExpanded)
        DoExpand(sel, true);
      else if (sel->fExpanded)
        target = sel->GetFirstChild();
      break;
    case VK_LEFT:
      if (!sel) break;
      if (sel->fExpanded)
        DoExpand(sel, false);
      else
        target = sel->Parent();
      break;
    case VK_ADD:
      if (sel) DoExpand(sel, true);
      break;
    case VK_SUBTRACT:
      if (sel) DoExpand(sel, false);
      break;
    case VK_MULTIPLY:
      if (sel) sel->Expand(true);
      break;
    default: return;
  }
  // Marks the key as handled. Other keys left through the default case and keep their value.
  key = 0;
  if (target && !target->fDeleting) SetSelected(target);
}

void TCustomTreeView::MouseDown(TMouseButton button, TShiftState shift, Integer x, Integer y) {
  if (button == mbLeft && CanFocus() && !Focused()) SetFocus();
  inherited::MouseDown(button, shift, x, y);
  if (button != mbLeft || fDestroying) return;
  TEventScope scope(this);
  TTreeNode* node = GetNodeAt(x, y);
  if (!node) return;
  const TRect buttonRect = ButtonRect(node);
  // Only x needs testing, as the node was found by its row. A click in the button column of a node
  // without children, or left of that column, changes nothing.
  const bool onButton = x >= buttonRect.Left && x < buttonRect.Right;
  if (onButton && node->fHasChildren && (TreeStyle() & TVS_HASBUTTONS))
    DoExpand(node, !node->fExpanded);
  else if (x >= buttonRect.Right)
    SetSelected(node);
}

void TCustomTreeView::DblClick() {
  // The toggle comes before the inherited call, so code run from there sees the new state.
  if (fSelected && fSelected->fHasChildren) {
    TEventScope scope(this);
    DoExpand(fSelected, !fSelected->fExpanded);
  }
  inherited::DblClick();
}

void TCustomTreeView::FullExpand() {
  TEventScope scope(this);
  // Each node still fires its events, but the row update is held back until the end instead of
  // running once for every node.
  fItems->BeginUpdate();
  const std::vector<TTreeNode*> tops = fItems->fRoot->fChildren;
  for (TTreeNode* n : tops)
    if (!n->fDeleting) n->Expand(true);
  fItems->EndUpdate();
}

void TCustomTreeView::FullCollapse() {
  TEventScope scope(this);
  fItems->BeginUpdate();
  const std::vector<TTreeNode*> tops = fItems->fRoot->fChildren;
  for (TTreeNode* n : tops)
    if (!n->fDeleting) n->Collapse(true);
  fItems->EndUpdate();
}

TDragImageList* TCustomTreeView::GetDragImages() {
  TTreeNode* node = fSelected;
  if (!node || !node->IsVisible()) return nullptr;
  const TRect textRect = node->DisplayRect(true);
  const Integer imageWidth = fImages ? fImages->Width() + treeview::kImageGap : 0;
  const Integer width = textRect.Width() + imageWidth, height = fItemHeight;
  // Made on first use, kept by the tree and freed in its destructor. Callers must not free it, and
  // the next call replaces its picture.
  if (!fDragImages) fDragImages = New<TDragImageList>(nullptr);
  fDragImages->SetWidth(width);  // a new size clears the list
  fDragImages->SetHeight(height);
  fDragImages->Clear();
  TBitmap* picture = New<TBitmap>();
  {
    // Frees the bitmap when the block is left, also if drawing throws.
    TScopeExit atEnd([&] { FreeObj(picture); });
    picture->SetSize(width, height);
    TCanvas* c = picture->Canvas();
    c->Brush()->SetColor(fColor);
    c->FillRect(Rect(0, 0, width, height));
    if (fImages && node->fImageIndex >= 0 && node->fImageIndex < fImages->Count())
      fImages->Draw(c, 0, (height - fImages->Height()) / 2, node->fImageIndex);
    c->Font()->Assign(Font());
    c->Brush()->SetStyle(bsClear);
    c->TextOut(imageWidth + treeview::kTextPad, (height - c->TextHeight(node->fText)) / 2, node->fText);
    // The background colour serves as the mask, so only the image and text show while dragging.
    fDragImages->AddMasked(picture, fColor);
  }
  fDragImages->SetDragHotspot(TPoint{0, 0});
  return fDragImages;
}

void InitializeComCtrlsTreeView() {
  using P = TCustomTreeView;
  RegisterPublishedProperties(P::StaticClass(), {PublishedProperty<P>(u"ReadOnly", &P::ReadOnly, &P::SetReadOnly),
                                                 PublishedProperty<P>(u"Indent", &P::Indent, &P::SetIndent),
                                                 PublishedProperty<P>(u"ShowRoot", &P::ShowRoot, &P::SetShowRoot)});
  RegisterComponentClass<TTreeView>();
}

// Undoes the registration: the properties and the component factory go first, then the classes
// they refer to.
void FinalizeComCtrlsTreeView() {
  UnregisterPublishedProperties(TCustomTreeView::StaticClass());
  UnregisterComponentFactory(TTreeView::StaticClass());
  for (TClass c : {TTreeNode::StaticClass(), TTreeNodes::StaticClass(), TCustomTreeView::StaticClass(),
                   TTreeView::StaticClass()})
    UnRegisterClass(c);
}
