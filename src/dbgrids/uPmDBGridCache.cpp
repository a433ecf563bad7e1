/*
 * Keeps evaluated values in a fixed ring of slots, each also linked into a hash chain for lookup
 * by object ID, version and sub-key. A new entry takes the slot after the newest one, so a full
 * ring overwrites in order of insertion, not of use. Callers look a key up first, then add it when
 * absent or change it in place when it is present but marked invalid. The chains point straight
 * into the slot vector, which keeps its size for the life of the cache.
 */
#include "dbgrids/uPmDBGridCache.h"

#include "runtime/uHelperTObject.h"
#include "sys/system/Exceptions.h"

PM_CLASS_IMPL(TPmQREvResultCache)

const Char* const rsQREvValueNotInCache = u"Hodnota v cachi nenalezena";

namespace {
const Char* const kUnusedKey = u"0000000000";
}

// A size of zero or less becomes one slot, so the modulo in BucketOf never divides by zero.
// fBuckets is sized from fSize, which works because the class declares fSize before it.
TPmQREvResultCache::TPmQREvResultCache(Integer ASize)
    : fItems(ASize > 0 ? ASize : 1), fSize(ASize > 0 ? ASize : 1), fBuckets(fSize, nullptr) {
  for (auto& item : fItems) Reset(item);
}

// Clears only the slot itself. The bucket that leads to it must be dropped by the caller, as Clear
// does.
void TPmQREvResultCache::Reset(TXpEvResultCacheItem& AItem) {
  AItem.Next = nullptr;
  AItem.Key = kUnusedKey;
  AItem.SubKey = 0;
  AItem.ObjVersion = 0;
  AItem.Value_R = TPmEvalDisplayResult();
  AItem.Value_R.Data = u"?????";
  AItem.Value_C = PmECRFalse;
  AItem.IsValid = false;
  AItem.InUse = false;
}

// The first three characters and the sub-key fill one byte each. "100..." with sub-key 2 gives
// 0x31303002, which is bucket 102 of 150. A key under three characters goes to bucket 0 whatever
// its sub-key. The version takes no part, so all versions of an object share a chain and Find
// tells them apart.
Integer TPmQREvResultCache::BucketOf(const String& AOID, Integer ASubKey) const {
  uint32_t hash = 0;
  if (AOID.size() >= 3) {
    hash = (uint32_t(AOID[0] & 0xFF) << 24) + (uint32_t(AOID[1] & 0xFF) << 16) + (uint32_t(AOID[2] & 0xFF) << 8) +
           uint32_t(ASubKey & 0xFF);
    if (hash & 0x80000000u) hash >>= 1;
  }
  return Integer(hash % uint32_t(fSize));
}

PQREvResultCacheItem TPmQREvResultCache::Find(const String& AOID, Integer AObjVersion, Integer ASubKey) const {
  for (PQREvResultCacheItem p = fBuckets[BucketOf(AOID, ASubKey)]; p; p = p->Next)
    if (p->Key == AOID && p->ObjVersion == AObjVersion && p->SubKey == ASubKey) return p;
  return nullptr;
}

// Takes the slot out of its own chain by identity: with two entries of one key in the ring
// (an AddResult repeated), a search by key would find the newer one and leave this slot
// linked while it is rewritten.
void TPmQREvResultCache::Unlink(PQREvResultCacheItem AItem) {
  PQREvResultCacheItem* link = &fBuckets[BucketOf(AItem->Key, AItem->SubKey)];
  while (*link && *link != AItem) link = &(*link)->Next;
  if (*link) *link = AItem->Next;
  AItem->Next = nullptr;
}

PQREvResultCacheItem TPmQREvResultCache::NextSlot(const String& AOID, Integer AObjVersion, Integer ASubKey) {
  // With three slots the index runs from -1 to 0, 1, 2 and back to 0.
  fNewest = fNewest + 1 >= fSize ? 0 : fNewest + 1;
  fIsClear = false;
  PQREvResultCacheItem slot = &fItems[fNewest];
  if (slot->InUse && slot->Key == AOID && slot->ObjVersion == AObjVersion && slot->SubKey == ASubKey) return slot;
  // Must come before the key is rewritten, because Unlink finds the chain from the slot's old key.
  if (slot->InUse) Unlink(slot);
  slot->InUse = true;
  slot->Key = AOID;
  slot->ObjVersion = AObjVersion;
  slot->SubKey = ASubKey;
  PQREvResultCacheItem& head = fBuckets[BucketOf(AOID, ASubKey)];
  slot->Next = head;
  head = slot;
  return slot;
}

