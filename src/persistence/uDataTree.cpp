/*
 * Implements an in-memory tree of named, typed values with attributes, reached through
 * reference-counted handle objects and storable in a stream. The records are plain linked structs
 * owned by the tree, and callers see them only through node and attribute handles, which find or
 * change a record and open further handles on its neighbours. A handle raises the count in the
 * shared root and links itself into its record's list. Deleting a record therefore disables its
 * handles, and releasing the last handle frees the whole tree. Saving and loading walk the records
 * depth-first with matching layouts, so a change to one side needs the same change to the other.
 */
#include "persistence/uDataTree.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "runtime/iZOZBools.h"
#include "runtime/iZOZFloats.h"
#include "runtime/iZOZGuids.h"
#include "runtime/iZOZStrings.h"
#include "runtime/iZOZSystem.h"
#include "runtime/uCoreFunc.h"
#include "sys/system/FileSystem.h"
#include "sys/system/Lists.h"
#include "sys/system/Strings.h"
#include "sys/system/ScopeExit.h"

// ---------------------------------------------------------------- values

Int64 PmFloatToInt64(double value) {
  // 2^63 is exact as a double; anything at or beyond it (or NaN) has no Int64 form.
  if (!(value > -9223372036854775808.0 && value < 9223372036854775808.0)) return 0;
  // The cast drops the fraction towards zero, so 2.9 gives 2 and -2.9 gives -2. The range test
  // above must come first, because casting a double that does not fit is undefined behaviour.
  return static_cast<Int64>(value);
}

namespace {
// Copies the raw memory of the value, so the byte order is that of the machine. With little-endian
// integers, the int32_t value 1 becomes 01 00 00 00. T must be trivially copyable.
template <class T>
TBytes BytesOfValue(const T& v) {
  TBytes r(sizeof(T));
  std::memcpy(r.data(), &v, sizeof(T));
  return r;
}
}  // namespace

// The variant index used in each case must match the stored type, because std::get throws on a
// mismatch. Text that does not parse gives 0, as does a GUID, and a data block is first turned
// into text and then parsed.
Int64 TPmBinaryValue::AsInt64() const {
  switch (DataType()) {
    case bdtInteger: return std::get<0>(fValue);
    case bdtInt64: return std::get<1>(fValue);
    case bdtFloat: return PmFloatToInt64(std::get<2>(fValue));
    case bdtBoolean: return std::get<3>(fValue) ? 1 : 0;
    case bdtString: return ZOZString::StrToInt64Def(std::get<4>(fValue), 0);
    case bdtGUID: return 0;
    case bdtData: return ZOZString::StrToInt64Def(AsString(), 0);
  }
  return 0;
}

// Text and data are parsed directly as an Integer, while the remaining types go through AsInt64
// and are cut to 32 bits. An Int64 of 4294967301 (2^32 + 5) therefore reads as 5, and a float too
// large for Int64 reads as 0.
Integer TPmBinaryValue::AsInteger() const {
  switch (DataType()) {
    case bdtInteger: return std::get<0>(fValue);
    case bdtString: return ZOZString::StrToIntDef(std::get<4>(fValue), 0);
    case bdtData: return ZOZString::StrToIntDef(AsString(), 0);
    default: return static_cast<Integer>(static_cast<uint32_t>(AsInt64()));  // the low 32 bits
  }
}

// An Int64 beyond 2^53 in magnitude may be rounded here, since a double has only 53 bits of
// precision.
double TPmBinaryValue::AsFloat() const {
  switch (DataType()) {
    case bdtInteger: return std::get<0>(fValue);
    case bdtInt64: return static_cast<double>(std::get<1>(fValue));
    case bdtFloat: return std::get<2>(fValue);
    case bdtBoolean: return std::get<3>(fValue) ? 1 : 0;
    case bdtString: return uCoreFunc::StrDotToFloat(std::get<4>(fValue));
    case bdtGUID: return 0;
    case bdtData: return uCoreFunc::StrDotToFloat(AsString());
  }
  return 0;
}

// Numbers are true when they differ from zero, which includes a NaN. A GUID is true when it is not
// the null GUID.
bool TPmBinaryValue::AsBoolean() const {
  switch (DataType()) {
    case bdtInteger: return std::get<0>(fValue) != 0;
    case bdtInt64: return std::get<1>(fValue) != 0;
    case bdtFloat: return std::get<2>(fValue) != 0;
    case bdtBoolean: return std::get<3>(fValue);
    case bdtString: return ZOZBool::ToBool(std::get<4>(fValue));
    case bdtGUID: return std::get<5>(fValue) != ZOZGuid::NullGuid;
    case bdtData: return ZOZBool::ToBool(AsString());
  }
  return false;
}

