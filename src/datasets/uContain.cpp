/*
 * Holds one loosely typed value per bucket and keeps buckets in an ordered list that frees them. A
 * bucket copies text, currency and variant values into its own members when it is built; the GetAs
 * readers then convert by the kind recorded in fData or raise an error. Bucket and container are
 * tied both ways: a bucket reports owner changes and its own destruction to its container, which
 * resets the owner and drops the bucket from the list. Collection methods that free a bucket cut
 * this tie first, so no notification comes back to them.
 */
#include "datasets/uContain.h"

#include <cmath>
#include <limits>

#include "sys/system/FloatText.h"
#include "sys/system/Format.h"
#include "sys/system/LocaleText.h"
#include "sys/system/Strings.h"

PM_CLASS_IMPL(TPmBucket)
PM_CLASS_IMPL(TPmContainer)
PM_CLASS_IMPL(TPmCollection)
PM_CLASS_IMPL(TPmBasicCollection)
PM_CLASS_IMPL(TPmBasicCollection::TPmBucketKeyComparer)

namespace {
// Halves to even, as the float unit rounds by default.
double RoundEven(double AValue) { return std::nearbyint(AValue); }
}  // namespace

// The argument record only points at the caller's text, currency or variant, which may be gone
// once the call ends. Those kinds are copied into members and fData is pointed at the copy. Kinds
// that fall to default, such as objects and plain pointers, keep the value as passed, so what they
// point at must outlive its use here.
TPmBucket::TPmBucket(const TVarRec& AData) : fData(AData) {
  switch (AData.VType) {
    case TVarRec::vtString: {
      auto p = static_cast<const unsigned char*>(AData.VPointer);
      // The first byte is the length, so a text of 3 characters copies 4 bytes.
      fBytes.assign(reinterpret_cast<const char*>(p), p ? p[0] + 1u : 0u);
      // A null source becomes a lone zero length byte, since the readers skip one byte with
      // substr(1), which throws on an empty string.
      if (fBytes.empty()) fBytes.push_back('\0');
      fData.VPointer = fBytes.data();
      break;
    }
    case TVarRec::vtPChar:
      if (AData.VPChar) fBytes = AData.VPChar;
      // Null stays null here, so GetAsPChar can still tell it from an empty text, while
      // GetAsString gives an empty string for both.
      fData.VPChar = AData.VPChar ? fBytes.c_str() : nullptr;
      break;
    case TVarRec::vtPWideChar:
      if (AData.VPWideChar) fText = AData.VPWideChar;
      fData.VPWideChar = AData.VPWideChar ? fText.c_str() : nullptr;
      break;
    case TVarRec::vtAnsiString:
      if (AData.VAnsiString) fBytes = *AData.VAnsiString;
      fData.VAnsiString = &fBytes;
      break;
    case TVarRec::vtWideString:
      if (AData.VPointer) fText = *static_cast<const String*>(AData.VPointer);
      fData.VPointer = &fText;
      break;
    case TVarRec::vtUnicodeString:
      if (AData.VUnicodeString) fText = *AData.VUnicodeString;
      fData.VUnicodeString = &fText;
      break;
    case TVarRec::vtCurrency:
      if (AData.VCurrency) fCurrency = *AData.VCurrency;
      fData.VCurrency = &fCurrency;
      break;
    case TVarRec::vtVariant:
      if (AData.VVariant) fVariant = *AData.VVariant;
      fData.VVariant = &fVariant;
      break;
    default:
      break;
  }
}

// Only the first value of the array is used; further ones are ignored.
TPmBucket* TPmBucket::NewFromConst(TPmBucketClass AClass, TOpenArray AData) {
  if (AData.size() == 0) throw EArgumentException(u"NewFromConst: no value");
  return AClass(AData[0]);
}

void TPmBucket::BeforeDestruction() {
  // This must come while the bucket is still whole, because the container's handler receives it
  // and the list has to let go of it.
  NotifyContainer(beRemove);
  inherited::BeforeDestruction();
}

// The old container is told while fOwner still points to it, the new one after the change. The
// insert notice does not put the bucket into a collection's list; Add and Insert do that
// themselves before they call this.
void TPmBucket::SetOwner(TPmContainer* AValue) {
  if (fOwner == AValue) return;
  NotifyContainer(beRemove);
  fOwner = AValue;
  NotifyContainer(beInsert);
}

void TPmBucket::NotifyContainer(TPmBucketEventType AEvent) {
  if (fOwner) fOwner->BucketNotify(this, AEvent);
}

// Ends by throwing, which is why the default branches of the readers have no return value.
void TPmBucket::ConvertError() { throw PmError(1001, u"BucketConvert", esFatal); }

