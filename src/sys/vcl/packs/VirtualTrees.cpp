/*
 * Implements a tree control whose nodes are created on demand: a node may promise children that
 * are made only once they are asked for. Nodes hang from a hidden root as linked siblings; Connect
 * and Disconnect maintain the links, indexes and child counts, and StructureChanged marks the
 * cached row list stale. Rows rebuilds that list and initialises nodes through owner events on the
 * way. Such events may alter the tree, so methods that fire them open a TEventScope, deleted
 * subtrees wait in a graveyard, and vsDeleting is tested after handlers return. Options, colours
 * and header objects tell the tree when they change.
 */
#include "sys/vcl/packs/VirtualTrees.h"

#include <algorithm>
#include <utility>

#include "sys/system/MessageMap.h"
#include "sys/system/ScopeExit.h"
#include "sys/vcl/ctl/Input.h"
#include "sys/vcl/style/Themes.h"

// The same ten classes are listed again in FinalizeVirtualTrees, which unregisters them, so a
// class added here needs an entry there too.
PM_CLASS_IMPL(TCustomVirtualTreeOptions)
PM_CLASS_IMPL(TStringTreeOptions)
PM_CLASS_IMPL(TVTColors)
PM_CLASS_IMPL(TVirtualTreeColumn)
PM_CLASS_IMPL(TVirtualTreeColumns)
PM_CLASS_IMPL(TVTHeader)
PM_CLASS_IMPL(TBaseVirtualTree)
PM_CLASS_IMPL(TCustomVirtualStringTree)
PM_CLASS_IMPL(TVirtualStringTree)
PM_CLASS_IMPL(TVclStyleScrollBarsHook)

namespace {
namespace vt {
// kButtonSize is odd so that the plus sign has a centre pixel: 9 / 2 = 4 leaves four pixels on
// each side. kDragThreshold is the distance in pixels, along either axis, that turns a press into
// a drag.
constexpr Integer kButtonSize = 9, kDragThreshold = 5;

// Frees an unlinked node and its subtree.
void FreeNodes(PVirtualNode node) {
  for (PVirtualNode child = node->FirstChild; child;) {
    // The sibling link is read before the recursive call, because that call deletes the node
    // holding it.
    PVirtualNode next = child->NextSibling;
    FreeNodes(child);
    child = next;
  }
  delete node;
}

// A deleted subtree waiting in the graveyard for the tree's events to return.
struct TGraveNode : TObject {
  PVirtualNode node;
  explicit TGraveNode(PVirtualNode n) : node(n) {}
  // The subtree must already have been taken out by Disconnect: FreeNodes does not touch the links
  // of a parent or sibling, which would be left pointing at freed memory.
  ~TGraveNode() override { FreeNodes(node); }
};
}  // namespace vt
}  // namespace

// --- Options ---

void TCustomVirtualTreeOptions::SetPaintOptions(TVTPaintOptions value) {
  if (fPaintOptions == value) return;
  fPaintOptions = value;
  // There is no owner yet while AfterConstruction fills a replacement object, so the copied values
  // do not call back into the tree.
  if (fOwner) {
    fOwner->StructureChanged();
    fOwner->Invalidate();
  }
}

// Dropping toMultiSelect while several nodes are selected leaves only the focused node selected,
// or none when nothing has the focus. The new options are stored first, so a handler run by
// SelectOnly already sees them.
void TCustomVirtualTreeOptions::SetSelectionOptions(TVTSelectionOptions value) {
  const bool leavesMulti = (fSelectionOptions & toMultiSelect) && !(value & toMultiSelect);
  fSelectionOptions = value;
  if (fOwner && leavesMulti && fOwner->SelectedCount() > 1) fOwner->SelectOnly(fOwner->FocusedNode());
  if (fOwner) fOwner->Invalidate();
}

// Two sets are copied directly; the other two go through their setters because changing them
// affects the tree, by trimming the selection or making the rows stale.
void TCustomVirtualTreeOptions::Assign(TPersistent* source) {
  auto* other = dynamic_cast<TCustomVirtualTreeOptions*>(source);
  if (!other) {
    inherited::Assign(source);
    return;
  }
  fAutoOptions = other->fAutoOptions;
  fMiscOptions = other->fMiscOptions;
  SetSelectionOptions(other->fSelectionOptions);
  SetPaintOptions(other->fPaintOptions);
}

// A source that is a plain TCustomVirtualTreeOptions still hands over the shared sets through the
// inherited call and leaves fStringOptions as it was.
void TStringTreeOptions::Assign(TPersistent* source) {
  if (auto* other = dynamic_cast<TStringTreeOptions*>(source)) fStringOptions = other->fStringOptions;
  inherited::Assign(source);
}

// --- Colours ---

TVTColors::TVTColors() {
  // Entries are matched to TVTColorEnum by position, so their order must follow that enumeration.
  // An entry missing at the end would become zero without any compile error.
  const TColor defaults[VTColorCount] = {clBtnShadow,  clHighlight, clHighlight, clHighlight,   clBtnFace,
                                         clBtnShadow,  clBtnFace,   clBtnFace,   clWindowText,  clHighlight,
                                         clBtnFace,    clHighlight, clHighlight, clHighlight,   clBtnShadow,
                                         clHighlightText, clWindowText};
  std::copy(std::begin(defaults), std::end(defaults), fColors);
}

// The stored value may be a symbolic colour such as clHighlight. It is resolved through the active
// style on every read, so a style change takes effect without touching fColors. An index out of
// range gives clNone.
TColor TVTColors::GetColor(TVTColorEnum index) {
  if (index < 0 || index >= VTColorCount) return clNone;
  return StyleServices()->GetSystemColor(fColors[index]);
}

void TVTColors::SetColor(TVTColorEnum index, TColor value) {
  if (index < 0 || index >= VTColorCount || fColors[index] == value) return;
  fColors[index] = value;
  if (fOwner) fOwner->Invalidate();
}

// Copies the whole array and repaints once, where going through SetColor would ask for a repaint
// per changed colour.
void TVTColors::Assign(TPersistent* source) {
  auto* other = dynamic_cast<TVTColors*>(source);
  if (!other) {
    inherited::Assign(source);
    return;
  }
  std::copy(std::begin(other->fColors), std::end(other->fColors), fColors);
  if (fOwner) fOwner->Invalidate();
}

// --- Header ---

TVirtualTreeColumn::TVirtualTreeColumn(TCollection* collection) : TCollectionItem(collection) {}

void TVirtualTreeColumn::SetText(const String& value) {
  if (fText == value) return;
  fText = value;
  Changed(false);
}

// Negative widths become 0. A column of width 0 still counts as visible, but ColumnFromPosition
// can never hit it.
void TVirtualTreeColumn::SetWidth(Integer value) {
  value = std::max(0, value);
  if (fWidth == value) return;
  fWidth = value;
  Changed(true);
}

void TVirtualTreeColumn::SetOptions(TVTColumnOptions value) {
  if (fOptions == value) return;
  fOptions = value;
  Changed(true);
}

// The fields are written directly so that three changes lead to a single Changed call.
void TVirtualTreeColumn::Assign(TPersistent* source) {
  auto* other = dynamic_cast<TVirtualTreeColumn*>(source);
  if (!other) {
    inherited::Assign(source);
    return;
  }
  fText = other->fText;
  fWidth = other->fWidth;
  fOptions = other->fOptions;
  Changed(true);
}

TVirtualTreeColumns::TVirtualTreeColumns(TBaseVirtualTree* tree)
    : TCollection(TVirtualTreeColumn::StaticClass()), fTree(tree) {}

// Which item changed does not matter: any column change repaints the whole tree. The fDestroying
// test keeps changes made during the tree's destruction from asking for a repaint.
void TVirtualTreeColumns::Update(TCollectionItem*) {
  if (fTree && !fTree->fDestroying) fTree->Invalidate();
}

// Adds up the widths of the visible columns before this one. With widths 50, 30 (hidden) and 20,
// column 2 spans 50 to 70, the right edge excluded. On false, left and right keep the caller's
// values, which LevelLeft relies on.
bool TVirtualTreeColumns::ColumnBounds(TColumnIndex column, Integer& left, Integer& right) const {
  if (column < 0 || column >= Count() || !(Items(column)->Options() & coVisible)) return false;
  left = 0;
  for (Integer i = 0; i < column; ++i)
    if (Items(i)->Options() & coVisible) left += Items(i)->Width();
  right = left + Items(column)->Width();
  return true;
}

// The reverse of ColumnBounds. With visible widths 50 and 20, x = 50 belongs to column 1, while x
// = 70 or a negative x gives NoColumn.
TColumnIndex TVirtualTreeColumns::ColumnFromPosition(Integer x) const {
  Integer left = 0;
  for (Integer i = 0; i < Count(); ++i) {
    if (!(Items(i)->Options() & coVisible)) continue;
    if (x >= left && x < left + Items(i)->Width()) return i;
    left += Items(i)->Width();
  }
  return NoColumn;
}

TVTHeader::TVTHeader(TBaseVirtualTree* owner) : fOwner(owner), fColumns(New<TVirtualTreeColumns>(owner)) {}

TVTHeader::~TVTHeader() { FreeObj(fColumns); }

void TVTHeader::SetHeight(Integer value) {
  value = std::max(0, value);
  if (fHeight == value) return;
  fHeight = value;
  // A hidden header takes up no height, so a new value moves the rows only while the header is
  // shown.
  if (fOwner && (fOptions & hoVisible)) fOwner->RowsChanged();
}

void TVTHeader::SetOptions(TVTHeaderOptions value) {
  if (fOptions == value) return;
  fOptions = value;
  if (fOwner) fOwner->RowsChanged();
}

// The stored index is checked against the columns here, not when it is set: 5 with three columns
// gives 2. The 5 stays stored and counts again once there are enough columns. Without columns the
// answer is NoColumn, and PaintNode then draws the whole row as the main cell.
TColumnIndex TVTHeader::MainColumn() const {
  if (fColumns->Count() == 0) return NoColumn;
  return std::clamp(fMainColumn, 0, fColumns->Count() - 1);
}

void TVTHeader::SetMainColumn(TColumnIndex value) {
  fMainColumn = std::max(0, value);
  if (fOwner) fOwner->Invalidate();
}

