/*
 * Serves rows kept in memory, each a parameter tree, through the data set's record and cursor
 * hooks. fCurrent is the cursor they share: -1 stands before the first row and RowCount() after
 * the last. GetRecord moves it and stores the row index as the bookmark, from which
 * InternalGotoBookmark restores it and RecNo counts. Columns have to be added before rows, since
 * NewRow builds a row from the columns known at that moment. The rows are raw pointers that the
 * data set owns and frees itself.
 */
#include "datasets/support/RowsDataSet.h"

#include <algorithm>
#include <cstring>

PM_CLASS_IMPL(TRowsDataSet)

TRowsDataSet::TRowsDataSet(TComponent* AOwner) : TPmCustomDataSet(AOwner) {}

void TRowsDataSet::BeforeDestruction() {
  inherited::BeforeDestruction();
  for (TPmParameters* row : fRows) FreeObj(row);
  fRows.clear();
}

void TRowsDataSet::AddColumn(const String& AName, TFieldType AType, Integer ASize) {
  fColumns.push_back({AName, AType, ASize});
}

TPmParameters* TRowsDataSet::NewRow() const {
  TPmParameters* row = New<TPmParameters>();
  for (const TColumn& c : fColumns)
    if (TPmParameter* p = NewParameterForField(c.Type, c.Name)) row->Add(p);
  return row;
}

TPmParameters* TRowsDataSet::AddRow() {
  fRows.push_back(NewRow());
  return fRows.back();
}

void TRowsDataSet::RemoveRow(Integer AIndex) {
  FreeObj(fRows.at(static_cast<size_t>(AIndex)));
  fRows.erase(fRows.begin() + AIndex);
  // With the cursor on 3, taking row 1 away makes it 2, still the same row; taking row 3 itself
  // leaves 3, now the row that followed.
  if (fCurrent > AIndex) --fCurrent;
}

// Counts from the bookmark in the active buffer, because fCurrent may stand on another row after
// other buffers were filled. Index 0 gives 1; no active record gives -1.
Integer TRowsDataSet::RecNo() {
  TRecBuf buffer;
  if (!GetActiveRecordBuffer(buffer)) return -1;
  Integer row;
  std::memcpy(&row, buffer + BookmarkOfs(), 4);
  return row + 1;
}

TPmParameters* TRowsDataSet::GetRowParameters() {
  return fCurrent >= 0 && fCurrent < RowCount() ? fRows[static_cast<size_t>(fCurrent)] : nullptr;
}

TGetResult TRowsDataSet::GetRecord(TRecBuf Buffer, TGetMode Mode, bool DoCheck) {
  for (;;) {
    switch (Mode) {
      case gmNext:
        // The ends park the cursor just outside the rows, so turning back lands on an end row:
        // with 3 rows, gmNext from 2 parks at 3 and gmPrior then gives 2. A row that FetchRecord
        // turns down makes the loop step once more.
        if (fCurrent >= RowCount() - 1) {
          fCurrent = RowCount();
          return grEOF;
        }
        ++fCurrent;
        break;
      case gmPrior:
        if (fCurrent <= 0) {
          fCurrent = -1;
          return grBOF;
        }
        --fCurrent;
        break;
      case gmCurrent:
        if (fCurrent < 0 || fCurrent >= RowCount()) return grError;
        break;
    }
    // The row number in the first four bytes of a bookmark of any size.
    if (FetchRecord(fRows[static_cast<size_t>(fCurrent)], Buffer, &fCurrent, 4, Mode != gmCurrent)) return grOK;
  }
}

void TRowsDataSet::InternalInitFieldDefs() {
  FieldDefs()->Clear();
  for (const TColumn& c : fColumns) FieldDefs()->Add(c.Name, c.Type, c.Size);
}

void TRowsDataSet::InternalOpen() {
  LogOperation(llEnter, u"InternalOpen", String());
  Note(u"InternalOpen");
  InternalInitFieldDefs();
  if (DefaultFields()) CreateFields();
  BindFields(true);
  SetBookmarkSize(fBookmarkBytes);
  UpdateRecordLayout(true);
  fCurrent = -1;
  fOpen = true;
  LogOperation(llLeave, u"InternalOpen", String());
}

void TRowsDataSet::InternalClose() {
  LogOperation(llEnter, u"InternalClose", String());
  Note(u"InternalClose");
  // Cleared first, so IsCursorOpen already answers false while the fields are unbound.
  fOpen = false;
  BindFields(false);
  UpdateRecordLayout(false);
  inherited::InternalClose();
  LogOperation(llLeave, u"InternalClose", String());
}

void TRowsDataSet::InternalGotoBookmark(void* Bookmark) { std::memcpy(&fCurrent, Bookmark, 4); }

void TRowsDataSet::InternalPost() {
  Note(u"InternalPost");
  if (State() == dsInsert) {
    TPmParameters* row = NewRow();
    BufferToParameters(row, ActiveBuffer(), true);
    // An appended record goes to the end; otherwise the new row takes the cursor's index. With the
    // cursor on 1 of 3 rows it becomes row 1 and the old row 1 moves to 2.
    Integer at = GetBookmarkFlag(ActiveBuffer()) == bfEOF || fCurrent < 0 ? RowCount() : fCurrent;
    fRows.insert(fRows.begin() + at, row);
    fCurrent = at;
  } else {
    BufferToParameters(fRows.at(static_cast<size_t>(fCurrent)), ActiveBuffer(), true);
  }
}

void TRowsDataSet::InternalAddRecord(TRecBuf Buffer, bool Append) {
  TPmParameters* row = NewRow();
  BufferToParameters(row, Buffer, true);
  fRows.insert(Append || fCurrent < 0 ? fRows.end() : fRows.begin() + fCurrent, row);
}

void TRowsDataSet::InternalCancel() { Note(u"InternalCancel"); }
void TRowsDataSet::InternalEdit() { Note(u"InternalEdit"); }
void TRowsDataSet::InternalInsert() { Note(u"InternalInsert"); }

void TRowsDataSet::InternalDelete() {
  Note(u"InternalDelete");
  FreeObj(fRows.at(static_cast<size_t>(fCurrent)));
  // The cursor keeps its number, which now names the following row, or equals RowCount() when the
  // last row went.
  fRows.erase(fRows.begin() + fCurrent);
}

void TRowsDataSet::DoBeforeCancel() {
  Note(u"BeforeCancel");
  inherited::DoBeforeCancel();
}
void TRowsDataSet::DoAfterCancel() {
  Note(u"AfterCancel");
  inherited::DoAfterCancel();
}
void TRowsDataSet::DoBeforeClose() {
  Note(u"BeforeClose");
  inherited::DoBeforeClose();
}
void TRowsDataSet::DoAfterClose() {
  Note(u"AfterClose");
  inherited::DoAfterClose();
}
void TRowsDataSet::DoBeforePost() {
  Note(u"BeforePost");
  inherited::DoBeforePost();
}
void TRowsDataSet::DoAfterPost() {
  Note(u"AfterPost");
  inherited::DoAfterPost();
}
