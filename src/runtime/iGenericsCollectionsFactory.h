// The factories of the platform's generic collections; each hands out a new collection
// through its interface, with the first reference.
#pragma once

#include "runtime/uGenericsCollections.h"

// Ties each collection interface to its implementing class, so that callers name only element
// types and settings. Every call builds a separate object and returns it as a counted pointer;
// nothing is cached or shared here.
template <class T>
class CFxCollectionsFactory {
 public:
  CFxCollectionsFactory() = delete;
  static IPtr<IPmList<T>> NewList() { return New<TPmList<T>>(); }
  static IPtr<IPmStrings<T>> NewStrings() { return New<TPmStrings<T>>(); }
  static IPtr<IPmThreadList<T>> NewThreadList(TDuplicates duplicates) { return New<TPmThreadList<T>>(duplicates); }
  static IPtr<IPmThreadStrings<T>> NewThreadStrings(TDuplicates duplicates) {
    return New<TPmThreadStrings<T>>(duplicates);
  }
};

template <class K, class V>
class CFxDictionaryFactory {
 public:
  CFxDictionaryFactory() = delete;
  static IPtr<IPmDictionary<K, V>> New(const IPtr<IEqualityComparer<K>>& comparer = nullptr, Integer capacity = 0) {
    // The leading :: is needed: inside this class a plain New would find this static function and
    // hide the global template that creates objects. A null comparer is passed on unchanged.
    return ::New<TPmDictionary<K, V>>(comparer, capacity);
  }
};

template <class T>
class CFxHashSetFactory {
 public:
  CFxHashSetFactory() = delete;
  // Global New again, for the same reason as in the dictionary factory.
  static IPtr<IPmHashSet<T>> New(Integer capacity = 0) { return ::New<TPmHashSet<T>>(capacity); }
};

template <class T>
class CFxObjectCollectionsFactory {
 public:
  CFxObjectCollectionsFactory() = delete;
  static IPtr<IPmObjectList<T>> NewObjectList(bool ownsObjects) { return New<TPmObjectList<T>>(ownsObjects); }
  static IPtr<IPmThreadObjectList<T>> NewThreadObjectList(bool ownsObjects) {
    return New<TPmThreadObjectList<T>>(ownsObjects);
  }
};