void TVTHeader::Assign(TPersistent* source) {
  auto* other = dynamic_cast<TVTHeader*>(source);
  if (!other) {
    inherited::Assign(source);
    return;
  }
  fColumns->Assign(other->fColumns);
  fHeight = other->fHeight;
  fMainColumn = other->fMainColumn;
  SetOptions(other->fOptions);
}

// --- Tree: nodes ---

TBaseVirtualTree::TBaseVirtualTree(TComponent* owner)
    : TCustomRowView(owner),
      fRoot(new TVirtualNode),
      fHeader(New<TVTHeader>(this)),
      fPlusBM(New<TBitmap>()),
      fMinusBM(New<TBitmap>()),
      fHotPlusBM(New<TBitmap>()),
      fHotMinusBM(New<TBitmap>()) {
  // Replaced in AfterConstruction by the classes a subclass asks for.
  fColors = New<TVTColors>();
  fColors->fOwner = this;
  fOptions = New<TCustomVirtualTreeOptions>();
  fOptions->fOwner = this;
  // The hidden root is expanded from the start, and Disconnect does not take that away when its
  // last child goes, so top-level nodes need no special case in the walks up through the parents.
  fRoot->States = vsInitialized | vsExpanded | vsHasChildren | vsVisible;
  fItemHeight = 18;
  SetBounds(0, 0, 200, 100);
}

void TBaseVirtualTree::AfterConstruction() {
  // The classes come from virtual steps, which a constructor cannot take.
  if (fColors->ClassType() != GetColorsClass()) {
    auto* colors = static_cast<TVTColors*>(GetColorsClass()->Factory());
    // The values set so far are carried over before fOwner is assigned, so Assign cannot call into
    // the tree while fColors still points to the old object.
    colors->Assign(fColors);
    colors->fOwner = this;
    FreeObj(std::exchange(fColors, colors));
  }
  // When the wanted class is the one the constructor used, the existing object simply stays.
  if (fOptions->ClassType() != GetOptionsClass()) {
    auto* options = static_cast<TCustomVirtualTreeOptions*>(GetOptionsClass()->Factory());
    options->Assign(fOptions);
    options->fOwner = this;
    FreeObj(std::exchange(fOptions, options));
  }
  inherited::AfterConstruction();
}

// BeforeDestruction has already deleted the nodes and fired OnFreeNode for them. FreeNodes fires
// nothing, so a node first freed here would give the owner no chance to release its data.
TBaseVirtualTree::~TBaseVirtualTree() {
  vt::FreeNodes(fRoot);
  FreeObj(fHeader);
  FreeObj(fColors);
  FreeObj(fOptions);
  FreeObj(fDragData);
  for (TBitmap* b : {fPlusBM, fMinusBM, fHotPlusBM, fHotMinusBM}) FreeObj(b);
}

void TBaseVirtualTree::BeforeDestruction() {
  // OnFreeNode still runs for each node (its data may hold what the owner must release);
  // nothing else reaches the owner's handlers.
  fDestroying = true;
  {
    // The block closes this scope, and with it the method's hold on the deleted nodes, before the
    // inherited step begins.
    TEventScope scope(this);
    DeleteChildren(fRoot);
  }
  inherited::BeforeDestruction();
}

// The lowest value is -1, which ResizeData treats like 0. A new size reallocates the data of every
// existing node, so pointers obtained earlier from GetNodeData become stale.
void TBaseVirtualTree::SetNodeDataSize(Integer value) {
  value = std::max(-1, value);
  if (value == fNodeDataSize) return;
  fNodeDataSize = value;
  for (PVirtualNode n = GetFirst(); n; n = GetNext(n)) ResizeData(n);
}

// Keeps the bytes that fit: growing from 4 to 16 keeps four and zeroes twelve, shrinking from 16
// to 4 keeps the first four. The bytes are copied raw, so node data must tolerate being relocated,
// and whatever a cut-off pointer refers to is not released.
void TBaseVirtualTree::ResizeData(PVirtualNode node) {
  const Integer size = std::max(0, fNodeDataSize);
  if (node->fDataSize == size) return;
  std::unique_ptr<std::byte[]> data;
  if (size > 0) {
    data = std::make_unique<std::byte[]>(static_cast<size_t>(size));  // zeroed
    if (node->fData) std::copy_n(node->fData.get(), std::min(size, node->fDataSize), data.get());
  }
  node->fData = std::move(data);
  node->fDataSize = size;
}

// The result is null for the root and for nodes without data, so callers must check before
// writing. AddChild and InsertNode do this by comparing fNodeDataSize beforehand.
void* TBaseVirtualTree::GetNodeData(PVirtualNode node) const {
  if (!node || node == fRoot || node->fDataSize <= 0) return nullptr;
  return node->fData.get();
}

PVirtualNode TBaseVirtualTree::MakeNewNode() {
  PVirtualNode node = new TVirtualNode;
  ResizeData(node);
  return node;
}

// Walks the whole tree on each call. Nodes below collapsed parents are counted; promised children
// that have not been made are not.
Cardinal TBaseVirtualTree::TotalCount() const {
  Cardinal n = 0;
  for (PVirtualNode p = GetFirst(); p; p = GetNext(p)) ++n;
  return n;
}

// Links node in front of "before", where null means the end of the list; this covers
// amAddChildLast as well as inserting after the last sibling. The node must be unlinked, and for
// the two insert modes the target must have a parent. No event is fired and the rows are not
// marked stale, which is left to the caller.
void TBaseVirtualTree::Connect(PVirtualNode node, PVirtualNode target, TVTNodeAttachMode mode) {
  PVirtualNode parent = mode == amAddChildFirst || mode == amAddChildLast ? target : target->Parent;
  PVirtualNode before = nullptr;  // the new next sibling
  switch (mode) {
    case amInsertBefore: before = target; break;
    case amInsertAfter: before = target->NextSibling; break;
    case amAddChildFirst: before = target->FirstChild; break;
    default: break;
  }
  node->Parent = parent;
  node->NextSibling = before;
  node->PrevSibling = before ? before->PrevSibling : parent->LastChild;
  (node->PrevSibling ? node->PrevSibling->NextSibling : parent->FirstChild) = node;
  (before ? before->PrevSibling : parent->LastChild) = node;
  ++parent->ChildCount;
  parent->States |= vsHasChildren;
  // Numbering resumes at the new node: inserted between indexes 0 and 1 it gets 1, and the later
  // siblings move to 2, 3 and so on. Appending touches just the new node.
  Cardinal i = node->PrevSibling ? node->PrevSibling->Index + 1 : 0;
  for (PVirtualNode n = node; n; n = n->NextSibling) n->Index = i++;
}

// The node's own children stay attached, so a subtree is moved or deleted as a whole. The null
// Parent left behind is what other methods test to see that a node is out of the tree.
void TBaseVirtualTree::Disconnect(PVirtualNode node) {
  PVirtualNode parent = node->Parent;
  (node->PrevSibling ? node->PrevSibling->NextSibling : parent->FirstChild) = node->NextSibling;
  (node->NextSibling ? node->NextSibling->PrevSibling : parent->LastChild) = node->PrevSibling;
  for (PVirtualNode n = node->NextSibling; n; n = n->NextSibling) --n->Index;
  --parent->ChildCount;
  // A parent that loses its last child no longer offers a button and counts as collapsed. The root
  // keeps its flags.
  if (parent->ChildCount == 0 && parent != fRoot) parent->States &= ~(vsHasChildren | vsExpanded);
  node->Parent = node->PrevSibling = node->NextSibling = nullptr;
}

bool TBaseVirtualTree::InternalConnectNode(PVirtualNode node, PVirtualNode target, TBaseVirtualTree* destination,
                                           TVTNodeAttachMode mode) {
  if (destination != this || mode == amNoWhere || !target) return false;
  // Children the target promised but never made come first, or they would be lost.
  if ((mode == amAddChildFirst || mode == amAddChildLast) && target != fRoot && (target->States & vsHasChildren) &&
      target->ChildCount == 0) {
    // This runs the owner's handlers, which may delete either node, so both are checked before the
    // work goes on.
    InitChildren(target);
    if ((node->States & vsDeleting) || (target->States & vsDeleting)) return false;
  }
  if (node->Parent) {
    // A node that has a parent is being moved, so the owner may refuse; a fresh node is linked
    // without asking. No link has changed yet when the refusal or a deletion is noticed.
    if (!DoNodeMoving(node, target) || (node->States & vsDeleting) || (target->States & vsDeleting)) return false;
    Disconnect(node);
  }
  Connect(node, target, mode);
  StructureChanged();
  return true;
}

// A null parent means the top level. Both checks come before MakeNewNode, so an exception leaves
// no stray node behind. The userData pointer is stored in the first bytes of the node's data,
// which therefore needs room for a pointer: 8 bytes on a 64-bit platform.
PVirtualNode TBaseVirtualTree::AddChild(PVirtualNode parent, void* userData) {
  if (!parent) parent = fRoot;
  if (parent->States & vsDeleting) throw EVirtualTreeError(u"Cannot add a node under a node being deleted");
  if (userData && fNodeDataSize < static_cast<Integer>(sizeof(void*)))
    throw EVirtualTreeError(u"Cannot set initial user data because there is not enough user data space allocated.");
  PVirtualNode node = MakeNewNode();
  if (userData) *static_cast<void**>(GetNodeData(node)) = userData;
  InternalConnectNode(node, parent, this, amAddChildLast);
  return node;
}

// A null node stands for the root, which can take children but no siblings. The cases that return
// null are sorted out before a node is allocated.
PVirtualNode TBaseVirtualTree::InsertNode(PVirtualNode node, TVTNodeAttachMode mode, void* userData) {
  if (mode == amNoWhere) return nullptr;
  if (!node || node == fRoot) {
    if (mode == amInsertBefore || mode == amInsertAfter) return nullptr;  // the root has no siblings
    node = fRoot;
  }
  if (mode == amAddChildLast) return AddChild(node, userData);
  if (userData && fNodeDataSize < static_cast<Integer>(sizeof(void*)))
    throw EVirtualTreeError(u"Cannot set initial user data because there is not enough user data space allocated.");
  PVirtualNode added = MakeNewNode();
  if (userData) *static_cast<void**>(GetNodeData(added)) = userData;
  InternalConnectNode(added, node, this, mode);
  return added;
}

