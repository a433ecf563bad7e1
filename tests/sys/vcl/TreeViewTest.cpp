// The tree view: keys and clicks against the event log, expansion filled on demand, nodes
// freed from the tree's own events, the custom-draw stages, scrolling and the drag picture.
#include "FormsFixture.h"
#include "sys/vcl/ctl/ComCtrlsTreeView.h"
#include "sys/vcl/ctl/Input.h"

namespace {

// Each handler logs before it acts, so events raised by its own action, such as a deletion, follow
// its line in the log. The fields let a test choose what the handlers refuse, delete or add.
struct TTreeLog {
  std::vector<String> log;
  bool refuseChange = false, refuseExpand = false;
  String deleteOnChange;     // a node's text: deleted when the selection reaches it
  TTreeNode* fillOnExpand = nullptr;  // gets two children in OnExpanding
  static String Text(TTreeNode* n) { return n ? n->Text() : String(u"nil"); }
  void Changing(TObject*, TTreeNode* n, bool& allow) {
    log.push_back(u"Changing " + Text(n));
    allow = !refuseChange;
  }
  void Change(TObject*, TTreeNode* n) {
    log.push_back(u"Change " + Text(n));
    // The node may be null when the selection is gone, and it isn't touched again after Delete.
    if (n && n->Text() == deleteOnChange) n->Delete();
  }
  void Expanding(TObject*, TTreeNode* n, bool& allow) {
    log.push_back(u"Expanding " + Text(n));
    allow = !refuseExpand;
    // The children are added before the handler returns, so the tree finds them when it goes on to
    // open the node: for B they are B.1 and B.2.
    if (n == fillOnExpand) {
      n->Owner()->AddChild(n, n->Text() + u".1");
      n->Owner()->AddChild(n, n->Text() + u".2");
    }
  }
  void Expanded(TObject*, TTreeNode* n) { log.push_back(u"Expanded " + Text(n)); }
  // The allow flag is left as it came, so collapsing goes ahead as the tree proposes.
  void Collapsing(TObject*, TTreeNode* n, bool& allow) { log.push_back(u"Collapsing " + Text(n)); }
  void Collapsed(TObject*, TTreeNode* n) { log.push_back(u"Collapsed " + Text(n)); }
  void Deletion(TObject*, TTreeNode* n) { log.push_back(u"Deletion " + Text(n)); }
  void ItemDraw(TCustomTreeView*, TTreeNode* n, TCustomDrawState state, TCustomDrawStage stage, bool&,
                bool& defaultDraw) {
    // Any stage other than cdPrePaint is logged as "post".
    log.push_back(String(stage == cdPrePaint ? u"pre " : u"post ") + n->Text() +
                  (state & cdsSelected ? u" selected" : u""));
    // Deletes the node in the middle of its own painting; its text has been logged by then, as it
    // can't be read afterwards.
    if (n->Text() == deleteOnChange) n->Delete();
  }
};

class TreeViewTest : public FormsFixture {
 protected:
  void SetUp() override {
    FormsFixture::SetUp();
    form = NewForm(u"F");
    form->SetClientSize(300, 200);
    tree = Add<TTreeView>(form, u"Tree", 0, 0);
    tree->SetBounds(0, 0, 200, 150);
    // A: A1, A2 (A2a); B; C
    TTreeNodes* items = tree->Items();
    a = items->Add(nullptr, u"A");
    items->AddChild(a, u"A1");
    // The inner AddChild returns A2, which becomes the parent of A2a. Depth first, the six nodes
    // are A, A1, A2, A2a, B, C, with indexes 0 to 5.
    items->AddChild(items->AddChild(a, u"A2"), u"A2a");
    items->Add(nullptr, u"B");
    items->Add(nullptr, u"C");
    form->Show();
    tree->SetFocus();
    // Connected only now, so that events from building, showing and focusing the tree stay out of
    // the log.
    Listen(true);
    tree->OnDeletion = {&events, &TTreeLog::Deletion};
  }
  void TearDown() override {
    // Nodes freed with the form may still raise OnDeletion; its target, events, is a member of the
    // fixture and outlives this call.
    FreeObj(form);
    FormsFixture::TearDown();
  }
  // The selection and expansion events to the log, or to no one.
  void Listen(bool on) {
    // An empty event value disconnects the handler. OnDeletion and the custom-draw event aren't
    // switched here and keep logging either way.
    tree->OnChanging = on ? TTVChangingEvent{&events, &TTreeLog::Changing} : TTVChangingEvent{};
    tree->OnChange = on ? TTVChangedEvent{&events, &TTreeLog::Change} : TTVChangedEvent{};
    tree->OnExpanding = on ? TTVExpandingEvent{&events, &TTreeLog::Expanding} : TTVExpandingEvent{};
    tree->OnExpanded = on ? TTVExpandedEvent{&events, &TTreeLog::Expanded} : TTVExpandedEvent{};
    tree->OnCollapsing = on ? TTVExpandingEvent{&events, &TTreeLog::Collapsing} : TTVExpandingEvent{};
    tree->OnCollapsed = on ? TTVExpandedEvent{&events, &TTreeLog::Collapsed} : TTVExpandedEvent{};
  }
  // Walks every node, hidden ones included, and returns the first match or null. Most callers use
  // the result unchecked, so the text must exist in the tree.
  TTreeNode* Node(const String& text) {
    for (TTreeNode* n = tree->Items()->GetFirstNode(); n; n = n->GetNext())
      if (n->Text() == text) return n;
    return nullptr;
  }
  // GetNextVisible passes over the children of collapsed nodes, so the list holds the rows a user
  // could scroll to, not just those inside the window.
  std::vector<String> Shown() {
    std::vector<String> texts;
    for (TTreeNode* n = tree->Items()->GetFirstNode(); n; n = n->GetNextVisible()) texts.push_back(n->Text());
    return texts;
  }
  TPoint Centre(const TRect& r) { return {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2}; }
  TLogForm* form = nullptr;
  TTreeView* tree = nullptr;
  TTreeNode* a = nullptr;
  TTreeLog events;
};

using Log = std::vector<String>;

TEST_F(TreeViewTest, KeysMoveTheSelectionAndExpand) {
  struct Case {
    const char* name;
    const char* from;  // selected before (without events)
    bool expandA;
    Word key;
    const char* to;
    Log log;
  };
  // An empty log means the key raises no event at all, not even Changing, when there is nowhere to
  // go.
  const Case cases[] = {
      {"down from none takes the first", nullptr, false, VK_DOWN, "A", {u"Changing A", u"Change A"}},
      {"down skips a collapsed subtree", "A", false, VK_DOWN, "B", {u"Changing B", u"Change B"}},
      {"down enters an expanded one", "A", true, VK_DOWN, "A1", {u"Changing A1", u"Change A1"}},
      {"up from the first child", "A1", true, VK_UP, "A", {u"Changing A", u"Change A"}},
      {"up stays on the first", "A", false, VK_UP, "A", {}},
      {"end", "A", true, VK_END, "C", {u"Changing C", u"Change C"}},
      {"home", "C", false, VK_HOME, "A", {u"Changing A", u"Change A"}},
      {"right expands", "A", false, VK_RIGHT, "A", {u"Expanding A", u"Expanded A"}},
      {"right again enters", "A", true, VK_RIGHT, "A1", {u"Changing A1", u"Change A1"}},
      {"right on a leaf", "B", false, VK_RIGHT, "B", {}},
      {"left collapses", "A", true, VK_LEFT, "A", {u"Collapsing A", u"Collapsed A"}},
      {"left goes to the parent", "A1", true, VK_LEFT, "A", {u"Changing A", u"Change A"}},
      {"plus", "A", false, VK_ADD, "A", {u"Expanding A", u"Expanded A"}},
      {"minus", "A", true, VK_SUBTRACT, "A", {u"Collapsing A", u"Collapsed A"}},
      {"star expands the subtree", "A", false, VK_MULTIPLY, "A",
       {u"Expanding A", u"Expanded A", u"Expanding A2", u"Expanded A2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Listen(false);
    // Collapsing comes before selecting, because a collapse moves a selection inside the subtree
    // up to the collapsed node.
    tree->FullCollapse();
    // Opens only A's own level; A2 stays shut, which is what the star case relies on to log A2 as
    // well.
    if (c.expandA) a->Expand(false);
    tree->SetSelected(c.from ? Node(String(c.from, c.from + strlen(c.from))) : nullptr);
    Listen(true);
    // Each case starts with an empty log, or the lines of the case before would be compared too.
    events.log.clear();
    driver->PressKey(c.key);
    ASSERT_NE(tree->Selected(), nullptr);
    EXPECT_EQ(tree->Selected()->Text(), String(c.to, c.to + strlen(c.to)));
    EXPECT_EQ(events.log, c.log);
  }
}

TEST_F(TreeViewTest, RefusalsKeepTheStateAndACollapseSelectsTheCollapsedNode) {
  tree->SetSelected(a);
  events.refuseChange = true;
  events.log.clear();
  // A is collapsed, so the next row is B. The refusal ends it there: Changing is logged and no
  // Change follows.
  driver->PressKey(VK_DOWN);
  EXPECT_EQ(tree->Selected(), a);
  EXPECT_EQ(events.log, (Log{u"Changing B"}));

  events.refuseChange = false;
  events.refuseExpand = true;
  // The comma expression makes the attempt first and then reads the state it left.
  EXPECT_FALSE((a->SetExpanded(true), a->Expanded()));
  events.refuseExpand = false;
  a->Expand(true);
  tree->SetSelected(Node(u"A2a"));
  events.log.clear();
  // The selected A2a is about to be hidden, so the selection moves to A between Collapsing and
  // Collapsed.
  a->Collapse(false);
  EXPECT_EQ(tree->Selected(), a);
  EXPECT_EQ(events.log, (Log{u"Collapsing A", u"Changing A", u"Change A", u"Collapsed A"}));
  EXPECT_EQ(Shown(), (std::vector<String>{u"A", u"B", u"C"}));
  // Selecting a hidden node opens its way.
  tree->SetSelected(Node(u"A2a"));
  // Both A and A2 have to be open for this, though only A2a was named.
  EXPECT_TRUE(Node(u"A2a")->IsVisible());
}

TEST_F(TreeViewTest, ClicksOnTheButtonExpandAndOnTheTextSelect) {
  TTreeNode* b = Node(u"B");
  const TRect text = a->DisplayRect(true);
  EXPECT_EQ(text.Left, tree->Indent());  // one button column with ShowRoot
  // Half an indent from the left is the middle of A's button column, clear of the text.
  driver->MouseDown(tree, {tree->Indent() / 2, text.Top + 5});
  driver->MouseUp(tree, {tree->Indent() / 2, text.Top + 5});
  EXPECT_TRUE(a->Expanded());
  EXPECT_EQ(tree->Selected(), nullptr);
  // B's place is asked for only after the expansion, since A1 and A2 have pushed it two rows down.
  driver->MouseDown(tree, Centre(b->DisplayRect(true)));
  driver->MouseUp(tree, Centre(b->DisplayRect(true)));
  EXPECT_EQ(tree->Selected(), b);
  EXPECT_EQ(events.log, (Log{u"Expanding A", u"Expanded A", u"Changing B", u"Change B"}));
  // Without ShowRoot the top level has no button column.
  tree->SetShowRoot(false);
  EXPECT_EQ(a->DisplayRect(true).Left, 0);
  EXPECT_EQ(Node(u"A1")->DisplayRect(true).Left, tree->Indent());
}

TEST_F(TreeViewTest, NodesFilledOnExpandingAndTheListErrors) {
  TTreeNode* b = Node(u"B");
  // B has no children yet; the flag makes it expandable, so that Expand raises OnExpanding and the
  // handler can fill it.
  b->SetHasChildren(true);
  events.fillOnExpand = b;
  b->Expand(false);
  EXPECT_TRUE(b->Expanded());
  EXPECT_EQ(b->Count(), 2);
  EXPECT_EQ(b->Item(1)->Text(), u"B.2");
  EXPECT_EQ(b->Item(1)->Level(), 1);
  EXPECT_EQ(b->Item(1)->Parent(), b);
  // Nothing added: the node loses its button and stays shut.
  TTreeNode* c = Node(u"C");
  c->SetHasChildren(true);
  // fillOnExpand still names B, so the handler adds nothing to C.
  c->Expand(false);
  EXPECT_FALSE(c->Expanded());
  EXPECT_FALSE(c->HasChildren());

  // Six nodes from SetUp and the two added under B; index 8 is thus the first one past the end.
  EXPECT_EQ(tree->Items()->Count(), 8);
  EXPECT_EQ(tree->Items()->Item(3), Node(u"A2a"));
  EXPECT_EQ(Node(u"A2a")->AbsoluteIndex(), 3);
  EXPECT_THROW(tree->Items()->Item(8), EListError);
  EXPECT_THROW(tree->Items()->Item(-1), EListError);
  // Item counts direct children only: A has A1 and A2 at 0 and 1, and A2a isn't among them.
  EXPECT_THROW(a->Item(2), EListError);
}

TEST_F(TreeViewTest, DeletingMovesTheSelectionAndIsSafeInsideEvents) {
  tree->SetSelected(Node(u"A2"));
  events.log.clear();
  a->Delete();  // children first; the selection goes to the next row after the subtree
  // No Changing is logged here, so a handler can't refuse this move, and Change comes only when
  // the whole subtree is gone. The fixture's pointer a is dead from here on.
  EXPECT_EQ(events.log, (Log{u"Deletion A1", u"Deletion A2a", u"Deletion A2", u"Deletion A", u"Change B"}));
  EXPECT_EQ(tree->Items()->Count(), 2);
  EXPECT_EQ(tree->Selected()->Text(), u"B");

  // The handler deletes the node that its own event is about.
  events.deleteOnChange = u"C";
  events.log.clear();
  driver->PressKey(VK_DOWN);
  // No row follows C, so the selection falls back to B, the row before it.
  EXPECT_EQ(events.log, (Log{u"Changing C", u"Change C", u"Deletion C", u"Change B"}));
  EXPECT_EQ(tree->Items()->Count(), 1);
  EXPECT_EQ(tree->Selected()->Text(), u"B");

  // And one being painted.
  TTreeNode* d = tree->Items()->Add(nullptr, u"D");
  events.deleteOnChange = u"D";
  tree->OnAdvancedCustomDrawItem = {&events, &TTreeLog::ItemDraw};
  // Only rows in view are painted, so D has to be scrolled in. The paint that reaches it deletes
  // it, so d isn't used after this.
  d->MakeVisible();
  PumpUntilIdle();
  tree->Repaint();
  PumpUntilIdle();
  EXPECT_EQ(tree->Items()->Count(), 1);

  events.log.clear();
  tree->Items()->Clear();
  EXPECT_EQ(events.log, (Log{u"Deletion B", u"Change nil"}));
  EXPECT_EQ(tree->Selected(), nullptr);
  EXPECT_EQ(tree->Items()->GetFirstNode(), nullptr);
}

TEST_F(TreeViewTest, CustomDrawStagesReachOnlyTheRowsShown) {
  for (Integer i = 0; i < 30; ++i) tree->Items()->Add(nullptr, u"N" + IntToStr(i));
  tree->SetSelected(Node(u"B"));
  tree->OnAdvancedCustomDrawItem = {&events, &TTreeLog::ItemDraw};
  // Selecting B above was logged too, and the checks below read the log from its first entry.
  events.log.clear();
  tree->Repaint();
  PumpUntilIdle();
  // 150 high less the border: eight whole rows and a part one.
  const Integer rows = tree->PageRows();
  ASSERT_EQ(rows, (tree->ClientHeight()) / tree->ItemHeight());
  // Each row painted gives two lines, pre and post. This is an assertion because the entries are
  // indexed next.
  ASSERT_GE(events.log.size(), 2u * rows);
  EXPECT_EQ(events.log[0], u"pre A");
  EXPECT_EQ(events.log[1], u"post A");
  EXPECT_EQ(events.log[2], u"pre B selected");
  // The one extra row is the part one at the bottom; a second full paint would also exceed this
  // limit.
  EXPECT_LE(events.log.size(), 2u * (rows + 1));

  driver->PressKey(VK_END);
  EXPECT_EQ(tree->Selected()->Text(), u"N29");
  // The last page is full: with 36 nodes and eight rows the top is index 28, N22, and N29 is on
  // the last row. A's hidden children don't matter, as they lie before that stretch.
  EXPECT_EQ(tree->TopItem(), tree->Items()->Item(tree->Items()->Count() - rows));
  events.log.clear();
  tree->Repaint();
  PumpUntilIdle();
  EXPECT_EQ(std::count(events.log.begin(), events.log.end(), u"pre N0"), 0);
  EXPECT_EQ(std::count(events.log.begin(), events.log.end(), u"post N29 selected"), 1);
}

TEST_F(TreeViewTest, DragPictureShowsTheSelectedNode) {
  // Nothing is selected yet, so there is nothing to picture.
  EXPECT_EQ(tree->GetDragImages(), nullptr);
  tree->SetSelected(Node(u"B"));
  TDragImageList* images = tree->GetDragImages();
  ASSERT_NE(images, nullptr);
  EXPECT_EQ(images->Count(), 1);
  // The picture covers the node's text rectangle and not the width of the whole row.
  EXPECT_EQ(images->Width(), Node(u"B")->DisplayRect(true).Width());
  EXPECT_EQ(images->Height(), tree->ItemHeight());
}
}  // namespace