// AsInt64, AsInteger, AsFloat, AsBoolean and AsGUID use this to decode a data block, so the
// bdtData case must not call any of them back. Floats are written with a dot, the same separator
// AsFloat expects when it parses text.
String TPmBinaryValue::AsString() const {
  switch (DataType()) {
    case bdtInteger: return IntToStr(std::get<0>(fValue));
    case bdtInt64: return IntToStr(std::get<1>(fValue));
    case bdtFloat: return ZOZFloat::FloatToStr(std::get<2>(fValue), u".");
    case bdtBoolean: return std::get<3>(fValue) ? u"A" : u"N";
    case bdtString: return std::get<4>(fValue);
    case bdtGUID: return ZOZGuid::Pack(std::get<5>(fValue));
    case bdtData: return ZOZString::UnicodeStringOf(std::get<6>(fValue));
  }
  return String();
}

// Only text, data and GUID values can yield a GUID; numbers and booleans give the null GUID.
TGUID TPmBinaryValue::AsGUID() const {
  switch (DataType()) {
    case bdtString: return ZOZGuid::Unpack(std::get<4>(fValue));
    case bdtGUID: return std::get<5>(fValue);
    case bdtData: return ZOZGuid::Unpack(AsString());
    default: return ZOZGuid::NullGuid;
  }
}

// The result has the size of the stored type: 4 bytes for an Integer, 8 for an Int64 or a float, 1
// for a boolean. A GUID gives its raw memory here, not the packed text that AsString returns.
TBytes TPmBinaryValue::AsData() const {
  switch (DataType()) {
    case bdtInteger: return BytesOfValue<int32_t>(std::get<0>(fValue));
    case bdtInt64: return BytesOfValue<int64_t>(std::get<1>(fValue));
    case bdtFloat: return BytesOfValue<double>(std::get<2>(fValue));
    case bdtBoolean: return TBytes{static_cast<uint8_t>(std::get<3>(fValue) ? 1 : 0)};
    case bdtString: return ZOZString::BytesOf(std::get<4>(fValue));
    case bdtGUID: return BytesOfValue<TGUID>(std::get<5>(fValue));
    case bdtData: return std::get<6>(fValue);
  }
  return TBytes();
}

// ---------------------------------------------------------------- records

namespace {

// A handle's link in the list of handles of its record. Freeing a record cuts the links
// of all its handles (Head becomes null), so a dead handle never reaches freed memory.
struct THandleLink {
  THandleLink* Prev = nullptr;
  THandleLink* Next = nullptr;
  // Address of the record's Handles field, not of the first link. This lets Detach update the list
  // start without knowing whether the record is a node or an attribute.
  THandleLink** Head = nullptr;

