// The tree view: nodes with text, data and images in a tree of expandable levels, one node
// selected, the keys of a tree (arrows, Home, End, +, -, *), expand buttons and lines, and the
// custom-draw stages for the control and each item. A node freed from one of the tree's own
// events is unlinked at once and released when the outermost event returns, so the code that
// fired the event never reads freed memory.
#pragma once

#include <vector>

#include "sys/vcl/ctl/ComCtrlsViews.h"

class TTreeNodes;
class TCustomTreeView;

// The native style bits the tree reads back from its window (a subclass may drop some).
constexpr Cardinal TVS_HASBUTTONS = 0x1, TVS_HASLINES = 0x2, TVS_LINESATROOT = 0x4, TVS_SHOWSELALWAYS = 0x20;

class TTreeNode : public TPersistent {
  PM_CLASS(TTreeNode, TPersistent)
 public:
  explicit TTreeNode(TTreeNodes* owner = nullptr) : fOwner(owner) {}
  ~TTreeNode() override;
  TTreeNodes* Owner() const { return fOwner; }
  TCustomTreeView* TreeView() const;
  const String& Text() const { return fText; }
  void SetText(const String& value);
  void* Data() const { return fData; }
  void SetData(void* value) { fData = value; }
  Integer ImageIndex() const { return fImageIndex; }
  void SetImageIndex(Integer value);
  Integer SelectedIndex() const { return fSelectedIndex; }
  void SetSelectedIndex(Integer value);
  // 0 for a top-level node.
  Integer Level() const;
  // Null for a top-level node.
  TTreeNode* Parent() const;
  // Set when a child is added, cleared when the last goes; may be set ahead of the children
  // (filled in OnExpanding).
  bool HasChildren() const { return fHasChildren; }
  void SetHasChildren(bool value);
  Integer Count() const { return static_cast<Integer>(fChildren.size()); }
  // Raises EListError outside the children.
  TTreeNode* Item(Integer index) const;
  // The position among its siblings.
  Integer Index() const;
  // The position in the whole tree, parents before children.
  Integer AbsoluteIndex() const;
  TTreeNode* GetFirstChild() const { return fChildren.empty() ? nullptr : fChildren.front(); }
  TTreeNode* GetLastChild() const { return fChildren.empty() ? nullptr : fChildren.back(); }
  TTreeNode* GetNextSibling() const;
  TTreeNode* GetPrevSibling() const;
  // Depth first, expanded or not.
  TTreeNode* GetNext() const;
  // The next and previous nodes a person sees.
  TTreeNode* GetNextVisible() const;
  TTreeNode* GetPrevVisible() const;
  bool Expanded() const { return fExpanded; }
  // Through OnExpanding/OnCollapsing, which may refuse.
  void SetExpanded(bool value);
  void Expand(bool recurse);
  void Collapse(bool recurse);
  bool Selected() const;
  void SetSelected(bool value);
  bool Focused() const { return Selected(); }
  // Every ancestor is expanded.
  bool IsVisible() const;
  // Expands the ancestors and scrolls the node into view.
  void MakeVisible();
  // The row's rectangle, or with textOnly the text's; empty when not visible.
  TRect DisplayRect(bool textOnly) const;
  bool Deleting() const { return fDeleting; }
  void Delete();
  void DeleteChildren();

 private:
  friend class TTreeNodes;
  friend class TCustomTreeView;
  TTreeNodes* fOwner;
  TTreeNode* fParent = nullptr;  // the hidden root for top-level nodes
  std::vector<TTreeNode*> fChildren;
  String fText;
  void* fData = nullptr;
  Integer fImageIndex = -1, fSelectedIndex = -1;
  bool fHasChildren = false, fExpanded = false, fDeleting = false;
};

class TTreeNodes : public TPersistent {
  PM_CLASS(TTreeNodes, TPersistent)
 public:
  explicit TTreeNodes(TCustomTreeView* owner = nullptr);
  ~TTreeNodes() override;
  TCustomTreeView* Owner() const { return fOwner; }
  // Every node, at every level.
  Integer Count() const { return fCount; }
  // By AbsoluteIndex; raises EListError outside.
  TTreeNode* Item(Integer index) const;
  TTreeNode* GetFirstNode() const { return fRoot->GetFirstChild(); }
  // A new last sibling of the given node (a top-level node for null).
  TTreeNode* Add(TTreeNode* sibling, const String& text) { return AddObject(sibling, text, nullptr); }
  TTreeNode* AddObject(TTreeNode* sibling, const String& text, void* data);
  TTreeNode* AddFirst(TTreeNode* sibling, const String& text);
  // A new last (first) child of the parent (a top-level node for null).
  TTreeNode* AddChild(TTreeNode* parent, const String& text) { return AddChildObject(parent, text, nullptr); }
  TTreeNode* AddChildObject(TTreeNode* parent, const String& text, void* data);
  TTreeNode* AddChildFirst(TTreeNode* parent, const String& text);
  // A new node just before the given one (the last top-level node for null).
  TTreeNode* Insert(TTreeNode* sibling, const String& text);
  void Delete(TTreeNode* node);
  void Clear();
  // Painting and scroll-bar updates wait for the last EndUpdate.
  void BeginUpdate();
  void EndUpdate();
  Integer UpdateCount() const { return fUpdateCount; }

 private:
  friend class TTreeNode;
  friend class TCustomTreeView;
  TTreeNode* InsertNode(TTreeNode* parent, size_t position, const String& text, void* data);
  void Changed();
  TCustomTreeView* fOwner;
  TTreeNode* fRoot;
  Integer fCount = 0, fUpdateCount = 0;
};

