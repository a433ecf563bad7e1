// Drives two data collections and a navigator with operations read from the input: items
// added, inserted, moved between the collections, deleted and freed directly, sorts under every
// key type, groups, stopped links, key searches, and bookmarks both real (also of freed items)
// and taken raw from the input. Checks that every item belongs to the collection that lists it
// and that the navigator's current item is one of its collection's.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/FuzzTarget.h"
#include "appservices/AppServicesUnits.h"
#include "backend/BackendUnits.h"
#include "businessobjects/BusinessObjectsUnits.h"
#include "datasets/uDataCollectionNavigators.h"
#include "persistence/PersistenceUnits.h"
#include "runtime/RuntimeUnits.h"
#include "sys/os/OsUnits.h"
#include "sys/system/UnitInit.h"

namespace {
// Turns the input into rounds of three bytes: an operation and two arguments, a and b. The
// operation byte's top bit picks one of two collections and its value modulo 24 the action, while
// the single navigator may be on either collection. A platform exception ends only its round; the
// ownership checks then run on both collections and trap on a mismatch. Items, bookmarks and
// stopped links carry over from round to round, so later operations meet the state earlier ones
// left behind.
bool NavigatorInit() {
  InitializeUnitsForProcess({SysSystemUnits(), SysOsUnits(), RuntimeUnits(), AppServicesUnits(), PersistenceUnits(),
                             BackendUnits(), BusinessObjectsUnits()});
  return true;
}

class TFuzzItem : public TPmDataItem {
 public:
  TFuzzItem(const String& AID, const String& AKey) : fID(AID), fKey(AKey) {}
  String GetKey() override {
    // This key makes reading fail, so an operation that asks for keys can be interrupted partway;
    // GetGroupKey still answers for the same item.
    if (fKey == u"!") throw Exception(u"no key");
    return fKey;
  }
  String GetGroupKey() override { return fKey.substr(0, 1); }
  String GetID() override { return fID; }
  void GetFieldValues(TPmParameters*) override {}
  void SetFieldValues(TPmParameters*) override {}
  void Refresh() override {}
  void Save() override {}
  void Delete() override {}
  void ChangeKey(const String& AKey) {
    // Stored before the notification, so a key read in response to it is already the new one.
    fKey = AKey;
    NotifyCollection(deChangeKey);
  }

 private:
  String fID, fKey;
};

struct TInput {
  const uint8_t* Data;
  size_t Size, At = 0;
  bool More() const { return At < Size; }
  // Past the end it gives 0, so a final round cut short still runs, with its missing arguments as
  // 0.
  uint8_t Byte() { return At < Size ? Data[At++] : 0; }
};

// The key lambda takes a % 12, so that divisor must change with the number of entries.
const char16_t* const kKeys[] = {u"", u"!", u"a", u"B", u"b", u"10", u"9", u"-3", u"x1", u"Č", u"2.5", u"abc"};

void NavigatorCheck(TPmDataCollection* C) {
  for (Integer i = 0; i < C->GetCount(); ++i)
    if (C->GetItem(i)->GetCollection() != C->AsCustom()) __builtin_trap();
}
}  // namespace

