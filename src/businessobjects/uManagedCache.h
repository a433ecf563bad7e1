// A cache of values under keys that forgets them by age and by count, oldest first. Lookups
// go through a dictionary; the age order lives in a doubly linked chain, and forgetting
// runs as part of Add and Find (no timer). No lock: one owner, one thread.
#pragma once

#include "runtime/Core.Types.h"
#include "runtime/iGenericsCollectionsFactory.h"
#include "runtime/iZOZSystem.h"
#include "sys/system/Exceptions.h"
#include "sys/system/Interfaces.h"
#include "sys/system/ScopeExit.h"

// The forgetting rules.
class TPmManagedCacheForgetWhen : public TObject {
  PM_CLASS_INLINE(TPmManagedCacheForgetWhen, u"TPmManagedCacheForgetWhen", TObject)
 public:
  TPmManagedCacheForgetWhen() = default;
  TPmManagedCacheForgetWhen(Integer AAgeGreater, Integer AMaxItems) : AgeGreater(AAgeGreater), MaxItems(AMaxItems) {}

  // Milliseconds; 0 or less: no age limit.
  Integer AgeGreater = 0;
  // Negative: no count limit.
  Integer MaxItems = -1;

  // A missing value changes nothing.
  void Assign(const TPmManagedCacheForgetWhen* AValue) {
    if (!AValue) return;
    AgeGreater = AValue->AgeGreater;
    MaxItems = AValue->MaxItems;
  }
  bool Unlimited() const { return MaxItems < 0; }
  bool IsOutdated(UInt64 AValue) const { return AgeGreater > 0 && AValue > static_cast<UInt64>(AgeGreater); }
  bool IsOverloaded(Integer AValue) const { return MaxItems >= 0 && AValue > MaxItems; }
};

template <class K, class V>
struct IPmManagedCache : IInterface {
  static constexpr TGUID IID = "{1D032DEF-E454-4CF2-BE87-303B821B888D}"_guid;
  virtual void Assign(const IPtr<IPmManagedCache<K, V>>& ASource) = 0;
  virtual void Clear() = 0;
  virtual void Add(const K& AKey, const V& AValue) = 0;
  // An absent key leaves AValue as it was.
  virtual bool Find(const K& AKey, V& AValue) = 0;
  // The cache's own rules (it keeps them).
  virtual TPmManagedCacheForgetWhen* GetForgetWhen() = 0;
  // Copies the limits; they take effect at the next Add or Find.
  virtual void SetForgetWhen(const TPmManagedCacheForgetWhen* AValue) = 0;
  virtual void Remove(const K& AKey) = 0;
  virtual Integer GetCount() = 0;
};

// The pairs of a cache from the oldest to the newest.
template <class K, class V>
struct IPmManagedCacheItems : IInterface {
  static constexpr TGUID IID = "{BF5EB935-C996-4462-A404-40C7B4E90C13}"_guid;
  virtual TVec<Generics::TPair<K, V>> GetAllItems() = 0;
};

template <class K, class V>
class TPmManagedCache : public TImplements<TInterfacedObject, IPmManagedCache<K, V>, IPmManagedCacheItems<K, V>> {
  PM_CLASS_INLINE(TPmManagedCache, u"TPmManagedCache<K,V>",
                  TImplements<TInterfacedObject, IPmManagedCache<K, V>, IPmManagedCacheItems<K, V>>)

 public:
  // One entry, linked in age order.
  class TPmChainEye {
   public:
    TPmChainEye(const K& AKey, const V& AValue, UInt64 ACreateTime)
        : fKey(AKey), fCreateTime(ACreateTime), fValue(AValue) {}
    TPmChainEye* Previous() const { return fPrevious; }
    TPmChainEye* Next() const { return fNext; }
    const K& Key() const { return fKey; }
    UInt64 CreateTime() const { return fCreateTime; }
    const V& Value() const { return fValue; }
    void SetValue(const V& AValue) { fValue = AValue; }

   private:
    friend class TPmManagedCache;
    TPmChainEye* fPrevious = nullptr;
    TPmChainEye* fNext = nullptr;
    K fKey;
    UInt64 fCreateTime;
    V fValue;
  };

  // AComparer: the key equality (none: the default of K, ordinal for strings).
  TPmManagedCache(Integer AMaxAge, Integer AMaxItems, const IPtr<IEqualityComparer<K>>& AComparer = nullptr)
      : fForgetWhen(AMaxAge, AMaxItems), fItems(CFxDictionaryFactory<K, TPmChainEye*>::New(AComparer, 0)) {}
  ~TPmManagedCache() override { Clear(); }

