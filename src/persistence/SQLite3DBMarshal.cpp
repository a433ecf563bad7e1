// The marshaller's SQLite tables: a table's rows into a data tree and back.
#include "persistence/SQLite3DB.h"
#include "persistence/libsqlite3Wrapper.h"
#include "persistence/uMarshal.h"
#include "sys/data/DB.h"
#include "sys/system/Streams.h"
#include "sys/system/Strings.h"
#include "sys/system/ZLib.h"

namespace {
// Copies a SQLite table into a data tree and creates it again from there. Saving writes FieldDefs,
// with a type and a name for each column, and Rows, with an R node for each row whose F children
// stand in column order. Loading turns FieldDefs into the CREATE TABLE and INSERT texts and a list
// of bind kinds, then binds each F by its position. Order is thus the one link between a value and
// its column. A table without rows leaves nothing in the tree, and loading then creates no table.
enum class TBind { Text, Clob, Integer, Int64, Double, Blob, None };

struct TColumnKind {
  const char16_t* SqlType;  // null: no column of this type is created
  TBind Bind;
};

// Gives the declaration for a new column together with the way its values are bound. The loader
// takes both from one call, so they cannot drift apart.
TColumnKind KindOf(Integer aFieldType) {
  switch (aFieldType) {
    case ftString: return {u"TEXT COLLATE ANSI", TBind::Text};
    case ftMemo: return {u"CLOB", TBind::Clob};
    // Has a way to bind but no declaration, so the loader's assertion stops at a column of this
    // type.
    case ftWideString: return {nullptr, TBind::Text};
    case ftSmallint:
    case ftInteger:
    case ftWord:
    // Booleans share INTEGER with the numbers. FieldTypeOf has no boolean to return, so the type
    // does not survive a load followed by a save.
    case ftBoolean: return {u"INTEGER", TBind::Integer};
    case ftFloat:
    case ftCurrency:
    case ftDate:
    case ftTime:
    case ftDateTime: return {u"DOUBLE", TBind::Double};
    case ftBytes:
    case ftVarBytes:
    case ftBlob: return {u"BLOB", TBind::Blob};
    case ftLargeint: return {u"BIGINT", TBind::Int64};
  }
  return {nullptr, TBind::None};
}

// The way back from KindOf, but narrower: six field types come out, and each of them has a
// declaration there, so what was saved can be loaded.
Integer FieldTypeOf(TSQLite3DataType aType) {
  switch (aType) {
    case sqdtInteger: return ftInteger;
    case sqdtInt64: return ftLargeint;
    case sqdtFloat: return ftFloat;
    case sqdtBlob: return ftBlob;
    case sqdtClob: return ftMemo;
    case sqdtText:
    case sqdtNull: return ftString;
  }
  return ftString;
}

// Accepts ASCII letters, digits and underscores, with no digit in front: a_1 is plain, while 1a,
// "a b" and the empty name are not. Accented letters count as not plain and get quoted.
bool IsPlainName(const String& aName) {
  if (aName.empty() || (aName[0] >= u'0' && aName[0] <= u'9')) return false;
  for (char16_t c : aName)
    if (!((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_'))
      return false;
  return true;
}

// A plain name stands as it is; any other is quoted, so no name changes what the SQL does.
String SqlName(const String& aName) {
  if (IsPlainName(aName)) return aName;
  String r = u"\"";
  // A quote inside the name is doubled, as SQL asks: a"b becomes "a""b".
  for (char16_t c : aName) {
    r += c;
    if (c == u'"') r += c;
  }
  return r + u"\"";
}

// The bytes inflated when they are zlib data, else as stored; inflation stops at the
// connection's length limit instead of filling memory.
TBytes BlobBytes(const TBytes& aStored, Int64 aLimit) {
  if (aStored.empty()) return aStored;
  TOwned<TBytesStream> source = NewOwned<TBytesStream>(aStored);
  TBytes out;
  try {
    TOwned<TZDecompressionStream> z = NewOwned<TZDecompressionStream>(source.get());
    Byte chunk[65536];
    for (Int64 n; (n = z->Read(chunk, sizeof chunk)) > 0;) {
      // Tested before the chunk is added, so the output never grows past the limit; reaching it
      // exactly is allowed. With a limit of 100000, a second full chunk would make 131072 and
      // throws. The catch below does not take this exception, so it reaches the caller.
      if (static_cast<Int64>(out.size()) + n > aLimit) throw ESQLite3Error(String(u"string or blob too big"));
      out.insert(out.end(), chunk, chunk + n);
    }
  } catch (const EZDecompressionError&) {
    // Drops whatever was inflated so far: data that breaks off midway is stored as it came, not
    // half unpacked.
    return aStored;
  }
  return out;
}

// The tree gets a zero or an empty value of the declared type, so after saving, a NULL looks the
// same as a real 0 or empty text.
void SetNull(const IPtr<IPmDataTreeNode>& aNode, TSQLite3DataType aDeclared) {
  switch (aDeclared) {
    case sqdtInteger: aNode->SetAsInteger(0); break;
    case sqdtInt64: aNode->SetAsInt64(0); break;
    case sqdtFloat: aNode->SetAsFloat(0); break;
    case sqdtBlob: aNode->SetAsData(TBytes()); break;
    case sqdtText:
    case sqdtClob: aNode->SetAsString(String()); break;
    case sqdtNull: PM_ASSERT(false); break;
  }
}
}  // namespace

void TPmMarshal::SaveSQLite3Table(const IPtr<IPmDataTreeNode>& AData, const String& AName,
                                  TSQLite3Database* ADatabase, const String& ATableName) {
  PM_ASSERT(AData);
  PM_ASSERT(ADatabase);
  TOwned<TSQLite3Statement> stmt(
      ADatabase->CreateStatement(u"SELECT * FROM " + SqlName(ATableName) + u" ORDER BY ROWID"));
  // Stepped before any node is added, so an empty table leaves the tree untouched.
  if (!stmt->Step()) return;
  IPtr<IPmDataTreeNode> table = AData->AddChild(AName);
  IPtr<IPmDataTreeNode> defs = table->AddChild(u"FieldDefs");
  const Integer count = stmt->ColumnCount();
  // Kept for the rows below, where a NULL value's own type no longer tells which kind of node to
  // write.
  std::vector<TSQLite3DataType> declared(static_cast<size_t>(count));
  for (Integer i = 0; i < count; ++i) {
    declared[i] = stmt->ColumnTypeFromDeclType(i);
    IPtr<IPmDataTreeNode> def = defs->AddChild(u"FieldDef");
    def->WriteInteger(u"DataType", FieldTypeOf(declared[i]), 0);
    def->WriteString(u"Name", stmt->ColumnName(i), String());
  }
  IPtr<IPmDataTreeNode> rows = table->AddChild(u"Rows");
  // The first row was already fetched by the Step above; a loop that stepped first would lose it.
  do {
    IPtr<IPmDataTreeNode> row = rows->AddChild(u"R");
    for (Integer i = 0; i < count; ++i) {
      IPtr<IPmDataTreeNode> f = row->AddChild(u"F");
      // Chosen by the value, not the column: SQLite lets rows of one column hold different types.
      switch (stmt->ColumnType(i)) {
        case sqdtInteger:
        case sqdtInt64: {
          // Values beyond 32 bits keep all their bits as Int64 nodes.
          Int64 v = stmt->ColumnAsInt64(i);
          if (v >= INT32_MIN && v <= INT32_MAX)
            f->SetAsInteger(static_cast<Integer>(v));
          else
            f->SetAsInt64(v);
          break;
        }
        case sqdtFloat: f->SetAsFloat(stmt->ColumnAsDouble(i)); break;
        case sqdtText: f->SetAsString(stmt->ColumnAsText(i)); break;
        case sqdtBlob: f->SetAsData(stmt->ColumnAsBlobBytes(i)); break;
        case sqdtClob: f->SetAsString(stmt->ColumnAsClob(i)); break;
        case sqdtNull: SetNull(f, declared[i]); break;
      }
    }
  } while (stmt->Step());
}

void TPmMarshal::LoadSQLite3Table(const IPtr<IPmDataTreeNode>& AData, const String& AName,
                                  TSQLite3Database* ADatabase, const String& ATableName) {
  PM_ASSERT(AData);
  PM_ASSERT(ADatabase);
  IPtr<IPmDataTreeNode> table = AData->GetChild(AName);
  if (!table) return;
  IPtr<IPmDataTreeNode> defs = table->GetChild(u"FieldDefs");
  // Without columns there is no valid CREATE TABLE, so nothing is executed.
  if (!defs || !defs->GetFirstChild()) return;
  std::vector<TBind> binds;
  String columns, names, params;
  for (IPtr<IPmDataTreeNode> def = defs->GetFirstChild(); def; def = def->GetNext()) {
    Integer type = def->ReadInteger(u"DataType", 0);
    TColumnKind kind = KindOf(type);
    PM_ASSERT(kind.SqlType, ::Format(u"Unknown field type: %d", {type}));
    String name = def->ReadString(u"Name", String());
    String sqlName = SqlName(name);
    if (!binds.empty()) {
      columns += u",\r\n";
      names += u", ";
      params += u", ";
    }
    // Added before the parameter is built, because the list's size is then the column's position
    // from 1. An odd name in the second of three columns gives :a, ?2, :c, which SQLite numbers 1,
    // 2, 3, matching the binds by index below.
    binds.push_back(kind.Bind);
    columns += sqlName + u" " + kind.SqlType;
    names += sqlName;
    // An odd name has no parameter name of its own: its value goes by position.
    params += sqlName == name ? u":" + name : u"?" + IntToStr(static_cast<Int64>(binds.size()));
  }
  // Runs before the rows are looked at, so a definition without rows still gives an empty table.
  // It fails if the table already exists.
  ADatabase->ExecSQL(u"CREATE TABLE " + SqlName(ATableName) + u" (\r\n" + columns + u"\r\n)");
  IPtr<IPmDataTreeNode> rows = table->GetChild(u"Rows");
  if (!rows || !rows->GetFirstChild()) return;
  TOwned<TSQLite3Statement> insert(ADatabase->CreateStatement(u"INSERT INTO " + SqlName(ATableName) + u" (" +
                                                               names + u") VALUES (" + params + u")"));
  // A limit of -1 asks for the current value and changes nothing.
  const Int64 limit = CFxSQLite3Wrapper::sqlite3_limit(ADatabase->Handle(), SQLITE_LIMIT_LENGTH, -1);
  for (IPtr<IPmDataTreeNode> row = rows->GetFirstChild(); row; row = row->GetNext()) {
    // Missing values insert NULL, not the previous row's.
    insert->ClearBindings();
    Integer i = 0;
    for (IPtr<IPmDataTreeNode> f = row->GetFirstChild(); f; f = f->GetNext(), ++i) {
      // A surplus value has no column: binding it raises SQLite's range error.
      TBind bind = i < static_cast<Integer>(binds.size()) ? binds[i] : TBind::Integer;
      switch (bind) {
        case TBind::Text: insert->BindText(i + 1, f->GetAsString()); break;
        case TBind::Clob: insert->BindClob(i + 1, f->GetAsString()); break;
        // Integers beyond 32 bits were saved as Int64 nodes: all bits go back.
        case TBind::Integer:
        case TBind::Int64: insert->BindInt64(i + 1, f->GetAsInt64()); break;
        case TBind::Double: insert->BindDouble(i + 1, f->GetAsFloat()); break;
        case TBind::Blob: {
          // The stream ends with this block, before Step runs, so BindBlob must not hold on to it.
          TOwned<TBytesStream> s = NewOwned<TBytesStream>(BlobBytes(f->GetAsData(), limit));
          insert->BindBlob(i + 1, s.get());
          break;
        }
        case TBind::None: PM_ASSERT(false); break;
      }
    }
    // No transaction is started here: unless the caller has one open, each row is committed by
    // itself, and a failure leaves the table with the rows before it.
    insert->Step();
    // SQLite refuses new bindings on a statement that was stepped and not reset, so this must come
    // before the next row.
    insert->Reset();
  }
}
