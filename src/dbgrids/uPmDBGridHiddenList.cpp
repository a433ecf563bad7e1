// The enumeration captions of counted columns, read from the user-field definition of the
// column's field in the host's business classes.
#include "datasets/uDatasetObject.h"
#include "dbgrids/uPmDBGrid.h"
#include "runtime/iZOZGuids.h"
#include "sys/system/Exceptions.h"
#include "sys/system/Strings.h"

namespace {

// Lets a field path through and turns expressions away: dots pass, while a space, an operator, a
// bracket or a length of 32 or more does not. "Firm.X_Kind" passes, "A+B" fails.
bool IsPlainFieldPath(const String& APath) {
  return APath.size() < 32 && APath.find_first_of(u" +-()*/") == String::npos;
}

// Compares the first two characters without regard to case and sets AExtended on every call; a
// name shorter than two characters simply fails.
bool HasUserFieldPrefix(const String& AName, bool& AExtended) {
  const String prefix = UpperCase(AName.substr(0, 2));
  AExtended = prefix == u"X_" || prefix == u"Y_";
  return AExtended || prefix == u"S_" || prefix == u"U_";
}

}  // namespace

// Each call follows one link and recurses on the rest: for "A.B" the class behind A is found
// first, then B within that class. Any error on the way yields the nil GUID, which LoadHiddenList
// tests before it asks for an object.
TGUID TPmColExtender::ResolveLinkedClassID(const IPtr<IPmObjectSpace>& ASpace, const TGUID& AClassID,
                                          const String& APath) {
  try {
    const size_t dot = APath.find(u'.');
    const String first = dot == String::npos ? APath : APath.substr(0, dot);
    IPtr<IPmBusinessData> data = AsIntf<IPmBusinessData>(ASpace->CreateObject(AClassID));
    const TGUID linked = data->GetFieldClassID(first);
    return dot == String::npos ? linked : ResolveLinkedClassID(ASpace, linked, APath.substr(dot + 1));
  } catch (...) {
    return TGUID{};
  }
}

// Runs its search once: a field that is no user field, or a class that cannot be found,
// leaves the list empty.
void TPmColExtender::LoadHiddenList() {
  if (fHiddenState != 0) return;
  // Set before the first exit, so that a search that gives up or raises is not repeated.
  fHiddenState = 1;
  IPtr<IPmGridToColumnConnector> grid = Grid();
  if (!grid) return;
  IPtr<IPmObjectSpace> space = grid->GetObjectSpace();
  auto* objects = dynamic_cast<TPmCustomObjectDataSet*>(grid->GetDataSet());
  if (!space || !objects || !IsPlainFieldPath(fExpression)) return;
  // Split at the last dot: "A.B.X_C" gives the field X_C and the class path "A.B"; without a dot
  // the field belongs to the data set's own class.
  const size_t dot = fExpression.rfind(u'.');
  const String name = dot == String::npos ? fExpression : fExpression.substr(dot + 1);
  TGUID classID = dot == String::npos
                      ? objects->GetBusinessObjectCLSID()
                      : ResolveLinkedClassID(space, objects->GetBusinessObjectCLSID(), fExpression.substr(0, dot));
  bool extended = false;
  if (!HasUserFieldPrefix(name, extended)) return;
  if (extended) {
    IPtr<IPmApplicationContext> context;
    IPtr<IPmAppContext> holder;
    if (Supports(grid, holder)) context = holder->GetAppContext();
    IPtr<IPmUserFieldClasses> classes;
    if (context && QueryExtension(context.get(), classes) && classes->FindUserFieldClass(classID))
      classID = kPmUserFieldsClassID;
  }
  if (classID == TGUID{}) return;
  IPtr<IPmBusinessData> data;
  if (!Supports(space->GetDummyObject(classID), data)) return;
  PPmBusinessFieldDescRecord desc = nullptr;
  if (!data->FindFieldDesc(name, desc) || !desc) return;
  PM_ASSERT(desc->UserFieldDef2 != nullptr, u"uPmDBGrid");
  IPtr<IPmUserFieldDefinition> definition = AsIntf<IPmUserFieldDefinition>(desc->UserFieldDef2);
  const Integer kind = definition->GetKind();
  if (kind < 1 || kind > 3) return;
  SetHiddenCaptions(definition->GetEnumText(), definition->GetStartValue());
}
