/*
 * Shows a hierarchy of components as tree nodes and applies edits to both. Each node's data holds
 * a component pointer; children are read from the component when a node is initialised, filtered
 * by the two test events. Adding creates the component, links it to its parent and then adds the
 * node. In a move the tree asks DoNodeMoving for permission, and DoNodeMoved repeats the change
 * among the components. The move state is shared through fMovedNode, fMovedToNode, fMovedMethod
 * and fNodeMoved.
 */
#include "editors/uPmComponentTreeView.h"

#include <algorithm>

#include "controls/uNCLDlgFunc.h"
#include "runtime/uError.h"
#include "sys/vcl/ctl/Forms.h"

PM_CLASS_IMPL(TPmComponentTreeView)

namespace {
// The first %s takes the new component's class and the second the parent's, in the order of the
// list given to PmError.
const Char* const rsCannotPlaceClass = u"Třídu %s není možné zařadit do třídy %s!";
const Char* const rsWarningCaption = u"Upozornění";
const Char* const rsMoveNotPossible = u"Požadovaný přesun není možné provést.";
}  // namespace

TPmComponentTreeView::TPmComponentTreeView(TComponent* owner) : TNALVirtualStringTree(owner) {
  // Room for one component pointer per node, as NodeComponent reads it.
  SetNodeDataSize(sizeof(void*));
}

// The tree's hidden root node carries no component, so it gives null just as a null node does.
TPmHierarchicalComponent* TPmComponentTreeView::NodeComponent(PVirtualNode ANode) const {
  if (!ANode || ANode == RootNode()) return nullptr;
  auto** data = GetNodeData<TPmHierarchicalComponent*>(ANode);
  return data ? *data : nullptr;
}

bool TPmComponentTreeView::IsHidden(TPmHierarchicalComponent* AComponent) {
  bool hidden = false;
  if (OnNodeIsHidden) OnNodeIsHidden(this, AComponent, hidden);
  return hidden;
}

// Counts direct children that are not hidden; zero for null or when OnNodeHasChildren says no.
// Without a handler the component's children count.
Integer TPmComponentTreeView::VisibleChildCount(TPmHierarchicalComponent* AComponent) {
  if (!AComponent) return 0;
  bool has = true;
  if (OnNodeHasChildren) OnNodeHasChildren(this, AComponent, has);
  if (!has) return 0;
  Integer n = 0;
  for (Integer i = 0; i < AComponent->Count(); ++i)
    if (!IsHidden(AComponent->GetItem(i))) ++n;
  return n;
}

void TPmComponentTreeView::Load(TPmHierarchicalComponent* ARootComponent) {
  Clear();
  SetNodeDataSize(sizeof(void*));
  // Clear has deleted the nodes these pointed to.
  fMovedNode = fMovedToNode = nullptr;
  PVirtualNode node = AddChild(nullptr, ARootComponent);
  fRootComponent = ARootComponent;
  ReinitNode(node, false);
  SetExpanded(node, true);
  InvalidateNode(node);
}

void TPmComponentTreeView::DoInitNode(PVirtualNode parent, PVirtualNode node, TVirtualNodeInitStates& initStates) {
  inherited::DoInitNode(parent, node, initStates);
  // Drops children left from an earlier initialisation, so that building them again does not show
  // them twice.
  if (node->ChildCount > 0) DeleteChildren(node);
  if (VisibleChildCount(NodeComponent(node)) > 0)
    initStates |= ivsHasChildren;
  else
    initStates &= ~ivsHasChildren;
}

// Builds one level of nodes from the component: five children with two hidden give a childCount of
// 3 and three nodes. OnNodeIsHidden must answer alike in the count and in the loop, or the two
// disagree.
bool TPmComponentTreeView::DoInitChildren(PVirtualNode node, Cardinal& childCount) {
  inherited::DoInitChildren(node, childCount);
  TPmHierarchicalComponent* comp = NodeComponent(node);
  const Integer visible = VisibleChildCount(comp);
  childCount = static_cast<Cardinal>(visible);
  if (visible == 0) {
    SetHasChildren(node, false);
    return true;
  }
  for (Integer i = 0; i < comp->Count(); ++i) {
    TPmHierarchicalComponent* child = comp->GetItem(i);
    if (IsHidden(child)) continue;
    PVirtualNode added = AddChild(node, child);
    // Marked as initialised because the node is already complete, which is why its has-children
    // flag is set by hand on the next line.
    added->States |= vsInitialized;
    if (VisibleChildCount(child) > 0) SetHasChildren(added, true);
  }
  return true;
}

