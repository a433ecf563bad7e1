// Buckets (one tagged value that can be read back as any compatible type) and the containers
// that own them. A bucket belongs to at most one container; freeing a bucket directly takes
// it out of its container.
#pragma once

#include "runtime/iGenericsCollectionsFactory.h"
#include "runtime/uError.h"
#include "sys/system/Method.h"
#include "sys/system/Variant.h"

enum TPmBucketEventType : uint8_t { beInsert, beRemove, beChangeData, beChangeState };

class TPmBucket;
class TPmContainer;
using TPmBucketNotifyEvent = TMethodPtr<void(TObject* Sender, Integer EventCode)>;
using TPmContainerNotifyEvent = TMethodPtr<void(TPmBucket* Bucket, TPmBucketEventType Event)>;
// Stands for a bucket class: makes a bucket of that class from a value.
using TPmBucketClass = TPmBucket* (*)(const TVarRec& AData);

// Codes vtString (VPointer: length byte, then the characters) and vtWideString (VPointer: a
// const String*) have no member of their own in TVarRec. Everything given by reference, text
// and numbers alike, is copied into the bucket; objects, classes, interfaces and untyped
// pointers are kept as passed.
class TPmBucket : public TObject {
  PM_CLASS(TPmBucket, TObject)
 public:
  explicit TPmBucket(const TVarRec& AData);
  // The base bucket does not keep the key.
  TPmBucket(const String& AKey, const TVarRec& AData) : TPmBucket(AData) { (void)AKey; }
  ~TPmBucket() override = default;
  // Leaves the owner (a bucket freed directly leaves its collection).
  void BeforeDestruction() override;

  static TPmBucket* Make(const TVarRec& AData) { return New<TPmBucket>(AData); }
  // A bucket of class AClass from the first value of AData.
  static TPmBucket* NewFromConst(TPmBucketClass AClass, TOpenArray AData);

  TPmContainer* Owner() const { return fOwner; }
  virtual void SetOwner(TPmContainer* AValue);
  TVarRec::TKind DataType() const { return fData.VType; }
  const TVarRec& Data() const { return fData; }

  Integer AsInteger() { return GetAsInteger(); }
  bool AsBoolean() { return GetAsBoolean(); }
  char AsChar() { return GetAsChar(); }
  double AsExtended() { return GetAsExtended(); }
  String AsString() { return GetAsString(); }
  const void* AsPointer() { return GetAsPointer(); }
  // 8-bit or 16-bit characters, depending on the kind.
  const void* AsPChar() { return GetAsPChar(); }
  TObject* AsObject() { return GetAsObject(); }
  TClass AsClass() { return GetAsClass(); }
  Char AsWideChar() { return GetAsWideChar(); }
  String AsWideString() { return GetAsWideString(); }
  Currency AsCurrency() { return GetAsCurrency(); }
  Variant AsVariant() { return GetAsVariant(); }
  IPtr<IInterface> AsInterface() { return GetAsInterface(); }
  String Key() { return GetKey(); }

  TPmBucketNotifyEvent OnNotify;

  virtual TPmBucket* Clone();
  virtual void Notify(TObject* Sender, Integer EventCode);

 protected:
  virtual Integer GetAsInteger();
  virtual bool GetAsBoolean();
  virtual char GetAsChar();
  virtual double GetAsExtended();
  virtual String GetAsString();
  virtual const void* GetAsPointer();
  virtual const void* GetAsPChar();
  virtual TObject* GetAsObject();
  virtual TClass GetAsClass();
  virtual Char GetAsWideChar();
  virtual String GetAsWideString();
  virtual Currency GetAsCurrency();
  virtual Variant GetAsVariant();
  virtual IPtr<IInterface> GetAsInterface();
  virtual String GetKey();

 public:
  virtual void SetKey(const String& AValue) { (void)AValue; }
  // A new bucket of this class with AData; descendants with state of their own override it.
  virtual TPmBucket* CreateLike(const TVarRec& AData) { return New<TPmBucket>(AData); }

 protected:
  void NotifyContainer(TPmBucketEventType AEvent);

 private:
  friend class TPmContainer;
  friend class TPmBasicCollection;
  [[noreturn]] static void ConvertError();
  TVarRec fData{0};
  TPmContainer* fOwner = nullptr;
  // The bucket's own copies.
  std::string fBytes;
  String fText;
  Currency fCurrency;
  Variant fVariant;
};