  // Pushes this link to the front of the list. The link must not be attached already, since its
  // old neighbours would keep pointing at it.
  void Attach(THandleLink*& head) {
    Next = head;
    if (head) head->Prev = this;
    head = this;
    Head = &head;
  }
  void Detach() {
    // A link cut by KillHandles stops here. Its Prev and Next are stale by then and may point to
    // handles that are already destroyed.
    if (!Head) return;
    if (Prev) Prev->Next = Next;
    else *Head = Next;
    if (Next) Next->Prev = Prev;
    Head = nullptr;
  }
  bool Alive() const { return Head != nullptr; }
};

// Only clears Head and frees nothing, because the handles belong to whoever holds references to
// them. Next stays intact, so the walk can go on.
void KillHandles(THandleLink* head) {
  for (THandleLink* h = head; h; h = h->Next) h->Head = nullptr;
}

struct TRec;

// One attribute, a member of its owner's doubly linked list. Parent is the owning node and is set
// by AppendAttr, so it is non-null for a linked attribute.
struct TAttrRec {
  TRec* Parent = nullptr;
  TAttrRec* Prev = nullptr;
  TAttrRec* Next = nullptr;
  String Name;
  TPmBinaryValue Value;
  THandleLink* Handles = nullptr;
};

// One node. It owns its children and attributes through the two lists, whose First and Last
// pointers are both null when a list is empty. Parent is null only for the root record, and
// several methods use that to recognise the root.
struct TRec {
  TRec* Parent = nullptr;
  TRec* Prev = nullptr;
  TRec* Next = nullptr;
  TRec* FirstChild = nullptr;
  TRec* LastChild = nullptr;
  TAttrRec* FirstAttr = nullptr;
  TAttrRec* LastAttr = nullptr;
  String Name;
  TPmBinaryValue Value;
  THandleLink* Handles = nullptr;
};

// State shared by the handles of one tree. RefCount counts live handles, not records, and includes
// handles whose record is already deleted, so a dead handle can still reach its root.
struct TRoot {
  String ID;
  TRec* Rec = nullptr;
  Integer RefCount = 0;
  TInterfaceList* Extensions = nullptr;
  bool AskingExtensions = false;  // an extension that is a handle of this tree must not ask again
};

// Node and attribute lookups both go through this comparison, so a change here alters how names
// match in both lists.
bool SameName(const String& a, const String& b) { return ZOZString::Same(a, b, false); }

// Returns the first match in list order. Names need not be unique, because appending and renaming
// do not check for duplicates, so a later child of the same name stays hidden until the first one
// is gone.
TRec* FindChild(TRec* r, const String& name) {
  for (TRec* c = r->FirstChild; c; c = c->Next)
    if (SameName(c->Name, name)) return c;
  return nullptr;
}

TAttrRec* FindAttr(TRec* r, const String& name) {
  for (TAttrRec* a = r->FirstAttr; a; a = a->Next)
    if (SameName(a->Name, name)) return a;
  return nullptr;
}

// Adds at the end without looking for an equal name. The value keeps its default state until the
// caller sets it.
TRec* AppendChild(TRec* parent, const String& name) {
  TRec* c = new TRec;
  c->Name = name;
  c->Parent = parent;
  c->Prev = parent->LastChild;
  if (parent->LastChild) parent->LastChild->Next = c;
  else parent->FirstChild = c;
  parent->LastChild = c;
  return c;
}

TAttrRec* AppendAttr(TRec* owner, const String& name) {
  TAttrRec* a = new TAttrRec;
  a->Name = name;
  a->Parent = owner;
  a->Prev = owner->LastAttr;
  if (owner->LastAttr) owner->LastAttr->Next = a;
  else owner->FirstAttr = a;
  owner->LastAttr = a;
  return a;
}

// Does not unlink the attribute. The caller either has done so or is discarding the whole list.
void FreeAttr(TAttrRec* a) {
  KillHandles(a->Handles);
  delete a;
}

// Without recursion, so that a tree of any depth can be freed.
void FreeSubtree(TRec* top) {
  // The top record is not unlinked here, so a caller that keeps the parent must call UnlinkChild
  // first.
  std::vector<TRec*> stack{top};
  while (!stack.empty()) {
    TRec* r = stack.back();
    stack.pop_back();
    // The children are queued before the record is deleted, because the list that leads to them
    // starts in that record.
    for (TRec* c = r->FirstChild; c; c = c->Next) stack.push_back(c);
    for (TAttrRec* a = r->FirstAttr; a;) {
      // Next is saved first, since FreeAttr deletes the attribute that holds it.
      TAttrRec* next = a->Next;
      FreeAttr(a);
      a = next;
    }
    KillHandles(r->Handles);
    delete r;
  }
}

// Requires a non-null Parent, so it must not be called for the root record. The removed record
// keeps its own old links, so it has to be freed or relinked afterwards.
void UnlinkChild(TRec* c) {
  TRec* p = c->Parent;
  if (c->Prev) c->Prev->Next = c->Next;
  else p->FirstChild = c->Next;
  if (c->Next) c->Next->Prev = c->Prev;
  else p->LastChild = c->Prev;
}

// Unlinking comes first because it reads the record's neighbours and parent, which is impossible
// once the record is freed.
void DeleteChildRec(TRec* c) {
  UnlinkChild(c);
  FreeSubtree(c);
}

void DeleteAttrRec(TAttrRec* a) {
  TRec* p = a->Parent;
  if (a->Prev) a->Prev->Next = a->Next;
  else p->FirstAttr = a->Next;
  if (a->Next) a->Next->Prev = a->Prev;
  else p->LastAttr = a->Prev;
  FreeAttr(a);
}

// Called when the last handle goes, so no handle can still reach the root. The records and the
// extension list go first because the root holds the only pointers to them.
void FreeTree(TRoot* root) {
  FreeSubtree(root->Rec);
  FreeObj(root->Extensions);
  delete root;
}

// ---------------------------------------------------------------- stream form

void WriteValue(TPmWriter* w, const TPmBinaryValue& v) {
  const TPmBinaryDataType t = v.DataType();
  // The type code goes first, because ReadValue needs it to know which payload follows. The enum's
  // numeric values are thus part of the stored format and must not be renumbered.
  w->WriteInteger(static_cast<Integer>(t));
  switch (t) {
    case bdtInteger: w->WriteInteger(v.AsInteger()); break;
    case bdtInt64: w->WriteInteger(v.AsInt64()); break;
    case bdtFloat: w->WriteFloat(v.AsFloat()); break;
    case bdtBoolean: w->WriteBoolean(v.AsBoolean()); break;
    case bdtString:
    // A GUID is stored as its packed text and unpacked again in ReadValue.
    case bdtGUID: w->WriteString(v.AsString()); break;
    case bdtData: {
      const TBytes d = v.AsData();
      // The length is written as an Integer, so a larger block is refused before the cast could
      // change its size.
      PM_ASSERT(d.size() <= static_cast<size_t>(std::numeric_limits<Integer>::max()), u"Data block too large");
      w->WriteInteger(static_cast<Integer>(d.size()));
      w->Write(d.data(), static_cast<Int64>(d.size()));
      break;
    }
  }
}

TPmBinaryValue ReadValue(TPmReader* r) {
  TPmBinaryValue v;
  const uint8_t code = static_cast<uint8_t>(r->ReadInteger());
  PM_ASSERT(code <= bdtData, u"Unknown binary data type");
  switch (code) {
    case bdtInteger: v.SetInteger(r->ReadInteger()); break;
    case bdtInt64: v.SetInt64(r->ReadInt64()); break;
    case bdtFloat: v.SetFloat(r->ReadFloat()); break;
    case bdtBoolean: v.SetBoolean(r->ReadBoolean()); break;
    case bdtString: v.SetString(r->ReadString()); break;
    case bdtGUID: v.SetGUID(ZOZGuid::Unpack(r->ReadString())); break;
    // Handles a data block: a length, then that many bytes. A zero or negative length gives an
    // empty block and reads no bytes.
    default: {
      const Integer n = r->ReadInteger();
      v.SetData(n > 0 ? r->ReadBytes(n) : TBytes());
      break;
    }
  }
  return v;
}

// Name, value and attribute list, and the start of the child list.
void WriteHead(TPmWriter* w, const TRec* n) {
  w->WriteString(n->Name);
  WriteValue(w, n->Value);
  w->WriteListBegin();
  for (const TAttrRec* a = n->FirstAttr; a; a = a->Next) {
    w->WriteString(a->Name);
    WriteValue(w, a->Value);
  }
  w->WriteListEnd();
  // The child list is opened here but closed by SaveRec, after the children have been written.
  w->WriteListBegin();
}

void ReadAttributes(TPmReader* r, TRec* n) {
  r->ReadListBegin();
  while (!r->EndOfList()) {
    const String name = r->ReadString();
    const TPmBinaryValue value = ReadValue(r);
    // The attribute is appended only after its name and value have been read, so a read that
    // throws leaves no half-filled attribute behind.
    AppendAttr(n, name)->Value = value;
  }
  r->ReadListEnd();
  // Enters the child list that WriteHead opened. LoadRec relies on this and closes that list
  // itself.
  r->ReadListBegin();
}

// Depth-first with an explicit stack: the cursor of each open child list.
void SaveRec(TPmWriter* w, const TRec* top) {
  WriteHead(w, top);
  std::vector<const TRec*> cursors{top->FirstChild};
  while (!cursors.empty()) {
    const TRec* n = cursors.back();
    if (!n) {
      w->WriteListEnd();
      cursors.pop_back();
      continue;
    }
    // The cursor moves to the sibling before the child list is pushed, so the walk resumes there
    // once that list is closed.
    cursors.back() = n->Next;
    WriteHead(w, n);
    cursors.push_back(n->FirstChild);
  }
}

// Replaces the target's name and value but appends the loaded attributes and children to those it
// already has. The caller must clear the node first if only the stored content should remain.
void LoadRec(TPmReader* r, TRec* target) {
  target->Name = r->ReadString();
  target->Value = ReadValue(r);
  ReadAttributes(r, target);
  // The stack holds the nodes whose child lists are still open, and its top is the parent of the
  // next record read. Reaching the end of a list returns to the node above.
  std::vector<TRec*> open{target};
  while (!open.empty()) {
    if (r->EndOfList()) {
      r->ReadListEnd();
      open.pop_back();
      continue;
    }
    String name = r->ReadString();
    const TPmBinaryValue value = ReadValue(r);
    TRec* c = AppendChild(open.back(), name);
    c->Value = value;
    ReadAttributes(r, c);
    open.push_back(c);
  }
}

[[noreturn]] void RaiseDeadHandle() { PM_ASSERT(false, u"Data tree handle used after its record was deleted"); }

// ---------------------------------------------------------------- handles

// What node and attribute handles share: the tree's count and the link to the record.
class TTreeHandle {
 protected:
  explicit TTreeHandle(TRoot* root) : fRoot(root) {
    PM_ASSERT(root != nullptr);
    ++fRoot->RefCount;
  }
  ~TTreeHandle() {
    // Detaching writes to the record or to neighbouring handles, so it is done before the tree,
    // and the record with it, may be freed.
    fLink.Detach();
    if (--fRoot->RefCount == 0) FreeTree(fRoot);
  }
  // The record pointer in a derived handle may dangle after a deletion, so it must be used only
  // after this check.
  void CheckAlive() const {
    if (!fLink.Alive()) RaiseDeadHandle();
  }
  TRoot* fRoot;
  THandleLink fLink;
};

// Declared ahead because the handle classes open one another through these functions, which in
// turn need the complete classes. Both return null for a null record, so navigation past the end
// of a list yields null.
IPtr<IPmDataTreeNode> OpenNode(TRoot* root, TRec* rec);
IPtr<IPmDataTreeAttribute> OpenAttr(TRoot* root, TAttrRec* attr);

// A handle on one attribute. Its methods fetch the record through A(), so a handle whose attribute
// was deleted raises an error instead of touching freed memory.
class TPmBinaryDataTreeAttribute : public TImplements<TInterfacedObject, IPmDataTreeAttribute>, TTreeHandle {
  PM_CLASS(TPmBinaryDataTreeAttribute, TImplements<TInterfacedObject, IPmDataTreeAttribute>)
 public:
  TPmBinaryDataTreeAttribute(TRoot* root, TAttrRec* attr) : TTreeHandle(root), fAttr(attr) {
    PM_ASSERT(attr != nullptr);
    fLink.Attach(attr->Handles);
  }

