/*
 * Exercises reading and writing object properties by name. The fixture publishes getters and
 * setters for two test classes, parent and child, and the tests then reach the same object through
 * two interfaces. ZOZProperty works with one strict kind per call and quietly skips unknown names,
 * while CFxRTTI carries values in a Variant, converts between text, numbers and names, and raises
 * on an unknown name. Class attributes are registered in the same fixture and looked up by class
 * or through an interface. Registration is shared by class rather than held in the object, so
 * TearDown has to undo what SetUp did.
 */
#include <gtest/gtest.h>

#include "common/TestSupport.h"
#include "runtime/iUserLang.h"
#include "runtime/iZOZProperties.h"
#include "runtime/uRTTI.h"

namespace {

// The ordinals 0, 1 and 2 matter: they index the names in AlignType, number the bits of
// TTestAnchors and are written as plain numbers through a Variant.
enum TTestAlign { taNone, taLeft, taClient };
using TTestAnchors = uint32_t;  // bit n = ordinal n of TTestAlign

// The static local is built once and keeps its address, so the returned pointer stays valid for
// the registrations and for AnchorsType. The names must stand in ordinal order.
const TTypeInfo* AlignType() {
  static const TTypeInfo t = MakeEnumTypeInfo(u"TTestAlign", {u"taNone", u"taLeft", u"taClient"});
  return &t;
}
// Built on AlignType so that bit n of the set takes the n-th name there: bit 1 reads as taLeft.
const TTypeInfo* AnchorsType() {
  static const TTypeInfo t = MakeSetTypeInfo(u"TTestAnchors", AlignType());
  return &t;
}

// Carries one member for each property kind under test: text, integer, enumeration, set, object,
// float, event and Variant. The tests compare the direct getters with what the by-name access did.
class TPropBase : public TObject {
  PM_CLASS(TPropBase, TObject)
 public:
  String GetCaption() const { return fCaption; }
  void SetCaption(const String& v) { fCaption = v; }
  Integer GetTag() const { return fTag; }
  void SetTag(Integer v) { fTag = v; }
  TTestAlign GetAlign() const { return fAlign; }
  void SetAlign(TTestAlign v) { fAlign = v; }
  TTestAnchors GetAnchors() const { return fAnchors; }
  void SetAnchors(TTestAnchors v) { fAnchors = v; }
  TPropBase* GetPeer() const { return fPeer; }
  void SetPeer(TPropBase* v) { fPeer = v; }
  double GetRatio() const { return fRatio; }
  void SetRatio(double v) { fRatio = v; }
  TNotifyEvent GetOnChange() const { return fOnChange; }
  void SetOnChange(TNotifyEvent v) { fOnChange = v; }
  Variant fData;
  Integer fSecret = 0;  // public, not published
  // Has the signature of TNotifyEvent and counts its calls, which shows on which object an event
  // really ran.
  void Changed(TObject*) { ++fChanges; }
  int fChanges = 0;

