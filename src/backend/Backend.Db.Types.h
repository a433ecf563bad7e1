// What the entity and action requests carry: entity queries (which object links of a
// business class to load along with the entity), entity values (what such a load gives
// back), action items and action results with their wire forms.
#pragma once

#include <functional>
#include <vector>

#include "backend/Backend.Rc.h"
#include "backend/Backend.Types.h"
struct IPmObjectSpace;
#include "backend/uData.h"

struct IEntity;
// A procedure to run on an entity after its load.
using TEntityProc = std::function<void(const IPtr<IEntity>&)>;

// A row buffer held by a counted holder; row buffers are plain objects, deleted.
template <class T>
IPtr<IRc<T>> NewRc(T* obj) {
  return TRc<T>::New(obj, [](T* p) { delete p; });
}

// Implemented by the business objects.
struct IEntity : IInterface {
  static constexpr TGUID IID = "{77D6294B-5A47-40BF-AAC7-BEB766473104}"_guid;
  virtual void Reserved1() = 0;
  // The class's extra operations for the load of that object ID text.
  virtual TVec<TOp<TEntityProc>> AfterLoadOps(const String& objId) = 0;
  // True when a link to this class may be loaded as a nested entity query.
  virtual bool SupportsEntityQuery() = 0;
};

struct IEntityQuery;
struct TEntityQueryField {
  String fName;
  IPtr<IEntityQuery> fQuery;
  static TEntityQueryField Create(const String& name, const IPtr<IEntityQuery>& query) { return {name, query}; }
};

struct IEntityQuery : IInterface {
  static constexpr TGUID IID = "{815A4A3F-8A7C-45D6-A057-D16557E03F8B}"_guid;
  virtual TGUID GetClassId() = 0;
  virtual TGUID GetPersistClassId() = 0;
  virtual TVec<TEntityQueryField> GetFields() = 0;
};

struct IEntityValues;
struct TEntityValuesField {
  String fName;
  TMaybe<IPtr<IEntityValues>> fValues;  // none when the linked entity does not exist
  static TEntityValuesField Create(const String& name, const TMaybe<IPtr<IEntityValues>>& values) {
    return {name, values};
  }
};

struct IEntityValues : IInterface {
  static constexpr TGUID IID = "{AB243BFB-8FD5-490F-9EE4-277AE93DC7A1}"_guid;
  virtual IPtr<IRc<TPmRowBuffer>> GetBuffer() = 0;
  virtual Integer GetObjIdIndex() = 0;
  virtual String GetObjId() = 0;
  virtual TEntityProc GetAfterLoad() = 0;
  virtual TVec<TEntityValuesField> GetFields() = 0;
};

class TEntityQuery : public TImplements<TInterfacedObject, IEntityQuery> {
  PM_CLASS(TEntityQuery, TImplements<TInterfacedObject, IEntityQuery>)
 public:
  TEntityQuery() = default;
  TEntityQuery(const TGUID& classId, const TGUID& persistClassId, TVec<TEntityQueryField> fields)
      : fClassId(classId), fPersistClassId(persistClassId), fFields(std::move(fields)) {}
  TGUID GetClassId() override { return fClassId; }
  TGUID GetPersistClassId() override { return fPersistClassId; }
  TVec<TEntityQueryField> GetFields() override { return fFields; }

 private:
  TGUID fClassId{};
  TGUID fPersistClassId{};
  TVec<TEntityQueryField> fFields;
};

