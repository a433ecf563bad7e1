// The virtual string tree on the headless backend: a tree built through its init events, text
// and images per column, keys and clicks, moving by attach mode, dragging a node onto another,
// a replaced colour lookup and button bitmaps, and a snapshot of a three-level tree.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "common/TestSupport.h"
#include "sys/vcl/backend/GuiBackend.h"
#include "sys/vcl/ctl/Forms.h"
#include "sys/vcl/ctl/Input.h"
#include "sys/vcl/gfx/Gdi.h"
#include "sys/vcl/gfx/PangoMeasurer.h"
#include "sys/vcl/gfx/TextMeasure.h"
#include "sys/vcl/packs/VirtualTrees.h"
#include "sys/vcl/style/Themes.h"
#include "sys/vcl/testing/GuiDriver.h"

namespace {

// Each node's data: its name. Top-level nodes "A", "B", "C"; "A" has "A1", "A2"; "A2" has
// "A2a"; the rest are leaves. Children are made only when a node is first expanded.
struct TNodeRec {
  char name[8];
};

struct TTreeSpec {
  static std::vector<std::string> ChildrenOf(const std::string& name) {
    if (name.empty()) return {"A", "B", "C"};
    if (name == "A") return {"A1", "A2"};
    if (name == "A2") return {"A2a"};
    return {};
  }
};

class TTestColors : public TVTColors {
  PM_CLASS(TTestColors, TVTColors)
 public:
  TColor GetColor(TVTColorEnum index) override {
    return index == cFocusedSelectionColor ? TColor(0x00FF00) : inherited::GetColor(index);
  }
};
PM_CLASS_IMPL(TTestColors)

// A tree with its own colour set, red button bitmaps, and the attach mode recorded on every
// connection (as a subclass tracking moves does).
class TTestTree : public TVirtualStringTree {
  PM_CLASS(TTestTree, TVirtualStringTree)
 public:
  using TVirtualStringTree::TVirtualStringTree;
  bool ownColors = false, ownButtons = false;
  Integer prepared = 0;
  TVTNodeAttachMode lastMode = amNoWhere;
  std::vector<TVTNodeAttachMode> modesSeenByCheck;

 protected:
  TVTColorsClass GetColorsClass() override {
    return ownColors ? TTestColors::StaticClass() : inherited::GetColorsClass();
  }
  bool DrawsOwnButtons() override { return ownButtons; }
  void PrepareBitmaps(bool needButtons, bool needLines) override {
    inherited::PrepareBitmaps(needButtons, needLines);
    if (!ownButtons) return;
    ++prepared;
    // Red normal buttons, blue hot ones.
    for (TBitmap* bm : {PlusBitmap(), MinusBitmap(), HotPlusBitmap(), HotMinusBitmap()}) {
      const bool hot = bm == HotPlusBitmap() || bm == HotMinusBitmap();
      bm->Canvas()->Brush()->SetColor(TColor(hot ? 0xFF0000 : 0x0000FF));
      bm->Canvas()->FillRect(Rect(0, 0, bm->Width(), bm->Height()));
    }
  }
  bool InternalConnectNode(PVirtualNode node, PVirtualNode target, TBaseVirtualTree* destination,
                           TVTNodeAttachMode mode) override {
    lastMode = mode;
    return inherited::InternalConnectNode(node, target, destination, mode);
  }
  bool DoNodeMoving(PVirtualNode node, PVirtualNode target) override {
    modesSeenByCheck.push_back(lastMode);
    return inherited::DoNodeMoving(node, target);
  }
};
PM_CLASS_IMPL(TTestTree)

struct TTreeEvents {
  std::vector<std::string> log;
  std::vector<std::pair<TVTImageKind, TColumnIndex>> images;
  bool refuseMove = false, allowDrag = true;
  bool addInInit = false;  // OnInitChildren adds the children itself, initialised
  TVTNodeAttachMode dropAs = amNoWhere;  // amNoWhere: from the drop mode as a tree owner would
  TDropMode lastDropMode = dmNowhere;