  static IPtr<IPmManagedCache<K, V>> New(Integer AMaxAge, Integer AMaxItems,
                                         const IPtr<IEqualityComparer<K>>& AComparer = nullptr) {
    return ::New<TPmManagedCache>(AMaxAge, AMaxItems, AComparer);
  }

  // Takes the source's pairs oldest first; this cache's rules stay and apply to each Add.
  void Assign(const IPtr<IPmManagedCache<K, V>>& ASource) override {
    TVec<Generics::TPair<K, V>> pairs;
    if (ASource) pairs = AsIntf<IPmManagedCacheItems<K, V>>(static_cast<IInterface*>(ASource.get()))->GetAllItems();
    Clear();
    for (const auto& p : pairs) Add(p.Key, p.Value);
  }

  void Clear() override {
    fItems->Clear();
    while (fHead) {
      TPmChainEye* next = fHead->fNext;
      delete fHead;
      fHead = next;
    }
    fTail = nullptr;
  }

  // A present key gets the new value and keeps its place and age.
  void Add(const K& AKey, const V& AValue) override {
    TPmChainEye* eye = nullptr;
    if (fItems->TryGetValue(AKey, eye)) {
      eye->fValue = AValue;
    } else {
      eye = new TPmChainEye(AKey, AValue, CFxPerformance::GetTickCount64());
      TScopeExit drop([eye] { delete eye; });
      fItems->Add(AKey, eye);
      drop.Dismiss();
      LinkAsNewest(eye);
    }
    Forget();
  }

  // A hit renews the entry only under a count limit without an age limit.
  bool Find(const K& AKey, V& AValue) override {
    Forget();
    TPmChainEye* eye = nullptr;
    if (!fItems->TryGetValue(AKey, eye)) return false;
    AValue = eye->fValue;
    if (fForgetWhen.MaxItems >= 0 && fForgetWhen.AgeGreater == 0 && eye != fTail) {
      Unlink(eye);
      eye->fCreateTime = CFxPerformance::GetTickCount64();
      LinkAsNewest(eye);
    }
    return true;
  }

  TPmManagedCacheForgetWhen* GetForgetWhen() override { return &fForgetWhen; }
  void SetForgetWhen(const TPmManagedCacheForgetWhen* AValue) override { fForgetWhen.Assign(AValue); }

  void Remove(const K& AKey) override {
    TPmChainEye* eye = nullptr;
    if (!fItems->TryGetValue(AKey, eye)) return;
    Unlink(eye);
    fItems->Remove(AKey);
    delete eye;
  }

  Integer GetCount() override { return fItems->GetCount(); }

  TVec<Generics::TPair<K, V>> GetAllItems() override {
    auto items = std::make_shared<std::vector<Generics::TPair<K, V>>>();
    items->reserve(static_cast<size_t>(GetCount()));
    for (TPmChainEye* eye = fHead; eye; eye = eye->fNext) items->push_back({eye->fKey, eye->fValue});
    PM_ASSERT(static_cast<Integer>(items->size()) == GetCount(), u"Chain and dictionary differ (uManagedCache)");
    return TVec<Generics::TPair<K, V>>(items);
  }

  TPmManagedCacheForgetWhen* ForgetWhen() { return &fForgetWhen; }
  Integer Count() { return GetCount(); }

 private:
  void LinkAsNewest(TPmChainEye* eye) {
    eye->fPrevious = fTail;
    eye->fNext = nullptr;
    if (fTail)
      fTail->fNext = eye;
    else
      fHead = eye;
    fTail = eye;
  }

  void Unlink(TPmChainEye* eye) {
    if (eye->fPrevious)
      eye->fPrevious->fNext = eye->fNext;
    else
      fHead = eye->fNext;
    if (eye->fNext)
      eye->fNext->fPrevious = eye->fPrevious;
    else
      fTail = eye->fPrevious;
    eye->fPrevious = eye->fNext = nullptr;
  }

  // Oldest first, stopping at the first entry that is neither too old nor over the count.
  void Forget() {
    if (fForgetWhen.AgeGreater == 0 && fForgetWhen.MaxItems < 0) return;
    const UInt64 now = CFxPerformance::GetTickCount64();
    while (fHead) {
      if (!fForgetWhen.IsOutdated(now - fHead->fCreateTime) && !fForgetWhen.IsOverloaded(GetCount())) break;
      Remove(fHead->fKey);
    }
  }

  TPmManagedCacheForgetWhen fForgetWhen;
  IPtr<IPmDictionary<K, TPmChainEye*>> fItems;
  TPmChainEye* fHead = nullptr;
  TPmChainEye* fTail = nullptr;
};
