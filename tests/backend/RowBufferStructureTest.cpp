// Row-buffer structures: field sizes and offsets, names, hashes, the check-sum life cycle
// and who may change a structure.
#include <gtest/gtest.h>

#include "backend/uData.h"
#include "runtime/uCoreFunc.h"
#include "runtime/uError.h"
#include "sys/system/Exceptions.h"

namespace {

// Chars counts characters, not bytes, and matters for strings; the other types pass -1.
struct TStructureFieldSpec {
  const char16_t* Name;
  TPmDataType Type;
  Integer Chars;
};

// Fields are appended to those already there, so a second call extends the structure. The record
// size is recalculated inside the update, before EndUpdate closes the change.
void AddStructureFields(TPmRowBufferStructure& s, std::initializer_list<TStructureFieldSpec> specs) {
  s.BeginUpdate();
  for (const auto& f : specs) s.AddNewField()->Init(f.Name, f.Type, f.Chars);
  s.CalculateRecordSize();
  s.EndUpdate();
}

// A buffer whose structure may be changed only while the test allows it.
class TLockedBuffer : public TPmRowBuffer {
 public:
  // Changes are refused until a test sets this, and the structure asks its owner again at a later
  // change.
  bool Allow = false;
  bool CanModifyStructure() const override { return Allow; }
};

TEST(RowBufferStructure, LaysFieldsOutWithoutGaps) {
  TPmRowBuffer b;
  AddStructureFields(*b.Structure(), {{u"A", dtInteger, -1}, {u"B", dtFloat, -1}, {u"C", dtString, 2},
                             {u"D", dtInt64, -1}, {u"E", dtVarBytes, -1}, {u"F", dtMemo, -1}, {u"G", dtDate, -1}});
  // Sizes include one byte for the null flag: 1 + 4 for an integer, 1 + 8 for float, Int64 and
  // date, 1 + 4 + 2 * 2 for the string, and 13 for the out-of-line types. Each offset is the
  // previous offset plus the previous size, and 58 + 9 gives the record size of 67.
  struct {
    Integer Offset, Size;
  } expected[] = {{0, 5}, {5, 9}, {14, 9}, {23, 9}, {32, 13}, {45, 13}, {58, 9}};
  for (Integer i = 0; i < 7; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(b.Structure()->GetField(i)->fFieldOffset, expected[i].Offset);
    EXPECT_EQ(b.Structure()->GetField(i)->fBufferSize, expected[i].Size);
  }
  EXPECT_EQ(b.Structure()->RecordSize(), 67);
  EXPECT_TRUE(b.Structure()->HasBlobs());
  EXPECT_EQ(b.Structure()->Text(), u"A;B;C;D;E;F;G");
}

TEST(RowBufferStructure, IdRuleAndNameCut) {
  // Names ending in _ID, or equal to OBJID, in any letter case, get room for at least ten
  // characters. FIRM_ID with 2 still yields 4 + 2 * 10 = 24, while X_ID with 11 keeps its own 4 +
  // 2 * 11 = 26. A bare ID does not match, so 0 characters leave just the length word.
  struct {
    const char16_t* Name;
    Integer Chars;
    Integer ValueSize;
  } cases[] = {{u"FIRM_ID", 0, 24}, {u"firm_id", 2, 24}, {u"_ID", 10, 24},  {u"ObjId", 1, 24},
               {u"OBJIDX", 0, 4},    {u"IDX", 0, 4},      {u"ID", 0, 4},     {u"OBJID", 26, 56},
               {u"NAME", 2, 8},      {u"X_ID", 11, 26}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Name, c.Name + std::char_traits<char16_t>::length(c.Name)));
    TPmRowBufferField f;
    f.Init(c.Name, dtString, c.Chars);
    EXPECT_EQ(f.GetValueSize(), c.ValueSize);
  }
  // OBJID counts as a whole name, not as an ending.
  EXPECT_FALSE(uCoreFunc::IsIDFieldName(u"XOBJID"));

  TPmRowBuffer b;
  String longName = u"ABCDEFGHIJKLMNOPQRSTUVWXYZ123456789";  // 35 characters
  AddStructureFields(*b.Structure(), {{longName.c_str(), dtInteger, -1}});
  EXPECT_EQ(b.Structure()->GetField(0)->fFieldName.size(), 30u);
  // The stored name is cut to 30 characters but the searched one is not, so the full name no
  // longer finds its own field.
  EXPECT_EQ(b.Structure()->FindField(longName), -1);
  EXPECT_EQ(b.Structure()->FindField(u"abcdefghijklmnopqrstuvwxyz1234"), 0);
}

