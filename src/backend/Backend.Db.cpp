/*
 * Runs SQL for persistent classes on the backend: loading, writing, deleting and counting
 * entities, and running, preparing or batching numbered actions. The statement text comes from the
 * class's descriptor, gets its macros filled in by a text factory, and reaches the database
 * through a named command of the session. The entity routines share one course and differ by a
 * table row and a callback; the actions add a transaction, a failure log and timing. Commands are
 * closed after use, except that an action stopped by its data limit leaves its command held in the
 * session for further fetching.
 */
#include "backend/Backend.Db.h"

#include "appservices/iPmProfiler.h"
#include "appservices/uPmLogKinds.h"
#include "backend/uDescriptors.h"
#include "backend/uSqlText.h"
#include "runtime/iZOZGuids.h"
#include "runtime/iZOZStrings.h"
#include "runtime/iZOZSystem.h"
#include "runtime/uCoreFunc.h"
#include "runtime/uError.h"
#include "sys/system/Format.h"
#include "sys/system/Strings.h"
#include "sys/system/ScopeExit.h"

using uCoreFunc::IsEmptyOID;

namespace {

using TSQLClass = IPtr<IRc<TPmPersistSQLClassDescriptor>>;
using TExtraFields = IPtr<IRc<TPmBOExtraFieldsDescriptor>>;

// Callers use the descriptor without a test of their own, so a missing holder and an empty holder
// both stop here. Keep the returned holder as long as the raw pointer from its Get() is in use.
TSQLClass SQLClass(const IPtr<ISession>& session, const TGUID& persistClassId) {
  TSQLClass descriptor = session->GetSQLClassDescriptor(persistClassId);
  PM_ASSERT(descriptor && descriptor->Get());
  return descriptor;
}

// A session without a profiler counts as one whose profiler is off.
bool ProfilerOn(const IPtr<IPmProfiler>& profiler) { return profiler && profiler->GetEnabled(); }


// Runs own with the session's command under name, closing it on every path.
void WithCommand(const IPtr<ISession>& session, const String& name, const TSQLTextFactory& factory,
                 const std::function<void(const IPtr<IPmSQLCommand>&)>& own) {
  // Taken before the guard is set up: when the session fails to give a command, there is nothing
  // to close.
  IPtr<IPmSQLCommand> command = session->GetSQLCommand(name, factory).fSecond;
  TScopeExit atEnd([&] { command->Close(); });
  own(command);
}

// A macro value may carry any SQL fragment but must not end the statement, start a
// comment, leave a literal or parenthesis open or hold a NUL: the descriptor's text
// around it stays what it is.
void CheckMacroValue(const String& name, const String& value) {
  // An empty fault text means that the fragment is acceptable; otherwise the text becomes the
  // reason shown in the error.
  String fault = SqlFragmentFault(value);
  if (!fault.empty())
    throw PmError(0, Format(u"Hodnota makra %s nesmí měnit příkaz SQL (%s).", {name, fault}), esSerious);
}

// Checks the values one by one before anything is replaced, so a refused value raises its error
// with no half-expanded text in existence. The replacement is then one call over the whole list.
String ExpandEntityText(const String& text, std::initializer_list<std::pair<const char16_t*, String>> macros) {
  std::vector<std::pair<String, String>> list;
  for (const auto& m : macros) {
    CheckMacroValue(m.first, m.second);
    list.emplace_back(m.first, m.second);
  }
  return ExpandSqlMacros(text, list);
}

// An update or delete of a plain statement that changed nothing: another user changed it.
// The statement's kind is its first word after blanks and comments.
void CheckChanged(bool done, const IPtr<IPmSQLCommand>& command, const char16_t* statement) {
  // A text of another kind, such as a procedure call, passes without an error even when done is
  // False, because the kinds are compared only after this line.
  if (done) return;
  if (SqlStatementKind(command->GetSQL()) == statement)
    throw PmError(18, u"Záznam byl změněn jiným uživatelem", esInformational);
}

// The values index kEntityRoutines, so a new routine needs its row at the same position there and
// a case in EntityText.
enum TEntityRoutine { erLoad, erInsert, erUpdate, erDelete, erCount };

// Method is the name shown to the profiler, Word starts the name of the session's command, and
// ExtraFields tells whether the extra fields descriptor is fetched before the text is built.
struct TEntityRoutineInfo {
  const char16_t* Method;
  const char16_t* Word;
  bool ExtraFields;
};
// Rows follow the order of TEntityRoutine. The two names may differ: erUpdate has index 2, is
// profiled as "Save", and its command is named "Update" plus the packed class ID.
constexpr TEntityRoutineInfo kEntityRoutines[] = {
    {u"Load", u"Load", true},       {u"Insert", u"Insert", true},  {u"Save", u"Update", true},
    {u"Delete", u"Delete", false}, {u"ObjectCount", u"Count", false}};

// Builds the text of one routine. Load, insert and update dereference extra, so their table rows
// must keep ExtraFields True; delete and count get a null extra and leave it alone.
String EntityText(TEntityRoutine routine, TPmPersistSQLClassDescriptor* texts, TPmBOExtraFieldsDescriptor* extra) {
  switch (routine) {
    case erLoad:
      return ExpandEntityText(texts->CmdSelect(), {{u"{FieldNames}", extra->FieldsAssociatedBy(u",")}});
    case erInsert:
      // Both lists come from the same descriptor, so names and values stay in step. The separator
      // ",:" turns the names in the second list into bind parameters.
      return ExpandEntityText(texts->CmdInsert(), {{u"{FieldNames}", extra->FieldsAssociatedBy(u",")},
                                                   {u"{FieldValues}", extra->FieldsAssociatedBy(u",:")}});
    case erUpdate:
      return ExpandEntityText(texts->CmdUpdate(), {{u"{FieldsAssignment}", extra->FieldsForUpdate()}});
    case erDelete:
      return texts->CmdDelete();
    case erCount:
      return texts->CmdAllIDs();
  }
  // Reached only with a value outside the listed cases.
  return String();
}

// The common course of the five entity routines.
void RunEntityRoutine(const IPtr<IContext>& context, const TGUID& persistClassId, TEntityRoutine routine,
                      const std::function<void(const IPtr<IPmSQLCommand>&)>& own) {
  const TEntityRoutineInfo& info = kEntityRoutines[routine];
  TSQLClass texts = SQLClass(context->GetSession(), persistClassId);
  String cls = ZOZGuid::Pack(persistClassId);
  // The profiled span covers fetching the descriptor of extra fields and obtaining the command as
  // well as running it.
  Profiled(context->GetSession()->GetProfiler(), cls, info.Method, [&] {
    TExtraFields extra;
    if (info.ExtraFields) {
      extra = context->GetSession()->GetExtraFieldsDescriptor(persistClassId);
      PM_ASSERT(extra && extra->Get());
    }
    WithCommand(
        context->GetSession(), info.Word + cls,
        [&](bool& dependsOnValues) {
          // The text depends on the class alone, not on the values of a particular call, and the
          // session is told so. The factory captures locals by reference, so it must not be called
          // after this routine returns.
          dependsOnValues = false;
          return EntityText(routine, texts->Get(), extra ? extra->Get() : nullptr);
        },
        own);
  });
}

}  // namespace