// Going from 5 to 3 deletes the last two children with their events; going from 3 to 5 appends two
// blank ones silently. These stay uninitialised until Rows or another caller reaches them. Connect
// is used directly so that the rows are marked stale once, not for each new node.
void TBaseVirtualTree::SetChildCount(PVirtualNode node, Cardinal count) {
  if (!node) node = fRoot;
  if (node->States & vsDeleting) return;
  TEventScope scope(this);
  BeginUpdate();
  while (node->ChildCount > count && node->LastChild) DeleteNode(node->LastChild);
  while (node->ChildCount < count) {
    PVirtualNode child = MakeNewNode();
    Connect(child, node, amAddChildLast);
  }
  // Disconnect clears these flags only when it removes a child, so a node that merely promised
  // children is dealt with here.
  if (count == 0 && node != fRoot) node->States &= ~(vsHasChildren | vsExpanded);
  StructureChanged();
  EndUpdate();
}

// Reading the count can change the tree: a node that promised children but has none yet asks the
// owner for them now.
Cardinal TBaseVirtualTree::ChildCount(PVirtualNode node) {
  if (!node) node = fRoot;
  if (node != fRoot && (node->States & vsHasChildren) && node->ChildCount == 0) InitChildren(node);
  return node->ChildCount;
}

// Works in passes over the still linked subtree: mark, fire OnFreeNode, drop references, then
// unlink. Marking everything first makes other methods refuse these nodes while handlers run, and
// keeps a nested DeleteNode from altering the links being walked. The memory is not freed here,
// since callers further up may still hold the node and test its flags.
void TBaseVirtualTree::DeleteNode(PVirtualNode node) {
  if (!node || node == fRoot || (node->States & vsDeleting) || !node->Parent) return;
  TEventScope scope(this);
  auto mark = [](auto& self, PVirtualNode n) -> void {
    n->States |= vsDeleting;
    for (PVirtualNode c = n->FirstChild; c; c = c->NextSibling) self(self, c);
  };
  mark(mark, node);
  // Children first; a handler deleting one of these nodes again does nothing.
  auto fire = [this](auto& self, PVirtualNode n) -> void {
    for (PVirtualNode c = n->FirstChild; c; c = c->NextSibling) self(self, c);
    DoFreeNode(n);
  };
  fire(fire, node);
  bool selectionChanged = false;
  // Removes the references held by the selection count, hover, drop target and drag list, so a
  // later drop cannot move a node that is gone. The focus is handled separately because its loss
  // must also be reported.
  auto forget = [&](auto& self, PVirtualNode n) -> void {
    if (n->States & vsSelected) --fSelectedCount, selectionChanged = true;
    if (fHotNode == n) fHotNode = nullptr;
    if (fDropTargetNode == n) fDropTargetNode = nullptr;
    if (fDragCandidate == n) fDragCandidate = nullptr;
    if (fDragData) std::erase(fDragData->Nodes, n);
    for (PVirtualNode c = n->FirstChild; c; c = c->NextSibling) self(self, c);
  };
  forget(forget, node);
  const bool focusGone = fFocusedNode && (fFocusedNode == node || HasAsParent(fFocusedNode, node));
  if (focusGone) fFocusedNode = nullptr;
  Disconnect(node);
  // Rows compares this counter to notice that nodes vanished during its walk.
  ++fDeleteGeneration;
  ReleaseLater(new vt::TGraveNode(node));
  StructureChanged();
  if (fDestroying) return;
  // The owner hears of the lost focus and selection only after unlinking, so its handlers see a
  // tree without the deleted nodes.
  if (focusGone) DoFocusChange(nullptr, fFocusedColumn);
  if (selectionChanged) DoChange(nullptr);
}

// Disconnect already clears vsHasChildren along with the last child, so resetHasChildren matters
// for a node whose promised children were never made. Deleting from the end means no sibling has
// to be renumbered.
void TBaseVirtualTree::DeleteChildren(PVirtualNode node, bool resetHasChildren) {
  if (!node) node = fRoot;
  TEventScope scope(this);
  BeginUpdate();
  while (node->LastChild && !(node->States & vsDeleting)) DeleteNode(node->LastChild);
  if (resetHasChildren && node != fRoot) node->States &= ~vsHasChildren;
  EndUpdate();
}

void TBaseVirtualTree::Clear() {
  DeleteChildren(fRoot);
  fTopRow = 0;
}

// Asks the owner about a node once. vsInitialized is set before the call, so a handler that reads
// the node's text or children does not start this again. The states begin with what the tree
// already knows, and the handler's changes are applied afterwards.
void TBaseVirtualTree::InitNode(PVirtualNode node) {
  if (!node || node == fRoot || (node->States & (vsInitialized | vsDeleting))) return;
  TEventScope scope(this);
  node->States |= vsInitialized;
  TVirtualNodeInitStates states = 0;
  if (node->ChildCount > 0 || (node->States & vsHasChildren)) states |= ivsHasChildren;
  if (node->States & vsExpanded) states |= ivsExpanded;
  DoInitNode(node->Parent == fRoot ? nullptr : node->Parent, node, states);
  if (node->States & vsDeleting) return;
  // The handler cannot deny children that exist: leaving out ivsHasChildren clears the flag only
  // when ChildCount is 0.
  if (states & ivsHasChildren)
    node->States |= vsHasChildren;
  else if (node->ChildCount == 0)
    node->States &= ~vsHasChildren;
  if (states & ivsDisabled)
    node->States |= vsDisabled;
  else
    node->States &= ~vsDisabled;
  if (states & ivsSelected) SetSelected(node, true);
  if (states & ivsExpanded) {
    // DoToggle returns at once when the flag already matches, so it is cleared first to let the
    // expand events and the creation of children run.
    node->States &= ~vsExpanded;
    DoToggle(node, true);
  }
  StructureChanged();
}

// Asks the owner again about nodes it has already initialised, with ivsReInit among the states.
// Nodes not yet initialised are skipped and left to InitNode, though the recursion still visits
// their children.
void TBaseVirtualTree::ReinitNode(PVirtualNode node, bool recursive) {
  if (!node) node = fRoot;
  if (node->States & vsDeleting) return;
  TEventScope scope(this);
  if (node != fRoot && (node->States & vsInitialized)) {
    node->States &= ~vsInitialized;
    TVirtualNodeInitStates states = ivsReInit;
    if (node->ChildCount > 0 || (node->States & vsHasChildren)) states |= ivsHasChildren;
    node->States |= vsInitialized;
    DoInitNode(node->Parent == fRoot ? nullptr : node->Parent, node, states);
    if (node->States & vsDeleting) return;
    if (states & ivsHasChildren)
      node->States |= vsHasChildren;
    else if (node->ChildCount == 0)
      node->States &= ~(vsHasChildren | vsExpanded);
  }
  if (recursive)
    for (PVirtualNode c = node->FirstChild; c;) {
      PVirtualNode next = c->NextSibling;
      ReinitNode(c, true);
      c = next;
    }
  StructureChanged();
  InvalidateNode(node);
}

void TBaseVirtualTree::InitChildren(PVirtualNode node) {
  // A handler that adds the children itself (AddChild) must not start this again.
  if (!node || (node->States & (vsDeleting | vsInitializingChildren))) return;
  TEventScope scope(this);
  Cardinal count = node->ChildCount;
  node->States |= vsInitializingChildren;
  bool asked;
  {
    // The guard is cleared even when the handler throws; otherwise this node could never ask for
    // its children again.
    TScopeExit initialized([&] { node->States &= ~vsInitializingChildren; });
    asked = DoInitChildren(node, count);
  }
  if (!asked || (node->States & vsDeleting)) return;
  // The children are trimmed or filled up to the count the handler left. A handler that adds three
  // nodes itself must therefore leave 3 there: with the initial 0 they would be deleted again.
  SetChildCount(node, count);
  if (count == 0) node->States &= ~vsHasChildren;
}

void TBaseVirtualTree::DoInitNode(PVirtualNode parent, PVirtualNode node, TVirtualNodeInitStates& initStates) {
  if (OnInitNode) OnInitNode(this, parent, node, initStates);
}

bool TBaseVirtualTree::DoInitChildren(PVirtualNode node, Cardinal& childCount) {
  // False tells InitChildren that nobody was asked, so it leaves the existing children alone.
  if (!OnInitChildren) return false;
  OnInitChildren(this, node, childCount);
  return true;
}

void TBaseVirtualTree::DoFreeNode(PVirtualNode node) {
  if (OnFreeNode) OnFreeNode(this, node);
}

// --- Expansion ---

bool TBaseVirtualTree::HasChildren(PVirtualNode node) {
  if (!node) return false;
  // The answer may come from OnInitNode, so the node is initialised first. True can also mean
  // promised children while ChildCount is still 0.
  InitNode(node);
  return (node->States & vsHasChildren) != 0;
}

void TBaseVirtualTree::SetHasChildren(PVirtualNode node, bool value) {
  if (!node || node == fRoot) return;
  if (value) {
    node->States |= vsHasChildren;
  } else {
    node->States &= ~vsHasChildren;
    if (node->ChildCount == 0) node->States &= ~vsExpanded;
  }
  InvalidateNode(node);
}

bool TBaseVirtualTree::Expanded(PVirtualNode node) { return node && (node->States & vsExpanded); }

// The node is initialised first because DoToggle judges from vsHasChildren whether there is
// anything to expand.
void TBaseVirtualTree::SetExpanded(PVirtualNode node, bool value) {
  if (!node || node == fRoot) return;
  TEventScope scope(this);
  InitNode(node);
  DoToggle(node, value);
}

void TBaseVirtualTree::ToggleNode(PVirtualNode node) { SetExpanded(node, !Expanded(node)); }