TEST(RowBufferStructure, DataSizesAndCharLengths) {
  TPmRowBufferField f;
  f.Init(u"FIRM_ID", dtString, 0);
  EXPECT_EQ(f.GetCharLength(), 10);
  // The data size leaves out the length word: ten characters are 20 bytes, although the value area
  // has 24.
  EXPECT_EQ(f.GetDataSize(), 20);
  f.Init(u"S", dtString, 0);
  EXPECT_EQ(f.GetCharLength(), 0);
  f.fBufferSize = 3;  // value area of 2: less than the length word
  try {
    f.GetCharLength();
    FAIL();
  } catch (const PmError& e) {
    EXPECT_EQ(e.ErrorCode(), 12204);
    EXPECT_EQ(e.Message(), u"Problem with data - minus length beeing returned.");
  }
  f.Init(u"I", dtInteger, -1);
  EXPECT_EQ(f.GetDataSize(), 4);
  try {
    // A character length makes sense for strings; an integer field reports an error instead of
    // returning a number.
    f.GetCharLength();
    FAIL();
  } catch (const PmError& e) {
    EXPECT_EQ(e.ErrorCode(), 12203);
    EXPECT_EQ(e.Severity(), esSerious);
  }
  f.Init(u"M", dtMemo, -1);
  // The memo's content lies outside the record, so its data size is 0 even though the field itself
  // takes 13 bytes.
  EXPECT_EQ(f.GetDataSize(), 0);
  f.Init(u"D", dtDate, -1);
  EXPECT_THROW(f.GetDataSize(), EAssertionFailed);
  // There is no boolean field type; booleans are stored in string fields.
  EXPECT_THROW(f.Init(u"B", dtBoolean, -1), EAssertionFailed);
  EXPECT_THROW(f.Init(u"S", dtString, -3), EAssertionFailed);
}

TEST(RowBufferStructure, HashesOfFixedStructures) {
  TPmRowBufferStructure s(nullptr);
  EXPECT_EQ(s.Hash(), u"00000000");
  AddStructureFields(s, {{u"ID", dtString, 10}});
  // A fixed literal, so any change to the hash calculation fails here even if it is consistent
  // with itself.
  EXPECT_EQ(s.Hash(), u"DF32BE4B");
  String checkSum = s.GetStructureCheckSum();
  TPmRowBufferStructure t(nullptr);
  // ID is outside the id rule, so 3 characters really give a smaller field than 10. The hash
  // ignores that difference, but the check sum does not.
  AddStructureFields(t, {{u"ID", dtString, 3}});
  EXPECT_EQ(t.Hash(), s.Hash());  // sizes and check sums play no part
  EXPECT_NE(t.GetStructureCheckSum(), checkSum);
}

TEST(RowBufferStructure, CheckSumLifeCycle) {
  TPmRowBufferStructure s(nullptr);
  EXPECT_EQ(s.GetStructureCheckSum(), u"");
  AddStructureFields(s, {{u"A", dtInteger, -1}});
  String first = s.GetStructureCheckSum();
  EXPECT_EQ(first.size(), 26u);
  EXPECT_EQ(s.GetStructureCheckSum(), first);
  s.BeginUpdate();
  s.Clear();
  EXPECT_EQ(s.GetStructureCheckSum(), first);  // not before the outermost EndUpdate
  s.EndUpdate();
  String second = s.GetStructureCheckSum();
  // A finished change gives the structure a new check sum, and until then repeated reads return
  // the same one.
  EXPECT_NE(second, first);
  s.SetStructureCheckSum(u"X");
  EXPECT_EQ(s.GetStructureCheckSum(), u"X");
}

