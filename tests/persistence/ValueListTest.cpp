// Value lists: sorted insertion, searching, values that move when they change, copies
// and the text, XML and data tree forms.
#include "persistence/TestNodes.h"
#include "persistence/uValue.h"
#include "sys/system/StringList.h"

namespace {

using ValueList = IPtr<IPmValueList>;
using Value = IPtr<IPmValue>;
using Strs = std::vector<String>;

// Items are compared by their text, so an integer 5 and a string "5" look alike here; tests that
// care about the type check GetDataType as well.
Strs Texts(const ValueList& l) {
  Strs r;
  for (Integer i = 0; i < l->GetCount(); ++i) r.push_back(l->GetItem(i)->GetAsString());
  return r;
}

// Both settings go in while the list is still empty, so no item has to be reordered or judged by
// the duplicate rule at this point.
ValueList Sorted(TDuplicates dup) {
  ValueList l = NewValueList();
  l->SetSorted(true);
  l->SetDuplicates(dup);
  return l;
}

TEST(ValueList, SortedInsertion) {
  ValueList l = NewValueList();
  EXPECT_FALSE(l->GetSorted());
  EXPECT_EQ(l->GetDuplicates(), dupIgnore);

  l = Sorted(dupAccept);
  // Two separate objects with the same number, so that the handle and not the text tells which of
  // the equal items stands where.
  Value first5 = NewIntegerValue(5), last5 = NewIntegerValue(5);
  l->Add(first5);
  l->Add(3);
  l->Add(last5);
  EXPECT_EQ(Texts(l), (Strs{u"3", u"5", u"5"}));
  EXPECT_EQ(l->GetItem(1), last5);  // before the equal ones

  l = Sorted(dupIgnore);
  l->Add(4);
  // Adding a type makes a new value with that type's default, here 0, which sorts before 4. The
  // second 0 is a duplicate: the count stays at 2, yet Add still returns a usable handle instead
  // of null.
  Value kept = l->Add(valInteger);
  Value dropped = l->Add(valInteger);
  EXPECT_EQ(l->GetCount(), 2);
  EXPECT_TRUE(dropped);
  EXPECT_EQ(l->IndexOf(kept), 0);
  bool found = false;
  // A failed search returns the place where the value would belong: 9 comes after 0 and 4, so 2.
  // In an empty list that place is 0.
  EXPECT_EQ(l->BinarySearch(NewIntegerValue(9), found), 2);
  EXPECT_FALSE(found);
  EXPECT_EQ(NewValueList()->BinarySearch(NewIntegerValue(1), found), 0);
  EXPECT_FALSE(found);

  l = Sorted(dupError);
  l->Add(u"a");
  l->Add(u"b");
  // The refused Add must leave the list as it was, which the next check confirms.
  ExpectError<Exception>([&] { l->Add(u"a"); }, u"Duplicitní hodnota \"a\" v seznamu");
  EXPECT_EQ(Texts(l), (Strs{u"a", u"b"}));

  // Placing an item by index could break the order, so a sorted list refuses Insert and Exchange,
  // even for a default value. The same calls pass once sorting is off: inserting "c" gives c, a,
  // b, and exchanging 0 and 2 gives b, a, c.
  EXPECT_THROW(l->Insert(u"c", 0), EAssertionFailed);
  EXPECT_THROW(l->Insert(valInteger, 0), EAssertionFailed);
  EXPECT_THROW(l->Exchange(0, 1), EAssertionFailed);
  EXPECT_THROW(l->Add(Value()), EAssertionFailed);
  l->SetSorted(false);
  l->Insert(u"c", 0);
  l->Exchange(0, 2);
  EXPECT_EQ(Texts(l), (Strs{u"b", u"a", u"c"}));
  EXPECT_THROW(l->Insert(u"x", 4), EArgumentOutOfRangeException);
  EXPECT_THROW(l->GetItem(3), EArgumentOutOfRangeException);
  EXPECT_THROW(l->Remove(-1), EArgumentOutOfRangeException);
  // Switching sorting on reorders what is already there, from b, a, c to a, b, c, so index 1 is
  // then "b".
  l->SetSorted(true);
  EXPECT_EQ(Texts(l), (Strs{u"a", u"b", u"c"}));
  EXPECT_EQ(l->Remove(1)->GetAsString(), u"b");
}

TEST(ValueList, TypedOverloads) {
  ValueList inner = NewValueList();
  ValueList l = NewValueList();
  l->Add(1);
  l->Add(2.5);
  l->Add(true);
  // A literal is a pointer, which C++ would sooner convert to bool than to String. The valString
  // expected for it shows that a text overload takes it.
  l->Add(u"t");
  l->Add(String(u"s"));
  l->Add("{01234567-89AB-CDEF-0123-456789ABCDEF}"_guid);
  l->Add(inner);
  // Both inserts go to the front, the second before the first. The expected types therefore begin
  // with the float and the integer, and the inner list moves from index 6 to 8.
  l->Insert(7, 0);
  l->Insert(valFloat, 0);
  const TPmValueType types[] = {valFloat, valInteger, valInteger, valFloat, valBoolean,
                                valString, valString, valGUID, valList};
  ASSERT_EQ(l->GetCount(), 9);
  for (Integer i = 0; i < 9; ++i) EXPECT_EQ(l->GetItem(i)->GetDataType(), types[i]) << i;
  EXPECT_EQ(l->GetItem(8)->GetAsList(), inner);  // held, not copied
  EXPECT_EQ(NewValueList()->AsString(u", "), u"");
  ValueList a = NewValueList();
  a->Add(1);
  a->Add(u"a");
  a->Add(true);
  EXPECT_EQ(a->AsString(u", "), u"1, a, True");
}

TEST(ValueList, IndexOfConvertsByRule) {
  ValueList l = NewValueList();
  l->Add(u"10");
  l->Add(u"9");
  // Unsorted: each item converted to the searched value's type.
  EXPECT_EQ(l->IndexOf(NewIntegerValue(9)), 1);
  // Null is an allowed question with the answer "not found", unlike Add, which raises on null.
  EXPECT_EQ(l->IndexOf(nullptr), -1);
  EXPECT_EQ(l->IndexOf(NewIntegerValue(8)), -1);
  // Sorted: the searched value converted to each probed item's type.
  l->SetSorted(true);
  // Texts sort as texts: "10" comes before "9" because '1' precedes '9'. A search that compared
  // these items as numbers would go the wrong way in this order.
  EXPECT_EQ(Texts(l), (Strs{u"10", u"9"}));
  EXPECT_EQ(l->IndexOf(NewIntegerValue(9)), 1);
  EXPECT_EQ(l->IndexOf(NewFloatValue(9.0)), 1);  // its text is "9"
  // Text is compared as it stands, so "09" does not match "9", although both read as the number 9.
  EXPECT_EQ(l->IndexOf(NewStringValue(u"09")), -1);
  l->SetSorted(false);
  EXPECT_EQ(l->IndexOf(NewFloatValue(9.0)), 1);  // unsorted: "10" and "9" read as floats
}

TEST(ValueList, ChangedValuesMove) {
  ValueList l = Sorted(dupIgnore);
  l->Add(1);
  l->Add(4);
  l->Add(9);
  // The list listens to its items: when the first one changes from 1 to 6, it has to move between
  // 4 and 9, or later binary searches would run over an unsorted list.
  l->GetItem(0)->SetAsInteger(6);
  EXPECT_EQ(Texts(l), (Strs{u"4", u"6", u"9"}));

  Value old = l->GetItem(0);
  Value replacement = NewIntegerValue(10);
  // In a sorted list the index says which item to replace, not where the new one ends up: 4 goes
  // and 10 lands at the end.
  l->SetItem(0, replacement);
  EXPECT_EQ(Texts(l), (Strs{u"6", u"9", u"10"}));
  old->SetAsInteger(100);  // no longer listened to
  EXPECT_EQ(Texts(l), (Strs{u"6", u"9", u"10"}));
  replacement->SetAsInteger(0);
  EXPECT_EQ(Texts(l), (Strs{u"0", u"6", u"9"}));

  // A value held twice keeps the list's registration until its last entry leaves.
  ValueList u = NewValueList();
  Value twice = NewIntegerValue(5);
  u->Add(twice);
  u->Add(twice);
  u->Add(1);
  // The list was unsorted while the twins went in, and sorting does not drop them despite the
  // default dupIgnore: the items are 1, 5, 5. Remove(1) takes one twin, and the change to 0 must
  // still move the other ahead of 1.
  u->SetSorted(true);
  u->Remove(1);
  twice->SetAsInteger(0);
  EXPECT_EQ(Texts(u), (Strs{u"0", u"1"}));

  // A destroyed list is never told (the sanitiser sees a call into it).
  Value survivor = l->GetItem(1);
  l = nullptr;
  survivor->SetAsInteger(3);
  // This is the value set to 0 above. After it has left the list, a change to it must not bring it
  // back or touch the emptied list.
  Value removed = u->Remove(0);
  u->Clear();
  removed->SetAsInteger(4);
  EXPECT_EQ(u->GetCount(), 0);
}

TEST(ValueList, CloneAndAssign) {
  ValueList l = Sorted(dupError);
  l->Add(2);
  l->Add(1);
  // A clone takes the items in their present order but neither the sorting nor the duplicate rule.
  // Its values are copies, so setting 1 to 7 below leaves the source at 1, 2.
  ValueList c = l->Clone();
  EXPECT_FALSE(c->GetSorted());
  EXPECT_EQ(c->GetDuplicates(), dupIgnore);
  EXPECT_EQ(Texts(c), (Strs{u"1", u"2"}));
  c->GetItem(0)->SetAsInteger(7);
  EXPECT_EQ(Texts(l), (Strs{u"1", u"2"}));

  ValueList target = Sorted(dupIgnore);
  target->Add(99);
  ValueList source = NewValueList();
  source->Add(3);
  source->Add(3);
  source->Add(2);
  // Assign replaces the old 99 and passes 3, 3, 2 through the target's sorting and dupIgnore,
  // which gives 2, 3. The values are copied, so the later change in the source does not show.
  target->Assign(source);
  EXPECT_EQ(Texts(target), (Strs{u"2", u"3"}));  // the target's own rules apply
  source->GetItem(2)->SetAsInteger(0);
  EXPECT_EQ(Texts(target), (Strs{u"2", u"3"}));
  target->Assign(nullptr);
  EXPECT_EQ(target->GetCount(), 0);
}

TEST(ValueList, StringsForm) {
  TOwned<TStringList> lines(New<TStringList>());
  for (const char16_t* s : {u"b", u"", u"a", u"b", u"c"}) lines->Add(s);
  ValueList l = Sorted(dupIgnore);
  l->Add(u"old");
  // Loading drops "old" and then applies the list's own rules: the second "b" is ignored, and the
  // empty line counts as a value and sorts first.
  l->LoadFromStrings(lines.get());
  EXPECT_EQ(Texts(l), (Strs{u"", u"a", u"b", u"c"}));
  EXPECT_EQ(l->GetItem(0)->GetDataType(), valString);
  lines->Clear();
  lines->Add(u"keep");
  // Saving appends to the strings instead of replacing them: the kept line plus four items makes
  // 5.
  l->SaveToStrings(lines.get());
  EXPECT_EQ(lines->Count(), 5);
  EXPECT_EQ(lines->Strings(0), u"keep");
  EXPECT_EQ(lines->Strings(4), u"c");
  l->SaveToStrings(nullptr);
  // Loading from null empties the list, just as assigning null does.
  l->LoadFromStrings(nullptr);
  EXPECT_EQ(l->GetCount(), 0);
}

ValueList Nested() {
  ValueList inner = NewValueList();
  inner->Add(true);
  ValueList l = NewValueList();
  l->Add(5);
  l->Add(u"a");
  l->Add(inner);
  // Add with a type returns the held value itself, so its content can be filled in afterwards.
  Value bytes = l->Add(valBinaryData);
  bytes->SetAsBytes({1, 2});
  l->Add(valTextData)->SetAsString(u"long");
  return l;
}

// The fourth text is empty because bytes have no text form, so a caller must check them
// separately. A failed ASSERT_EQ leaves only this helper; the calling test goes on.
void ExpectNested(const ValueList& back) {
  ASSERT_EQ(back->GetCount(), 5);
  EXPECT_EQ(Texts(back), (Strs{u"5", u"a", u"True", u"", u"long"}));
  EXPECT_EQ(back->GetItem(2)->GetDataType(), valList);
  EXPECT_EQ(back->GetItem(2)->GetAsList()->GetItem(0)->GetDataType(), valBoolean);
  EXPECT_EQ(back->GetItem(4)->GetDataType(), valTextData);
}

TEST(ValueList, XmlForm) {
  TOwned<TPmXMLTree> x(New<TPmXMLTree>());
  x->NewRootElement(u"r");
  Nested()->SaveToXML(x.get());
  EXPECT_TRUE(x->IsRootElement());
  ASSERT_TRUE(x->GoToFirstChildElement());
  EXPECT_EQ(x->ElementName(), u"Item");
  EXPECT_EQ(x->GetAttribute(u"type"), u"Integer");
  EXPECT_EQ(x->ElementText(), u"5");
  // Two steps lead from the first item to the third, the nested list, whose own items are its
  // child elements.
  x->GoToNextSiblingElement();
  x->GoToNextSiblingElement();
  EXPECT_EQ(x->GetAttribute(u"type"), u"List");
  ASSERT_TRUE(x->GoToFirstChildElement());
  EXPECT_EQ(x->GetAttribute(u"type"), u"Boolean");
  EXPECT_EQ(x->ElementText(), u"True");
  // Loading reads the children of the element under the cursor, so the cursor must return from the
  // nested item first.
  x->GoToRootElement();

  ValueList back = NewValueList();
  back->Add(u"gone");
  back->LoadFromXML(x.get());
  EXPECT_TRUE(x->IsRootElement());
  ASSERT_EQ(back->GetCount(), 5);
  EXPECT_TRUE(back->GetItem(3)->GetAsBytes().empty());  // bytes have no XML form
  back->GetItem(3)->SetAsString(u"");
  EXPECT_EQ(back->GetItem(4)->GetDataType(), valTextData);
  EXPECT_EQ(back->GetItem(2)->GetAsList()->GetItem(0)->GetAsBoolean(), true);

  TOwned<TPmXMLTree> empty(New<TPmXMLTree>());
  empty->NewRootElement(u"r");
  back->LoadFromXML(empty.get());
  EXPECT_EQ(back->GetCount(), 0);

  x->GoToFirstChildElement();
  // "Date" names no value type, so loading raises. The cursor must be back at the root even then,
  // so that the caller does not lose its place.
  x->SetAttribute(u"type", u"Date");
  x->GoToRootElement();
  EXPECT_THROW(back->LoadFromXML(x.get()), EAssertionFailed);
  EXPECT_TRUE(x->IsRootElement());
}

TEST(ValueList, TreeForm) {
  IPtr<IPmDataTreeNode> n = NewBinaryDataTree();
  // Saving must clear the node's earlier children; otherwise the first child read below would be
  // this one.
  n->AddChild(u"stale");
  Nested()->SaveToTree(n);
  IPtr<IPmDataTreeNode> c = n->GetFirstChild();
  EXPECT_EQ(c->GetName(), u"Value");
  EXPECT_EQ(c->ReadStringAttribute(u"type", u""), u"Integer");
  EXPECT_EQ(c->GetAsString(), u"5");

  ValueList back = NewValueList();
  back->Add(u"gone");
  back->LoadFromTree(n);
  ExpectNested(back);
  // Unlike the XML form, the tree form keeps the bytes.
  EXPECT_EQ(back->GetItem(3)->GetAsBytes(), (TBytes{1, 2}));
  back->LoadFromTree(nullptr);
  EXPECT_EQ(back->GetCount(), 0);
  EXPECT_THROW(back->SaveToTree(nullptr), EAssertionFailed);

  // Sorted with dupIgnore: each value is read before it goes in.
  IPtr<IPmDataTreeNode> m = NewBinaryDataTree();
  for (const char16_t* s : {u"b", u"a", u"b"}) {
    IPtr<IPmDataTreeNode> v = m->AddChild(u"Value");
    v->WriteStringAttribute(u"type", u"String", u"");
    v->SetAsString(s);
  }
  // A value added while still empty and filled afterwards would be placed, or dropped as a
  // duplicate, by its empty text instead of by "b", "a", "b".
  ValueList s = Sorted(dupIgnore);
  s->LoadFromTree(m);
  EXPECT_EQ(Texts(s), (Strs{u"a", u"b"}));

  m->GetFirstChild()->WriteStringAttribute(u"type", u"Nothing", u"");
  EXPECT_THROW(s->LoadFromTree(m), EAssertionFailed);

  // Nesting deeper than the XML tree's limit is refused, not followed down the stack.
  IPtr<IPmDataTreeNode> deep = NewBinaryDataTree();
  IPtr<IPmDataTreeNode> at = deep;
  // The handle moves down to each new child, so the nodes form one chain of lists within lists,
  // five levels past the limit; deep keeps the top.
  for (Integer i = 0; i < TPmXMLTree::MaxDepth + 5; ++i) {
    at = at->AddChild(u"Value");
    at->WriteStringAttribute(u"type", u"List", u"");
  }
  EXPECT_THROW(s->LoadFromTree(deep), EAssertionFailed);
}

}  // namespace
