// The virtual string tree: nodes that carry a block of caller data and learn their state
// lazily (initialised, has children, expanded) through events, text and images asked per
// column, header columns, option sets, a replaceable colour lookup, expand buttons from four
// prepared bitmaps, moving nodes by attach mode, and dragging nodes within the tree.
// Nodes deleted from the tree's own events are unlinked at once and freed when the outermost
// event returns.
#pragma once

#include <memory>
#include <vector>

#include "sys/vcl/ctl/ComCtrlsViews.h"
#include "sys/vcl/gfx/Pictures.h"
#include "sys/vcl/style/StyleHooks.h"

class TBaseVirtualTree;

class EVirtualTreeError : public Exception {
 public:
  using Exception::Exception;
};

using TColumnIndex = Integer;
constexpr TColumnIndex NoColumn = -1;

using TVirtualNodeStates = uint32_t;
constexpr TVirtualNodeStates vsInitialized = 1u << 0, vsDisabled = 1u << 1, vsDeleting = 1u << 2,
                             vsExpanded = 1u << 3, vsHasChildren = 1u << 4, vsVisible = 1u << 5,
                             vsSelected = 1u << 6, vsToggling = 1u << 7, vsOnFreeNodeCallRequired = 1u << 8,
                             vsInitializingChildren = 1u << 9;

using TVirtualNodeInitStates = uint32_t;
constexpr TVirtualNodeInitStates ivsDisabled = 1u << 0, ivsExpanded = 1u << 1, ivsHasChildren = 1u << 2,
                                 ivsSelected = 1u << 3, ivsReInit = 1u << 4;

class TVirtualNode : public TObject {
 public:
  Cardinal Index = 0;       // among the siblings
  Cardinal ChildCount = 0;
  TVirtualNodeStates States = vsVisible;
  TVirtualNode* Parent = nullptr;  // the tree's root node for a top-level node
  TVirtualNode* PrevSibling = nullptr;
  TVirtualNode* NextSibling = nullptr;
  TVirtualNode* FirstChild = nullptr;
  TVirtualNode* LastChild = nullptr;

 private:
  friend class TBaseVirtualTree;
  std::unique_ptr<std::byte[]> fData;
  Integer fDataSize = 0;
};
using PVirtualNode = TVirtualNode*;

enum TVTNodeAttachMode { amNoWhere, amInsertBefore, amInsertAfter, amAddChildFirst, amAddChildLast };
enum TDropMode { dmNowhere, dmAbove, dmOnNode, dmBelow };
enum TVTImageKind { ikNormal, ikSelected, ikState, ikOverlay };
enum TVSTTextType { ttNormal, ttStatic };

// Drop effects.
constexpr Integer DROPEFFECT_NONE = 0, DROPEFFECT_COPY = 1, DROPEFFECT_MOVE = 2, DROPEFFECT_LINK = 4;
// The clipboard formats a drag offers; the tree's own format carries its nodes.
using TFormatArray = std::vector<Word>;
constexpr Word CF_VIRTUALTREE = 0xC0E1;

// What a drag carries: the tree it started in and the nodes it moves.
class TVTDragDataObject : public TObject {
 public:
  TBaseVirtualTree* Owner = nullptr;
  std::vector<PVirtualNode> Nodes;
};

// --- Options ---

using TVTAutoOptions = uint32_t;
constexpr TVTAutoOptions toAutoDropExpand = 1u << 0, toAutoExpand = 1u << 1, toAutoScroll = 1u << 2,
                         toAutoScrollOnExpand = 1u << 3, toAutoDeleteMovedNodes = 1u << 4,
                         toAutoHideButtons = 1u << 5;
using TVTMiscOptions = uint32_t;
constexpr TVTMiscOptions toAcceptOLEDrop = 1u << 0, toEditable = 1u << 1, toFullRepaintOnResize = 1u << 2,
                         toReadOnly = 1u << 3, toToggleOnDblClick = 1u << 4, toWheelPanning = 1u << 5;
