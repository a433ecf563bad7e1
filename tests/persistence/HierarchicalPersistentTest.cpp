// Member lists of hierarchical persistents: ownership, order and their stream form.
#include <algorithm>

#include "persistence/TestNodes.h"

namespace {

class HierarchicalPersistent : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterTestClasses();
    TTestNode::DestroyedLog.clear();
  }
  static std::vector<String> Names(const TTestNode* n) {
    std::vector<String> r;
    for (Integer i = 0; i < n->Count(); ++i) r.push_back(n->At(i)->Name);
    return r;
  }
  // An owner with the members a, b, c.
  static TOwned<TTestNode> Abc() {
    TOwned<TTestNode> o(New<TTestNode>(u"o"));
    for (const char16_t* n : {u"a", u"b", u"c"}) o->AddMember(New<TTestNode>(n));
    return o;
  }
};

TEST_F(HierarchicalPersistent, AddingTakesTheMemberFromItsOwner) {
  TOwned<TTestNode> first = Abc();
  TOwned<TTestNode> second(New<TTestNode>(u"second"));
  TTestNode* b = first->At(1);
  EXPECT_EQ(second->AddMember(b), 0);
  EXPECT_EQ(Names(first.get()), (std::vector<String>{u"a", u"c"}));
  EXPECT_EQ(b->Owner(), second.get());

  // Adding a member of this same object moves it to the end.
  EXPECT_EQ(first->AddMember(first->At(0)), 1);
  EXPECT_EQ(Names(first.get()), (std::vector<String>{u"c", u"a"}));
}

TEST_F(HierarchicalPersistent, DeleteRemoveAndDirectDestruction) {
  TOwned<TTestNode> o = Abc();
  o->Delete(-1);
  o->Delete(3);
  EXPECT_EQ(o->Count(), 3);
  o->Delete(0);
  EXPECT_EQ(Names(o.get()), (std::vector<String>{u"b", u"c"}));
  EXPECT_EQ(TTestNode::DestroyedLog, std::vector<String>{u"a"});

  TTestNode* b = o->At(0);
  o->Remove(b);
  EXPECT_EQ(b->Owner(), nullptr);
  EXPECT_EQ(Names(o.get()), std::vector<String>{u"c"});
  FreeObj(b);  // touches no list
  EXPECT_EQ(o->Count(), 1);

  FreeObj(o->At(0));  // a member freed directly leaves its owner's list
  EXPECT_EQ(o->Count(), 0);

  TOwned<TTestNode> empty(New<TTestNode>());
  empty->Delete(0);
  empty->Remove(o.get());
  EXPECT_EQ(empty->Count(), 0);
}

TEST_F(HierarchicalPersistent, ClearFreesEachSubtreeBeforeTheNextSibling) {
  TOwned<TTestNode> root(New<TTestNode>(u"root"));
  auto* a = New<TTestNode>(u"a");
  root->AddMember(a);
  auto* a1 = New<TTestNode>(u"a1");
  a->AddMember(a1);
  a1->AddMember(New<TTestNode>(u"a1x"));
  root->AddMember(New<TTestNode>(u"b"));
  root->Payload = 5;
  root->Clear();
  EXPECT_EQ(root->Count(), 0);
  EXPECT_EQ(root->Payload, 0);
  EXPECT_EQ(TTestNode::DestroyedLog, (std::vector<String>{u"a1x", u"a1", u"a", u"b"}));
}

TEST_F(HierarchicalPersistent, MoveAndSortMembers) {
  TOwned<TTestNode> o = Abc();
  o->MoveMember(0, o->Count() - 1);
  EXPECT_EQ(Names(o.get()), (std::vector<String>{u"b", u"c", u"a"}));
  o->MoveMember(2, 1);
  EXPECT_EQ(Names(o.get()), (std::vector<String>{u"b", u"a", u"c"}));
  EXPECT_THROW(o->MoveMember(0, 3), EAssertionFailed);
  EXPECT_THROW(o->MoveMember(-1, 0), EAssertionFailed);
  TOwned<TTestNode> empty(New<TTestNode>());
  EXPECT_THROW(empty->MoveMember(0, 0), EAssertionFailed);

  o->SortMembers([](TPmHierarchicalPersistent* x, TPmHierarchicalPersistent* y) {
    return CompareStr(static_cast<TTestNode*>(x)->Name, static_cast<TTestNode*>(y)->Name);
  });
  EXPECT_EQ(Names(o.get()), (std::vector<String>{u"a", u"b", u"c"}));
  // The stream holds the members in that order.
  TOwned<TTestNode> back(New<TTestNode>());
  back->LoadFromBytes(o->SaveToBytes());
  EXPECT_EQ(Names(back.get()), (std::vector<String>{u"a", u"b", u"c"}));
}

