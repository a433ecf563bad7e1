// The serialisable string and GUID lists and the boxed values.
#include "persistence/TestNodes.h"
#include "persistence/uContainers.h"
#include "runtime/iZOZGuids.h"

namespace {

using Node = IPtr<IPmDataTreeNode>;
using List = IPtr<IPmStringList>;

std::vector<String> Items(const List& l) {
  std::vector<String> r;
  for (Integer i = 0; i < l->GetCount(); ++i) r.push_back(l->GetItem(i));
  return r;
}

using Strs = std::vector<String>;

TEST(StringList, DuplicateRulesSortedAndUnsorted) {
  List l = TPmStringList::New({u"a"});
  EXPECT_EQ(l->GetDuplicates(), dupAccept);
  EXPECT_FALSE(l->GetSorted());
  EXPECT_FALSE(l->GetCaseSensitive());
  l->Add(u"a");
  EXPECT_EQ(l->GetCount(), 2);
  // Either item matches without regard to case, so the test asks for a hit and not for a certain
  // index.
  EXPECT_GE(l->IndexOf(u"A"), 0);

  l = TPmStringList::New({u"b", u"a"});
  l->SetDuplicates(dupIgnore);
  EXPECT_EQ(l->Add(u"B"), 2);  // unsorted: Count, nothing added
  EXPECT_EQ(l->GetCount(), 2);
  l->SetCaseSensitive(true);
  // The result is 2 here as well, but this time it is the index of a new item, which the count of
  // 3 confirms.
  EXPECT_EQ(l->Add(u"B"), 2);  // a different item now
  EXPECT_EQ(l->GetCount(), 3);
  l->SetCaseSensitive(false);
  // Takes the "B" out again, as without case it would be a second "b" in the list to be sorted.
  l->Remove(2);
  l->SetSorted(true);
  EXPECT_EQ(Items(l), (Strs{u"a", u"b"}));
  EXPECT_EQ(l->Add(u"B"), 1);  // sorted: the index of the item already there
  EXPECT_EQ(l->Add(u"c"), 2);
  l->SetDuplicates(dupError);
  // "C" equals the stored "c" because the list ignores case again.
  ExpectError<EStringListError>([&] { l->Add(u"C"); }, u"String list does not allow duplicates");
  ExpectError<EStringListError>([&] { l->Insert(u"x", 0); }, u"Operation not allowed on sorted list");
  ExpectError<EStringListError>([&] { l->SetItem(0, u"x"); }, u"Operation not allowed on sorted list");
  EXPECT_EQ(Items(l), (Strs{u"a", u"b", u"c"}));
  l->Exchange(0, 2);  // ignores the order
  EXPECT_EQ(Items(l), (Strs{u"c", u"b", u"a"}));
  l->SetSorted(false);
  // With three items, 3 is the last valid place and appends, while 4 is out of bounds.
  ExpectError<EStringListError>([&] { l->Insert(u"x", 4); }, u"List index out of bounds (4)");
  l->Insert(u"x", 3);
  // {c, b, a, x} becomes {C2, b, a, x}. Removing index 1 takes out b, and "X" then removes x
  // without regard to case. The value "none" is not found and changes nothing.
  l->SetItem(0, u"C2");
  EXPECT_EQ(l->Remove(1), u"b");
  l->RemoveValue(u"X");
  l->RemoveValue(u"none");
  EXPECT_EQ(Items(l), (Strs{u"C2", u"a"}));
  IPtr<IPmCommonList> common;
  EXPECT_TRUE(Supports(l, common));
  EXPECT_EQ(common->GetCount(), 2);
}

TEST(StringList, SplitJoinAndText) {
  // Each piece is trimmed and an empty piece counts as an item, except after the last separator:
  // ",a" gives two items, but "a,b," also gives two and not three. Blank text gives no items. With
  // an empty separator the whole trimmed text is one item.
  const struct {
    const char16_t* sep;
    const char16_t* text;
    Strs items;
  } cases[] = {
      {u",", u"a,,b", {u"a", u"", u"b"}},
      {u",", u",a", {u"", u"a"}},
      {u",", u"a,b,", {u"a", u"b"}},
      {u",", u" a , ,b ,", {u"a", u"", u"b"}},
      {u",", u"   ", {}},
      {u",", u"", {}},
      {u"", u"x;y", {u"x;y"}},
      {u"", u" x;y\t", {u"x;y"}},
      {u"::", u"a::b", {u"a", u"b"}},
      {u"\r\n", u"x\r\n\r\ny", {u"x", u"", u"y"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(U8(c.text));
    // The old item must be gone after Split, which replaces the content.
    List l = TPmStringList::New({u"old"});
    l->Split(c.sep, c.text);
    EXPECT_EQ(Items(l), c.items);
  }
  List l = TPmStringList::New({u"a", u"  ", u" b"});
  // Join trims the items and leaves out blank ones, then puts the prefix and suffix around each
  // one that is left.
  EXPECT_EQ(l->Join(u", ", u"[", u"]"), u"[a], [b]");
  l->SetTextStr(u"x\r\n\r\ny");
  EXPECT_EQ(l->GetCount(), 3);
  // The empty line is an item of the list but is left out of the text, so three items give two
  // lines. Text with empty lines therefore does not come back as it was set.
  EXPECT_EQ(l->GetTextStr(), u"x\r\ny");
  EXPECT_EQ(TPmStringList::New()->GetTextStr(), u"");
}

TEST(StringList, SetOperations) {
  List a = TPmStringList::New({u"a", u"B", u"c", u"a"});
  List b = TPmStringList::New({u"A", u"b", u"b", u"d"});
  // Case is ignored, so a and B are both found in the argument and c is left.
  EXPECT_EQ(Items(a->Complement(b)), (Strs{u"c"}));
  EXPECT_EQ(Items(a->Complement(nullptr)), (Strs{u"a", u"B", u"c", u"a"}));
  // Order, spelling and repeats come from the receiver: "a" comes twice and "B" keeps its capital.
  EXPECT_EQ(Items(a->Intersection(b)), (Strs{u"a", u"B", u"a"}));
  EXPECT_EQ(Items(a->Intersection(nullptr)), Strs{});
  EXPECT_EQ(Items(TPmStringList::New({u"a"})->Union(TPmStringList::New({u"A", u"b", u"b"}))), (Strs{u"a", u"b"}));
  EXPECT_EQ(Items(a->Union(nullptr)), Items(a));
  b->SetCaseSensitive(true);  // the argument's own settings decide
  // With case observed, "a" is not "A" and "B" is not "b", so nothing is taken away.
  EXPECT_EQ(Items(a->Complement(b)), (Strs{u"a", u"B", u"c", u"a"}));

  List m = TPmStringList::New({u"x"});
  m->MergeWith(TPmStringList::New({u"X", u"y", u"y"}));
  EXPECT_EQ(Items(m), (Strs{u"x", u"y"}));  // the second y is found by then
  m->MergeWith(nullptr);
  // Unlike MergeWith, CopyFrom appends without looking for equal items, so "x" is there twice.
  m->CopyFrom(TPmStringList::New({u"x", u"z"}));
  EXPECT_EQ(Items(m), (Strs{u"x", u"y", u"x", u"z"}));
  // Copying a list onto itself has to end after the four items it had at the start, although it
  // grows meanwhile.
  m->CopyFrom(m);
  EXPECT_EQ(m->GetCount(), 8);
}

TEST(StringList, SaveLoadAndMarshal) {
  List l = TPmStringList::New({u" p", u"q"});
  Node n = NewBinaryDataTree();
  l->Save(n);
  Node c = n->GetFirstChild();
  EXPECT_EQ(c->GetName(), u"Item");
  EXPECT_EQ(c->GetAsString(), u" p");  // as stored, not trimmed
  EXPECT_EQ(c->GetNext()->GetName(), u"Item");

  // Load takes the children whatever their names are and reads the integer as text. "B" is ignored
  // as a duplicate of the "b" loaded before it, so the sorted result is 7, a, b.
  Node odd = NewBinaryDataTree();
  odd->AddChild(u"x")->SetAsString(u"b");
  odd->AddChild(u"y")->SetAsInteger(7);
  odd->AddChild(u"z")->SetAsString(u"B");
  odd->AddChild(u"w")->SetAsString(u"a");
  List s = TPmStringList::New({u"gone"});
  s->SetSorted(true);
  s->SetDuplicates(dupIgnore);
  s->Load(odd);
  EXPECT_EQ(Items(s), (Strs{u"7", u"a", u"b"}));
  EXPECT_TRUE(s->GetSorted());  // settings survive the clear

  Node root = NewBinaryDataTree();
  GlobalMarshal->Save(root, u"L", l);
  EXPECT_EQ(root->GetFirstChild()->ReadStringAttribute(u"ClassID", u""), u"StringList");
  IPtr<IPmStringList> back;
  // The node was saved as "L" and is found as "l", so its name is looked up without regard to
  // case.
  ASSERT_TRUE(Supports(GlobalMarshal->Load(root, u"l"), back));
  EXPECT_EQ(Items(back), (Strs{u" p", u"q"}));
  EXPECT_FALSE(back->SameAs(l));  // never the same
  EXPECT_TRUE(GlobalMarshal->CreateObject(u"stringlist"));
  EXPECT_EQ(GlobalMarshal->GetClassDisplayName(u"GUIDList"), u"GUIDList");
}

TEST(GUIDList, PackedForm) {
  const TGUID g1 = "{01234567-89AB-CDEF-0123-456789ABCDEF}"_guid;
  const TGUID g2 = "{FEDCBA98-7654-3210-FEDC-BA9876543210}"_guid;
  IPtr<IPmGUIDList> l = TPmGUIDList::New();
  EXPECT_EQ(l->Add(g1), 0);
  // Inserting at 0 moves g1 to index 1.
  l->Insert(g2, 0);
  EXPECT_EQ(l->IndexOf(g1), 1);
  EXPECT_EQ(l->GetItem(0), g2);
  Node n = NewBinaryDataTree();
  GlobalMarshal->Save(n, l);
  EXPECT_EQ(n->GetFirstChild()->GetAsString(), ZOZGuid::Pack(g2));
  // The packed form takes 26 characters, against 38 for the usual text with braces and hyphens.
  EXPECT_EQ(n->GetFirstChild()->GetAsString().size(), 26u);
  // Text that is not a packed GUID loads as the null GUID and keeps its place in the list, with no
  // error.
  n->AddChild(u"Item")->SetAsString(u"short");
  IPtr<IPmGUIDList> back;
  ASSERT_TRUE(Supports(GlobalMarshal->Load(n), back));
  EXPECT_EQ(back->GetCount(), 3);
  EXPECT_EQ(back->GetItem(1), g1);
  EXPECT_EQ(back->GetItem(2), ZOZGuid::NullGuid);
  // The list is now {g2, g1, g1}. One g1 goes with RemoveValue and g2 with Remove, which leaves a
  // single g1.
  back->SetItem(2, g1);
  back->RemoveValue(g1);  // one item only
  EXPECT_EQ(back->Remove(0), g2);
  EXPECT_EQ(back->GetItem(0), g1);
  EXPECT_EQ(back->GetCount(), 1);
}

TEST(BoxedValues, NewOrNilAndNodeLayout) {
  // The second argument is the default: a value equal to it gives null and any other gives a box.
  // Callers must be ready for null.
  EXPECT_FALSE(TPmInteger::NewOrNil(5, 5));
  ASSERT_TRUE(TPmInteger::NewOrNil(5, 0));
  EXPECT_EQ(TPmInteger::NewOrNil(5, 0)->GetValue(), 5);
  // Strings are compared with case here, so "a" differs from the default "A".
  EXPECT_TRUE(TPmString::NewOrNil(u"a", u"A"));
  EXPECT_FALSE(TPmString::NewOrNil(u"a", u"a"));
  EXPECT_FALSE(TPmBoolean::NewOrNil(true, true));
  EXPECT_TRUE(TPmBoolean::NewOrNil(true, false)->GetValue());
  // A value beyond 32 bits, which would be lost if the box cut it down to an Integer.
  EXPECT_EQ(TPmInt64::New(1LL << 40)->GetValue(), 1LL << 40);

  // The worked stream: a boxed 1000 saved under "Value" into a new tree.
  Node root = NewBinaryDataTree();
  GlobalMarshal->Save(root, u"Value", TPmInteger::New(1000));
  TOwned<TBytesStream> s(New<TBytesStream>());
  root->SaveToStream(s.get());
  // Pins the stream byte for byte, so that a change of the stored format cannot go unnoticed.
  EXPECT_EQ(ToHex(s->Bytes()),
            "12 00 00 00 00 02 00 02 00 01 00 01 06 05 56 61 6C 75 65 02 00 03 E8 03 01 06 07 43 6C 61 73 73 49 44 "
            "02 04 06 07 49 6E 74 65 67 65 72 00 01 00 00");
  IPtr<IPmInteger> i;
  ASSERT_TRUE(Supports(GlobalMarshal->Load(root, u"Value"), i));
  EXPECT_EQ(i->GetValue(), 1000);

  Node b = NewBinaryDataTree();
  TPmBoolean::New(true)->Save(b);
  EXPECT_TRUE(b->GetAsBoolean());
  // The value is held by the node itself and not by a child.
  EXPECT_FALSE(b->GetFirstChild());

  const struct {
    IPtr<IPmSerializable> obj;
    const char16_t* id;
  } boxes[] = {{TPmInteger::New(7), u"Integer"},
               {TPmInt64::New(-7), u"Int64"},
               {TPmBoolean::New(true), u"Boolean"},
               {TPmString::New(u"s"), u"String"}};
  for (const auto& box : boxes) {
    SCOPED_TRACE(U8(box.id));
    EXPECT_EQ(box.obj->GetClassID(), box.id);
    IPtr<IPmSerializable> clone = GlobalMarshal->CloneObject(box.obj);
    // Boxes are not the same even when their values are equal, so the clone is compared through
    // what it saves.
    EXPECT_FALSE(clone->SameAs(box.obj));
    Node saved = NewBinaryDataTree();
    clone->Save(saved);
    Node again = NewBinaryDataTree();
    box.obj->Save(again);
    EXPECT_EQ(saved->GetAsString(), again->GetAsString());
    clone->Load(nullptr);  // a missing node leaves the cleared value
    Node cleared = NewBinaryDataTree();
    clone->Save(cleared);
    // Zero, false and the empty text all read as false, so one check serves the four types.
    EXPECT_FALSE(cleared->GetAsBoolean());
  }
  IPtr<IPmInteger> a = TPmInteger::New(7);
  EXPECT_FALSE(a->SameAs(TPmInteger::New(7)));
}

}  // namespace
