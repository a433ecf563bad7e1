/*
 * Tests message dispatch, component ownership and notification, streaming state, collections,
 * assignment and calls handed to the main thread. Most checks compare gLog, to which the test
 * classes add a line whenever one of their overrides or handlers runs, so they verify the order of
 * calls and not only the outcome. Message handlers and component classes sit in tables outside the
 * objects: they must be registered before use, and the tests take them out again so that later
 * ones start from the same state.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "common/TestSupport.h"
#include "sys/system/Component.h"
#include "sys/system/MessageMap.h"
#include "sys/system/Messages.h"
#include "sys/system/Threads.h"

namespace {

// Shared by the tests of this file, so each one clears it right before the step whose order it
// checks.
std::vector<String> gLog;

// --- Message maps: a three-class chain ---
class TBase : public TObject {
  PM_CLASS(TBase, TObject)
 public:
  // Registers the handlers under this class alone; dispatch finds those of an ancestor by walking
  // up. Must run before the first message is sent.
  static void RegisterMessages() {
    RegisterMessageHandlers(StaticClass(), {PM_MESSAGE(100, TBase::M100), PM_MESSAGE(101, TBase::M101)});
  }
  // The end of the chain: reached when no class has a handler, or when the topmost handler passes
  // the message on.
  void DefaultHandler(void* message) override {
    gLog.push_back(u"default " + IntToStr(static_cast<TMessage*>(message)->Msg));
  }

 protected:
  // Does not pass the message on, so 100 never reaches DefaultHandler. The result set here is what
  // the sender sees through all the levels below.
  void M100(TMessage& m) {
    gLog.push_back(u"base 100");
    m.Result = 1;
  }
  void M101(TMessage& m) {
    gLog.push_back(u"base 101");
    // No class above handles 101, so this goes on to DefaultHandler and logs "default 101".
    VCL_INHERITED(m);
  }
};
PM_CLASS_IMPL(TBase)

class TMiddle : public TBase {
  PM_CLASS(TMiddle, TBase)
 public:
  static void RegisterMessages() { RegisterMessageHandlers(StaticClass(), {PM_MESSAGE(100, TMiddle::M100)}); }

 protected:
  void M100(TMessage& m) {
    gLog.push_back(u"middle 100");
    // Continues the search above TMiddle, not from the object's own class; starting there again
    // would call the TLeaf handler without end.
    VCL_INHERITED(m);
  }
};
PM_CLASS_IMPL(TMiddle)

class TLeaf : public TMiddle {
  PM_CLASS(TLeaf, TMiddle)
 public:
  static void RegisterMessages() {
    RegisterMessageHandlers(StaticClass(), {PM_MESSAGE(100, TLeaf::M100), PM_MESSAGE(102, TLeaf::M102)});
  }

 protected:
  void M100(TMessage& m) {
    gLog.push_back(u"leaf 100");
    VCL_INHERITED(m);
  }
  // Ends here without passing on, so no "default 102" follows for a TLeaf.
  void M102(TMessage& m) { gLog.push_back(u"leaf 102"); }
};
PM_CLASS_IMPL(TLeaf)

TEST(MessageDispatch, WalksUpTheClassChainAndResumesAboveTheHandler) {
  TBase::RegisterMessages();
  TMiddle::RegisterMessages();
  TLeaf::RegisterMessages();
  struct Case {
    TClass cls;
    Cardinal msg;
    std::vector<String> log;
    NativeInt result;
  };
  // For TLeaf, 100 runs all three handlers and returns the 1 set by TBase. TLeaf and TMiddle have
  // no entry for 101, so the search goes straight to TBase. TMiddle does not see 102, because the
  // walk only goes up and that handler belongs to TLeaf.
  const Case cases[] = {
      {TLeaf::StaticClass(), 100, {u"leaf 100", u"middle 100", u"base 100"}, 1},
      {TMiddle::StaticClass(), 100, {u"middle 100", u"base 100"}, 1},
      {TLeaf::StaticClass(), 101, {u"base 101", u"default 101"}, 0},
      {TLeaf::StaticClass(), 102, {u"leaf 102"}, 0},
      {TMiddle::StaticClass(), 102, {u"default 102"}, 0},
      {TLeaf::StaticClass(), 7, {u"default 7"}, 0},
  };
  for (const Case& c : cases) {
    gLog.clear();
    // Created through the class reference, so the object has the class named in the row; TOwned
    // frees it at the end of each round.
    TOwned<TObject> obj(c.cls->Create());
    TMessage m = MakeMessage(c.msg);
    obj->Dispatch(&m);
    EXPECT_EQ(gLog, c.log) << U8(c.cls->ClassName()) << " " << c.msg;
    EXPECT_EQ(m.Result, c.result);
  }
  // A plain object ignores what it has no handler for.
  TOwned<TObject> plain(New<TObject>());
  TMessage m = MakeMessage(1690);
  plain->Dispatch(&m);
  EXPECT_EQ(m.Result, 0);
  // With its table entry gone, TLeaf sends 102 to the default handler although the method still
  // exists.
  UnregisterMessageHandlers(TLeaf::StaticClass());
  gLog.clear();
  TOwned<TObject> leaf(New<TLeaf>());
  m = MakeMessage(102);
  leaf->Dispatch(&m);
  EXPECT_EQ(gLog, std::vector<String>{u"default 102"});
  UnregisterMessageHandlers(TMiddle::StaticClass());
  UnregisterMessageHandlers(TBase::StaticClass());
}

// --- Components ---
struct IProbe : IInterface {
  // Supports finds the interface by this identifier, not by its C++ type.
  static constexpr TGUID IID = "{5A3C1E22-0000-4000-8000-000000000023}"_guid;
  virtual int Probe() = 0;
};

// A component that logs its freeing, loading and notifications, and offers one interface to query.
class TLogged : public TImplements<TComponent, IProbe> {
  PM_CLASS(TLogged, TImplements<TComponent, IProbe>)
 public:
  explicit TLogged(TComponent* owner = nullptr) : inherited(owner) {}
  // Logged before the inherited call, so the line stands ahead of whatever the teardown sets off.
  void BeforeDestruction() override {
    gLog.push_back(u"free " + Name());
    inherited::BeforeDestruction();
  }
  int Probe() override { return 7; }
  TComponent* watched = nullptr;

 protected:
  void Notification(TComponent* c, TOperation op) override {
    // The inherited call passes the news to the owned components first, which is why their lines
    // come before that of their owner.
    inherited::Notification(c, op);
    gLog.push_back(Name() + (op == opInsert ? u" +" : u" -") + c->Name());
    // Without this the pointer would outlive the component it names.
    if (op == opRemove && c == watched) watched = nullptr;
  }
  void Loaded() override {
    inherited::Loaded();
    gLog.push_back(u"loaded " + Name());
  }
};
PM_CLASS_IMPL(TLogged)

TLogged* Make(TComponent* owner, const String& name) {
  // The owner frees the result; with a null owner the caller has to. The component joins its owner
  // in the constructor, before it has a name, so tests clear the log after building their tree.
  auto* c = New<TLogged>(owner);
  c->SetName(name);
  return c;
}

class Components : public ::testing::Test {
 protected:
  void SetUp() override { gLog.clear(); }
};

TEST_F(Components, OwnerFreesWhatItOwnsAndEveryoneHearsOfIt) {
  TLogged* root = Make(nullptr, u"root");
  TLogged* a = Make(root, u"a");
  TLogged* b = Make(root, u"b");
  Make(a, u"a1");
  TLogged* outsider = Make(nullptr, u"outsider");
  outsider->watched = b;
  // Registers the outsider with b, which it does not own and is not owned by; otherwise it would
  // hear nothing of b's end.
  b->FreeNotification(outsider);
  EXPECT_EQ(root->ComponentCount(), 2);
  // The lookup ignores case: the component is named "b".
  EXPECT_EQ(root->FindComponent(u"B"), b);
  EXPECT_EQ(b->ComponentIndex(), 1);
  gLog.clear();
  // Only root is freed here; a, b and a1 go with it and must not be freed again.
  FreeObj(root);
  // Last first; the owned components hear of each removal before their owner (the owner
  // passes it on, then logs), the outsider through its free notification.
  EXPECT_EQ(gLog, (std::vector<String>{u"free root", u"b -b", u"a1 -b", u"a -b", u"root -b", u"free b",
                                       u"outsider -b", u"a1 -a", u"a -a", u"root -a", u"free a", u"a1 -a1",
                                       u"a -a1", u"free a1"}));
  EXPECT_EQ(outsider->watched, nullptr);
  FreeObj(outsider);
}

TEST_F(Components, NamesAreUniquePerOwnerWithoutRegardToCase) {
  TOwned<TLogged> root(Make(nullptr, u"root"));
  TLogged* a = Make(root.get(), u"edName");
  struct Case {
    String name;
    const char* error;  // null: accepted
  };
  const Case cases[] = {
      {u"EDNAME", "A component named EDNAME already exists"},
      {u"1x", "'1x' is not a valid component name"},
      {u"a b", "'a b' is not a valid component name"},
      {u"edOther", nullptr},
      {u"", nullptr},
  };
  // Starts with an empty name and takes the cases in turn, so after the refused ones it still
  // holds the empty name.
  TLogged* b = Make(root.get(), u"");
  for (const Case& c : cases) {
    if (c.error) {
      // Written out instead of using EXPECT_THROW, because the text of the message is compared
      // too.
      try {
        b->SetName(c.name);
        ADD_FAILURE() << U8(c.name);
      } catch (const EComponentError& e) {
        EXPECT_EQ(U8(e.Message()), c.error);
      }
    } else {
      EXPECT_NO_THROW(b->SetName(c.name));
      EXPECT_EQ(b->Name(), c.name);
    }
  }
  // Renaming to a new case of its own name is fine; two empty names are fine.
  EXPECT_NO_THROW(a->SetName(u"EDNAME"));
  EXPECT_NO_THROW(Make(root.get(), u""));
  // An unowned component with the same name cannot be inserted.
  TLogged* twin = Make(nullptr, u"edname");
  EXPECT_THROW(root->InsertComponent(twin), EComponentError);
  // The refusal comes before ownership changes, so the test still owns the twin and frees it
  // below.
  EXPECT_EQ(twin->Owner(), nullptr);
  // Nor can an owner become its own owner's component.
  EXPECT_THROW(a->InsertComponent(root.get()), EComponentError);
  FreeObj(twin);
}

TEST_F(Components, MovingBetweenOwnersAndRemovingFreeNotifications) {
  TOwned<TLogged> one(Make(nullptr, u"one")), two(Make(nullptr, u"two")), x(Make(nullptr, u"x"));
  TLogged* c = Make(one.get(), u"c");
  gLog.clear();
  // Inserting an owned component first takes it out of its old owner, so the two removal lines
  // precede the two insertion lines and it never has two owners.
  two->InsertComponent(c);
  EXPECT_EQ(gLog, (std::vector<String>{u"c -c", u"one -c", u"c +c", u"two +c"}));
  EXPECT_EQ(c->Owner(), two.get());
  EXPECT_EQ(one->ComponentCount(), 0);
  x->FreeNotification(c);
  // Takes the registration back, so the freeing below logs no line from x.
  x->RemoveFreeNotification(c);
  gLog.clear();
  // Hands ownership back to the caller, who frees the component on the next line.
  two->RemoveComponent(c);
  FreeObj(c);
  EXPECT_EQ(gLog, (std::vector<String>{u"c -c", u"two -c", u"free c"}));
}

TEST_F(Components, LoadingBracketCallsLoadedInCreationOrder) {
  TOwned<TLogged> root(Make(nullptr, u"form"));
  // Components created under root from here on carry csLoading until EndLoading.
  root->BeginLoading();
  TLogged* p = Make(root.get(), u"panel");
  Make(root.get(), u"edit");
  Make(p, u"inner");
  EXPECT_TRUE(p->ComponentState() & csLoading);
  gLog.clear();
  root->EndLoading();
  // An owner comes before what it owns, and each branch is finished before the next: "inner"
  // belongs to the panel and so precedes "edit", though it was created later.
  EXPECT_EQ(gLog, (std::vector<String>{u"loaded form", u"loaded panel", u"loaded inner", u"loaded edit"}));
  EXPECT_FALSE(p->ComponentState() & (csLoading | csReading));
}

TEST_F(Components, InterfacesAreAnsweredWithoutCounting) {
  TOwned<TLogged> c(Make(nullptr, u"c"));
  {
    // The inner block ends the interface pointer before its component is freed.
    IPtr<IProbe> p;
    ASSERT_TRUE(Supports(static_cast<TObject*>(c.get()), p));
    EXPECT_EQ(p->Probe(), 7);
    // -1 means that references are not counted: the component lives as long as its owner keeps it,
    // and dropping the last pointer does not free it.
    EXPECT_EQ(p->_AddRef(), -1);
    EXPECT_EQ(p->_Release(), -1);
  }
  EXPECT_TRUE(Supports(static_cast<TObject*>(c.get()), IInterface::IID));
  EXPECT_FALSE(Supports(static_cast<TObject*>(c.get()), "{5A3C1E22-0000-4000-8000-000000000099}"_guid));
}

TEST_F(Components, VirtualConstructorWithOwner) {
  RegisterComponentClass<TLogged>();
  TOwned<TComponent> owner(New<TComponent>());
  // The class is found by name without regard to case. The new component belongs to owner, so the
  // test does not free it.
  TComponent* c = CreateComponent(GetClass(u"tlogged"), owner.get());
  EXPECT_EQ(c->ClassName(), u"TLogged");
  EXPECT_EQ(c->Owner(), owner.get());
  // Without an owner factory, the default one and an insertion.
  TComponent* plain = CreateComponent(TComponent::StaticClass(), owner.get());
  EXPECT_EQ(plain->Owner(), owner.get());
  // A collection is no component, so the request is refused with an exception and no wrong pointer
  // is returned.
  EXPECT_THROW(CreateComponent(TCollection::StaticClass(), nullptr), EInvalidCast);
  UnregisterComponentFactory(TLogged::StaticClass());
  UnRegisterClass(TLogged::StaticClass());
}

// --- Persistent and collections ---
class TColItem : public TCollectionItem {
  PM_CLASS(TColItem, TCollectionItem)
 public:
  String value;
  void Assign(TPersistent* source) override {
    // The cast gives null both for another class and for a null source; either way the inherited
    // method decides.
    if (auto* s = dynamic_cast<TColItem*>(source))
      value = s->value;
    else
      inherited::Assign(source);
  }
};
PM_CLASS_IMPL(TColItem)

class TCountingCollection : public TCollection {
  PM_CLASS(TCountingCollection, TCollection)
 public:
  // Add creates items of this class, which makes the casts to TColItem in the tests valid.
  TCountingCollection() : TCollection(TColItem::StaticClass()) {}
  int updates = 0;
  std::vector<String> notes;

 protected:
  void Update(TCollectionItem*) override { ++updates; }
  void Notify(TCollectionItem* item, Classes::TCollectionNotification action) override {
    // Uses the ID and not the index, because the index changes when items move.
    notes.push_back(String(action == Classes::cnAdded ? u"added " : action == Classes::cnExtracting ? u"extracting " : u"deleting ") +
                    IntToStr(item->ID()));
  }
};
PM_CLASS_IMPL(TCountingCollection)

TEST(Collections, ItemsIdsOrderAndAssign) {
  TOwned<TCountingCollection> col(New<TCountingCollection>());
  for (auto v : {u"a", u"b", u"c"}) static_cast<TColItem*>(col->Add())->value = v;
  auto text = [&](TCollection* c) {
    String s;
    for (Integer i = 0; i < c->Count(); ++i) s += static_cast<TColItem*>(c->Items(i))->value;
    return s;
  };
  // Moves "c" from the end to the front: "abc" becomes "cab". IDs stay with their items, so index
  // 0 now has ID 2 and "b" with ID 1 is at index 2.
  col->Items(2)->SetIndex(0);
  EXPECT_EQ(text(col.get()), u"cab");
  EXPECT_EQ(col->Items(0)->ID(), 2);
  EXPECT_EQ(col->FindItemID(1)->Index(), 2);
  col->Delete(1);
  EXPECT_EQ(text(col.get()), u"cb");
  // Moving an item adds no note. Delete(1) removed "a", whose ID is 0, first as deleting and then
  // as extracting.
  EXPECT_EQ(col->notes, (std::vector<String>{u"added 0", u"added 1", u"added 2", u"deleting 0", u"extracting 0"}));
  EXPECT_THROW(col->Items(5), EArgumentOutOfRangeException);

  TOwned<TCountingCollection> copy(New<TCountingCollection>());
  copy->Add();
  // The Add above counted as an update; only those of the assignment are of interest.
  copy->updates = 0;
  copy->Assign(col.get());
  EXPECT_EQ(text(copy.get()), u"cb");
  EXPECT_EQ(copy->updates, 1);  // one update for the whole assignment
  // The item added first had ID 0 and was replaced, so the copies get 1 and 2.
  EXPECT_EQ(copy->Items(0)->ID(), 1);  // ids are never reused
  FreeObj(copy->Items(0));  // an item freed directly leaves its collection
  EXPECT_EQ(copy->Count(), 1);
}

TEST(Persistent, AssignBetweenStrangersIsRefused) {
  TOwned<TCountingCollection> col(New<TCountingCollection>());
  TOwned<TComponent> comp(New<TComponent>());
  try {
    col->Assign(comp.get());
    FAIL();
  } catch (const EConvertError& e) {
    // The source is named first and the target second.
    EXPECT_EQ(e.Message(), u"Cannot assign a TComponent to a TCountingCollection");
  }
  EXPECT_THROW(comp->Assign(nullptr), EConvertError);
}

// --- Synchronize ---
TEST(Synchronize, CompletesOnlyWhileTheMainThreadPumpsAndRaisesInTheCaller) {
  // The worker's calls are carried out by the main thread, so the test itself has to run on it.
  ASSERT_EQ(TThread::CurrentThreadId(), MainThreadID());
  // Static, so the wake function can use it without a capture; atomic, because the worker may call
  // that function.
  static std::atomic<int> wakes{0};
  TWakeMainThread old = SetWakeMainThread([] { ++wakes; });
  std::atomic<int> stage{0};
  bool ranOnMain = false;
  String caught;
  std::thread worker([&] {
    // Blocks the worker until the main thread has run the function, so stage reaches 1 only after
    // that.
    TThread::Synchronize(nullptr, [&] { ranOnMain = TThread::CurrentThreadId() == MainThreadID(); });
    stage = 1;
    try {
      // The function throws in the main thread, but the exception is raised again here, in the
      // thread that asked.
      TThread::Synchronize(nullptr, [] { throw EConvertError(u"bad value"); });
    } catch (const EConvertError& e) {
      caught = e.Message();
    }
    stage = 2;
  });
  ASSERT_TRUE(WaitUntil([&] { return wakes.load() >= 1; }));
  // Gives a call that wrongly returned early time to raise stage.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(stage.load(), 0);  // nobody pumped yet
  ASSERT_TRUE(WaitUntil([&] {
    // Pumps within the waiting loop, because the second request is made only after the first has
    // completed.
    CheckSynchronize(5);
    return stage.load() == 2;
  }));
  // After the join the plain variables ranOnMain and caught can be read without a lock.
  worker.join();
  EXPECT_TRUE(ranOnMain);
  EXPECT_EQ(caught, u"bad value");
  // False means that no request was waiting.
  EXPECT_FALSE(CheckSynchronize());
  // Pumping from another thread is refused. The exception is checked inside that thread, since one
  // leaving its function would end the program.
  std::thread off([] { EXPECT_THROW(CheckSynchronize(), EThread); });
  off.join();
  SetWakeMainThread(old);
}

}  // namespace