using TVTPaintOptions = uint32_t;
constexpr TVTPaintOptions toHideFocusRect = 1u << 0, toHideSelection = 1u << 1, toHotTrack = 1u << 2,
                          toShowButtons = 1u << 3, toShowDropmark = 1u << 4, toShowHorzGridLines = 1u << 5,
                          toShowRoot = 1u << 6, toShowTreeLines = 1u << 7, toShowVertGridLines = 1u << 8,
                          toThemeAware = 1u << 9;
using TVTSelectionOptions = uint32_t;
constexpr TVTSelectionOptions toFullRowSelect = 1u << 0, toMultiSelect = 1u << 1, toRightClickSelect = 1u << 2,
                              toDisableDrawSelection = 1u << 3;
using TVTStringOptions = uint32_t;
constexpr TVTStringOptions toSaveCaptions = 1u << 0, toShowStaticText = 1u << 1, toAutoAcceptEditChange = 1u << 2;

constexpr TVTAutoOptions DefaultAutoOptions = toAutoDropExpand | toAutoScrollOnExpand | toAutoDeleteMovedNodes;
constexpr TVTMiscOptions DefaultMiscOptions = toAcceptOLEDrop | toFullRepaintOnResize | toToggleOnDblClick |
                                              toWheelPanning;
constexpr TVTPaintOptions DefaultPaintOptions = toShowButtons | toShowDropmark | toShowTreeLines | toShowRoot |
                                                toThemeAware;
constexpr TVTSelectionOptions DefaultSelectionOptions = 0;
constexpr TVTStringOptions DefaultStringOptions = toSaveCaptions | toAutoAcceptEditChange;

class TCustomVirtualTreeOptions : public TPersistent {
  PM_CLASS(TCustomVirtualTreeOptions, TPersistent)
 public:
  TBaseVirtualTree* Owner() const { return fOwner; }
  TVTAutoOptions AutoOptions() const { return fAutoOptions; }
  void SetAutoOptions(TVTAutoOptions value) { fAutoOptions = value; }
  TVTMiscOptions MiscOptions() const { return fMiscOptions; }
  void SetMiscOptions(TVTMiscOptions value) { fMiscOptions = value; }
  TVTPaintOptions PaintOptions() const { return fPaintOptions; }
  // Repaints the tree.
  void SetPaintOptions(TVTPaintOptions value);
  TVTSelectionOptions SelectionOptions() const { return fSelectionOptions; }
  // Leaving multi-selection keeps only the focused node selected.
  void SetSelectionOptions(TVTSelectionOptions value);
  void Assign(TPersistent* source) override;

 private:
  friend class TBaseVirtualTree;
  TBaseVirtualTree* fOwner = nullptr;
  TVTAutoOptions fAutoOptions = DefaultAutoOptions;
  TVTMiscOptions fMiscOptions = DefaultMiscOptions;
  TVTPaintOptions fPaintOptions = DefaultPaintOptions;
  TVTSelectionOptions fSelectionOptions = DefaultSelectionOptions;
};

class TStringTreeOptions : public TCustomVirtualTreeOptions {
  PM_CLASS(TStringTreeOptions, TCustomVirtualTreeOptions)
 public:
  TVTStringOptions StringOptions() const { return fStringOptions; }
  void SetStringOptions(TVTStringOptions value) { fStringOptions = value; }
  void Assign(TPersistent* source) override;

 private:
  TVTStringOptions fStringOptions = DefaultStringOptions;
};
using TTreeOptionsClass = TClass;

// --- Colours ---

enum TVTColorEnum {
  cDisabledColor, cDropMarkColor, cDropTargetColor, cFocusedSelectionColor, cGridLineColor, cTreeLineColor,
  cUnfocusedSelectionColor, cBorderColor, cHotColor, cFocusedSelectionBorderColor, cUnfocusedSelectionBorderColor,
  cDropTargetBorderColor, cSelectionRectangleBlendColor, cSelectionRectangleBorderColor, cHeaderHotColor,
  cSelectionTextColor, cUnfocusedColor
};
constexpr Integer VTColorCount = cUnfocusedColor + 1;

