// The marshaller, the serialisable base class and the class factory.
#include "persistence/TestNodes.h"
#include "persistence/uMarshal.h"

namespace {

using Node = IPtr<IPmDataTreeNode>;
using Obj = IPtr<IPmSerializable>;

// Two numbers as children; the same when both match.
class TPmTestPoint : public TPmSerializableObject {
  // The class ID is the registered name without its leading "TPm", so this class is stored as
  // "TestPoint".
  PM_CLASS_INLINE(TPmTestPoint, u"TPmTestPoint", TPmSerializableObject)
 public:
  // Starting values other than 0, so that the clear done at the end of construction can be seen.
  Integer X = 99, Y = 99;
  bool LoadingSeen = false;
  Integer Clears = 0;
  // Makes DoLoad throw after X is read and before Y, to show what a half-finished load leaves
  // behind.
  bool FailLoad = false;

 protected:
  void DoLoad(const Node& data) override {
    // Kept in a field because the flag is down again by the time a test can look at the object.
    LoadingSeen = fLoading;
    X = data->ReadInteger(u"X", 0);
    if (FailLoad) throw EConvertError(u"bad point");
    Y = data->ReadInteger(u"Y", 0);
  }
  void DoSave(const Node& data) override {
    // The default 0 must match the one in DoLoad, so that a 0 reads back as 0 whether or not it is
    // stored.
    data->WriteInteger(u"X", X, 0);
    data->WriteInteger(u"Y", Y, 0);
  }
  void DoClear() override {
    X = Y = 0;
    ++Clears;
  }
  bool DoSameAs(const Obj& other) override {
    // The cast gives null for an empty pointer or an object of another class, and both then count
    // as different.
    auto* p = dynamic_cast<TPmTestPoint*>(other.get());
    return p && p->X == X && p->Y == Y;
  }
};

// Same content type under its own ID and display name.
class TPmTestOther : public TPmTestPoint {
  PM_CLASS_INLINE(TPmTestOther, u"TPmTestOther", TPmTestPoint)
 public:
  String DoGetClassDisplayName() override { return u"Other point"; }
  // Reports a failure when called: SameAs has to settle a difference of class before it compares
  // content.
  bool DoSameAs(const Obj&) override {
    ADD_FAILURE() << "DoSameAs of another class";
    return true;
  }
};

// An empty class ID.
class TPmX : public TPmTestPoint {
  // Nothing remains of this name once "TPm" is taken off, which gives the empty ID.
  PM_CLASS_INLINE(TPmX, u"TPm", TPmTestPoint)
};

// Null for an empty pointer or another class; the tests use the result unchecked, so o must hold a
// point.
TPmTestPoint* Point(const Obj& o) { return dynamic_cast<TPmTestPoint*>(o.get()); }

Obj NewPoint(Integer x, Integer y) {
  Obj o(static_cast<TPmSerializableObject*>(New<TPmTestPoint>()));
  // Set after New, because New ends with a clear that would zero them.
  Point(o)->X = x;
  Point(o)->Y = y;
  return o;
}

// Registers a factory for the given classes with the global marshaller and takes it out again at
// the end of the scope, even when an ASSERT leaves the test early. Otherwise its classes would
// stay visible to later tests.
struct FactoryScope {
  IPtr<IPmSerializableFactory> intf;
  // A plain pointer to the object that intf holds, for calls that need the class itself.
  TPmSerializableObjectFactory* factory;
  explicit FactoryScope(std::initializer_list<TClass> classes) {
    factory = New<TPmSerializableObjectFactory>();
    intf = factory;
    for (TClass c : classes) factory->RegisterClass(c);
    GlobalMarshal->RegisterFactory(intf);
  }
  ~FactoryScope() { GlobalMarshal->UnregisterFactory(intf); }
};

TEST(Marshal, SavesLoadsAndClones) {
  FactoryScope scope{TPmTestPoint::StaticClass(), TPmTestOther::StaticClass()};
  Node root = NewBinaryDataTree();
  GlobalMarshal->Save(root, u"P", NewPoint(3, 4));
  GlobalMarshal->Save(root, u"p", NewPoint(5, 6));  // a second child of the same name
  // Saving null under a name adds no child, which is why a later load of that name gives null.
  GlobalMarshal->Save(root, u"none", nullptr);
  EXPECT_FALSE(root->GetChild(u"none"));
  Node p = root->GetFirstChild();
  EXPECT_EQ(p->ReadStringAttribute(u"ClassID", u""), u"TestPoint");
  EXPECT_EQ(p->ReadInteger(u"X", 0), 3);

  // Names match without regard to case: "p" finds the earlier node "P" with 3 and 4, not the later
  // "p" with 5 and 6.
  Obj back = GlobalMarshal->Load(root, u"p");  // the first of the name
  ASSERT_TRUE(back);
  EXPECT_EQ(Point(back)->X, 3);
  EXPECT_EQ(Point(back)->Y, 4);
  EXPECT_TRUE(Point(back)->LoadingSeen);
  EXPECT_FALSE(Point(back)->Loading());
  EXPECT_FALSE(GlobalMarshal->Load(root, u"none"));
  EXPECT_FALSE(GlobalMarshal->Load(nullptr));

  Obj src = NewPoint(7, 8);
  Obj clone = GlobalMarshal->CloneObject(src);
  EXPECT_NE(clone.get(), src.get());
  EXPECT_TRUE(clone->SameAs(src));
  Point(clone)->X = 1;
  EXPECT_FALSE(clone->SameAs(src));
  EXPECT_FALSE(clone->SameAs(nullptr));
  EXPECT_FALSE(GlobalMarshal->CloneObject(nullptr));

  Obj other(static_cast<TPmSerializableObject*>(New<TPmTestOther>()));
  // Both objects hold 0 and 0, so only their classes can make them differ.
  EXPECT_FALSE(other->SameAs(NewPoint(0, 0)));  // without asking DoSameAs
  // Asked by ID in any case. A class without a display name of its own answers with its ID, and an
  // unknown ID gives an empty text.
  EXPECT_EQ(GlobalMarshal->GetClassDisplayName(u"testother"), u"Other point");
  EXPECT_EQ(GlobalMarshal->GetClassDisplayName(u"TestPoint"), u"TestPoint");
  EXPECT_EQ(GlobalMarshal->GetClassDisplayName(u"Nothing"), u"");
  EXPECT_EQ(other->GetDisplayName(), u"Other point");
  EXPECT_EQ(other->GetClassID(), u"TestOther");

  // Saving over an existing node replaces the class ID.
  GlobalMarshal->Save(p, other);
  EXPECT_EQ(p->ReadStringAttribute(u"ClassID", u""), u"TestOther");
  // One attribute remains, so the ID was replaced and not added a second time.
  EXPECT_EQ(p->GetFirstAttribute()->GetNext(), nullptr);
}

TEST(Marshal, UnknownAndEmptyIDs) {
  // TPmX is registered under its empty ID, yet loading a node without a class ID still fails
  // below.
  FactoryScope scope{TPmTestPoint::StaticClass(), TPmX::StaticClass()};
  ExpectError<EPmMarshal>([] { GlobalMarshal->CreateObject(u"Nothing"); },
                          u"Nepodařilo se vytvořit objekt třídy \"Nothing\".");
  Node bare = NewBinaryDataTree();
  ExpectError<EPmMarshal>([&] { GlobalMarshal->Load(bare); }, u"Nepodařilo se vytvořit objekt třídy \"\".");

  Obj empty(static_cast<TPmSerializableObject*>(New<TPmX>()));
  EXPECT_EQ(empty->GetClassID(), u"");
  Node n = NewBinaryDataTree();
  // An object with an empty ID must remove an old attribute, or the node would later load as the
  // class "stale".
  n->WriteStringAttribute(u"ClassID", u"stale", u"");
  GlobalMarshal->Save(n, empty);
  EXPECT_FALSE(n->GetAttribute(u"ClassID"));
  EXPECT_THROW(GlobalMarshal->Load(n), EPmMarshal);
  // Null is skipped when saving under a name, as in the test above, but is an assertion failure
  // when the node itself is given.
  EXPECT_THROW(GlobalMarshal->Save(n, nullptr), EAssertionFailed);
  EXPECT_THROW(GlobalMarshal->Save(nullptr, u"x", empty), EAssertionFailed);
}

TEST(Marshal, FirstFactoryWins) {
  FactoryScope first{TPmTestPoint::StaticClass()};
  // A second factory whose class answers the same ID.
  class TPmTestPoint2 : public TPmTestPoint {
    // The same registered name gives the same ID "TestPoint", so only ClassType tells which
    // factory made the object.
    PM_CLASS_INLINE(TPmTestPoint2, u"TPmTestPoint", TPmTestPoint)
  };
  FactoryScope second{TPmTestPoint2::StaticClass()};
  Obj o = GlobalMarshal->CreateObject(u"TESTPOINT");
  EXPECT_EQ(dynamic_cast<TObject*>(o.get())->ClassType(), TPmTestPoint::StaticClass());
  // The destructor of first unregisters this factory again, so the marshaller has to accept one it
  // no longer holds.
  GlobalMarshal->UnregisterFactory(first.intf);
  o = GlobalMarshal->CreateObject(u"TestPoint");
  EXPECT_EQ(dynamic_cast<TObject*>(o.get())->ClassType(), TPmTestPoint2::StaticClass());
}

TEST(Marshal, SerializableObjectLifecycle) {
  Obj o = NewPoint(1, 2);
  EXPECT_EQ(Point(o)->Clears, 1);  // cleared after construction
  // Loading from no node acts as a clear: X goes from 1 to 0.
  o->Load(nullptr);
  EXPECT_EQ(Point(o)->X, 0);
  EXPECT_FALSE(Point(o)->Loading());
  Node n = NewBinaryDataTree();
  n->WriteInteger(u"X", 5, 0);
  Point(o)->FailLoad = true;
  // A failed load is not rolled back: X already holds 5. The loading flag is lowered all the same.
  EXPECT_THROW(o->Load(n), EConvertError);
  EXPECT_FALSE(Point(o)->Loading());
  EXPECT_EQ(Point(o)->X, 5);
  EXPECT_THROW(o->Save(nullptr), EAssertionFailed);

  TOwned<TPmSerializableObjectFactory> f(New<TPmSerializableObjectFactory>());
  f->RegisterClass(TPmTestPoint::StaticClass());
  EXPECT_THROW(f->RegisterClass(TPmTestPoint::StaticClass()), EAssertionFailed);
  EXPECT_THROW(f->RegisterClass(nullptr), EAssertionFailed);
  EXPECT_THROW(f->RegisterClass(TPmMarshal::StaticClass()), EAssertionFailed);
  EXPECT_TRUE(f->CreateObject(u"testpoint"));
  f->UnregisterClass(TPmTestPoint::StaticClass());
  f->UnregisterClass(TPmTestPoint::StaticClass());
  // A factory answers an unknown ID with null; the EPmMarshal error comes from the marshaller.
  EXPECT_FALSE(f->CreateObject(u"TestPoint"));
}

}  // namespace
