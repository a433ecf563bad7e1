#include <gtest/gtest.h>

#include "common/TestSupport.h"
#include "scripting/uScXML.h"
#include "sys/system/Exceptions.h"
#include "sys/system/Streams.h"

namespace {

std::string Save(TscXMLDocument& doc) {
  TMemoryStream ms;
  doc.SaveToStream(&ms);
  return std::string(static_cast<const char*>(ms.Memory()), static_cast<size_t>(ms.GetSize()));
}

void Load(TscXMLDocument& doc, const std::string& bytes) {
  TMemoryStream ms;
  ms.WriteBuffer(bytes.data(), static_cast<Int64>(bytes.size()));
  ms.SetPosition(0);
  doc.LoadFromStream(&ms);
}

TEST(ScXML, SavesTagsByteForByte) {
  TscXMLDocument doc;
  doc.Root()->SetName(u"a");
  doc.Root()->SetProp(u"x", u"1");
  doc.Root()->Add()->SetName(u"b");
  EXPECT_EQ(Save(doc), "<?xml version=\"1.0\"?><a x=\"1\"><b/></a>");
  doc.SetAutoIndent(true);
  doc.Root()->Items(0)->Add()->SetName(u"c");
  EXPECT_EQ(Save(doc), "<?xml version=\"1.0\"?>\r\n<a x=\"1\">\r\n  <b>\r\n    <c/>\r\n  </b>\r\n</a>\r\n");
}

TEST(ScXML, Attributes) {
  TscXMLItem item;
  item.SetProp(u"v", u"a\"b<c");
  EXPECT_EQ(item.Text(), u"v=\"a&#34;b&#60;c\"");
  item.SetProp(u"w", u"2");
  item.SetProp(u"V", u"x");  // replaced in place, the name as now given
  EXPECT_EQ(item.Text(), u"V=\"x\" w=\"2\"");
  EXPECT_TRUE(item.PropExists(u"w"));
  EXPECT_FALSE(item.PropExists(u"z"));

  TscXMLItem empty;  // an empty value is found and replaced, not written twice
  empty.SetText(u"x=\"\"");
  EXPECT_TRUE(empty.PropExists(u"x"));
  empty.SetProp(u"x", u"v");
  EXPECT_EQ(empty.Text(), u"x=\"v\"");

  TscXMLItem pos;
  pos.SetText(u"xpos=\"3\"");
  EXPECT_EQ(pos.GetProp(u"pos"), u"");
  EXPECT_EQ(pos.GetProp(u"xpos"), u"3");

  // Values round-trip whatever entity texts and line breaks they hold.
  const String values[] = {u"&quot;", u"&#60;", u"a & b", u"&lt;", u"l1\r\nl2\n>", u"\"q\"", u"žluťoučký"};
  for (const String& v : values) {
    TscXMLDocument doc;
    doc.Root()->SetName(u"r");
    doc.Root()->SetProp(u"v", v);
    TscXMLDocument back;
    Load(back, Save(doc));
    EXPECT_EQ(back.Root()->GetProp(u"v"), v) << U8(v);
  }
  // Stored documents with the older entity forms still read.
  TscXMLItem old;
  old.SetText(u"v=\"&quot;a&#60;&#x;&lt;\" w=\"&#-1;\"");
  EXPECT_THROW(old.GetProp(u"v"), EConvertError);
  old.SetText(u"v=\"&quot;a&#60;&lt;&#\"");
  EXPECT_EQ(old.GetProp(u"v"), u"\"a<&lt;&#");
  old.SetText(u"w=\"&#-1;\"");
  EXPECT_THROW(old.GetProp(u"w"), EConvertError);
}

TEST(ScXML, Reading) {
  TscXMLDocument doc;
  Load(doc,
       "<!-- lead -->\n<?xml version=\"1.0\"?>\r\n<g n=\"1\" >\r\n  text <!-- a -- b ->\r\n --> <r/>\r\n"
       "  <s x=\"&#34;\"/>\r\n  <T><u></u></T>\r\n</G>");
  TscXMLItem* root = doc.Root();
  EXPECT_EQ(root->Name(), u"g");
  EXPECT_EQ(root->Text(), u"n=\"1\"");
  ASSERT_EQ(root->Count(), 3);
  EXPECT_EQ(root->Items(0)->Name(), u"r");
  EXPECT_EQ(root->Items(1)->GetProp(u"x"), u"\"");
  EXPECT_EQ(root->Items(2)->Items(0)->Name(), u"u");
  EXPECT_EQ(root->Items(2)->Items(0)->Parent(), root->Items(2));

  // An element never closed keeps the children read up to the end.
  Load(doc, "<?xml?><a><b/><c>");
  EXPECT_EQ(doc.Root()->Name(), u"a");
  EXPECT_EQ(doc.Root()->Count(), 2);
}

// What was read saves so that it reads back the same: texts ending in blanks, with and
// without children, and one ending in "/ " that holds children.
TEST(ScXML, ReadTextsSaveAndReadBack) {
  for (const char* source : {"<?xml?><g><r a=\"1\"/  ><s/></r></g>", "<?xml?><g><r a  ><s/></r><t a  /></g>",
                             "<?xml?><g a/  >"}) {
    TscXMLDocument doc;
    Load(doc, source);
    for (bool indent : {false, true}) {
      doc.SetAutoIndent(indent);
      TscXMLDocument back;
      back.SetAutoIndent(indent);
      Load(back, Save(doc));
      EXPECT_EQ(Save(back), Save(doc)) << source;
      ASSERT_EQ(back.Root()->Count(), doc.Root()->Count()) << source;
      for (Integer i = 0; i < doc.Root()->Count(); ++i)
        EXPECT_EQ(back.Root()->Items(i)->Text(), doc.Root()->Items(i)->Text()) << source;
    }
  }
}

TEST(ScXML, InvalidFileFormat) {
  const char* cases[] = {
      "<a/>",                               // no declaration
      "<?xml?><a><b</a>",                   // "<" inside a tag
      "<?xml?><a x=\"1\"",                  // ends inside a tag
      "<?xml?><a><b></c></a>",              // end tag does not match
      "<?xml?><a><!-- never closed",        // ends inside a comment
  };
  for (const char* c : cases) {
    TscXMLDocument doc;
    try {
      Load(doc, c);
      ADD_FAILURE() << c;
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), u"Invalid file format") << c;
    }
  }
  // Nesting is limited, and a deep tree built in code is freed and written without recursion.
  std::string deep = "<?xml?>";
  for (int i = 0; i < 1001; ++i) deep += "<a>";
  TscXMLDocument doc;
  EXPECT_THROW(Load(doc, deep), Exception);
  deep = "<?xml?>";
  for (int i = 0; i < 1000; ++i) deep += "<a>";
  EXPECT_NO_THROW(Load(doc, deep));
  TscXMLItem* p = doc.Root();
  for (int i = 0; i < 200000; ++i) {
    p = p->Add();
    p->SetName(u"b");
  }
  EXPECT_GT(Save(doc).size(), 200000u * 7);
}

