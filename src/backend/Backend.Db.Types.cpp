/*
 * Builds the data that the entity and action commands work with, and moves action data to and from
 * the wire. EntityQuery::Prepare turns dotted field paths into a tree of queries, which
 * Op::MakeLoadEntityOp follows to load linked entities; the loaded rows end up in TEntityValues. A
 * TActionItem carries the request for an action and a TActionResult its outcome, with the hold ID
 * for reading on. Both write their values without names, so reading must follow the order of
 * writing exactly.
 */
#include "backend/Backend.Db.Types.h"

#include <algorithm>

#include "backend/iObjectSpaces.h"
#include "runtime/iZOZGuids.h"
#include "sys/system/LocaleText.h"
#include "sys/system/Strings.h"

// --- Entity values ---

PM_CLASS_IMPL(TEntityQuery)
PM_CLASS_IMPL(TEntityValues)

TEntityValues::TEntityValues() : fObjIdIndex([] { return Integer(-1); }) {}

// The index function reads fBuffer through this when it is called, so the object must not move to
// another address. A missing buffer gives -1, which also keeps GetObjId from reading a null
// buffer.
TEntityValues::TEntityValues(IPtr<IRc<TPmRowBuffer>> buffer, TEntityProc afterLoad, TVec<TEntityValuesField> fields)
    : fBuffer(std::move(buffer)),
      fObjIdIndex([this] { return fBuffer ? fBuffer->Get()->Structure()->FindField(u"ID") : Integer(-1); }),
      fAfterLoad(std::move(afterLoad)),
      fFields(std::move(fields)) {}

String TEntityValues::GetObjId() {
  Integer index = GetObjIdIndex();
  // A row without an "ID" column has no object ID to give.
  if (index < 0) return String();
  return fBuffer->Get()->GetStrData(index);
}

IPtr<IEntityValues> TEntityValues::New(IPtr<IRc<TPmRowBuffer>> buffer, TEntityProc afterLoad,
                                       TVec<TEntityValuesField> fields) {
  return IPtr<IEntityValues>(::New<TEntityValues>(std::move(buffer), std::move(afterLoad), std::move(fields)));
}

// --- Entity queries ---

IPtr<IEntityQuery> EntityQuery::New(const TGUID& classId, const TGUID& persistClassId,
                                    std::initializer_list<TEntityQueryField> fields) {
  return New(classId, persistClassId, std::vector<TEntityQueryField>(fields));
}

IPtr<IEntityQuery> EntityQuery::New(const TGUID& classId, const TGUID& persistClassId,
                                    const std::vector<TEntityQueryField>& fields) {
  return IPtr<IEntityQuery>(::New<TEntityQuery>(classId, persistClassId, TVec<TEntityQueryField>::FromArray(fields)));
}

