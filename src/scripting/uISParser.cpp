/*
 * Builds a tree of the declarations in Pascal source and answers completion and parameter queries
 * from it. ParseText runs the inherited parser over a text; the grammar hooks overridden here
 * update the tree from the current token and let the inherited rule read on. fActiveEntity is the
 * open scope, shared by the hooks and by Next, which closes scopes at certain keywords. Search,
 * TypeChain, CorrrectCompletion and GetParameters then walk the tree. The last results are kept
 * and may point into it, so Parse and the clearing methods call Forget before they change
 * anything.
 */
#include "scripting/uISParser.h"

#include <algorithm>
#include <unordered_set>
#include <utility>

#include "runtime/iZOZStreams.h"
#include "sys/system/Exceptions.h"
#include "sys/system/LocaleText.h"
#include "sys/system/ScopeExit.h"
#include "sys/system/Strings.h"
#include "sys/vcl/gfx/Pictures.h"

PM_CLASS_IMPL(TCcParEntity)
PM_CLASS_IMPL(TCcPasPar)

const char16_t* const ccModuleLocal = u"-loc-";
const char16_t* const ccModuleSys = u"-sys-";
const char16_t* const ccModuleReserved = u"-reserved-";
const char16_t* const ccModuleFunc = u"-func-";
const char16_t* const ccModuleData = u"-data-";

namespace {
// Deeper entities go under the root: the tree walks stay shallow whatever the text.
constexpr Integer kMaxEntityLevel = 512;
// The type chain's levels and the steps of a compatibility test.
constexpr Integer kMaxChainLevel = 19;

// Constructors and destructors are not counted, so what is declared directly in them fails
// IsLocalParam.
bool IsRoutine(const TCcParEntity* e) {
  if (!e) return false;
  TCcStatementType k = e->StatementKind();
  return k == stFunction || k == stProcedure || k == stClassFunction || k == stClassProcedure;
}
bool IsLocalDeclaration(const TCcParEntity* e) {
  TCcStatementType k = e->StatementKind();
  return k == stLocalVar || k == stLocalType || k == stLocalConst;
}
bool IsTopDeclaration(const TCcParEntity* e) {
  TCcStatementType k = e->StatementKind();
  return k == stVar || k == stType || k == stConst;
}

// Level 7 becomes "07" and 12 stays "12". The chain and the completion keys are read back as
// exactly two digits, which suffices because levels stop at kMaxChainLevel.
String TwoDigits(Integer n) {
  String s = IntToStr(n);
  return s.size() < 2 ? u"0" + s : s;
}

// Empty parts are kept: "a..b" gives "a", "" and "b", and an empty text gives one empty part.
std::vector<String> SplitDots(const String& s) {
  std::vector<String> parts;
  size_t from = 0;
  for (;;) {
    size_t dot = s.find(u'.', from);
    parts.push_back(s.substr(from, dot == String::npos ? String::npos : dot - from));
    if (dot == String::npos) return parts;
    from = dot + 1;
  }
}

// Calls f for every entity below e, depth-first in child order, until f returns true.
template <class F>
bool Walk(const TCcParEntity* e, F& f) {
  // A true from f ends the whole walk, because each level of the recursion passes it up.
  const TCcParEntities& kids = e->KindPars();
  for (Integer i = 0; i < kids.Count(); ++i) {
    TCcParEntity* child = kids.Items(i);
    if (f(child) || Walk(child, f)) return true;
  }
  return false;
}

// The order of the completion list: by the level in a key's first two digits; keys
// without them (locals start with a blank) first.
Integer SortLevel(const String& key) {
  // "01Name" gives 1, while " x" gives -1 and so comes before it.
  if (key.size() >= 2 && key[0] >= u'0' && key[0] <= u'9' && key[1] >= u'0' && key[1] <= u'9')
    return (key[0] - u'0') * 10 + (key[1] - u'0');
  return -1;
}
}  // namespace

// --- TCcParEntities ---

TCcParEntities::~TCcParEntities() {
  // The name index goes first, as it holds the same pointers. Each child is then taken off the
  // list and unlinked before it is freed, so that its destructor's SetParent does not come back to
  // this list.
  fByName.clear();
  while (!fItems.empty()) {
    TCcParEntity* e = fItems.back();
    fItems.pop_back();
    e->fParent = nullptr;  // already out of this list
    FreeObj(e);
  }
}

Integer TCcParEntities::IndexOf(const TCcParEntity* entity) const {
  // Searched from the end, because ClearTopLevel frees children from last to first and then finds
  // them quickly.
  for (size_t i = fItems.size(); i-- > 0;)
    if (fItems[i] == entity) return static_cast<Integer>(i);
  return -1;
}

TCcParEntity* TCcParEntities::FindName(const String& name) const {
  // Entries under one name carry their fOrder, so among children of equal name the first added is
  // returned.
  auto it = fByName.find(name);
  return it == fByName.end() || it->second.empty() ? nullptr : it->second.begin()->second;
}

void TCcParEntities::Add(TCcParEntity* entity) {
  // The number stays with the entity through a rename, so it keeps its place among children of
  // equal name. Moving to another parent gives it a new one.
  entity->fOrder = fNextOrder++;
  fItems.push_back(entity);
  fByName[entity->fNameEnt].emplace(entity->fOrder, entity);
}

