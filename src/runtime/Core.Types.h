// Small value types: optional values, vectors, deferred values, pairs, either-values,
// and the debounced procedure.
#pragma once

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "sys/system/Types.h"

using TProcRef = std::function<void()>;
template <class T>
using TFuncRef = std::function<T()>;
template <class T>
using TPredicate = std::function<bool(const T&)>;

// A value that may be absent. T needs a default constructor, because fValue exists even when
// fIsJust is false. Value() does not check the flag, so callers test it first.
template <class T>
struct TMaybe {
  bool fIsJust = false;
  T fValue{};
  TMaybe() = default;
  // The flag says "nothing", the reverse of the field: TMaybe(false, 5) holds 5, while
  // TMaybe(true, 5) counts as empty.
  TMaybe(bool isNothing, T value) : fIsJust(!isNothing), fValue(std::move(value)) {}
  bool GetIsNothing() const { return !fIsJust; }
  bool GetIsJust() const { return fIsJust; }
  const T& Value() const { return fValue; }
};

// A vector read through a shared array. Copying a TVec copies only the pointer, so copies see the
// same elements, and changes made through a shared_ptr passed to the constructor show up in them.
template <class T>
class TVec {
 public:
  // An empty array rather than a null pointer, so counting and iterating need no special case.
  TVec() : fItems(std::make_shared<std::vector<T>>()) {}
  // Shares the given array.
  explicit TVec(std::shared_ptr<std::vector<T>> items) : fItems(std::move(items)) {}
  // Copies the elements into an array of its own.
  static TVec FromArray(std::initializer_list<T> items) {
    return TVec(std::make_shared<std::vector<T>>(items));
  }
  static TVec FromArray(const std::vector<T>& items) { return TVec(std::make_shared<std::vector<T>>(items)); }
  Integer GetCount() const { return static_cast<Integer>(fItems->size()); }
  // The index is not checked; it must lie between 0 and GetCount() - 1.
  const T& GetItem(Integer index) const { return (*fItems)[static_cast<size_t>(index)]; }
  auto begin() const { return fItems->cbegin(); }
  auto end() const { return fItems->cend(); }

 private:
  std::shared_ptr<std::vector<T>> fItems;
};

// A value computed on demand and then kept. Each copy has its own fValue, so a copy made before
// the first request calls the function again for itself.
template <class T>
class TThunk {
 public:
  explicit TThunk(TFuncRef<T> func) : fFunc(std::move(func)) {}
  // Calls the function once, on the first request.
  const T& GetValue() {
    // If the function raises, nothing is stored and the next request calls it again.
    if (fValue.GetIsNothing()) fValue = TMaybe<T>(false, fFunc());
    return fValue.fValue;
  }

 private:
  TFuncRef<T> fFunc;
  TMaybe<T> fValue;
};

// A type with a single value, for templates that need a type where there is no data: any two are
// equal and neither sorts before the other.
struct TVoid {
  friend bool operator==(TVoid, TVoid) { return true; }
  friend bool operator<(TVoid, TVoid) { return false; }
  friend bool operator>(TVoid, TVoid) { return false; }
};

template <class A, class B>
struct TPair {
  A fFirst{};
  B fSecond{};
  TPair() = default;
  TPair(A first, B second) : fFirst(std::move(first)), fSecond(std::move(second)) {}
};

// Holds one of two alternatives. Both fields exist, so both types need a default constructor;
// fIsLeft tells which one counts. A default-constructed object is a right one holding R{}.
template <class L, class R>
struct TEither {
  bool fIsLeft = false;
  L fLeft{};
  R fRight{};
  TEither() = default;
  TEither(bool isLeft, L left, R right) : fIsLeft(isLeft), fLeft(std::move(left)), fRight(std::move(right)) {}
  static TEither FromLeft(L left) { return TEither(true, std::move(left), R{}); }
  static TEither FromRight(R right) { return TEither(false, L{}, std::move(right)); }
  bool GetIsLeft() const { return fIsLeft; }
  bool GetIsRight() const { return !fIsLeft; }
};

class Func {
 public:
  Func() = delete;
  // A procedure that drops calls within `interval` ms after its creation or after the
  // end of the last call it let through (32-bit tick count; after a wrap the next call
  // goes through).
  static TProcRef Debounce(TProcRef proc, Cardinal interval);
};

class Vec {
 public:
  Vec() = delete;
  template <class T>
  static bool All(const TVec<T>& v, const TPredicate<T>& pred) {
    // Stops at the first element that fails; an empty vector gives true.
    for (const T& x : v)
      if (!pred(x)) return false;
    return true;
  }
  template <class T>
  static bool Any(const TVec<T>& v, const TPredicate<T>& pred) {
    // Stops at the first match; an empty vector gives false.
    for (const T& x : v)
      if (pred(x)) return true;
    return false;
  }
  static bool All(const TVec<bool>& v);
  static bool Any(const TVec<bool>& v);
};

class Maybe {
 public:
  Maybe() = delete;
  template <class T>
  static TMaybe<T> Some(T value) {
    return TMaybe<T>(false, std::move(value));
  }
  // No argument reveals T, so the caller names it, as in None<Integer>().
  template <class T>
  static TMaybe<T> None() {
    return TMaybe<T>(true, T{});
  }
};

class Pair {
 public:
  Pair() = delete;
  template <class A, class B>
  static TPair<A, B> Create(A a, B b) {
    return TPair<A, B>(std::move(a), std::move(b));
  }
};

class Either {
 public:
  Either() = delete;
  template <class L, class R>
  static TEither<L, R> Left(L l) {
    return TEither<L, R>::FromLeft(std::move(l));
  }
  // L cannot be deduced but R can: Right<String>(5) gives a TEither<String, int>. Left needs both
  // types named, because there the unknown one comes last.
  template <class L, class R>
  static TEither<L, R> Right(R r) {
    return TEither<L, R>::FromRight(std::move(r));
  }
};

class Thunk {
 public:
  Thunk() = delete;
  // A lambda does not reveal T, so it has to be named in the call.
  template <class T>
  static TThunk<T> Create(TFuncRef<T> f) {
    return TThunk<T>(std::move(f));
  }
};