// True means the wanted state was reached, including when the node already had it; false means a
// refusal or nothing to expand. While vsToggling is set, a handler's attempt to toggle the same
// node fails instead of recursing.
bool TBaseVirtualTree::DoToggle(PVirtualNode node, bool expand) {
  if (((node->States & vsExpanded) != 0) == expand) return true;
  if (node->States & (vsDeleting | vsToggling)) return false;
  if (expand && !(node->States & vsHasChildren) && node->ChildCount == 0) return false;
  TEventScope scope(this);
  node->States |= vsToggling;
  TScopeExit toggled([&] { node->States &= ~vsToggling; });
  if (fDestroying) return false;
  if (!(expand ? DoExpanding(node) : DoCollapsing(node)) || (node->States & vsDeleting)) return false;
  // Promised children are made only after the owner has agreed, so a refused expansion creates
  // nothing.
  if (expand && node->ChildCount == 0) {
    InitChildren(node);
    if (node->ChildCount == 0) {
      node->States &= ~vsHasChildren;  // nothing came: the button goes
      InvalidateNode(node);
      return false;
    }
  }
  if (expand)
    node->States |= vsExpanded;
  else
    node->States &= ~vsExpanded;
  StructureChanged();
  // A collapse that hides the focus moves it to the collapsed node.
  if (!expand && fFocusedNode && fFocusedNode != node && HasAsParent(fFocusedNode, node)) SetFocusedNode(node);
  // Moving the focus runs handlers that may have deleted the node, in which case no further event
  // is sent for it.
  if (node->States & vsDeleting) return true;
  if (expand)
    DoExpanded(node);
  else
    DoCollapsed(node);
  return true;
}

bool TBaseVirtualTree::DoExpanding(PVirtualNode node) {
  bool allowed = true;
  if (OnExpanding) OnExpanding(this, node, allowed);
  return allowed;
}

bool TBaseVirtualTree::DoCollapsing(PVirtualNode node) {
  bool allowed = true;
  if (OnCollapsing) OnCollapsing(this, node, allowed);
  return allowed;
}

void TBaseVirtualTree::DoExpanded(PVirtualNode node) {
  if (OnExpanded) OnExpanded(this, node);
}

void TBaseVirtualTree::DoCollapsed(PVirtualNode node) {
  if (OnCollapsed) OnCollapsed(this, node);
}

// The first node after the node's subtree in tree order.
PVirtualNode TBaseVirtualTree::NextAfterSubtree(PVirtualNode node) const {
  // Climbs until some ancestor has a next sibling. FullExpand and FullCollapse use the result as
  // the fixed end of their walk; null means that the walk runs to the end of the tree.
  for (PVirtualNode n = node; n && n != fRoot; n = n->Parent)
    if (n->NextSibling) return n->NextSibling;
  return nullptr;
}

void TBaseVirtualTree::FullExpand(PVirtualNode node) {
  TEventScope scope(this);
  BeginUpdate();
  const PVirtualNode stop = node ? NextAfterSubtree(node) : nullptr;
  // GetNext is called after the node has been expanded, so children made by that expansion are
  // visited in the same walk and expanded in their turn.
  for (PVirtualNode n = node ? node : GetFirst(); n && n != stop; n = GetNext(n)) {
    InitNode(n);
    if (n->States & vsHasChildren) DoToggle(n, true);
    if (node && !node->Parent) break;  // deleted meanwhile
  }
  EndUpdate();
}

void TBaseVirtualTree::FullCollapse(PVirtualNode node) {
  TEventScope scope(this);
  BeginUpdate();
  const PVirtualNode stop = node ? NextAfterSubtree(node) : nullptr;
  // The open nodes are gathered before the first collapse, because its handlers may change the
  // links being walked. The list holds parents before their children, so reading it backwards
  // gives the deepest first.
  std::vector<PVirtualNode> open;
  for (PVirtualNode n = node ? node : GetFirst(); n && n != stop; n = GetNext(n))
    if (n->States & vsExpanded) open.push_back(n);
  // Deepest first, so each collapse sees its subtree already shut.
  for (auto it = open.rbegin(); it != open.rend(); ++it)
    if (!((*it)->States & vsDeleting)) DoToggle(*it, false);
  EndUpdate();
}

// --- Selection and focus ---

void TBaseVirtualTree::SetSelected(PVirtualNode node, bool value) {
  if (!node || node == fRoot || (node->States & vsDeleting) || Selected(node) == value) return;
  if (value && !(fOptions->SelectionOptions() & toMultiSelect) && fSelectedCount > 0) {
    // Without toMultiSelect the old selection goes silently, and the one DoChange below reports
    // the switch. The counter has to go down with each flag, since GetFirstSelected returns null
    // once it reaches 0.
    for (PVirtualNode n = GetFirstSelected(); n; n = GetFirstSelected()) n->States &= ~vsSelected, --fSelectedCount;
  }
  if (value)
    node->States |= vsSelected, ++fSelectedCount;
  else
    node->States &= ~vsSelected, --fSelectedCount;
  Invalidate();
  DoChange(node);
}

// A null node clears the whole selection. However many nodes change, the owner gets a single
// DoChange, and none at all when the selection already was as wanted.
void TBaseVirtualTree::SelectOnly(PVirtualNode node) {
  bool changed = false;
  for (PVirtualNode n = GetFirstSelected(); n; n = GetNextSelected(n))
    if (n != node) n->States &= ~vsSelected, --fSelectedCount, changed = true;
  if (node && !(node->States & vsSelected)) node->States |= vsSelected, ++fSelectedCount, changed = true;
  if (!changed) return;
  Invalidate();
  DoChange(node);
}

void TBaseVirtualTree::ClearSelection() {
  if (fSelectedCount == 0) return;
  for (PVirtualNode n = GetFirst(); n; n = GetNext(n)) n->States &= ~vsSelected;
  fSelectedCount = 0;
  Invalidate();
  DoChange(nullptr);
}

PVirtualNode TBaseVirtualTree::GetFirstSelected() const {
  // Spares a walk through the tree when nothing is selected. Code that changes vsSelected must
  // therefore adjust fSelectedCount as well, or a selected node would not be found.
  if (fSelectedCount == 0) return nullptr;
  for (PVirtualNode n = GetFirst(); n; n = GetNext(n))
    if (n->States & vsSelected) return n;
  return nullptr;
}

PVirtualNode TBaseVirtualTree::GetNextSelected(PVirtualNode node) const {
  for (PVirtualNode n = GetNext(node); n; n = GetNext(n))
    if (n->States & vsSelected) return n;
  return nullptr;
}

// Moves the focus if the owner agrees, opens any collapsed ancestors and scrolls the node into
// view. Nodes that are being deleted or are not in the tree are ignored, so the focus cannot land
// on one.
void TBaseVirtualTree::SetFocusedNode(PVirtualNode node) {
  if (node == fFocusedNode || fDestroying) return;
  if (node && ((node->States & vsDeleting) || !node->Parent)) return;
  TEventScope scope(this);
  const TColumnIndex column = fHeader->MainColumn();
  if (!DoFocusChanging(fFocusedNode, node, fFocusedColumn, column) || (node && (node->States & vsDeleting))) return;
  InvalidateNode(fFocusedNode);
  fFocusedNode = node;
  fFocusedColumn = column;
  if (node) {
    for (PVirtualNode p = node->Parent; p && p != fRoot; p = p->Parent) {
      if (!(p->States & vsExpanded)) DoToggle(p, true);
      // Opening a parent runs handlers that may move the focus elsewhere. That nested call has
      // reported its own change, so this one stops.
      if (fFocusedNode != node) return;
    }
    ScrollIntoView(node);
  }
  InvalidateNode(node);
  if (fFocusedNode == node) DoFocusChange(node, column);
}

bool TBaseVirtualTree::DoFocusChanging(PVirtualNode oldNode, PVirtualNode newNode, TColumnIndex oldColumn,
                                       TColumnIndex newColumn) {
  bool allowed = true;
  if (OnFocusChanging) OnFocusChanging(this, oldNode, newNode, oldColumn, newColumn, allowed);
  return allowed;
}

void TBaseVirtualTree::DoFocusChange(PVirtualNode node, TColumnIndex column) {
  if (OnFocusChanged && !fDestroying) OnFocusChanged(this, node, column);
}

void TBaseVirtualTree::DoChange(PVirtualNode node) {
  if (OnChange && !fDestroying) OnChange(this, node);
}

// --- Walking ---

PVirtualNode TBaseVirtualTree::GetNext(PVirtualNode node) const {
  // Steps through the existing nodes in tree order, whether collapsed or not, without creating or
  // initialising any: first child, else the next sibling of the node or of its nearest ancestor
  // that has one.
  if (!node) return nullptr;
  if (node->FirstChild) return node->FirstChild;
  for (PVirtualNode n = node; n && n != fRoot; n = n->Parent)
    if (n->NextSibling) return n->NextSibling;
  return nullptr;
}

PVirtualNode TBaseVirtualTree::GetPrevious(PVirtualNode node) const {
  if (!node || node == fRoot) return nullptr;
  // The node just before is the deepest last descendant of the previous sibling, or the parent
  // when there is no such sibling. The root is never handed out, so the first top-level node has
  // no predecessor.
  PVirtualNode prev = node->PrevSibling;
  if (!prev) return node->Parent == fRoot ? nullptr : node->Parent;
  while (prev->LastChild) prev = prev->LastChild;
  return prev;
}

PVirtualNode TBaseVirtualTree::GetLast(PVirtualNode node) const {
  // Null starts from the root. A given node without children is its own last node, and an empty
  // tree gives null.
  PVirtualNode n = node ? node : fRoot;
  while (n->LastChild) n = n->LastChild;
  return n == fRoot ? nullptr : n;
}

PVirtualNode TBaseVirtualTree::NodeParent(PVirtualNode node) const {
  return node && node->Parent != fRoot ? node->Parent : nullptr;
}

Cardinal TBaseVirtualTree::GetNodeLevel(PVirtualNode node) const {
  Cardinal level = 0;
  // The root is not counted, so top-level nodes have level 0 and their children level 1.
  for (PVirtualNode p = node ? node->Parent : nullptr; p && p != fRoot; p = p->Parent) ++level;
  return level;
}

bool TBaseVirtualTree::HasAsParent(PVirtualNode node, PVirtualNode parent) const {
  if (!node || !parent) return false;
  // The node does not count as its own ancestor, whereas the hidden root counts as an ancestor of
  // every linked node.
  for (PVirtualNode p = node->Parent; p; p = p->Parent)
    if (p == parent) return true;
  return false;
}