  String GetName() override { return A()->Name; }
  Integer GetAsInteger() override { return A()->Value.AsInteger(); }
  Int64 GetAsInt64() override { return A()->Value.AsInt64(); }
  double GetAsFloat() override { return A()->Value.AsFloat(); }
  bool GetAsBoolean() override { return A()->Value.AsBoolean(); }
  String GetAsString() override { return A()->Value.AsString(); }
  TGUID GetAsGUID() override { return A()->Value.AsGUID(); }
  IPtr<IPmDataTreeAttribute> GetNext() override { return OpenAttr(fRoot, A()->Next); }
  IPtr<IPmDataTreeAttribute> GetPrev() override { return OpenAttr(fRoot, A()->Prev); }
  IPtr<IPmDataTreeAttribute> GetFirst() override { return OpenAttr(fRoot, A()->Parent->FirstAttr); }
  IPtr<IPmDataTreeAttribute> GetLast() override { return OpenAttr(fRoot, A()->Parent->LastAttr); }
  void SetName(const String& value) override { A()->Name = value; }
  void SetAsInteger(Integer value) override { A()->Value.SetInteger(value); }
  void SetAsInt64(Int64 value) override { A()->Value.SetInt64(value); }
  void SetAsFloat(double value) override { A()->Value.SetFloat(value); }
  void SetAsBoolean(bool value) override { A()->Value.SetBoolean(value); }
  void SetAsString(const String& value) override { A()->Value.SetString(value); }
  void SetAsGUID(const TGUID& value) override { A()->Value.SetGUID(value); }
  // Adds a sibling at the end of the owner's list, not next to this attribute, even when the name
  // is already in use.
  IPtr<IPmDataTreeAttribute> Add(const String& name) override {
    return OpenAttr(fRoot, AppendAttr(A()->Parent, name));
  }
  // This kills the handle itself along with the others on the same attribute. The object stays
  // valid until released, but its other methods then fail the check.
  void Delete() override { DeleteAttrRec(A()); }

