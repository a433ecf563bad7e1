/*
 * Holds the state behind the profiler window: a methods list with its filter, sorting and selected
 * row, and the callers and children of that row. Rows are positions among the visible methods, so
 * each change of key, order or filter rebuilds the visible rows and finds the selection again by
 * hash. Selecting a row refreshes the two side lists. The free functions supply the columns and
 * button states, parse thread ids and write result files.
 */
#include "profiler/uProfilingViewModel.h"

#include "runtime/iZOZFiles.h"
#include "profiler/uWriteBufferedStream.h"
#include "runtime/uRegex.h"
#include "sys/system/FileSystem.h"
#include "sys/system/ScopeExit.h"
#include "sys/system/Streams.h"
#include "sys/system/Strings.h"

namespace {

// A column's position here is the number ProfilingCellText switches on, so the two must be
// reordered together.
const std::array<TPmProfilingColumn, kProfilingColumnCount> kColumns{{
    {u"method", 300, taLeftJustify, sfMethod},
    {u"w/children", 80, taRightJustify, sfWithChildren},
    {u"wo/children", 80, taRightJustify, sfWithoutChildren},
    {u"calls", 60, taRightJustify, sfNumberOfCalls},
    {u"min", 80, taRightJustify, sfMinCall},
    {u"max", 80, taRightJustify, sfMaxCall},
    {u"avg", 80, taRightJustify, sfAvgCall},
    {u"ThreadId", 80, taRightJustify, sfThread},
}};

}  // namespace

const std::array<TPmProfilingColumn, kProfilingColumnCount>& ProfilingColumns() { return kColumns; }

String ProfilingCellText(const IPtr<IPmMethodStatistics>& AMS, size_t AColumn) {
  switch (AColumn) {
    case 0: return AMS->GetDisplayMethod();
    case 1: return AMS->GetSpendTimeText();
    case 2: return AMS->GetSpendTimeWithoutChildrenText();
    case 3: return AMS->GetNumberOfCallsText();
    case 4: return AMS->GetMinCallText();
    case 5: return AMS->GetMaxCallText();
    case 6: return AMS->GetAvgCallText();
    case 7: return UIntToStr(AMS->GetMethodCallData()->GetThreadID());
    default: return String();
  }
}

TPmProfilingViewModel::TPmProfilingViewModel() {
  for (auto& list : Widths)
    for (size_t c = 0; c < kProfilingColumnCount; ++c) list[c] = kColumns[c].Width;
}

void TPmProfilingViewModel::SetMethodsList(const IPtr<IPmMethodsList>& AList) {
  fMethodsList = AList;
  // The old row number means nothing in the new list. Without a selection to carry over,
  // ApplyFilter picks row 0, or none if no row is visible.
  fSelectedRow = -1;
  if (fMethodsList) {
    if (fMethodsList->GetKeys()->GetCount() > 0) fMethodsList->SetSelectKeys(0);
    fMethodsList->SetSortField(sfWithChildren);
  }
  ApplyFilter();
}

// The filter text stays, so it also applies to the next list that is set.
void TPmProfilingViewModel::DisposeData() {
  fChildren = nullptr;
  fCallers = nullptr;
  fMethodsList = nullptr;
  fVisible.reset();
  fSelectedRow = -1;
}

std::vector<std::pair<String, Integer>> TPmProfilingViewModel::Keys() const {
  std::vector<std::pair<String, Integer>> result;
  if (!fMethodsList) return result;
  IPtr<IPmStrings<Integer>> keys = fMethodsList->GetKeys();
  for (Integer i = 0; i < keys->GetCount(); ++i) result.emplace_back(keys->GetString(i), keys->GetDataValue(i));
  return result;
}

Integer TPmProfilingViewModel::SelectedKey() const { return fMethodsList ? fMethodsList->GetSelectKeys() : -1; }

void TPmProfilingViewModel::SelectKey(Integer AKeyIndex) {
  if (!fMethodsList) return;
  fMethodsList->SetSelectKeys(AKeyIndex);
  // The visible indexes were made for the previous key's entries and have to be matched anew.
  ApplyFilter();
}

// Reports a bad expression once, not at every keystroke: "(" returns the error, "(a" returns
// nothing, and "(a)" is valid and arms the message again.
String TPmProfilingViewModel::SetFilterText(const String& AText) {
  fFilterText = AText;
  ApplyFilter();
  if (fFilterValid) {
    fErrorShown = false;
    return String();
  }
  if (fErrorShown) return String();
  fErrorShown = true;
  return fFilterError;
}