  static std::string Name(TBaseVirtualTree* tree, PVirtualNode node) {
    if (!node) return "nil";
    auto* rec = tree->GetNodeData<TNodeRec>(node);
    return rec ? std::string(rec->name, strnlen(rec->name, sizeof(rec->name))) : "?";
  }
  void InitNode(TBaseVirtualTree* tree, PVirtualNode parent, PVirtualNode node, TVirtualNodeInitStates& states) {
    const std::string parentName = parent ? Name(tree, parent) : "";
    const auto names = TTreeSpec::ChildrenOf(parentName);
    const std::string name = node->Index < names.size() ? names[node->Index] : "X" + std::to_string(node->Index);
    std::snprintf(tree->GetNodeData<TNodeRec>(node)->name, sizeof(TNodeRec::name), "%s", name.c_str());
    log.push_back("init " + name + ((states & ivsReInit) ? " again" : ""));
    if (!TTreeSpec::ChildrenOf(name).empty() || name == "B") states |= ivsHasChildren;  // B's promise is empty
  }
  void InitChildren(TBaseVirtualTree* tree, PVirtualNode node, Cardinal& count) {
    log.push_back("children " + Name(tree, node));
    const auto names = TTreeSpec::ChildrenOf(Name(tree, node));
    count = static_cast<Cardinal>(names.size());
    if (!addInInit) return;
    for (const std::string& name : names) {
      PVirtualNode child = tree->AddChild(node);
      child->States |= vsInitialized;
      std::snprintf(tree->GetNodeData<TNodeRec>(child)->name, sizeof(TNodeRec::name), "%s", name.c_str());
    }
  }
  void GetText(TBaseVirtualTree* tree, PVirtualNode node, TColumnIndex column, TVSTTextType, String& text) {
    const std::string name = Name(tree, node);
    text = UTF8ToString(column <= 0 ? name : name + "/" + std::to_string(column));
  }
  void GetImage(TBaseVirtualTree*, PVirtualNode, TVTImageKind kind, TColumnIndex column, bool&, Integer& index) {
    images.emplace_back(kind, column);
    index = kind == ikOverlay ? -1 : 0;
  }
  void FreeNode(TBaseVirtualTree* tree, PVirtualNode node) { log.push_back("free " + Name(tree, node)); }
  void Moving(TBaseVirtualTree* tree, PVirtualNode node, PVirtualNode target, bool& allowed) {
    log.push_back("moving " + Name(tree, node) + " to " + Name(tree, target));
    allowed = !refuseMove;
  }
  void Moved(TBaseVirtualTree* tree, PVirtualNode node) { log.push_back("moved " + Name(tree, node)); }
  void DragAllowed(TBaseVirtualTree* tree, PVirtualNode node, TColumnIndex, bool& allowed) {
    log.push_back("drag? " + Name(tree, node));
    allowed = allowDrag;
  }
  void DragOver(TBaseVirtualTree*, TObject*, TShiftState, TDragState, TPoint, TDropMode, Integer&, bool& accept) {
    accept = true;
  }
  void DragDrop(TBaseVirtualTree* tree, TObject* source, TVTDragDataObject* data, const TFormatArray& formats,
                TShiftState, TPoint, Integer& effect, TDropMode mode) {
    lastDropMode = mode;
    ASSERT_EQ(source, tree);
    ASSERT_NE(std::find(formats.begin(), formats.end(), CF_VIRTUALTREE), formats.end());
    const TVTNodeAttachMode byMode[] = {amNoWhere, amInsertBefore, amAddChildLast, amInsertAfter};
    tree->ProcessDrop(data, tree->DropTargetNode(), effect, dropAs != amNoWhere ? dropAs : byMode[mode]);
  }
};

class VirtualTreeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Application()->Handle();
    previous = SetGuiBackend(CreateHeadlessBackend());
    clock = std::make_unique<TVirtualClock>();
    previousMeasurer = SetTextMeasurer(&fixed);
    ResetInputState();
    driver = std::make_unique<TGuiDriver>();
    driver->OnFailure = [](const String& text) { ADD_FAILURE() << StringToUTF8(text); };
    form = New<TForm>();
    form->SetName(u"F");
    form->SetBounds(100, 100, 320, 260);
    form->SetPosition(poDesigned);
  }
  void TearDown() override {
    driver.reset();
    FreeAndNil(form);
    ResetInputState();
    clock.reset();
    SetTextMeasurer(previousMeasurer);
    SetGuiBackend(std::move(previous));
  }
  // The standard tree, shown and focused; nothing initialised yet.
  TTestTree* MakeTree(bool ownColors = false, bool ownButtons = false) {
    tree = new TTestTree(form);
    tree->ownColors = ownColors;
    tree->ownButtons = ownButtons;
    tree->AfterConstruction();
    tree->SetName(u"Tree");
    tree->SetParent(form);
    tree->SetBounds(0, 0, 300, 200);
    tree->SetNodeDataSize(sizeof(TNodeRec));
    tree->OnInitNode = {&events, &TTreeEvents::InitNode};
    tree->OnInitChildren = {&events, &TTreeEvents::InitChildren};
    tree->OnGetText = {&events, &TTreeEvents::GetText};
    tree->OnFreeNode = {&events, &TTreeEvents::FreeNode};
    tree->OnNodeMoving = {&events, &TTreeEvents::Moving};
    tree->OnNodeMoved = {&events, &TTreeEvents::Moved};
    tree->SetRootNodeCount(3);
    form->Show();
    tree->SetFocus();
    driver->PumpUntilIdle();
    return tree;
  }
  PVirtualNode Node(const std::string& name) {
    for (PVirtualNode n = tree->GetFirst(); n; n = tree->GetNext(n))
      if (tree->Text(n, NoColumn), TTreeEvents::Name(tree, n) == name) return n;
    return nullptr;
  }
  // The names shown, top to bottom, with "+" for an expanded node.
  std::string Shown() {
    std::string s;
    for (PVirtualNode n = tree->GetFirstVisible(); n; n = tree->GetNextVisible(n))
      s += (s.empty() ? "" : " ") + TTreeEvents::Name(tree, n) + (tree->Expanded(n) ? "+" : "");
    return s;
  }
  // The names in tree order with their levels ("A1.1" = A1 at level 1).
  std::string Order() {
    std::string s;
    for (PVirtualNode n = tree->GetFirst(); n; n = tree->GetNext(n)) {
      tree->Text(n, NoColumn);
      s += (s.empty() ? "" : " ") + TTreeEvents::Name(tree, n) + "." + std::to_string(tree->GetNodeLevel(n));
    }
    return s;
  }
  TPoint TextPoint(PVirtualNode node) {
    const TRect r = tree->GetDisplayRect(node, NoColumn, true);
    return {r.Left + 3, (r.Top + r.Bottom) / 2};
  }
  TColor PaintedPixel(TPoint p) {
    TOwned<TBitmap> bmp{New<TBitmap>()};
    bmp->SetSize(tree->Width(), tree->Height());
    tree->PaintTo(bmp->Canvas()->Handle(), 0, 0);
    return bmp->Canvas()->Pixel(p.X, p.Y);
  }
  std::unique_ptr<IGuiBackend> previous;
  std::unique_ptr<TVirtualClock> clock;
  TFixedTextMeasurer fixed;
  ITextMeasurer* previousMeasurer = nullptr;
  std::unique_ptr<TGuiDriver> driver;
  TForm* form = nullptr;
  TTestTree* tree = nullptr;
  TTreeEvents events;
};

