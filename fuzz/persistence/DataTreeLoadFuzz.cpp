// A data tree loaded from arbitrary bytes (stored trees come from files and peers): only
// the stream's own errors and the unknown-type assertion may come out, every node and
// attribute must answer every getter, and what loaded must save, load back and save again
// to the same bytes. Saved objects among the nodes load through the marshaller.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "common/FuzzTarget.h"
#include "appservices/AppServicesUnits.h"
#include "persistence/PersistenceUnits.h"
#include "persistence/uContainers.h"
#include "persistence/uDataTree.h"
#include "runtime/RuntimeUnits.h"
#include "sys/os/OsUnits.h"
#include "sys/system/Exceptions.h"
#include "sys/system/Streams.h"

namespace {
void DataTreeLoadInitUnitsOnce() {
  InitializeUnitsForProcess({SysSystemUnits(), SysOsUnits(), RuntimeUnits(), AppServicesUnits(), PersistenceUnits()});
}

void DataTreeCheck(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "data tree check failed: %s\n", what);
  std::abort();
}

TBytes Saved(const IPtr<IPmDataTreeNode>& node) {
  TOwned<TBytesStream> s(New<TBytesStream>());
  node->SaveToStream(s.get());
  return s->Bytes();
}

template <class H>
void ReadAll(const H& h) {
  (void)h->GetName();
  (void)h->GetAsInteger();
  (void)h->GetAsInt64();
  (void)h->GetAsFloat();
  (void)h->GetAsBoolean();
  (void)h->GetAsString();
  (void)h->GetAsGUID();
}

// Any node may carry a saved object: loading it gives the object or the marshaller's
// error, and a loaded object saves and clones.
void TryMarshal(const IPtr<IPmDataTreeNode>& node) {
  IPtr<IPmSerializable> obj;
  try {
    obj = GlobalMarshal->Load(node);
  } catch (const EPmMarshal&) {
    return;
  } catch (const EPmList&) {  // an interface list or map with items
    return;
  } catch (const EAssertionFailed&) {  // containers nested too deeply
    return;
  }
  IPtr<IPmDataTreeNode> copy = NewBinaryDataTree();
  GlobalMarshal->Save(copy, obj);
  DataTreeCheck(GlobalMarshal->CloneObject(obj) != nullptr, "clone");
}

// Pre-order through the handles of a tree's root, without recursion.
void Walk(const IPtr<IPmDataTreeNode>& root) {
  IPtr<IPmDataTreeNode> n = root;
  for (;;) {
    ReadAll(n);
    (void)n->GetAsData();
    TryMarshal(n);
    for (IPtr<IPmDataTreeAttribute> a = n->GetFirstAttribute(); a; a = a->GetNext()) ReadAll(a);
    if (IPtr<IPmDataTreeNode> c = n->GetFirstChild()) {
      n = c;
      continue;
    }
    for (;;) {
      IPtr<IPmDataTreeNode> parent = n->GetParent();
      if (!parent) return;
      if (IPtr<IPmDataTreeNode> next = n->GetNext()) {
        n = next;
        break;
      }
      n = parent;
    }
  }
}
}  // namespace

PM_FUZZ_TARGET(fuzz_data_tree) {
  DataTreeLoadInitUnitsOnce();
  IPtr<IPmDataTreeNode> tree = NewBinaryDataTree();
  TOwned<TBytesStream> in(New<TBytesStream>(TBytes(data, data + size)));
  try {
    tree->LoadFromStream(in.get());
  } catch (const EReadError&) {
    Walk(tree);  // what was read so far stays usable
    return 0;
  } catch (const EAssertionFailed&) {
    Walk(tree);
    return 0;
  }
  DataTreeCheck(in->GetPosition() <= static_cast<Int64>(size), "position");
  Walk(tree);
  const TBytes image = Saved(tree);
  IPtr<IPmDataTreeNode> again = NewBinaryDataTree();
  TOwned<TBytesStream> back(New<TBytesStream>(image));
  again->LoadFromStream(back.get());
  DataTreeCheck(back->GetPosition() == static_cast<Int64>(image.size()), "whole image read");
  DataTreeCheck(Saved(again) == image, "stable image");
  return 0;
}
