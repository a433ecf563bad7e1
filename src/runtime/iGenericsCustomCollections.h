// The platform's generic collections for the element types it uses most, each under an
// interface of its own.
#pragma once

#include "runtime/iGenericsCollections.h"
#include "sys/vcl/ctl/Controls.h"

struct IPmIntegerStrings : IPmStrings<Integer> {
  static constexpr TGUID IID = "{A4410F6A-01EC-4C3D-A7ED-E9815F1BD514}"_guid;
  // Sorts the items by their data values, ascending (not stable).
  virtual void SortDataValues() = 0;
};

// Plain references: the list neither keeps a control alive nor frees it.
struct IPmControlList : IPmList<TControl*> {
  static constexpr TGUID IID = "{CA8682CA-6B14-4BC9-96BA-DEAB1FF1ABBB}"_guid;
};

// Stores handlers only; calling them is the user's business.
struct IPmNotifyEventList : IPmList<TNotifyEvent> {
  static constexpr TGUID IID = "{42EFFBD8-B324-4BDC-9422-C7AD9D37C8A1}"_guid;
};

struct IPmInterfaceStrings : IPmStrings<IPtr<IInterface>> {
  static constexpr TGUID IID = "{6F90C4C6-926A-418F-B0E0-DE61E6D1E8B3}"_guid;
};

// Bookmarks of a data set, equal when they hold the same bytes.
struct IPmBookmarkList : IPmList<TBytes> {
  static constexpr TGUID IID = "{C0778C61-5398-4FF4-AFF8-3468AB8ED72C}"_guid;
};