// Every colour the tree paints with comes through GetColor, which a subclass may replace.
class TVTColors : public TPersistent {
  PM_CLASS(TVTColors, TPersistent)
 public:
  TVTColors();
  TBaseVirtualTree* Owner() const { return fOwner; }
  // The stored colour, as the active style shows it.
  virtual TColor GetColor(TVTColorEnum index);
  void SetColor(TVTColorEnum index, TColor value);
  TColor DisabledColor() { return GetColor(cDisabledColor); }
  TColor DropMarkColor() { return GetColor(cDropMarkColor); }
  TColor DropTargetColor() { return GetColor(cDropTargetColor); }
  TColor FocusedSelectionColor() { return GetColor(cFocusedSelectionColor); }
  TColor GridLineColor() { return GetColor(cGridLineColor); }
  TColor TreeLineColor() { return GetColor(cTreeLineColor); }
  TColor UnfocusedSelectionColor() { return GetColor(cUnfocusedSelectionColor); }
  TColor BorderColor() { return GetColor(cBorderColor); }
  TColor HotColor() { return GetColor(cHotColor); }
  TColor FocusedSelectionBorderColor() { return GetColor(cFocusedSelectionBorderColor); }
  TColor UnfocusedSelectionBorderColor() { return GetColor(cUnfocusedSelectionBorderColor); }
  TColor DropTargetBorderColor() { return GetColor(cDropTargetBorderColor); }
  TColor HeaderHotColor() { return GetColor(cHeaderHotColor); }
  TColor SelectionTextColor() { return GetColor(cSelectionTextColor); }
  TColor UnfocusedColor() { return GetColor(cUnfocusedColor); }
  void Assign(TPersistent* source) override;

 private:
  friend class TBaseVirtualTree;
  TBaseVirtualTree* fOwner = nullptr;
  TColor fColors[VTColorCount];
};
using TVTColorsClass = TClass;

// --- Header ---

using TVTColumnOptions = uint32_t;
constexpr TVTColumnOptions coAllowClick = 1u << 0, coDraggable = 1u << 1, coEnabled = 1u << 2,
                           coParentColor = 1u << 3, coResizable = 1u << 4, coShowDropMark = 1u << 5,
                           coVisible = 1u << 6, coFixed = 1u << 7;
constexpr TVTColumnOptions DefaultColumnOptions =
    coAllowClick | coDraggable | coEnabled | coParentColor | coResizable | coShowDropMark | coVisible;

using TVTHeaderOptions = uint32_t;
constexpr TVTHeaderOptions hoAutoResize = 1u << 0, hoColumnResize = 1u << 1, hoDrag = 1u << 2,
                           hoHotTrack = 1u << 3, hoShowImages = 1u << 4, hoVisible = 1u << 5;

class TVirtualTreeColumns;

class TVirtualTreeColumn : public TCollectionItem {
  PM_CLASS(TVirtualTreeColumn, TCollectionItem)
 public:
  explicit TVirtualTreeColumn(TCollection* collection = nullptr);
  const String& Text() const { return fText; }
  void SetText(const String& value);
  Integer Width() const { return fWidth; }
  void SetWidth(Integer value);
  TVTColumnOptions Options() const { return fOptions; }
  void SetOptions(TVTColumnOptions value);
  void Assign(TPersistent* source) override;

 private:
  String fText;
  Integer fWidth = 50;
  TVTColumnOptions fOptions = DefaultColumnOptions;
};