// Loads one entity row by its ID. A null holder is the answer for an entity that was not found;
// callers must test it before reading the row.
IPtr<IRc<TPmRowBuffer>> ExecuteLoadSQL(const IPtr<IContext>& context, const TGUID& persistClassId,
                                       const String& objId) {
  IPtr<IRc<TPmRowBuffer>> result;
  RunEntityRoutine(context, persistClassId, erLoad, [&](const IPtr<IPmSQLCommand>& command) {
    IPtr<IRc<TPmRowBuffer>> row = NewRc(new TPmRowBuffer);
    // The buffer is handed out only after a successful load, so an empty buffer is never mistaken
    // for a record.
    if (command->Load(objId, row->Get())) result = row;
  });
  return result;
}

void ExecuteInsertSQL(const IPtr<IContext>& context, const TGUID& persistClassId,
                      const IPtr<IRc<TPmInputRowBuffer>>& params) {
  RunEntityRoutine(context, persistClassId, erInsert, [&](const IPtr<IPmSQLCommand>& command) {
    // Server parameters are bound first, so that they are in place when the statement runs. The
    // update keeps the same order.
    command->BindServerInputParams(params->Get());
    command->Insert(params->Get());
  });
}

void ExecuteUpdateSQL(const IPtr<IContext>& context, const TGUID& persistClassId,
                      const IPtr<IRc<TPmInputRowBuffer>>& params) {
  RunEntityRoutine(context, persistClassId, erUpdate, [&](const IPtr<IPmSQLCommand>& command) {
    command->BindServerInputParams(params->Get());
    // The command must still be open to the check, which reads its text to tell a plain UPDATE
    // from other statements.
    CheckChanged(command->Save(params->Get()), command, u"UPDATE");
  });
}