void TCcParEntities::Remove(TCcParEntity* entity) {
  const Integer i = IndexOf(entity);
  if (i < 0) return;
  fItems.erase(fItems.begin() + i);
  // The entry is looked up under the entity's current name. A name changed without Rename would
  // leave a dangling pointer in the index.
  if (auto it = fByName.find(entity->fNameEnt); it != fByName.end()) {
    it->second.erase({entity->fOrder, entity});
    if (it->second.empty()) fByName.erase(it);
  }
}

void TCcParEntities::Rename(TCcParEntity* entity, const String& oldName) {
  if (auto it = fByName.find(oldName); it != fByName.end()) {
    it->second.erase({entity->fOrder, entity});
    if (it->second.empty()) fByName.erase(it);
  }
  fByName[entity->fNameEnt].emplace(entity->fOrder, entity);
}

// --- TCcParEntity ---

TCcParEntity::TCcParEntity(TCcParEntity* aParent) : fParent(aParent) {
  // A new child is filed under an empty name until SetNameEnt moves it to its real one.
  if (fParent) fParent->fKindPars.Add(this);
}

TCcParEntity::~TCcParEntity() { SetParent(nullptr); }

void TCcParEntity::SetParent(TCcParEntity* value) {
  if (value == fParent) return;
  if (fParent) fParent->fKindPars.Remove(this);
  fParent = value;
  if (fParent) fParent->fKindPars.Add(this);
}

void TCcParEntity::SetNameEnt(const String& value) {
  // An entity without a parent is called ROOT whatever value is passed. The new name is set before
  // Rename, which files the entity under fNameEnt and needs the old name just to find the former
  // entry.
  const String old = std::exchange(fNameEnt, fParent ? value : String(u"ROOT"));
  if (fParent && old != fNameEnt) fParent->fKindPars.Rename(this, old);
}

void TCcParEntity::SetIcon(TIcon* value) {
  if (!value) {
    fIcon.reset();
    return;
  }
  // The entity keeps an icon of its own and assigns from value, so it does not hold the caller's
  // object.
  if (!fIcon) fIcon.reset(New<TIcon>());
  fIcon->Assign(value);
}

// The root is at level 0 and its direct children at 1.
Integer TCcParEntity::Level() const {
  Integer n = 0;
  for (const TCcParEntity* p = fParent; p; p = p->fParent) ++n;
  return n;
}

bool TCcParEntity::IsLocalParam() const { return IsRoutine(fParent); }

bool TCcParEntity::IsLocalParamAtLine(Integer aLine, const String& aModuleName) const {
  // The start line belongs to the routine and the end line does not: a routine from 10 to 20
  // covers 10 to 19. An end line of 0 means that its "end" was not met, and the routine then
  // reaches to the end of the text.
  return IsRoutine(fParent) && fModuleName == aModuleName && fParent->fStartLineNumber <= aLine &&
         (fParent->fEndLineNumber == 0 || fParent->fEndLineNumber > aLine);
}

bool TCcParEntity::IsCorrectParentClass(const String& aClass, const String& aIdentifier, Integer& aLevel) const {
  aLevel = 0;
  if (!fParent) return false;
  if (fParent->fStatementKind == stClass) {
    // aClass is a chain from TypeChain. In "00TFoo;01TBar;02TObject" the parent TBar is found at p
    // = 10, and the two characters before it, "01", give level 1. Requiring digits there rejects a
    // hit on the tail of a longer class name.
    Integer p = Pos(AnsiUpperCase(fParent->fNameEnt) + u";", AnsiUpperCase(aClass));
    if (p > 2 && aClass[p - 3] >= u'0' && aClass[p - 3] <= u'9' && aClass[p - 2] >= u'0' && aClass[p - 2] <= u'9') {
      aLevel = (aClass[p - 3] - u'0') * 10 + (aClass[p - 2] - u'0');
      return true;
    }
    return false;
  }
  // A parent that is not a class has no chain; it has to match the identifier by its full path and
  // gets level 1.
  aLevel = 1;
  return AnsiSameText(fParent->FullPath(), aIdentifier);
}

String TCcParEntity::FullPath() const {
  String path;
  // Stops below the root, so the name ROOT is not part of a path and the root's own path is empty.
  for (const TCcParEntity* e = this; e && e->fParent; e = e->fParent) path = path.empty() ? e->fNameEnt : e->fNameEnt + u"." + path;
  return path;
}

String TCcParEntity::NameWithParent() const {
  return fParent && fParent->fStatementKind == stClass ? fParent->fNameEnt + u"." + fNameEnt : fNameEnt;
}

String TCcParEntity::ParentClass() const {
  return fParent && fParent->fStatementKind == stClass ? fParent->fNameEnt : String();
}

// A function with one parameter a of type Integer and the type String gives "(a: Integer):
// String". Kinds outside both tests give an empty text.
String TCcParEntity::Arguments() const {
  String text;
  TCcStatementType k = fStatementKind;
  if (k == stFunction || k == stProcedure || k == stConstructor || k == stDestructor || k == stClassFunction ||
      k == stClassProcedure) {
    for (TCcParEntity* p : fKindPars.fItems) {
      if (p->fStatementKind != stFormalParam) continue;
      if (!text.empty()) text += u"; ";
      text += p->fNameEnt + u": " + p->fTypeEnt;
    }
    if (!text.empty()) text = u"(" + text + u")";
  }
  // The first test is a range, so it depends on the order of the values in TCcStatementType.
  if ((k >= stFunction && k <= stLocalConst) || k == stClassFunction || k == stProperty || k == stIndexProperty ||
      k == stEnumVar || k == stEnumSetVar || k == stMethod) {
    // A formal list stored in fParam replaces the text built from the child entities.
    String formal = ParamFormalParMethod();
    if (!formal.empty()) {
      text = u"(" + formal + u")";
      String result = ParamResultMethod();
      if (!result.empty()) text += u": " + result;
    } else if (!fTypeEnt.empty()) {
      text += u": " + fTypeEnt;
    }
  }
  return text;
}

