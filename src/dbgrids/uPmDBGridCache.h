// The result cache of the grid's column extenders: a ring of entries with hash chains.
// Part of the unit uPmDBGrid.
#pragma once

#include <vector>

#include "expressions/uEvalObjResultTypes.h"
#include "sys/system/Object.h"
#include "sys/system/Variant.h"

struct TXpEvResultCacheItem;
using PQREvResultCacheItem = TXpEvResultCacheItem*;

struct TXpEvResultCacheItem {
  PQREvResultCacheItem Next = nullptr;
  String Key;
  Integer SubKey = 0;
  Integer ObjVersion = 0;
  TPmEvalDisplayResult Value_R;
  TPmEvaluationConditionResult Value_C = PmECRFalse;
  bool IsValid = false;
  bool InUse = false;  // linked into a chain; the unused key is also the null object ID
};

enum TXpEvResultCacheFoundState { cfsNotFound, cfsValid, cfsNotValid };

// The text of a change asked for an entry that is not there.
extern const Char* const rsQREvValueNotInCache;

class TPmQREvResultCache : public TObject {
  PM_CLASS(TPmQREvResultCache, TObject)
 public:
  static constexpr Integer SubKeyDisplay = 0;
  static constexpr Integer SubKeyCondition = 1;
  static constexpr Integer SubKeyBackColor = 2;

  explicit TPmQREvResultCache(Integer ASize);

  void AddResult(const String& AOID, Integer AObjVersion, Integer ASubKey, const TPmEvalDisplayResult& AValue);
  void AddCondition(const String& AOID, Integer AObjVersion, TPmEvaluationConditionResult AValue);
  // AResult is left as it was when the entry is absent.
  void ValueResultOf(const String& AOID, Integer AObjVersion, Integer ASubKey, TXpEvResultCacheFoundState& AFound,
                     TPmEvalDisplayResult& AResult);
  TPmEvaluationConditionResult ValueConditionOf(const String& AOID, Integer AObjVersion,
                                                TXpEvResultCacheFoundState& AFound);
  void Clear();
  bool GetIsValid(const String& AOID, Integer AObjVersion, Integer ASubKey);
  void SetIsValid(const String& AOID, Integer AObjVersion, Integer ASubKey, bool AValue);
  void ChangeValueResult(const String& AOID, Integer AObjVersion, Integer ASubKey, const TPmEvalDisplayResult& AValue);
  void ChangeValueCondition(const String& AOID, Integer AObjVersion, TPmEvaluationConditionResult AValue);

  Integer Size() const { return fSize; }
  // The bucket of a key: exposed because the hash is fixed.
  Integer BucketOf(const String& AOID, Integer ASubKey) const;

  TObject* ToScriptingInstance();
  NativeInt PmToNativeInt();
  void* ToPointer();
  Variant ToARCScriptingInstance();

 private:
  PQREvResultCacheItem Find(const String& AOID, Integer AObjVersion, Integer ASubKey) const;
  PQREvResultCacheItem NextSlot(const String& AOID, Integer AObjVersion, Integer ASubKey);
  void Unlink(PQREvResultCacheItem AItem);
  static void Reset(TXpEvResultCacheItem& AItem);

  std::vector<TXpEvResultCacheItem> fItems;
  Integer fSize;
  Integer fNewest = -1;
  std::vector<PQREvResultCacheItem> fBuckets;
  bool fIsClear = true;
};