void TPmComponentTreeView::DoGetText(PVirtualNode node, TColumnIndex column, TVSTTextType textType, String& text) {
  inherited::DoGetText(node, column, textType, text);
  // Text is supplied for a tree without columns; with columns the inherited text stands.
  if (column != NoColumn) return;
  if (TPmHierarchicalComponent* comp = NodeComponent(node)) text = comp->GetDisplayName();
}

void TPmComponentTreeView::DoGetImageIndex(PVirtualNode node, TVTImageKind kind, TColumnIndex column, bool& ghosted,
                                           Integer& index) {
  inherited::DoGetImageIndex(node, kind, column, ghosted, index);
  // NoColumn is negative, so it passes here together with the first column.
  if (column > 0) return;
  TPmHierarchicalComponent* comp = NodeComponent(node);
  switch (kind) {
    case ikNormal:
    case ikSelected: index = comp ? comp->GetImageIndex() : -1; break;
    case ikState: index = comp ? comp->GetStateIndex() : -1; break;
    default: index = -1; break;
  }
}

PVirtualNode TPmComponentTreeView::AddComponentToFocusedNode(TPmHierarchicalComponentClass AClass) {
  PM_ASSERT(AClass, u"uPmComponentTreeView: the class is not assigned");
  if (fReadOnly || !FocusedNode()) return nullptr;
  return AddComponentToNode(FocusedNode(), AClass);
}

// Creates the component, checks it against the parent, then links component and node. Returns the
// new node, focused and selected.
PVirtualNode TPmComponentTreeView::AddComponentToNode(PVirtualNode ANode, TPmHierarchicalComponentClass AClass) {
  PM_ASSERT(ANode && AClass, u"uPmComponentTreeView: the node or the class is not assigned");
  if (fReadOnly) return nullptr;
  TPmHierarchicalComponent* parent = NodeComponent(ANode);
  PM_ASSERT(parent, u"uPmComponentTreeView: the node has no component");
  auto* comp = dynamic_cast<TPmHierarchicalComponent*>(CreateComponent(AClass, fRootComponent));
  PM_ASSERT(comp, u"uPmComponentTreeView: the class makes no hierarchical component");
  // The class's answer comes from an instance: it goes again at once when the parent is refused.
  if (!comp->CanAcceptParent(parent)) {
    // Both names are needed for the message, and the new component's must be read before it is
    // freed.
    const String className = comp->ClassName();
    FreeObj(comp);
    throw PmError(2603, rsCannotPlaceClass, esSerious, {className, parent->ClassName()});
  }
  // Expanding comes before parent->Add: a node not yet opened builds its children from the
  // component now, and if the new one were already among them, AddChild below would show it a
  // second time.
  SetExpanded(ANode, true);
  DoAfterCreateComponent(comp);
  parent->Add(comp);
  PVirtualNode node = AddChild(ANode, comp);
  node->States |= vsInitialized;
  if (VisibleChildCount(comp) > 0) SetHasChildren(node, true);
  ClearSelection();
  SetFocusedNode(node);
  SetSelected(node, true);
  fLastInsertedClass = AClass;
  DoAfterAddComponent(node);
  return node;
}

void TPmComponentTreeView::DoAfterCreateComponent(TPmHierarchicalComponent* AComponent) {
  if (AfterCreateComponent) AfterCreateComponent(this, AComponent);
}

