/*
 * Answers lookups of names by composing small immutable environments. An extension asks one
 * environment and then another, and a nested one strips a prefix before passing the rest on, so a
 * chain of these resolves a dotted name by recursion. An unknown name surfaces as the empty
 * variant at each level.
 */
#include "backend/Backend.Env.h"

namespace {

class TEmptyEnv : public TImplements<TInterfacedObject, IEnv> {
  PM_CLASS_INLINE(TEmptyEnv, u"TEmptyEnv", TImplements<TInterfacedObject, IEnv>)
 public:
  Variant Apply(const String&) override { return Variant(); }
};

class TExtendedEnv : public TImplements<TInterfacedObject, IEnv> {
  PM_CLASS_INLINE(TExtendedEnv, u"TExtendedEnv", TImplements<TInterfacedObject, IEnv>)
 public:
  TExtendedEnv() = default;
  TExtendedEnv(IPtr<IEnv> ext, IPtr<IEnv> orig) : fExt(std::move(ext)), fOrig(std::move(orig)) {}
  Variant Apply(const String& name) override {
    Variant r = fExt ? fExt->Apply(name) : Variant();
    // Only the empty variant falls through to the original. A Null from the extension is a value
    // and hides whatever the original holds under that name.
    if (r.IsEmpty() && fOrig) return fOrig->Apply(name);
    return r;
  }

 private:
  IPtr<IEnv> fExt, fOrig;
};

class TValueEnv : public TImplements<TInterfacedObject, IEnv> {
  PM_CLASS_INLINE(TValueEnv, u"TValueEnv", TImplements<TInterfacedObject, IEnv>)
 public:
  TValueEnv() = default;
  TValueEnv(String name, Variant value) : fName(std::move(name)), fValue(std::move(value)) {}
  Variant Apply(const String& name) override { return name == fName ? fValue : Variant(); }

 private:
  String fName;
  Variant fValue;
};

class TNestedEnv : public TImplements<TInterfacedObject, IEnv> {
  PM_CLASS_INLINE(TNestedEnv, u"TNestedEnv", TImplements<TInterfacedObject, IEnv>)
 public:
  TNestedEnv() = default;
  TNestedEnv(String name, IPtr<IEnv> env) : fName(std::move(name)), fEnv(std::move(env)) {}
  Variant Apply(const String& name) override {
    size_t dot = name.find(u'.');
    // Only the first dot splits the name. With fName "row", "row.a.b" passes "a.b" on to fEnv,
    // while "row" alone and "rows.a" get the empty variant.
    if (dot == String::npos || name.compare(0, dot, fName) != 0 || dot != fName.size() || !fEnv)
      return Variant();
    return fEnv->Apply(name.substr(dot + 1));
  }

 private:
  String fName;
  IPtr<IEnv> fEnv;
};

}  // namespace

namespace BackendEnv {
IPtr<IEnv> New::Empty() { return ::New<TEmptyEnv>(); }
IPtr<IEnv> New::Extend(const IPtr<IEnv>& ext, const IPtr<IEnv>& orig) { return ::New<TExtendedEnv>(ext, orig); }
IPtr<IEnv> New::Value(const String& name, const Variant& value) { return ::New<TValueEnv>(name, value); }
IPtr<IEnv> New::Nested(const String& name, const IPtr<IEnv>& env) { return ::New<TNestedEnv>(name, env); }
}  // namespace BackendEnv
