/*
 * Saves an object into a tree node as a class ID attribute followed by the object's own content,
 * and rebuilds it by offering that ID to the registered factories in turn until one returns an
 * object. The factory here keeps its classes in a vector sorted by ID, with IDs and display names
 * taken from short-lived instances at registration. Before saved data can load, InitializeMarshal
 * must have run, the class must be registered with a factory, and that factory with the
 * marshaller.
 */
#include "persistence/uMarshal.h"

#include "sys/system/Format.h"
#include "sys/system/LocaleText.h"
#include "sys/system/ScopeExit.h"

PM_CLASS_IMPL(EPmMarshal)
PM_CLASS_IMPL(TPmMarshal)
PM_CLASS_IMPL(TPmSerializableObject)
PM_CLASS_IMPL(TPmSerializableObjectFactory)

const char16_t* const SPmMarshalCannotCreate = u"Nepodařilo se vytvořit objekt třídy \"%s\".";

TPmMarshal* GlobalMarshal = nullptr;

namespace {
// Save and Load share this name; changing it makes trees saved earlier unreadable.
constexpr const char16_t* kClassIDAttr = u"ClassID";
}

// ---------------------------------------------------------------- marshaller

TPmMarshal::TPmMarshal() : fFactories(New<TInterfaceList>()) {}

TPmMarshal::~TPmMarshal() { FreeObj(fFactories); }

void TPmMarshal::RegisterFactory(const IPtr<IPmSerializableFactory>& factory) { fFactories->Add(factory); }

void TPmMarshal::UnregisterFactory(const IPtr<IPmSerializableFactory>& factory) {
  if (const Integer i = fFactories->IndexOf(factory); i >= 0) fFactories->Delete(i);
}

IPtr<IPmSerializable> TPmMarshal::CreateObject(const String& classID) {
  for (Integer i = 0; i < fFactories->Count(); ++i) {
    IPtr<IPmSerializableFactory> f;
    if (!Supports(fFactories->Get(i), f)) continue;
    if (IPtr<IPmSerializable> obj = f->CreateObject(classID)) return obj;
  }
  throw EPmMarshal(Format(SPmMarshalCannotCreate, {classID}));
}

String TPmMarshal::GetClassDisplayName(const String& classID) {
  for (Integer i = 0; i < fFactories->Count(); ++i) {
    IPtr<IPmSerializableFactory> f;
    if (!Supports(fFactories->Get(i), f)) continue;
    String name = f->GetClassDisplayName(classID);
    if (!name.empty()) return name;
  }
  return String();
}

void TPmMarshal::Save(const IPtr<IPmDataTreeNode>& data, const IPtr<IPmSerializable>& object) {
  PM_ASSERT(data != nullptr);
  PM_ASSERT(object != nullptr);
  data->WriteStringAttribute(kClassIDAttr, object->GetClassID(), String());
  object->Save(data);
}

void TPmMarshal::Save(const IPtr<IPmDataTreeNode>& data, const String& name, const IPtr<IPmSerializable>& object) {
  PM_ASSERT(data != nullptr);
  // A nil object adds no child; on a fresh node Load by the same name then finds none and returns
  // nil, so nil survives the round trip.
  if (!object) return;
  Save(data->AddChild(name), object);
}

IPtr<IPmSerializable> TPmMarshal::Load(const IPtr<IPmDataTreeNode>& data) {
  if (!data) return nullptr;
  // Without the attribute the ID is empty. The factory below answers that with nil, and unless
  // another one takes it, CreateObject raises EPmMarshal.
  IPtr<IPmSerializable> obj = CreateObject(data->ReadStringAttribute(kClassIDAttr, String()));
  obj->Load(data);
  return obj;
}

IPtr<IPmSerializable> TPmMarshal::Load(const IPtr<IPmDataTreeNode>& data, const String& name) {
  PM_ASSERT(data != nullptr);
  return Load(data->GetChild(name));
}

IPtr<IPmSerializable> TPmMarshal::CloneObject(const IPtr<IPmSerializable>& object) {
  if (!object) return nullptr;
  // The copy goes through a scratch tree, so it carries just what Save writes, and the class must
  // be known to a registered factory.
  IPtr<IPmDataTreeNode> scratch = NewBinaryDataTree();
  Save(scratch, object);
  return Load(scratch);
}

// ---------------------------------------------------------------- serialisable object