void TPmProfilingViewModel::ApplyFilter() {
  // Taken before fVisible is cleared, because the selected row counts within the old filter.
  const IPtr<IPmMethodStatistics> selected = Selected();
  fVisible.reset();
  fFilterValid = true;
  if (fMethodsList && !fFilterText.empty()) {
    try {
      TPmRegEx regex;
      regex.SetRegEx(fFilterText);
      regex.SetOptions(TPmRegEx::Opt(TPmRegEx::preCaseLess));
      regex.Study();
      std::vector<Integer> visible;
      const Integer count = fMethodsList->GetCount();
      for (Integer i = 0; i < count; ++i) {
        regex.SetSubject(fMethodsList->GetItem(i)->GetDisplayMethod());
        if (regex.Match()) visible.push_back(i);
      }
      fVisible = std::move(visible);
    } catch (const Exception& e) {
      // Every row stays until the text parses again.
      fFilterValid = false;
      fFilterError = e.Message();
      fVisible.reset();
    }
  }
  Integer row = selected ? RowOfHash(plkMethods, selected->GetHash()) : -1;
  // A selected method that the filter now hides gives way to the first visible row.
  if (row < 0 && RowCount(plkMethods) > 0) row = 0;
  SelectRow(row);
}

Integer TPmProfilingViewModel::RowCount(TPmProfilingListKind AKind) const {
  // An unset fVisible means no filter and the whole list; a set but empty one means that nothing
  // matched, so 0 rows.
  if (AKind == plkMethods && fVisible) return static_cast<Integer>(fVisible->size());
  IPtr<IPmMethodsList> list = List(AKind);
  return list ? list->GetCount() : 0;
}

// A row outside the list gives null. With fVisible holding 2, 5 and 9, row 1 of the methods is
// item 5 of the list; the other two lists are never filtered.
IPtr<IPmMethodStatistics> TPmProfilingViewModel::Row(TPmProfilingListKind AKind, Integer ARow) const {
  if (ARow < 0 || ARow >= RowCount(AKind)) return nullptr;
  if (AKind == plkMethods && fVisible) return fMethodsList->GetItem((*fVisible)[static_cast<size_t>(ARow)]);
  return List(AKind)->GetItem(ARow);
}

Integer TPmProfilingViewModel::RowOfHash(TPmProfilingListKind AKind, Cardinal AHash) const {
  const Integer count = RowCount(AKind);
  for (Integer i = 0; i < count; ++i)
    if (Row(AKind, i)->GetHash() == AHash) return i;
  return -1;
}

IPtr<IPmMethodsList> TPmProfilingViewModel::List(TPmProfilingListKind AKind) const {
  switch (AKind) {
    case plkCallers: return fCallers;
    case plkMethods: return fMethodsList;
    default: return fChildren;
  }
}

void TPmProfilingViewModel::SelectRow(Integer ARow) {
  // Anything out of range becomes -1, which also empties the callers and children.
  fSelectedRow = ARow >= 0 && ARow < RowCount(plkMethods) ? ARow : -1;
  RefreshSelectionLists();
}

// A side list that is switched off is null and so has no rows; its contents are fetched only when
// it is shown.
void TPmProfilingViewModel::RefreshSelectionLists() {
  const IPtr<IPmMethodStatistics> selected = Selected();
  fChildren = selected && fShowChildren ? selected->GetChildrenCalls() : nullptr;
  fCallers = selected && fShowCallers ? selected->GetCallers() : nullptr;
}

void TPmProfilingViewModel::SetShowCallers(bool AValue) {
  fShowCallers = AValue;
  RefreshSelectionLists();
}

void TPmProfilingViewModel::SetShowChildren(bool AValue) {
  fShowChildren = AValue;
  RefreshSelectionLists();
}

// Returns the row where the selected method stands after sorting, or -1. Its entry is fetched
// first, because the same row number means another method once the order changes.
Integer TPmProfilingViewModel::SortBy(TPmProfilingListKind AKind, TPmSortField AField, Integer ASelectedRow) {
  IPtr<IPmMethodsList> list = List(AKind);
  if (!list) return -1;
  const IPtr<IPmMethodStatistics> before = Row(AKind, ASelectedRow);
  list->SetSortField(AField);
  // fVisible holds indexes in the old order. The row ApplyFilter selects is replaced below by the
  // one found from the earlier hash.
  if (AKind == plkMethods) ApplyFilter();
  Integer row = before ? RowOfHash(AKind, before->GetHash()) : (RowCount(AKind) > 0 ? 0 : -1);
  if (AKind == plkMethods) SelectRow(row);
  return row;
}

