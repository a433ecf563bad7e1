// Data-set notify handler lists: order, type and active filters, and a list changed by its
// own handlers while it fires (run under AddressSanitizer, which catches a freed handler).
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "datasets/uDataSetEventHandlers.h"

namespace {

// An owner of handlers: each handler calls Run, which logs its name and runs its action.
class TOwner : public TObject {
  PM_CLASS_INLINE(TOwner, u"TOwner", TObject)
 public:
  std::string Log;
  // Slots and trampolines sit behind unique_ptr, so the raw pointers to them stay valid when
  // either vector grows.
  struct TSlot {
    std::string Name;
    std::function<void()> Action;
    IPtr<IPmDataSetNotifyEventHandler> Handler;
  };
  std::vector<std::unique_ptr<TSlot>> Slots;

  // The slot keeps its own reference beside the returned one, so a test that wants a handler freed
  // has to clear Slots[i]->Handler too. Slots are numbered in the order of the Make calls.
  IPtr<IPmDataSetNotifyEventHandler> Make(const std::string& AName, TPmDataSetNotifyEventType AType,
                                          std::function<void()> AAction = nullptr) {
    // Each slot answers through its own trampoline object, so that methods differ.
    auto slot = std::make_unique<TSlot>();
    slot->Name = AName;
    slot->Action = std::move(AAction);
    auto* t = new TTrampoline{this, slot.get()};
    fTrampolines.emplace_back(t);
    slot->Handler = New<TPmDataSetNotifyEventHandler>(AType, true, TDataSetNotifyEvent(t, &TTrampoline::Run));
    Slots.push_back(std::move(slot));
    return Slots.back()->Handler;
  }

