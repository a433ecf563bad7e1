// What the data sets declare for the controls and the evaluator: notifications, switchable
// links, bookmarks and the evaluator's field record.
#pragma once

#include <functional>
#include <vector>

#include "sys/data/DataSet.h"
#include "sys/system/Exceptions.h"

enum TPmDataSetNotifyEventType {
  neBeforeOpen, neAfterOpen, neBeforeClose, neAfterClose, neBeforeInsert, neAfterInsert, neBeforeEdit,
  neAfterEdit, neBeforePost, neAfterPost, neBeforeCancel, neAfterCancel, neBeforeDelete, neAfterDelete,
  neBeforeScroll, neAfterScroll
};

struct IPmDataSetNotifyEventHandler : IInterface {
  static constexpr TGUID IID = "{B61F2DB8-20B4-4E23-BC0B-03782F76CD5F}"_guid;
  virtual void Invoke(TDataSet* ADataSet) = 0;
};

struct IPmDataSetNotifyEventHandlers : IInterface {
  static constexpr TGUID IID = "{EC3F0AA1-457C-4DCC-8966-3556F43C1D98}"_guid;
  virtual void Invoke(TPmDataSetNotifyEventType AType, TDataSet* ADataSet) = 0;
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
  static void RegisterObject(TObject* AObject);
  static void UnregisterObject(TObject* AObject);
};

extern const Char* const rsBookmarkSize;