// These four methods cut up one declaration text. From "function Foo(x: Integer): String" they
// take "function", "Foo", "x: Integer" and "String"; a missing part gives an empty string.
String TCcParEntity::ParamTypeMethod() const {
  size_t blank = fParam.find(u' ');
  return blank == String::npos ? String() : fParam.substr(0, blank);
}

String TCcParEntity::ParamNameMethod() const {
  size_t blank = fParam.find(u' '), open = fParam.find(u'(');
  if (blank == String::npos || open == String::npos || open < blank) return String();
  return fParam.substr(blank + 1, open - blank - 1);
}

String TCcParEntity::ParamFormalParMethod() const {
  size_t open = fParam.find(u'('), close = fParam.find(u')');
  if (open == String::npos || close == String::npos || close < open) return String();
  return fParam.substr(open + 1, close - open - 1);
}

String TCcParEntity::ParamResultMethod() const {
  if (!SameText(ParamTypeMethod(), u"function")) return String();
  // With a parameter list, the first colon may belong to a parameter, so the result is looked for
  // after "):". Without one, as in "function Foo: String", a single colon marks it.
  size_t at = fParam.find(u'(') != String::npos ? fParam.find(u"):") : fParam.find(u':');
  if (at == String::npos) return String();
  return Trim(fParam.substr(at + (fParam[at] == u')' ? 2 : 1)));
}

// --- TCcPasPar ---

TCcPasPar::TCcPasPar() : fLastResultList(New<TStringList>()) {
  fRootEntity = New<TCcParEntity>(nullptr);
  fRootEntity->SetStatementKind(stRoot);
  fRootEntity->SetNameEnt(u"ROOT");
}

TCcPasPar::~TCcPasPar() { FreeObj(fRootEntity); }

TCcParEntity* TCcPasPar::Active() {
  // Null after Forget, or after a Pop at the root, means the root, so the hooks always get an
  // entity to work on.
  if (!fActiveEntity) fActiveEntity = fRootEntity;
  return fActiveEntity;
}

void TCcPasPar::Pop() { fActiveEntity = Active()->Parent(); }

TCcParEntity* TCcPasPar::CreateNewEntity(TCcParEntity* aParent, TCcStatementType aStatementKind, const String& aName) {
  if (!aParent) aParent = fRootEntity;
  // A known name returns the existing entity with its kind and position unchanged, so parsing a
  // declaration again does not double it. An empty name matches as well: a child that is still
  // unnamed is reused.
  if (TCcParEntity* known = aParent->KindPars().FindName(aName)) return known;
  if (aParent->Level() >= kMaxEntityLevel) aParent = fRootEntity;
  TCcParEntity* e = New<TCcParEntity>(aParent);
  e->SetNameEnt(aName);
  e->SetStatementKind(aStatementKind);
  // Counted in the same way as the end line in Next, because lookups compare both with one line
  // number.
  e->SetStartLineNumber(Lexer().Line() + 1);
  e->SetTokenPos(Lexer().LineStart());
  e->SetModuleName(fModuleName);
  return e;
}

// Forgets everything that may point into the tree.
void TCcPasPar::Forget() {
  fLastResultList->Clear();
  fLastParamRec = TCcLastParamRec();
  fWorkList.clear();
  fActiveEntity = nullptr;
}

bool TCcPasPar::Parse(TStrings* aStrings, const String& aModuleName, bool aWithImplementation) {
  if (!aStrings) AssertFailed(String(), "uISParser", 594);
  fWithImplementation = aWithImplementation;
  SetInterfaceOnly(!aWithImplementation);
  // The tree itself is kept: declarations from this text join those of earlier calls.
  Forget();
  ParseText(aStrings->Text(), aModuleName);
  if (OnGetUsesStreamEvent) {
    // Names are collected first, because ParseText adds to the same child list. Units named by the
    // fetched sources are not followed in this call.
    std::vector<String> units;
    const TCcParEntities& kids = fRootEntity->KindPars();
    for (Integer i = 0; i < kids.Count(); ++i)
      if (kids.Items(i)->StatementKind() == stUses) units.push_back(kids.Items(i)->NameEnt());
    for (const String& unit : units) {
      if (IsModuleLoaded(unit)) continue;
      std::unique_ptr<TStringList> source(New<TStringList>());
      OnGetUsesStreamEvent(unit, source.get());
      // A source of fewer than two lines counts as not supplied.
      if (source->Count() > 1) ParseText(source->Text(), unit);
    }
  }
  return true;
}