// Deletes by ID and version together. When the command reports that nothing was deleted and the
// text is a plain DELETE, the caller gets the error about a change by another user.
void ExecuteDeleteSQL(const IPtr<IContext>& context, const TGUID& persistClassId, const String& objId,
                      Integer objVer) {
  RunEntityRoutine(context, persistClassId, erDelete, [&](const IPtr<IPmSQLCommand>& command) {
    CheckChanged(command->Delete(objId, objVer), command, u"DELETE");
  });
}

// The count is taken by the command from the class's text for all IDs; there is no separate
// counting text in the descriptor calls here.
Integer ExecuteCountSQL(const IPtr<IContext>& context, const TGUID& persistClassId) {
  Integer count = 0;
  RunEntityRoutine(context, persistClassId, erCount,
                   [&](const IPtr<IPmSQLCommand>& command) { count = command->GetObjectCount(); });
  return count;
}

// --- Action SQL execution ---

namespace {

// Chosen by CheckRowsAffected for a count of 0; the other message serves the remaining counts that
// are not 1.
const char16_t* const kRowCountZero = u"Příkaz v dávce se nevykonal, záznam byl změněn jiným uživatelem.";
const char16_t* const kRowCountMany = u"Příkaz v dávce se vykonal více něž jednou.";

// Names an action for the profiler: prefix "Execute?" with code 12 gives "Execute?O12" when an
// object ID is present and "Execute?C12" for a class action.
String ActionMethod(const char16_t* prefix, const TActionItem& item) {
  return prefix + String(item.ObjId.GetIsJust() ? u"O" : u"C") + IntToStr(item.Code);
}

bool ProfilingActive() {
  TPmProfilingLog* log = ProfilingSQLLog();
  return log && log->GetActive();
}

// The active flag is the state at the start of the run. Had the log been off then, start would be
// 0 and the elapsed time meaningless, so the log's present state cannot replace the flag.
void WriteProfilingEvent(bool active, Cardinal start, const IPtr<IPmSQLCommand>& command, const TActionItem& item) {
  if (!active) return;
  // The log is looked up again, since it need not exist any longer at the end of the run.
  TPmProfilingLog* log = ProfilingSQLLog();
  if (!log) return;
  // Unsigned subtraction survives a wrap of the tick counter: with a 32-bit Cardinal, a start of
  // 4294967290 and an end of 10 give 16.
  Int64 elapsed = static_cast<Cardinal>(CFxPerformance::GetTickCount() - start);
  if (elapsed >= log->Threshold())
    log->WriteProfileEvent(logDebug, command->GetSQL(), elapsed, item.PersistClassId, item.Code,
                           item.ObjId.GetIsJust());
}

IPtr<IRc<TPmParamMultiRowsBuffer>> NewRows() { return NewRc(new TPmParamMultiRowsBuffer); }

// Even an action without parameters must carry a parameter buffer; a missing one stops here rather
// than at a later use.
TPmInputRowBuffer* ItemParams(const TActionItem& item) {
  PM_ASSERT(item.Params);
  return item.Params->Get();
}

using TActionBody = std::function<TActionResult(const IPtr<IPmSQLCommand>& command, const String& key,
                                                const TSQLCommandPair& pair, String& holdId)>;

// The course of a single execution and of a preparation: the command, the run in a
// transaction unless it reads, the log of failures, and the close unless held.
TActionResult RunAction(const IPtr<IContext>& context, const TActionItem& item, const TActionBody& body) {
  // Sampled once, so that the start time and the closing event agree on whether the run is
  // measured.
  bool profiling = ProfilingActive();
  Cardinal start = profiling ? CFxPerformance::GetTickCount() : 0;
  // The key is asked for without the object ID, so it does not tell runs for different objects
  // apart. The prefix separates these commands from those of batch runs.
  String key = u"Action" + item.Key(false);
  TSQLCommandPair pair = GetCommandForAction(context->GetSession(), item, key);
  IPtr<IPmSQLCommand> command = pair.fSecond;
  // Lives outside the transaction so that the guard below can still see the ID when the commit
  // fails after the body has held the command.
  String holdId;
  TActionResult result;
  auto release = [&] {
    // A failure after the command was held must not leave it held.
    if (!holdId.empty()) context->GetSession()->ReleaseHeldSQLCommand(holdId);
    command->Close();
  };
  {
    TScopeExit undo(release);
    // The failure log wraps the whole transaction, so an error of the commit is logged as well as
    // one of the statement.
    result = WithErrorNote(
        [&] {
          command->BindServerInputParams(ItemParams(item));
          // A select is passed on as read-only, and Transaction::Run then opens no transaction for
          // it.
          bool isSelect = command->GetIsSelectSQL();
          return Transaction::Run<TActionResult>(
              context, [&] { return body(command, key, pair, holdId); }, isSelect);
        },
        LogFailedQuery);
    undo.Dismiss();
  }
  // On success a held command must stay open, because its remaining rows are read by a later
  // request. A blank ID means that nothing was held.
  if (ZOZString::IsBlank(holdId)) command->Close();
  // Reached only by a successful run; a failure leaves before it and is found in the failure log
  // instead.
  WriteProfilingEvent(profiling, start, command, item);
  return result;
}

}  // namespace