 private:
  TAttrRec* A() const {
    CheckAlive();
    return fAttr;
  }
  TAttrRec* fAttr;
};

// A handle on one node, also giving access to the tree-wide ID and extensions. Node operations go
// through R() or CheckAlive, whereas GetInterface makes no such check and still answers once the
// record is deleted.
class TPmBinaryDataTreeNode : public TImplements<TInterfacedObject, IPmBinaryDataTreeNode>, TTreeHandle {
  PM_CLASS(TPmBinaryDataTreeNode, TImplements<TInterfacedObject, IPmBinaryDataTreeNode>)
 public:
  TPmBinaryDataTreeNode(TRoot* root, TRec* rec) : TTreeHandle(root), fRec(rec) {
    PM_ASSERT(rec != nullptr);
    fLink.Attach(rec->Handles);
  }

  // The handle's own interfaces first, then the tree's extensions in order.
  bool GetInterface(const TGUID& iid, void** obj) override {
    // The class is declared with the derived interface only, so the ID of its base is matched here
    // by hand. The caller receives its own reference through _AddRef.
    if (iid == IPmDataTreeNode::IID) {
      IPmDataTreeNode* p = static_cast<IPmBinaryDataTreeNode*>(this);
      p->_AddRef();
      *obj = p;
      return true;
    }
    if (inherited::GetInterface(iid, obj)) return true;
    // The flag sits in the root and not in the handle, so a query that returns through a different
    // handle of the same tree also ends here instead of recursing without end.
    if (fRoot->AskingExtensions) return false;
    fRoot->AskingExtensions = true;
    bool found = false;
    {
      // Resets the flag on an exception too; otherwise the tree would ignore its extensions from
      // then on.
      TScopeExit atEnd([&] { fRoot->AskingExtensions = false; });
      TInterfaceList* ext = fRoot->Extensions;
      for (Integer i = 0; i < ext->Count() && !found; ++i) {
        // Holds a reference to the extension during the query. Null entries are skipped, and the
        // first extension that answers S_OK ends the loop.
        IPtr<IInterface> e = ext->Get(i);
        found = e && e->QueryInterface(iid, obj) == S_OK;
      }
    }
    return found;
  }

  String GetTreeID() override {
    CheckAlive();
    return fRoot->ID;
  }
  String GetName() override { return R()->Name; }
  Integer GetAsInteger() override { return R()->Value.AsInteger(); }
  Int64 GetAsInt64() override { return R()->Value.AsInt64(); }
  double GetAsFloat() override { return R()->Value.AsFloat(); }
  bool GetAsBoolean() override { return R()->Value.AsBoolean(); }
  String GetAsString() override { return R()->Value.AsString(); }
  TBytes GetAsData() override { return R()->Value.AsData(); }
  TGUID GetAsGUID() override { return R()->Value.AsGUID(); }
  // Keeps the low 8 bits of the Integer, so a stored 300 reads as 44.
  Byte GetAsEnum() override { return static_cast<Byte>(R()->Value.AsInteger()); }

