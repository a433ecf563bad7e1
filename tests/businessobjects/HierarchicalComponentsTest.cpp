// Component trees (order, moves, deletion, deep copies, the streaming hooks) and the
// component holder.
#include <gtest/gtest.h>

#include "businessobjects/uHierarchicalComponents.h"
#include "common/TestSupport.h"
#include "runtime/uError.h"
#include "sys/vcl/ctl/Controls.h"

namespace {

// Builds small trees of captioned nodes and checks their order, their ownership and what happens
// when nodes move, are copied or are freed. The nodes write their parent changes and destruction
// into this one global log, so a test can compare the order of events as well as the final tree;
// it has to be cleared before the part under test. The last test is separate: it follows a holder
// that watches a control, remembers a name for it and reports when it is freed.
std::vector<String> gNodeLog;

class TNode : public TPmHierarchicalComponent {
  PM_CLASS_INLINE(TNode, u"TNode", TPmHierarchicalComponent)
 public:
  explicit TNode(TComponent* owner = nullptr) : TPmHierarchicalComponent(owner) {}
  String GetDisplayName() override { return Caption; }
  // The caption is copied here and the children by the inherited method. A source that is no TNode
  // leaves the caption alone and is left to the inherited method to accept or refuse.
  void Assign(TPersistent* source) override {
    if (auto* n = dynamic_cast<TNode*>(source)) Caption = n->Caption;
    inherited::Assign(source);
  }
  // Runs while the old parent is still in place; a null newParent means the node is being detached
  // and is logged as "-".
  void BeforeParentChange(TPmHierarchicalComponent* newParent) override {
    gNodeLog.push_back(Caption + u">" + (newParent ? newParent->GetDisplayName() : String(u"-")));
  }
  // Logs before calling the inherited method, so "free b" comes ahead of the "b>-" that the
  // detaching causes.
  void BeforeDestruction() override {
    gNodeLog.push_back(u"free " + Caption);
    inherited::BeforeDestruction();
  }
  String Caption;
};

// Adds no behaviour; it exists so that a copied tree can be checked for keeping the class of each
// node.
class TLeaf : public TNode {
  PM_CLASS_INLINE(TLeaf, u"TLeaf", TNode)
 public:
  explicit TLeaf(TComponent* owner = nullptr) : TNode(owner) {}
};

// With a parent, the node is freed along with it; without one, the caller has to own the result.
TNode* MakeNode(const String& caption, TPmHierarchicalComponent* parent = nullptr, bool leaf = false) {
  TNode* n = leaf ? New<TLeaf>() : New<TNode>();
  n->Caption = caption;
  if (parent) parent->Add(n);
  return n;
}

String Children(TPmHierarchicalComponent* node) {
  String s;
  for (Integer i = 0; i < node->Count(); ++i) s += (i ? u"," : u"") + node->GetItem(i)->GetDisplayName();
  return s;
}

// Catches PmError alone and checks its severity on the way, so cases that raise EListError need
// EXPECT_THROW instead.
Integer ErrorCode(const std::function<void()>& f) {
  try {
    f();
  } catch (const PmError& e) {
    EXPECT_EQ(e.Severity(), esSerious);
    return e.ErrorCode();
  }
  return 0;
}

class HierarchicalComponents : public ::testing::Test {
 protected:
  // Registration and log are global, so each test starts by registering both classes and emptying
  // the log, and TearDown takes the classes out again.
  void SetUp() override {
    RegisterComponentClass<TNode>();
    RegisterComponentClass<TLeaf>();
    gNodeLog.clear();
  }
  void TearDown() override {
    UnregisterComponentFactory(TNode::StaticClass());
    UnregisterComponentFactory(TLeaf::StaticClass());
  }
};

TEST_F(HierarchicalComponents, InsertMoveAndDeleteWithTheirErrors) {
  TOwned<TNode> root(MakeNode(u"root"));
  EXPECT_EQ(root->Count(), 0);
  EXPECT_EQ(root->ItemIndex(), -1);
  // An empty node answers with 1753, but once there are children an index past the end raises
  // EListError from GetItem, as shown further down. Delete gives 1753 in both cases.
  EXPECT_EQ(ErrorCode([&] { root->GetItem(0); }), 1753);
  EXPECT_EQ(ErrorCode([&] { root->Delete(0); }), 1753);
  TNode* a = MakeNode(u"a", root.get());
  TNode* b = MakeNode(u"b", root.get());
  TNode* c = MakeNode(u"c", root.get());
  EXPECT_EQ(Children(root.get()), u"a,b,c");
  EXPECT_EQ(b->Parent(), root.get());
  EXPECT_EQ(b->GetParentComponent(), root.get());
  EXPECT_TRUE(b->HasParent());
  EXPECT_EQ(gNodeLog, (std::vector<String>{u"a>root", u"b>root", u"c>root"}));

  // Inserting a child twice, even into the same parent, is refused and changes nothing.
  EXPECT_EQ(ErrorCode([&] { root->Add(a); }), 1754);
  EXPECT_EQ(ErrorCode([&] { root->Delete(3); }), 1753);
  EXPECT_EQ(ErrorCode([&] { root->Delete(-1); }), 1753);
  EXPECT_THROW(root->GetItem(3), EListError);
  TOwned<TNode> stray(MakeNode(u"stray"));
  // The failed insert must not leave the node half attached: its parent is still null below.
  EXPECT_THROW(root->Insert(5, stray.get()), EListError);
  EXPECT_EQ(ErrorCode([&] { root->Remove(stray.get()); }), 1755);
  EXPECT_EQ(Children(root.get()), u"a,b,c");
  EXPECT_EQ(stray->Parent(), nullptr);

  // ItemIndex clamps to the parent's children.
  a->SetItemIndex(100);
  EXPECT_EQ(Children(root.get()), u"b,c,a");
  a->SetItemIndex(-5);
  EXPECT_EQ(Children(root.get()), u"a,b,c");
  root->SetChildOrder(c, 1);
  EXPECT_EQ(Children(root.get()), u"a,c,b");
  stray->SetItemIndex(3);  // without a parent nothing happens
  EXPECT_EQ(stray->ItemIndex(), -1);

  // Delete leaves the child alive and parentless; a freed child leaves its parent.
  root->Delete(0);
  EXPECT_EQ(a->Parent(), nullptr);
  EXPECT_EQ(Children(root.get()), u"c,b");
  root->Insert(1, a);
  EXPECT_EQ(Children(root.get()), u"c,a,b");
  FreeObj(c);
  EXPECT_EQ(Children(root.get()), u"a,b");

  // The streaming hooks: children are listed in order, a new parent takes the node.
  std::vector<TComponent*> listed;
  root->GetChildren([&](TComponent* child) { listed.push_back(child); }, nullptr);
  EXPECT_EQ(listed, (std::vector<TComponent*>{a, b}));
  // No removal is needed first: b leaves root as it enters stray.
  b->SetParentComponent(stray.get());
  EXPECT_EQ(Children(root.get()), u"a");
  EXPECT_EQ(Children(stray.get()), u"b");
  TComponent plain;
  // A plain component cannot hold tree nodes, so b ends up without a parent instead of raising an
  // error.
  b->SetParentComponent(&plain);
  EXPECT_EQ(b->Parent(), nullptr);
  root->Add(b);

  // Freeing the root frees the children from the last to the first.
  gNodeLog.clear();
  // Each child logs its own destruction first and its detaching second, which gives the pairs for
  // b and then a.
  root.reset();
  EXPECT_EQ(gNodeLog, (std::vector<String>{u"free root", u"free b", u"b>-", u"free a", u"a>-"}));
}

TEST_F(HierarchicalComponents, AssignCopiesTheWholeTree) {
  TOwned<TNode> source(MakeNode(u"s"));
  TNode* x = MakeNode(u"x", source.get());
  MakeNode(u"x1", x, true);
  TNode* x2 = MakeNode(u"x2", x);
  MakeNode(u"x21", x2, true);
  MakeNode(u"y", source.get(), true);
  TOwned<TNode> target(MakeNode(u"t"));
  // Freed by the Assign below, so the pointer must not be followed afterwards.
  TNode* old = MakeNode(u"old", target.get());
  gNodeLog.clear();
  target->Assign(source.get());
  EXPECT_EQ(target->Caption, u"s");
  EXPECT_EQ(Children(target.get()), u"x,y");
  TPmHierarchicalComponent* cx = target->GetItem(0);
  EXPECT_NE(cx, x);
  EXPECT_EQ(Children(cx), u"x1,x2");
  // Each copy has the class of its original: x1 was made as a leaf, x2 as a plain node.
  EXPECT_EQ(cx->GetItem(0)->ClassType(), TLeaf::StaticClass());
  EXPECT_EQ(cx->GetItem(1)->ClassType(), TNode::StaticClass());
  EXPECT_EQ(Children(cx->GetItem(1)), u"x21");
  EXPECT_EQ(cx->GetItem(1)->GetItem(0)->Parent(), cx->GetItem(1));
  EXPECT_EQ(Children(source.get()), u"x,y");
  EXPECT_NE(std::find(gNodeLog.begin(), gNodeLog.end(), u"free old"), gNodeLog.end());
  (void)old;

  // A node assigned from itself or from its own child keeps a whole tree.
  target->Assign(target.get());
  EXPECT_EQ(Children(target.get()), u"x,y");
  // The source is among the children being replaced, so its subtree has to be copied before the
  // old children are freed. The target then takes over x's children, x1 and x2.
  target->Assign(target->GetItem(0));
  EXPECT_EQ(Children(target.get()), u"x1,x2");
  EXPECT_EQ(Children(target->GetItem(1)), u"x21");
  // Another kind of source goes to the inherited Assign.
  TComponent plain;
  EXPECT_THROW(target->Assign(&plain), EConvertError);
}

TEST(ComponentHolder, NamesTheFirstNamedParentAndForgetsAFreedComponent) {
  TOwned<TWinControl> form(New<TWinControl>());
  form->SetName(u"form");
  // The form passed here is the owner and frees the control; SetParent separately builds the chain
  // control, box, panel, form that the name search climbs.
  TWinControl* panel = New<TWinControl>(form.get());
  panel->SetName(u"panel");
  panel->SetParent(form.get());
  TWinControl* box = New<TWinControl>(form.get());  // unnamed, inside the panel
  box->SetParent(panel);
  TControl* control = New<TControl>(form.get());
  control->SetParent(box);

  TOwned<TPmComponentHolder> holder(New<TPmComponentHolder>());
  std::vector<std::pair<TObject*, TComponent*>> freed;
  struct TSink {
    std::vector<std::pair<TObject*, TComponent*>>* Log;
    void Freed(TObject* sender, TComponent* component) { Log->push_back({sender, component}); }
  } sink{&freed};
  holder->OnFreeNotify = TPmFreeNotifyEvent(&sink, &TSink::Freed);
  holder->SetComponent(control);
  EXPECT_EQ(holder->Component(), control);
  // The control and the box have no name, so the search stops at the panel. The class belongs to
  // that named parent too, not to the control.
  EXPECT_EQ(holder->ComponentName(), u"panel");
  EXPECT_EQ(holder->ComponentClass(), TWinControl::StaticClass());
  FreeObj(control);
  ASSERT_EQ(freed.size(), 1u);
  EXPECT_EQ(freed[0].first, holder.get());
  // The control is already gone, so its address is only compared.
  EXPECT_EQ(freed[0].second, control);
  EXPECT_EQ(holder->Component(), nullptr);
  // The name was stored when the component was set and outlives it, while Component itself turns
  // null.
  EXPECT_EQ(holder->ComponentName(), u"panel");

  // A named component names itself; an unnamed one without named parents names nothing.
  holder->SetComponent(panel);
  EXPECT_EQ(holder->ComponentName(), u"panel");
  TOwned<TControl> lone(New<TControl>());
  holder->SetComponent(lone.get());
  EXPECT_EQ(holder->ComponentName(), u"");
  EXPECT_EQ(holder->ComponentClass(), nullptr);
  // A component the holder let go of no longer reports to it.
  holder->SetComponent(nullptr);
  lone.reset();
  EXPECT_EQ(freed.size(), 1u);
  // A holder freed first stops watching its component.
  holder->SetComponent(box);
  // The box is still alive at this point; the form frees it next, when there is no holder left to
  // notify.
  holder.reset();
  form.reset();
  EXPECT_EQ(freed.size(), 1u);
}

}  // namespace