// Collects the macro parameters first and replaces them together. With a field "@{SQL}" holding
// "ID = 5", the text "WHERE {SQL}" becomes "WHERE ID = 5".
String ExpandActionMacros(const String& text, TPmCustomRowBuffer* params, bool& dependsOnValues) {
  dependsOnValues = false;
  std::vector<std::pair<String, String>> macros;
  TPmRowBufferStructure* structure = params->Structure();
  for (Integer i = 0; i < structure->FieldCount(); ++i) {
    const TPmRowBufferField& field = structure->Field(i);
    // The size test skips a lone "@", which would leave an empty macro name.
    if (field.fFieldName.size() <= 1 || field.fFieldName[0] != u'@') continue;
    // Only a name that is one token can stand for one: "@AND OWNER = 1" is no macro.
    String name = ZOZString::Trim(field.fFieldName, u"@");
    if (!IsSqlMacroName(name)) continue;
    // Set as soon as a macro parameter is present, whether or not the text mentions it, so the
    // session learns that the text cannot be taken as fixed.
    dependsOnValues = true;
    PM_ASSERT(field.fDataType == dtString);
    String value = params->GetStrData(i);
    // An empty value goes in as one blank, which keeps the words on both sides of the macro apart.
    if (value.empty()) value = u" ";
    CheckMacroValue(name, value);
    macros.emplace_back(std::move(name), std::move(value));
  }
  return ExpandSqlMacros(text, macros);
}

// Picks the object action or the class action with the item's code, depending on whether an object
// ID is present. The text is built inside the factory, which reads the item by reference during
// the call.
TSQLCommandPair GetCommandForAction(const IPtr<ISession>& session, const TActionItem& item, const String& key) {
  TSQLClass texts = SQLClass(session, item.PersistClassId);
  TSQLCommandPair pair = session->GetSQLCommand(key, [&](bool& dependsOnValues) {
    TPmPersistSQLClassDescriptor* d = texts->Get();
    String text = item.ObjId.GetIsJust() ? d->GetCmdObjectAction(item.Code) : d->GetCmdClassAction(item.Code);
    return ExpandActionMacros(text, ItemParams(item), dependsOnValues);
  });
  // Positions remembered from an earlier run under this key could point at other fields when the
  // item's parameter list varies between runs.
  if (item.UnstableInputParameters) pair.fSecond->ClearInputParametersIndexCache();
  return pair;
}

