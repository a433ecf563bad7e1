// The binary data tree: handles, the write and read families, conversions, extensions
// and the stream form.
#include <cmath>
#include <limits>

#include "persistence/TestNodes.h"
#include "persistence/uDataTree.h"
#include "runtime/iZOZGuids.h"
#include "sys/system/FileSystem.h"

namespace {

using Node = IPtr<IPmDataTreeNode>;

TBytes Saved(const Node& node) {
  TOwned<TBytesStream> s(New<TBytesStream>());
  node->SaveToStream(s.get());
  return s->Bytes();
}

Node Loaded(const TBytes& bytes) {
  Node root = NewBinaryDataTree();
  TOwned<TBytesStream> s(New<TBytesStream>(bytes));
  root->LoadFromStream(s.get());
  return root;
}

const TGUID kGuid = "{01234567-89AB-CDEF-0123-456789ABCDEF}"_guid;

TEST(DataTree, FreshTreeAndWorkedStreams) {
  Node root = NewBinaryDataTree();
  EXPECT_EQ(root->GetName(), u"");
  EXPECT_EQ(root->GetTreeID(), u"");
  EXPECT_EQ(root->GetAsInteger(), 0);
  EXPECT_FALSE(root->GetParent());
  EXPECT_FALSE(root->GetFirstChild());
  EXPECT_FALSE(root->GetFirstAttribute());
  EXPECT_EQ(ToHex(Saved(root)), "12 00 00 00 00 02 00 02 00 01 00 01 00");

  // A boxed integer as the marshaller lays it out.
  Node value = root->AddChild(u"Value");
  value->SetAsInteger(1000);
  value->WriteStringAttribute(u"ClassID", u"Integer", u"");
  const std::string worked =
      "12 00 00 00 00 02 00 02 00 01 00 01 06 05 56 61 6C 75 65 02 00 03 E8 03 01 06 07 43 6C 61 73 73 49 44 "
      "02 04 06 07 49 6E 74 65 67 65 72 00 01 00 00";
  EXPECT_EQ(ToHex(Saved(root)), worked);
  Node back = Loaded(Hex(worked));
  EXPECT_EQ(ToHex(Saved(back)), worked);
  EXPECT_EQ(back->GetChild(u"value")->GetAsInteger(), 1000);
  EXPECT_EQ(back->GetChild(u"Value")->ReadStringAttribute(u"classid", u""), u"Integer");
}

TEST(DataTree, WriteFamilyDefaultsAndLetterCase) {
  Node n = NewBinaryDataTree();
  n->WriteInteger(u"Count", 0, 0);
  EXPECT_FALSE(n->GetFirstChild());
  n->WriteInteger(u"Count", 5, 0);
  EXPECT_EQ(n->ReadInteger(u"count", 7), 5);
  n->WriteInteger(u"COUNT", 6, 0);  // the found child keeps its own name
  EXPECT_EQ(n->GetFirstChild()->GetName(), u"Count");
  EXPECT_EQ(n->GetFirstChild()->GetNext(), nullptr);
  n->WriteInteger(u"Count", 0, 0);
  EXPECT_EQ(n->ReadInteger(u"Count", 7), 7);

  n->WriteString(u"S", u"abc", u"ABC");  // the default compares with case
  EXPECT_EQ(n->ReadString(u"s", u""), u"abc");
  n->WriteString(u"S", u"ABC", u"ABC");
  EXPECT_FALSE(n->GetChild(u"S"));

  const double nan = std::numeric_limits<double>::quiet_NaN();
  n->WriteFloat(u"F", nan, nan);  // NaN always differs
  EXPECT_TRUE(n->GetChild(u"F"));
  n->WriteFloat(u"F", 1.5, 1.5);
  EXPECT_FALSE(n->GetChild(u"F"));

  n->WriteGUID(u"G", ZOZGuid::NullGuid);
  n->WriteData(u"D", TBytes());
  n->WriteBoolean(u"B", false, false);
  n->WriteInt64(u"I", 1, 1);
  EXPECT_FALSE(n->GetFirstChild());
  n->WriteGUID(u"G", kGuid);
  n->WriteData(u"D", TBytes{1, 2});
  n->WriteBoolean(u"B", true, false);
  n->WriteInt64(u"I", 5, 0);
  n->WriteEnum(u"E", 3, u"ignored");
  n->WriteSet(u"Set", 0x81);
  EXPECT_EQ(n->ReadGUID(u"g"), kGuid);
  EXPECT_EQ(n->ReadData(u"d"), (TBytes{1, 2}));
  EXPECT_TRUE(n->ReadBoolean(u"b", false));
  EXPECT_EQ(n->ReadInt64(u"i", 0), 5);
  EXPECT_EQ(n->GetChild(u"I")->GetAsData().size(), 8u);  // stored as Int64
  EXPECT_EQ(n->ReadEnum(u"E", u""), 3);
  EXPECT_EQ(n->ReadSet(u"set"), 0x81);
  EXPECT_EQ(n->ReadGUID(u"none"), ZOZGuid::NullGuid);
  EXPECT_TRUE(n->ReadData(u"none").empty());
  EXPECT_EQ(n->ReadEnum(u"none", u""), 0);

  // Attributes follow the same rules.
  n->WriteIntegerAttribute(u"A", 1, 0);
  n->WriteBooleanAttribute(u"Flag", true, false);
  n->WriteGUIDAttribute(u"Id", kGuid);
  EXPECT_EQ(n->ReadIntegerAttribute(u"a", 9), 1);
  EXPECT_EQ(n->ReadGUIDAttribute(u"ID"), kGuid);
  n->WriteIntegerAttribute(u"a", 0, 0);
  EXPECT_EQ(n->ReadIntegerAttribute(u"A", 9), 9);
  EXPECT_EQ(n->GetFirstAttribute()->GetName(), u"Flag");
}

TEST(DataTree, DuplicateNamesReachOnlyTheFirst) {
  Node n = NewBinaryDataTree();
  n->AddChild(u"x")->SetAsString(u"one");
  n->AddChild(u"X")->SetAsString(u"two");
  EXPECT_EQ(n->ReadString(u"x", u""), u"one");
  n->DeleteChild(u"X");
  EXPECT_EQ(n->ReadString(u"x", u""), u"two");
  n->DeleteChild(u"nothing");
  EXPECT_EQ(n->GetFirstChild()->GetName(), u"X");
}

// Every stored type through every getter.
TEST(DataTree, ConversionTable) {
  struct Row {
    const char* what;
    std::function<void(const Node&)> set;
    Integer i;
    Int64 i64;
    double f;
    bool b;
    String s;
    TBytes data;
  };
  const String packed = ZOZGuid::Pack(kGuid);
  TBytes guidBytes(16);
  std::memcpy(guidBytes.data(), &kGuid, 16);
  const Row rows[] = {
      {"integer", [](const Node& n) { n->SetAsInteger(-2); }, -2, -2, -2, true, u"-2", {0xFE, 0xFF, 0xFF, 0xFF}},
      {"int64", [](const Node& n) { n->SetAsInt64(0x100000005LL); }, 5, 0x100000005LL, 4294967301.0, true,
       u"4294967301", {5, 0, 0, 0, 1, 0, 0, 0}},
      {"float", [](const Node& n) { n->SetAsFloat(-2.75); }, -2, -2, -2.75, true, u"-2.75",
       {0, 0, 0, 0, 0, 0, 6, 0xC0}},
      {"big float", [](const Node& n) { n->SetAsFloat(4294967301.5); }, 5, 4294967301LL, 4294967301.5, true,
       u"4294967301.5", {0, 0, 0x58, 0, 0, 0, 0xF0, 0x41}},
      {"boolean", [](const Node& n) { n->SetAsBoolean(true); }, 1, 1, 1, true, u"A", {1}},
      {"false", [](const Node& n) { n->SetAsBoolean(false); }, 0, 0, 0, false, u"N", {0}},
      {"text 12", [](const Node& n) { n->SetAsString(u"12"); }, 12, 12, 12, false, u"12", {'1', 0, '2', 0}},
      {"text 1.5", [](const Node& n) { n->SetAsString(u"1.5"); }, 0, 0, 1.5, false, u"1.5",
       {'1', 0, '.', 0, '5', 0}},
      {"text a", [](const Node& n) { n->SetAsString(u"a"); }, 0, 0, 0, true, u"a", {'a', 0}},
      {"text ano", [](const Node& n) { n->SetAsString(u"ano"); }, 0, 0, 0, false, u"ano", {'a', 0, 'n', 0, 'o', 0}},
      {"guid", [](const Node& n) { n->SetAsGUID(kGuid); }, 0, 0, 0, true, packed, guidBytes},
      {"data", [](const Node& n) { n->SetAsData(TBytes{'7', 0}); }, 7, 7, 7, false, u"7", {'7', 0}},
      {"data A", [](const Node& n) { n->SetAsData(TBytes{'A', 0}); }, 0, 0, 0, true, u"A", {'A', 0}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    Node n = NewBinaryDataTree();
    r.set(n);
    EXPECT_EQ(n->GetAsInteger(), r.i);
    EXPECT_EQ(n->GetAsInt64(), r.i64);
    EXPECT_EQ(n->GetAsFloat(), r.f);
    EXPECT_EQ(n->GetAsBoolean(), r.b);
    EXPECT_EQ(U8(n->GetAsString()), U8(r.s));
    EXPECT_EQ(n->GetAsData(), r.data);
    EXPECT_EQ(n->GetAsEnum(), static_cast<Byte>(r.i));
  }
  Node n = NewBinaryDataTree();
  n->SetAsString(packed);
  EXPECT_EQ(n->GetAsGUID(), kGuid);
  n->SetAsString(packed + u"X");
  EXPECT_EQ(n->GetAsGUID(), ZOZGuid::NullGuid);
  n->SetAsInteger(1);
  EXPECT_EQ(n->GetAsGUID(), ZOZGuid::NullGuid);
  for (double f : {std::numeric_limits<double>::quiet_NaN(), 1e19, -1e19, 9223372036854775808.0,
                   std::numeric_limits<double>::infinity()}) {
    n->SetAsFloat(f);
    EXPECT_EQ(n->GetAsInt64(), 0) << f;
    EXPECT_EQ(n->GetAsInteger(), 0) << f;
  }
}

TEST(DataTree, NavigationAndRoot) {
  Node root = NewBinaryDataTree();
  Node a = root->AddChild(u"a");
  Node b = a->AddNode(u"b");
  Node c = root->AddChild(u"c");
  EXPECT_EQ(b->GetPrev()->GetName(), u"a");
  EXPECT_EQ(b->GetFirst()->GetName(), u"a");
  EXPECT_EQ(a->GetLast()->GetName(), u"c");
  EXPECT_EQ(c->GetParent()->GetLastChild()->GetName(), u"c");
  EXPECT_FALSE(c->GetNext());
  EXPECT_FALSE(a->GetPrev());
  EXPECT_EQ(c->GetRoot()->GetChild(u"B")->GetName(), u"b");
  EXPECT_EQ(root->GetFirst()->GetFirstChild()->GetName(), u"a");  // the root answers itself
  EXPECT_EQ(root->GetLast()->GetLastChild()->GetName(), u"c");
  EXPECT_THROW(root->AddNode(u"x"), EAssertionFailed);
  EXPECT_THROW(root->Delete(), EAssertionFailed);
  c->SetTreeID(u"tree");
  EXPECT_EQ(a->GetTreeID(), u"tree");

  auto x = a->AddAttribute(u"x");
  auto y = x->Add(u"y");
  auto z = a->AddAttribute(u"z");
  EXPECT_EQ(z->GetFirst()->GetName(), u"x");
  EXPECT_EQ(x->GetLast()->GetName(), u"z");
  EXPECT_EQ(y->GetNext()->GetName(), u"z");
  EXPECT_FALSE(z->GetNext());
  y->Delete();
  EXPECT_EQ(x->GetNext()->GetName(), u"z");
  EXPECT_EQ(z->GetPrev()->GetName(), u"x");
  EXPECT_THROW(y->GetName(), EAssertionFailed);
  a->DeleteAttributes();
  EXPECT_THROW(z->GetName(), EAssertionFailed);
  EXPECT_FALSE(a->GetFirstAttribute());
  EXPECT_THROW(root->GetPreviewString(), ENotImplemented);
  EXPECT_THROW(root->Assign(a), EAssertionFailed);
}

TEST(DataTree, HandleLifetime) {
  Node leaf;
  {
    Node root = NewBinaryDataTree();
    root->SetName(u"top");
    leaf = root->AddChild(u"a")->AddChild(u"b");
  }
  // The leaf keeps the whole tree.
  EXPECT_EQ(leaf->GetRoot()->GetName(), u"top");
  EXPECT_EQ(leaf->GetParent()->GetName(), u"a");

  Node a = leaf->GetParent();
  auto attr = leaf->AddAttribute(u"at");
  Node other = leaf->GetRoot()->AddChild(u"other");
  a->Delete();
  // Everything below the deleted node is dead; the rest of the tree is not.
  EXPECT_THROW(a->GetName(), EAssertionFailed);
  EXPECT_THROW(leaf->GetAsInteger(), EAssertionFailed);
  EXPECT_THROW(leaf->AddChild(u"c"), EAssertionFailed);
  EXPECT_THROW(attr->SetAsInteger(1), EAssertionFailed);
  EXPECT_EQ(other->GetPrev(), nullptr);
  EXPECT_EQ(other->GetParent()->GetFirstChild()->GetName(), u"other");
  leaf = nullptr;  // releasing dead handles is safe
  attr = nullptr;
  a = nullptr;
  other->GetParent()->DeleteChildren();
  EXPECT_THROW(other->SetName(u"x"), EAssertionFailed);
}

struct IExtA : IInterface {
  static constexpr TGUID IID = "{5E0C0B57-2B3B-4F8C-9C5D-2C1B7A0F0001}"_guid;
  virtual Integer Tag() = 0;
};

class TExtA : public TImplements<TInterfacedObject, IExtA> {
  PM_CLASS_INLINE(TExtA, u"TExtA", TImplements<TInterfacedObject, IExtA>)
 public:
  explicit TExtA(Integer tag) : fTag(tag) {}
  Integer Tag() override { return fTag; }
  Integer fTag;
};

TEST(DataTree, ExtensionsAnswerThroughAnyNode) {
  Node root = NewBinaryDataTree();
  Node child = root->AddChild(u"c")->AddChild(u"d");
  IPtr<IExtA> e;
  EXPECT_FALSE(Supports(child, e));
  IPtr<IInterface> first(static_cast<IExtA*>(New<TExtA>(1)));
  IPtr<IInterface> second(static_cast<IExtA*>(New<TExtA>(2)));
  child->AddExtension(first);
  root->AddExtension(second);
  ASSERT_TRUE(Supports(child, e));
  EXPECT_EQ(e->Tag(), 1);
  root->RemoveExtension(first);
  ASSERT_TRUE(Supports(root, e));
  EXPECT_EQ(e->Tag(), 2);
  IPtr<IPmBinaryDataTreeNode> bin;
  EXPECT_TRUE(Supports(child, bin));
  Node plain;
  EXPECT_TRUE(Supports(bin, plain));
  // A handle of the tree itself as an extension does not make the lookup go round.
  root->AddExtension(IPtr<IInterface>(child));
  EXPECT_FALSE(Supports(root, "{5E0C0B57-2B3B-4F8C-9C5D-2C1B7A0F0002}"_guid));
  root->RemoveExtension(IPtr<IInterface>(child));
  // Attribute handles answer only for themselves.
  EXPECT_FALSE(Supports(root->AddAttribute(u"a"), e));
}

TEST(DataTreeStream, ValueForms) {
  const String czech = u"\u017E\u00E1\u010D\u00ED";  // all two-byte letters
  const struct {
    const char* what;
    std::function<void(const Node&)> set;
    const char* hex;  // the value part: type code and payload
  } cases[] = {
      {"int64 5", [](const Node& n) { n->SetAsInt64(5); }, "02 01 02 05"},
      {"int64 2^31", [](const Node& n) { n->SetAsInt64(2147483648LL); }, "02 01 13 00 00 00 80 00 00 00 00"},
      {"float 1.5", [](const Node& n) { n->SetAsFloat(1.5); }, "02 02 05 00 00 00 00 00 00 00 C0 FF 3F"},
      {"true", [](const Node& n) { n->SetAsBoolean(true); }, "02 03 09"},
      {"empty data", [](const Node& n) { n->SetAsData(TBytes()); }, "02 06 02 00"},
      {"data", [](const Node& n) { n->SetAsData(TBytes{0xAB, 0xCD}); }, "02 06 02 02 AB CD"},
      {"czech", [&](const Node& n) { n->SetAsString(czech); }, "02 04 12 04 00 00 00 7E 01 E1 00 0D 01 ED 00"},
      {"mixed", [](const Node& n) { n->SetAsString(u"a\u017E"); }, "02 04 14 03 00 00 00 61 C5 BE"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Node n = NewBinaryDataTree();
    c.set(n);
    const std::string image = ToHex(Saved(n));
    EXPECT_EQ(image, "12 00 00 00 00 " + std::string(c.hex) + " 01 00 01 00");
    EXPECT_EQ(ToHex(Saved(Loaded(Hex(image)))), image);
  }
  for (size_t len : {255u, 256u}) {
    Node n = NewBinaryDataTree();
    n->SetName(String(len, u'x'));
    const TBytes image = Saved(n);
    EXPECT_EQ(image[0], len == 255 ? vaString : vaLString);
    EXPECT_EQ(Loaded(image)->GetName(), String(len, u'x'));
  }
  Node g = NewBinaryDataTree();
  g->SetAsGUID(kGuid);
  const TBytes image = Saved(g);
  EXPECT_EQ(image[7], vaString);
  EXPECT_EQ(image[8], 26);
  EXPECT_EQ(Loaded(image)->GetAsGUID(), kGuid);
  EXPECT_EQ(Loaded(image)->GetAsString(), ZOZGuid::Pack(kGuid));
}

TEST(DataTreeStream, LoadAppendsAndSubtreesSave) {
  Node src = NewBinaryDataTree();
  Node sub = src->AddChild(u"sub");
  sub->SetAsString(u"v");
  sub->AddChild(u"k1")->SetAsInteger(1);
  sub->AddChild(u"k2")->WriteBooleanAttribute(u"f", true, false);
  src->SetTreeID(u"not saved");
  const TBytes subImage = Saved(sub);

  Node fresh = Loaded(subImage);
  EXPECT_EQ(fresh->GetName(), u"sub");  // the root takes the child's content
  EXPECT_EQ(fresh->GetAsString(), u"v");
  EXPECT_EQ(fresh->GetTreeID(), u"");
  EXPECT_EQ(Saved(fresh), subImage);

  Node target = NewBinaryDataTree();
  target->SetTreeID(u"kept");
  target->AddChild(u"old1");
  target->AddChild(u"old2");
  TOwned<TBytesStream> s(New<TBytesStream>(subImage));
  target->LoadFromStream(s.get());
  const char16_t* expected[] = {u"old1", u"old2", u"k1", u"k2"};
  Node c = target->GetFirstChild();
  for (const char16_t* name : expected) {
    ASSERT_TRUE(c);
    EXPECT_EQ(c->GetName(), name);
    c = c->GetNext();
  }
  EXPECT_FALSE(c);
  EXPECT_EQ(target->GetTreeID(), u"kept");
}

TEST(DataTreeStream, PositionAfterTheRecordAndFiles) {
  Node n = NewBinaryDataTree();
  n->AddChild(u"a")->SetAsString(u"text");
  TBytes image = Saved(n);
  const size_t recordSize = image.size();
  image.insert(image.end(), 3000, 0x77);
  TOwned<TBytesStream> s(New<TBytesStream>(image));
  Node back = NewBinaryDataTree();
  back->LoadFromStream(s.get());
  EXPECT_EQ(s->GetPosition(), static_cast<Int64>(recordSize));
  EXPECT_EQ(back->ReadString(u"a", u""), u"text");

  const String file = u"data_tree_test.bin";
  n->SaveToFile(file);
  Node fromFile = NewBinaryDataTree();
  fromFile->LoadFromFile(file);
  EXPECT_EQ(Saved(fromFile), Saved(n));
  DeleteFile(file);
  EXPECT_THROW(fromFile->LoadFromFile(u"no_such_data_tree.bin"), Exception);
}

TEST(DataTreeStream, BadInputRaisesAndKeepsWhatWasRead) {
  Node n = NewBinaryDataTree();
  Node a = n->AddChild(u"a");
  a->SetAsData(TBytes{1, 2, 3});
  a->AddAttribute(u"x")->SetAsFloat(2.5);
  n->AddChild(u"b")->SetAsGUID(kGuid);
  const TBytes image = Saved(n);
  // Every truncation is a read error, never a crash.
  for (size_t len = 0; len < image.size(); ++len) {
    SCOPED_TRACE(len);
    Node t = NewBinaryDataTree();
    TOwned<TBytesStream> s(New<TBytesStream>(TBytes(image.begin(), image.begin() + static_cast<long>(len))));
    EXPECT_THROW(t->LoadFromStream(s.get()), EReadError);
  }
  const struct {
    const char* hex;
    bool assertion;
    const char16_t* message;
  } cases[] = {
      {"02 00", false, u"Invalid property value"},                                   // name not a text
      {"06 01 61 06 01 61", false, u"Invalid property value"},                       // type not an integer
      {"06 01 61 02 03 02 01", false, u"Invalid property value"},                    // Boolean not a Boolean tag
      {"06 01 61 02 00 02 00 00", false, u"Invalid property value"},                 // no list
      {"06 01 61 02 07 02 00 01 00 01 00", true, u""},                               // type code 7
      {"06 01 61 02 06 04 FF FF FF 7F 01 02", false, u"Stream read error"},          // data count too large
      {"06 01 61 02 00 02 05 01 00 01 06 01 62 02 00 02 01 01 00 01", false, u"Stream read error"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.hex);
    Node t = NewBinaryDataTree();
    t->AddChild(u"pre");
    TOwned<TBytesStream> s(New<TBytesStream>(Hex(c.hex)));
    if (c.assertion) {
      EXPECT_THROW(t->LoadFromStream(s.get()), EAssertionFailed);
    } else {
      ExpectError<EReadError>([&] { t->LoadFromStream(s.get()); }, c.message);
    }
    EXPECT_EQ(t->GetFirstChild()->GetName(), u"pre");
  }
  // What was read before the end stays: the name, value and first child.
  Node t = NewBinaryDataTree();
  TOwned<TBytesStream> s(New<TBytesStream>(Hex(cases[6].hex)));
  EXPECT_THROW(t->LoadFromStream(s.get()), EReadError);
  EXPECT_EQ(t->GetName(), u"a");
  EXPECT_EQ(t->GetAsInteger(), 5);
  EXPECT_EQ(t->GetFirstChild()->GetName(), u"b");
}

TEST(DataTreeStream, DeepTreesNeedNoMachineStack) {
  constexpr int kDepth = 100000;
  Node root = NewBinaryDataTree();
  {
    Node n = root;
    for (int i = 0; i < kDepth; ++i) n = n->AddChild(u"d");
  }
  const TBytes image = Saved(root);
  Node back = Loaded(image);
  EXPECT_EQ(Saved(back), image);
  root->DeleteChildren();
}

}  // namespace