PM_FUZZ_TARGET(fuzz_datasets_navigator) {
  static bool initialized = NavigatorInit();
  (void)initialized;
  TInput in{data, size};
  // Declared before the navigator and therefore destroyed after it.
  IPtr<TPmDataCollection> collections[2] = {IPtr<TPmDataCollection>(New<TPmDataCollection>()),
                                            IPtr<TPmDataCollection>(New<TPmDataCollection>())};
  IPtr<IPmDataCollectionNavigator> navigator(New<TPmDataCollectionNavigator>());
  navigator->SetCollection(IPtr<IPmCustomDataCollection>(collections[0]->AsCustom()));
  std::vector<TBookmark> marks;
  Integer next = 0;
  while (in.More()) {
    const uint8_t op = in.Byte();
    // For example, 0x91 is 145: 145 >> 7 is 1, the second collection, and 145 % 24 is 1, an
    // insert.
    TPmDataCollection* c = collections[op >> 7].get();
    const uint8_t a = in.Byte(), b = in.Byte();
    auto key = [&] { return String(kKeys[a % 12]); };
    // Reaches one past the last index on purpose: with 3 items, 7 % 4 gives 3. An empty collection
    // gives 0.
    auto at = [&](uint8_t x) { return c->GetCount() ? x % (c->GetCount() + 1) : 0; };
    try {
      switch (op % 24) {
        case 0:
        // IDs repeat after seven items, so collections can hold duplicates.
        case 1: {
          // The caller keeps an item that a refused AddItem or InsertItem did not take.
          auto* item = new TFuzzItem(IntToStr(next++ % 7), key());
          try {
            if (op % 24 == 0)
              c->AddItem(item);
            else
              c->InsertItem(at(b) + (a & 1), item);
          } catch (...) {
            // An item that was attached before the exception is left to its collection.
            if (!item->GetCollection()) delete item;
            throw;
          }
          break;
        }
        case 2:
          c->Delete(at(b));
          break;
        case 3:
          // Freed while still listed: an entry left behind would be read by NavigatorCheck right
          // after.
          if (c->GetCount()) FreeObj(c->GetItem(b % c->GetCount()));
          break;
        case 4:
          c->Move(at(a), at(b));
          break;
        case 5:
          c->Exchange(at(a), at(b));
          break;
        case 6:
          c->SetSorted(!c->GetSorted());
          break;
        case 7:
          c->SetKeyDataType(static_cast<TPmKeyDataType>(a % 7));
          break;
        case 8:
          c->SetDescendingOrder(!c->GetDescendingOrder());
          break;
        case 9:
          // The index is scaled to c's count, though the navigator may be on the other collection.
          navigator->SetCurrent(at(a));
          break;
        case 10:
          // Signed, so 200 moves by -56.
          navigator->Move(static_cast<int8_t>(a));
          break;
        case 11: {
          // At most 9 bytes, cut to what remains: a = 23 with 2 bytes left takes 2.
          TBookmark raw(data + in.At, data + in.At + std::min<size_t>(a % 10, in.Size - in.At));
          in.At += raw.size();
          Integer recno = 0;
          navigator->GotoBookmark(raw, recno);
          break;
        }
        case 12:
          if (c->GetCount()) marks.push_back(c->GetItem(a % c->GetCount())->AsDataBookmark());
          break;
        case 13:
          if (!marks.empty()) {
            Integer recno = 0;
            if (b & 1)
              navigator->GotoBookmark(marks[a % marks.size()], recno);
            else
              (void)c->Exists(marks[a % marks.size()]);
          }
          break;
        case 14:
          if (b & 1)
            navigator->Refresh();
          else
            navigator->Resync();
          break;
        case 15:
          c->SetGrouped(!c->GetGrouped());
          break;
        case 16:
          c->Clear();
          break;
        case 17:
          // The item is still listed in c when the other collection is asked to take it.
          if (c->GetCount()) collections[(op >> 7) ^ 1]->AddItem(c->GetItem(a % c->GetCount()));
          break;
        case 18:
          // Begin and end are drawn independently, so they may nest or come unpaired.
          if (b & 1)
            c->BeginStopNotifyLinks();
          else
            c->EndStopNotifyLinks();
          break;
        case 19: {
          TBookmark mark;
          (void)c->Seek(key(), b % 4, mark);
          break;
        }
        case 20:
          (void)c->IndexOfKey(key(), b & 1, b & 2);
          break;
        case 21:
          navigator->SetCollection(IPtr<IPmCustomDataCollection>(c->AsCustom()));
          break;
        case 22:
          // The cast holds because only TFuzzItem objects are ever added.
          if (c->GetCount()) static_cast<TFuzzItem*>(c->GetItem(a % c->GetCount()))->ChangeKey(key());
          break;
        case 23:
          if (b & 1)
            c->BeginGroupUpdate();
          else
            c->EndGroupUpdate();
          break;
      }
    } catch (const Exception&) {
      // The operation was refused; the structures must still hold.
    }
    // Outside the try, so a refused operation is checked too.
    NavigatorCheck(collections[0].get());
    NavigatorCheck(collections[1].get());
    // While links are stopped the navigator may lag behind: it must answer or refuse, never
    // follow a freed item.
    try {
      TPmDataItem* current = navigator->GetCurrentItem();
      // Compared with the navigator's own collection, which need not be c; no current item is
      // accepted.
      if (current && current->GetCollection() != navigator->GetCollection().get()) __builtin_trap();
      (void)navigator->GetBookmarkBytes();
    } catch (const Exception&) {
    }
  }
  return 0;
}