namespace {

// The text before the first "."; an empty path has none.
TMaybe<String> FirstSegment(const String& path) {
  // "Owner.City" gives "Owner". A path without a dot gives itself, because find returns npos and
  // substr then takes everything.
  if (path.empty()) return Maybe::None<String>();
  return Maybe::Some(path.substr(0, path.find(u'.')));
}

bool SameRun(const String& a, const String& b) {
  // Case is ignored, so "Owner.Name" and "OWNER.City" belong to the same run. An empty path
  // matches nothing, not even another empty one.
  TMaybe<String> x = FirstSegment(a), y = FirstSegment(b);
  return x.GetIsJust() && y.GetIsJust() && AnsiCompareText(x.fValue, y.fValue) == 0;
}

// The path without its first segment and the "." characters after it.
String SubPath(const String& path) {
  // "Owner.City" and "Owner..City" both give "City"; "Owner" and "Owner." both give an empty
  // string.
  size_t dot = path.find(u'.');
  if (dot == String::npos) return String();
  size_t start = path.find_first_not_of(u'.', dot);
  return start == String::npos ? String() : path.substr(start);
}

// Groups the paths by first segment and makes a subquery for each group that leads to a loadable
// link. Take "Name", "Owner.City.Code" and "Owner.Name": "Name" needs no subquery, and Owner gets
// one from "City.Code" and "Name". If City is a link too, it gets one from "Code", which has no
// fields.
IPtr<IEntityQuery> PrepareQuery(const IPtr<IPmObjectSpace>& objectSpace, const TGUID& classId,
                                std::vector<String> paths) {
  TGUID persistClassId = GetPersistCLSID(objectSpace, classId);
  IPtr<IPmBOFieldsStructure> structure;
  StructureManager::Read([&](const IPtr<IPmStructureManager>& manager) {
    manager->GetStructure(classId, IPmBOFieldsStructure::IID, structure.out());
  });
  // The loop below compares neighbours, so paths with the same first segment must stand together.
  // The vector is a copy, so the caller's order stays as it was.
  std::sort(paths.begin(), paths.end(), [](const String& a, const String& b) { return CompareStr(a, b) < 0; });

  std::vector<TEntityQueryField> fields;
  size_t i = 0;
  while (i < paths.size()) {
    size_t end = i + 1;
    while (end < paths.size() && SameRun(paths[end - 1], paths[end])) ++end;
    // A path without a dot asks for nothing beyond the entity's own row. "Owner" alone therefore
    // adds no subquery, while "Owner.Name" does.
    std::vector<String> run;
    for (size_t k = i; k < end; ++k)
      if (paths[k].find(u'.') != String::npos) run.push_back(paths[k]);
    // Advanced before the checks below; otherwise a continue would come back to the same run and
    // the loop would not end.
    i = end;
    // Without a structure no link is known: the run names nothing to load.
    if (run.empty() || !structure) continue;

    // The first path in the run gives the field its spelling for the whole run.
    String name = FirstSegment(run.front()).fValue;
    PPmBusinessFieldDescRecord desc = nullptr;
    if (!structure->FindDescByName(name, desc) || !desc) continue;
    // Both flags are required. A dotted path through another kind of field is passed over without
    // an error.
    if (!desc->Has(fkPersistent) || !desc->Has(fkObjectLink)) continue;
    TGUID linked = desc->CLSID;
    // The linked class decides whether it can be loaded by a query, and a dummy object is enough
    // to ask it.
    IPtr<IEntity> entity = AsIntf<IEntity>(objectSpace->GetDummyObject(linked));
    if (!entity->SupportsEntityQuery()) continue;
    std::vector<String> sub;
    for (const String& p : run) sub.push_back(SubPath(p));
    // The recursion ends because SubPath takes a segment off each path, until no path has a dot
    // left.
    fields.push_back(TEntityQueryField::Create(name, PrepareQuery(objectSpace, linked, std::move(sub))));
  }
  return EntityQuery::New(classId, persistClassId, fields);
}

}  // namespace

IPtr<IEntityQuery> EntityQuery::Prepare(const IPtr<IPmObjectSpace>& objectSpace, const TGUID& classId,
                                        const std::vector<String>& fields) {
  return PrepareQuery(objectSpace, classId, fields);
}

IPtr<IEntityQuery> EntityQuery::Prepare(const IPtr<IPmObjectSpace>& objectSpace, const TGUID& classId,
                                        const TVec<String>& fields) {
  return PrepareQuery(objectSpace, classId, std::vector<String>(fields.begin(), fields.end()));
}

// --- Action items ---

TActionItem TActionItem::Create(const TGUID& persistClassId, Integer code, bool triggeredByUser) {
  TActionItem item;
  item.PersistClassId = persistClassId;
  item.Code = code;
  item.TriggeredByUser = triggeredByUser;
  // BatchRows is not touched, so a new action counts as a single one until a batch method below
  // creates that buffer.
  item.Params = NewRc(new TPmInputRowBuffer);
  return item;
}

void TActionItem::WithParams(const std::function<void(TPmInputRowBuffer*)>& proc) {
  if (!Params) Params = NewRc(new TPmInputRowBuffer);
  proc(Params->Get());
}

void TActionItem::WithBatchRows(const std::function<void(TPmBatchRowsBuffer*)>& proc) {
  // Creating the buffer already makes the action a batch for TExecuteActionCmd, even if proc adds
  // no row.
  if (!BatchRows) BatchRows = NewRc(new TPmBatchRowsBuffer);
  proc(BatchRows->Get());
}

void TActionItem::AppendBatchRow(TPmParameters* data) {
  // The first row gives the batch its structure, and later rows are filled into that one. A buffer
  // already made by WithBatchRows gets no structure here, so its creator has to set it.
  if (!BatchRows) {
    BatchRows = NewRc(new TPmBatchRowsBuffer);
    BatchRows->Get()->CreateStructure(data);
  }
  BatchRows->Get()->NewRow();
  BatchRows->Get()->FillFromParameters(data);
}

bool TActionItem::HasAnyBatchRow() const { return BatchRows && BatchRows->Get()->RowCount() > 0; }

String TActionItem::Key(bool useObjId) const {
  // For a packed class G and code 12 the key is "G012" without an object ID and "G-112" with one.
  // With useObjId, ID "A1" gives "G-112A1"; without it, actions on different objects share a key.
  String key = ZOZGuid::Pack(PersistClassId) + (ObjId.GetIsJust() ? u"-1" : u"0") + IntToStr(Code);
  if (useObjId && !ObjId.fValue.empty()) key += ObjId.fValue;
  return key;
}

