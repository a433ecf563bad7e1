/*
 * Reads the version number of a stored object by running one numbered statement of the object
 * space's dynamic SQL class. The overload that takes a class ID only resolves the table name and
 * hands over to the one that takes a name, so both go through the same name check.
 */
#include "businessobjects/uDynammicSqlClass.h"

#include "appservices/iAppContextGlobal.h"
#include "backend/uDescriptorIterators.h"
#include "businessobjects/uBusinessStructure.h"
#include "sys/system/Format.h"

namespace {
constexpr Integer kObjectVersionStatement = 13;
}

bool CFxDynammicSqlClass::GetObjectVersion(const IPtr<IPmObjectSpace>& AObjectSpace, const String& ATableName,
                                           const String& AId, Integer& AObjVersion) {
  if (!IsPlainSqlName(ATableName))
    throw EArgumentException(Format(u"Invalid table name \"%s\"", {ATableName}));
  IPtr<IPmDynamicSqlClass> sqlClass =
      AsIntf<IPmObjectSpaceInternals>(AObjectSpace)->GetDynamicSqlClass(kObjectVersionSqlClassID);
  IPtr<IPmPersistAction> action = sqlClass->GetStatement(kObjectVersionStatement, true);
  TPmInputRowBuffer* input = action->GetInputParams();
  input->NewStrData(u"@{TableName}", ATableName);
  input->NewStrData(u"ID", AId);
  action->Execute(true);
  if (!action->ReadLine()) return false;
  // The version is column 0 of the first row; further rows are not read. The output is assigned
  // only here, after a row has arrived.
  AObjVersion = action->GetReadBuffer()->GetIntData(0);
  return true;
}

bool CFxDynammicSqlClass::GetObjectVersion(const IPtr<IPmObjectSpace>& AObjectSpace, const TGUID& APersistClsid,
                                           const String& AId, Integer& AObjVersion) {
  String table = TPmPersistSQLClassIterator::GetTableNameForPersistCLSID(GetGlobalApplicationContext(), APersistClsid);
  return GetObjectVersion(AObjectSpace, table, AId, AObjVersion);
}