// Adds the children the component asks for by itself. AddComponentToNode calls back here for each
// of them, so this runs down level by level until a component names no classes; the lists must not
// lead back to a class above.
void TPmComponentTreeView::DoAfterAddComponent(PVirtualNode ANode) {
  if (AfterAddComponent) AfterAddComponent(this, ANode);
  TPmHierarchicalComponent* comp = NodeComponent(ANode);
  if (!comp) return;
  TPmHierarchicalComponentClassArray classes;
  comp->AppendChildComponents(classes);
  if (classes.empty()) return;
  for (TPmHierarchicalComponentClass c : classes) AddComponentToNode(ANode, c);
  // Each nested add moved the focus to its own node; this returns it to the outer one.
  ClearSelection();
  SetFocusedNode(ANode);
  SetSelected(ANode, true);
}

void TPmComponentTreeView::DeleteFocusedNode() {
  PVirtualNode node = FocusedNode();
  // A top node has no parent, which keeps the root component from being deleted.
  if (fReadOnly || !node || NodeParent(node) == nullptr) return;
  TPmHierarchicalComponent* comp = NodeComponent(node);
  if (!comp || !comp->CanDelete()) return;
  // The remembered move nodes are cleared when they lie in the subtree about to go. HasAsParent
  // walks the parent links, so this must precede DeleteNode.
  if (fMovedNode == node || HasAsParent(fMovedNode, node)) fMovedNode = nullptr;
  if (fMovedToNode == node || HasAsParent(fMovedToNode, node)) fMovedToNode = nullptr;
  // The node goes before its component, so the tree is not left with a pointer to a freed object.
  DeleteNode(node);
  FreeObj(comp);
}

bool TPmComponentTreeView::MoveFocusedNode(TPmMoveDirection ADirection) {
  // DoNodeMoving sets this during MoveTo. It stays false when no move is tried, for example mdUp
  // on a first sibling, and the warning follows.
  fNodeMoved = false;
  PVirtualNode node = FocusedNode();
  TPmHierarchicalComponent* comp = NodeComponent(node);
  if (!fReadOnly && comp && comp->CanChangePosition()) {
    switch (ADirection) {
      case mdUp:
        if (PVirtualNode prev = GetPreviousSibling(node)) MoveTo(node, prev, amInsertBefore, false);
        break;
      case mdDown:
        if (PVirtualNode next = GetNextSibling(node)) MoveTo(node, next, amInsertAfter, false);
        break;
      case mdLeft:
        // Children of the root component are at level 1; moving one left would put it beside the
        // root.
        if (GetNodeLevel(node) > 1) MoveTo(node, NodeParent(node), amInsertAfter, false);
        break;
      case mdRight:
        // Moving right makes the node the last child of the sibling above it.
        if (PVirtualNode prev = GetPreviousSibling(node)) MoveTo(node, prev, amAddChildLast, false);
        break;
    }
    SetSelected(node, true);
    SetFocusedNode(node);
  }
  if (!fNodeMoved)
    ShowMessageDialog(rsWarningCaption, rsMoveNotPossible, ZOZMessageBox::mdWarning, GetParentForm(this), false, 0);
  return fNodeMoved;
}

bool TPmComponentTreeView::InternalConnectNode(PVirtualNode node, PVirtualNode target, TBaseVirtualTree* destination,
                                               TVTNodeAttachMode mode) {
  // DoNodeMoved receives no attach mode, so it is kept here for placing the component.
  fMovedMethod = mode;
  return inherited::InternalConnectNode(node, target, destination, mode);
}

bool TPmComponentTreeView::DoNodeMoving(PVirtualNode node, PVirtualNode target) {
  TPmHierarchicalComponent* comp = NodeComponent(node);
  bool allowed = comp && comp->CanChangePosition();
  if (allowed) {
    const bool asChild = fMovedMethod == amAddChildFirst || fMovedMethod == amAddChildLast;
    // For the child modes the new parent is the target itself, for the others the target's parent.
    // A parent that stays the same is not asked CanAcceptParent again, so reordering needs just
    // CanMove.
    TPmHierarchicalComponent* parent = NodeComponent(asChild ? target : NodeParent(target));
    fMovedNode = node;
    fMovedToNode = target;
    // Beside the root component there is no parent to take the component.
    allowed = parent && comp->CanMove(parent) && (parent == comp->Parent() || comp->CanAcceptParent(parent));
  }
  fNodeMoved = allowed;
  return allowed;
}

