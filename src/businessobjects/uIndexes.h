// A sorted in-memory index of text keys, each with a data reference (in a data package the
// cookie of its entry). Filled inside a build bracket (appends, one sort at the end), then
// kept in order by AddKey, DeleteKey and ChangeKey; seeks exactly, by prefix or to the nearest
// greater key, and keeps a cursor. One thread at a time; nothing is locked.
#pragma once

#include <functional>

#include "businessobjects/uKeyStrings.Collections.h"

class TIndexPosition : public TObject {
  PM_CLASS(TIndexPosition, TObject)
 public:
  // -1: no position.
  Integer Position() const { return fPosition; }
  bool IsValid() const { return fPosition >= 0; }
  void Reset() { fPosition = -1; }
  void SetPosition(Integer AValue) { fPosition = AValue; }

 private:
  Integer fPosition = -1;
};

// Gets copies of the key and the reference; AWaitWinPos is a progress position or -1.
using TPmIndexIterateProc =
    std::function<void(String& AKey, NativeInt& ADataRef, const void* AData, Integer AWaitWinPos)>;

class TPmIndex : public TObject {
  PM_CLASS(TPmIndex, TObject)
 public:
  // The keys and their references; equal keys ordered by ascending reference whenever the
  // store is sorted while it accepts duplicates.
  class TPmStore : public TPmKeyStrings<NativeInt> {
    PM_CLASS_INLINE(TPmStore, u"TPmIndex.TPmStore", TPmKeyStrings<NativeInt>)
   public:
    class TPmStoreComparer : public TImplements<TInterfacedObject, IPmKeyStringsDataComparer> {
      PM_CLASS_INLINE(TPmStoreComparer, u"TPmIndex.TPmStore.TPmStoreComparer",
                      TImplements<TInterfacedObject, IPmKeyStringsDataComparer>)
     public:
      explicit TPmStoreComparer(TPmStore* AStore) : fStore(AStore) {}
      Integer Compare(Integer AIndex1, Integer AIndex2) override;

     private:
      TPmStore* fStore;  // not owned
    };

    static IPtr<TPmStore> New() { return IPtr<TPmStore>(::New<TPmStore>()); }
    // The item list's text without a copy (unchecked position).
    const String& KeyRef(Integer AIndex) const { return Keys()->KeyRef(AIndex); }
    bool FindExact(const String& S, Integer& Index) { return Keys()->FindExact(S, Index); }
    bool ExactSeeksHashed() const { return Keys()->ExactSeeksHashed(); }

   protected:
    IPtr<IPmKeyStringsDataComparer> GetDataComparer() override;
  };

  explicit TPmIndex(bool ACaseSensitive);
  ~TPmIndex() override;

  bool GetAllowDuplicates() const;
  // Not while a build is open; without duplicates a second equal key raises.
  void SetAllowDuplicates(bool AValue);
  TPmKeyDataType GetKeyDataType() const;
  // Only on an index that is neither building nor built.
  void SetKeyDataType(TPmKeyDataType AValue);
  bool Builded() const { return fBuilded; }

  void BeginBuild();
  // Closing the outermost bracket sorts the store. A unique index that received equal keys
  // raises the string list's duplicate error and is left empty and unbuilt.
  void EndBuild();
  // Appended while building; put in order once sorted.
  virtual void AddKey(const String& AKey, NativeInt ADataRef);

  bool SeekKey(const String& AKey, NativeInt& ADataRef);
  bool SeekKeyEx(const String& AKey, String& AFindedKey, NativeInt& ADataRef, TPmSeekFlags AFlags);
  bool SeekNextKey(const String& AKey, String& AFindedKey, NativeInt& ADataRef, TPmSeekFlags AFlags);
  bool FirstKey(String& AKey, NativeInt& ADataRef);
  bool LastKey(String& AKey, NativeInt& ADataRef);
  bool NextKey(String& AKey, NativeInt& ADataRef);
  bool PrevKey(String& AKey, NativeInt& ADataRef);
  // Removes the pair of this key and reference; false (nothing removed) when there is none.
  bool DeleteKey(const String& AKey, NativeInt ADataRef);
  bool ChangeKey(const String& AKey, NativeInt ADataRef, const String& ANewKey);
  void Clear();
  void Iterate(const TPmIndexIterateProc& AProc, bool ADescending, const void* AData);
  void SetCapacity(Integer ACapacity);

  Integer Count() const { return fStrIndex->GetCount(); }
  const TIndexPosition& Position() const { return fPosition; }
  // True once an index of ordinal keys sought often enough answers SeekKey from a hash.
  bool SeeksHashed() const { return fStrIndex->ExactSeeksHashed(); }

 protected:
  virtual void DoBeginBuild();
  virtual void DoEndBuild();

 private:
  bool Report(Integer AIndex, String& AKey, NativeInt& ADataRef);
  bool ReportNothing(String& AKey, NativeInt& ADataRef);
  void CheckUnique();

  IPtr<TPmStore> fStrIndex;
  bool fAllowDuplicates = false;
  bool fBuilded = false;
  Integer fBuilding = 0;
  TIndexPosition fPosition;
};