// fData already points at this bucket's own copies, so a bucket built from it copies them again
// and shares no text with this one.
TPmBucket* TPmBucket::Clone() { return CreateLike(fData); }

void TPmBucket::Notify(TObject* Sender, Integer EventCode) {
  if (OnNotify) OnNotify(Sender, EventCode);
}

Integer TPmBucket::GetAsInteger() {
  switch (fData.VType) {
    case TVarRec::vtInteger: return fData.VInteger;
    case TVarRec::vtChar: return static_cast<unsigned char>(fData.VChar);
    case TVarRec::vtExtended: {
      // Rounding comes before the range test: 2.5 gives 2, 3.5 gives 4, and 2147483647.4 still
      // fits as 2147483647.
      double r = RoundEven(fData.VExtended);
      // Out of range (or not a number) has no integer reading.
      if (!(r >= std::numeric_limits<Integer>::min() && r <= std::numeric_limits<Integer>::max())) ConvertError();
      return static_cast<Integer>(r);
    }
    case TVarRec::vtVariant: return fVariant.AsInteger();
    default: ConvertError();
  }
}

bool TPmBucket::GetAsBoolean() {
  switch (fData.VType) {
    case TVarRec::vtBoolean: return fData.VBoolean;
    case TVarRec::vtVariant: return fVariant.AsBoolean();
    default: ConvertError();
  }
}

char TPmBucket::GetAsChar() {
  if (fData.VType != TVarRec::vtChar) ConvertError();
  return fData.VChar;
}

double TPmBucket::GetAsExtended() {
  switch (fData.VType) {
    case TVarRec::vtInteger: return fData.VInteger;
    case TVarRec::vtExtended: return fData.VExtended;
    case TVarRec::vtCurrency: return fCurrency.ToDouble();
    case TVarRec::vtVariant: return fVariant.AsDouble();
    default: ConvertError();
  }
}

// Text is the widest reading: objects and classes give their class name, pointers their address.
// An interface has no text and raises the conversion error.
String TPmBucket::GetAsString() {
  switch (fData.VType) {
    case TVarRec::vtInteger: return IntToStr(fData.VInteger);
    case TVarRec::vtBoolean: return fData.VBoolean ? u"true" : u"false";
    case TVarRec::vtChar: return AnsiToString(std::string_view(&fData.VChar, 1));
    case TVarRec::vtExtended: return FloatToStr(fData.VExtended);
    case TVarRec::vtString: return AnsiToString(std::string_view(fBytes).substr(1));
    case TVarRec::vtPointer: return Format(u"%p", {fData.VPointer});
    case TVarRec::vtPChar: return fData.VPChar ? AnsiToString(fBytes) : String();
    case TVarRec::vtObject: return fData.VObject ? String(fData.VObject->ClassName()) : String();
    case TVarRec::vtClass: return fData.VClass ? String(fData.VClass->Name) : String();
    case TVarRec::vtWideChar: return String(1, fData.VWideChar);
    case TVarRec::vtPWideChar:
    case TVarRec::vtWideString:
    case TVarRec::vtUnicodeString: return fText;
    case TVarRec::vtAnsiString: return AnsiToString(fBytes);
    case TVarRec::vtCurrency: return FloatToStr(fCurrency.ToDouble());
    case TVarRec::vtVariant: return VarToStr(fVariant);
    default: ConvertError();
  }
}

// For text kinds the result points into the bucket's own copy and is valid only as long as the
// bucket lives.
const void* TPmBucket::GetAsPointer() {
  switch (fData.VType) {
    case TVarRec::vtInteger:
      throw PmError(1001, u"BucketConvert not possible to have pointers coded as variant integer", esFatal);
    case TVarRec::vtPointer: return fData.VPointer;
    case TVarRec::vtPChar: return fData.VPChar;
    case TVarRec::vtObject: return fData.VObject;
    case TVarRec::vtClass: return fData.VClass;
    case TVarRec::vtPWideChar: return fData.VPWideChar;
    case TVarRec::vtAnsiString: return fBytes.c_str();
    case TVarRec::vtInterface: return fData.VInterface;
    case TVarRec::vtWideString:
    case TVarRec::vtUnicodeString: return fText.c_str();
    default: ConvertError();
  }
}

// The result is untyped because the character width depends on the kind: single bytes for
// vtAnsiString, Char units for vtUnicodeString.
const void* TPmBucket::GetAsPChar() {
  switch (fData.VType) {
    case TVarRec::vtPointer: return fData.VPointer;
    case TVarRec::vtPChar: return fData.VPChar;
    case TVarRec::vtAnsiString: return fBytes.c_str();
    case TVarRec::vtUnicodeString: return fText.c_str();
    default: ConvertError();
  }
}