 private:
  struct TTrampoline {
    TOwner* Owner;
    TSlot* Slot;
    void Run(TDataSet*) {
      // Logged before the action runs, so a handler that raises still shows up in Log.
      Owner->Log += Slot->Name + " ";
      if (Slot->Action) Slot->Action();
    }
  };
  std::vector<std::unique_ptr<TTrampoline>> fTrampolines;
};

// What an owner does when it goes: empties its variable, then disposes the handler.
void DisposeNow(IPtr<IPmDataSetNotifyEventHandler>& AHandler) {
  // Keeps the handler alive through Dispose once the caller's variable, perhaps the last other
  // holder, is empty.
  IPtr<IPmDataSetNotifyEventHandler> held = AHandler;
  AHandler = nullptr;
  if (held) AsIntf<IPmDisposable>(held)->Dispose();
}

struct THarness {
  TOwner Owner;
  IPtr<IPmDataSetNotifyEventHandlers> List = New<TPmDataSetNotifyEventHandlers>();
  // Returns the names of this one round, each followed by a blank. When a handler raises, the
  // return is not reached and the caller reads Owner.Log instead.
  std::string Fire(TPmDataSetNotifyEventType AType = neBeforePost) {
    Owner.Log.clear();
    List->Invoke(AType, nullptr);
    return Owner.Log;
  }
};

TEST(EventHandlersTest, FiresActiveHandlersOfTheTypeInRegistrationOrder) {
  THarness t;
  EXPECT_EQ(t.Fire(), "");
  auto a = t.Owner.Make("a", neBeforePost);
  auto b = t.Owner.Make("b", neAfterPost);
  auto c = t.Owner.Make("c", neBeforePost);
  t.List->Add(c.get());
  t.List->Add(a.get());
  t.List->Add(b.get());
  t.List->Add(c.get());  // listed once
  // Adding c again neither moved it behind a nor made it fire twice.
  EXPECT_EQ(t.Fire(), "c a ");
  EXPECT_EQ(t.Fire(neAfterPost), "b ");
  a->SetActive(false);
  EXPECT_EQ(t.Fire(), "c ");
  // An inactive handler keeps its place in the list: a fires again below without a new Add.
  a->SetActive(true);
  t.List->Remove(c.get());
  EXPECT_EQ(t.Fire(), "a ");
  t.List->Remove(c.get());  // absent: ignored
  AsIntf<IPmDisposable>(t.List)->Dispose();
  // A disposed list calls nothing, not even a handler added afterwards.
  t.List->Add(c.get());
  EXPECT_EQ(t.Fire(), "");
}

TEST(EventHandlersTest, ListChangedByItsOwnHandlersWhileFiring) {
  struct TCase {
    const char* Name;
    // Fills h[0] alone. The parameter is a pointer to the caller's array, so actions that capture
    // h see h[1] to h[3] although these are set later.
    std::function<void(THarness&, IPtr<IPmDataSetNotifyEventHandler>[])> Setup;
    const char* First;
    const char* Second;
  };
  const TCase cases[] = {
      {"removes itself: the next one moves into its place and is skipped once",
       [](THarness& t, IPtr<IPmDataSetNotifyEventHandler> h[]) {
         // The list a b c becomes b c while position 0 fires; the walk goes on at position 1,
         // which now holds c.
         h[0] = t.Owner.Make("a", neBeforePost, [&t, h] { t.List->Remove(h[0].get()); });
       },
       "a c ", "b c "},
      {"removes a later handler, which is not called",
       [](THarness& t, IPtr<IPmDataSetNotifyEventHandler> h[]) {
         h[0] = t.Owner.Make("a", neBeforePost, [&t, h] { t.List->Remove(h[2].get()); });
       },
       "a b ", "a b "},
      {"adds a handler, reached in the same round",
       [](THarness& t, IPtr<IPmDataSetNotifyEventHandler> h[]) {
         // The second round adds d again, which changes nothing because it is already listed.
         h[0] = t.Owner.Make("a", neBeforePost, [&t, h] { t.List->Add(h[3].get()); });
       },
       "a b c d ", "a b c d "},
      {"disposes a later handler and drops every reference but the list's",
       [](THarness& t, IPtr<IPmDataSetNotifyEventHandler> h[]) {
         h[0] = t.Owner.Make("a", neBeforePost, [&t, h] {
           if (!h[1]) return;
           DisposeNow(h[1]);
           t.Owner.Slots[1]->Handler = nullptr;
         });
       },
       "a c ", "a c "},
      {"removes and disposes itself, dropping all other references",
       [](THarness& t, IPtr<IPmDataSetNotifyEventHandler> h[]) {
         h[0] = t.Owner.Make("a", neBeforePost, [&t, h] {
           // Outlives the clearing of h[0] and of the slot, and falls at the end of the action,
           // while the list's Invoke is still on the stack.
           IPtr<IPmDataSetNotifyEventHandler> self = h[0];
           if (!self) return;
           t.List->Remove(self.get());
           DisposeNow(h[0]);
           t.Owner.Slots[0]->Handler = nullptr;
         });
       },
       "a c ", "b c "},
      {"disposes the list",
       [](THarness& t, IPtr<IPmDataSetNotifyEventHandler> h[]) {
         h[0] = t.Owner.Make("a", neBeforePost, [&t] { AsIntf<IPmDisposable>(t.List)->Dispose(); });
       },
       "a ", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    THarness t;
    // The owner's variables that the actions reach; the slots hold the handlers too.
    IPtr<IPmDataSetNotifyEventHandler> hp[4];
    // Runs before the other Make calls, so that a takes slot 0 and b slot 1, the numbers the
    // actions use.
    c.Setup(t, hp);
    hp[1] = t.Owner.Make("b", neBeforePost);
    hp[2] = t.Owner.Make("c", neBeforePost);
    hp[3] = t.Owner.Make("d", neBeforePost);
    for (int i = 0; i < 3; ++i) t.List->Add(hp[i].get());
    EXPECT_EQ(t.Fire(), c.First);
    EXPECT_EQ(t.Fire(), c.Second);
  }
}

TEST(EventHandlersTest, ARaisingHandlerStopsTheWalk) {
  THarness t;
  auto a = t.Owner.Make("a", neBeforeDelete, [] { throw EAbort(u"veto"); });
  auto b = t.Owner.Make("b", neBeforeDelete);
  t.List->Add(a.get());
  t.List->Add(b.get());
  EXPECT_THROW(t.Fire(neBeforeDelete), EAbort);
  // The exception went through Invoke to the caller before b had its turn.
  EXPECT_EQ(t.Owner.Log, "a ");
  a->SetActive(false);
  EXPECT_EQ(t.Fire(neBeforeDelete), "b ");
}

TEST(EventHandlersTest, DisposedHandlerOutlivesItsOwnerAndTheList) {
  THarness t;
  auto h = t.Owner.Make("a", neAfterScroll);
  t.List->Add(h.get());
  IPtr<IPmDataSetNotifyEventHandler> ownerRef = h;
  DisposeNow(ownerRef);
  EXPECT_FALSE(h->GetActive());
  // Dispose took away the method as well as the active flag, so switching the handler on again
  // does not revive it.
  h->SetActive(true);
  EXPECT_EQ(t.Fire(neAfterScroll), "");  // no method left
  h->Invoke(nullptr);
  EXPECT_EQ(t.Owner.Log, "");
  t.List = nullptr;  // the data set goes; the handler stays usable
  AsIntf<IPmDisposable>(h)->Dispose();
}

}  // namespace