void TPmSerializableObject::AfterConstruction() {
  // Cleared while the construction reference still holds the object.
  Clear();
  inherited::AfterConstruction();
}

void TPmSerializableObject::Load(const IPtr<IPmDataTreeNode>& data) {
  fLoading = true;
  // Runs on an exception from DoLoad too, so the flag does not stay set.
  TScopeExit atEnd([&] { fLoading = false; });
  Clear();
  if (data) DoLoad(data);
}

void TPmSerializableObject::Save(const IPtr<IPmDataTreeNode>& data) {
  PM_ASSERT(data != nullptr);
  DoSave(data);
}

bool TPmSerializableObject::SameAs(const IPtr<IPmSerializable>& object) {
  if (!object) return false;
  // An exact comparison, unlike the factory's, which ignores letter case.
  if (object->GetClassID() != GetClassID()) return false;
  return DoSameAs(object);
}

// ---------------------------------------------------------------- factory

namespace {
// A fresh instance of a serialisable class, held by its interface.
IPtr<IPmSerializable> Instantiate(TPmSerializableObjectClass cls, TPmSerializableObject*& obj) {
  TObject* o = cls->Create();
  // The cast is unchecked and rests on the assertion in ClassIDs at registration. obj does not own
  // the object: it is valid only while a handle holds it.
  obj = static_cast<TPmSerializableObject*>(o);
  return IPtr<IPmSerializable>(obj);
}

// The ID comes from a virtual method, so an instance has to be made to ask for it. Registering or
// unregistering a class therefore runs its constructor and DoClear; holder releases the instance
// on return.
void ClassIDs(TPmSerializableObjectClass cls, String& id, String& displayName) {
  PM_ASSERT(cls != nullptr);
  PM_ASSERT(cls->InheritsFrom(TPmSerializableObject::StaticClass()), u"Not a serialisable class");
  TPmSerializableObject* obj;
  IPtr<IPmSerializable> holder = Instantiate(cls, obj);
  id = obj->DoGetClassID();
  displayName = obj->DoGetClassDisplayName();
}
}  // namespace

// Halves the range down to the first entry not below id, going on to the left after a match. With
// B, D, F, looking for D gives 1 and found; looking for E gives 2 and not found, which is where
// RegisterClass inserts it to keep the order.
size_t TPmSerializableObjectFactory::Find(const String& id, bool& found) const {
  size_t lo = 0, hi = fClasses.size();
  found = false;
  while (lo < hi) {
    const size_t mid = (lo + hi) / 2;
    const Integer c = AnsiCompareText(fClasses[mid].ID, id);
    if (c < 0) {
      lo = mid + 1;
    } else {
      if (c == 0) found = true;
      hi = mid;
    }
  }
  return lo;
}

void TPmSerializableObjectFactory::RegisterClass(TPmSerializableObjectClass cls) {
  TEntry e;
  ClassIDs(cls, e.ID, e.DisplayName);
  e.Class = cls;
  bool found;
  const size_t at = Find(e.ID, found);
  PM_ASSERT(!found, u"Class ID registered twice");
  fClasses.insert(fClasses.begin() + static_cast<std::ptrdiff_t>(at), std::move(e));
}

void TPmSerializableObjectFactory::UnregisterClass(TPmSerializableObjectClass cls) {
  String id, displayName;
  ClassIDs(cls, id, displayName);
  bool found;
  // The entry is found by the class's ID, not by its class pointer; an unknown ID changes nothing.
  const size_t at = Find(id, found);
  if (found) fClasses.erase(fClasses.begin() + static_cast<std::ptrdiff_t>(at));
}

IPtr<IPmSerializable> TPmSerializableObjectFactory::CreateObject(const String& classID) {
  // A class without an ID is saved without one, and such data never loads.
  if (classID.empty()) return nullptr;
  bool found;
  const size_t at = Find(classID, found);
  if (!found) return nullptr;
  TPmSerializableObject* obj;
  return Instantiate(fClasses[at].Class, obj);
}

String TPmSerializableObjectFactory::GetClassDisplayName(const String& classID) {
  bool found;
  const size_t at = Find(classID, found);
  return found ? fClasses[at].DisplayName : String();
}

// ---------------------------------------------------------------- unit

void InitializeMarshal() { GlobalMarshal = New<TPmMarshal>(); }

void FinalizeMarshal() { FreeAndNil(GlobalMarshal); }