TObject* TPmBucket::GetAsObject() {
  switch (fData.VType) {
    // A plain pointer is taken at its word, so the caller must know that it holds a TObject.
    case TVarRec::vtPointer: return static_cast<TObject*>(const_cast<void*>(fData.VPointer));
    case TVarRec::vtObject: return fData.VObject;
    default: ConvertError();
  }
}

TClass TPmBucket::GetAsClass() {
  if (fData.VType != TVarRec::vtClass) ConvertError();
  return fData.VClass;
}

Char TPmBucket::GetAsWideChar() {
  if (fData.VType != TVarRec::vtWideChar) ConvertError();
  return fData.VWideChar;
}

String TPmBucket::GetAsWideString() {
  switch (fData.VType) {
    case TVarRec::vtWideChar: return String(1, fData.VWideChar);
    case TVarRec::vtPWideChar:
    case TVarRec::vtWideString: return fText;
    case TVarRec::vtVariant: return VarToStr(fVariant);
    default: ConvertError();
  }
}

Currency TPmBucket::GetAsCurrency() {
  switch (fData.VType) {
    // Currency is scaled by 10000, so 5 becomes 50000. Widening first matters: 300000 gives
    // 3000000000, which does not fit in 32 bits.
    case TVarRec::vtInteger: return Currency::FromScaled(static_cast<int64_t>(fData.VInteger) * 10000);
    case TVarRec::vtExtended: {
      double r = RoundEven(fData.VExtended * 10000.0);
      // The bound lies just under the 64-bit limit of about 9.22e18, so the cast below cannot
      // overflow. The negated form also turns away NaN, for which every comparison is false.
      if (!(std::fabs(r) < 9.2e18)) ConvertError();
      return Currency::FromScaled(static_cast<int64_t>(r));
    }
    case TVarRec::vtCurrency: return fCurrency;
    case TVarRec::vtVariant: return fVariant.AsCurrency();
    default: ConvertError();
  }
}

Variant TPmBucket::GetAsVariant() {
  switch (fData.VType) {
    case TVarRec::vtInteger: return Variant(fData.VInteger);
    case TVarRec::vtBoolean: return Variant(fData.VBoolean);
    // A character becomes its byte value, so 'A' gives 65 here but the text "A" in GetAsString.
    case TVarRec::vtChar: return Variant(static_cast<uint8_t>(fData.VChar));
    case TVarRec::vtExtended: return Variant(fData.VExtended);
    case TVarRec::vtString: return Variant(AnsiToString(std::string_view(fBytes).substr(1)));
    case TVarRec::vtWideChar: return Variant(String(1, fData.VWideChar));
    case TVarRec::vtAnsiString: return Variant::FromAnsi(fBytes);
    case TVarRec::vtCurrency: return Variant(fCurrency);
    case TVarRec::vtVariant: return fVariant;
    case TVarRec::vtInterface: return Variant(fData.VInterface);
    case TVarRec::vtWideString:
    case TVarRec::vtUnicodeString: return Variant(fText);
    default: ConvertError();
  }
}

IPtr<IInterface> TPmBucket::GetAsInterface() {
  switch (fData.VType) {
    case TVarRec::vtPointer: return IPtr<IInterface>(static_cast<IInterface*>(const_cast<void*>(fData.VPointer)));
    case TVarRec::vtInterface: return IPtr<IInterface>(fData.VInterface);
    default: ConvertError();
  }
}

// The key is the value's text, so a kind without a text reading raises an error here too.
String TPmBucket::GetKey() { return AsString(); }

// The handler runs before the owner is reset, so on removal it can still see the old container.
// The owner must be set quietly: SetOwner would send beRemove again before clearing fOwner,
// without end.
void TPmContainer::BucketNotify(TPmBucket* Bucket, TPmBucketEventType Event) {
  if (fOnBucketNotify) fOnBucketNotify(Bucket, Event);
  if (Event == beInsert)
    SetOwnerQuietly(Bucket, fBucketOwner);
  else if (Event == beRemove)
    SetOwnerQuietly(Bucket, nullptr);
}

void TPmContainer::Changed() {
  if (OnChange) OnChange(this);
}

TPmBasicCollection::TPmBucketKeyComparer::TPmBucketKeyComparer() {
  throw Exception(u"TPmBasicCollection.TPmBucketKeyComparer cannot be created directly");
}

// Passes the private tag to reach the other constructor, as the plain one throws.
IPtr<Generics::IComparer<TPmBucket*>> TPmBasicCollection::TPmBucketKeyComparer::New() {
  return ::New<TPmBucketKeyComparer>(TPrivate{});
}