class TVirtualTreeColumns : public TCollection {
  PM_CLASS(TVirtualTreeColumns, TCollection)
 public:
  explicit TVirtualTreeColumns(TBaseVirtualTree* tree = nullptr);
  TBaseVirtualTree* Tree() const { return fTree; }
  TVirtualTreeColumn* Add() { return static_cast<TVirtualTreeColumn*>(TCollection::Add()); }
  // Raises EArgumentOutOfRangeException outside the columns.
  TVirtualTreeColumn* Items(Integer index) const { return static_cast<TVirtualTreeColumn*>(TCollection::Items(index)); }
  // Left and right of a visible column in client coordinates; false for a hidden one.
  bool ColumnBounds(TColumnIndex column, Integer& left, Integer& right) const;
  // The visible column under a client x (NoColumn when none).
  TColumnIndex ColumnFromPosition(Integer x) const;

 protected:
  void Update(TCollectionItem* item) override;

 private:
  TBaseVirtualTree* fTree;
};

class TVTHeader : public TPersistent {
  PM_CLASS(TVTHeader, TPersistent)
 public:
  explicit TVTHeader(TBaseVirtualTree* owner = nullptr);
  ~TVTHeader() override;
  TBaseVirtualTree* Treeview() const { return fOwner; }
  TVirtualTreeColumns* Columns() const { return fColumns; }
  Integer Height() const { return fHeight; }
  void SetHeight(Integer value);
  TVTHeaderOptions Options() const { return fOptions; }
  void SetOptions(TVTHeaderOptions value);
  // The column that carries the tree's lines, buttons and indentation (NoColumn without columns).
  TColumnIndex MainColumn() const;
  void SetMainColumn(TColumnIndex value);
  void Assign(TPersistent* source) override;

 private:
  TBaseVirtualTree* fOwner;
  TVirtualTreeColumns* fColumns;
  Integer fHeight = 19;
  TVTHeaderOptions fOptions = hoColumnResize | hoDrag;
  TColumnIndex fMainColumn = 0;
};

// --- Events ---

using TVTInitNodeEvent = TMethodPtr<void(TBaseVirtualTree*, PVirtualNode, PVirtualNode, TVirtualNodeInitStates&)>;
using TVTInitChildrenEvent = TMethodPtr<void(TBaseVirtualTree*, PVirtualNode, Cardinal&)>;
using TVTFreeNodeEvent = TMethodPtr<void(TBaseVirtualTree*, PVirtualNode)>;
using TVTChangeEvent = TMethodPtr<void(TBaseVirtualTree*, PVirtualNode)>;
using TVTChangingEvent = TMethodPtr<void(TBaseVirtualTree*, PVirtualNode, bool&)>;
using TVTFocusChangingEvent =
    TMethodPtr<void(TBaseVirtualTree*, PVirtualNode, PVirtualNode, TColumnIndex, TColumnIndex, bool&)>;
using TVTFocusChangeEvent = TMethodPtr<void(TBaseVirtualTree*, PVirtualNode, TColumnIndex)>;
// (sender, node, kind, column, ghosted, image index)
using TVTGetImageEvent = TMethodPtr<void(TBaseVirtualTree*, PVirtualNode, TVTImageKind, TColumnIndex, bool&, Integer&)>;
using TVTNodeMovingEvent = TMethodPtr<void(TBaseVirtualTree*, PVirtualNode, PVirtualNode, bool&)>;
using TVTNodeMovedEvent = TMethodPtr<void(TBaseVirtualTree*, PVirtualNode)>;
using TVTDragAllowedEvent = TMethodPtr<void(TBaseVirtualTree*, PVirtualNode, TColumnIndex, bool&)>;
// (sender, source, shift, state, point, mode, effect, accept)
using TVTDragOverEvent =
    TMethodPtr<void(TBaseVirtualTree*, TObject*, TShiftState, TDragState, TPoint, TDropMode, Integer&, bool&)>;
// (sender, source, data object, formats, shift, point, effect, mode)
using TVTDragDropEvent = TMethodPtr<void(TBaseVirtualTree*, TObject*, TVTDragDataObject*, const TFormatArray&,
                                         TShiftState, TPoint, Integer&, TDropMode)>;