  IPtr<IPmDataTreeNode> GetRoot() override {
    CheckAlive();
    return OpenNode(fRoot, fRoot->Rec);
  }
  IPtr<IPmDataTreeNode> GetParent() override { return OpenNode(fRoot, R()->Parent); }
  IPtr<IPmDataTreeNode> GetNext() override { return OpenNode(fRoot, R()->Next); }
  IPtr<IPmDataTreeNode> GetPrev() override { return OpenNode(fRoot, R()->Prev); }
  // The root has no sibling list, so it counts as its own first and last sibling.
  IPtr<IPmDataTreeNode> GetFirst() override {
    TRec* r = R();
    return OpenNode(fRoot, r->Parent ? r->Parent->FirstChild : r);
  }
  IPtr<IPmDataTreeNode> GetLast() override {
    TRec* r = R();
    return OpenNode(fRoot, r->Parent ? r->Parent->LastChild : r);
  }
  IPtr<IPmDataTreeNode> GetFirstChild() override { return OpenNode(fRoot, R()->FirstChild); }
  IPtr<IPmDataTreeNode> GetLastChild() override { return OpenNode(fRoot, R()->LastChild); }
  IPtr<IPmDataTreeNode> GetChild(const String& name) override { return OpenNode(fRoot, FindChild(R(), name)); }
  IPtr<IPmDataTreeAttribute> GetFirstAttribute() override { return OpenAttr(fRoot, R()->FirstAttr); }
  IPtr<IPmDataTreeAttribute> GetLastAttribute() override { return OpenAttr(fRoot, R()->LastAttr); }
  IPtr<IPmDataTreeAttribute> GetAttribute(const String& name) override {
    return OpenAttr(fRoot, FindAttr(R(), name));
  }

  // Changes the ID of the whole tree from any of its nodes. SaveRec does not write the ID, so it
  // has to be kept separately if it must survive a save and load.
  void SetTreeID(const String& value) override {
    CheckAlive();
    fRoot->ID = value;
  }
  void SetName(const String& value) override { R()->Name = value; }
  void SetAsInteger(Integer value) override { R()->Value.SetInteger(value); }
  void SetAsInt64(Int64 value) override { R()->Value.SetInt64(value); }
  void SetAsFloat(double value) override { R()->Value.SetFloat(value); }
  void SetAsBoolean(bool value) override { R()->Value.SetBoolean(value); }
  void SetAsString(const String& value) override { R()->Value.SetString(value); }
  void SetAsData(const TBytes& value) override { R()->Value.SetData(value); }
  void SetAsGUID(const TGUID& value) override { R()->Value.SetGUID(value); }
  void SetAsEnum(Byte value) override { R()->Value.SetInteger(value); }

  // The list belongs to the tree, so an extension added through one node is offered by its other
  // node handles as well. Order matters, since the first one to support an interface wins.
  void AddExtension(const IPtr<IInterface>& extension) override {
    CheckAlive();
    fRoot->Extensions->Add(extension);
  }
  void RemoveExtension(const IPtr<IInterface>& extension) override {
    CheckAlive();
    fRoot->Extensions->Remove(extension);
  }

  // The new node goes to the end of the sibling list, not directly after this one.
  IPtr<IPmDataTreeNode> AddNode(const String& name) override {
    TRec* r = R();
    PM_ASSERT(r->Parent != nullptr, u"The root has no siblings");
    return OpenNode(fRoot, AppendChild(r->Parent, name));
  }
  void Delete() override {
    TRec* r = R();
    // The root record lives as long as the tree, because GetRoot and FreeTree use fRoot->Rec
    // without a null check.
    PM_ASSERT(r->Parent != nullptr, u"The root cannot be deleted");
    DeleteChildRec(r);
  }
  IPtr<IPmDataTreeNode> AddChild(const String& name) override { return OpenNode(fRoot, AppendChild(R(), name)); }
  void DeleteChild(const String& name) override {
    if (TRec* c = FindChild(R(), name)) DeleteChildRec(c);
  }
  void DeleteChildren() override {
    // DeleteChildRec moves FirstChild on to the next child, so the loop ends when the list is
    // empty. This node and its own handles stay alive.
    TRec* r = R();
    while (r->FirstChild) DeleteChildRec(r->FirstChild);
  }
  IPtr<IPmDataTreeAttribute> AddAttribute(const String& name) override {
    return OpenAttr(fRoot, AppendAttr(R(), name));
  }
  void DeleteAttribute(const String& name) override {
    if (TAttrRec* a = FindAttr(R(), name)) DeleteAttrRec(a);
  }
  void DeleteAttributes() override {
    TRec* r = R();
    while (r->FirstAttr) DeleteAttrRec(r->FirstAttr);
  }

