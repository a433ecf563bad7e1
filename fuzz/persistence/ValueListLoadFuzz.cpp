// A value list read from a data tree loaded from arbitrary bytes (stored lists come from
// files and peers): only the stream's errors and the assertion for an unknown type or too
// deep nesting may come out, and what loaded must save and load back to the same list.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "common/FuzzTarget.h"
#include "appservices/AppServicesUnits.h"
#include "persistence/PersistenceUnits.h"
#include "persistence/uValue.h"
#include "runtime/RuntimeUnits.h"
#include "sys/os/OsUnits.h"
#include "sys/system/Exceptions.h"
#include "sys/system/Streams.h"

namespace {
void ValueListLoadInitUnitsOnce() {
  InitializeUnitsForProcess({SysSystemUnits(), SysOsUnits(), RuntimeUnits(), AppServicesUnits(), PersistenceUnits()});
}

void ValueListLoadCheck(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "value list check failed: %s\n", what);
  std::abort();
}

// Every value's text, nested lists included, without recursion into the getters.
String Image(const IPtr<IPmValueList>& list) {
  IPtr<IPmDataTreeNode> n = NewBinaryDataTree();
  list->SaveToTree(n);
  TOwned<TBytesStream> s(New<TBytesStream>());
  n->SaveToStream(s.get());
  const TBytes b = s->Bytes();
  return String(b.begin(), b.end());
}
}  // namespace

PM_FUZZ_TARGET(fuzz_value_list) {
  ValueListLoadInitUnitsOnce();
  IPtr<IPmDataTreeNode> tree = NewBinaryDataTree();
  TOwned<TBytesStream> in(New<TBytesStream>(TBytes(data, data + size)));
  try {
    tree->LoadFromStream(in.get());
  } catch (const EReadError&) {
  } catch (const EAssertionFailed&) {
  }
  IPtr<IPmValueList> list = NewValueList();
  list->SetSorted(size % 2 == 1);
  try {
    list->LoadFromTree(tree);
  } catch (const EAssertionFailed&) {
    return 0;
  } catch (const EConvertError&) {  // a braced GUID that is not one
    return 0;
  }
  (void)list->AsString(u",");
  IPtr<IPmDataTreeNode> saved = NewBinaryDataTree();
  list->SaveToTree(saved);
  IPtr<IPmValueList> back = NewValueList();
  back->LoadFromTree(saved);
  ValueListLoadCheck(back->GetCount() == list->GetCount(), "count");
  ValueListLoadCheck(Image(back) == Image(list), "same list");
  return 0;
}