TEST_F(VirtualTreeTest, InitEventsBuildTheTreeLazily) {
  MakeTree();
  // Painting initialised the top level only; A and B carry a button before having children.
  EXPECT_EQ(events.log, (std::vector<std::string>{"init A", "init B", "init C"}));
  EXPECT_TRUE(tree->HasChildren(Node("A")));
  EXPECT_EQ(Node("A")->ChildCount, 0u);
  EXPECT_EQ(tree->TotalCount(), 3u);

  events.log.clear();
  tree->SetExpanded(Node("A"), true);
  EXPECT_EQ(Shown(), "A+ A1 A2 B C");
  EXPECT_EQ(events.log, (std::vector<std::string>{"children A", "init A1", "init A2"}));
  EXPECT_TRUE(tree->HasChildren(Node("A2")));
  EXPECT_EQ(tree->NodeParent(Node("A2")), Node("A"));
  EXPECT_EQ(tree->NodeParent(Node("A")), nullptr);
  EXPECT_EQ(tree->GetNextSibling(Node("A1")), Node("A2"));
  EXPECT_EQ(tree->GetPreviousSibling(Node("A1")), nullptr);
  EXPECT_EQ(Node("A2")->Index, 1u);

  // A promise of children that the event does not keep: the mark goes, the node stays shut.
  tree->SetExpanded(Node("B"), true);
  EXPECT_FALSE(tree->Expanded(Node("B")));
  EXPECT_FALSE(tree->HasChildren(Node("B")));

  // Reinitialising asks again; the children stay.
  events.log.clear();
  tree->ReinitNode(Node("A"), true);
  EXPECT_EQ(events.log, (std::vector<std::string>{"init A again", "init A1 again", "init A2 again"}));
  EXPECT_EQ(Shown(), "A+ A1 A2 B C");

  // Without header columns the text is asked for the main column, -1.
  EXPECT_EQ(tree->Text(Node("A1"), NoColumn), u"A1");

  // Children added by the handler itself, marked initialised: no init events, none twice.
  events.addInInit = true;
  events.log.clear();
  tree->SetExpanded(Node("A2"), true);
  EXPECT_EQ(events.log, (std::vector<std::string>{"children A2"}));
  EXPECT_EQ(Shown(), "A+ A1 A2+ A2a B C");
  EXPECT_EQ(tree->ChildCount(Node("A2")), 1u);
  events.addInInit = false;

  tree->OnGetText = {};
  EXPECT_EQ(tree->Text(Node("A1"), NoColumn), u"Node");

  // Child counts set directly; a data block that grows keeps what it held.
  tree->SetChildCount(Node("C"), 2);
  EXPECT_EQ(tree->ChildCount(Node("C")), 2u);
  EXPECT_FALSE(tree->IsInitialized(Node("C")->FirstChild));
  tree->SetNodeDataSize(64);
  EXPECT_EQ(TTreeEvents::Name(tree, Node("A1")), "A1");
  EXPECT_EQ(static_cast<char*>(tree->GetNodeData(Node("A1")))[63], 0);
}