// Does not look for an existing entry, so a repeated add can use up a second slot. For a key
// already found, ChangeValueResult keeps to one.
void TPmQREvResultCache::AddResult(const String& AOID, Integer AObjVersion, Integer ASubKey,
                                   const TPmEvalDisplayResult& AValue) {
  PQREvResultCacheItem slot = NextSlot(AOID, AObjVersion, ASubKey);
  slot->Value_R = AValue;
  slot->IsValid = true;
}

void TPmQREvResultCache::AddCondition(const String& AOID, Integer AObjVersion, TPmEvaluationConditionResult AValue) {
  PQREvResultCacheItem slot = NextSlot(AOID, AObjVersion, SubKeyCondition);
  slot->Value_C = AValue;
  slot->IsValid = true;
}

void TPmQREvResultCache::ValueResultOf(const String& AOID, Integer AObjVersion, Integer ASubKey,
                                       TXpEvResultCacheFoundState& AFound, TPmEvalDisplayResult& AResult) {
  PQREvResultCacheItem p = Find(AOID, AObjVersion, ASubKey);
  if (!p) {
    AFound = cfsNotFound;
    return;
  }
  // An invalidated value is still handed out; AFound is what tells the caller to evaluate again.
  AResult = p->Value_R;
  AFound = p->IsValid ? cfsValid : cfsNotValid;
}

TPmEvaluationConditionResult TPmQREvResultCache::ValueConditionOf(const String& AOID, Integer AObjVersion,
                                                                  TXpEvResultCacheFoundState& AFound) {
  PQREvResultCacheItem p = Find(AOID, AObjVersion, SubKeyCondition);
  if (!p) {
    AFound = cfsNotFound;
    return PmECRFalse;
  }
  AFound = p->IsValid ? cfsValid : cfsNotValid;
  return p->Value_C;
}

void TPmQREvResultCache::Clear() {
  // Columns are cleared often, so a cache with nothing added since the last Clear costs nothing
  // here.
  if (fIsClear) return;
  for (auto& item : fItems) Reset(item);
  for (auto& bucket : fBuckets) bucket = nullptr;
  fNewest = -1;
  fIsClear = true;
}

bool TPmQREvResultCache::GetIsValid(const String& AOID, Integer AObjVersion, Integer ASubKey) {
  PQREvResultCacheItem p = Find(AOID, AObjVersion, ASubKey);
  return p && p->IsValid;
}

// An absent key is ignored, whereas the Change methods raise for it.
void TPmQREvResultCache::SetIsValid(const String& AOID, Integer AObjVersion, Integer ASubKey, bool AValue) {
  if (PQREvResultCacheItem p = Find(AOID, AObjVersion, ASubKey)) p->IsValid = AValue;
}

void TPmQREvResultCache::ChangeValueResult(const String& AOID, Integer AObjVersion, Integer ASubKey,
                                           const TPmEvalDisplayResult& AValue) {
  PQREvResultCacheItem p = Find(AOID, AObjVersion, ASubKey);
  if (!p) throw Exception(rsQREvValueNotInCache);
  p->Value_R = AValue;
  p->IsValid = true;
}

void TPmQREvResultCache::ChangeValueCondition(const String& AOID, Integer AObjVersion,
                                              TPmEvaluationConditionResult AValue) {
  PQREvResultCacheItem p = Find(AOID, AObjVersion, SubKeyCondition);
  if (!p) throw Exception(rsQREvValueNotInCache);
  p->Value_C = AValue;
  p->IsValid = true;
}

TObject* TPmQREvResultCache::ToScriptingInstance() { return ::ToScriptingInstance(this); }
NativeInt TPmQREvResultCache::PmToNativeInt() { return ::PmToNativeInt(this); }
void* TPmQREvResultCache::ToPointer() { return ::ToPointer(this); }
Variant TPmQREvResultCache::ToARCScriptingInstance() { return ::ToARCScriptingInstance(this); }