 private:
  String fCaption;
  Integer fTag = 0;
  TTestAlign fAlign = taNone;
  TTestAnchors fAnchors = 0;
  TPropBase* fPeer = nullptr;
  double fRatio = 0;
  TNotifyEvent fOnChange;
};
PM_CLASS_IMPL(TPropBase)

class TPropChild : public TPropBase {
  PM_CLASS(TPropChild, TPropBase)
 public:
  // Writable in spite of its name: it is published with a setter, and the tests set it to true by
  // name.
  bool fReadOnly = false;
};
PM_CLASS_IMPL(TPropChild)

class TUnpublished : public TObject {
  // Gets no registration at all, so asking it for a property is an error rather than a plain "no".
  // It also serves as an object of the wrong class for Peer.
  PM_CLASS(TUnpublished, TObject)
};
PM_CLASS_IMPL(TUnpublished)

class TMarkAttribute : public TCustomAttribute {
  PM_CLASS(TMarkAttribute, TCustomAttribute)
};
PM_CLASS_IMPL(TMarkAttribute)
class TSpecialMarkAttribute : public TMarkAttribute {
  // Descends from TMarkAttribute so that a class marked with this one can be asked for the more
  // general mark as well.
  PM_CLASS(TSpecialMarkAttribute, TMarkAttribute)
};
PM_CLASS_IMPL(TSpecialMarkAttribute)

struct IMarked : IInterface {
  static constexpr TGUID IID = "{5B0C8F0E-3F8A-4C57-9B1E-2C6A0E9D4A11}"_guid;
};
class TMarkedObject : public TImplements<TInterfacedObject, IMarked> {
  // Held through IMarked in the attribute test, where the lookup has to get from the interface
  // back to the class of the object behind it.
  PM_CLASS(TMarkedObject, TImplements<TInterfacedObject, IMarked>)
};
PM_CLASS_IMPL(TMarkedObject)

class Properties : public ::testing::Test {
 protected:
  void SetUp() override {
    // Align and Anchors pass their type information explicitly, because a C++ enum or uint32_t
    // carries no names to convert with. Data has a lambda as its setter since it is a bare field,
    // and Name has no setter, which makes it the read-only case.
    RegisterPublishedProperties(
        TPropBase::StaticClass(),
        {PublishedProperty<TPropBase>(u"Caption", &TPropBase::GetCaption, &TPropBase::SetCaption),
         PublishedProperty<TPropBase>(u"Tag", &TPropBase::GetTag, &TPropBase::SetTag),
         PublishedProperty<TPropBase>(u"Align", AlignType(), &TPropBase::GetAlign, &TPropBase::SetAlign),
         PublishedProperty<TPropBase>(u"Anchors", AnchorsType(), &TPropBase::GetAnchors, &TPropBase::SetAnchors),
         PublishedProperty<TPropBase>(u"Peer", &TPropBase::GetPeer, &TPropBase::SetPeer),
         PublishedProperty<TPropBase>(u"Ratio", &TPropBase::GetRatio, &TPropBase::SetRatio),
         PublishedProperty<TPropBase>(u"OnChange", &TPropBase::GetOnChange, &TPropBase::SetOnChange),
         PublishedProperty<TPropBase>(u"Data", &TPropBase::fData,
                                      [](TPropBase* o, const Variant& v) { o->fData = v; }),
         PublishedProperty<TPropBase>(u"Name", [](const TPropBase* o) { return o->ClassName(); })});
    // The child registers its own property alone; the nine of TPropBase must reach it through the
    // class parent.
    RegisterPublishedProperties(
        TPropChild::StaticClass(),
        {PublishedProperty<TPropChild>(u"ReadOnly", &TPropChild::fReadOnly,
                                       [](TPropChild* o, bool v) { o->fReadOnly = v; })});
    // TPropBase gets the derived mark and TMarkedObject the general one, so the lookup can be
    // tried in both directions.
    RegisterClassAttributes(TPropBase::StaticClass(), {TSpecialMarkAttribute::StaticClass()});
    RegisterClassAttributes(TMarkedObject::StaticClass(), {TMarkAttribute::StaticClass()});
  }
  void TearDown() override {
    UnregisterPublishedProperties(TPropBase::StaticClass());
    UnregisterPublishedProperties(TPropChild::StaticClass());
    // TMarkedObject published no properties; SetUp gave it just an attribute.
    UnregisterPublishedProperties(TMarkedObject::StaticClass());
  }
  // An instance of the child, so that nearly every access by name below goes through inheritance.
  TPropChild obj;
};

TEST_F(Properties, LookupIsCaseInsensitiveAndInherited) {
  EXPECT_TRUE(ZOZProperty::HasProperty(&obj, u"caption"));
  EXPECT_TRUE(ZOZProperty::HasProperty(&obj, u"READONLY"));
  EXPECT_FALSE(ZOZProperty::HasProperty(&obj, u"Secret"));
  TPropBase base;
  EXPECT_FALSE(ZOZProperty::HasProperty(&base, u"ReadOnly"));
  EXPECT_TRUE(CFxRTTI::HasProp(&obj, u"tag"));
  // A null object gives false here, whereas ZOZProperty::HasProperty raises EAssertionFailed for
  // one.
  EXPECT_FALSE(CFxRTTI::HasProp(nullptr, u"tag"));
  std::vector<String> names;
  for (const TPropInfo* p : GetPropList(TPropChild::StaticClass())) names.push_back(p->Name);
  // Inherited properties come first: Caption opens the parent's nine and ReadOnly, the child's
  // single one, closes the list, which makes ten.
  EXPECT_EQ(names.front(), u"Caption");
  EXPECT_EQ(names.back(), u"ReadOnly");
  EXPECT_EQ(names.size(), 10u);
  // No object or no type information is a programming error.
  EXPECT_THROW(ZOZProperty::HasProperty(nullptr, u"Tag"), EAssertionFailed);
  TUnpublished plain;
  EXPECT_THROW(ZOZProperty::HasProperty(&plain, u"Tag"), EAssertionFailed);
}

TEST_F(Properties, TypedAccessByName) {
  ZOZProperty::SetStrProp(&obj, u"Caption", u"Účet");
  EXPECT_EQ(obj.GetCaption(), u"Účet");
  EXPECT_EQ(ZOZProperty::GetStrProp(&obj, u"CAPTION"), u"Účet");
  ZOZProperty::SetOrdProp(&obj, u"Tag", 2);
  EXPECT_EQ(ZOZProperty::GetOrdProp(&obj, u"Tag"), 2);
  // Tag holds 2 at this point, so a boolean read must accept a nonzero ordinal other than 1 as
  // true.
  EXPECT_TRUE(ZOZProperty::GetBooleanProp(&obj, u"Tag"));
  ZOZProperty::SetBooleanProp(&obj, u"ReadOnly", true);
  EXPECT_TRUE(obj.fReadOnly);
  // Names are matched without regard to letter case, but reading gives back the declared spelling,
  // taClient.
  ZOZProperty::SetEnumProp(&obj, u"Align", u"TACLIENT");
  EXPECT_EQ(obj.GetAlign(), taClient);
  EXPECT_EQ(ZOZProperty::GetEnumProp(&obj, u"Align"), u"taClient");
  ZOZProperty::SetFloatProp(&obj, u"Ratio", 0.25);
  EXPECT_EQ(ZOZProperty::GetFloatProp(&obj, u"Ratio"), 0.25);
  TPropChild peer;
  ZOZProperty::SetObjectProp(&obj, u"Peer", &peer);
  EXPECT_EQ(obj.GetPeer(), &peer);
  EXPECT_EQ(ZOZProperty::GetObjectProp(&obj, u"Peer"), &peer);
  ZOZProperty::SetObjectProp(&obj, u"Peer", nullptr);
  EXPECT_EQ(obj.GetPeer(), nullptr);
  // An object of the wrong class is refused.
  TUnpublished stranger;
  EXPECT_THROW(ZOZProperty::SetObjectProp(&obj, u"Peer", &stranger), EInvalidCast);

  // The cast makes the object pointer agree with Changed, a member of TPropBase, while the object
  // itself is a TPropChild.
  TNotifyEvent handler(static_cast<TPropBase*>(&peer), &TPropBase::Changed);
  ZOZProperty::SetMethodProp(&obj, u"OnChange", handler.ToMethod());
  EXPECT_TRUE(obj.GetOnChange() == handler);
  TMethod m = ZOZProperty::GetMethodProp(&obj, u"OnChange");
  EXPECT_EQ(m.Data, &peer);
  // Rebuilds the event from its raw pair and calls it. The handler runs on peer, the stored Data;
  // obj is merely the argument.
  TNotifyEvent::FromMethod(m)(&obj);
  EXPECT_EQ(peer.fChanges, 1);
}

// Getters answer with the empty value of their kind and setters do nothing. The last two checks
// make sure that the skipped writes did not land in a real property.
TEST_F(Properties, MissingPropertiesAreSkipped) {
  EXPECT_EQ(ZOZProperty::GetStrProp(&obj, u"Missing"), u"");
  ZOZProperty::SetStrProp(&obj, u"Missing", u"x");
  EXPECT_EQ(ZOZProperty::GetOrdProp(&obj, u"Missing"), 0);
  ZOZProperty::SetOrdProp(&obj, u"Missing", 1);
  EXPECT_FALSE(ZOZProperty::GetBooleanProp(&obj, u"Missing"));
  EXPECT_EQ(ZOZProperty::GetObjectProp(&obj, u"Missing"), nullptr);
  EXPECT_EQ(ZOZProperty::GetEnumProp(&obj, u"Missing"), u"");
  EXPECT_EQ(ZOZProperty::GetFloatProp(&obj, u"Missing"), 0);
  TMethod m = ZOZProperty::GetMethodProp(&obj, u"Missing");
  EXPECT_TRUE(m.IsEmpty());
  EXPECT_EQ(m.Data, nullptr);
  EXPECT_EQ(obj.GetCaption(), u"");
  EXPECT_EQ(obj.GetTag(), 0);
}

TEST_F(Properties, WrongKindsUnknownNamesAndReadOnlyRaise) {
  // Kinds are not converted here: the integer Tag can be read neither as text nor as a float.
  EXPECT_THROW(ZOZProperty::GetStrProp(&obj, u"Tag"), EPropertyConvertError);
  EXPECT_THROW(ZOZProperty::SetOrdProp(&obj, u"Caption", 1), EPropertyConvertError);
  EXPECT_THROW(ZOZProperty::GetFloatProp(&obj, u"Tag"), EPropertyConvertError);
  EXPECT_THROW(ZOZProperty::GetMethodProp(&obj, u"Tag"), EPropertyConvertError);
  EXPECT_THROW(ZOZProperty::SetEnumProp(&obj, u"Align", u"taRight"), EPropertyConvertError);
  EXPECT_THROW(ZOZProperty::SetStrProp(&obj, u"Name", u"x"), EPropertyError);
  // The getter is registered for TPropBase but calls ClassName on the actual object, hence the
  // child's name.
  EXPECT_EQ(ZOZProperty::GetStrProp(&obj, u"Name"), u"TPropChild");
  EXPECT_THROW(CFxRTTI::GetPropValue(&obj, u"Missing"), EPropertyError);
}

TEST_F(Properties, VariantValuesWithNames) {
  obj.SetAlign(taLeft);
  // Bits 1 and 2, value 6. They read back as names in ordinal order, without brackets.
  obj.SetAnchors((1u << taLeft) | (1u << taClient));
  EXPECT_EQ(CFxRTTI::GetPropValue(&obj, u"Align").AsString(), u"taLeft");
  EXPECT_EQ(CFxRTTI::GetPropValue(&obj, u"Anchors").AsString(), u"taLeft,taClient");
  EXPECT_EQ(CFxRTTI::GetPropValue(&obj, u"ReadOnly").VarType(), varBoolean);
  // Writing accepts brackets and spaces that reading does not produce; taNone and taClient give
  // bits 0 and 2, value 5.
  CFxRTTI::SetPropValue(&obj, u"Anchors", Variant(u"[taNone, taClient]"));
  EXPECT_EQ(obj.GetAnchors(), (1u << taNone) | (1u << taClient));
  EXPECT_THROW(CFxRTTI::SetPropValue(&obj, u"Anchors", Variant(u"[taUp]")), EPropertyConvertError);
  CFxRTTI::SetPropValue(&obj, u"Align", Variant(u"taNone"));
  EXPECT_EQ(obj.GetAlign(), taNone);
  // An enumeration takes an ordinal as well as a name, so 2 means taClient.
  CFxRTTI::SetPropValue(&obj, u"Align", Variant(2));
  EXPECT_EQ(obj.GetAlign(), taClient);
  CFxRTTI::SetPropValue(&obj, u"Tag", Variant(u"17"));
  EXPECT_EQ(obj.GetTag(), 17);
  CFxRTTI::SetPropValue(&obj, u"Ratio", Variant(u"1.5"));
  EXPECT_EQ(obj.GetRatio(), 1.5);
  CFxRTTI::SetPropValue(&obj, u"Caption", Variant(12));
  EXPECT_EQ(obj.GetCaption(), u"12");
  CFxRTTI::SetPropValue(&obj, u"Data", Variant(u"payload"));
  EXPECT_EQ(CFxRTTI::GetPropValue(&obj, u"Data").AsString(), u"payload");
  CFxRTTI::SetPropValue(&obj, u"ReadOnly", Variant(true));
  EXPECT_TRUE(obj.fReadOnly);
  // The text fails while the Variant is turned into a number, so the error is the Variant's and
  // not a property error.
  EXPECT_THROW(CFxRTTI::SetPropValue(&obj, u"Tag", Variant(u"x")), EVariantError);
  // A method pair has no Variant form, so an event must go through GetMethodProp.
  EXPECT_THROW(CFxRTTI::GetPropValue(&obj, u"OnChange"), EPropertyConvertError);
  EXPECT_EQ(CFxRTTI::EnumName(AlignType(), 2), u"taClient");
  // Valid ordinals run from 0 to 2; 3 is the first one past the end.
  EXPECT_THROW(CFxRTTI::EnumName(AlignType(), 3), EArgumentOutOfRangeException);
}

TEST_F(Properties, AttributesOfTheClassItselfOnly) {
  // The registered attribute is TSpecialMarkAttribute, and a derived attribute answers for its
  // parent. The attributed class does not pass it on: TPropChild below has none.
  EXPECT_TRUE(CFxRTTI::HasAttribute(TPropBase::StaticClass(), TMarkAttribute::StaticClass()));
  EXPECT_TRUE(CFxRTTI::HasAttribute(TPropBase::StaticClass(), TSpecialMarkAttribute::StaticClass()));
  EXPECT_FALSE(CFxRTTI::HasAttribute(TPropChild::StaticClass(), TMarkAttribute::StaticClass()));
  EXPECT_FALSE(CFxRTTI::HasAttribute(TMarkedObject::StaticClass(), TSpecialMarkAttribute::StaticClass()));
  IPtr<IMarked> marked(New<TMarkedObject>());
  EXPECT_TRUE(CFxRTTI::HasAttribute(marked.get(), TMarkAttribute::StaticClass()));
  // The cast picks the interface overload; a null interface has no attributes and does not raise.
  EXPECT_FALSE(CFxRTTI::HasAttribute(static_cast<IInterface*>(nullptr), TMarkAttribute::StaticClass()));
}

TEST(UserLang, IsCzech) { EXPECT_EQ(CFxUserLang::UserLanguage(), u"cs"); }

}  // namespace