TEST_F(VirtualTreeTest, AddedNodesDeletionAndFreeEvents) {
  MakeTree();
  tree->SetNodeDataSize(sizeof(void*));
  int payload = 7;
  PVirtualNode added = tree->AddChild(Node("C"), &payload);
  EXPECT_EQ(*tree->GetNodeData<int*>(added), &payload);
  EXPECT_TRUE(tree->HasChildren(Node("C")));
  tree->SetNodeDataSize(2);
  EXPECT_THROW(tree->AddChild(nullptr, &payload), EVirtualTreeError);
  tree->SetNodeDataSize(sizeof(TNodeRec));

  // A node deleted from the focus event of its own focusing is safe, and the focus goes.
  tree->SetExpanded(Node("A"), true);
  struct TKiller {
    void Focused(TBaseVirtualTree* t, PVirtualNode n, TColumnIndex) {
      if (n) t->DeleteNode(n);
    }
  } killer;
  tree->OnFocusChanged = {&killer, &TKiller::Focused};
  PVirtualNode a2 = Node("A2");
  events.log.clear();
  tree->SetFocusedNode(a2);
  EXPECT_EQ(events.log, (std::vector<std::string>{"free A2"}));  // its promised child was never made
  EXPECT_EQ(tree->FocusedNode(), nullptr);
  EXPECT_EQ(Node("A2"), nullptr);
  tree->OnFocusChanged = {};

  events.log.clear();
  tree->Clear();
  EXPECT_EQ(tree->TotalCount(), 0u);
  EXPECT_EQ(events.log.size(), 5u);  // A1, A, B, C and the added node
  EXPECT_EQ(tree->GetFirstVisible(), nullptr);
}

TEST_F(VirtualTreeTest, ColumnsTextAndImagesPerKind) {
  MakeTree();
  TVirtualTreeColumn* c0 = tree->Header()->Columns()->Add();
  TVirtualTreeColumn* c1 = tree->Header()->Columns()->Add();
  TVirtualTreeColumn* c2 = tree->Header()->Columns()->Add();
  c0->SetWidth(100), c1->SetWidth(80), c2->SetWidth(60);
  tree->Header()->SetOptions(tree->Header()->Options() | hoVisible);
  EXPECT_EQ(tree->Text(Node("B"), 2), u"B/2");

  // A hidden column takes no room and is not asked.
  c1->SetOptions(c1->Options() & ~coVisible);
  EXPECT_EQ(tree->GetDisplayRect(Node("B"), 1, false), TRect{});
  EXPECT_EQ(tree->GetDisplayRect(Node("B"), 2, false).Left, 100);
  EXPECT_EQ(tree->Header()->Columns()->ColumnFromPosition(120), 2);
  EXPECT_EQ(tree->GetNodeAt(10, 1), nullptr);  // on the header
  EXPECT_EQ(tree->GetNodeAt(10, tree->Header()->Height() + 1), Node("A"));

  TOwned<TImageList> images{New<TImageList>(nullptr)};
  images->SetWidth(16), images->SetHeight(16);
  TOwned<TBitmap> strip{New<TBitmap>()};
  strip->SetSize(16, 16);
  images->Add(strip.get(), nullptr);
  tree->SetImages(images.get());
  tree->SetStateImages(images.get());
  tree->OnGetImageIndex = {&events, &TTreeEvents::GetImage};
  tree->SetFocusedNode(Node("A"));
  tree->SetSelected(Node("A"), true);
  tree->DeleteNode(Node("B"));
  tree->DeleteNode(Node("C"));
  events.images.clear();
  PaintedPixel({0, 0});
  using K = std::pair<TVTImageKind, TColumnIndex>;
  // The state image in the main column only; the selected image first for a selected node.
  EXPECT_EQ(events.images, (std::vector<K>{{ikState, 0}, {ikSelected, 0}, {ikOverlay, 0},
                                           {ikSelected, 2}, {ikOverlay, 2}}));
  tree->SetImages(nullptr);
  tree->SetStateImages(nullptr);
}

