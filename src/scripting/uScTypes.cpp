/*
 * Decides which script types fit one another and turns pieces of script text into values and
 * declarations. TypeAccepts is the central table: CanAssign, CanPassAsParameter and, for a left
 * side that is no class, IsOfType end in it after their own special cases. Class questions go to
 * ClassMatchesTypeName, which needs the script's registered classes, so without a script they are
 * answered no. ParseDeclarationSyntax reads a routine's heading into a variable holding its
 * parameters, taking type kinds from VarTypeOfTypeName and literal defaults from LiteralToVariant.
 */
#include "scripting/uScTypes.h"

#include "scripting/uScClasses.h"
#include "scripting/uScParser.h"
#include "scripting/uScRegistration.h"
#include "scripting/uScScript.h"
#include "sys/system/FloatText.h"
#include "sys/system/FormatSettings.h"
#include "sys/system/Strings.h"
#include "sys/system/ScopeExit.h"

// Texts holding %s need a format argument; those ending in a colon and space are worded for a name
// to follow.
const Char* const SLangNotFound = u"Language '%s' not found";
const Char* const SInvalidLanguage = u"Invalid language definition";
const Char* const SIdentRedeclared = u"Identifier redeclared: ";
const Char* const SUnknownType = u"Unknown type: ";
const Char* const SIncompatibleTypes = u"Incompatible types";
const Char* const SIdentUndeclared = u"Undeclared identifier: ";
const Char* const SClassRequired = u"Class type required";
const Char* const SIndexRequired = u"Index required";
const Char* const SStringError = u"Strings doesn't have properties or methods";
const Char* const SClassError = u"Class %s does not have a default property";
const Char* const SArrayRequired = u"Array type required";
const Char* const SVarRequired = u"Variable required";
const Char* const SNotEnoughParams = u"Not enough actual parameters";
const Char* const STooManyParams = u"Too many actual parameters";
const Char* const SLeftCantAssigned = u"Left side cannot be assigned to";
const Char* const SForError = u"For loop variable must be numeric variable";
const Char* const SEventError = u"Event handler must be a procedure";
const Char* const SVariantFuncResultError = u"Function with variant result must be assigned to local variable";

// An unresolved name, or no script at all, yields svtUnknown, so a caller can tell a missing type
// from a class.
TscVarType VarTypeOfTypeNameOrUnknown(const String& TypeName, const TscScript* Script) {
  TscCustomVariable* item = Script ? Script->Find(TypeName) : nullptr;
  return item ? item->Typ() : svtUnknown;
}

// Unlike the variant above, an unresolved name counts as a class, so a declaration may mention a
// type the script does not hold.
TscVarType VarTypeOfTypeName(const String& TypeName, const TscScript* Script) {
  TscCustomVariable* item = Script ? Script->Find(TypeName) : nullptr;
  return item ? item->Typ() : svtClass;
}

namespace {
bool OneOf(TscVarType k, std::initializer_list<TscVarType> kinds) {
  return std::find(kinds.begin(), kinds.end(), k) != kinds.end();
}

// The platform class registered for a script type name: alias classes first, then classes.
TClass ClassOfTypeName(const String& TypeName, const TscScript* Script) {
  if (!Script) return nullptr;
  // The cast gives nullptr both for no alias and for an alias of another kind; either way the
  // search goes on to the plain classes.
  if (auto* alias = dynamic_cast<TscClassVariable*>(Script->FindAliasClass(TypeName))) return alias->ClassRef();
  if (TscClassVariable* cls = Script->FindClass(TypeName)) return cls->ClassRef();
  return nullptr;
}
}  // namespace

// T is the receiving side and S the supplied one, and the relation is not symmetric: Float accepts
// Int64 but not an enumeration, while Int accepts both. Op matters only between two different
// enumeration types. Kinds without a case accept nothing.
bool TypeAccepts(const TscType& T, const TscType& S, const TscScript* Script, TscOperatorType Op) {
  switch (T.Kind) {
    case svtInt:
    case svtInt64: return OneOf(S.Kind, {svtInt, svtFloat, svtVariant, svtEnum, svtInt64});
    case svtBool: return OneOf(S.Kind, {svtBool, svtVariant});
    case svtFloat: return OneOf(S.Kind, {svtInt, svtFloat, svtVariant, svtInt64});
    case svtChar:
    case svtString: return OneOf(S.Kind, {svtChar, svtString, svtVariant});
    case svtClass: {
      if (S.Kind == svtVariant) return true;
      if (S.Kind != svtClass) return false;
      // The source name is resolved to its platform class first, so that its ancestors can be
      // compared with T's name; a name that resolves to no class is refused.
      TClass cls = ClassOfTypeName(S.TypeName, Script);
      return cls && ClassMatchesTypeName(cls, T.TypeName, Script);
    }
    case svtArray: return OneOf(S.Kind, {svtArray, svtVariant});
    case svtVariant: return true;
    case svtEnum: {
      if (OneOf(S.Kind, {svtInt, svtVariant, svtInt64})) return true;
      if (S.Kind != svtEnum) return false;
      if (SameText(T.TypeName, S.TypeName)) return true;
      // An element tested against its set: the set's enumeration item names T's type.
      if (Op != TscOperatorType::opIn || !Script) return false;
      // The predicate admits only enumeration variables, which is what makes the static_cast below
      // valid.
      const TscCustomVariable* e = Script->FindWhere(
          S.TypeName, [](const TscCustomVariable* v) { return dynamic_cast<const TscCustomEnumVariable*>(v) != nullptr; });
      return e && SameText(static_cast<const TscCustomEnumVariable*>(e)->Names(), T.TypeName);
    }
    default: return false;
  }
}