// The node already stands in its new place; this brings the components into the same order. Nodes
// other than the one noted in DoNodeMoving are ignored.
void TPmComponentTreeView::DoNodeMoved(PVirtualNode node) {
  if (node != fMovedNode || !fMovedToNode) return;
  TPmHierarchicalComponent* comp = NodeComponent(node);
  TPmHierarchicalComponent* target = NodeComponent(fMovedToNode);
  if (!comp || !target) return;
  // Removal comes before ItemIndex is read, because it shifts the later siblings. Moving A after B
  // in A, B, C: without A, B has index 0, so A goes in at 1 and the result is B, A, C.
  if (comp->Parent()) comp->Parent()->Remove(comp);
  switch (fMovedMethod) {
    case amInsertBefore:
      if (target->Parent()) target->Parent()->Insert(target->ItemIndex(), comp);
      break;
    case amInsertAfter:
      if (target->Parent()) target->Parent()->Insert(target->ItemIndex() + 1, comp);
      break;
    case amAddChildFirst: target->Insert(0, comp); break;
    case amAddChildLast: target->Add(comp); break;
    default: break;
  }
}

bool TPmComponentTreeView::DoBeforeDrag(PVirtualNode node, TColumnIndex) {
  return !fReadOnly && node && node != RootComponentNode();
}

bool TPmComponentTreeView::DoDragOver(TObject* source, TShiftState shift, TDragState state, TPoint pt, TDropMode mode,
                                      Integer& effect) {
  inherited::DoDragOver(source, shift, state, pt, mode, effect);
  // Only this tree's own nodes may be dropped here.
  const bool accept = source == this && !fReadOnly;
  // Set after the inherited call, so this decision replaces whatever effect it left.
  effect = accept ? DROPEFFECT_MOVE : DROPEFFECT_NONE;
  return accept;
}

void TPmComponentTreeView::DoDragDrop(TObject* source, TVTDragDataObject* dataObject, const TFormatArray& formats,
                                      TShiftState shift, TPoint pt, Integer& effect, TDropMode mode) {
  inherited::DoDragDrop(source, dataObject, formats, shift, pt, effect, mode);
  PVirtualNode target = DropTargetNode();
  // The data object must come from this tree too, since its nodes are moved as this tree's own.
  if (!dataObject || source != this || dataObject->Owner != this || !target || fReadOnly) {
    effect = DROPEFFECT_NONE;
    return;
  }
  // A node dropped onto itself or into its own subtree goes nowhere.
  for (PVirtualNode n : dataObject->Nodes)
    if (n == target || HasAsParent(target, n)) {
      effect = DROPEFFECT_NONE;
      ShowMessageDialog(rsWarningCaption, rsMoveNotPossible, ZOZMessageBox::mdWarning, GetParentForm(this), false, 0);
      return;
    }
  effect = DROPEFFECT_MOVE;
  TVTNodeAttachMode attach = amNoWhere;
  switch (mode) {
    case dmAbove: attach = amInsertBefore; break;
    case dmOnNode: attach = amAddChildLast; break;
    case dmBelow: attach = amInsertAfter; break;
    default: break;
  }
  // Nothing may stand beside the root component: a drop above it becomes its first child, and a
  // drop on or below it the last.
  if (target == RootComponentNode()) attach = attach == amInsertBefore ? amAddChildFirst : amAddChildLast;
  // Nodes are moved only if the data is offered in the tree's own format.
  if (std::find(formats.begin(), formats.end(), CF_VIRTUALTREE) != formats.end())
    ProcessDrop(dataObject, target, effect, attach);
}

void InitializePmComponentTreeView() { RegisterComponentClass<TPmComponentTreeView>(); }

// Counterpart of InitializePmComponentTreeView, for use at shutdown.
void FinalizePmComponentTreeView() {
  UnregisterComponentFactory(TPmComponentTreeView::StaticClass());
  UnRegisterClass(TPmComponentTreeView::StaticClass());
}