void TCcPasPar::ParseText(const String& text, const String& moduleName) {
  std::unique_ptr<TNRLMemoryStream> stream(New<TNRLMemoryStream>());
  // Each UTF-16 code unit is written low byte first whatever the machine: "A", 0x41, becomes the
  // bytes 41 00.
  std::string bytes(text.size() * 2, '\0');
  for (size_t i = 0; i < text.size(); ++i) {
    bytes[2 * i] = static_cast<char>(text[i] & 0xFF);
    bytes[2 * i + 1] = static_cast<char>(text[i] >> 8);
  }
  if (!bytes.empty()) stream->Write(bytes.data(), static_cast<Int64>(bytes.size()));
  stream->SetPosition(0);
  // The previous text may have ended in the middle of a scope, so the tracking state starts afresh
  // for each one. fLastPos is -1 so that a first token at position 0 still counts.
  fActiveEntity = fRootEntity;
  fModuleName = moduleName;
  fMethodLevel = 0;
  fBeginLevel = 0;
  fLastPos = -1;
  fInClass = false;
  fNameInTypeDecl.clear();
  fWorkList.clear();
  Run(stream.get());
}

// --- Scope tracking and grammar hooks ---

void TCcPasPar::Next() {
  inherited::Next();
  const TPasToken& t = Token();
  // A token seen twice must not move the scopes and counters twice.
  if (t.RunPos == fLastPos) return;
  bool kw = t.Kind == TPasTokenKind::ptKeyword;
  const String& u = t.Upper;
  if (kw && u == u"CLASS") fInClass = true;
  // The last local declaration stays active after its type, until the body or a nested routine
  // shows that the section is over.
  if (kw && IsLocalDeclaration(Active()) && (u == u"BEGIN" || u == u"FUNCTION" || u == u"PROCEDURE")) Pop();
  bool section = kw && (u == u"CONST" || u == u"TYPE" || u == u"VAR");
  // A new section closes the last declaration of the one before; otherwise DeclarationEntity would
  // put a const that follows a var beneath that var.
  if (section && IsTopDeclaration(Active())) Pop();
  if (section && IsLocalDeclaration(Active())) Pop();
  if (kw && (u == u"BEGIN" || u == u"CASE" || u == u"TRY")) {
    // These three keywords each have an "end" of their own, so all of them raise the level.
    ++fBeginLevel;
    // An outermost block outside a routine belongs to the module itself, so a declaration still
    // open is closed.
    if (fBeginLevel == 1 && !IsRoutine(Active()) && Active()->Parent()) Pop();
  }
  if (kw && u == u"END" && IsRoutine(Active())) {
    TCcParEntity* routine = Active();
    // Level 1 is the routine's own block. In "begin case end end" the level goes 1, 2, 1, and the
    // second "end" meets 1: it sets the end line, closes the scope and leaves 0.
    if (fBeginLevel == 1) routine->SetEndLineNumber(t.Line + 1);
    if (fBeginLevel == 1 && routine->Parent() && fMethodLevel > 0) {
      Pop();
      --fMethodLevel;
    }
    if (fBeginLevel > 0) --fBeginLevel;
  }
  fLastPos = t.RunPos;
}

void TCcPasPar::Expect(TPasTokenKind kind, const char16_t* upper) {
  // The keyword "class" set the flag. An identifier after it shows that no "class function"
  // follows, so the flag must not last until a later method.
  if (kind == TPasTokenKind::ptIdentifier) fInClass = false;
  inherited::Expect(kind, upper);
}

void TCcPasPar::RoutineHeading(TCcStatementType kind) {
  while (Active() != fRootEntity && !IsRoutine(Active())) Pop();
  // Counts the open routine scopes. The loop above stops at an enclosing routine, so a nested one
  // becomes its child, while a leftover declaration is closed.
  ++fMethodLevel;
  fActiveEntity = CreateNewEntity(Active(), kind, String());
}

void TCcPasPar::FunctionHeading() {
  RoutineHeading(stFunction);
  inherited::FunctionHeading();
}

void TCcPasPar::ProcedureHeading() {
  RoutineHeading(stProcedure);
  inherited::ProcedureHeading();
}

void TCcPasPar::RoutineName() {
  Active()->SetNameEnt(Token().Text);
  inherited::RoutineName();
}

// A heading without a body never meets its "end": it leaves the scope here, or every
// later routine would nest in it.
void TCcPasPar::RoutineWithoutBody() {
  if (IsRoutine(Active()) && Active()->Parent()) {
    Pop();
    if (fMethodLevel > 0) --fMethodLevel;
  }
}

void TCcPasPar::FormalParameterList() {
  // Closes the last parameter even when the inherited rule raises; otherwise what follows would be
  // put under that parameter.
  TScopeExit after([this] {
    if (Active()->StatementKind() == stFormalParam) Pop();
  });
  inherited::FormalParameterList();
}

void TCcPasPar::FormalParameterGroup() {
  // The previous group's last parameter is still active at this point, so the new group goes
  // beside it and not beneath it.
  TCcParEntity* parent = Active()->StatementKind() == stFormalParam ? Active()->Parent() : Active();
  fActiveEntity = CreateNewEntity(parent, stFormalParam, String());
  inherited::FormalParameterGroup();
}

// The second and later names of a group: the earlier ones wait for the group's type.
void TCcPasPar::DeclarationName(TCcStatementType topKind, TCcStatementType localKind) {
  // In "a, b: Integer" the name a fills the unnamed entity of the declaration. At b the active
  // entity already has a name, so a goes to fWorkList and b becomes its sibling; TypeIdentifier
  // later gives both the type Integer.
  TCcParEntity* a = Active();
  if (!a->NameEnt().empty() && a->Parent()) {
    fWorkList.push_back(a);
    TCcStatementType kind = a->Parent() != fRootEntity ? localKind : topKind;
    fActiveEntity = CreateNewEntity(a->Parent(), kind, Token().Text);
  } else {
    a->SetNameEnt(Token().Text);
  }
}

