// What the data sets declare for the controls and the evaluator: notifications, switchable
// links, bookmarks and the evaluator's field record.
#pragma once

#include <functional>
#include <vector>

#include "controls/iEventHandlers.h"
#include "sys/data/DataSet.h"
#include "sys/system/Exceptions.h"

enum TPmDataSetNotifyEventType : uint8_t {
  neBeforeOpen, neAfterOpen, neBeforeClose, neAfterClose, neBeforeInsert, neAfterInsert, neBeforeEdit,
  neAfterEdit, neBeforePost, neAfterPost, neBeforeCancel, neAfterCancel, neBeforeDelete, neAfterDelete,
  neBeforeScroll, neAfterScroll
};

struct IPmDataSetNotifyEventHandler : IPmEventHandler<TPmDataSetNotifyEventType> {
  static constexpr TGUID IID = "{B61F2DB8-20B4-4E23-BC0B-03782F76CD5F}"_guid;
  virtual void Invoke(TDataSet* ADataSet) = 0;
};

struct IPmDataSetNotifyEventHandlers : IPmEventHandlers<TPmDataSetNotifyEventType> {
  static constexpr TGUID IID = "{EC3F0AA1-457C-4DCC-8966-3556F43C1D98}"_guid;
  virtual void Invoke(TPmDataSetNotifyEventType AType, TDataSet* ADataSet) = 0;
};

// The registration side of a data set's notify points.
struct IPmDatasetEvents : IInterface {
  static constexpr TGUID IID = "{FB9A2F37-0965-4302-968D-9EDCE2C27496}"_guid;
  virtual void AddEvent(IPmDataSetNotifyEventHandler* AEvent) = 0;
  virtual void RemoveEvent(IPmDataSetNotifyEventHandler* AEvent) = 0;
};

// CRC-32 of the active record buffer.
struct IPmDatasetHashOfActiveBuffer : IInterface {
  static constexpr TGUID IID = "{CF711C5A-A8A5-4238-92B9-AF398D86A7E1}"_guid;
  virtual Cardinal GetHashOfActiveBuffer() = 0;
};

// CRC-32 of the current object's field values.
struct IPmDatasetHashOfCurrentObject : IInterface {
  static constexpr TGUID IID = "{4872BE47-7C00-472F-9E57-397533E80BAB}"_guid;
  virtual Cardinal GetHashOfCurrentObject() = 0;
};

struct IPmDatasetFields : IInterface {
  static constexpr TGUID IID = "{CCE68886-F694-4AF6-BDD2-4C0CF7093381}"_guid;
  virtual bool GetHasUnicodeData(const String& AFieldName) = 0;
};

struct TFieldToEvaluatorData;

// Field values of the current record for the expression evaluator.
struct IPmDataSetToEvaluator : IInterface {
  static constexpr TGUID IID = "{BEBF2688-BA69-4B4D-86DF-A0BEFAFC2970}"_guid;
  virtual TFieldToEvaluatorData GetFieldData(const String& FieldName) = 0;
  virtual String GetFieldDisplayText(const String& FieldName) = 0;
};

// A link that can stop passing the data set's events to its control, and replay the
// current record when it resumes. The link does not count references: its control frees it.
struct IPmDataSetDataLink : IInterface {
  static constexpr TGUID IID = "{B041F830-D1D1-4302-B4F7-E83381D577ED}"_guid;
  virtual bool GetEnabled() = 0;
  virtual void SetEnabled(bool Value) = 0;
};

// A field's value for the expression evaluator.
struct TFieldToEvaluatorData {
  TFieldType DataType = ftUnknown;
  Int64 DataInt = 0;
  double DataDouble = 0;
  String DataString;
  bool DataBoolean = false;

  void Clear() { *this = TFieldToEvaluatorData(); }
  // Types the evaluator does not know leave only ftUnknown.
  static TFieldToEvaluatorData Create(TField* AField);
};

PM_DECLARE_EXCEPTION(EPmDataSetException, Exception, u"")

using TPmBookmarkComparison = std::function<Integer(const TBookmark&, const TBookmark&)>;

class TPmBookmarks : public std::vector<TBookmark> {
 public:
  using std::vector<TBookmark>::vector;
  void Sort(const TPmBookmarkComparison& AComparison);
};

// The bookmarks of object data sets hold an 8-byte handle of the row object. Handles are
// checked against the live rows, so that a foreign or stale bookmark never yields a
// dangling object.
class CFxBookmark {
 public:
  CFxBookmark() = delete;
  // Raises EPmDataSetException for a bookmark of another size or an unknown handle.
  static TObject* BookmarkToObject(const TBookmark& AInput);
  // The bookmark of a row object, which must be registered until it goes.
  static TBookmark ObjectToBookmark(TObject* AObject);
  // The object's handle (the one it already has when registered twice).
  static uint64_t RegisterObject(TObject* AObject);
  static void UnregisterObject(TObject* AObject);
};

extern const Char* const rsBookmarkSize;
