/*
 * Builds specialised lists that callers receive only as interface pointers from the factory
 * methods at the end, and defines how three of them order their items. Integer strings are sorted
 * by their attached number, event handlers by code, target and data, and bookmarks byte by byte.
 * The comparers return a negative, zero or positive Integer.
 */
#include "runtime/uGenericsCustomCollections.h"

#include <cstring>

#include "runtime/iGenericsCustomCollectionsFactory.h"

PM_CLASS_IMPL(TPmIntegerStrings)
PM_CLASS_IMPL(TPmIntegerStrings::TNRLIntegerComparer)
PM_CLASS_IMPL(TPmControlList)
PM_CLASS_IMPL(TPmNotifyEventList)
PM_CLASS_IMPL(TPmNotifyEventList::TPmComparer)
PM_CLASS_IMPL(TPmInterfaceStrings)
PM_CLASS_IMPL(TPmBookmarkList)

namespace {
// Compares with < instead of subtracting, so widely separated 64-bit values cannot overflow or be
// cut down to a wrong sign.
template <class N>
Integer Sign(N left, N right) {
  return left < right ? -1 : (right < left ? 1 : 0);
}
}  // namespace

// --- TPmIntegerStrings ---

Integer TPmIntegerStrings::TNRLIntegerComparer::Compare(const String&, const String&, const Integer& leftValue,
                                                        const Integer& rightValue) {
  return Sign(leftValue, rightValue);
}

void TPmIntegerStrings::SortDataValues() { CustomSort(::New<TNRLIntegerComparer>()); }

Integer TPmIntegerStrings::ObjectToData(TObject* object) {
  // Keeps the low 32 bits of the pointer value, so a pointer holding -1 sign-extended to 64 bits
  // comes back as -1.
  return static_cast<Integer>(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(object)));
}

// --- TPmNotifyEventList ---

IPtr<IComparer<TNotifyEvent>> TPmNotifyEventList::TPmComparer::New() { return ::New<TPmComparer>(); }

Integer TPmNotifyEventList::TPmComparer::Compare(const TNotifyEvent& left, const TNotifyEvent& right) {
  // The code of a handler is its call stub together with the member it calls.
  TMethod l = left.ToMethod(), r = right.ToMethod();
  if (Integer c = Sign(reinterpret_cast<int64_t>(l.Code), reinterpret_cast<int64_t>(r.Code))) return c;
  // Target is compared in 8-byte steps, so its size must stay a multiple of 8 or the last copy
  // would run past its end.
  for (size_t i = 0; i < sizeof l.Target; i += sizeof(int64_t)) {
    int64_t a, b;
    std::memcpy(&a, l.Target + i, sizeof a);
    std::memcpy(&b, r.Target + i, sizeof b);
    if (Integer c = Sign(a, b)) return c;
  }
  return Sign(reinterpret_cast<int64_t>(l.Data), reinterpret_cast<int64_t>(r.Data));
}

IPtr<IComparer<TNotifyEvent>> TPmNotifyEventList::CreateComparer() { return TPmComparer::New(); }

// --- TPmBookmarkList ---

IPtr<IComparer<TBytes>> TPmBookmarkList::CreateComparer() {
  return Generics::TComparer<TBytes>::Construct([](const TBytes& left, const TBytes& right) -> Integer {
    size_t n = std::min(left.size(), right.size());
    // The first differing byte decides; otherwise the shorter array sorts first: {1,3} follows
    // {1,2,9}, while {1,2} precedes {1,2,0}.
    for (size_t i = 0; i < n; ++i)
      if (left[i] != right[i]) return Integer(left[i]) - Integer(right[i]);
    return Sign(left.size(), right.size());
  });
}

// --- CFxSpecializedCollectionsFactory ---

IPtr<IPmControlList> CFxSpecializedCollectionsFactory::NewControlList() { return ::New<TPmControlList>(); }
IPtr<IPmIntegerStrings> CFxSpecializedCollectionsFactory::NewIntegerStrings() { return ::New<TPmIntegerStrings>(); }
IPtr<IPmInterfaceStrings> CFxSpecializedCollectionsFactory::NewInterfaceStrings() {
  return ::New<TPmInterfaceStrings>();
}
IPtr<IPmNotifyEventList> CFxSpecializedCollectionsFactory::NewNotifyEventList() {
  return ::New<TPmNotifyEventList>();
}
IPtr<IPmBookmarkList> CFxSpecializedCollectionsFactory::NewBookmarkList() { return ::New<TPmBookmarkList>(); }
