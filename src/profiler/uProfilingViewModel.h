// What the profiler window shows, apart from its widgets: the columns of the result lists,
// one page's methods list with its thread key, filter, sort and selection, the callers and
// children of the selected method, the text of a table, the enabling of the window's actions
// and the thread ids of the threads memo. The window's forms only mirror this state.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "profiler/iProfilerOutput.h"
#include "sys/system/Types.h"

class TStream;

struct TPmProfilingColumn {
  const char16_t* Caption;
  Integer Width;
  TAlignment Alignment;
  TPmSortField Tag;
};

inline constexpr size_t kProfilingColumnCount = 8;
const std::array<TPmProfilingColumn, kProfilingColumnCount>& ProfilingColumns();
// A cell of a result row: the statistics' texts, the thread id in decimal.
String ProfilingCellText(const IPtr<IPmMethodStatistics>& AMS, size_t AColumn);

// The three lists of a viewer, in the order their widths are kept.
enum TPmProfilingListKind { plkCallers = 0, plkMethods = 1, plkChildren = 2 };
inline constexpr size_t kProfilingListCount = 3;

class TPmProfilingViewModel {
 public:
  using TWidths = std::array<std::array<Integer, kProfilingColumnCount>, kProfilingListCount>;
  TPmProfilingViewModel();

  // Shows a list (nil: nothing): its first key, sorted by the longest total first.
  void SetMethodsList(const IPtr<IPmMethodsList>& AList);
  const IPtr<IPmMethodsList>& MethodsList() const { return fMethodsList; }
  // Releases the lists shown.
  void DisposeData();

  // The list's keys ("All thread" first) with their indexes; none without a list.
  std::vector<std::pair<String, Integer>> Keys() const;
  // The list's selected key index; -1 without a list.
  Integer SelectedKey() const;
  void SelectKey(Integer AKeyIndex);

  const String& FilterText() const { return fFilterText; }
  // Applies a filter text (case-insensitive regular expression over display names). An invalid
  // expression shows every row; its error is returned once, until a text parses again.
  String SetFilterText(const String& AText);
  bool FilterValid() const { return fFilterValid; }

  Integer RowCount(TPmProfilingListKind AKind) const;
  // Nil outside the rows.
  IPtr<IPmMethodStatistics> Row(TPmProfilingListKind AKind, Integer ARow) const;
  // The row of the method with the hash; -1 when it is not shown.
  Integer RowOfHash(TPmProfilingListKind AKind, Cardinal AHash) const;
  IPtr<IPmMethodsList> List(TPmProfilingListKind AKind) const;

  // The selected row of the methods list (-1 none); selecting fills the callers and children.
  Integer SelectedRow() const { return fSelectedRow; }
  IPtr<IPmMethodStatistics> Selected() const { return Row(plkMethods, fSelectedRow); }
  void SelectRow(Integer ARow);
  bool ShowCallers() const { return fShowCallers; }
  bool ShowChildren() const { return fShowChildren; }
  void SetShowCallers(bool AValue);
  void SetShowChildren(bool AValue);

  // Sorts a list by a column's field (the same again reverses it). Returns the row of the
  // method selected before (ASelectedRow in that list; with none, the first entry after the
  // sort), or -1; for the methods list it becomes the selection.
  Integer SortBy(TPmProfilingListKind AKind, TPmSortField AField, Integer ASelectedRow);

  // Takes over another page's thread key, sort and column widths.
  void TakeOver(const TPmProfilingViewModel& AFrom);
  TWidths Widths;

  // The table of a list: quoted captions, then every row shown, each cell followed by a tab,
  // each line ended by CR LF.
  String TableText(TPmProfilingListKind AKind) const;

 private:
  void ApplyFilter();
  void RefreshSelectionLists();

  IPtr<IPmMethodsList> fMethodsList, fCallers, fChildren;
  std::optional<std::vector<Integer>> fVisible;
  String fFilterText, fFilterError;
  bool fFilterValid = true, fErrorShown = false;
  Integer fSelectedRow = -1;
  bool fShowCallers = false, fShowChildren = false;
};

// Which of the window's actions are enabled. Stop and Pause only while recording; what a Pause
// left unshown comes through Show statistics, once recording has been stopped.
struct TPmProfilingActionsState {
  bool Start, Stop, Pause, ShowStatistics, Save, ProfileThreads;
};
TPmProfilingActionsState ProfilingActionsState(bool ARecording, bool AFirstStop, bool AResultsShown);

// The thread ids of the threads memo: each line as a number (0 when it is none), its low 32
// bits, zeros left out.
std::vector<Cardinal> ProfilingThreadIds(const std::vector<String>& ALines);

// Writes a file, buffered, through a temporary one beside it (mode 0600) renamed over the
// target once complete, so a failure leaves an existing file as it was.
void ProfilingWriteFile(const String& AFileName, const std::function<void(TStream*)>& AWrite);
// The table as a file: FF FE and the text in UTF-16LE.
void ProfilingSaveTable(const String& AFileName, const String& ATable);