Integer TPmBasicCollection::TPmBucketKeyComparer::Compare(TPmBucket* const& Left, TPmBucket* const& Right) {
  return AnsiCompareStr(Left->Key(), Right->Key());
}

// The list is created with false so that it does not free its items; Delete and Remove free them
// after taking them out.
TPmBasicCollection::TPmBasicCollection()
    : fItems(CFxObjectCollectionsFactory<TPmBucket*>::NewObjectList(false)) {}

void TPmBasicCollection::BeforeDestruction() {
  Clear();
  inherited::BeforeDestruction();
}

Integer TPmBasicCollection::GetCount() { return fItems->GetCount(); }

TPmBucket* TPmBasicCollection::GetBucket(Integer Index) { return fItems->GetItem(Index); }

void TPmBasicCollection::BucketNotify(TPmBucket* Bucket, TPmBucketEventType Event) {
  inherited::BucketNotify(Bucket, Event);
  // Reached when a bucket is destroyed or moved to another owner from outside. The bucket leaves
  // the list but is not freed, and Changed is not called.
  if (Event == beRemove) fItems->Remove(Bucket);
}

void TPmBasicCollection::Clear() {
  // Runs from the end so the remaining indexes stay valid. OnChange fires once per bucket, not
  // once for the whole clearing.
  for (Integer i = GetCount() - 1; i >= 0; --i) Delete(i);
}

void TPmBasicCollection::ImportContainer(TPmContainer* AContainer) {
  // Adds copies, so the source keeps its own buckets.
  for (Integer i = 0; i < AContainer->Count(); ++i) Add(AContainer->Bucket(i)->Clone());
}

Integer TPmBasicCollection::IndexOf(TPmBucket* AData) { return fItems->IndexOf(AData); }

TPmCollection* TPmBasicCollection::Clone() {
  // The holder frees the half-built copy if cloning a bucket throws. Event handlers are not
  // carried over.
  TOwned<TPmBasicCollection> r(New<TPmBasicCollection>());
  for (Integer i = 0; i < GetCount(); ++i) r->Add(GetBucket(i)->Clone());
  return r.release();
}

Integer TPmBasicCollection::Add(TPmBucket* AData) {
  // A bucket already in this list keeps its place and its index is returned, with no change event.
  if (AData->Owner() == fBucketOwner) {
    Integer i = IndexOf(AData);
    if (i >= 0) return i;
  }
  Integer r = fItems->Add(AData);
  // If the bucket had another container, this notifies it, and a collection then drops the bucket
  // from its own list.
  AData->SetOwner(fBucketOwner);
  Changed();
  return r;
}

void TPmBasicCollection::Delete(Integer Index) {
  TPmBucket* b = fItems->GetItem(Index);
  // Out of the list first, then without an owner, then freed: the bucket's destruction finds no
  // container to notify, so fOnBucketNotify is not called for it.
  fItems->Delete(Index);
  SetOwnerQuietly(b, nullptr);
  FreeObj(b);
  Changed();
}

void TPmBasicCollection::Exchange(Integer Index1, Integer Index2) {
  fItems->Exchange(Index1, Index2);
  Changed();
}

TPmBucket* TPmBasicCollection::First() { return fItems->First(); }

TPmBucket* TPmBasicCollection::Last() { return fItems->Last(); }

void TPmBasicCollection::Insert(Integer Index, TPmBucket* AData) {
  // A bucket already held is not moved to Index; Move does that.
  if (AData->Owner() == fBucketOwner && IndexOf(AData) >= 0) return;
  fItems->Insert(Index, AData);
  AData->SetOwner(fBucketOwner);
  Changed();
}

void TPmBasicCollection::Move(Integer CurIndex, Integer NewIndex) {
  fItems->Move(CurIndex, NewIndex);
  Changed();
}

// Scans in list order, so the first of several equal keys wins. The comparison is the one Sort
// uses.
TPmBucket* TPmBasicCollection::ItemByKey(const String& AKey) {
  for (Integer i = 0; i < GetCount(); ++i)
    if (AnsiCompareStr(GetBucket(i)->Key(), AKey) == 0) return GetBucket(i);
  return nullptr;
}

void TPmBasicCollection::Pack() {
  fItems->Pack();
  Changed();
}

// Frees the bucket as well, so AData must not be used afterwards. Returns the index it had, or -1
// with nothing freed when it is not in the list.
Integer TPmBasicCollection::Remove(TPmBucket* AData) {
  Integer i = IndexOf(AData);
  if (i < 0) return -1;
  fItems->Delete(i);
  SetOwnerQuietly(AData, nullptr);
  FreeObj(AData);
  Changed();
  return i;
}

void TPmBasicCollection::Sort() {
  fItems->Sort(TPmBucketKeyComparer::New());
  Changed();
}