bool FetchRows(const IPtr<IPmSQLCommand>& command, const IPtr<IRc<TPmParamMultiRowsBuffer>>& rows,
               Integer dataSizeLimit) {
  Int64 total = 0;
  bool more = false;
  TPmParamMultiRowsBuffer* buffer = rows->Get();
  // An empty result skips the loop and answers False with no row added.
  while (!command->GetEOF()) {
    buffer->NewRow();
    command->Fetch(buffer);
    total += buffer->GetDataSize();
    more = command->Next();
    // Tested after Next, so the answer tells whether rows remain and the command already stands on
    // the next one. The row that crosses the limit is kept: sizes of 60, 60 and 60 with a limit of
    // 100 stop after the second, at 120.
    if (dataSizeLimit > 0 && total > dataSizeLimit) break;
  }
  return more;
}

void CheckRowsAffected(bool check, Integer rowsAffected, TPmParamRowBuffer* params) {
  if (!check || rowsAffected == 1) return;
  PmError error(1110, rowsAffected == 0 ? kRowCountZero : kRowCountMany, esSerious);
  // The object ID only enriches the error. Without params, or without a field OBJID, the error
  // goes out with no extended text.
  Integer index = params ? params->Structure()->FindField(u"OBJID") : -1;
  if (index >= 0) error.SetExtendedText(params->GetDataAsString(index));
  throw error;
}

// Runs one action and returns its rows up to the data limit. The body works within RunAction, so
// an error raised after the command was held also releases it.
TActionResult ExecuteActionSQL(const IPtr<IContext>& context, const TActionItem& item) {
  TActionResult result;
  Profiled(context->GetSession()->GetProfiler(), ZOZGuid::Pack(item.PersistClassId),
           ActionMethod(u"Execute?", item), [&] {
             result = RunAction(context, item,
                                [&](const IPtr<IPmSQLCommand>& command, const String& key, const TSQLCommandPair& pair,
                                    String& holdId) {
                                  IPtr<IRc<TPmParamMultiRowsBuffer>> rows = NewRows();
                                  command->Execute(ItemParams(item), rows->Get());
                                  // Rows left over mean that the command is held under its key,
                                  // and the ID travels back in the result. When everything was
                                  // read, holdId stays blank and RunAction closes the command.
                                  if (FetchRows(command, rows, item.DataSizeLimit))
                                    holdId = context->GetSession()->HoldSQLCommand(key, item.PersistClassId, item.Code,
                                                                                   item.ObjId, pair);
                                  // Fetching leaves the buffer at the last row; whoever reads the
                                  // result's current row should begin with the first.
                                  rows->Get()->FirstRow();
                                  TActionResult r = TActionResult::Create(rows, command->RowsAffected(),
                                                                          command->GetIsSelectSQL(),
                                                                          item.DataSizeLimit, holdId);
                                  // Inside the transaction: a wrong count rolls the change back.
                                  CheckRowsAffected(item.CheckOneRowAffected, r.RowsAffected, ItemParams(item));
                                  return r;
                                });
           });
  return result;
}

// Describes the result of an action without fetching: the rows come back with a structure and no
// records. The body leaves the hold ID blank, so RunAction closes the command.
TActionResult PrepareActionSQL(const IPtr<IContext>& context, const TActionItem& item) {
  return RunAction(context, item,
                   [&](const IPtr<IPmSQLCommand>& command, const String&, const TSQLCommandPair&, String&) {
                     IPtr<IRc<TPmParamMultiRowsBuffer>> rows = NewRows();
                     {
                       // The structure is prepared in a temporary and then copied over the
                       // buffer's own. The inner scope ends the temporary before the buffer goes
                       // into the result.
                       TPmRowBufferStructure prepared(rows->Get());
                       command->PrepareStructure(&prepared, ItemParams(item));
                       rows->Get()->Structure()->Clear();
                       rows->Get()->Structure()->AssignFrom(&prepared);
                     }
                     TActionResult r = TActionResult::Create(rows, command->RowsAffected(), command->GetIsSelectSQL(),
                                                             item.DataSizeLimit, String());
                     CheckRowsAffected(item.CheckOneRowAffected, r.RowsAffected, ItemParams(item));
                     return r;
                   });
}