void TActionItem::Serialize(const IPtr<IPmTCPWriter>& writer) const {
  // TriggeredByUser is not written, so the receiver does not learn it. ObjId and BatchRows follow
  // a presence flag; Params has none and goes out as an empty row when null.
  writer->WriteGuid(PersistClassId);
  writer->WriteInteger(Code);
  if (Params) {
    Params->Get()->NetSaveS(writer);
  } else {
    TPmInputRowBuffer none;
    none.NetSaveS(writer);
  }
  writer->WriteBoolean(ObjId.GetIsJust());
  if (ObjId.GetIsJust()) writer->WriteString(ObjId.fValue);
  writer->WriteBoolean(static_cast<bool>(BatchRows));
  if (BatchRows) BatchRows->Get()->NetSaveS(writer);
  writer->WriteBoolean(CheckOneRowAffected);
  writer->WriteString(SQL);
  writer->WriteInteger(DataSizeLimit);
  writer->WriteBoolean(UnstableInputParameters);
}

void TActionItem::Deserialize(const IPtr<IPmTCPReader>& reader) {
  PersistClassId = reader->ReadGuid();
  Code = reader->ReadInteger();
  IPtr<IRc<TPmInputRowBuffer>> params = NewRc(new TPmInputRowBuffer);
  params->Get()->NetLoad(reader);
  Params = params;
  bool hasObjId = reader->ReadBoolean();
  // The flag keeps an empty ID apart from no ID, a difference that shows in Key.
  ObjId = hasObjId ? Maybe::Some(reader->ReadString()) : Maybe::None<String>();
  // Cleared first, so an item that is read into again does not keep its earlier batch.
  BatchRows = nullptr;
  if (reader->ReadBoolean()) {
    IPtr<IRc<TPmBatchRowsBuffer>> batch = NewRc(new TPmBatchRowsBuffer);
    batch->Get()->NetLoad(reader);
    BatchRows = batch;
  }
  CheckOneRowAffected = reader->ReadBoolean();
  SQL = reader->ReadString();
  DataSizeLimit = reader->ReadInteger();
  UnstableInputParameters = reader->ReadBoolean();
}

// --- Action results ---

TActionResult TActionResult::Create(const IPtr<IRc<TPmParamMultiRowsBuffer>>& rows, Integer rowsAffected,
                                    bool isSelect, Integer dataSizeLimit, const String& holdSQLCommandID) {
  // The braces follow the order of the struct's fields, where the hold ID comes before the size
  // limit, the reverse of the parameters.
  return TActionResult{rows, rowsAffected, isSelect, holdSQLCommandID, dataSizeLimit};
}

void TActionResult::Serialize(const IPtr<IPmTCPWriter>& writer) const {
  if (Rows) {
    Rows->Get()->NetSaveS(writer);
  } else {
    // An empty result travels with an empty rows buffer.
    TPmParamMultiRowsBuffer none;
    none.NetSaveS(writer);
  }
  writer->WriteInteger(RowsAffected);
  writer->WriteBoolean(IsSelect);
  writer->WriteString(HoldSQLCommandID);
  writer->WriteInteger(DataSizeLimit);
}

void TActionResult::Deserialize(const IPtr<IPmTCPReader>& reader) {
  // Rows is non-null after reading even if the sender had none, so look at the content and not at
  // the pointer.
  IPtr<IRc<TPmParamMultiRowsBuffer>> rows = NewRc(new TPmParamMultiRowsBuffer);
  rows->Get()->NetLoad(reader);
  Rows = rows;
  RowsAffected = reader->ReadInteger();
  IsSelect = reader->ReadBoolean();
  HoldSQLCommandID = reader->ReadString();
  DataSizeLimit = reader->ReadInteger();
}

Variant RowFieldToVariant(TPmCustomRowBuffer* buffer, Integer index) {
  // The column's declared type picks the getter. A type not listed here gives an empty Variant
  // instead of an error.
  switch (buffer->Structure()->Field(index).fDataType) {
    case dtString:
      return Variant(buffer->GetStrData(index));
    case dtInteger:
      return Variant(static_cast<int>(buffer->GetIntData(index)));
    case dtFloat:
      return Variant(buffer->GetFloatData(index));
    case dtVarBytes:
      return Variant::FromBytes(buffer->GetBlobBytes(index));
    case dtMemo:
      return Variant(buffer->GetMemoData(index));
    case dtInt64:
      return Variant(static_cast<long long>(buffer->GetInt64Data(index)));
    default:
      return Variant();
  }
}
