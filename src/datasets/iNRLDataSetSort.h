// The sorting contracts of data sets and their sorters: callers hand a data set a crate of
// field names with directions; the data set passes it to the sorter that serves it.
#pragma once

#include "sys/system/Exceptions.h"
#include "sys/system/Interfaces.h"
#include "sys/system/Method.h"

enum TNRLDatasetSorting : uint8_t { dssAscending, dssDescending };

struct INRLFldSortProps : IInterface {
  static constexpr TGUID IID = "{2465A714-E4DB-43E3-BBEA-000CE213D839}"_guid;
  virtual String GetName() = 0;
  virtual TNRLDatasetSorting GetSortingType() = 0;
  virtual String GetTitle() = 0;
};

// An ordered list of sort fields; the first entry sorts first.
struct INRLFieldsSortCrate : IInterface {
  static constexpr TGUID IID = "{82F40685-E9C8-4905-9AC8-3397CD6FBAEA}"_guid;
  virtual Integer GetCount() = 0;
  virtual IPtr<INRLFldSortProps> GetItems(Integer AIndex) = 0;
  virtual void Add(const String& AName, TNRLDatasetSorting ASortingType, const String& ATitle) = 0;
};

struct INRLSort : IInterface {
  static constexpr TGUID IID = "{D4327D2D-A6E8-4A41-A6F1-2C93F2221031}"_guid;
  virtual bool SortData(const IPtr<INRLFieldsSortCrate>& ADataCrate) = 0;
  virtual bool SortByField(const String& AFieldName, TNRLDatasetSorting ASortingType) = 0;
  virtual bool CanSortField(const String& AFieldName) = 0;
  virtual Integer GetSortingItemsCount() = 0;
  virtual IPtr<INRLFldSortProps> GetSortingItems(Integer AIndex) = 0;
};

// The face a data set shows: it passes the calls to its sorter and keeps the after-sort event.
struct INRLDataSetSort : INRLSort {
  static constexpr TGUID IID = "{15039598-4A86-4E59-AA91-4A4A5565E771}"_guid;
  virtual TNotifyEvent GetOnAfterSort() = 0;
  virtual void SetOnAfterSort(const TNotifyEvent& Value) = 0;
};

// The sorter's own face.
struct INRLSorter : INRLSort {
  static constexpr TGUID IID = "{0D4E5B72-121A-430C-9FD6-09CCB096BDD1}"_guid;
  virtual void ActualizeSortingInfo() = 0;
};

PM_DECLARE_EXCEPTION(ENRLDataSetSorterException, Exception, u"")