namespace {

// The batch parameters: the item's own, then one field per batch column, sized for its
// longest value. Answers the index of the first batch column.
Integer PrepareBatchParams(TPmInputRowBuffer* params, TPmBatchRowsBuffer* batch, TPmInputRowBuffer* itemParams) {
  // Must come first, since the widths of the string parameters below are taken from the maximum it
  // computes.
  batch->UpdateMaxStrSize();
  params->Clear();
  params->AssignFrom(itemParams);
  // Counted before the batch columns are added. With 2 own parameters and 3 batch columns it is 2,
  // and the columns take positions 2, 3 and 4.
  Integer n = params->Structure()->FieldCount();
  TPmRowBufferStructure* columns = batch->Structure();
  for (Integer i = 0; i < columns->FieldCount(); ++i) {
    const TPmRowBufferField& f = columns->Field(i);
    switch (f.fDataType) {
      case dtString:
        // Blanks stand in for the longest value, so a column whose longest text has 12 characters
        // gets a 12-character parameter before the first row is copied. A negative size counts as
        // 0.
        params->NewStrData(f.fFieldName, String(static_cast<size_t>(std::max<Integer>(f.MaxStrSize, 0)), u' '));
        break;
      case dtInteger:
        params->NewIntData(f.fFieldName, 0);
        break;
      case dtFloat:
      case dtDate:
      case dtTime:
      case dtDateTime:
        // Dates and times are stored as floats; passing the type along keeps them distinct from
        // plain numbers.
        params->NewFloatData(f.fFieldName, 0, f.fDataType);
        break;
      case dtVarBytes:
        params->NewBlobData(f.fFieldName, TBytes());
        break;
      case dtMemo:
        params->NewMemoData(f.fFieldName, String());
        break;
      case dtInt64:
        params->NewInt64Data(f.fFieldName, 0);
        break;
      default:
        PM_ASSERT(false);
    }
  }
  return n;
}

// The batch's current row into the batch fields of params; nulls stay null.
void CopyBatchRow(TPmBatchRowsBuffer* batch, Integer n, TPmInputRowBuffer* params) {
  TPmRowBufferStructure* columns = batch->Structure();
  for (Integer i = 0; i < columns->FieldCount(); ++i) {
    // Relies on PrepareBatchParams having added the columns in this same order, straight after the
    // item's own parameters.
    Integer to = n + i;
    switch (columns->Field(i).fDataType) {
      case dtString:
        params->SetStrDataN(to, batch->GetStrDataN(i));
        break;
      case dtInteger:
        params->SetIntDataN(to, batch->GetIntDataN(i));
        break;
      case dtFloat:
      case dtDate:
      case dtTime:
      case dtDateTime:
        params->SetFloatDataN(to, batch->GetFloatDataN(i));
        break;
      case dtVarBytes: {
        Integer size = 0;
        // The size is filled in by the call and must be passed on together with the data.
        TMaybe<const void*> data = batch->GetBlobDataN(i, size);
        params->SetBlobDataN(to, data, size);
        break;
      }
      case dtMemo:
        params->SetMemoDataN(to, batch->GetMemoDataN(i));
        break;
      case dtInt64:
        params->SetIntDataN(to, batch->GetInt64DataN(i));
        break;
      default:
        PM_ASSERT(false);
    }
  }
}

// Executes the action once per batch row with one command and one parameter buffer. It opens no
// transaction itself; ExecuteBatchActionSQL supplies that.
TActionResult RunBatchAction(const IPtr<IContext>& context, const TActionItem& item) {
  PM_ASSERT(item.HasAnyBatchRow());
  bool profiling = ProfilingActive();
  Cardinal start = profiling ? CFxPerformance::GetTickCount() : 0;
  TActionResult result;
  Profiled(context->GetSession()->GetProfiler(), ZOZGuid::Pack(item.PersistClassId),
           ActionMethod(u"BatchExecute?", item), [&] {
             String key = u"BatchAction" + item.Key(false);
             IPtr<IPmSQLCommand> command = GetCommandForAction(context->GetSession(), item, key).fSecond;
             {
               TScopeExit close([&] { command->Close(); });
               WithErrorNote(
                   [&] {
                     TPmBatchRowsBuffer* batch = item.BatchRows->Get();
                     // Built once and refilled for the following rows, so the item's own
                     // parameters stay in place while the batch fields change.
                     TPmInputRowBuffer params;
                     Integer n = PrepareBatchParams(&params, batch, ItemParams(item));
                     IPtr<IRc<TPmParamMultiRowsBuffer>> rows = NewRows();
                     command->BindServerInputParams(ItemParams(item));
                     batch->FirstRow();
                     Integer count = batch->RowCount();
                     for (Integer i = 0; i < count; ++i) {
                       CopyBatchRow(batch, n, &params);
                       command->Execute(&params, rows->Get());
                       // A batch reads its rows to the end and applies no data limit, so there is
                       // nothing to hold afterwards.
                       while (!command->GetEOF()) {
                         rows->Get()->NewRow();
                         command->Fetch(rows->Get());
                         command->Next();
                       }
                       rows->Get()->FirstRow();
                       // Checked after each execution with that row's parameters, so the error can
                       // name the object concerned. The exception ends the batch and undoes the
                       // earlier rows too when the transaction is its own.
                       CheckRowsAffected(item.CheckOneRowAffected, command->RowsAffected(), &params);
                       command->Close();
                       batch->NextRow();
                     }
                     result = TActionResult::Create(rows, command->RowsAffected(), command->GetIsSelectSQL(),
                                                    item.DataSizeLimit, String());
                   },
                   LogFailedQuery);
             }
             WriteProfilingEvent(profiling, start, command, item);
           });
  return result;
}

}  // namespace