using TVSTGetTextEvent = TMethodPtr<void(TBaseVirtualTree*, PVirtualNode, TColumnIndex, TVSTTextType, String&)>;

// --- The tree ---

class TBaseVirtualTree : public TCustomRowView {
  PM_CLASS(TBaseVirtualTree, TCustomRowView)
 public:
  explicit TBaseVirtualTree(TComponent* owner = nullptr);
  ~TBaseVirtualTree() override;
  void AfterConstruction() override;
  void BeforeDestruction() override;

  // Bytes of caller data per node (-1: none). Changing it keeps existing nodes' data, zero-extended.
  Integer NodeDataSize() const { return fNodeDataSize; }
  void SetNodeDataSize(Integer value);
  // The node's data block, null without one.
  void* GetNodeData(PVirtualNode node) const;
  template <class T>
  T* GetNodeData(PVirtualNode node) const { return static_cast<T*>(GetNodeData(node)); }

  // The hidden node above the top level.
  PVirtualNode RootNode() const { return fRoot; }
  Cardinal RootNodeCount() const { return fRoot->ChildCount; }
  void SetRootNodeCount(Cardinal value) { SetChildCount(fRoot, value); }
  // Asks OnInitChildren first when the node has children that were never made.
  Cardinal ChildCount(PVirtualNode node);
  // Adds uninitialised nodes or deletes the last ones.
  void SetChildCount(PVirtualNode node, Cardinal count);
  // Every node below the root.
  Cardinal TotalCount() const;

  // A new last child (top-level for null). UserData goes into the data block, which must hold a pointer.
  PVirtualNode AddChild(PVirtualNode parent, void* userData = nullptr);
  // A new node next to or under the given one.
  PVirtualNode InsertNode(PVirtualNode node, TVTNodeAttachMode mode, void* userData = nullptr);
  void DeleteNode(PVirtualNode node);
  void DeleteChildren(PVirtualNode node, bool resetHasChildren = false);
  void Clear();
  // Runs the node's initialisation again (and of its initialised subtree when recursive).
  void ReinitNode(PVirtualNode node, bool recursive);
  bool IsInitialized(PVirtualNode node) const { return node && (node->States & vsInitialized); }

  bool Expanded(PVirtualNode node);
  void SetExpanded(PVirtualNode node, bool value);
  void ToggleNode(PVirtualNode node);
  void FullExpand(PVirtualNode node = nullptr);
  void FullCollapse(PVirtualNode node = nullptr);
  bool HasChildren(PVirtualNode node);
  void SetHasChildren(PVirtualNode node, bool value);

  bool Selected(PVirtualNode node) const { return node && (node->States & vsSelected); }
  void SetSelected(PVirtualNode node, bool value);
  void ClearSelection();
  Cardinal SelectedCount() const { return fSelectedCount; }
  PVirtualNode GetFirstSelected() const;
  PVirtualNode GetNextSelected(PVirtualNode node) const;
  PVirtualNode FocusedNode() const { return fFocusedNode; }
  // Through OnFocusChanging; expands the way to the node and scrolls it into view.
  void SetFocusedNode(PVirtualNode node);
  TColumnIndex FocusedColumn() const { return fFocusedColumn; }

  // Walking the tree: depth first, then only what is shown (initialising on the way).
  PVirtualNode GetFirst() const { return fRoot->FirstChild; }
  PVirtualNode GetNext(PVirtualNode node) const;
  PVirtualNode GetPrevious(PVirtualNode node) const;
  PVirtualNode GetLast(PVirtualNode node = nullptr) const;
  PVirtualNode GetFirstChild(PVirtualNode node) const { return (node ? node : fRoot)->FirstChild; }
  PVirtualNode GetLastChild(PVirtualNode node) const { return (node ? node : fRoot)->LastChild; }
  PVirtualNode GetNextSibling(PVirtualNode node) const { return node ? node->NextSibling : nullptr; }
  PVirtualNode GetPreviousSibling(PVirtualNode node) const { return node ? node->PrevSibling : nullptr; }
  PVirtualNode GetFirstVisible();
  PVirtualNode GetNextVisible(PVirtualNode node);
  PVirtualNode GetPreviousVisible(PVirtualNode node);
  PVirtualNode GetLastVisible();
  // Null for a top-level node.
  PVirtualNode NodeParent(PVirtualNode node) const;
  // 0 for a top-level node.
  Cardinal GetNodeLevel(PVirtualNode node) const;
  bool HasAsParent(PVirtualNode node, PVirtualNode parent) const;
  // Shown: every ancestor expanded.
  bool FullyVisible(PVirtualNode node) const;