  void LoadFromStream(TStream* stream) override {
    TOwned<TPmReader> reader(New<TPmReader>(stream, PmDataTreeBufferSize));
    LoadFromReader(reader.get());
  }
  void SaveToStream(TStream* stream) override {
    TOwned<TPmWriter> writer(New<TPmWriter>(stream, PmDataTreeBufferSize));
    SaveToWriter(writer.get());
    // Sends what is still in the writer's buffer to the stream before the writer is destroyed.
    writer->FlushBuffer();
  }
  void LoadFromFile(const String& fileName) override {
    TOwned<TFileStream> f(New<TFileStream>(fileName, static_cast<Word>(fmOpenRead | fmShareDenyWrite)));
    LoadFromStream(f.get());
  }
  void SaveToFile(const String& fileName) override {
    TOwned<TFileStream> f(New<TFileStream>(fileName, fmCreate));
    SaveToStream(f.get());
  }
  // Works on this handle's node, which need not be the root, so a single branch can be loaded or
  // saved on its own.
  void LoadFromReader(TPmReader* reader) override { LoadRec(reader, R()); }
  void SaveToWriter(TPmWriter* writer) override { SaveRec(writer, R()); }

  String GetPreviewString() override { ZOZSystem::NotImplemented(); }
  void Assign(const IPtr<IPmDataTreeNode>& from) override {
    (void)from;
    PM_ASSERT(false, u"not implemented");
  }

  // The write family: a value equal to the default removes the child.
  void WriteInteger(const String& name, Integer value, Integer def) override {
    // Storing 5 with default 5 removes the child, and a later ReadInteger with default 5 returns 5
    // again. Reader and writer must therefore pass the same default.
    if (TPmBinaryValue* v = ChildFor(name, value != def)) v->SetInteger(value);
  }
  void WriteInt64(const String& name, Int64 value, Int64 def) override {
    if (TPmBinaryValue* v = ChildFor(name, value != def)) v->SetInt64(value);
  }
  void WriteFloat(const String& name, double value, double def) override {
    // A NaN equals nothing, not even a NaN default, so it is stored rather than removing the
    // child.
    if (TPmBinaryValue* v = ChildFor(name, !(value == def))) v->SetFloat(value);
  }
  void WriteBoolean(const String& name, bool value, bool def) override {
    if (TPmBinaryValue* v = ChildFor(name, value != def)) v->SetBoolean(value);
  }
  void WriteString(const String& name, const String& value, const String& def) override {
    if (TPmBinaryValue* v = ChildFor(name, value != def)) v->SetString(value);
  }
  void WriteData(const String& name, const TBytes& value) override {
    if (TPmBinaryValue* v = ChildFor(name, !value.empty())) v->SetData(value);
  }
  void WriteGUID(const String& name, const TGUID& value) override {
    if (TPmBinaryValue* v = ChildFor(name, value != ZOZGuid::NullGuid)) v->SetGUID(value);
  }
  // Stored as an Integer with 0 as the default, so writing 0 removes the child and ReadEnum then
  // returns 0. The last parameter is not used.
  void WriteEnum(const String& name, Byte value, const String&) override { WriteInteger(name, value, 0); }
  void WriteSet(const String& name, Byte value) override { WriteInteger(name, value, 0); }

  Integer ReadInteger(const String& name, Integer def) override {
    // The default covers only a missing child. A child of another type is converted, so a stored
    // boolean true reads as 1.
    const TRec* c = FindChild(R(), name);
    return c ? c->Value.AsInteger() : def;
  }
  Int64 ReadInt64(const String& name, Int64 def) override {
    const TRec* c = FindChild(R(), name);
    return c ? c->Value.AsInt64() : def;
  }
  double ReadFloat(const String& name, double def) override {
    const TRec* c = FindChild(R(), name);
    return c ? c->Value.AsFloat() : def;
  }
  bool ReadBoolean(const String& name, bool def) override {
    const TRec* c = FindChild(R(), name);
    return c ? c->Value.AsBoolean() : def;
  }
  String ReadString(const String& name, const String& def) override {
    const TRec* c = FindChild(R(), name);
    return c ? c->Value.AsString() : def;
  }
  TBytes ReadData(const String& name) override {
    const TRec* c = FindChild(R(), name);
    return c ? c->Value.AsData() : TBytes();
  }
  TGUID ReadGUID(const String& name) override {
    const TRec* c = FindChild(R(), name);
    return c ? c->Value.AsGUID() : ZOZGuid::NullGuid;
  }
  Byte ReadEnum(const String& name, const String&) override { return static_cast<Byte>(ReadInteger(name, 0)); }
  Byte ReadSet(const String& name) override { return static_cast<Byte>(ReadInteger(name, 0)); }