// Stricter than the table: a Float source is turned away from an svtInt target before TypeAccepts,
// which would let it through.
bool CanAssign(const TscCustomVariable* Target, const TscCustomVariable* Source, const TscScript* Script) {
  if (Target->Typ() == svtInt && Source->Typ() == svtFloat) return false;
  return TypeAccepts(TscType::Of(Target), TscType::Of(Source), Script);
}

bool CanPassAsParameter(TscParamItem* Param, TscCustomVariable* Argument, const TscScript* Script,
                        bool AllowNilForClass) {
  if (AllowNilForClass && Param->Typ() == svtClass && Argument->Typ() == svtInt) {
    const Variant v = Argument->GetValue();
    // Null and Empty are ruled out before the conversion, so only a real integer 0 passes for nil;
    // any other integer falls through to the table and is refused for a class.
    if (!v.IsNull() && !v.IsEmpty() && v.AsInt64() == 0) return true;  // nil as 0
  }
  if (Param->Typ() == svtInt && Argument->Typ() == svtFloat) return false;
  return TypeAccepts(TscType::Of(Param), TscType::Of(Argument), Script);
}

// Works in two stages: it climbs the platform parents to the nearest class the script has an alias
// for, then follows ancestor names among the script's classes. A class with no registered
// ancestor, or a null one, matches nothing.
bool ClassMatchesTypeName(TClass AClass, const String& TypeName, const TscScript* Script) {
  if (!Script) return false;
  TscCustomVariable* c = nullptr;
  for (TClass k = AClass; k && !c; k = k->Parent) c = Script->FindAliasClass(k->ClassName());
  if (!c) return false;
  if (SameText(c->TypeName(), TypeName)) return true;
  // Up the script classes by their ancestor names.
  for (auto* cls = dynamic_cast<TscClassVariable*>(c); cls;) {
    if (SameText(cls->Ancestor(), TypeName)) return true;
    TscClassVariable* next = cls->Ancestor().empty() ? nullptr : Script->FindClass(cls->Ancestor());
    // A class that names itself as ancestor would otherwise keep the loop going forever.
    if (next == cls) break;
    cls = next;
  }
  return false;
}

// For a left side that is no class only the declared types are compared and Value is ignored. For
// a class the object's actual class decides, so a variable declared as a base type can still match
// a descendant; a nil object matches no class type.
bool IsOfType(const Variant& Value, TscCustomVariable* Left, TscCustomVariable* Right, const TscScript* Script) {
  if (Left->Typ() != svtClass) return TypeAccepts(TscType::Of(Left), TscType::Of(Right), Script);
  if (Right->Typ() == svtVariant) return true;
  if (Right->Typ() != svtClass) return false;
  // A Null Value means the caller has none at hand, so the variable's own is read.
  TObject* obj = ObjectOfValue(Value.IsNull() ? Left->GetValue() : Value);
  return obj && ClassMatchesTypeName(obj->ClassType(), Right->TypeName(), Script);
}

// Empty text gives Null, which the declaration parser takes as no default. Quoted text loses only
// its outer quotes, and a lone quote gives an empty string.
Variant LiteralToVariant(const String& Text) {
  if (Text.empty()) return Variant::Null();
  if (Text[0] == u'\'') return Text.size() >= 2 ? Text.substr(1, Text.size() - 2) : String();
  Int64 n;
  if (TryStrToInt64(Text, n)) {
    // The narrowest integer type is kept: 2147483647 becomes an Integer, 2147483648 a 64-bit
    // value.
    if (n >= -2147483648LL && n < 2147483648LL) return static_cast<Integer>(n);
    return static_cast<long long>(n);
  }
  String t = Text;
  const Char sep = FormatSettings().DecimalSeparator;
  // Script text writes a point, but StrToFloat expects the separator in the format settings: with
  // a comma there, 1.5 is passed on as 1,5.
  if (sep != u'.')
    if (size_t dot = t.find(u'.'); dot != String::npos) t[dot] = sep;
  return StrToFloat(t);
}

