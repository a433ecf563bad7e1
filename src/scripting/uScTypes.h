// The interpreter's shared services: its error texts, the rules for which value kinds
// accept which others, the conversion of literal tokens, the parser of the declaration texts
// with which a host registers methods, and "line:column" positions as points.
#pragma once

#include "scripting/uScItems.h"
#include "sys/vcl/win/WinTypes.h"

class TscScript;
class TscCustomExpression;

// The operators of expressions (scoped: the variant operators use the short names).
enum class TscOperatorType : uint8_t {
  opNone, opGreat, opLess, opLessEq, opGreatEq, opNonEq, opEq, opPlus, opMinus, opOr, opXor, opMul, opDivFloat,
  opDivInt, opMod, opAnd, opShl, opShr, opLeftBracket, opRightBracket, opNot, opUnMinus, opIn, opIs
};

// A value kind with its type name.
struct TscType {
  TscVarType Kind = svtVariant;
  String TypeName;
  static TscType Of(const TscCustomVariable* item) { return {item->Typ(), item->TypeName()}; }
};

// The error texts.
extern const Char* const SLangNotFound;            // "Language '%s' not found"
extern const Char* const SInvalidLanguage;         // "Invalid language definition"
extern const Char* const SIdentRedeclared;         // "Identifier redeclared: "
extern const Char* const SUnknownType;             // "Unknown type: "
extern const Char* const SIncompatibleTypes;       // "Incompatible types"
extern const Char* const SIdentUndeclared;         // "Undeclared identifier: "
extern const Char* const SClassRequired;           // "Class type required"
extern const Char* const SIndexRequired;           // "Index required"
extern const Char* const SStringError;             // "Strings doesn't have properties or methods"
extern const Char* const SClassError;              // "Class %s does not have a default property"
extern const Char* const SArrayRequired;           // "Array type required"
extern const Char* const SVarRequired;             // "Variable required"
extern const Char* const SNotEnoughParams;         // "Not enough actual parameters"
extern const Char* const STooManyParams;           // "Too many actual parameters"
extern const Char* const SLeftCantAssigned;        // "Left side cannot be assigned to"
extern const Char* const SForError;                // "For loop variable must be numeric variable"
extern const Char* const SEventError;              // "Event handler must be a procedure"
extern const Char* const SVariantFuncResultError;  // "Function with variant result must be assigned to local variable"

// The kind of the item named TypeName in the script or its parents; svtClass (svtUnknown)
// when there is none.
TscVarType VarTypeOfTypeName(const String& TypeName, const TscScript* Script);
TscVarType VarTypeOfTypeNameOrUnknown(const String& TypeName, const TscScript* Script);

// A value of type S may stand where T is expected (for an operator S is the right operand).
bool TypeAccepts(const TscType& T, const TscType& S, const TscScript* Script,
                 TscOperatorType Op = TscOperatorType::opNone);
bool CanAssign(const TscCustomVariable* Target, const TscCustomVariable* Source, const TscScript* Script);
bool CanPassAsParameter(TscParamItem* Param, TscCustomVariable* Argument, const TscScript* Script,
                        bool AllowNilForClass);
// Whether a platform class is of a script class type name: through the alias class items
// registered for it and its parents.
bool ClassMatchesTypeName(TClass AClass, const String& TypeName, const TscScript* Script);
// Whether Left is of the type of Right; Value (when not Null) is the object of a class test.
bool IsOfType(const Variant& Value, TscCustomVariable* Left, TscCustomVariable* Right, const TscScript* Script);

// The value of a "number" or "string" token.
Variant LiteralToVariant(const String& Text);
// The item of a declaration text ("function Name(a, b: Integer = 1): String"); the caller takes
// the parameters over and frees the item.
TscCustomVariable* ParseDeclarationSyntax(const String& Syntax, const TscScript* Script);
// "line:column" as X = column, Y = line; '' gives (0, 0).
TPoint PositionTextToPoint(const String& Text);