  void WriteIntegerAttribute(const String& name, Integer value, Integer def) override {
    // Follows the same default rule as the child values, but in the attribute list, so a child and
    // an attribute may share a name without affecting each other.
    if (TPmBinaryValue* v = AttrFor(name, value != def)) v->SetInteger(value);
  }
  void WriteInt64Attribute(const String& name, Int64 value, Int64 def) override {
    if (TPmBinaryValue* v = AttrFor(name, value != def)) v->SetInt64(value);
  }
  void WriteFloatAttribute(const String& name, double value, double def) override {
    if (TPmBinaryValue* v = AttrFor(name, !(value == def))) v->SetFloat(value);
  }
  void WriteBooleanAttribute(const String& name, bool value, bool def) override {
    if (TPmBinaryValue* v = AttrFor(name, value != def)) v->SetBoolean(value);
  }
  void WriteStringAttribute(const String& name, const String& value, const String& def) override {
    if (TPmBinaryValue* v = AttrFor(name, value != def)) v->SetString(value);
  }
  void WriteGUIDAttribute(const String& name, const TGUID& value) override {
    if (TPmBinaryValue* v = AttrFor(name, value != ZOZGuid::NullGuid)) v->SetGUID(value);
  }
  void WriteEnumAttribute(const String& name, Byte value, const String&) override {
    WriteIntegerAttribute(name, value, 0);
  }

  Integer ReadIntegerAttribute(const String& name, Integer def) override {
    const TAttrRec* a = FindAttr(R(), name);
    return a ? a->Value.AsInteger() : def;
  }
  Int64 ReadInt64Attribute(const String& name, Int64 def) override {
    const TAttrRec* a = FindAttr(R(), name);
    return a ? a->Value.AsInt64() : def;
  }
  double ReadFloatAttribute(const String& name, double def) override {
    const TAttrRec* a = FindAttr(R(), name);
    return a ? a->Value.AsFloat() : def;
  }
  bool ReadBooleanAttribute(const String& name, bool def) override {
    const TAttrRec* a = FindAttr(R(), name);
    return a ? a->Value.AsBoolean() : def;
  }
  String ReadStringAttribute(const String& name, const String& def) override {
    const TAttrRec* a = FindAttr(R(), name);
    return a ? a->Value.AsString() : def;
  }
  TGUID ReadGUIDAttribute(const String& name) override {
    const TAttrRec* a = FindAttr(R(), name);
    return a ? a->Value.AsGUID() : ZOZGuid::NullGuid;
  }
  Byte ReadEnumAttribute(const String& name, const String&) override {
    return static_cast<Byte>(ReadIntegerAttribute(name, 0));
  }

 private:
  // Gate to the record for the methods above. The pointer it returns must not be used after a call
  // that may delete this node.
  TRec* R() const {
    CheckAlive();
    return fRec;
  }
  // The value slot of the first child named name when the value differs from the
  // default (appending the child when there is none); otherwise removes that child.
  TPmBinaryValue* ChildFor(const String& name, bool differs) {
    TRec* r = R();
    TRec* c = FindChild(r, name);
    // The pointer leads into the record itself, so the caller must set the value at once, before
    // anything can delete that record.
    if (differs) return &(c ? c : AppendChild(r, name))->Value;
    // Removes the child's whole subtree and kills any handles open in it, not just the value.
    if (c) DeleteChildRec(c);
    return nullptr;
  }
  // The counterpart of ChildFor for attributes: a value slot to fill, or null once the value
  // equals the default and any existing attribute has been removed.
  TPmBinaryValue* AttrFor(const String& name, bool differs) {
    TRec* r = R();
    TAttrRec* a = FindAttr(r, name);
    if (differs) return &(a ? a : AppendAttr(r, name))->Value;
    if (a) DeleteAttrRec(a);
    return nullptr;
  }
  TRec* fRec;
};

PM_CLASS_IMPL(TPmBinaryDataTreeAttribute)
PM_CLASS_IMPL(TPmBinaryDataTreeNode)

IPtr<IPmDataTreeNode> OpenNode(TRoot* root, TRec* rec) {
  if (!rec) return nullptr;
  // Creates a new handle on each call, so two handles to the same node are different objects, and
  // comparing their pointers does not show whether the node is the same.
  return IPtr<IPmBinaryDataTreeNode>(New<TPmBinaryDataTreeNode>(root, rec));
}

IPtr<IPmDataTreeAttribute> OpenAttr(TRoot* root, TAttrRec* attr) {
  if (!attr) return nullptr;
  return IPtr<IPmDataTreeAttribute>(New<TPmBinaryDataTreeAttribute>(root, attr));
}

}  // namespace

// The root starts with a count of 0, and the handle opened here raises it to 1. The caller must
// keep that handle or another from the same tree, because releasing the last one frees everything.
IPtr<IPmDataTreeNode> NewBinaryDataTree() {
  TRoot* root = new TRoot;
  root->Rec = new TRec;
  root->Extensions = New<TInterfaceList>();
  return OpenNode(root, root->Rec);
}