// Lists past their first room: growth, removal from the middle and moves keep the order a
// plain vector keeps.
TEST_F(HierarchicalPersistent, LongListsFollowAVectorModel) {
  TOwned<TTestNode> o(New<TTestNode>(u"o"));
  std::vector<String> model;
  for (Integer i = 0; i < 37; ++i) {
    const String name = IntToStr(i);
    EXPECT_EQ(o->AddMember(New<TTestNode>(name)), i);
    model.push_back(name);
  }
  ASSERT_EQ(Names(o.get()), model);
  for (Integer i = 30; i >= 0; i -= 3) {
    o->Delete(i);
    model.erase(model.begin() + i);
  }
  TTestNode* moved = o->At(5);
  TOwned<TTestNode> other(New<TTestNode>(u"other"));
  other->AddMember(moved);
  model.erase(model.begin() + 5);
  o->MoveMember(0, o->Count() - 1);
  std::rotate(model.begin(), model.begin() + 1, model.end());
  o->MoveMember(o->Count() - 2, 1);
  String last = model[model.size() - 2];
  model.erase(model.end() - 2);
  model.insert(model.begin() + 1, last);
  EXPECT_EQ(Names(o.get()), model);
  EXPECT_EQ(Names(other.get()), std::vector<String>{moved->Name});
  EXPECT_EQ(moved->Owner(), other.get());

  // Read again over the same list: fewer members, then more than it had.
  TOwned<TTestNode> few(New<TTestNode>());
  for (const char16_t* n : {u"x", u"y"}) few->AddMember(New<TTestNode>(n));
  o->LoadFromBytes(few->SaveToBytes());
  EXPECT_EQ(Names(o.get()), (std::vector<String>{u"x", u"y"}));
  o->LoadFromBytes(other->SaveToBytes());
  EXPECT_EQ(Names(o.get()), std::vector<String>{moved->Name});
}

TEST_F(HierarchicalPersistent, MembersInTheStream) {
  TOwned<TTestNode> o(New<TTestNode>());
  TOwned<TBytesStream> s(New<TBytesStream>());
  {
    TOwned<TPmWriter> w(New<TPmWriter>(s.get(), PmFilerBufferSize));
    o->WriteMembers(w.get());
  }
  EXPECT_EQ(ToHex(s->Bytes()), "02 00");

  // Reading a count of 0 drops the members held before.
  TOwned<TTestNode> full = Abc();
  s->SetPosition(0);
  {
    TOwned<TPmReader> r(New<TPmReader>(s.get(), PmFilerBufferSize));
    full->ReadMembers(r.get());
  }
  EXPECT_EQ(full->Count(), 0);
  EXPECT_EQ(TTestNode::DestroyedLog.size(), 3u);
}

TEST_F(HierarchicalPersistent, AMemberOfAnotherKindIsAnInvalidCast) {
  // A node whose one member is a plain persistent.
  TOwned<TBytesStream> s(New<TBytesStream>());
  {
    TOwned<TPmWriter> w(New<TPmWriter>(s.get(), PmFilerBufferSize));
    w->WriteInteger(kTestNodeId);
    w->WriteString(u"n");
    w->WriteInteger(1);
    w->WriteInteger(kTestPlainBId);
    w->WriteInteger(0);
  }
  s->SetPosition(0);
  TOwned<TTestNode> n(New<TTestNode>());
  ExpectError<EInvalidCast>([&] { n->LoadFromStream(s.get()); }, u"Invalid class typecast");
  EXPECT_EQ(n->Count(), 0);
}

}  // namespace