TEST(RowBufferStructure, AssignFromSkipsEqualCheckSums) {
  TPmRowBufferStructure a(nullptr), b(nullptr);
  AddStructureFields(a, {{u"A", dtInteger, -1}, {u"B", dtMemo, -1}});
  AddStructureFields(b, {{u"Z", dtFloat, -1}});
  b.AssignFrom(&a);
  EXPECT_EQ(b.Text(), u"A;B");
  // Integer and memo: 5 + 13 = 18. The check sum is copied along with the fields, which marks the
  // two structures as equal.
  EXPECT_EQ(b.RecordSize(), 18);
  EXPECT_EQ(b.GetStructureCheckSum(), a.GetStructureCheckSum());

  TPmRowBufferStructure c(nullptr);
  AddStructureFields(c, {{u"Q", dtInteger, -1}});
  // Forcing the same check sum onto different fields makes AssignFrom skip the copy, so Q stays.
  // Equal check sums are taken as proof of equal fields, so set one by hand just where that holds.
  c.SetStructureCheckSum(a.GetStructureCheckSum());
  c.AssignFrom(&a);
  EXPECT_EQ(c.Text(), u"Q");
  EXPECT_THROW(c.AssignFrom(nullptr), EAssertionFailed);
}

TEST(RowBufferStructure, ReplacementsRecordSizeAndNames) {
  TPmRowBufferStructure s(nullptr);
  EXPECT_FALSE(s.HasReplacements());
  // The marker counts at the start of a name, after optional spaces; behind the x it is ordinary
  // text.
  AddStructureFields(s, {{u"x@{SUM}", dtInteger, -1}});
  EXPECT_FALSE(s.HasReplacements());
  AddStructureFields(s, {{u"  @{SUM}", dtInteger, -1}, {u"", dtInteger, -1}, {u"B", dtInteger, -1}});
  EXPECT_TRUE(s.HasReplacements());
  // The first call's field is still there, and the unnamed one is left out of the text without an
  // empty entry.
  EXPECT_EQ(s.Text(), u"x@{SUM};  @{SUM};B");
  EXPECT_THROW(s.IncRecordSize(-1000), EAssertionFailed);
  // Four integer fields of 5 bytes. The refused decrease must leave the size untouched.
  EXPECT_EQ(s.RecordSize(), 20);
  EXPECT_THROW(s.GetField(4), EAssertionFailed);
  EXPECT_THROW(s.GetField(-1), EAssertionFailed);
}

TEST(RowBufferStructure, OwnerPermission) {
  TLockedBuffer b;
  try {
    b.Structure()->AddNewField();
    FAIL();
  } catch (const EAssertionFailed& e) {
    EXPECT_NE(e.Message().find(u"Cannot change structure!"), String::npos);
  }
  // The permission check comes before the change, so a refused call leaves no half-added field.
  EXPECT_EQ(b.Structure()->FieldCount(), 0);
  // The hack overrides the owner's refusal while it is on, so it must be switched off again for
  // the owner's answer to count, as the refused Clear below shows.
  b.Structure()->SetUpdateHack(true);
  b.Structure()->AddNewField()->Init(u"A", dtInteger, -1);
  b.Structure()->SetUpdateHack(false);
  EXPECT_EQ(b.Structure()->FieldCount(), 1);
  EXPECT_THROW(b.Structure()->Clear(), EAssertionFailed);
  EXPECT_EQ(b.Structure()->FieldCount(), 1);
  b.Allow = true;
  b.Structure()->Clear();
  EXPECT_EQ(b.Structure()->FieldCount(), 0);
}

}  // namespace