class TEntityValues : public TImplements<TInterfacedObject, IEntityValues> {
  PM_CLASS(TEntityValues, TImplements<TInterfacedObject, IEntityValues>)
 public:
  TEntityValues();
  TEntityValues(IPtr<IRc<TPmRowBuffer>> buffer, TEntityProc afterLoad, TVec<TEntityValuesField> fields);
  IPtr<IRc<TPmRowBuffer>> GetBuffer() override { return fBuffer; }
  // The "ID" column, found on the first read and kept.
  Integer GetObjIdIndex() override { return fObjIdIndex.GetValue(); }
  String GetObjId() override;
  TEntityProc GetAfterLoad() override { return fAfterLoad; }
  TVec<TEntityValuesField> GetFields() override { return fFields; }
  void SetAfterLoad(TEntityProc value) { fAfterLoad = std::move(value); }
  void SetFields(TVec<TEntityValuesField> value) { fFields = std::move(value); }
  static IPtr<IEntityValues> New(IPtr<IRc<TPmRowBuffer>> buffer, TEntityProc afterLoad,
                                 TVec<TEntityValuesField> fields);

 private:
  IPtr<IRc<TPmRowBuffer>> fBuffer;
  TThunk<Integer> fObjIdIndex;
  TEntityProc fAfterLoad;
  TVec<TEntityValuesField> fFields;
};

class EntityQuery {
 public:
  EntityQuery() = delete;
  static IPtr<IEntityQuery> New(const TGUID& classId, const TGUID& persistClassId,
                                std::initializer_list<TEntityQueryField> fields);
  static IPtr<IEntityQuery> New(const TGUID& classId, const TGUID& persistClassId,
                                const std::vector<TEntityQueryField>& fields);
  static TEntityQueryField NewField(const String& name, const IPtr<IEntityQuery>& query) {
    return TEntityQueryField::Create(name, query);
  }
  // The query of the object links named by dotted field paths ("Firm_ID.Name"): each
  // persistent object link whose class takes entity queries, recursively.
  static IPtr<IEntityQuery> Prepare(const IPtr<IPmObjectSpace>& objectSpace, const TGUID& classId,
                                    const std::vector<String>& fields);
  static IPtr<IEntityQuery> Prepare(const IPtr<IPmObjectSpace>& objectSpace, const TGUID& classId,
                                    const TVec<String>& fields);
};

// A request to run one numbered SQL action of a persistent class.
struct TActionItem {
  TGUID PersistClassId{};
  Integer Code = 0;
  IPtr<IRc<TPmInputRowBuffer>> Params;
  TMaybe<String> ObjId;  // present: an object action
  IPtr<IRc<TPmBatchRowsBuffer>> BatchRows;
  bool Prepare = false;  // not on the wire
  bool CheckOneRowAffected = false;
  String SQL;  // the text of the "{SQL}" macro
  Integer DataSizeLimit = 0;
  bool UnstableInputParameters = false;
  bool TriggeredByUser = false;  // not on the wire

  static TActionItem Create(const TGUID& persistClassId, Integer code, bool triggeredByUser);
  void WithParams(const std::function<void(TPmInputRowBuffer*)>& proc);
  void WithBatchRows(const std::function<void(TPmBatchRowsBuffer*)>& proc);
  void AppendBatchRow(TPmParameters* data);
  bool HasAnyBatchRow() const;
  // Names the action's prepared command in the session.
  String Key(bool useObjId) const;
  void Serialize(const IPtr<IPmTCPWriter>& writer) const;
  void Deserialize(const IPtr<IPmTCPReader>& reader);
};

struct TActionResult {
  IPtr<IRc<TPmParamMultiRowsBuffer>> Rows;
  Integer RowsAffected = 0;
  bool IsSelect = false;
  String HoldSQLCommandID;  // the backend keeps the command open while rows remain
  Integer DataSizeLimit = 0;

  static TActionResult Create(const IPtr<IRc<TPmParamMultiRowsBuffer>>& rows, Integer rowsAffected, bool isSelect,
                              Integer dataSizeLimit, const String& holdSQLCommandID);
  static TActionResult Empty() { return TActionResult{}; }
  void Serialize(const IPtr<IPmTCPWriter>& writer) const;
  void Deserialize(const IPtr<IPmTCPReader>& reader);
};

// One field of the buffer's current record as a variant; types without a variant form
// (the date and time types among them) give the empty variant.
Variant RowFieldToVariant(TPmCustomRowBuffer* buffer, Integer index);
