// The paging contracts a roll hands out; the host's roll modules implement them.
#pragma once

#include "backend/Backend.Rc.h"
#include "dynsql/iDynamicSQLAggregate.h"
#include "dynsql/iZOZDataSetSorter.h"
#include "runtime/iGenericsCollections.h"

// These types appear here behind pointers and interface wrappers, so forward declarations are
// enough; code that uses the objects themselves must include their definitions.
class TPmParameter;
class TPmParameters;
class TStrings;
struct IPmListString;
struct IPmPersistAction;

// One page of rows.
struct IPmPage : IInterface {
  static constexpr TGUID IID = "{644D1FF9-2382-4C70-A9B2-FB18249A8B12}"_guid;
  virtual Integer Count() = 0;
  // The raw pointer carries no reference count, so holding it does not keep the row alive.
  virtual TPmParameters* Item(Integer AIndex) = 0;
  virtual bool Exists(const String& AFieldName, const String& AFIeldValue) = 0;
  virtual void Delete(Integer AIndex) = 0;
  virtual bool HasMaxRecord() = 0;
};

// Pages through a query's rows in its sort order; Next and Prev go on from a row given by
// its sort value and its ID.
struct IPmPaging : IInterface {
  static constexpr TGUID IID = "{21F9A688-8F5A-4070-885B-97EB93C5F95B}"_guid;
  virtual void SetConditions(TPmParameters* AConditions, bool AIgnoreMissingLink) = 0;
  virtual void SetCapacity(Integer ACapacity) = 0;
  virtual Integer GetCapacity() = 0;
  virtual IPtr<IPmPage> First() = 0;
  // AOrderID separates rows that share a sort value: with rows (10, A), (10, B) and (12, C), the
  // value 10 alone would not say whether to go on after A or after B.
  virtual IPtr<IPmPage> Next(TPmParameter* AOrderValue, TPmParameter* AOrderID) = 0;
  virtual IPtr<IPmPage> Prev(TPmParameter* AOrderValue, TPmParameter* AOrderID) = 0;
  virtual IPtr<IPmPage> Last() = 0;
  virtual IPtr<IPmPage> WithID(const String& AID) = 0;
  virtual bool HasRecord() = 0;
  virtual void ClearExceptionMessage() = 0;
  // The message is state to be read after a call. Call ClearExceptionMessage beforehand, so that
  // an older text is not taken for the new call's.
  virtual String GetLastExceptionMessage() = 0;
  virtual IPtr<IPmHashSet<String>> GetAllIDs(TStrings* AIDs, TPmIdsType AType) = 0;
  // A list keeps the order of the IDs, which the hash set from GetAllIDs cannot express.
  virtual IPtr<IPmList<String>> GetOrderedAllIDs(TStrings* AIDs, TPmIdsType AType) = 0;
  // The result type is Integer, so an aggregate with a fraction cannot be carried in full.
  virtual Integer GetAggregate(TPmAggregateFunction AAgregateFunction, const String& AFieldName,
                               const String& AData) = 0;
  virtual Integer GetRecordPosition(const String& AID) = 0;
  virtual void ClearCache() = 0;
  virtual void SetUpCache(Integer ACacheMaxAge, Integer ACacheMaxItems) = 0;
  virtual void EnableAlwaysUsedConditions() = 0;
  // The switch belongs to the paging and not to one call, so a caller that turns it off for a
  // single query must turn it on again on every way out.
  virtual void DisableAlwaysUsedConditions() = 0;
  virtual void SetFilter(TPmParameters* AFilterData) = 0;
  virtual IPtr<IRc<TPmParameters>> CloneFilter() = 0;
  virtual String ClosestPossibleIDOnDescendingOrder(TPmParameter* ASortValue) = 0;
};

// Adds no methods; the separate IID lets an interface query tell a roll's paging from a plain one.
struct IPmRollPaging : IPmPaging {
  static constexpr TGUID IID = "{51FA4D79-B464-4C1B-A680-7F478CDED8BE}"_guid;
};

// Not an IPmPaging: it hands out a persist action for the given fields instead of pages. Set the
// conditions, filter and sort key before asking for the action.
struct IPmPsaPaging : IInterface {
  static constexpr TGUID IID = "{3EB66CD7-DAB8-4290-8BD2-B3F57C8AB32E}"_guid;
  virtual void SetConditions(TPmParameters* AConditions, bool AIgnoreMissingLink) = 0;
  virtual void SetFilter(TPmParameters* AFilterData) = 0;
  virtual void SetSortKey(const String& ASortFieldName, TNRLDatasetSorting AOrderSorting) = 0;
  virtual IPtr<IPmPersistAction> GetPersistAction(const IPtr<IPmListString>& AFields) = 0;
};