void TCcPasPar::FormalParameterName() {
  DeclarationName(stFormalParam, stFormalParam);
  inherited::FormalParameterName();
}

void TCcPasPar::TypeIdentifier() {
  const String& text = Token().Text;
  Active()->SetTypeEnt(text);
  // Names waiting in fWorkList get the same type. The list is emptied at once so that the next
  // group does not change them again.
  for (TCcParEntity* e : fWorkList) e->SetTypeEnt(text);
  fWorkList.clear();
  inherited::TypeIdentifier();
}

void TCcPasPar::DeclarationEntity(TCcStatementType topKind, TCcStatementType localKind) {
  // A declaration goes beside the previous one of its section and otherwise beneath the active
  // scope. For "var a: Integer; b: String;" in a function, a becomes a local child of the
  // function, and b, met while a is active, a sibling of a.
  TCcParEntity* a = Active();
  if (a == fRootEntity)
    fActiveEntity = CreateNewEntity(a, topKind, String());
  else if (a->StatementKind() == topKind)
    fActiveEntity = CreateNewEntity(a->Parent(), topKind, String());
  else if (a->StatementKind() == localKind)
    fActiveEntity = CreateNewEntity(a->Parent(), localKind, String());
  else
    fActiveEntity = CreateNewEntity(a, localKind, String());
}

void TCcPasPar::VarDeclaration() {
  DeclarationEntity(stVar, stLocalVar);
  inherited::VarDeclaration();
}

void TCcPasPar::VarName() {
  DeclarationName(stVar, stLocalVar);
  inherited::VarName();
}

void TCcPasPar::ConstDeclaration() {
  DeclarationEntity(stConst, stLocalConst);
  inherited::ConstDeclaration();
}

void TCcPasPar::ConstName() {
  DeclarationName(stConst, stLocalConst);
  inherited::ConstName();
}

void TCcPasPar::ConstValue() {
  Active()->SetValueEnt(Token().Text);
  inherited::ConstValue();
}

void TCcPasPar::TypeDeclaration() {
  // Kept for ClassType, which needs the name when it has to create an entity of its own.
  fNameInTypeDecl = Token().Text;
  DeclarationEntity(stType, stLocalType);
  inherited::TypeDeclaration();
}

void TCcPasPar::TypeName() {
  Active()->SetNameEnt(Token().Text);
  inherited::TypeName();
}

void TCcPasPar::TypeDefinition() {
  Active()->SetTypeEnt(Token().Text);
  inherited::TypeDefinition();
}

void TCcPasPar::ClassType() {
  if (Active()->StatementKind() == stType) {
    // A class's type text is its ancestor list, not the keyword that started it.
    Active()->SetStatementKind(stClass);
    Active()->SetTypeEnt(String());
  } else {
    // Whatever is active, a local type for example, stays as it is, and the class becomes its
    // child under the declared name.
    fActiveEntity = CreateNewEntity(Active(), stClass, fNameInTypeDecl);
  }
  fNameInTypeDecl.clear();
  // Leaves the class when its rule ends, so the next declaration does not land among the members.
  TScopeExit after([this] { Pop(); });
  inherited::ClassType();
}

void TCcPasPar::AncestorId() {
  TCcParEntity* a = Active();
  if (a->StatementKind() == stClass) {
    const String& text = Token().Text;
    if (a->TypeEnt().empty()) {
      // An empty ancestor list delivers ")" as its first token, which is no name. Several
      // ancestors are joined, as in "TBase,IFoo".
      if (text != u")") a->SetTypeEnt(text);
    } else {
      a->SetTypeEnt(a->TypeEnt() + u"," + text);
    }
  }
  inherited::AncestorId();
}

void TCcPasPar::ClassMethodHeading() {
  const String& u = Token().Upper;
  TCcStatementType kind;
  // The flag is still set only when "class" stood before this keyword with no identifier between.
  // It is used up here, so the next heading is judged on its own.
  if (fInClass && (u == u"FUNCTION" || u == u"PROCEDURE")) {
    kind = u == u"FUNCTION" ? stClassFunction : stClassProcedure;
    fInClass = false;
  } else {
    kind = u == u"FUNCTION" ? stFunction : u == u"PROCEDURE" ? stProcedure : u == u"CONSTRUCTOR" ? stConstructor : stDestructor;
  }
  // The method has no name yet; ClassMethodName supplies it while this entity is active.
  fActiveEntity = CreateNewEntity(Active(), kind, String());
  TScopeExit after([this] { Pop(); });
  inherited::ClassMethodHeading();
}

void TCcPasPar::ClassMethodName() {
  Active()->SetNameEnt(Token().Text);
  inherited::ClassMethodName();
}

void TCcPasPar::ClassProperty() {
  fActiveEntity = CreateNewEntity(Active(), stProperty, String());
  TScopeExit after([this] { Pop(); });
  inherited::ClassProperty();
}

void TCcPasPar::PropertyName() {
  // A "class" before the property may have set the flag; left on, it could turn the next plain
  // method into a class method.
  fInClass = false;
  Active()->SetNameEnt(Token().Text);
  inherited::PropertyName();
}