  PVirtualNode GetNodeAt(Integer x, Integer y);
  // The node's row, or a column's cell, or with textOnly the text's extent in the main column.
  TRect GetDisplayRect(PVirtualNode node, TColumnIndex column, bool textOnly);
  void ScrollIntoView(PVirtualNode node);
  void InvalidateNode(PVirtualNode node);
  void BeginUpdate() { ++fUpdateCount; }
  void EndUpdate();

  // Moves the node (or only its children) to the target by the attach mode; a null target is the
  // root. Refused quietly for a read-only tree, amNoWhere, a target inside the node, and when
  // the moving check says no.
  void MoveTo(PVirtualNode source, PVirtualNode target, TVTNodeAttachMode mode, bool childrenOnly);
  // The drop of a drag: the dragged nodes are moved to the target by the mode.
  void ProcessDrop(TVTDragDataObject* dataObject, PVirtualNode targetNode, Integer& effect, TVTNodeAttachMode mode);
  PVirtualNode DropTargetNode() const { return fDropTargetNode; }
  TDropMode LastDropMode() const { return fLastDropMode; }
  bool IsDragging() const { return fDragData != nullptr; }

  TVTHeader* Header() const { return fHeader; }
  TVTColors* Colors() const { return fColors; }
  void SetColors(TVTColors* value) { fColors->Assign(value); }
  TCustomVirtualTreeOptions* TreeOptions() const { return fOptions; }
  void SetTreeOptions(TCustomVirtualTreeOptions* value) { fOptions->Assign(value); }
  TCustomImageList* Images() const { return fImages; }
  void SetImages(TCustomImageList* value);
  TCustomImageList* StateImages() const { return fStateImages; }
  void SetStateImages(TCustomImageList* value);
  Integer Indent() const { return fIndent; }
  void SetIndent(Integer value);
  Integer DefaultNodeHeight() const { return ItemHeight(); }
  void SetDefaultNodeHeight(Integer value) { SetItemHeight(value); }
  Integer Margin() const { return fMargin; }
  Integer TextMargin() const { return fTextMargin; }
  PVirtualNode HotNode() const { return fHotNode; }

  // The four expand-button bitmaps (prepared when the window is made and on a style change).
  TBitmap* PlusBitmap() const { return fPlusBM; }
  TBitmap* MinusBitmap() const { return fMinusBM; }
  TBitmap* HotPlusBitmap() const { return fHotPlusBM; }
  TBitmap* HotMinusBitmap() const { return fHotMinusBM; }

  TVTInitNodeEvent OnInitNode;
  TVTInitChildrenEvent OnInitChildren;
  TVTFreeNodeEvent OnFreeNode;
  TVTGetImageEvent OnGetImageIndex;
  TVTChangingEvent OnExpanding, OnCollapsing;
  TVTChangeEvent OnExpanded, OnCollapsed;
  TVTFocusChangingEvent OnFocusChanging;
  TVTFocusChangeEvent OnFocusChanged;
  // The selection changed (null: several nodes at once).
  TVTChangeEvent OnChange;
  TVTNodeMovingEvent OnNodeMoving;
  TVTNodeMovedEvent OnNodeMoved;
  TVTDragAllowedEvent OnDragAllowed;
  TVTDragOverEvent OnDragOver;
  TVTDragDropEvent OnDragDrop;