bool TBaseVirtualTree::FullyVisible(PVirtualNode node) const {
  // Tells whether all ancestors are expanded, not whether the node is scrolled into the window. A
  // missing parent on the way up means that the node sits in an unlinked subtree.
  if (!node || !node->Parent || (node->States & vsDeleting)) return false;
  for (PVirtualNode p = node->Parent; p != fRoot; p = p->Parent)
    if (!p || !(p->States & vsExpanded)) return false;
  return true;
}

// The rows: what is shown, each node initialised as it is reached (its init may expand it).
// The walk follows the live links, so an init that changes its own node or children is seen;
// one that deletes nodes starts the walk again (each node initialises once, so it ends).
const std::vector<PVirtualNode>& TBaseVirtualTree::Rows() {
  // A call that arrives while the list is being built, for instance from an OnInitNode handler,
  // gets the part collected so far instead of starting a second walk.
  if (fRowsValid || fComputingRows || fDestroying) return fRows;
  fComputingRows = true;
  // The raised counter keeps the StructureChanged calls made by initialising nodes from asking for
  // a repaint in the middle of the walk.
  ++fUpdateCount;
  bool initialised = false;
  {
    TEventScope scope(this);
    for (int attempt = 0; attempt < 1000; ++attempt) {
      const Integer generation = fDeleteGeneration;
      fRows.clear();
      for (PVirtualNode n = fRoot->FirstChild; n;) {
        if (!(n->States & vsInitialized)) {
          InitNode(n);
          initialised = true;
          if (generation != fDeleteGeneration) break;
        }
        fRows.push_back(n);
        if ((n->States & vsExpanded) && n->FirstChild) {
          n = n->FirstChild;
          continue;
        }
        while (n && n != fRoot && !n->NextSibling) n = n->Parent;
        // The climb ended at the nearest ancestor with a next sibling, or at the root, which means
        // the tree is finished.
        n = n && n != fRoot ? n->NextSibling : nullptr;
      }
      // An unchanged counter means that nothing was deleted during this pass, so the list stands.
      // The limit of 1000 passes ends the loop even if handlers keep deleting nodes.
      if (generation == fDeleteGeneration) break;
    }
    // While OnFreeNode handlers run, marked nodes are still linked and so are collected by the
    // walk; they are dropped here.
    std::erase_if(fRows, [](PVirtualNode n) { return (n->States & vsDeleting) != 0; });
  }
  --fUpdateCount;
  fComputingRows = false;
  // Initialising nodes has cleared this flag again through StructureChanged, so it can be set only
  // after the walk.
  fRowsValid = true;
  // Inside an update the scroll position is left alone. fRowsDirty then stays set, and the rebuild
  // after the last EndUpdate catches up.
  if ((initialised || fRowsDirty) && fUpdateCount == 0 && !fDestroying) {
    fRowsDirty = false;
    // A shorter list may leave the top past its last page.
    fTopRow = std::clamp(fTopRow, 0, std::max(0, static_cast<Integer>(fRows.size()) - PageRows()));
    UpdateScrollBar();
  }
  return fRows;
}

Integer TBaseVirtualTree::RowCount() { return static_cast<Integer>(Rows().size()); }

Integer TBaseVirtualTree::RowOf(PVirtualNode node) {
  // A linear search, so its cost grows with the number of rows. A node below a collapsed parent
  // has no row and gives -1.
  const auto& rows = Rows();
  const auto it = std::find(rows.begin(), rows.end(), node);
  return it == rows.end() ? -1 : static_cast<Integer>(it - rows.begin());
}

PVirtualNode TBaseVirtualTree::GetFirstVisible() {
  const auto& rows = Rows();
  return rows.empty() ? nullptr : rows.front();
}

PVirtualNode TBaseVirtualTree::GetNextVisible(PVirtualNode node) {
  const Integer row = RowOf(node);
  const auto& rows = Rows();
  // Without the row >= 0 test, a hidden node with row -1 would wrongly yield the first row.
  return row >= 0 && row + 1 < static_cast<Integer>(rows.size()) ? rows[static_cast<size_t>(row + 1)] : nullptr;
}

PVirtualNode TBaseVirtualTree::GetPreviousVisible(PVirtualNode node) {
  const Integer row = RowOf(node);
  return row > 0 ? Rows()[static_cast<size_t>(row - 1)] : nullptr;
}

PVirtualNode TBaseVirtualTree::GetLastVisible() {
  const auto& rows = Rows();
  return rows.empty() ? nullptr : rows.back();
}

// The rows are counted again only when next needed (painting, a key, a scroll), so a run of
// additions costs one count, not one per node.
void TBaseVirtualTree::StructureChanged() {
  // fRowsValid concerns the list and fRowsDirty the scroll range. They are separate because the
  // list may be rebuilt inside an update while the scroll range has to wait.
  fRowsValid = false;
  fRowsDirty = true;
  if (fUpdateCount > 0 || fDestroying) return;
  Invalidate();
}

void TBaseVirtualTree::EndUpdate() {
  // Updates nest, and only the outermost end refreshes the tree. A surplus call with the counter
  // at 0 does nothing.
  if (fUpdateCount > 0 && --fUpdateCount == 0) StructureChanged();
}

void TBaseVirtualTree::InvalidateNode(PVirtualNode node) {
  // Repaints the whole control, but saves the work when the node lies below a collapsed parent and
  // so has no row.
  if (node && fUpdateCount == 0 && !fDestroying && FullyVisible(node)) Invalidate();
}

void TBaseVirtualTree::ScrollIntoView(PVirtualNode node) {
  const Integer row = RowOf(node);
  if (row >= 0) MakeRowVisible(row);
}

Integer TBaseVirtualTree::HeaderHeight() { return (fHeader->Options() & hoVisible) ? fHeader->Height() : 0; }

PVirtualNode TBaseVirtualTree::GetNodeAt(Integer x, Integer y) {
  (void)x;
  const Integer row = RowAt(y);
  return row < 0 ? nullptr : Rows()[static_cast<size_t>(row)];
}

// Gives the left edge of the node's button area; its content starts one fIndent further right.
// With margin 4, indent 18 and the main column at 0, a level 1 node under toShowRoot gets 4 + 18 =
// 22. A top-level node without toShowRoot gets 4 - 18 = -14, so its content starts at 4 and no
// room is spent on a button.
Integer TBaseVirtualTree::LevelLeft(PVirtualNode node) {
  Integer left = 0, right = 0;
  if (fHeader->MainColumn() != NoColumn) fHeader->Columns()->ColumnBounds(fHeader->MainColumn(), left, right);
  const Integer levels = static_cast<Integer>(GetNodeLevel(node)) + ((fOptions->PaintOptions() & toShowRoot) ? 1 : 0);
  return left + fMargin + (levels - 1) * fIndent;
}

TRect TBaseVirtualTree::ButtonRect(PVirtualNode node) {
  const TRect row = RowRect(RowOf(node));
  const Integer left = LevelLeft(node);
  return Rect(left, row.Top, left + fIndent, row.Bottom);
}

// Returns the whole cell, or with textOnly the part from the text's start to its end, cut at the
// cell's edge. The start is worked out from the same indent and image widths as in PaintCell, so
// the two must change together. A node without a row or a hidden column gives an empty rectangle.
TRect TBaseVirtualTree::GetDisplayRect(PVirtualNode node, TColumnIndex column, bool textOnly) {
  const Integer row = RowOf(node);
  if (row < 0) return TRect{};
  TRect r = RowRect(row);
  Integer left = 0, right = r.Right;
  if (column != NoColumn && !fHeader->Columns()->ColumnBounds(column, left, right)) return TRect{};
  r.Left = left;
  r.Right = right;
  const TColumnIndex main = fHeader->MainColumn();
  if (!textOnly) return r;
  if (column == main || column == NoColumn) r.Left = LevelLeft(node) + fIndent;
  if (fStateImages && (column == main || column == NoColumn)) r.Left += fStateImages->Width() + 2;
  if (fImages) r.Left += fImages->Width() + 2;
  const Integer width = TextMeasurer()->TextWidth(Font()->LogFont(), GetCellText(node, column)) + 2 * fTextMargin;
  r.Right = std::min(r.Right, r.Left + width);
  return r;
}

// --- Moving ---

bool TBaseVirtualTree::DoNodeMoving(PVirtualNode node, PVirtualNode target) {
  bool allowed = true;
  if (OnNodeMoving) OnNodeMoving(this, node, target, allowed);
  return allowed;
}

void TBaseVirtualTree::DoNodeMoved(PVirtualNode node) {
  if (OnNodeMoved && !fDestroying) OnNodeMoved(this, node);
}

// Moves source, or only its children, to a place given by target and mode. A null target means the
// top level, where before and after turn into first and last child. Nothing happens under
// toReadOnly, and the owner may refuse each node on its own.
void TBaseVirtualTree::MoveTo(PVirtualNode source, PVirtualNode target, TVTNodeAttachMode mode, bool childrenOnly) {
  if (!source || source == fRoot || mode == amNoWhere || (fOptions->MiscOptions() & toReadOnly)) return;
  if (!target) {
    target = fRoot;
    if (mode == amInsertBefore) mode = amAddChildFirst;
    if (mode == amInsertAfter) mode = amAddChildLast;
  }
  if (target == fRoot && (mode == amInsertBefore || mode == amInsertAfter)) return;
  if ((source->States & vsDeleting) || (target->States & vsDeleting)) return;
  TEventScope scope(this);
  std::vector<PVirtualNode> moving;
  if (childrenOnly) {
    // The children are listed first, because moving one changes the NextSibling link this loop
    // follows.
    for (PVirtualNode c = source->FirstChild; c; c = c->NextSibling) moving.push_back(c);
    // The first child takes the place; the others follow it.
  } else {
    moving.push_back(source);
  }
  for (PVirtualNode node : moving) {
    // A node cannot go into its own subtree, nor next to itself.
    if (target == node || HasAsParent(target, node) || (node->States & vsDeleting)) continue;
    if (target != fRoot) InitNode(target);
    const bool focused = fFocusedNode == node || HasAsParent(fFocusedNode, node);
    if (!InternalConnectNode(node, target, this, mode)) continue;
    DoNodeMoved(node);
    if (focused) ScrollIntoView(fFocusedNode);
    // The next of several goes after the one just placed.
    target = node;
    // Moving children a and b with amAddChildFirst thus gives a, b; repeating the original mode
    // would give b, a.
    mode = amInsertAfter;
  }
  Invalidate();
}

