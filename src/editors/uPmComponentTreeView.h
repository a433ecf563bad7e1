// The tree of hierarchical components: shows a root component with its children (some hidden
// or shown without children by events), adds components of a class under a node, deletes and
// moves them by keys or drag and drop within the tree, and keeps the components in step.
#pragma once

#include "businessobjects/uHierarchicalComponents.h"
#include "editors/uNALVirtualStringTree.h"

enum TPmMoveDirection { mdUp, mdDown, mdLeft, mdRight };

class TPmComponentTreeView;
using TPmAfterAddComponentEvent = TMethodPtr<void(TPmComponentTreeView* ATreeView, PVirtualNode& ANode)>;
using TPmAfterCreateComponentEvent =
    TMethodPtr<void(TPmComponentTreeView* ATreeView, TPmHierarchicalComponent*& AComponent)>;
using TPmComponentTreeViewNodeTestEvent =
    TMethodPtr<void(TPmComponentTreeView* ATreeView, TPmHierarchicalComponent* AComponent, bool& AResult)>;

class TPmComponentTreeView : public TNALVirtualStringTree {
  PM_CLASS(TPmComponentTreeView, TNALVirtualStringTree)
 public:
  explicit TPmComponentTreeView(TComponent* owner = nullptr);

  // Shows the component as the only top node, expanded.
  void Load(TPmHierarchicalComponent* ARootComponent);
  // The new node, or nil while read-only or without a focused node.
  PVirtualNode AddComponentToFocusedNode(TPmHierarchicalComponentClass AClass);
  // PmError 2603 when the class may not stand under the node's component; nil while read-only.
  PVirtualNode AddComponentToNode(PVirtualNode ANode, TPmHierarchicalComponentClass AClass);
  // Frees the focused node's component (never the root component's) when it can be deleted.
  void DeleteFocusedNode();
  // False, after a warning, when the move cannot be done.
  bool MoveFocusedNode(TPmMoveDirection ADirection);
  bool ReadOnly() const { return fReadOnly; }
  void SetReadOnly(bool Value) { fReadOnly = Value; }
  TPmHierarchicalComponentClass LastInsertedClass() const { return fLastInsertedClass; }
  TPmHierarchicalComponent* RootComponent() const { return fRootComponent; }
  TPmHierarchicalComponent* NodeComponent(PVirtualNode ANode) const;
  TVTNodeAttachMode MovedMethod() const { return fMovedMethod; }
  using TCustomControl::Canvas;

  TPmAfterAddComponentEvent AfterAddComponent;
  TPmAfterCreateComponentEvent AfterCreateComponent;
  TPmComponentTreeViewNodeTestEvent OnNodeHasChildren;
  TPmComponentTreeViewNodeTestEvent OnNodeIsHidden;

  virtual void DoAfterAddComponent(PVirtualNode ANode);
  virtual void DoAfterCreateComponent(TPmHierarchicalComponent* AComponent);

 protected:
  void DoInitNode(PVirtualNode parent, PVirtualNode node, TVirtualNodeInitStates& initStates) override;
  bool DoInitChildren(PVirtualNode node, Cardinal& childCount) override;
  void DoGetText(PVirtualNode node, TColumnIndex column, TVSTTextType textType, String& text) override;
  void DoGetImageIndex(PVirtualNode node, TVTImageKind kind, TColumnIndex column, bool& ghosted,
                       Integer& index) override;
  bool DoNodeMoving(PVirtualNode node, PVirtualNode target) override;
  void DoNodeMoved(PVirtualNode node) override;
  bool InternalConnectNode(PVirtualNode node, PVirtualNode target, TBaseVirtualTree* destination,
                           TVTNodeAttachMode mode) override;
  bool DoBeforeDrag(PVirtualNode node, TColumnIndex column) override;
  bool DoDragOver(TObject* source, TShiftState shift, TDragState state, TPoint pt, TDropMode mode,
                  Integer& effect) override;
  void DoDragDrop(TObject* source, TVTDragDataObject* dataObject, const TFormatArray& formats, TShiftState shift,
                  TPoint pt, Integer& effect, TDropMode mode) override;

 private:
  Integer VisibleChildCount(TPmHierarchicalComponent* AComponent);
  bool IsHidden(TPmHierarchicalComponent* AComponent);
  PVirtualNode RootComponentNode() const { return GetFirst(); }
  TPmHierarchicalComponent* fRootComponent = nullptr;
  TPmHierarchicalComponentClass fLastInsertedClass = nullptr;
  PVirtualNode fMovedNode = nullptr;
  PVirtualNode fMovedToNode = nullptr;
  TVTNodeAttachMode fMovedMethod = amNoWhere;
  bool fReadOnly = false;
  bool fNodeMoved = false;
};

void InitializePmComponentTreeView();
void FinalizePmComponentTreeView();
