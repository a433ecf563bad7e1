// The code-completion parser: collects the declarations of a script into a tree of
// entities for the code editor's completion lists, parameter hints and dotted names. It is
// no compiler: it never rejects a text and keeps names, kinds, type texts, lines and
// nesting only. The same tree holds what the completion form adds from a compiled script
// and the reserved words; the module name tells them apart.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <unordered_map>
#include <vector>

#include "sys/paspar/PasParser.h"
#include "sys/system/StringList.h"

class TIcon;

extern const char16_t* const ccModuleLocal;     // "-loc-"
extern const char16_t* const ccModuleSys;       // "-sys-": from a compiled script object
extern const char16_t* const ccModuleReserved;  // "-reserved-"
extern const char16_t* const ccModuleFunc;      // "-func-"
extern const char16_t* const ccModuleData;      // "-data-"

enum TCcStatementType : uint8_t {
  stRoot, stUses, stFunction, stProcedure, stFormalParam, stVar, stType, stConst, stLocalVar, stLocalType,
  stLocalConst, stClass, stConstructor, stDestructor, stClassFunction, stClassProcedure, stEvent, stProperty,
  stIndexProperty, stEnum, stEnumSet, stEnumVar, stEnumSetVar, stMethod, stReserved, stUnknown, stDataField,
  stDataClass
};

class TCcParEntity;

// The children of an entity, in creation order; frees them from the last to the first.
class TCcParEntities {
 public:
  TCcParEntities() = default;
  TCcParEntities(const TCcParEntities&) = delete;
  TCcParEntities& operator=(const TCcParEntities&) = delete;
  ~TCcParEntities();
  Integer Count() const { return static_cast<Integer>(fItems.size()); }
  TCcParEntity* Items(Integer index) const { return fItems.at(static_cast<size_t>(index)); }
  Integer IndexOf(const TCcParEntity* entity) const;
  // The first child of that name (exact), nil when none.
  TCcParEntity* FindName(const String& name) const;

 private:
  friend class TCcParEntity;
  void Add(TCcParEntity* entity);
  void Remove(TCcParEntity* entity);
  void Rename(TCcParEntity* entity, const String& oldName);

  std::vector<TCcParEntity*> fItems;
  // Children by name, each set in the order of the list (a unit may declare very many).
  std::unordered_map<String, std::set<std::pair<uint64_t, TCcParEntity*>>> fByName;
  uint64_t fNextOrder = 0;
};

class TCcParEntity : public TObject {
  PM_CLASS(TCcParEntity, TObject)
 public:
  explicit TCcParEntity(TCcParEntity* aParent);
  ~TCcParEntity() override;

  TCcParEntity* Parent() const { return fParent; }
  // Moves the entity to the end of the new parent's children.
  void SetParent(TCcParEntity* value);
  TCcStatementType StatementKind() const { return fStatementKind; }
  void SetStatementKind(TCcStatementType value) { fStatementKind = value; }
  const String& NameEnt() const { return fNameEnt; }
  void SetNameEnt(const String& value);
  const String& TypeEnt() const { return fTypeEnt; }
  void SetTypeEnt(const String& value) { fTypeEnt = value; }
  const String& ValueEnt() const { return fValueEnt; }
  void SetValueEnt(const String& value) { fValueEnt = value; }
  const String& ModuleName() const { return fModuleName; }
  void SetModuleName(const String& value) { fModuleName = value; }
  const TCcParEntities& KindPars() const { return fKindPars; }
  Integer StartLineNumber() const { return fStartLineNumber; }
  void SetStartLineNumber(Integer value) { fStartLineNumber = value; }
  Integer EndLineNumber() const { return fEndLineNumber; }
  void SetEndLineNumber(Integer value) { fEndLineNumber = value; }
  Integer TokenPos() const { return fTokenPos; }
  void SetTokenPos(Integer value) { fTokenPos = value; }
  const String& EnumPar() const { return fEnumPar; }
  void SetEnumPar(const String& value) { fEnumPar = value; }
  const String& Param() const { return fParam; }
  void SetParam(const String& value) { fParam = value; }
  TIcon* Icon() const { return fIcon.get(); }
  // Keeps a copy; nil frees it.
  void SetIcon(TIcon* value);
  // The text to insert: the name unless one is set.
  const String& ResultText() const { return fResultText.empty() ? fNameEnt : fResultText; }
  void SetResultText(const String& value) { fResultText = value; }

  String Arguments() const;
  String NameWithParent() const;
  String ParentClass() const;
  String FullPath() const;
  String ParamTypeMethod() const;
  String ParamNameMethod() const;
  String ParamFormalParMethod() const;
  String ParamResultMethod() const;

  bool IsCorrectParentClass(const String& aClass, const String& aIdentifier, Integer& aLevel) const;
  bool IsLocalParamAtLine(Integer aLine, const String& aModuleName) const;
  bool IsLocalParam() const;
  bool IsFirstLevel() const { return Level() == 1; }
  Integer Level() const;