TEST_F(VirtualTreeTest, KeysAndClicksExpandFocusAndSelect) {
  MakeTree();
  struct Case {
    const char* name;
    const char* from;
    bool expandA;
    Word key;
    const char* to;
    const char* shown;
  };
  const Case cases[] = {
      {"down from nothing takes the first", nullptr, false, VK_DOWN, "A", "A B C"},
      {"down skips a shut subtree", "A", false, VK_DOWN, "B", "A B C"},
      {"down enters an open one", "A", true, VK_DOWN, "A1", "A+ A1 A2 B C"},
      {"up", "A1", true, VK_UP, "A", "A+ A1 A2 B C"},
      {"right opens", "A", false, VK_RIGHT, "A", "A+ A1 A2 B C"},
      {"right enters", "A", true, VK_RIGHT, "A1", "A+ A1 A2 B C"},
      {"left shuts", "A", true, VK_LEFT, "A", "A B C"},
      {"left goes up", "A2", true, VK_LEFT, "A", "A+ A1 A2 B C"},
      {"plus", "A", false, VK_ADD, "A", "A+ A1 A2 B C"},
      {"minus", "A", true, VK_SUBTRACT, "A", "A B C"},
      {"home", "C", true, VK_HOME, "A", "A+ A1 A2 B C"},
      {"end", "A", true, VK_END, "C", "A+ A1 A2 B C"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tree->FullCollapse();
    if (c.expandA) tree->SetExpanded(Node("A"), true);
    tree->SetFocusedNode(c.from ? Node(c.from) : nullptr);
    driver->PressKey(c.key);
    EXPECT_EQ(TTreeEvents::Name(tree, tree->FocusedNode()), c.to);
    EXPECT_EQ(Shown(), c.shown);
  }
  // Scrolling follows the focus; a shorter list brings the top back.
  tree->FullCollapse();
  tree->SetRootNodeCount(60);
  driver->PressKey(VK_END);
  EXPECT_EQ(tree->TopRow(), 60 - tree->PageRows());
  EXPECT_EQ(tree->FocusedNode(), tree->GetLastVisible());
  tree->SetRootNodeCount(3);
  driver->PumpUntilIdle();
  EXPECT_EQ(tree->TopRow(), 0);
  EXPECT_EQ(TTreeEvents::Name(tree, tree->FocusedNode()), "nil");
  driver->PressKey(VK_END);

  // A moving key selects what it focuses.
  EXPECT_TRUE(tree->Selected(Node("C")));
  EXPECT_EQ(tree->SelectedCount(), 1u);

  // A collapse hiding the focus moves it to the collapsed node.
  tree->SetFocusedNode(Node("A2"));
  tree->SetExpanded(Node("A"), false);
  EXPECT_EQ(tree->FocusedNode(), Node("A"));

  // The button toggles; a click on the text focuses and selects.
  const TRect row = tree->GetDisplayRect(Node("A"), NoColumn, false);
  const TPoint button{tree->Margin() + tree->Indent() / 2, (row.Top + row.Bottom) / 2};
  driver->MouseDown(tree, button);
  driver->MouseUp(tree, button);
  EXPECT_TRUE(tree->Expanded(Node("A")));
  driver->MouseDown(tree, TextPoint(Node("A1")));
  driver->MouseUp(tree, TextPoint(Node("A1")));
  EXPECT_EQ(tree->FocusedNode(), Node("A1"));
  EXPECT_EQ(tree->GetFirstSelected(), Node("A1"));
  EXPECT_EQ(tree->SelectedCount(), 1u);
  driver->MouseDown(tree, button);
  driver->MouseUp(tree, button);
  EXPECT_EQ(Shown(), "A B C");
  tree->ClearSelection();
  EXPECT_EQ(tree->GetFirstSelected(), nullptr);
}

TEST_F(VirtualTreeTest, MoveToByEachAttachModeAndRefusals) {
  MakeTree();
  tree->SetExpanded(Node("A"), true);
  struct Case {
    const char* name;
    const char* node;
    const char* target;
    TVTNodeAttachMode mode;
    const char* order;
  };
  const Case cases[] = {
      {"before", "C", "A", amInsertBefore, "C.0 A.0 A1.1 A2.1 B.0"},
      {"after", "C", "A1", amInsertAfter, "A.0 A1.1 C.1 A2.1 B.0"},
      {"first child", "C", "A", amAddChildFirst, "A.0 C.1 A1.1 A2.1 B.0"},
      {"last child", "A1", "B", amAddChildLast, "A.0 A2.1 B.0 A1.1 C.0"},
      {"nowhere", "C", "A", amNoWhere, "A.0 A1.1 A2.1 B.0 C.0"},
      {"into its own subtree", "A", "A2", amAddChildLast, "A.0 A1.1 A2.1 B.0 C.0"},
      {"a null target is the root", "A1", nullptr, amInsertAfter, "A.0 A2.1 B.0 C.0 A1.0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Back to A(A1, A2), B, C.
    tree->MoveTo(Node("A1"), Node("A"), amAddChildFirst, false);
    tree->MoveTo(Node("B"), Node("A"), amInsertAfter, false);
    tree->MoveTo(Node("C"), Node("B"), amInsertAfter, false);
    ASSERT_EQ(Order(), "A.0 A1.1 A2.1 B.0 C.0");
    tree->modesSeenByCheck.clear();
    tree->MoveTo(Node(c.node), c.target ? Node(c.target) : nullptr, c.mode, false);
    EXPECT_EQ(Order(), c.order);
    // The mode of the connection is known when the moving check runs.
    if (std::string(c.order) != "A.0 A1.1 A2.1 B.0 C.0") {
      EXPECT_EQ(tree->modesSeenByCheck,
                std::vector<TVTNodeAttachMode>{c.target ? c.mode : amAddChildLast});
    }
  }
  for (PVirtualNode n = tree->GetFirst(); n; n = tree->GetNext(n))
    EXPECT_EQ(n->Index, n->PrevSibling ? n->PrevSibling->Index + 1 : 0u);

  // Refused by the check: nothing moves, no moved event.
  tree->MoveTo(Node("A1"), Node("A"), amAddChildFirst, false);
  events.refuseMove = true;
  events.log.clear();
  const std::string before = Order();
  tree->MoveTo(Node("B"), Node("A"), amAddChildLast, false);
  EXPECT_EQ(Order(), before);
  EXPECT_EQ(events.log, (std::vector<std::string>{"moving B to A"}));
  events.refuseMove = false;
  events.log.clear();
  tree->MoveTo(Node("B"), Node("A"), amAddChildLast, false);
  EXPECT_EQ(events.log, (std::vector<std::string>{"moving B to A", "moved B"}));
  // A read-only tree moves nothing.
  tree->TreeOptions()->SetMiscOptions(tree->TreeOptions()->MiscOptions() | toReadOnly);
  tree->MoveTo(Node("B"), nullptr, amAddChildLast, false);
  EXPECT_EQ(tree->GetNodeLevel(Node("B")), 1u);
  // Only the children move.
  tree->TreeOptions()->SetMiscOptions(tree->TreeOptions()->MiscOptions() & ~toReadOnly);
  tree->MoveTo(Node("A"), Node("C"), amAddChildLast, true);
  EXPECT_EQ(Order(), "A.0 C.0 A1.1 A2.1 B.1");
  EXPECT_FALSE(tree->HasChildren(Node("A")));
}

TEST_F(VirtualTreeTest, DraggingANodeOntoAnother) {
  MakeTree();
  tree->OnDragAllowed = {&events, &TTreeEvents::DragAllowed};
  tree->OnDragOver = {&events, &TTreeEvents::DragOver};
  tree->OnDragDrop = {&events, &TTreeEvents::DragDrop};
  const auto middle = [&](const char* name) {
    const TRect r = tree->GetDisplayRect(Node(name), NoColumn, false);
    return TPoint{60, (r.Top + r.Bottom) / 2};
  };
  // Onto A: it becomes A's last child, after the children A had promised.
  driver->Drag(tree, TextPoint(Node("C")), tree, middle("A"));
  EXPECT_EQ(events.lastDropMode, dmOnNode);
  EXPECT_EQ(Order(), "A.0 A1.1 A2.1 C.1 B.0");
  tree->SetExpanded(Node("A"), true);
  EXPECT_FALSE(tree->IsDragging());
  // Onto the upper edge of B: before it.
  const TRect b = tree->GetDisplayRect(Node("B"), NoColumn, false);
  driver->Drag(tree, TextPoint(Node("A1")), tree, TPoint{60, b.Top + 1});
  EXPECT_EQ(events.lastDropMode, dmAbove);
  EXPECT_EQ(Order(), "A.0 A2.1 C.1 A1.0 B.0");
  EXPECT_TRUE(tree->Selected(Node("A1")));

  // Escape cancels a drag under way: the drop events do not come.
  events.lastDropMode = dmNowhere;
  const TPoint from = TextPoint(Node("B")), to = middle("A");
  driver->MouseDown(tree, from);
  tree->Perform(WM_MOUSEMOVE, MK_LBUTTON, MakeLParam(from.X + 8, from.Y));
  tree->Perform(WM_MOUSEMOVE, MK_LBUTTON, MakeLParam(to.X, to.Y));
  EXPECT_TRUE(tree->IsDragging());
  EXPECT_EQ(tree->DropTargetNode(), Node("A"));
  driver->PressKey(VK_ESCAPE);
  EXPECT_FALSE(tree->IsDragging());
  driver->MouseUp(tree, to);
  EXPECT_EQ(events.lastDropMode, dmNowhere);
  EXPECT_EQ(tree->GetNodeLevel(Node("B")), 0u);

  // Not allowed: no drag, nothing dropped.
  events.allowDrag = false;
  events.lastDropMode = dmNowhere;
  driver->Drag(tree, TextPoint(Node("B")), tree, middle("A1"));
  EXPECT_EQ(events.lastDropMode, dmNowhere);
  EXPECT_EQ(tree->GetNodeLevel(Node("B")), 0u);
  // A drop carrying another tree's nodes is refused.
  TVTDragDataObject foreign;
  foreign.Nodes.push_back(Node("B"));
  Integer effect = DROPEFFECT_MOVE;
  tree->ProcessDrop(&foreign, Node("A"), effect, amAddChildLast);
  EXPECT_EQ(effect, DROPEFFECT_NONE);
  EXPECT_EQ(tree->GetNodeLevel(Node("B")), 0u);
}

TEST_F(VirtualTreeTest, ReplacedColourLookupAndButtonBitmapHook) {
  MakeTree(true, true);
  tree->SetFocusedNode(Node("B"));
  tree->SetSelected(Node("B"), true);
  // The focused selection in the replaced colour.
  EXPECT_EQ(PaintedPixel(TextPoint(Node("B"))), TColor(0x00FF00));
  EXPECT_EQ(tree->Colors()->GetColor(cTreeLineColor), StyleServices()->GetSystemColor(clBtnShadow));

  // All four bitmaps redrawn by the hook, and the buttons painted from them.
  ASSERT_GE(tree->prepared, 1);
  for (TBitmap* bm : {tree->PlusBitmap(), tree->MinusBitmap()}) EXPECT_EQ(bm->Canvas()->Pixel(4, 4), TColor(0x0000FF));
  for (TBitmap* bm : {tree->HotPlusBitmap(), tree->HotMinusBitmap()})
    EXPECT_EQ(bm->Canvas()->Pixel(4, 4), TColor(0xFF0000));
  const TRect row = tree->GetDisplayRect(Node("A"), NoColumn, false);
  const TPoint button{tree->Margin() + tree->Indent() / 2, (row.Top + row.Bottom) / 2};
  EXPECT_EQ(PaintedPixel(button), TColor(0x0000FF));
  tree->SetExpanded(Node("A"), true);
  EXPECT_EQ(PaintedPixel(button), TColor(0x0000FF));
  // With hot tracking the node under the pointer shows the hot bitmap, until the pointer leaves.
  tree->TreeOptions()->SetPaintOptions(tree->TreeOptions()->PaintOptions() | toHotTrack);
  driver->MouseMove(tree, TextPoint(Node("A")));
  EXPECT_EQ(tree->HotNode(), Node("A"));
  EXPECT_EQ(PaintedPixel(button), TColor(0xFF0000));
  tree->Perform(CM_MOUSELEAVE, 0, reinterpret_cast<LPARAM>(tree));
  EXPECT_EQ(PaintedPixel(button), TColor(0x0000FF));
  // A style change prepares them again.
  const Integer before = tree->prepared;
  tree->Perform(CM_STYLECHANGED, 0, 0);
  EXPECT_EQ(tree->prepared, before + 1);
}

TEST_F(VirtualTreeTest, UnderACustomStyleTheStyleDrawsTheButtonsUnlessTheTreeDrawsItsOwn) {
  const std::string file = ProcessFilePath("style/virtual-tree.vsf");
  std::ofstream(file, std::ios::binary) << "[style]\nname = VirtualTreeTest\n[elements]\n"
                                           "Treeview.2.* = fill #00FF00, border #00FF00, glyph #00FF00, size 9 9, opaque\n"
                                           "Treeview.4.* = fill #00FF00, border #00FF00, glyph #00FF00, size 9 9, opaque\n"
                                           "[end]\n";
  TOwned<TCustomStyle> style{New<TCustomStyle>()};
  style->LoadFromFile(UTF8ToString(file));
  MakeTree(false, false);
  const TRect row = tree->GetDisplayRect(Node("A"), NoColumn, false);
  const TPoint button{tree->Margin() + tree->Indent() / 2, (row.Top + row.Bottom) / 2};
  const TColor classic = PaintedPixel(button);
  EXPECT_NE(classic, TColor(0x00FF00));
  TStyleManager::SetStyle(style.get());
  EXPECT_EQ(PaintedPixel(button), TColor(0x00FF00));
  // A tree that draws its own buttons keeps its bitmaps, prepared again for the new style.
  tree->ownButtons = true;
  tree->Perform(CM_STYLECHANGED, 0, 0);
  EXPECT_EQ(PaintedPixel(button), TColor(0x0000FF));
  tree->ownButtons = false;
  TStyleManager::SetStyle(nullptr);
  EXPECT_EQ(PaintedPixel(button), classic);
}

TEST_F(VirtualTreeTest, OptionsAssignAndThreeLevelSnapshot) {
  SetTextMeasurer(&TPangoTextMeasurer::Shared());  // real glyphs for people to look at
  MakeTree();
  TOwned<TStringTreeOptions> options{New<TStringTreeOptions>()};
  options->SetSelectionOptions(toMultiSelect | toFullRowSelect);
  options->SetStringOptions(toShowStaticText);
  options->SetPaintOptions(DefaultPaintOptions | toShowHorzGridLines);
  tree->SetTreeOptions(options.get());
  EXPECT_EQ(tree->TreeOptions()->StringOptions(), toShowStaticText);
  EXPECT_EQ(tree->TreeOptions()->SelectionOptions(), toMultiSelect | toFullRowSelect);
  EXPECT_NE(tree->TreeOptions(), options.get());
  tree->SetSelected(Node("A"), true);
  tree->SetSelected(Node("C"), true);
  EXPECT_EQ(tree->SelectedCount(), 2u);
  // Leaving multi-selection keeps the focused node only.
  tree->SetFocusedNode(Node("C"));
  options->SetSelectionOptions(0);
  tree->SetTreeOptions(options.get());
  EXPECT_EQ(tree->SelectedCount(), 1u);
  EXPECT_TRUE(tree->Selected(Node("C")));

  // A subtree's expansion stays inside it, even for a last child.
  tree->SetExpanded(Node("A"), true);
  tree->SetChildCount(Node("B"), 1);
  tree->FullExpand(Node("A2"));
  EXPECT_EQ(Shown(), "A+ A1 A2+ A2a B C");
  tree->SetExpanded(Node("B"), true);
  tree->FullCollapse(Node("A2"));
  EXPECT_EQ(Shown(), "A+ A1 A2 B+ X0 C");
  tree->SetChildCount(Node("B"), 0);

  tree->FullExpand();
  EXPECT_EQ(Shown(), "A+ A1 A2+ A2a B C");
  tree->SetFocusedNode(Node("A2a"));
  driver->PumpUntilIdle();
  driver->Snapshot(form, u"virtual-string-tree");
}

}  // namespace