// The other model's key is selected only if this list has it too. The filter text is not taken
// over, and the widths are copied even when either list is missing.
void TPmProfilingViewModel::TakeOver(const TPmProfilingViewModel& AFrom) {
  if (fMethodsList && AFrom.fMethodsList) {
    const Integer key = AFrom.fMethodsList->GetSelectKeys();
    for (const auto& [text, index] : Keys())
      if (index == key) fMethodsList->SetSelectKeys(index);
    fMethodsList->SetSort(AFrom.fMethodsList->GetSort());
    ApplyFilter();
  }
  Widths = AFrom.Widths;
}

// Exports the rows as shown, filtered and in their current order. Every cell, the last one
// included, is followed by a tab, and quotes inside a method name are doubled.
String TPmProfilingViewModel::TableText(TPmProfilingListKind AKind) const {
  String text;
  for (const TPmProfilingColumn& column : kColumns) text += AnsiQuotedStr(column.Caption, u'"') + u"\t";
  text += u"\r\n";
  const Integer count = RowCount(AKind);
  for (Integer r = 0; r < count; ++r) {
    const IPtr<IPmMethodStatistics> row = Row(AKind, r);
    text += AnsiQuotedStr(ProfilingCellText(row, 0), u'"') + u"\t";
    for (size_t c = 1; c < kProfilingColumnCount; ++c) text += ProfilingCellText(row, c) + u"\t";
    text += u"\r\n";
  }
  return text;
}

// The values are positional and must match the order of the struct's fields. While recording they
// are false, true, true, false, AResultsShown, false.
TPmProfilingActionsState ProfilingActionsState(bool ARecording, bool AFirstStop, bool AResultsShown) {
  return {!ARecording, ARecording, ARecording, !ARecording && AFirstStop, AResultsShown, !ARecording};
}

std::vector<Cardinal> ProfilingThreadIds(const std::vector<String>& ALines) {
  std::vector<Cardinal> ids;
  for (const String& line : ALines) {
    // Parsed as 64 bits so that ids above 2147483647 fit, then cut to the low 32: "-1" becomes
    // 4294967295. Text that is not a number becomes 0 and is dropped.
    const auto id = static_cast<Cardinal>(static_cast<UInt64>(StrToInt64Def(line, 0)) & 0xFFFFFFFFu);
    if (id != 0) ids.push_back(id);
  }
  return ids;
}

// Writes to a temporary file and renames it at the end, so a failed write leaves an existing
// AFileName untouched.
void ProfilingWriteFile(const String& AFileName, const std::function<void(TStream*)>& AWrite) {
  // Built on the full target name, so it lies in the same directory and the rename need not cross
  // file systems.
  const String temp = AFileName + u"." + ZOZTempFunc::NewTempFileName();
  TScopeExit onFailure([&] { DeleteFile(temp); });
  {
    // The inner block closes the file before it is renamed or, after a failure, deleted. Mode 0600
    // lets only the owner read and write it.
    TOwned<TNRLWriteBufferedStream> buffered = NewOwned<TNRLWriteBufferedStream>(New<TFileStream>(temp, fmCreate, 0600));
    AWrite(buffered.get());
    // Here, so that a failing last write is raised.
    buffered->Flush();
  }
  if (!RenameFile(temp, AFileName)) RaiseLastOSError(GetLastOSError());
  onFailure.Dismiss();
}

// Writes UTF-16LE with its byte order mark. The bytes are split by hand, low byte first, whatever
// the machine's order: U+010D becomes 0D 01.
void ProfilingSaveTable(const String& AFileName, const String& ATable) {
  ProfilingWriteFile(AFileName, [&](TStream* AStream) {
    const Byte bom[2] = {0xFF, 0xFE};
    AStream->WriteBuffer(bom, 2);
    std::vector<Byte> bytes;
    bytes.reserve(ATable.size() * 2);
    for (Char c : ATable) {
      bytes.push_back(static_cast<Byte>(c & 0xFF));
      bytes.push_back(static_cast<Byte>(c >> 8));
    }
    if (!bytes.empty()) AStream->WriteBuffer(bytes.data(), static_cast<Int64>(bytes.size()));
  });
}