 protected:
  // --- Steps a subclass may take over ---
  virtual void DoInitNode(PVirtualNode parent, PVirtualNode node, TVirtualNodeInitStates& initStates);
  // False leaves the child count as it was.
  virtual bool DoInitChildren(PVirtualNode node, Cardinal& childCount);
  virtual void DoFreeNode(PVirtualNode node);
  virtual void DoGetImageIndex(PVirtualNode node, TVTImageKind kind, TColumnIndex column, bool& ghosted,
                               Integer& index);
  virtual bool DoExpanding(PVirtualNode node);
  virtual bool DoCollapsing(PVirtualNode node);
  virtual void DoExpanded(PVirtualNode node);
  virtual void DoCollapsed(PVirtualNode node);
  virtual bool DoFocusChanging(PVirtualNode oldNode, PVirtualNode newNode, TColumnIndex oldColumn,
                               TColumnIndex newColumn);
  virtual void DoFocusChange(PVirtualNode node, TColumnIndex column);
  virtual void DoChange(PVirtualNode node);
  // The check before a node moves to a target (OnNodeMoving by default).
  virtual bool DoNodeMoving(PVirtualNode node, PVirtualNode target);
  virtual void DoNodeMoved(PVirtualNode node);
  // Every connection of a node to a target (additions, moves, drops). For a node already in
  // the tree it is a move: the moving check runs here and may refuse (false).
  virtual bool InternalConnectNode(PVirtualNode node, PVirtualNode target, TBaseVirtualTree* destination,
                                   TVTNodeAttachMode mode);
  // Whether a drag may start on the node (OnDragAllowed; no by default).
  virtual bool DoBeforeDrag(PVirtualNode node, TColumnIndex column);
  virtual bool DoDragOver(TObject* source, TShiftState shift, TDragState state, TPoint pt, TDropMode mode,
                          Integer& effect);
  virtual void DoDragDrop(TObject* source, TVTDragDataObject* dataObject, const TFormatArray& formats,
                          TShiftState shift, TPoint pt, Integer& effect, TDropMode mode);
  // Draws the four button bitmaps: a boxed plus and minus; the hot ones the same.
  virtual void PrepareBitmaps(bool needButtons, bool needLines);
  // True: the buttons always come from the bitmaps; false: a custom style draws its own glyphs.
  virtual bool DrawsOwnButtons() { return false; }
  virtual TVTColorsClass GetColorsClass() { return TVTColors::StaticClass(); }
  virtual TTreeOptionsClass GetOptionsClass() { return TCustomVirtualTreeOptions::StaticClass(); }
  // The text painted in a cell (the string tree asks OnGetText).
  virtual String GetCellText(PVirtualNode node, TColumnIndex column) { return String(); }
  void InitNode(PVirtualNode node);
  void InitChildren(PVirtualNode node);

  void CreateWnd() override;
  void Paint() override;
  void KeyDown(Word& key, TShiftState shift) override;
  void MouseDown(TMouseButton button, TShiftState shift, Integer x, Integer y) override;
  void MouseMove(TShiftState shift, Integer x, Integer y) override;
  void MouseUp(TMouseButton button, TShiftState shift, Integer x, Integer y) override;
  void DblClick() override;
  void Notification(TComponent* component, TOperation operation) override;
  Integer RowCount() override;
  Integer HeaderHeight() override;
  void DoExit() override;
  void CMStyleChanged(TMessage& msg);
  void CMMouseLeave(TMessage& msg);

 public:
  static void RegisterMessages();