void TCcPasPar::UsesUnitName() {
  const TPasToken& t = Token();
  String name = t.Text;
  // A quoted name loses its outer quotes and each doubled quote inside becomes one, so 'a''b' is
  // stored as a'b.
  if (t.Kind == TPasTokenKind::ptString && name.size() >= 2 && name.front() == u'\'' && name.back() == u'\'')
    name = StringReplace(name.substr(1, name.size() - 2), u"''", u"'", rfReplaceAll);
  CreateNewEntity(Active(), stUses, name);
  inherited::UsesUnitName();
}

// --- Lookups ---

bool TCcPasPar::Compatible(const String& parentName, const String& typeName, Integer depth) const {
  if (AnsiSameText(parentName, typeName)) return true;
  if (depth >= kMaxChainLevel) return false;  // ancestors naming each other
  // Line -1 lies in no routine, so only the root's own children are searched. An empty ancestor
  // finds nothing and ends the test.
  TCcParEntity* e = FindEntityByName(fRootEntity, typeName, -1);
  return e && Compatible(parentName, e->TypeEnt(), depth + 1);
}

TCcParEntity* TCcPasPar::Search(const String& name, TSearchMode mode, Integer line, const String& moduleName,
                                const String* parentType) const {
  TCcParEntity* found = nullptr;
  // The first match in tree order wins. smLocal admits what is declared in the routine around the
  // line, smGlobal leaves out what sits directly in a routine, and a parentType requires the
  // entity's parent to be that type or one of its ancestors.
  auto test = [&](TCcParEntity* e) {
    if (!AnsiSameText(e->NameEnt(), name)) return false;
    if (mode == smLocal && !e->IsLocalParamAtLine(line, moduleName)) return false;
    if (mode == smGlobal && e->IsLocalParam()) return false;
    if (parentType && !(e->Parent() && Compatible(e->Parent()->NameEnt(), *parentType, 0))) return false;
    found = e;
    return true;
  };
  Walk(fRootEntity, test);
  return found;
}

// Gives the type of an identifier and its ancestors with their levels. For x of type TFoo, where
// TFoo descends from TBar and TBar from TObject, the result is "00TFoo;01TBar;02TObject" and
// lastType is TFoo. An unknown identifier gives an empty chain and an empty lastType.
String TCcPasPar::TypeChain(const String& identifier, Integer line, const String& moduleName, String& lastType) const {
  lastType.clear();
  if (identifier.empty()) return String();
  String module = moduleName.empty() ? String(ccModuleLocal) : moduleName;
  TCcParEntity* found;
  size_t dot = identifier.rfind(u'.');
  if (dot == String::npos) {
    String name = AnsiUpperCase(identifier);
    // A local hides a global of the same name, so it is tried first.
    found = Search(name, smLocal, line, module, nullptr);
    if (!found) found = Search(name, smGlobal, line, module, nullptr);
  } else {
    // For "a.b.c" the recursion first finds the type of "a.b"; c must then belong to that type or
    // to an ancestor.
    String prefixType;
    TypeChain(identifier.substr(0, dot), line, ccModuleLocal, prefixType);
    found = Search(AnsiUpperCase(identifier.substr(dot + 1)), smAny, line, module, &prefixType);
  }
  if (!found) return String();
  String chain;
  Integer level;
  if (found->StatementKind() == stClass) {
    // A class stands for itself at level 00 with its ancestor at 01, so the loop goes on at 2.
    // Other entities start from their type alone.
    chain = u"00" + found->NameEnt() + u";01" + found->TypeEnt();
    level = 2;
    lastType = found->NameEnt();
  } else {
    chain = u"00" + found->TypeEnt();
    level = 1;
    lastType = found->TypeEnt();
  }
  String current = AnsiUpperCase(found->TypeEnt());
  while (found && !current.empty()) {
    found = Search(current, smAny, line, module, nullptr);
    if (found) {
      chain += u";" + TwoDigits(level) + found->TypeEnt();
      current = AnsiUpperCase(found->TypeEnt());
    }
    // Ends the loop for types that name each other and keeps levels within two digits.
    if (++level > kMaxChainLevel) break;
  }
  return chain;
}