TEST(ScXML, StreamIsLeftAfterTheLastByteRead) {
  // Larger than the buffer, so that the reader has read ahead.
  std::string text = "<?xml?><a>" + std::string(5000, ' ') + "</a>tail";
  TMemoryStream ms;
  ms.WriteBuffer(text.data(), static_cast<Int64>(text.size()));
  ms.SetPosition(0);
  TscXMLDocument doc;
  doc.LoadFromStream(&ms);
  EXPECT_EQ(ms.GetPosition(), static_cast<Int64>(text.size() - 4));
}

TEST(ScXML, TreeOperations) {
  TscXMLItem root;
  TscXMLItem* a = root.Add();
  a->SetName(u"A");
  EXPECT_EQ(root.Find(u"a"), 0);
  EXPECT_EQ(root.Find(u"b"), -1);
  EXPECT_EQ(root.Count(), 1);
  TscXMLItem* b = root.FindItem(u"b");  // added
  EXPECT_EQ(root.Count(), 2);
  EXPECT_EQ(root.FindItem(u"B"), b);
  TscXMLItem* c = a->Add();
  EXPECT_EQ(c->Root(), &root);
  root.InsertItem(0, c);  // moved from a
  EXPECT_EQ(a->Count(), 0);
  EXPECT_EQ(root.IndexOf(c), 0);
  EXPECT_THROW(c->AddItem(&root), EInvalidOperation);
  EXPECT_THROW(root.Items(5), EListError);
  a->SetProp(u"k", u"v");
  a->SetData(&root);
  a->Add()->SetName(u"child");
  b->Assign(a);
  EXPECT_EQ(b->Name(), u"A");
  EXPECT_EQ(b->GetProp(u"k"), u"v");
  EXPECT_EQ(b->Data(), &root);
  ASSERT_EQ(b->Count(), 1);
  EXPECT_NE(b->Items(0), a->Items(0));
  a->Assign(a->Items(0));  // from its own child
  EXPECT_EQ(a->Name(), u"child");
  EXPECT_EQ(a->Count(), 0);
  FreeObj(b);  // leaves its parent's list
  EXPECT_EQ(root.Count(), 2);
}

}  // namespace