 private:
  friend class TVirtualTreeColumns;
  friend class TVTHeader;
  friend class TCustomVirtualTreeOptions;
  PVirtualNode MakeNewNode();
  void ResizeData(PVirtualNode node);
  void Disconnect(PVirtualNode node);
  void Connect(PVirtualNode node, PVirtualNode target, TVTNodeAttachMode mode);
  void StructureChanged();
  bool DoToggle(PVirtualNode node, bool expand);
  PVirtualNode NextAfterSubtree(PVirtualNode node) const;
  void SelectOnly(PVirtualNode node);
  const std::vector<PVirtualNode>& Rows();
  Integer RowOf(PVirtualNode node);
  Integer LevelLeft(PVirtualNode node);
  TRect ButtonRect(PVirtualNode node);
  TDropMode DropModeAt(PVirtualNode node, Integer y);
  // Ends a drag under way: with drop the release goes to the drop events, else it is cancelled.
  void EndDrag(bool drop, TShiftState shift, TPoint pt);
  void PaintHeader(TCanvas* canvas);
  void PaintNode(TCanvas* canvas, PVirtualNode node, Integer row);
  void PaintCell(TCanvas* canvas, PVirtualNode node, TColumnIndex column, const TRect& cell, bool main);
  void PaintButton(TCanvas* canvas, PVirtualNode node, const TRect& area);
  Integer ImageIndex(PVirtualNode node, TVTImageKind kind, TColumnIndex column);

  PVirtualNode fRoot;
  Integer fNodeDataSize = -1;
  TVTHeader* fHeader;
  TVTColors* fColors = nullptr;
  TCustomVirtualTreeOptions* fOptions = nullptr;
  TCustomImageList* fImages = nullptr;
  TCustomImageList* fStateImages = nullptr;
  TBitmap *fPlusBM, *fMinusBM, *fHotPlusBM, *fHotMinusBM;
  PVirtualNode fFocusedNode = nullptr, fHotNode = nullptr, fDropTargetNode = nullptr;
  PVirtualNode fDragCandidate = nullptr;
  TVTDragDataObject* fDragData = nullptr;
  TPoint fDragStart{};
  TDropMode fLastDropMode = dmNowhere;
  bool fDragAccepted = false;
  TColumnIndex fFocusedColumn = NoColumn;
  Cardinal fSelectedCount = 0;
  std::vector<PVirtualNode> fRows;
  bool fRowsValid = false, fRowsDirty = false, fComputingRows = false, fDestroying = false;
  Integer fDeleteGeneration = 0, fUpdateCount = 0, fIndent = 18, fMargin = 4, fTextMargin = 4;
};

class TCustomVirtualStringTree : public TBaseVirtualTree {
  PM_CLASS(TCustomVirtualStringTree, TBaseVirtualTree)
 public:
  using TBaseVirtualTree::TBaseVirtualTree;
  // The cell's text: OnGetText's answer, starting from DefaultText.
  String Text(PVirtualNode node, TColumnIndex column);
  const String& DefaultText() const { return fDefaultText; }
  void SetDefaultText(const String& value);
  TVSTGetTextEvent OnGetText;

 protected:
  virtual void DoGetText(PVirtualNode node, TColumnIndex column, TVSTTextType textType, String& text);
  String GetCellText(PVirtualNode node, TColumnIndex column) override { return Text(node, column); }
  TTreeOptionsClass GetOptionsClass() override { return TStringTreeOptions::StaticClass(); }

 private:
  String fDefaultText = u"Node";
};

class TVirtualStringTree : public TCustomVirtualStringTree {
  PM_CLASS(TVirtualStringTree, TCustomVirtualStringTree)
 public:
  using TCustomVirtualStringTree::TCustomVirtualStringTree;
  TStringTreeOptions* TreeOptions() const { return static_cast<TStringTreeOptions*>(TBaseVirtualTree::TreeOptions()); }
  void SetTreeOptions(TStringTreeOptions* value) { TBaseVirtualTree::SetTreeOptions(value); }
};

// The scrolling hook a tree gets under a custom style (registered by the tree's users).
class TVclStyleScrollBarsHook : public TScrollingStyleHook {
  PM_CLASS(TVclStyleScrollBarsHook, TScrollingStyleHook)
};

void InitializeVirtualTrees();
void FinalizeVirtualTrees();