bool TCcPasPar::CorrrectCompletion(const String& aFilter, const String& aIdentifier, const String& aType,
                                   const String& aModuleName, Integer aLine, bool aFindAtBegin, TStrings* aResultList) {
  if (!aResultList) AssertFailed(String(), "uISParser", 532);
  aResultList->Clear();
  String lastType;
  String chain = TypeChain(aIdentifier, aLine, aModuleName, lastType);
  String filter = AnsiUpperCase(aFilter);
  std::vector<std::pair<String, TCcParEntity*>> items;
  std::unordered_set<String> keys;
  bool result = false;
  auto visit = [&](TCcParEntity* e) {
    const String& name = e->NameEnt();
    if (!filter.empty()) {
      String upper = AnsiUpperCase(name);
      // A name shorter than the filter cannot match at the beginning, since compare then reports a
      // difference.
      if (aFindAtBegin ? upper.compare(0, filter.size(), filter) != 0 : upper.find(filter) == String::npos)
        return false;
    }
    Integer level = 0;
    bool local = e->IsLocalParamAtLine(aLine, aModuleName);
    // With an identifier, only members of the classes in its chain, or of the scope whose path it
    // names, qualify. Without one, the top level and the locals visible at aLine do.
    if (!aIdentifier.empty()) {
      if (!e->IsCorrectParentClass(chain, aIdentifier, level)) return false;
    } else if (e->Parent() != fRootEntity && !local) {
      return false;
    }
    if (e->StatementKind() == stUses) return false;
    // A local x is keyed " x", and a member Name found at level 1 of the chain "01Name". SortLevel
    // later reads the digits back.
    String key = (local ? String(u" ") : String()) + (chain.empty() ? String() : TwoDigits(level)) + name;
    // Keys that differ only in case count as one, and the entity met first stays.
    if (keys.insert(AnsiUpperCase(key)).second) items.emplace_back(key, e);
    // The result tells whether some listed name equals the whole filter, not merely whether the
    // list has entries.
    if (AnsiSameText(name, aFilter)) result = true;
    return false;
  };
  Walk(fRootEntity, visit);
  // A stable sort keeps the tree order among items of one level.
  std::stable_sort(items.begin(), items.end(),
                   [](const auto& a, const auto& b) { return SortLevel(a.first) < SortLevel(b.first); });
  fLastResultList->Clear();
  for (const auto& [key, e] : items) {
    // The list receives pointers into the tree; they hold only until their entities are cleared.
    aResultList->AddObject(key, e);
    fLastResultList->AddObject(key, e);
  }
  fLastParamRec.Filter = aFilter;
  fLastParamRec.Identifier = aIdentifier;
  fLastParamRec.LastType = lastType;
  fLastParamRec.ModuleName = aModuleName;
  fLastParamRec.Line = aLine;
  fLastParamRec.FindAtBegin = aFindAtBegin;
  fLastParamRec.LastResult = result;
  return result;
}

String TCcPasPar::GetParameters(const String& aFullName, Integer aLine) {
  if (aFullName.empty()) return String();
  String name = AnsiUpperCase(aFullName);
  // Repeating the last query returns the stored text. Forget resets the record, so the text does
  // not outlast a new Parse or a clearing.
  if (name == fLastParamRec.LastFullname && aLine == fLastParamRec.LastY) return fLastParamRec.LastResultParams;
  auto text = [](const TCcParEntity* e) { return e->Param().empty() ? e->Arguments() : e->ParamFormalParMethod(); };
  String result;
  size_t dot = name.rfind(u'.');
  if (dot == String::npos) {
    if (TCcParEntity* e = FindEntityByName(fRootEntity, name, aLine)) result = text(e);
  } else {
    String lastType;
    String chain = TypeChain(name.substr(0, dot), aLine, String(), lastType);
    String member = name.substr(dot + 1);
    TCcParEntity* best = nullptr;
    Integer bestPos = 255;
    auto visit = [&](TCcParEntity* e) {
      if (e->Parent() && AnsiSameText(e->NameEnt(), member)) {
        // The position in the chain measures the distance from the type: in "00TFoo;01TBar" TFoo
        // is at 3 and TBar at 10, so a member that TFoo redeclares wins over TBar's. Parents first
        // found at 255 or later are ignored.
        Integer p = Pos(e->Parent()->NameEnt(), chain);
        if (p > 0 && p < bestPos) {
          bestPos = p;
          best = e;
        }
      }
      return false;
    };
    Walk(fRootEntity, visit);
    if (best) result = text(best);
  }
  fLastParamRec.LastFullname = name;
  fLastParamRec.LastY = aLine;
  fLastParamRec.LastResultParams = result;
  return result;
}

TCcParEntity* TCcPasPar::FindEntityByName(TCcParEntity* aParent, const String& aName, Integer aLine) const {
  if (aName.empty()) return nullptr;
  if (!aParent) aParent = fRootEntity;
  const TCcParEntities& kids = aParent->KindPars();
  for (Integer i = 0; i < kids.Count(); ++i) {
    TCcParEntity* child = kids.Items(i);
    if (AnsiSameText(child->NameEnt(), aName)) return child;
    // Looks inside a function or procedure only when aLine lies within it. Unlike in
    // IsLocalParamAtLine, the end line is included here.
    if ((child->StatementKind() == stFunction || child->StatementKind() == stProcedure) &&
        child->StartLineNumber() <= aLine && aLine <= child->EndLineNumber())
      if (TCcParEntity* found = FindEntityByName(child, aName, aLine)) return found;
  }
  return nullptr;
}

String TCcPasPar::CorrectTextForNameFull(const String& aText) const {
  std::vector<String> parts = SplitDots(aText);
  // The last part stays as written. With x of type TFoo, "x.Name" becomes "TFoo.Name"; a part that
  // is unknown or has no type is left alone.
  for (size_t i = 0; i + 1 < parts.size(); ++i) {
    TCcParEntity* found = nullptr;
    auto test = [&](TCcParEntity* e) {
      // A class name already is a type, so classes are passed over.
      if (e->StatementKind() == stClass || !AnsiSameText(e->NameEnt(), parts[i])) return false;
      found = e;
      return true;
    };
    Walk(fRootEntity, test);
    if (found && !found->TypeEnt().empty()) parts[i] = found->TypeEnt();
  }
  String text;
  for (size_t i = 0; i < parts.size(); ++i) text += (i ? u"." : u"") + parts[i];
  return text;
}