class TPmContainer : public TObject {
  PM_CLASS(TPmContainer, TObject)
 public:
  TPmContainer() : fBucketOwner(this) {}

  Integer Count() { return GetCount(); }
  bool IsEmpty() { return Count() <= 0; }
  TPmBucket* Bucket(Integer Index) { return GetBucket(Index); }
  const TPmContainerNotifyEvent& OnBucketNotify() const { return fOnBucketNotify; }
  virtual void SetOnBucketNotify(const TPmContainerNotifyEvent& AValue) { fOnBucketNotify = AValue; }
  TNotifyEvent OnChange;
  Integer Tag = 0;

  virtual Integer GetCount() { throw EAbstractError(); }
  virtual TPmBucket* GetBucket(Integer Index) {
    (void)Index;
    throw EAbstractError();
  }
  // Called by a bucket that joins or leaves this container.
  virtual void BucketNotify(TPmBucket* Bucket, TPmBucketEventType Event);
  virtual void Changed();
  virtual void Clear() { throw EAbstractError(); }
  virtual void ImportContainer(TPmContainer* AContainer) {
    (void)AContainer;
    throw EAbstractError();
  }
  virtual Integer IndexOf(TPmBucket* AData) {
    (void)AData;
    throw ENotImplemented();
  }

 protected:
  static void SetOwnerQuietly(TPmBucket* ABucket, TPmContainer* AOwner) { ABucket->fOwner = AOwner; }
  TPmContainerNotifyEvent fOnBucketNotify;
  TPmContainer* fBucketOwner;
};

class TPmCollection : public TPmContainer {
  PM_CLASS(TPmCollection, TPmContainer)
 public:
  virtual TPmCollection* Clone() { throw EAbstractError(); }
  virtual Integer Add(TPmBucket*) { throw EAbstractError(); }
  virtual void Delete(Integer) { throw EAbstractError(); }
  virtual void Exchange(Integer, Integer) { throw EAbstractError(); }
  virtual TPmBucket* First() { throw EAbstractError(); }
  virtual TPmBucket* Last() { throw EAbstractError(); }
  virtual void Insert(Integer, TPmBucket*) { throw EAbstractError(); }
  virtual void Move(Integer, Integer) { throw EAbstractError(); }
  virtual TPmBucket* ItemByKey(const String&) { throw EAbstractError(); }
  virtual void Pack() { throw EAbstractError(); }
  virtual Integer Remove(TPmBucket*) { throw EAbstractError(); }
};

// Owns the buckets of its list and frees them when they are deleted or it goes.
class TPmBasicCollection : public TPmCollection {
  PM_CLASS(TPmBasicCollection, TPmCollection)
 public:
  class TPmBucketKeyComparer : public TImplements<TInterfacedObject, Generics::IComparer<TPmBucket*>> {
    PM_CLASS(TPmBucketKeyComparer, TImplements<TInterfacedObject, Generics::IComparer<TPmBucket*>>)
    struct TPrivate {};

   public:
    // Raises: comparers are made by New.
    TPmBucketKeyComparer();
    explicit TPmBucketKeyComparer(TPrivate) {}
    static IPtr<Generics::IComparer<TPmBucket*>> New();
    Integer Compare(TPmBucket* const& Left, TPmBucket* const& Right) override;
  };

  TPmBasicCollection();
  void BeforeDestruction() override;

  Integer GetCount() override;
  TPmBucket* GetBucket(Integer Index) override;
  void BucketNotify(TPmBucket* Bucket, TPmBucketEventType Event) override;
  void Clear() override;
  void ImportContainer(TPmContainer* AContainer) override;
  Integer IndexOf(TPmBucket* AData) override;

  TPmCollection* Clone() override;
  // A bucket already listed here is not listed twice: its index is answered.
  Integer Add(TPmBucket* AData) override;
  void Delete(Integer Index) override;
  void Exchange(Integer Index1, Integer Index2) override;
  TPmBucket* First() override;
  TPmBucket* Last() override;
  void Insert(Integer Index, TPmBucket* AData) override;
  void Move(Integer CurIndex, Integer NewIndex) override;
  // The first bucket whose key equals AKey, case-sensitive in the locale's collation.
  TPmBucket* ItemByKey(const String& AKey) override;
  void Pack() override;
  // Frees AData when it is listed here and answers its former index; else answers -1 and
  // leaves the bucket alone.
  Integer Remove(TPmBucket* AData) override;
  virtual void Sort();

 private:
  IPtr<IPmObjectList<TPmBucket*>> fItems;
};