// --- Dragging ---

bool TBaseVirtualTree::DoBeforeDrag(PVirtualNode node, TColumnIndex column) {
  // DragMode supplies the default answer, which a handler may overrule in either direction.
  bool allowed = DragMode() == dmAutomatic;
  if (OnDragAllowed) OnDragAllowed(this, node, column, allowed);
  return allowed;
}

bool TBaseVirtualTree::DoDragOver(TObject* source, TShiftState shift, TDragState state, TPoint pt, TDropMode mode,
                                  Integer& effect) {
  // Without an OnDragOver handler nothing is accepted, and EndDrag then drops nothing.
  bool accept = false;
  if (OnDragOver) OnDragOver(this, source, shift, state, pt, mode, effect, accept);
  return accept;
}

void TBaseVirtualTree::DoDragDrop(TObject* source, TVTDragDataObject* dataObject, const TFormatArray& formats,
                                  TShiftState shift, TPoint pt, Integer& effect, TDropMode mode) {
  if (OnDragDrop) OnDragDrop(this, source, dataObject, formats, shift, pt, effect, mode);
}

TDropMode TBaseVirtualTree::DropModeAt(PVirtualNode node, Integer y) {
  if (!node) return dmNowhere;
  const TRect r = RowRect(RowOf(node));
  // The top and bottom quarters of a row mean above and below. For a row 18 high starting at 100
  // the quarter is 4: y from 100 to 103 is above, 104 to 113 is on the node, 114 to 117 is below.
  const Integer quarter = std::max(1, r.Height() / 4);
  if (y < r.Top + quarter) return dmAbove;
  if (y >= r.Bottom - quarter) return dmBelow;
  return dmOnNode;
}

// Moves the nodes of a drag that began in this same tree. Any other data object sets effect to
// DROPEFFECT_NONE and changes nothing.
void TBaseVirtualTree::ProcessDrop(TVTDragDataObject* dataObject, PVirtualNode targetNode, Integer& effect,
                                   TVTNodeAttachMode mode) {
  if (!dataObject || dataObject->Owner != this || mode == amNoWhere) {
    effect = DROPEFFECT_NONE;
    return;
  }
  TEventScope scope(this);
  // Top-most nodes only: a dragged node's dragged descendants travel with it.
  std::vector<PVirtualNode> nodes;
  for (PVirtualNode n : dataObject->Nodes) {
    bool under = false;
    // If P, its child C and Q are dragged, C has P above it and is left out; P and Q are moved,
    // and C stays inside P.
    for (PVirtualNode other : dataObject->Nodes) under = under || HasAsParent(n, other);
    if (!under) nodes.push_back(n);
  }
  BeginUpdate();
  for (PVirtualNode n : nodes) {
    if (n->States & vsDeleting) continue;
    MoveTo(n, targetNode, mode, false);
    // Several keep their order after the first.
    if (n->Parent && (!targetNode || n->Parent == (mode >= amAddChildFirst ? targetNode : targetNode->Parent))) {
      // Only a node now under the expected parent becomes the anchor for the next one. A node that
      // is still elsewhere, because its move was refused, leaves target and mode as they were.
      targetNode = n;
      mode = amInsertAfter;
    }
  }
  EndUpdate();
}

// Finishes a drag, by a drop or by cancelling. The fields are emptied first, so handlers find no
// drag in progress and cannot end it twice, while the data object lives on locally until return.
// DeleteNode no longer removes nodes from its list by then, so callers hold a TEventScope that
// keeps such nodes readable.
void TBaseVirtualTree::EndDrag(bool drop, TShiftState shift, TPoint pt) {
  TVTDragDataObject* data = fDragData;
  PVirtualNode target = fDropTargetNode;
  const TDropMode mode = fLastDropMode;
  const bool accepted = fDragAccepted;
  fDragData = nullptr;
  fDropTargetNode = nullptr;
  fDragAccepted = false;
  Invalidate();
  TScopeExit freeData([&] { FreeObj(data); });
  if (!drop) {
    Integer effect = DROPEFFECT_NONE;
    DoDragOver(this, shift, dsDragLeave, pt, dmNowhere, effect);
    return;
  }
  if (!accepted) return;
  // Target and mode are put back for the duration of the drop event, so the handler can read them
  // from the tree.
  fDropTargetNode = target;
  fLastDropMode = mode;
  Integer effect = DROPEFFECT_MOVE;
  const TFormatArray formats{CF_VIRTUALTREE};
  DoDragDrop(this, data, formats, shift, pt, effect, mode);
  fDropTargetNode = nullptr;
  Invalidate();
}

// --- Input ---

void TBaseVirtualTree::KeyDown(Word& key, TShiftState shift) {
  inherited::KeyDown(key, shift);
  // The inherited call may already have used up the key by setting it to 0.
  if (key == 0 || fDestroying) return;
  TEventScope scope(this);
  if (fDragData || fDragCandidate) {
    // Escape cancels a drag; other keys wait until it ends.
    if (key == VK_ESCAPE) {
      fDragCandidate = nullptr;
      if (fDragData) EndDrag(false, shift, fDragStart);
    }
    key = 0;
    return;
  }
  // This is a copy, because toggling or focusing below runs handlers that may rebuild the cached
  // list.
  const auto rows = Rows();
  if (rows.empty()) return;
  PVirtualNode focus = fFocusedNode;
  const Integer row = focus ? RowOf(focus) : -1;
  const Integer last = static_cast<Integer>(rows.size()) - 1;
  // Out-of-range rows are pulled to the nearest end: Down on row 9 of ten asks for row 10 and gets
  // 9.
  auto rowNode = [&](Integer r) { return rows[static_cast<size_t>(std::clamp(r, 0, last))]; };
  PVirtualNode target = nullptr;
  switch (key) {
    case VK_DOWN: target = focus ? rowNode(row + 1) : rowNode(0); break;
    case VK_UP: target = focus ? rowNode(row - 1) : rowNode(0); break;
    case VK_HOME: target = rowNode(0); break;
    case VK_END: target = rowNode(last); break;
    // A page step keeps one row in common: with ten rows per page, Page Down goes from row 0 to 9
    // and Page Up from 9 back to 0.
    case VK_NEXT: target = rowNode(row + PageRows() - 1); break;
    case VK_PRIOR: target = rowNode(row - PageRows() + 1); break;
    case VK_RIGHT:
      if (!focus) break;
      // Right first opens a closed node and steps to the first child only when the node is already
      // open. Left mirrors this by closing first and then going to the parent.
      if (!(focus->States & vsExpanded) && HasChildren(focus))
        DoToggle(focus, true);
      else if (focus->States & vsExpanded)
        target = focus->FirstChild;
      break;
    case VK_LEFT:
      if (!focus) break;
      if (focus->States & vsExpanded)
        DoToggle(focus, false);
      else
        target = NodeParent(focus);
      break;
    case VK_ADD:
      if (focus) DoToggle(focus, true);
      break;
    case VK_SUBTRACT:
      if (focus) DoToggle(focus, false);
      break;
    // Other keys keep their value so that later handling still sees them. The keys above are set
    // to 0 as used, even when there was nowhere to go.
    default: return;
  }
  key = 0;
  if (!target || (target->States & vsDeleting)) return;
  SetFocusedNode(target);
  // The owner may have refused the new focus, in which case the selection stays where it was too.
  if (fFocusedNode == target) SelectOnly(target);
}

// A left press on the button area only toggles the node. A press further right moves focus and
// selection and may arm a drag, which MouseMove starts later. The right button gets through only
// with toRightClickSelect.
void TBaseVirtualTree::MouseDown(TMouseButton button, TShiftState shift, Integer x, Integer y) {
  if (button == mbLeft && CanFocus() && !Focused()) SetFocus();
  inherited::MouseDown(button, shift, x, y);
  if (fDestroying || (button != mbLeft && !(button == mbRight && (fOptions->SelectionOptions() & toRightClickSelect))))
    return;
  TEventScope scope(this);
  PVirtualNode node = GetNodeAt(x, y);
  if (!node) return;
  const TRect buttonRect = ButtonRect(node);
  if (button == mbLeft && x >= buttonRect.Left && x < buttonRect.Right) {
    if ((fOptions->PaintOptions() & toShowButtons) && HasChildren(node)) DoToggle(node, !(node->States & vsExpanded));
    return;
  }
  // This catches presses in the indent left of the button and right clicks on the button itself;
  // neither selects anything.
  if (x < buttonRect.Right) return;
  const TColumnIndex column = fHeader->Columns()->ColumnFromPosition(x);
  if ((shift & ssCtrl) && (fOptions->SelectionOptions() & toMultiSelect)) {
    SetFocusedNode(node);
    SetSelected(node, !Selected(node));
  } else {
    SetFocusedNode(node);
    if (fFocusedNode == node) SelectOnly(node);
  }
  // The focus and selection handlers may have moved the focus or deleted the node, so a drag is
  // armed only if it is still the focused one.
  if (button == mbLeft && fFocusedNode == node && !(node->States & vsDeleting) &&
      DoBeforeDrag(node, column == NoColumn ? fHeader->MainColumn() : column)) {
    fDragCandidate = node;
    fDragStart = {x, y};
  }
}