// The text is line first, the point column first: "12:5" gives X 5 and Y 12.
TPoint PositionTextToPoint(const String& Text) {
  if (Text.empty()) return TPoint{0, 0};
  const size_t colon = Text.find(u':');
  const String line = colon == String::npos ? Text : Text.substr(0, colon);
  const String column = colon == String::npos ? String() : Text.substr(colon + 1);
  return TPoint{StrToInt(column), StrToInt(line)};
}

// The caller owns the returned item. A heading without a parameter list returns early, with just
// its name, result type and macro mark.
TscCustomVariable* ParseDeclarationSyntax(const String& Syntax, const TscScript* Script) {
  TOwned<TscParser> p = NewOwned<TscParser>();
  p->SetText(Syntax);
  String word = p->GetIdent();
  bool isMacro = false;
  if (LowerCase(word).starts_with(u"macro")) {
    isMacro = true;
    // Drops the five letters of the prefix, so "macrofunction" is handled as "function" from here
    // on.
    word = word.substr(5);
  }
  const String name = p->GetIdent();
  String typeName;
  if (SameText(word, u"function"))
    if (size_t colon = Syntax.rfind(u':'); colon != String::npos) {
      TOwned<TscParser> t = NewOwned<TscParser>();
      t->SetText(Syntax.substr(colon + 1));
      typeName = t->GetIdent();
    }
  auto* item = New<TscCustomVariable>(name, VarTypeOfTypeName(typeName, Script), typeName);
  item->SetIsMacro(isMacro);
  p->SkipSpaces();
  if (p->GetChar() != u"(") return item;
  // From here a raised exception frees the half-built item; Dismiss at the end hands it to the
  // caller instead.
  TScopeExit undo([&] { FreeObj(item); });
  bool listEnded = false;
  while (!listEnded && p->Position() <= p->Size()) {
    // Both are reset for each group, so var covers all names up to the next type: "var a, b:
    // Integer; c: Integer" passes a and b by reference, c by value.
    bool byRef = false;
    std::vector<String> names;
    for (;;) {
      const Integer before = p->Position();
      const String ident = p->GetIdent();
      if (SameText(ident, u"var")) byRef = true;
      else if (!SameText(ident, u"const") && !ident.empty()) names.push_back(ident);
      p->SkipSpaces();
      const String c = p->GetChar();
      if (c == u":") {
        const String paramType = p->GetIdent();
        p->SkipSpaces();
        Variant def = Variant::Null();
        // Looks at the next character without consuming it. Position counts from 1, hence the
        // subtraction, and past the end it yields 0, which matches none of the tests.
        auto peek = [&] { return p->Position() <= p->Size() ? p->Text()[p->Position() - 1] : Char(0); };
        if (peek() == u'=') {
          p->GetChar();
          p->SkipSpaces();
          String literal = p->GetNumber();
          if (literal.empty() && peek() == u'\'') literal = p->GetString();  // with its quotes
          if (literal.empty() && peek() == u'-') {
            p->GetChar();
            literal = p->GetNumber();
            if (!literal.empty()) literal = u"-" + literal;
          }
          if (!literal.empty()) {
            def = LiteralToVariant(literal);
          } else {
            const String ident2 = p->GetIdent();
            TscCustomVariable* v = Script && !ident2.empty() ? Script->Find(ident2) : nullptr;
            // A named default is evaluated now, so later changes to that variable do not reach the
            // parameter. An unknown name leaves Null, meaning no default.
            if (v) def = v->GetValue();
          }
        }
        for (size_t i = 0; i < names.size(); ++i) {
          // Only the last name of a group gets the default: "a, b: Integer = 5" leaves a required
          // and gives b 5.
          const bool last = i + 1 == names.size();
          auto* param = New<TscParamItem>(names[i], VarTypeOfTypeName(paramType, Script), paramType,
                                          last && !def.IsNull(), byRef);
          if (last) param->SetDefValue(def);
          item->Add(param);
        }
        break;
      }
      // Nothing readable any more (the text ended inside the list) ends it too.
      if (c == u")" || (c.empty() && p->Position() == before) || p->Position() > p->Size()) {
        listEnded = true;  // names without a type are dropped
        break;
      }
    }
    if (listEnded) break;
    p->SkipSpaces();
    // Consumes the separator after a group; a closing bracket or the end of the text finishes the
    // list.
    const String next = p->GetChar();
    if (next == u")" || next.empty()) break;
  }
  undo.Dismiss();
  return item;
}