// The whole batch is one unit of work and is treated as writing even if its statement reads. A
// transaction already open on the connection is joined instead.
TActionResult ExecuteBatchActionSQL(const IPtr<IContext>& context, const TActionItem& item) {
  return Transaction::Run<TActionResult>(context, [&] { return RunBatchAction(context, item); }, false);
}

// --- Transactions and object IDs ---

void Profiled(const IPtr<IPmProfiler>& profiler, const String& cls, const String& method,
              const std::function<void()>& body) {
  if (ProfilerOn(profiler)) profiler->EnterProc(cls, method, nullptr);
  TScopeExit atEnd([&] {
    if (ProfilerOn(profiler)) profiler->ExitProc(cls, method, nullptr);
  });
  body();
}

void LogFailedQuery(const Exception& e) {
  // Without such a log the error is simply not recorded.
  if (TPmFailedQueriesLog* log = FailedQueriesLog()) log->LogException(&e);
}

void Transaction::RunBody(const IPtr<IContext>& context, const std::function<void()>& body, bool readOnly) {
  IPtr<IPmDBConnection> connection;
  // For a read-only body the connection stays null, which makes own False and turns the steps
  // below into a plain call of the body.
  if (!readOnly) connection = context->GetSession()->GetConnection();
  bool own = connection && !connection->InTransaction();
  // Started before the guard exists, so a failed start is not followed by a rollback.
  if (own) connection->StartTransaction(taReadCommited);
  {
    TScopeExit undo([&] {
      if (own) connection->Rollback();
    });
    body();
    if (own) connection->Commit();
    // Comes after the commit, so a failing commit is rolled back as well. When the transaction
    // belongs to someone outside, the exception passes through and the owner decides.
    undo.Dismiss();
  }
}

String ResolveObjId(const IPtr<IContext>& context, const String& objId) {
  IPtr<IEnv> env = context->GetEnv();
  Variant value = env ? env->Apply(objId) : Variant();
  // A name the environment does not know comes back empty and is then used as the object ID
  // itself, so plain IDs pass through unchanged.
  return value.IsEmpty() ? objId : VarToStr(value);
}

// Gives a field of the row by name. An unknown name yields the empty variant, which ResolveObjId
// takes as "no reference".
Variant RowEnvApply(TPmCustomRowBuffer* row, const String& name) {
  Integer index = row->Structure()->FindField(name);
  if (index < 0) return Variant();
  // Rows that hold no record have no value to give.
  if (auto* rows = dynamic_cast<TPmMultiRowsBuffer*>(row); rows && rows->RowCount() == 0) return Variant();
  return RowFieldToVariant(row, index);
}