void TBaseVirtualTree::MouseMove(TShiftState shift, Integer x, Integer y) {
  inherited::MouseMove(shift, x, y);
  if (fDestroying) return;
  TEventScope scope(this);
  if (fOptions->PaintOptions() & toHotTrack) {
    PVirtualNode hot = GetNodeAt(x, y);
    if (hot != fHotNode) {
      fHotNode = hot;
      Invalidate();
    }
  }
  // From a press at 100,100, a move to 103,105 starts the drag because one axis has reached 5,
  // while 104,104 does not.
  if (fDragCandidate && !fDragData && (shift & ssLeft) &&
      (std::abs(x - fDragStart.X) >= vt::kDragThreshold || std::abs(y - fDragStart.Y) >= vt::kDragThreshold)) {
    // The tree owns this object until EndDrag takes it over. Its list is fixed here from the
    // current selection, with the pressed node as a fallback when nothing is selected.
    fDragData = new TVTDragDataObject;
    fDragData->Owner = this;
    for (PVirtualNode n = GetFirstSelected(); n; n = GetNextSelected(n)) fDragData->Nodes.push_back(n);
    if (fDragData->Nodes.empty()) fDragData->Nodes.push_back(fDragCandidate);
    fDragCandidate = nullptr;
    Integer effect = DROPEFFECT_MOVE;
    fDragAccepted = DoDragOver(this, shift, dsDragEnter, {x, y}, dmNowhere, effect) && effect != DROPEFFECT_NONE;
  }
  if (!fDragData) return;
  PVirtualNode target = GetNodeAt(x, y);
  const TDropMode mode = DropModeAt(target, y);
  Integer effect = DROPEFFECT_MOVE;
  fDropTargetNode = target;
  fLastDropMode = mode;
  // After dsDragEnter the same mouse move goes on to send dsDragMove. The latest answer decides: a
  // drop counts only if it was accepted with an effect other than DROPEFFECT_NONE.
  fDragAccepted = DoDragOver(this, shift, dsDragMove, {x, y}, mode, effect) && effect != DROPEFFECT_NONE;
  Invalidate();
}

void TBaseVirtualTree::MouseUp(TMouseButton button, TShiftState shift, Integer x, Integer y) {
  inherited::MouseUp(button, shift, x, y);
  // Releasing any button forgets the armed press, so a later mouse move cannot start a drag from
  // it.
  fDragCandidate = nullptr;
  if (button != mbLeft || !fDragData || fDestroying) return;
  TEventScope scope(this);
  EndDrag(true, shift, {x, y});
}

void TBaseVirtualTree::DblClick() {
  if (fFocusedNode && (fOptions->MiscOptions() & toToggleOnDblClick) && HasChildren(fFocusedNode)) {
    TEventScope scope(this);
    DoToggle(fFocusedNode, !(fFocusedNode->States & vsExpanded));
  }
  inherited::DblClick();
}

// --- Images ---

void TBaseVirtualTree::SetImages(TCustomImageList* value) {
  if (fImages == value) return;
  if (fImages) fImages->RemoveFreeNotification(this);
  fImages = value;
  // The tree does not own the list. The registration makes Notification clear the pointer if the
  // list is destroyed first.
  if (fImages) fImages->FreeNotification(this);
  Invalidate();
}

void TBaseVirtualTree::SetStateImages(TCustomImageList* value) {
  if (fStateImages == value) return;
  if (fStateImages) fStateImages->RemoveFreeNotification(this);
  fStateImages = value;
  if (fStateImages) fStateImages->FreeNotification(this);
  Invalidate();
}

void TBaseVirtualTree::SetIndent(Integer value) {
  value = std::max(0, value);
  if (fIndent == value) return;
  fIndent = value;
  Invalidate();
}

void TBaseVirtualTree::Notification(TComponent* component, TOperation operation) {
  inherited::Notification(component, operation);
  if (operation != opRemove) return;
  // The two tests are independent because one list may serve as both.
  if (component == fImages) fImages = nullptr;
  if (component == fStateImages) fStateImages = nullptr;
}

void TBaseVirtualTree::DoGetImageIndex(PVirtualNode node, TVTImageKind kind, TColumnIndex column, bool& ghosted,
                                       Integer& index) {
  if (OnGetImageIndex) OnGetImageIndex(this, node, kind, column, ghosted, index);
}

Integer TBaseVirtualTree::ImageIndex(PVirtualNode node, TVTImageKind kind, TColumnIndex column) {
  bool ghosted = false;
  // The index stays -1 when the owner gives no answer. PaintCell then draws no image but still
  // reserves its width, so the texts line up.
  Integer index = -1;
  DoGetImageIndex(node, kind, column, ghosted, index);
  return index;
}

// --- Button bitmaps ---

void TBaseVirtualTree::PrepareBitmaps(bool needButtons, bool needLines) {
  (void)needLines;
  if (!needButtons) return;
  // The colours are painted into the bitmaps, so a style change requires drawing them again, which
  // CMStyleChanged does.
  const TColor back = StyleServices()->GetSystemColor(fColor);
  auto draw = [&](TBitmap* bm, bool plus) {
    bm->SetSize(vt::kButtonSize, vt::kButtonSize);
    TCanvas* c = bm->Canvas();
    c->Brush()->SetStyle(bsSolid);
    c->Brush()->SetColor(back);
    c->FillRect(Rect(0, 0, vt::kButtonSize, vt::kButtonSize));
    c->Pen()->SetColor(fColors->TreeLineColor());
    c->Rectangle(0, 0, vt::kButtonSize, vt::kButtonSize);
    c->Pen()->SetColor(StyleServices()->GetSystemColor(clWindowText));
    // LineTo leaves out its end point, so going from 2 to 7 paints pixels 2 to 6, centred on 4.
    c->MoveTo(2, vt::kButtonSize / 2);
    c->LineTo(vt::kButtonSize - 2, vt::kButtonSize / 2);
    if (plus) {
      c->MoveTo(vt::kButtonSize / 2, 2);
      c->LineTo(vt::kButtonSize / 2, vt::kButtonSize - 2);
    }
  };
  draw(fPlusBM, true);
  draw(fMinusBM, false);
  draw(fHotPlusBM, true);
  draw(fHotMinusBM, false);
}

void TBaseVirtualTree::CreateWnd() {
  inherited::CreateWnd();
  PrepareBitmaps(true, true);
}

void TBaseVirtualTree::DoExit() {
  // Losing the keyboard focus cancels a drag, just as Escape does, and also forgets a press that
  // has not become one yet.
  fDragCandidate = nullptr;
  if (fDragData) {
    TEventScope scope(this);
    EndDrag(false, 0, fDragStart);
  }
  inherited::DoExit();
}

void TBaseVirtualTree::CMMouseLeave(TMessage& msg) {
  // The message can concern another control; only one that names this tree clears the hot node.
  if (fHotNode && msg.LParam == reinterpret_cast<LPARAM>(this)) {
    fHotNode = nullptr;
    Invalidate();
  }
  VCL_INHERITED(msg);
}

void TBaseVirtualTree::CMStyleChanged(TMessage& msg) {
  PrepareBitmaps(true, true);
  Invalidate();
  VCL_INHERITED(msg);
}

// --- Painting ---

void TBaseVirtualTree::PaintButton(TCanvas* canvas, PVirtualNode node, const TRect& area) {
  const bool expanded = (node->States & vsExpanded) != 0, hot = node == fHotNode;
  TCustomStyleServices* style = StyleServices();
  // An active custom style gets the first chance to draw the glyph. If it is not in use or
  // DrawElement reports failure, the prepared bitmap is drawn instead.
  if (!DrawsOwnButtons() && TStyleManager::IsCustomStyleActive() && style->Enabled()) {
    const TThemedTreeview part = hot ? (expanded ? ttHotGlyphOpened : ttHotGlyphClosed)
                                     : (expanded ? ttGlyphOpened : ttGlyphClosed);
    // Centres the glyph: an area 18 wide has 9 pixels to spare, and half of that, rounded down,
    // puts it 4 pixels in.
    const Integer bx = area.Left + (area.Width() - vt::kButtonSize) / 2,
                  by = area.Top + (area.Height() - vt::kButtonSize) / 2;
    if (style->DrawElement(canvas->Handle(), style->GetElementDetails(part),
                           Rect(bx, by, bx + vt::kButtonSize, by + vt::kButtonSize)))
      return;
  }
  TBitmap* bm = expanded ? (hot ? fHotMinusBM : fMinusBM) : (hot ? fHotPlusBM : fPlusBM);
  if (bm->Empty()) return;
  const Integer bx = area.Left + (area.Width() - bm->Width()) / 2, by = area.Top + (area.Height() - bm->Height()) / 2;
  bm->Draw(canvas, Rect(bx, by, bx + bm->Width(), by + bm->Height()));
}

void TBaseVirtualTree::PaintHeader(TCanvas* canvas) {
  const Integer height = HeaderHeight();
  if (height <= 0) return;
  TCustomStyleServices* style = StyleServices();
  canvas->Brush()->SetStyle(bsSolid);
  canvas->Brush()->SetColor(style->GetSystemColor(clBtnFace));
  canvas->FillRect(Rect(0, 0, ClientWidth(), height));
  canvas->Font()->Assign(Font());
  canvas->Font()->SetColor(style->GetSystemColor(clBtnText));
  canvas->Pen()->SetColor(fColors->BorderColor());
  TVirtualTreeColumns* columns = fHeader->Columns();
  for (Integer i = 0; i < columns->Count(); ++i) {
    Integer left, right;
    if (!columns->ColumnBounds(i, left, right)) continue;
    TRect cell = Rect(left, 0, right, height);
    canvas->Brush()->SetStyle(bsClear);
    canvas->TextRect(cell, left + fTextMargin, (height - canvas->TextHeight(columns->Items(i)->Text())) / 2,
                     columns->Items(i)->Text());
    canvas->Brush()->SetStyle(bsSolid);
    // The divider uses right - 1, the last pixel inside this column, because right already belongs
    // to the next one.
    canvas->MoveTo(right - 1, 0);
    canvas->LineTo(right - 1, height);
  }
  canvas->MoveTo(0, height - 1);
  canvas->LineTo(ClientWidth(), height - 1);
}

