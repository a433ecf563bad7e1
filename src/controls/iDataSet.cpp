/*
 * Converts fields into the evaluator's plain record, sorts bookmark lists and maps row objects to
 * bookmarks through one shared registry. A row must be registered first; its bookmark then carries
 * only the bytes of its handle, and the way back looks that handle up among the live rows. The
 * registry's two maps mirror each other and change together under one lock.
 */
#include "controls/iDataSet.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include "sys/data/DB.h"

PM_CLASS_IMPL(EPmDataSetException)

const Char* const rsBookmarkSize = u"Data bookmarku nemají odpovídající velikost.";

// Fills only the members that suit the field's type: an ftInteger field of 7 gives DataInt 7 and
// leaves DataDouble 0. A null field gives ftUnknown.
TFieldToEvaluatorData TFieldToEvaluatorData::Create(TField* AField) {
  TFieldToEvaluatorData r;
  if (!AField) return r;
  r.DataType = AField->DataType();
  switch (r.DataType) {
    case ftString: case ftVarBytes: case ftMemo: case ftWideString: case ftGuid:
      r.DataString = AField->AsString();
      break;
    case ftSmallint: case ftInteger: case ftWord:
      r.DataInt = AField->AsInteger();
      break;
    case ftBoolean:
      r.DataBoolean = AField->AsBoolean();
      break;
    case ftFloat: case ftCurrency: case ftBCD:
      r.DataDouble = AField->AsFloat();
      break;
    // Dates and times fill both the text and the number, so the reader can take either.
    case ftDate: case ftTime: case ftDateTime:
      r.DataString = AField->AsString();
      r.DataDouble = AField->AsFloat();
      break;
    default:
      r.DataType = ftUnknown;
      break;
  }
  return r;
}

void TPmBookmarks::Sort(const TPmBookmarkComparison& AComparison) {
  // The stable sort keeps bookmarks that compare as 0 in their previous order.
  std::stable_sort(begin(), end(), [&](const TBookmark& a, const TBookmark& b) { return AComparison(a, b) < 0; });
}

namespace {
// Handle -> object of the live rows; handles are never reused.
struct TBookmarkRegistry {
  std::mutex Lock;
  std::unordered_map<uint64_t, TObject*> ByHandle;
  std::unordered_map<TObject*, uint64_t> ByObject;
  uint64_t Next = 1;
};
TBookmarkRegistry& Registry() {
  static TBookmarkRegistry r;
  return r;
}
}  // namespace

uint64_t CFxBookmark::RegisterObject(TObject* AObject) {
  auto& r = Registry();
  std::lock_guard<std::mutex> g(r.Lock);
  // The next handle is offered but used up only for a new object: with Next at 5, a new row gets 5
  // and Next becomes 6, while a known row keeps its handle.
  auto [it, added] = r.ByObject.try_emplace(AObject, r.Next);
  if (!added) return it->second;
  const uint64_t h = r.Next++;
  r.ByHandle[h] = AObject;
  return h;
}

// Call this before the row is freed; otherwise its handle still leads to the dead object, and a
// new row at the same address would inherit it. An unknown object is ignored.
void CFxBookmark::UnregisterObject(TObject* AObject) {
  auto& r = Registry();
  std::lock_guard<std::mutex> g(r.Lock);
  auto it = r.ByObject.find(AObject);
  if (it == r.ByObject.end()) return;
  r.ByHandle.erase(it->second);
  r.ByObject.erase(it);
}

TBookmark CFxBookmark::ObjectToBookmark(TObject* AObject) {
  auto& r = Registry();
  std::lock_guard<std::mutex> g(r.Lock);
  auto it = r.ByObject.find(AObject);
  if (it == r.ByObject.end()) throw EPmDataSetException(rsBookmarkSize);
  TBookmark b(sizeof(uint64_t));
  std::memcpy(b.data(), &it->second, sizeof(uint64_t));
  return b;
}

TObject* CFxBookmark::BookmarkToObject(const TBookmark& AInput) {
  if (AInput.size() != sizeof(uint64_t)) throw EPmDataSetException(rsBookmarkSize);
  uint64_t h;
  std::memcpy(&h, AInput.data(), sizeof(h));
  auto& r = Registry();
  std::lock_guard<std::mutex> g(r.Lock);
  auto it = r.ByHandle.find(h);
  if (it == r.ByHandle.end()) throw EPmDataSetException(rsBookmarkSize);
  // The lock covers only the lookup; the caller must see to it that the row outlives its use.
  return it->second;
}