// Reads a head such as "function Foo(a: String): Numeric": Foo becomes the entity's name, "(a:
// String)" its parameter text and Numeric its type. A head whose name is missing, or is one of the
// type words, creates nothing and returns null.
TCcParEntity* TCcPasPar::CreateNewEntityByHeadFunc(const String& aModuleName, TCcParEntity* aParent,
                                                    const String& aFuncStr) {
  // The head's own small tokens: a leading head word, the type words, single characters
  // and words.
  enum TKind { tkNone, tkHead, tkType, tkChar, tkWord };
  const String delimiters = u"(),:;<>";
  size_t i = 0;
  String text;
  size_t start = 0;
  bool first = true;
  auto next = [&]() -> TKind {
    while (i < aFuncStr.size() && aFuncStr[i] == u' ') ++i;
    start = i;
    if (i >= aFuncStr.size()) return tkNone;
    // The head word is tried once, at the start, so a later word of the same spelling is read as
    // an ordinary one.
    if (first) {
      first = false;
      String head = UpperCase(aFuncStr.substr(i, 10));
      for (const char16_t* word : {u"PROCEDURE ", u"FUNCTION "}) {
        if (head.compare(0, std::char_traits<char16_t>::length(word), word) == 0) {
          i += std::char_traits<char16_t>::length(word);
          return tkHead;
        }
      }
    }
    if (delimiters.find(aFuncStr[i]) != String::npos) {
      text = aFuncStr.substr(i++, 1);
      return tkChar;
    }
    while (i < aFuncStr.size() && aFuncStr[i] != u' ' && delimiters.find(aFuncStr[i]) == String::npos) ++i;
    text = aFuncStr.substr(start, i - start);
    String upper = UpperCase(text);
    for (const char16_t* type : {u"Numeric", u"Variable", u"String", u"Boolean"}) {
      if (upper == UpperCase(type)) {
        // Returns the list's own spelling, so "STRING" is stored as "String".
        text = type;
        return tkType;
      }
    }
    return tkWord;
  };
  TKind kind = next();
  if (kind == tkHead) kind = next();
  if (kind != tkWord) return nullptr;
  // If the root already has a child of this name, that entity comes back, and its module and
  // parameters are overwritten.
  TCcParEntity* e = CreateNewEntity(fRootEntity, stFunction, text);
  e->SetModuleName(aModuleName);
  kind = next();
  String param;
  if (kind == tkChar && text == u"(") {
    size_t open = start;
    Integer depth = 1;
    // Counts nested parentheses, so the text runs to the matching one, both ends included. If it
    // is not closed, everything up to the end is taken.
    while (depth > 0 && (kind = next()) != tkNone)
      if (kind == tkChar) depth += text == u"(" ? 1 : text == u")" ? -1 : 0;
    param = aFuncStr.substr(open, i - open);
    kind = next();
  }
  e->SetParam(param);
  // A result type outside the four type words is stored as TRUE.
  if (kind == tkChar && text == u":") e->SetTypeEnt(next() == tkType ? text : String(u"TRUE"));
  return e;
}

// --- Clearing ---

template <class F>
void TCcPasPar::ClearTopLevel(F match) {
  // Must come first: the active entity and the last results may point to what is freed below.
  Forget();
  const TCcParEntities& kids = fRootEntity->KindPars();
  // Freeing an entity also removes it from kids, so going backwards keeps the indexes still to be
  // visited valid.
  for (Integer i = kids.Count() - 1; i >= 0; --i)
    if (i < kids.Count() && match(kids.Items(i))) FreeObj(kids.Items(i));
}

void TCcPasPar::ClearEntitiesByModuleName(const String& aModuleName) {
  // An empty module name matches every entity and so clears the whole tree below the root.
  ClearTopLevel([&](TCcParEntity* e) { return aModuleName.empty() || e->ModuleName() == aModuleName; });
}

void TCcPasPar::ClearEntitiesByUnitName(const String& aModuleName) {
  if (!aModuleName.empty()) {
    // Copied before any clearing, since the uses entries themselves are freed on the way.
    std::vector<String> units;
    const TCcParEntities& kids = fRootEntity->KindPars();
    for (Integer i = 0; i < kids.Count(); ++i)
      if (kids.Items(i)->StatementKind() == stUses && kids.Items(i)->ModuleName() == aModuleName)
        units.push_back(kids.Items(i)->NameEnt());
    // An empty unit name is skipped because it would clear everything. Units used by these units
    // in turn are not followed.
    for (const String& unit : units)
      if (!unit.empty()) ClearEntitiesByModuleName(unit);
  }
  ClearEntitiesByModuleName(aModuleName);
}

void TCcPasPar::ClearEntitiesWithoutBasic() {
  ClearTopLevel([](TCcParEntity* e) { return e->ModuleName() != ccModuleSys && e->ModuleName() != ccModuleReserved; });
}

void TCcPasPar::ClearReserved() {
  ClearTopLevel([](TCcParEntity* e) { return e->StatementKind() == stReserved; });
}

// A module is known by its top-level entities, so one that declared none counts as not loaded and
// Parse asks for its source again. The comparison is exact, including case.
bool TCcPasPar::IsModuleLoaded(const String& aModuleName) const {
  const TCcParEntities& kids = fRootEntity->KindPars();
  for (Integer i = 0; i < kids.Count(); ++i)
    if (kids.Items(i)->ModuleName() == aModuleName) return true;
  return false;
}