// x moves to the right as the parts are drawn: button area, state image, image, text. Lines,
// button and state image appear in the main column only, the normal image in each column.
void TBaseVirtualTree::PaintCell(TCanvas* canvas, PVirtualNode node, TColumnIndex column, const TRect& cell,
                                 bool main) {
  const Integer midY = (cell.Top + cell.Bottom) / 2;
  Integer x = cell.Left;
  const TVTPaintOptions paint = fOptions->PaintOptions();
  if (main) {
    const Integer left = LevelLeft(node);
    if (paint & toShowTreeLines) {
      canvas->Pen()->SetColor(fColors->TreeLineColor());
      canvas->Pen()->SetStyle(psDot);
      const bool rooted = (paint & toShowRoot) || GetNodeLevel(node) > 0;
      if (rooted) {
        const Integer cx = left + fIndent / 2;
        canvas->MoveTo(cx, midY);
        canvas->LineTo(left + fIndent, midY);
        // The line reaches up when there is something above to join, a previous sibling or a
        // parent; the first top-level node starts it at the middle. The + 1 below makes the line
        // include the pixel at midY, as LineTo omits its end point.
        canvas->MoveTo(cx, node->PrevSibling || node->Parent != fRoot ? cell.Top : midY);
        canvas->LineTo(cx, node->NextSibling ? cell.Bottom : midY + 1);
      }
      for (PVirtualNode a = NodeParent(node); a; a = NodeParent(a)) {
        // An ancestor with a later sibling needs its line carried through this row to reach that
        // sibling further down. Others have nothing left to join.
        if (!a->NextSibling || (!(paint & toShowRoot) && GetNodeLevel(a) == 0)) continue;
        const Integer ax = LevelLeft(a) + fIndent / 2;
        canvas->MoveTo(ax, cell.Top);
        canvas->LineTo(ax, cell.Bottom);
      }
      canvas->Pen()->SetStyle(psSolid);
    }
    if ((paint & toShowButtons) && (node->States & vsHasChildren) && ((paint & toShowRoot) || GetNodeLevel(node) > 0))
      PaintButton(canvas, node, Rect(left, cell.Top, left + fIndent, cell.Bottom));
    x = left + fIndent;
    if (fStateImages) {
      const Integer index = ImageIndex(node, ikState, column);
      if (index >= 0 && index < fStateImages->Count())
        fStateImages->Draw(canvas, x, cell.Top + (cell.Height() - fStateImages->Height()) / 2, index, Enabled());
      x += fStateImages->Width() + 2;
    }
  }
  if (fImages) {
    const bool selected = (node->States & vsSelected) != 0;
    Integer index = selected ? ImageIndex(node, ikSelected, column) : -1;
    // A selected node for which the owner supplies no ikSelected image falls back to the normal
    // one.
    if (index < 0) index = ImageIndex(node, ikNormal, column);
    const Integer iy = cell.Top + (cell.Height() - fImages->Height()) / 2;
    if (index >= 0 && index < fImages->Count()) {
      fImages->Draw(canvas, x, iy, index, Enabled() && !(node->States & vsDisabled));
      const Integer overlay = ImageIndex(node, ikOverlay, column);
      if (overlay >= 0 && overlay < fImages->Count()) fImages->Draw(canvas, x, iy, overlay, Enabled());
    }
    x += fImages->Width() + 2;
  }
  const String text = GetCellText(node, column);
  // Fetching the text can run the owner's handlers, which may delete the node.
  if (node->States & vsDeleting) return;
  const bool selected = (node->States & vsSelected) && !(fOptions->SelectionOptions() & toDisableDrawSelection);
  const bool showSelection = selected && (Focused() || !(paint & toHideSelection));
  const Integer textWidth = canvas->TextWidth(text) + 2 * fTextMargin;
  TRect textRect = Rect(x, cell.Top, std::min(cell.Right, x + textWidth), cell.Bottom);
  if ((fOptions->SelectionOptions() & toFullRowSelect)) textRect = Rect(x, cell.Top, cell.Right, cell.Bottom);
  // The first matching case wins: drop target colours hide the selection, and selection colours
  // hide the disabled and hot ones.
  if (node == fDropTargetNode && fLastDropMode == dmOnNode) {
    canvas->Brush()->SetColor(fColors->DropTargetColor());
    canvas->FillRect(textRect);
    canvas->Brush()->SetColor(fColors->DropTargetBorderColor());
    canvas->FrameRect(textRect);
    canvas->Font()->SetColor(fColors->SelectionTextColor());
  } else if (showSelection && (main || (fOptions->SelectionOptions() & toFullRowSelect))) {
    const bool focused = Focused();
    canvas->Brush()->SetColor(focused ? fColors->FocusedSelectionColor() : fColors->UnfocusedSelectionColor());
    canvas->FillRect(textRect);
    canvas->Brush()->SetColor(focused ? fColors->FocusedSelectionBorderColor()
                                      : fColors->UnfocusedSelectionBorderColor());
    canvas->FrameRect(textRect);
    canvas->Font()->SetColor(focused ? fColors->SelectionTextColor() : fColors->UnfocusedColor());
  } else if ((node->States & vsDisabled) || !Enabled()) {
    canvas->Font()->SetColor(fColors->DisabledColor());
  } else if (node == fHotNode && (paint & toHotTrack)) {
    canvas->Font()->SetColor(fColors->HotColor());
  }
  canvas->Brush()->SetStyle(bsClear);
  TRect clip = Rect(x, cell.Top, cell.Right, cell.Bottom);
  canvas->TextRect(clip, x + fTextMargin, cell.Top + (cell.Height() - canvas->TextHeight(text)) / 2, text);
  canvas->Brush()->SetStyle(bsSolid);
  if (main && node == fFocusedNode && Focused() && !(paint & toHideFocusRect)) canvas->DrawFocusRect(textRect);
}

void TBaseVirtualTree::PaintNode(TCanvas* canvas, PVirtualNode node, Integer row) {
  const TRect rowRect = RowRect(row);
  const TVTPaintOptions paint = fOptions->PaintOptions();
  TVirtualTreeColumns* columns = fHeader->Columns();
  // PaintCell leaves font, brush and pen changed, so each cell begins from this state; otherwise a
  // selected cell's text colour would carry over to the next.
  auto reset = [&] {
    canvas->Font()->Assign(Font());
    canvas->Font()->SetColor(StyleServices()->GetSystemColor(Font()->Color()));
    canvas->Brush()->SetStyle(bsSolid);
    canvas->Brush()->SetColor(StyleServices()->GetSystemColor(fColor));
    canvas->Pen()->SetStyle(psSolid);
  };
  if (columns->Count() == 0) {
    reset();
    PaintCell(canvas, node, NoColumn, rowRect, true);
  } else {
    const TColumnIndex main = fHeader->MainColumn();
    for (Integer i = 0; i < columns->Count() && !(node->States & vsDeleting); ++i) {
      Integer left, right;
      if (!columns->ColumnBounds(i, left, right)) continue;
      reset();
      PaintCell(canvas, node, i, Rect(left, rowRect.Top, right, rowRect.Bottom), i == main);
      if (paint & toShowVertGridLines) {
        canvas->Pen()->SetColor(fColors->GridLineColor());
        canvas->MoveTo(right - 1, rowRect.Top);
        canvas->LineTo(right - 1, rowRect.Bottom);
      }
    }
  }
  if (paint & toShowHorzGridLines) {
    canvas->Pen()->SetColor(fColors->GridLineColor());
    canvas->MoveTo(rowRect.Left, rowRect.Bottom - 1);
    canvas->LineTo(rowRect.Right, rowRect.Bottom - 1);
  }
  // Only drops between rows are marked with a line here; a drop onto the node itself is shown by
  // PaintCell filling the text area.
  if (node == fDropTargetNode && (fLastDropMode == dmAbove || fLastDropMode == dmBelow) &&
      (paint & toShowDropmark)) {
    const Integer y = fLastDropMode == dmAbove ? rowRect.Top : rowRect.Bottom - 1;
    canvas->Pen()->SetColor(fColors->DropMarkColor());
    canvas->MoveTo(LevelLeft(node) + fIndent, y);
    canvas->LineTo(rowRect.Right, y);
  }
}

void TBaseVirtualTree::Paint() {
  TCanvas* canvas = Canvas();
  TEventScope scope(this);
  canvas->Brush()->SetStyle(bsSolid);
  canvas->Brush()->SetColor(StyleServices()->GetSystemColor(fColor));
  canvas->FillRect(GetClientRect());
  // The bitmaps are normally drawn in CreateWnd; this catches the case where they are still empty.
  if (fPlusBM->Empty()) PrepareBitmaps(true, true);
  PaintHeader(canvas);
  const std::vector<PVirtualNode> rows = Rows();  // the handlers may change the tree
  // fTopRow is read after Rows, which may have corrected it. One row beyond the full page is
  // painted for the partly visible one: with top row 5 and ten rows per page, rows 5 to 15 are
  // drawn.
  const Integer last = std::min(static_cast<Integer>(rows.size()), fTopRow + PageRows() + 1);
  for (Integer row = fTopRow; row < last; ++row)
    if (!(rows[static_cast<size_t>(row)]->States & vsDeleting)) PaintNode(canvas, rows[static_cast<size_t>(row)], row);
}

// The handlers are filed under StaticClass, and FinalizeVirtualTrees removes them by that same
// class.
void TBaseVirtualTree::RegisterMessages() {
  RegisterMessageHandlers(StaticClass(), {PM_MESSAGE(CM_STYLECHANGED, TBaseVirtualTree::CMStyleChanged),
                                          PM_MESSAGE(CM_MOUSELEAVE, TBaseVirtualTree::CMMouseLeave)});
}

// --- String tree ---

void TCustomVirtualStringTree::SetDefaultText(const String& value) {
  if (fDefaultText == value) return;
  fDefaultText = value;
  Invalidate();
}

void TCustomVirtualStringTree::DoGetText(PVirtualNode node, TColumnIndex column, TVSTTextType textType, String& text) {
  if (OnGetText) OnGetText(this, node, column, textType, text);
}

String TCustomVirtualStringTree::Text(PVirtualNode node, TColumnIndex column) {
  if (!node || node == RootNode() || (node->States & vsDeleting)) return String();
  InitNode(node);
  // The default text remains when the owner's handler leaves it untouched. vsDeleting is tested
  // again after InitNode, since initialising may have deleted the node.
  String text = fDefaultText;
  if (!(node->States & vsDeleting)) DoGetText(node, column, ttNormal, text);
  return text;
}

void InitializeVirtualTrees() { TBaseVirtualTree::RegisterMessages(); }

void FinalizeVirtualTrees() {
  UnregisterMessageHandlers(TBaseVirtualTree::StaticClass());
  for (TClass c : {TCustomVirtualTreeOptions::StaticClass(), TStringTreeOptions::StaticClass(),
                   TVTColors::StaticClass(), TVirtualTreeColumn::StaticClass(), TVirtualTreeColumns::StaticClass(),
                   TVTHeader::StaticClass(), TBaseVirtualTree::StaticClass(),
                   TCustomVirtualStringTree::StaticClass(), TVirtualStringTree::StaticClass(),
                   TVclStyleScrollBarsHook::StaticClass()})
    UnRegisterClass(c);
}