 private:
  friend class TCcParEntities;
  TCcParEntity* fParent = nullptr;
  uint64_t fOrder = 0;  // the place among the parent's children
  TCcStatementType fStatementKind = stUnknown;
  String fNameEnt;
  String fTypeEnt;
  String fValueEnt;
  Integer fStartLineNumber = 0;
  Integer fEndLineNumber = 0;
  Integer fTokenPos = 0;
  TCcParEntities fKindPars;
  String fModuleName;
  String fEnumPar;
  String fParam;
  std::unique_ptr<TIcon> fIcon;
  String fResultText;
};

struct TCcLastParamRec {
  String Filter;
  String Identifier;
  String LastType;
  String ModuleName;
  Integer Line = 0;
  bool FindAtBegin = false;
  bool LastResult = false;
  String LastFullname;
  Integer LastY = 0;
  String LastResultParams;
};

// The host fills the list with the source of the named unit.
using TCcGetUsesStreamEvent = std::function<void(const String& aModuleName, TStrings* aStream)>;

class TCcPasPar : public TPasParser {
  PM_CLASS(TCcPasPar, TPasParser)
 public:
  TCcPasPar();
  ~TCcPasPar() override;

  // Collects the declarations of the text under the module name, then those of the used
  // units the event supplies; earlier entities stay. Always true.
  bool Parse(TStrings* aStrings, const String& aModuleName, bool aWithImplementation);
  // Fills the list with candidates (keys with the entities as objects); true when one's
  // name equals the filter. aType takes no part.
  bool CorrrectCompletion(const String& aFilter, const String& aIdentifier, const String& aType,
                          const String& aModuleName, Integer aLine, bool aFindAtBegin, TStrings* aResultList);
  String GetParameters(const String& aFullName, Integer aLine);
  TCcParEntity* FindEntityByName(TCcParEntity* aParent, const String& aName, Integer aLine) const;
  String CorrectTextForNameFull(const String& aText) const;
  // A child of that exact name is returned unchanged.
  TCcParEntity* CreateNewEntity(TCcParEntity* aParent, TCcStatementType aStatementKind, const String& aName);
  TCcParEntity* CreateNewEntityByHeadFunc(const String& aModuleName, TCcParEntity* aParent, const String& aFuncStr);
  void ClearEntitiesByModuleName(const String& aModuleName);
  void ClearEntitiesByUnitName(const String& aModuleName);
  void ClearEntitiesWithoutBasic();
  void ClearReserved();
  bool IsModuleLoaded(const String& aModuleName) const;
  // The types behind an identifier that may be dotted: "00" + its type, then each further
  // type or ancestor text with its distance in two digits, joined by ";" (up to level 19).
  String TypeChain(const String& identifier, Integer line, const String& moduleName, String& lastType) const;

  TCcParEntity* RootEntity() const { return fRootEntity; }
  TCcGetUsesStreamEvent OnGetUsesStreamEvent;
  // The copy of the last completion list and the remembered lookups.
  const TStringList* LastResultList() const { return fLastResultList.get(); }
  const TCcLastParamRec& LastParamRec() const { return fLastParamRec; }

 protected:
  void Next() override;
  void Expect(TPasTokenKind kind, const char16_t* upper = nullptr) override;
  void UsesUnitName() override;
  void ConstDeclaration() override;
  void ConstName() override;
  void ConstValue() override;
  void VarDeclaration() override;
  void VarName() override;
  void TypeDeclaration() override;
  void TypeName() override;
  void TypeDefinition() override;
  void TypeIdentifier() override;
  void ClassType() override;
  void AncestorId() override;
  void ClassMethodHeading() override;
  void ClassMethodName() override;
  void ClassProperty() override;
  void PropertyName() override;
  void FunctionHeading() override;
  void ProcedureHeading() override;
  void RoutineName() override;
  void RoutineWithoutBody() override;
  void FormalParameterList() override;
  void FormalParameterGroup() override;
  void FormalParameterName() override;

 private:
  enum TSearchMode { smLocal, smGlobal, smAny };
  TCcParEntity* Active();
  void Pop();
  void RoutineHeading(TCcStatementType kind);
  void DeclarationEntity(TCcStatementType topKind, TCcStatementType localKind);
  void DeclarationName(TCcStatementType topKind, TCcStatementType localKind);
  void ParseText(const String& text, const String& moduleName);
  TCcParEntity* Search(const String& name, TSearchMode mode, Integer line, const String& moduleName,
                       const String* parentType) const;
  bool Compatible(const String& parentName, const String& typeName, Integer depth) const;
  void Forget();
  template <class F>
  void ClearTopLevel(F match);

  std::vector<TCcParEntity*> fWorkList;
  TCcParEntity* fRootEntity = nullptr;
  TCcParEntity* fActiveEntity = nullptr;
  Integer fBeginLevel = 0;
  Integer fMethodLevel = 0;
  String fModuleName;
  String fNameInTypeDecl;
  bool fWithImplementation = false;
  bool fInClass = false;
  Integer fLastPos = -1;
  std::unique_ptr<TStringList> fLastResultList;
  TCcLastParamRec fLastParamRec;
};