using TTVChangedEvent = TMethodPtr<void(TObject*, TTreeNode*)>;
using TTVChangingEvent = TMethodPtr<void(TObject*, TTreeNode*, bool&)>;
using TTVExpandingEvent = TMethodPtr<void(TObject*, TTreeNode*, bool&)>;
using TTVExpandedEvent = TMethodPtr<void(TObject*, TTreeNode*)>;
using TTVCustomDrawEvent = TMethodPtr<void(TCustomTreeView*, const TRect&, bool&)>;
using TTVCustomDrawItemEvent = TMethodPtr<void(TCustomTreeView*, TTreeNode*, TCustomDrawState, bool&)>;
using TTVAdvancedCustomDrawEvent = TMethodPtr<void(TCustomTreeView*, const TRect&, TCustomDrawStage, bool&)>;
// (sender, node, state, stage, paintImages, defaultDraw)
using TTVAdvancedCustomDrawItemEvent =
    TMethodPtr<void(TCustomTreeView*, TTreeNode*, TCustomDrawState, TCustomDrawStage, bool&, bool&)>;

class TCustomTreeView : public TCustomRowView {
  PM_CLASS(TCustomTreeView, TCustomRowView)
 public:
  explicit TCustomTreeView(TComponent* owner = nullptr);
  ~TCustomTreeView() override;
  void BeforeDestruction() override;
  TTreeNodes* Items() const { return fItems; }
  TTreeNode* Selected() const { return fSelected; }
  // Through OnChanging (which may refuse), then OnChange; scrolls the node into view.
  void SetSelected(TTreeNode* node);
  TTreeNode* TopItem();
  TTreeNode* GetNodeAt(Integer x, Integer y);
  bool ShowRoot() const { return fShowRoot; }
  void SetShowRoot(bool value);
  bool ShowButtons() const { return fShowButtons; }
  void SetShowButtons(bool value);
  bool ShowLines() const { return fShowLines; }
  void SetShowLines(bool value);
  Integer Indent() const { return fIndent; }
  void SetIndent(Integer value);
  TCustomImageList* Images() const { return fImages; }
  void SetImages(TCustomImageList* value);
  void FullExpand();
  void FullCollapse();
  // A picture of the selected node (its image and text), for dragging it.
  TDragImageList* GetDragImages() override;

  TTVChangedEvent OnChange;
  TTVChangingEvent OnChanging;
  TTVExpandingEvent OnExpanding;
  TTVExpandedEvent OnExpanded;
  TTVExpandingEvent OnCollapsing;
  TTVExpandedEvent OnCollapsed;
  TTVExpandedEvent OnDeletion;
  TTVCustomDrawEvent OnCustomDraw;
  TTVCustomDrawItemEvent OnCustomDrawItem;
  TTVAdvancedCustomDrawEvent OnAdvancedCustomDraw;
  TTVAdvancedCustomDrawItemEvent OnAdvancedCustomDrawItem;

 protected:
  void CreateParams(TCreateParams& params) override;
  // Whether painting asks for the stage (the events' presence by default).
  virtual bool IsCustomDrawn(TCustomDrawTarget target, TCustomDrawStage stage);
  // False keeps the default drawing from happening.
  virtual bool CustomDraw(const TRect& rect, TCustomDrawStage stage);
  // Before an item is drawn the canvas holds its colours and font, which the handler may change.
  virtual bool CustomDrawItem(TTreeNode* node, TCustomDrawState state, TCustomDrawStage stage, bool& paintImages);
  virtual bool CanChange(TTreeNode* node);
  virtual void Change(TTreeNode* node);
  virtual bool CanExpand(TTreeNode* node);
  virtual bool CanCollapse(TTreeNode* node);
  virtual void Delete(TTreeNode* node);
  void Paint() override;
  void KeyDown(Word& key, TShiftState shift) override;
  void MouseDown(TMouseButton button, TShiftState shift, Integer x, Integer y) override;
  void DblClick() override;
  void Notification(TComponent* component, TOperation operation) override;
  Integer RowCount() override;
  // The window's TVS_ bits (the properties' until it has one).
  Cardinal TreeStyle();
  // Where a node's level starts: its button column, then (one Indent on) its image and text.
  Integer LevelLeft(const TTreeNode* node);
  TRect ButtonRect(TTreeNode* node);
  // The horizontal scroll position (the tree does not scroll sideways yet).
  Integer HorzScrollPos() const { return 0; }

 private:
  friend class TTreeNode;
  friend class TTreeNodes;
  const std::vector<TTreeNode*>& Rows();
  Integer RowOf(const TTreeNode* node);
  void StructureChanged();
  void NodeInvalidate(TTreeNode* node);
  bool DoExpand(TTreeNode* node, bool expand);
  void DeleteNode(TTreeNode* node);
  void Unlink(TTreeNode* node);
  void PaintItem(TCanvas* canvas, TTreeNode* node, Integer row, const std::vector<TTreeNode*>& rows);
  TTreeNodes* fItems;
  TTreeNode* fSelected = nullptr;
  TCustomImageList* fImages = nullptr;
  TDragImageList* fDragImages = nullptr;
  std::vector<TTreeNode*> fRows;
  Integer fIndent = 19;
  bool fRowsValid = false, fShowRoot = true, fShowButtons = true, fShowLines = true, fDestroying = false;
};

class TTreeView : public TCustomTreeView {
  PM_CLASS(TTreeView, TCustomTreeView)
 public:
  using TCustomTreeView::TCustomTreeView;
};

void InitializeComCtrlsTreeView();
void FinalizeComCtrlsTreeView();
