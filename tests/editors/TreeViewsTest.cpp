// The tree views: the shared expand glyph, the adapter's colour table, the component tree
// (loading, adding, deleting, moving by keys and by drag and drop, with the components kept in
// step), its read-only switch, and a golden picture of both trees during a drag.
#include "EditorsFixture.h"
#include "appservices/iAppContextGlobal.h"
#include "appservices/uAppContext.h"
#include "appservices/uInteractiveACe.h"
#include "common/GoldenPng.h"
#include "controls/StyleManagerFake.h"
#include "editors/uCtlFunc.h"
#include "editors/uNCLTreeView.h"
#include "editors/uPmComponentTreeView.h"
#include "runtime/uError.h"
#include "sys/vcl/ctl/Input.h"
#include "sys/vcl/win/WinApi.h"

namespace {

// A component whose answers a test sets; "Folder" children may hold children, "Leaf" ones
// take no children and a "Box" comes with two leaves.
class TTestNode : public TPmHierarchicalComponent {
  PM_CLASS(TTestNode, TPmHierarchicalComponent)
 public:
  explicit TTestNode(TComponent* owner = nullptr) : TPmHierarchicalComponent(owner) {}
  String Caption;
  bool Fixed = false;  // CanChangePosition
  String GetDisplayName() override { return Caption.empty() ? String(ClassName()) : Caption; }
  bool CanChangePosition() override { return !Fixed; }
  // Defined further down because the cast needs the complete TTestLeaf class.
  bool CanAcceptParent(TPmHierarchicalComponent* parent) override;
  Integer GetImageIndex() override { return 3; }
  Integer GetStateIndex() override { return 5; }
};
class TTestLeaf : public TTestNode {
  PM_CLASS(TTestLeaf, TTestNode)
 public:
  using TTestNode::TTestNode;
};
class TTestBox : public TTestNode {
  PM_CLASS(TTestBox, TTestNode)
 public:
  using TTestNode::TTestNode;
  void AppendChildComponents(TPmHierarchicalComponentClassArray& classes) override {
    // Listing the leaf class twice makes one added box bring two children, so a single add also
    // tests nested insertion.
    classes = {TTestLeaf::StaticClass(), TTestLeaf::StaticClass()};
  }
};
bool TTestNode::CanAcceptParent(TPmHierarchicalComponent* parent) {
  // Only leaves refuse children. A null parent is accepted too, since casting null gives null.
  return !dynamic_cast<TTestLeaf*>(parent);
}
PM_CLASS_IMPL(TTestNode)
PM_CLASS_IMPL(TTestLeaf)
PM_CLASS_IMPL(TTestBox)

class TreeViewsTest : public EditorsFixture {
 public:
  void SetUp() override {
    EditorsFixture::SetUp();
    UseMessageBoxes();  // the move warning
    for (TClass c : {TTestNode::StaticClass(), TTestLeaf::StaticClass(), TTestBox::StaticClass()}) RegisterClass(c);
    // The root has no owner and is held by the fixture; the components made by Child are owned by
    // it.
    root = NewOwned<TTestNode>();
    root->Caption = u"Root";
    for (const Char* name : {u"A", u"B", u"C"}) Child(root.get(), name);
    Child(Child(root.get(), u"D"), u"D1");
  }
  void TearDown() override {
    // The tree goes first because its nodes refer to the components. Freeing the root then frees
    // all the components it owns. Tests that never call NewTree pass a null tree here, which does
    // nothing.
    FreeAndNil(tree);
    root.reset();
    EditorsFixture::TearDown();
  }
  TTestNode* Child(TPmHierarchicalComponent* parent, const Char* caption) {
    // Ownership and position are separate: root owns the new component at whatever depth, while
    // parent->Add decides where it stands. D1 is thus a child of D but is owned by root.
    auto* n = New<TTestNode>(root.get());
    n->Caption = caption;
    parent->Add(n);
    return n;
  }
  TPmComponentTreeView* NewTree() {
    tree = New<TPmComponentTreeView>(form);
    tree->SetParent(form);
    tree->SetBounds(10, 10, 200, 200);
    tree->Load(root.get());
    driver->PumpUntilIdle();
    return tree;
  }
  // The components as "Root(A,B,C,D(D1))".
  static String Model(TPmHierarchicalComponent* c) {
    String s = c->GetDisplayName();
    if (c->Count() == 0) return s;
    s += u"(";
    // Each child is written by the same function, so D with its one child becomes "D(D1)" and a
    // component without children is just its name.
    for (Integer i = 0; i < c->Count(); ++i) s += (i ? u"," : u"") + Model(c->GetItem(i));
    return s + u")";
  }
  // The nodes the same way, by their texts.
  String Nodes(PVirtualNode n) {
    String s = tree->Text(n, NoColumn);
    if (!tree->GetFirstChild(n)) return s;
    s += u"(";
    for (PVirtualNode c = tree->GetFirstChild(n); c; c = tree->GetNextSibling(c))
      s += (c == tree->GetFirstChild(n) ? u"" : u",") + Nodes(c);
    return s + u")";
  }
  PVirtualNode Find(const String& text) {
    // Walks the nodes in tree order and returns the first match, so texts should be unique;
    // without a match the result is null.
    for (PVirtualNode n = tree->GetFirst(); n; n = tree->GetNext(n))
      if (tree->Text(n, NoColumn) == text) return n;
    return nullptr;
  }
  void Focus(const String& text) {
    PVirtualNode n = Find(text);
    // A failed assertion leaves only this helper, not the test that called it.
    ASSERT_TRUE(n) << StringToUTF8(text);
    // Focus and selection are set separately, and clearing first leaves this node as the only
    // selected one.
    tree->ClearSelection();
    tree->SetFocusedNode(n);
    tree->SetSelected(n, true);
  }
  // Expects the move warning, answered with OK.
  void ExpectWarning() {
    // Has to be called before the action that opens the box: the box is modal, so its answer must
    // already be waiting.
    driver->ExpectModal(u"TNCLMessageBoxForm", [](TGuiDriver&, TCustomForm* f) {
      EXPECT_EQ(f->Caption(), u"Upozornění");
      f->SetModalResult(1);
    });
  }
  TOwned<TTestNode> root;
  TPmComponentTreeView* tree = nullptr;
};

TEST_F(TreeViewsTest, ExpandGlyphPixels) {
  TStyleManagerScope styles;
  styles->Colors[u"acl_blankcolor"] = clWhite;
  styles->Colors[u"acl_glyphfaceenabled"] = clNavy;
  auto bm = NewOwned<TBitmap>();
  bm->SetPixelFormat(pf24bit);
  bm->SetSize(19, 17);  // the box at (5, 4)
  auto grab = [&] {
    std::vector<std::string> rows;
    // Rows 4 to 12 and columns 5 to 13 form a nine by nine box centred in the bitmap: (19 - 9) / 2
    // = 5 and (17 - 9) / 2 = 4.
    for (Integer y = 4; y < 13; ++y) {
      std::string row;
      for (Integer x = 5; x < 14; ++x) row += bm->Canvas()->Pixel(x, y) == clNavy ? 'X' : '.';
      rows.push_back(row);
    }
    return rows;
  };
  DrawTreeExpandGlyph(bm.get(), false);
  EXPECT_EQ(grab(), (std::vector<std::string>{"....X....", "....XX...", "....XXX..", "....XXXX.", "....XXXXX",
                                              "....XXXX.", "....XXX..", "....XX...", "....X...."}));
  EXPECT_EQ(bm->TransparentColor(), clWhite);
  // Drawn over the collapsed glyph in the same bitmap, so the expected rows also show that the old
  // pixels are erased: the top row had one at its centre and is now empty.
  DrawTreeExpandGlyph(bm.get(), true);
  EXPECT_EQ(grab(), (std::vector<std::string>{".........", ".........", "........X", ".......XX", "......XXX",
                                              ".....XXXX", "....XXXXX", "...XXXXXX", "........."}));
  // Nothing outside the box.
  EXPECT_EQ(bm->Canvas()->Pixel(4, 10), clWhite);
  EXPECT_EQ(bm->Canvas()->Pixel(14, 10), clWhite);
}

TEST_F(TreeViewsTest, ColourTableUnderACustomStyleAndTheSystemStyle) {
  TStyleManagerScope styles;
  // The values 1 to 4 stand for the four names, so the table below can tell which name each tree
  // colour is taken from.
  styles->Colors[u"acl_activerecordhavingfocusback"] = 0x000001;
  styles->Colors[u"acl_activeselectedrecordwithoutfocusback"] = 0x000002;
  styles->Colors[u"acl_activerecordhavingfocusfont"] = 0x000003;
  styles->Colors[u"acl_activerecordwithoutfocusfont"] = 0x000004;
  auto* t = New<TNALVirtualStringTree>(form);
  TVTColors* colors = t->Colors();
  // The table must be the adapter's own class; a plain TVTColors would pass the system style check
  // below but ignore the named colours.
  ASSERT_TRUE(dynamic_cast<TNALVTColors*>(colors));
  auto plain = NewOwned<TVTColors>();
  // The system style: the pack's own colours.
  for (Integer i = 0; i < VTColorCount; ++i)
    EXPECT_EQ(colors->GetColor(static_cast<TVTColorEnum>(i)), plain->GetColor(static_cast<TVTColorEnum>(i))) << i;
  // The colour table fetched earlier is used again after the switch, so it has to consider the
  // active style on each call and not just when it is created.
  UseCustomStyle();
  const struct {
    TVTColorEnum index;
    TColor colour;
  } named[] = {{cDropMarkColor, 1},          {cDropTargetColor, 1},
               {cFocusedSelectionColor, 1},  {cUnfocusedSelectionColor, 2},
               {cFocusedSelectionBorderColor, 1}, {cUnfocusedSelectionBorderColor, 2},
               {cSelectionRectangleBlendColor, 1}, {cSelectionRectangleBorderColor, 1},
               {cSelectionTextColor, 3},     {cUnfocusedColor, 4}};
  for (const auto& k : named) EXPECT_EQ(colors->GetColor(k.index), k.colour) << k.index;
  // The style's button face for the grid lines, the border and the drop target's border.
  const TColor face = StyleServices()->GetSystemColor(clBtnFace);
  // Pins the face to a fixed value first, so the loop below compares with the custom style's
  // colour and not just with whatever the call returned.
  EXPECT_EQ(face, static_cast<TColor>(0x302010));
  for (TVTColorEnum i : {cGridLineColor, cBorderColor, cDropTargetBorderColor}) EXPECT_EQ(colors->GetColor(i), face);
  // Freed by hand while `styles` is still alive; the form that owns it would otherwise keep it
  // beyond that scope.
  FreeAndNil(t);
}

TEST_F(TreeViewsTest, LoadShowsTheComponentsAndHonoursTheEvents) {
  NewTree();
  // D1 is missing until D is expanded, so the text from the nodes can be shorter than the one from
  // the components.
  EXPECT_EQ(Nodes(tree->GetFirst()), u"Root(A,B,C,D)");
  tree->SetExpanded(Find(u"D"), true);
  EXPECT_EQ(Nodes(tree->GetFirst()), u"Root(A,B,C,D(D1))");
  bool ghosted = false;
  (void)ghosted;
  // Hidden children and nodes without children by the events.
  struct TRules {
    // Written as exclusions: only D is said to have no children, and only B is hidden.
    void HasChildren(TPmComponentTreeView*, TPmHierarchicalComponent* c, bool& r) { r = c->GetDisplayName() != u"D"; }
    void Hidden(TPmComponentTreeView*, TPmHierarchicalComponent* c, bool& r) { r = c->GetDisplayName() == u"B"; }
  } rules;
  tree->OnNodeHasChildren = TPmComponentTreeViewNodeTestEvent(&rules, &TRules::HasChildren);
  tree->OnNodeIsHidden = TPmComponentTreeViewNodeTestEvent(&rules, &TRules::Hidden);
  // Loaded again so that the nodes are built under the new rules. B disappears, and D reports no
  // children although the component still has D1.
  tree->Load(root.get());
  EXPECT_EQ(Nodes(tree->GetFirst()), u"Root(A,C,D)");
  EXPECT_FALSE(tree->HasChildren(Find(u"D")));
}

TEST_F(TreeViewsTest, AddDeleteAndTheRefusedClass) {
  NewTree();
  Focus(u"A");
  PVirtualNode box = tree->AddComponentToFocusedNode(TTestBox::StaticClass());
  ASSERT_TRUE(box);
  // The box came with its two leaves; the box itself is selected again at the end.
  EXPECT_EQ(Model(root.get()), u"Root(A(TTestBox(TTestLeaf,TTestLeaf)),B,C,D(D1))");
  EXPECT_EQ(tree->FocusedNode(), box);
  EXPECT_TRUE(tree->Selected(box));
  EXPECT_EQ(tree->SelectedCount(), 1u);
  // The box was asked for, but its leaves are inserted after it, so the last inserted class is the
  // leaf's.
  EXPECT_EQ(tree->LastInsertedClass(), TTestLeaf::StaticClass());
  // The owner is the root component, although the box's parent is A.
  EXPECT_EQ(tree->NodeComponent(box)->Owner(), root.get());

  PVirtualNode leaf = tree->GetFirstChild(box);
  // Counts what root owns at every depth, so a component that was created and then refused would
  // show as one more.
  const Integer before = root->ComponentCount();
  try {
    tree->AddComponentToNode(leaf, TTestNode::StaticClass());
    ADD_FAILURE() << "no error";
  } catch (const PmError& e) {
    EXPECT_EQ(e.ErrorCode(), 2603);
    EXPECT_EQ(e.Message(), u"Třídu TTestNode není možné zařadit do třídy TTestLeaf!");
  }
  EXPECT_EQ(root->ComponentCount(), before);  // nothing left behind

  // Deleting frees the component; the root's node and a read-only tree stay.
  tree->SetFocusedNode(box);
  // The two leaves go with the box, and the model is back to what it was before the add.
  tree->DeleteFocusedNode();
  EXPECT_EQ(Model(root.get()), u"Root(A,B,C,D(D1))");
  tree->SetFocusedNode(tree->GetFirst());
  tree->DeleteFocusedNode();
  EXPECT_EQ(tree->GetFirst() != nullptr, true);
  Focus(u"C");
  tree->SetReadOnly(true);
  tree->DeleteFocusedNode();
  // In a read-only tree an add gives null and raises no error, unlike an add under a parent that
  // refuses the class.
  EXPECT_EQ(tree->AddComponentToFocusedNode(TTestNode::StaticClass()), nullptr);
  EXPECT_EQ(Model(root.get()), u"Root(A,B,C,D(D1))");
}

TEST_F(TreeViewsTest, MovesByDirectionWithTheirWarnings) {
  NewTree();
  struct Case {
    const char* focus;
    TPmMoveDirection dir;
    bool moved;
    const char16_t* model;
  };
  // The cases run on one tree, each starting from the model the one before left. Right makes a
  // component the last child of its previous sibling, so C goes into B; left puts it directly
  // after its former parent, so C follows B again.
  const Case cases[] = {
      {"B", mdUp, true, u"Root(B,A,C,D(D1))"},
      {"B", mdUp, false, u"Root(B,A,C,D(D1))"},  // already the first child
      {"A", mdDown, true, u"Root(B,C,A,D(D1))"},
      {"C", mdRight, true, u"Root(B(C),A,D(D1))"},
      {"C", mdLeft, true, u"Root(B,C,A,D(D1))"},
      {"C", mdLeft, false, u"Root(B,C,A,D(D1))"},  // a child of the root component
      {"D", mdDown, false, u"Root(B,C,A,D(D1))"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.focus + std::string(" ") + std::to_string(k.dir));
    Focus(UTF8ToString(k.focus));
    // A warning is expected only for a refused move; the check for pending expectations below then
    // proves that it really appeared.
    if (!k.moved) ExpectWarning();
    EXPECT_EQ(tree->MoveFocusedNode(k.dir), k.moved);
    EXPECT_EQ(Model(root.get()), k.model);
    EXPECT_EQ(driver->PendingExpectations(), 0);
    // The focus has to follow the moved component, not stay at its old position.
    EXPECT_EQ(tree->Text(tree->FocusedNode(), NoColumn), UTF8ToString(k.focus));
  }
  // A component that may not change its position does not move.
  static_cast<TTestNode*>(root->GetItem(1))->Fixed = true;
  // Item 1 is C here, because the cases end with Root(B,C,A,D(D1)). There is room above it, so the
  // refusal comes from Fixed alone.
  Focus(u"C");
  ExpectWarning();
  EXPECT_FALSE(tree->MoveFocusedNode(mdUp));
  EXPECT_EQ(Nodes(tree->GetFirst()), u"Root(B,C,A,D)");
}

TEST_F(TreeViewsTest, DragAboveOnAndBelowANodeUpdatesTheModel) {
  NewTree();
  tree->SetFocus();
  // The sign of dy picks the part of the target row: near its top edge for above, its middle for
  // onto, near its bottom edge for below. Both rectangles are read anew on every call because each
  // drop moves rows.
  auto drag = [&](const String& from, const String& to, Integer dy) {
    const TRect a = tree->GetDisplayRect(Find(from), NoColumn, true);
    const TRect b = tree->GetDisplayRect(Find(to), NoColumn, true);
    const TPoint p{b.Left + 3, dy < 0 ? b.Top + 1 : dy > 0 ? b.Bottom - 2 : (b.Top + b.Bottom) / 2};
    driver->Drag(tree, {a.Left + 3, (a.Top + a.Bottom) / 2}, tree, p);
  };
  drag(u"C", u"A", -1);  // above A
  EXPECT_EQ(Model(root.get()), u"Root(C,A,B,D(D1))");
  drag(u"A", u"B", 0);  // onto B
  EXPECT_EQ(Model(root.get()), u"Root(C,B(A),D(D1))");
  drag(u"C", u"D", 1);  // below D (collapsed)
  EXPECT_EQ(Model(root.get()), u"Root(B(A),D(D1),C)");
  // Above the root component's node: its first child; below it: its last.
  drag(u"D", u"Root", -1);
  EXPECT_EQ(Model(root.get()), u"Root(D(D1),B(A),C)");
  drag(u"D", u"Root", 1);
  EXPECT_EQ(Model(root.get()), u"Root(B(A),C,D(D1))");
  EXPECT_EQ(Nodes(tree->GetFirst()), u"Root(B(A),C,D)");
  // Onto its own child: refused with the warning, nothing changes.
  tree->SetExpanded(Find(u"B"), true);
  ExpectWarning();
  // B was expanded first so that A has a row on screen to drop onto.
  drag(u"B", u"A", 0);
  EXPECT_EQ(Model(root.get()), u"Root(B(A),C,D(D1))");
  // The root component's node does not drag; nor does anything while read-only.
  drag(u"Root", u"C", 0);
  // No warning is announced for this drag or the one before: these drags do not begin, whereas the
  // drop onto a child was refused at its end.
  tree->SetReadOnly(true);
  drag(u"C", u"B", 0);
  EXPECT_EQ(Model(root.get()), u"Root(B(A),C,D(D1))");
}

TEST_F(TreeViewsTest, SetReadOnlySwitchesTheComponentTree) {
  NewTree();
  // The result tells that the control was handled. The tree's own switch is used, so it stays
  // enabled.
  EXPECT_TRUE(CFxCtrls::SetReadOnly(tree, true));
  EXPECT_TRUE(tree->ReadOnly());
  EXPECT_TRUE(tree->Enabled());
  EXPECT_TRUE(CFxCtrls::SetReadOnly(tree, false));
  EXPECT_FALSE(tree->ReadOnly());
}

TEST_F(TreeViewsTest, GoldenBothTreesDuringADrag) {
  UseRealGlyphs();
  UseCustomStyle();
  TStyleManagerScope styles;
  auto& c = styles->Colors;
  c[u"acl_blankcolor"] = 0xF4F4F4;
  c[u"acl_glyphfaceenabled"] = 0x404040;
  c[u"acl_activerecordhavingfocusback"] = 0xC07020;
  c[u"acl_activerecordhavingfocusfont"] = clWhite;
  c[u"acl_activeselectedrecordwithoutfocusback"] = 0xD0D0D0;
  c[u"acl_inactiveselectedrecordhavingfocusfont"] = clBlack;
  // Placed to the right of the component tree, which ends at 10 + 200 = 210, so that one picture
  // shows both.
  auto* view = New<TNCLTreeView>(form);
  view->SetParent(form);
  view->SetBounds(220, 10, 160, 200);
  TTreeNode* top = view->Items()->Add(nullptr, u"Accounts");
  // Savings goes under Current, which is left collapsed while the top node is expanded, so both
  // forms of the expand glyph are in the picture.
  view->Items()->AddChild(view->Items()->AddChild(top, u"Current"), u"Savings");
  view->Items()->AddChild(top, u"Deposits");
  view->Items()->Add(nullptr, u"Statements");
  top->SetExpanded(true);
  view->SetSelected(top);
  NewTree();
  tree->SetExpanded(Find(u"D"), true);
  tree->SetFocus();
  driver->PumpUntilIdle();
  const TRect a = tree->GetDisplayRect(Find(u"A"), NoColumn, true);
  const TRect b = tree->GetDisplayRect(Find(u"C"), NoColumn, true);
  driver->MouseDown(tree, {a.Left + 3, (a.Top + a.Bottom) / 2});
  // Moves with the button held (the driver's own moves hold none).
  SendMessage(tree->Handle(), WM_MOUSEMOVE, MK_LBUTTON, MakeLParam(a.Left + 3, a.Bottom + 6));
  // The first move takes the mouse away from the press point so that the drag can begin; this one
  // brings it to its target.
  SendMessage(tree->Handle(), WM_MOUSEMOVE, MK_LBUTTON, MakeLParam(b.Left + 3, b.Top + 1));  // above C: the drop mark
  driver->PumpUntilIdle();
  // Checked before the picture is taken, which is only meaningful in the middle of a drag.
  EXPECT_TRUE(tree->IsDragging());
  // The name here must match the file read in the next line, which compares the picture with the
  // stored one.
  driver->Snapshot(form, u"editors-trees-drag");
  CheckGoldenPng(BinaryPath("test-artifacts/editors-trees-drag.png"), TestsSourcePath("editors/golden/editors-trees-drag.png"));
  // Releasing just inside the top of C drops A before it, which turns A,B,C into B,A,C.
  driver->MouseUp(tree, {b.Left + 3, b.Top + 1});
  EXPECT_EQ(Model(root.get()), u"Root(B,A,C,D(D1))");
}

}  // namespace
