// The cursor XML document over the platform's DOM: loading in the exchange encodings,
// saving, navigation, reading with defaults, editing, copies and paths.
#include "persistence/TestNodes.h"
#include "persistence/XmlDom.h"
#include "persistence/uXMLDOMDocument.h"
#include "sys/system/DateUtils.h"
#include "sys/system/Streams.h"

namespace {

TBytes BytesOf(const std::string& s) { return TBytes(s.begin(), s.end()); }

TBytes Utf16le(const String& s, bool bom) {
  TBytes b;
  if (bom) b = {0xFF, 0xFE};
  for (Char c : s) {
    b.push_back(static_cast<Byte>(c & 0xFF));
    b.push_back(static_cast<Byte>(c >> 8));
  }
  return b;
}

String FromUtf16le(const TBytes& b, size_t from = 0) {
  return String(reinterpret_cast<const char16_t*>(b.data() + from), (b.size() - from) / 2);
}

IPtr<IPmXMLDOMDocument> Load(const TBytes& bytes, bool skipWhiteSpace = true) {
  IPtr<IPmXMLDOMDocument> d = NewXMLDOMDocument();
  EXPECT_TRUE(d->LoadFromBytes(bytes, skipWhiteSpace));
  return d;
}

IPtr<IPmXMLDOMDocument> Load(const std::string& utf8, bool skipWhiteSpace = true) {
  return Load(BytesOf(utf8), skipWhiteSpace);
}

// The assertion names this unit and a line after the message.
void ExpectAssert(const std::function<void()>& fn, const std::string& message) {
  try {
    fn();
    ADD_FAILURE() << "no assertion: " << message;
  } catch (const EAssertionFailed& e) {
    EXPECT_EQ(U8(e.Message()).rfind(message + " (uXMLDOMDocument, line ", 0), 0u) << U8(e.Message());
  }
}

std::string Text(IPmXMLDOMDocument* d) { return U8(d->GetPreviewString()); }

}  // namespace

TEST(XMLDOMDocument, LoadsTheExchangeEncodings) {
  const String text = u"Příliš žluťoučký kůň";
  struct Case {
    const char* name;
    TBytes bytes;
    const char* encoding;
  } cases[] = {
      {"UTF-8", BytesOf("<?xml version=\"1.0\" encoding=\"UTF-8\"?><r><t>" + U8(text) + "</t></r>"), "UTF-8"},
      {"UTF-8 without declaration", BytesOf("<r><t>" + U8(text) + "</t></r>"), ""},
      {"UTF-16 with BOM", Utf16le(u"<?xml version=\"1.0\" encoding=\"UTF-16\"?><r><t>" + text + u"</t></r>", true),
       "UTF-16"},
      {"UTF-16LE", Utf16le(u"<?xml version=\"1.0\" encoding=\"UTF-16LE\"?><r><t>" + text + u"</t></r>", false),
       "UTF-16LE"},
      {"windows-1250",
       BytesOf("<?xml version=\"1.0\" encoding=\"windows-1250\"?><r><t>P\xF8\xED\x6C\x69\x9A \x9E\x6C\x75\x9D\x6F"
               "\x75\xE8\x6B\xFD \x6B\xF9\xF2</t></r>"),
       "windows-1250"},
  };
  for (const auto& c : cases) {
    IPtr<IPmXMLDOMDocument> d = Load(c.bytes);
    EXPECT_EQ(U8(d->GetEncoding()), c.encoding) << c.name;
    EXPECT_EQ(d->GetElementType(), xeRootElement) << c.name;
    EXPECT_EQ(U8(d->ReadAsString(u"t", u"")), U8(text)) << c.name;
  }
}

TEST(XMLDOMDocument, StatementSavedAsUtf16LeLoadsBack) {
  IPtr<IPmXMLDOMDocument> d = NewXMLDOMDocument();
  d->CreateEmpty(u"OSTREL-KV-BankStatement", String());
  EXPECT_EQ(U8(d->GetEncoding()), "UTF-8");
  TBytes bytes;
  d->SaveToBytes(bytes, 1200);
  EXPECT_EQ(U8(d->GetEncoding()), "UTF-16LE");
  ASSERT_GE(bytes.size(), 2u);
  EXPECT_EQ(bytes[0], 0xFF);
  EXPECT_EQ(bytes[1], 0xFE);
  EXPECT_EQ(U8(FromUtf16le(bytes, 2)),
            "<?xml version=\"1.0\" encoding=\"UTF-16LE\"?>\r\n<OSTREL-KV-BankStatement/>\r\n");

  IPtr<IPmXMLDOMDocument> back = Load(bytes);
  EXPECT_EQ(U8(back->GetElementName()), "OSTREL-KV-BankStatement");
  EXPECT_EQ(back->GetElementCount(), 0);
  EXPECT_EQ(U8(back->GetEncoding()), "UTF-16LE");

  // A save with a code page writes its name and then restores the previous one.
  d->AddChildElementWithText(u"Text", u"ž€\u4E2D");
  TOwned<TBytesStream> s(New<TBytesStream>());
  d->SaveToStream(s.get(), 1250);
  EXPECT_EQ(U8(d->GetEncoding()), "UTF-16LE");
  std::string saved(reinterpret_cast<const char*>(s->Memory()), static_cast<size_t>(s->GetSize()));
  EXPECT_EQ(saved,
            "<?xml version=\"1.0\" encoding=\"windows-1250\"?>\r\n"
            "<OSTREL-KV-BankStatement><Text>\x9E\x80&#20013;</Text></OSTREL-KV-BankStatement>\r\n");
  // The character the page lacks came through as a reference.
  EXPECT_EQ(U8(Load(s->Bytes())->ReadAsString(u"Text", u"")), "ž€\u4E2D");

  // UTF-8 and windows-1252 round trips.
  for (Integer cp : {65001, 1252}) {
    TBytes b;
    d->SaveToBytes(b, cp);
    EXPECT_EQ(U8(Load(b)->ReadAsString(u"Text", u"")), "ž€\u4E2D") << cp;
  }
  EXPECT_THROW(d->SaveToBytes(bytes, 852), EAssertionFailed);
}

TEST(XMLDOMDocument, EncodingNamesAndCodePages) {
  IPtr<IPmXMLDOMDocument> d = NewXMLDOMDocument();
  struct {
    Integer cp;
    const char* name;
  } pairs[] = {{1200, "UTF-16LE"}, {1250, "windows-1250"}, {1252, "windows-1252"}, {65001, "UTF-8"}};
  for (const auto& p : pairs) {
    EXPECT_EQ(U8(d->GetXMLEncodingName(p.cp)), p.name);
    EXPECT_EQ(d->GetXMLEncodingCodePage(UTF8ToString(p.name)), p.cp);
  }
  EXPECT_EQ(d->GetXMLEncodingCodePage(u"utf-8"), 65001);
  ExpectAssert([&] { d->GetXMLEncodingName(437); }, "Not supported encoding code page by TPmXMLDOMDocument.");
  ExpectAssert([&] { d->GetXMLEncodingCodePage(u"UTF-16"); },
               "Not supported encoding encoding name by TPmXMLDOMDocument.");
}

TEST(XMLDOMDocument, WhiteSpaceSkipping) {
  std::string xml = "<r>\n  <a>1</a>\n  <b> </b>\n</r>";
  IPtr<IPmXMLDOMDocument> skipped = Load(xml, true);
  EXPECT_EQ(skipped->GetElementCount(), 2);
  EXPECT_TRUE(skipped->OpenElement(u"b"));
  EXPECT_EQ(skipped->GetElementCount(), 0);  // blank-only text goes too
  IPtr<IPmXMLDOMDocument> kept = Load(xml, false);
  EXPECT_EQ(kept->GetElementCount(), 5);
  EXPECT_EQ(U8(kept->GetElement(0)), "\n  ");
  EXPECT_EQ(U8(kept->GetElement(1)), "a");
  EXPECT_EQ(U8(kept->GetElement(9)), "");
}

TEST(XMLDOMDocument, Navigation) {
  IPtr<IPmXMLDOMDocument> d =
      Load("<!DOCTYPE r SYSTEM \"file:///C:/dir/r.dtd\"><r x=\"1\" y=\"2\"><!--c1--><a/><b><b/></b><!--c2--><b>t</b></r>");
  EXPECT_EQ(U8(d->GetComment()), "c1c2");
  EXPECT_EQ(U8(d->GetFileName()), "C:\\dir\\r.dtd");
  EXPECT_EQ(d->GetAttributeCount(), 2);
  EXPECT_EQ(U8(d->GetAttribute(1)), "y");
  EXPECT_EQ(U8(d->GetAttribute(2)), "");
  EXPECT_EQ(U8(d->GetAttributeValue(u"x")), "1");
  EXPECT_FALSE(d->OpenParent());

  // FindElement counts matches from 1 in document order; 0 takes the first child.
  struct Case {
    const char* name;
    bool recursive;
    Integer position;
    bool found;
    const char* path;
  } cases[] = {
      {"b", false, 2, true, "\\r[1]\\b[2]"},      {"B", false, 1, true, "\\r[1]\\b[1]"},
      {"b", true, 2, true, "\\r[1]\\b[1]\\b[1]"}, {"b", true, 3, true, "\\r[1]\\b[2]"},
      {"b", false, 3, false, "\\r[1]"},           {"x", false, 0, true, "\\r[1]\\#comment[1]"},
      {"b", false, -1, false, "\\r[1]"},
  };
  for (const auto& c : cases) {
    d->OpenRoot();
    EXPECT_EQ(d->FindElement(UTF8ToString(c.name), c.recursive, c.position), c.found) << c.name << c.position;
    EXPECT_EQ(U8(d->GetPath()), c.path) << c.name << c.position;
  }

  d->OpenRoot();
  EXPECT_TRUE(d->OpenElement(1));
  EXPECT_EQ(d->GetElementType(), xeSubElement);
  EXPECT_TRUE(d->NextElement());
  EXPECT_EQ(U8(d->GetElementName()), "b");
  EXPECT_TRUE(d->PreviousElement());
  EXPECT_TRUE(d->OpenParent());
  EXPECT_EQ(d->GetElementType(), xeRootElement);
  EXPECT_FALSE(d->OpenElement(9));
  EXPECT_TRUE(d->OpenElement(u"A"));
  d->OpenFirstChild();  // none: back to the document element
  EXPECT_EQ(d->GetElementType(), xeRootElement);
  d->OpenLastChild();
  EXPECT_TRUE(d->HasSubElements());
  d->OpenFirstChild();
  EXPECT_EQ(d->GetElementType(), xeText);
  EXPECT_EQ(U8(d->GetElementText()), "t");

  // A clone is a second cursor over the same document.
  IPtr<IPmXMLDOMDocument> c = d->Clone();
  d->OpenRoot();
  EXPECT_EQ(c->GetElementType(), xeText);
}

TEST(XMLDOMDocument, ReadsWithDefaults) {
  IPtr<IPmXMLDOMDocument> d = Load(
      "<r><i>42</i><bad>12a</bad><f>1.5</f><fc>2,25</fc><fx>x</fx><d>20240229</d><dx>2024-02-29</dx>"
      "<y>a</y><n>N</n><s><![CDATA[c]]>d</s></r>");
  EXPECT_EQ(d->ReadAsInteger(u"I", 5), 42);
  EXPECT_EQ(d->ReadAsInteger(u"bad", 5), 0);
  EXPECT_EQ(d->ReadAsInteger(u"missing", 5), 5);
  EXPECT_DOUBLE_EQ(d->ReadAsFloat(u"f", 9), 1.5);
  EXPECT_DOUBLE_EQ(d->ReadAsFloat(u"fc", 9), 2.25);
  EXPECT_DOUBLE_EQ(d->ReadAsFloat(u"fx", 9), 0);
  EXPECT_DOUBLE_EQ(d->ReadAsFloat(u"missing", 9), 9);
  EXPECT_DOUBLE_EQ(d->ReadAsDateTime(u"d", TDateTime{7}).Value, EncodeDate(2024, 2, 29).Value);
  EXPECT_DOUBLE_EQ(d->ReadAsDateTime(u"dx", TDateTime{7}).Value, 0);
  EXPECT_DOUBLE_EQ(d->ReadAsDateTime(u"missing", TDateTime{7}).Value, 7);
  EXPECT_TRUE(d->ReadAsBoolean(u"y", false));
  EXPECT_FALSE(d->ReadAsBoolean(u"n", true));
  EXPECT_TRUE(d->ReadAsBoolean(u"missing", true));
  EXPECT_EQ(U8(d->ReadAsString(u"s", u"def")), "cd");
  EXPECT_EQ(U8(d->ReadAsString(u"missing", u"def")), "def");
}

TEST(XMLDOMDocument, Editing) {
  IPtr<IPmXMLDOMDocument> d = Load("<r xmlns=\"urn:d\" xmlns:p=\"urn:p\"><v>1</v><e/></r>");
  d->CreateChildElement(u"child");
  EXPECT_EQ(U8(d->GetElementName()), "child");
  d->SetAttributeValue(u"a", u"x&y");
  EXPECT_EQ(U8(d->GetAttributeValue(u"a")), "x&amp;y");
  d->SetAttributeValue(u"A", u"z");
  EXPECT_EQ(d->GetAttributeCount(), 1);
  d->CreateChildTextNode(u"text");
  EXPECT_EQ(d->GetElementType(), xeText);
  d->OpenRoot();
  d->CreateChildElement(u"p:q");
  d->OpenRoot();
  d->AddComment(u"note");
  d->AddCData(u"<raw>");
  EXPECT_EQ(d->GetElementType(), xeRootElement);
  d->WriteAsInteger(u"v", 7);
  EXPECT_EQ(d->ReadAsInteger(u"v", 0), 7);
  d->WriteAsDate(u"e", EncodeDate(2025, 1, 2));  // no text child: nothing changes
  auto* impl = dynamic_cast<TPmXMLDOMDocument*>(AsIntf<IPmInstance>(d.get())->GetInstance());
  EXPECT_FALSE(impl->WriteElement(u"missing", u"x"));
  EXPECT_TRUE(impl->WriteElement(u"E", u"x"));
  ExpectAssert([&] { d->CreateChildElement(u"u:x"); },
               "Undeclared namespace prefix \"u\" while creating child element by TPmXMLDOMDocument.");
  d->AddChildElementWithText(u"w", u"a<b");
  EXPECT_EQ(Text(d.get()),
            "<?xml version=\"1.0\"?>\r\n<r xmlns=\"urn:d\" xmlns:p=\"urn:p\"><v>7</v><e/>"
            "<child a=\"z\">text</child><p:q/><!--note--><![CDATA[<raw>]]><w>a&lt;b</w></r>");

  // Without a default namespace in scope the element is in none; under one it declares
  // its own absence when it is written.
  IPtr<IPmXMLDOMDocument> e = NewXMLDOMDocument();
  e->CreateEmpty(u"root", u"urn:x");
  e->CreateChildElement(u"in");
  e->OpenRoot();
  e->AddChildElementWithText(u"by-name", u"1");
  EXPECT_EQ(Text(e.get()), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                           "<root xmlns=\"urn:x\"><in xmlns=\"\"/><by-name>1</by-name></root>");
  IPtr<IPmXMLDOMDocument> f = NewXMLDOMDocument();
  f->CreateEmpty(u"root", String());
  f->SetStandAlone(0);
  EXPECT_EQ(f->GetStandAlone(), 0);
  f->CreateChildElement(u"in");
  EXPECT_EQ(U8(f->GetElementName()), "in");
  EXPECT_EQ(Text(f.get()),
            "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n<root><in/></root>");
  TBytes data = f->GetElementData();
  EXPECT_EQ(std::string(data.begin(), data.end()), "<in/>");

  d->OpenRoot();
  d->ClearChildElements();
  EXPECT_EQ(d->GetElementCount(), 0);
}

TEST(XMLDOMDocument, CopiesBetweenDocuments) {
  IPtr<IPmXMLDOMDocument> src = Load("<s><item k=\"1\">a<!--c--><sub/></item><other/></s>");
  EXPECT_TRUE(src->OpenElement(u"item"));

  IPtr<IPmXMLDOMDocument> d = NewXMLDOMDocument();
  d->LoadFromDocument(src.get(), true);
  EXPECT_EQ(d->GetElementType(), xeRootElement);
  EXPECT_EQ(Text(d.get()), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<item k=\"1\">a<!--c--><sub/></item>");

  d->LoadFromDocument(src.get(), false);  // under the open node, which stays open
  EXPECT_EQ(d->GetElementType(), xeRootElement);
  EXPECT_EQ(d->GetElementCount(), 4);

  // AppendDocument into a freshly loaded document goes under the document element.
  IPtr<IPmXMLDOMDocument> t = Load("<t/>");
  t->AppendDocument(src.get());
  EXPECT_EQ(U8(t->GetElementName()), "s");
  EXPECT_EQ(U8(t->GetPath()), "\\t[1]\\s[1]");

  // A copy of a document into itself does not feed on itself.
  IPtr<IPmXMLDOMDocument> self = src->Clone();
  self->OpenRoot();
  self->AppendDocument(src.get());
  src->OpenRoot();
  EXPECT_EQ(Text(src.get()), "<?xml version=\"1.0\"?>\r\n<s><item k=\"1\">a<!--c--><sub/></item><other/>"
                             "<s><item k=\"1\">a<!--c--><sub/></item><other/></s></s>");
}

TEST(XMLDOMDocument, Paths) {
  IPtr<IPmXMLDOMDocument> d = Load("<r><a><b id=\"7\"> </b></a></r>");
  IPtr<IPmXMLDOMDocument> b = CFxXML::GetXMLFromPath(d.get(), u"/a//b/");
  ASSERT_TRUE(b);
  EXPECT_EQ(U8(b->GetElementName()), "b");
  EXPECT_EQ(d->GetElementType(), xeRootElement);  // the given cursor stays
  EXPECT_FALSE(CFxXML::GetXMLFromPath(d.get(), u""));
  EXPECT_FALSE(CFxXML::GetXMLFromPath(d.get(), u"a/x"));
  EXPECT_EQ(U8(CFxXML::GetStringFromPath(d.get(), u"a/b", u"def", false, true, u"id")), "7");
  EXPECT_EQ(U8(CFxXML::GetStringFromPath(d.get(), u"a/b", u"def", true, true, u"none")), "def");
  EXPECT_EQ(U8(CFxXML::GetStringFromPath(d.get(), u"a/x", u"def", false, false, u"")), "def");
  EXPECT_EQ(U8(CFxXML::EscapeDelimiters(u"<a href='x'>&\"</a>")),
            "&lt;a href=&apos;x&apos;&gt;&amp;&quot;&lt;/a&gt;");
}

TEST(XMLDOMDocument, BadInputRaisesTheParseError) {
  std::string deep;
  for (int i = 0; i < 1500; ++i) deep += "<a>";
  struct Case {
    TBytes bytes;
    const char* message;
  } cases[] = {
      {BytesOf("<r><a></r>"), "Chyba XML parseru: mismatched tag"},
      {BytesOf(""), "Chyba XML parseru: no element found"},
      {BytesOf("<?xml version=\"1.0\" encoding=\"UTF-16LE\"?><r/>"),
       "Chyba XML parseru: encoding specified in XML declaration is incorrect"},
      {BytesOf("<?xml version=\"1.0\" encoding=\"x-unknown\"?><r/>"), "Chyba XML parseru: unknown encoding"},
      {BytesOf("<!DOCTYPE r [<!ENTITY a \"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;"
               "&a;&a;&a;&a;&a;&a;&a;&a;\"><!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">"
               "<!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\"><!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;"
               "&d;&d;&d;&d;&d;&d;&d;&d;\">]><r>&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;</r>"),
       nullptr},
      {BytesOf(deep), "Chyba XML parseru: elements nested too deeply"},
      {BytesOf("<r>&ext;</r>"), "Chyba XML parseru: undefined entity"},
      // Names that expat takes from UTF-16 and Latin-1 but not from UTF-8.
      {Utf16le(u"<r \u00BA=\"1\"/>", true), "Chyba XML parseru: not well-formed (invalid token)"},
      {Utf16le(u"<r><\u00AAb/></r>", true), "Chyba XML parseru: not well-formed (invalid token)"},
      {Utf16le(u"<?\u00B5 x?><r/>", true), "Chyba XML parseru: not well-formed (invalid token)"},
      // A high surrogate that expat's UTF-16 reader takes before any code unit.
      {Utf16le(u"<r>\xD900x</r>", true), "Chyba XML parseru: not well-formed (invalid token)"},
      {Utf16le(u"<?p \xD900x?><r/>", true), "Chyba XML parseru: not well-formed (invalid token)"},
      {BytesOf("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><!DOCTYPE \xBA><\xBA/>"),
       "Chyba XML parseru: not well-formed (invalid token)"},
      {BytesOf("\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r \xB5=\"1\"/>"),
       "Chyba XML parseru: not well-formed (invalid token)"},
      {BytesOf("<?xml version=\"1.0\" encoding=\"windows-1252\"?><r \xBA=\"1\"/>"),
       "Chyba XML parseru: not well-formed (invalid token)"},
  };
  for (const auto& c : cases) {
    IPtr<IPmXMLDOMDocument> d = NewXMLDOMDocument();
    try {
      d->LoadFromBytes(c.bytes, true);
      ADD_FAILURE() << "loaded " << (c.message ? c.message : "amplification");
    } catch (const EDOMParseError& e) {
      if (c.message) {
        EXPECT_EQ(U8(e.Message()), c.message);
      }
      EXPECT_EQ(U8(e.Message()).rfind("Chyba XML parseru: ", 0), 0u);
    }
    // The failed document is empty: the cursor refuses to work rather than crash.
    EXPECT_THROW(d->GetElementName(), EAssertionFailed);
  }
  IPtr<IPmXMLDOMDocument> none = NewXMLDOMDocument();
  EXPECT_THROW(none->OpenRoot(), EAssertionFailed);
}

// What loads saves in every exchange encoding to bytes that load back to the same document.
TEST(XMLDOMDocument, WhatLoadsSavesAndLoadsBackInEveryEncoding) {
  const String xml =
      u"<!DOCTYPE r SYSTEM \"r.dtd\"><r a=\"t&#9;c&#13;&#10;l\" \u00E9=\"\u20AC\u0159\">x&#13;y\r\nz"
      u"<![CDATA[\u0159]]>\u00E9\U0001F600<![CDATA[]]]]><![CDATA[>\U0001F600]]><?pi \u00E9?><!--\u00E9--></r>";
  IPtr<IPmXMLDOMDocument> d = Load(Utf16le(xml, true), false);
  for (Integer cp : {1200, 65001, 1250, 1252}) {
    SCOPED_TRACE(cp);
    TBytes image, image2;
    d->SaveToBytes(image, cp);
    IPtr<IPmXMLDOMDocument> back = Load(image, false);
    EXPECT_EQ(U8(back->GetAttributeValue(u"a")), "t\tc\r\nl");
    EXPECT_EQ(U8(back->GetAttributeValue(u"\u00E9")), "\u20AC\u0159");
    EXPECT_EQ(U8(back->GetElementText()), "x\ry\nz\u0159\u00E9\U0001F600]]>\U0001F600");
    back->SaveToBytes(image2, cp);
    EXPECT_EQ(image, image2);
  }
  // A name that the code page lacks has no written form.
  IPtr<IPmXMLDOMDocument> named = Load(std::string("<r><\u0159/></r>"));
  TBytes image;
  named->SaveToBytes(image, 1250);
  try {
    named->SaveToBytes(image, 1252);
    ADD_FAILURE() << "saved";
  } catch (const EDOMError& e) {
    EXPECT_EQ(U8(e.Message()), "The name \"\u0159\" cannot be written in the encoding \"windows-1252\"");
  }
}

TEST(XMLDOMDocument, FilesAndVendor) {
  EXPECT_EQ(U8(ZOZXmlFunc::NewXmlDocument(u"1.0")->GetDOMVendorDescription()), "PmADOM XML v4");
  IPtr<INRLXMLDocument> x = ZOZXmlFunc::NewXmlDocument(String());
  EXPECT_TRUE(x->GetActive());
  EXPECT_EQ(U8(x->GetVersion()), "1.0");
  EXPECT_EQ(U8(x->GetDocTypeSystemId()), "");
  x->SetPreserveWhiteSpace(true);
  x->SetPreserveWhiteSpace(false);
  EXPECT_EQ(x->GetParseOptions(), 0u);
  EXPECT_THROW(x->SetParseOptions(poAsyncLoad), EDOMError);
  EXPECT_EQ(U8(ZOZCustomXmlFunc::ExtractPrefix(u"p:n")), "p");
  EXPECT_EQ(U8(ZOZCustomXmlFunc::ExtractLocalName(u"p:n")), "n");
  EXPECT_FALSE(ZOZCustomXmlFunc::IsPrefixed(u"n"));
  EXPECT_EQ(U8(ZOZCustomXmlFunc::FormatXMLData(u"<a><b>t</b><c/></a>")), "<a>\r\n  <b>t</b>\r\n  <c/>\r\n</a>");
  EXPECT_EQ(U8(ZOZCustomXmlFunc::FormatXMLData(u"<a>")), "<a>");

  IPtr<IPmXMLDOMDocument> d = NewXMLDOMDocument();
  d->CreateEmpty(u"r", String());
  d->AddChildElementWithText(u"t", u"č");
  std::string path = ::testing::TempDir() + "pm_xmldom_test.xml";
  d->SaveToFile(UTF8ToString(path), 1250);
  IPtr<IPmXMLDOMDocument> back = NewXMLDOMDocument();
  back->LoadFromFile(UTF8ToString(path), true);
  EXPECT_EQ(U8(back->GetEncoding()), "windows-1250");
  EXPECT_EQ(U8(back->ReadAsString(u"t", u"")), "č");
  std::remove(path.c_str());
}

// The DOM's lists and values after many edits: positions, siblings and parents stay right
// while children move between elements, and values of every size are replaced.
TEST(XmlDom, EditsKeepListsPositionsAndValues) {
  TDomDocument doc;
  TDomNodeRef a(doc.CreateElement(u"a", String())), b(doc.CreateElement(u"b", String()));
  doc.SetDocumentElement(a.get());
  a->AppendChild(b.get());
  for (int i = 0; i < 100; ++i) a->AddChild(u"c" + IntToStr(i));
  a->InsertBefore(doc.CreateNode(u"t", ntText, String()), a->Child(50));
  for (Integer i = a->ChildCount() - 1; i > 0; i -= 3) b->AppendChild(a->Child(i));
  a->ReplaceChild(doc.CreateNode(u"x", ntComment, String()), a->Child(2));
  for (TDomNode* parent : {a.get(), b.get()}) {
    for (Integer i = 0; i < parent->ChildCount(); ++i) {
      TDomNode* c = parent->Child(i);
      EXPECT_EQ(c->ParentNode(), parent);
      EXPECT_EQ(c->PreviousSibling(), i ? parent->Child(i - 1) : nullptr);
      EXPECT_EQ(c->NextSibling(), i + 1 < parent->ChildCount() ? parent->Child(i + 1) : nullptr);
    }
  }
  EXPECT_EQ(a->ChildCount() + b->ChildCount(), 102);
  EXPECT_EQ(U8(a->Child(2)->NodeValue()), "x");

  for (int round = 0; round < 3; ++round)
    for (int i = 0; i < 50; ++i) b->SetAttribute(u"n" + IntToStr(i), String(static_cast<size_t>(i * round * 7), u'v'));
  EXPECT_EQ(b->AttributeCount(), 50);
  EXPECT_EQ(b->FindAttribute(u"n49")->NodeValue(), String(49 * 2 * 7, u'v'));
  TDomNodeRef n1(doc.CreateNode(u"n1", ntAttribute, u"new"));
  b->SetAttributeNode(n1.get());
  EXPECT_EQ(b->Attribute(1), n1.get());
  EXPECT_EQ(U8(b->FindAttribute(u"n1")->NodeValue()), "new");

  TDomNodeRef kept(b->Child(0));
  b->SetText(u"done");
  EXPECT_EQ(b->ChildCount(), 1);
  EXPECT_EQ(kept->ParentNode(), nullptr);
  EXPECT_EQ(U8(b->Text()), "done");
  a->RemoveChild(b.get());
  EXPECT_EQ(b->ParentNode(), nullptr);
  EXPECT_EQ(U8(b->XML()).substr(0, 18), "<b n0=\"\" n1=\"new\" ");
}

// Texts of every length, in pieces and in CDATA, and attribute values keep their
// characters wherever the store puts them (in place, across the end of a chunk, or in a
// block of their own).
TEST(XmlDom, TextsOfEveryLengthLoadWhole) {
  auto text = [](int i) {
    String t;
    for (int k = 0; k < i % 700; ++k) t.push_back(static_cast<Char>(u'a' + (i + k) % 26));
    return t;
  };
  String xml = u"<r>";
  for (int i = 0; i < 1500; ++i) {
    String t = text(i);
    String open = u"<e a=\"" + t + u"\">";
    xml += i % 3 == 0 ? open + t + u"&amp;\n" + t + u"</e>" : i % 3 == 1 ? open + u"<![CDATA[" + t + u"]]></e>" : open + t + u"</e>";
  }
  xml += u"</r>";
  IPtr<IPmXMLDOMDocument> d = Load(Utf16le(xml, true), false);
  ASSERT_EQ(d->GetElementCount(), 1500);
  for (int i = 0; i < 1500; ++i) {
    ASSERT_TRUE(d->OpenElement(i));
    String t = text(i);
    EXPECT_EQ(d->GetElementText(), i % 3 == 0 ? t + u"&\n" + t : t) << i;
    EXPECT_EQ(d->GetAttributeValue(u"a"), t) << i;
    d->OpenParent();
  }
}

// A large document maps chunks of its own and gives them all back when it goes.
TEST(XmlDom, LargeDocumentGivesItsChunksBack) {
  std::string xml = "<r>";
  for (int i = 0; i < 100000; ++i) xml += "<e/>";
  xml += "</r>";
  size_t before = DomMappedBytes();
  for (int round = 0; round < 2; ++round) {
    IPtr<IPmXMLDOMDocument> d = Load(xml);
    EXPECT_EQ(d->GetElementCount(), 100000);
    EXPECT_GT(DomMappedBytes(), before);
  }
  EXPECT_EQ(DomMappedBytes(), before);
}

// A node keeps its name, namespace, value and attributes whichever way it holds them: by
// its name alone, or in a block that it gains and loses through edits.
TEST(XmlDom, NodesKeepTheirNamesThroughEveryChangeOfHolding) {
  TDomDocument doc;
  TDomNodeRef e(doc.CreateElement(u"p:e", u"urn:one"));
  doc.SetDocumentElement(e.get());
  auto check = [&](const char* step, const char* uri, Integer attrs, Integer children) {
    SCOPED_TRACE(step);
    EXPECT_EQ(U8(e->NodeName()), "p:e");
    EXPECT_EQ(U8(e->NamespaceURI()), uri);
    EXPECT_EQ(e->NodeType(), ntElement);
    EXPECT_EQ(e->OwnerDocument(), &doc);
    EXPECT_EQ(e->AttributeCount(), attrs);
    EXPECT_EQ(e->ChildCount(), children);
  };
  check("bare", "urn:one", 0, 0);
  e->SetNamespaceURI(u"urn:two");
  check("bare, renamed", "urn:two", 0, 0);
  e->SetAttribute(u"a", String());
  check("with an attribute", "urn:two", 1, 0);
  EXPECT_EQ(U8(e->FindAttribute(u"a")->NodeName()), "a");
  EXPECT_TRUE(e->FindAttribute(u"a")->Value().empty());
  for (int i = 0; i < 9; ++i) e->AddChild(u"c", String());
  check("with children", "urn:two", 1, 9);
  e->SetNamespaceURI(u"urn:three");
  check("with children, renamed", "urn:three", 1, 9);
  EXPECT_EQ(U8(e->FindAttribute(u"a")->XML()), "a=\"\"");

  TDomNode* t = doc.CreateNode(String(), ntText, String());
  e->AppendChild(t);
  for (const char16_t* v : {u"x", u"", u"a longer value", u""}) {
    t->SetNodeValue(v);
    EXPECT_EQ(t->NodeValue(), v);
    EXPECT_EQ(U8(t->NodeName()), "#text");
    EXPECT_EQ(t->NodeType(), ntText);
  }
  e->FindAttribute(u"a")->SetNodeValue(u"v");
  e->SetText(u"only");
  check("with its text", "urn:three", 1, 1);
  EXPECT_EQ(U8(e->XML()), "<p:e a=\"v\" xmlns:p=\"urn:three\">only</p:e>");
}

// An element with more children than the parser gathers on the heap: every child stands at
// its place, with its siblings and parent, also in the elements that follow it; a document
// that breaks off among such children leaves nothing behind.
TEST(XmlDom, ElementsWithVeryManyChildrenLoad) {
  constexpr int kMany = 300000;
  std::string xml = "<r><a>";
  for (int i = 0; i < kMany; ++i) xml += i % 1000 == 0 ? "<e n=\"" + std::to_string(i) + "\">t</e>" : "<e/>";
  xml += "</a><b>";
  for (int i = 0; i < kMany; ++i) xml += "<f/>";
  xml += "</b></r>";
  for (bool broken : {false, true}) {
    SCOPED_TRACE(broken);
    TDomDocument doc;
    std::string bytes = broken ? xml.substr(0, xml.size() - 100) : xml;  // ends among b's children
    TOwned<TBytesStream> s(New<TBytesStream>(TBytes(bytes.begin(), bytes.end())));
    if (broken) {
      EXPECT_THROW(doc.Load(s.get()), EDOMParseError);
      EXPECT_EQ(doc.DocumentElement(), nullptr);
      continue;
    }
    doc.Load(s.get());
    TDomNode* r = doc.DocumentElement();
    ASSERT_EQ(r->ChildCount(), 2);
    for (Integer k = 0; k < 2; ++k) {
      TDomNode* parent = r->Child(k);
      ASSERT_EQ(parent->ChildCount(), kMany);
      TDomNode* prev = nullptr;
      for (Integer i = 0; i < kMany; ++i) {
        TDomNode* c = parent->Child(i);
        ASSERT_EQ(c->ParentNode(), parent);
        ASSERT_EQ(c->PreviousSibling(), prev) << i;
        if (prev) {
          ASSERT_EQ(prev->NextSibling(), c) << i;
        }
        ASSERT_EQ(U8(c->NodeName()), k ? "f" : "e");
        bool marked = k == 0 && i % 1000 == 0;
        ASSERT_EQ(c->AttributeCount(), marked ? 1 : 0) << i;
        if (marked) {
          ASSERT_EQ(U8(c->Attribute(0)->NodeValue()), std::to_string(i));
        }
        ASSERT_EQ(U8(c->Text()), marked ? "t" : "");
        prev = c;
      }
      EXPECT_EQ(prev->NextSibling(), nullptr);
    }
  }
}

namespace {
// The names of a node's children, read by index and by the sibling links, which must agree.
std::vector<std::string> ChildNames(const TDomNode* parent) {
  std::vector<std::string> names;
  const TDomNode* prev = nullptr;
  for (Integer i = 0; i < parent->ChildCount(); ++i) {
    const TDomNode* c = parent->Child(i);
    EXPECT_EQ(c->ParentNode(), parent);
    EXPECT_EQ(c->PreviousSibling(), prev) << i;
    if (prev) {
      EXPECT_EQ(prev->NextSibling(), c) << i;
    }
    names.push_back(U8(c->NodeName()));
    prev = c;
  }
  if (prev) {
    EXPECT_EQ(prev->NextSibling(), nullptr);
  }
  return names;
}
}  // namespace

// Empty elements loaded one after another are held as runs of nodes: children read and
// edited as any others, also when a level turns scattered half way (elements with texts).
TEST(XmlDom, ChildrenLoadedOneAfterAnotherReadAndEditAsAnyOthers) {
  std::vector<std::string> mixed, plain;
  std::string xml = "<r><m>";
  for (int i = 0; i < 5000; ++i) mixed.push_back("c" + std::to_string(i % 7));
  for (int i = 0; i < 10000; ++i) mixed.push_back(i == 7000 ? "c" : "t");  // each after its text
  for (const std::string& n : mixed) xml += n == "t" ? "<t>x</t>" : "<" + n + "/>";
  xml += "</m><s>";
  for (int i = 0; i < 3000; ++i) plain.push_back("p" + std::to_string(i % 11));
  for (const std::string& n : plain) xml += "<" + n + "/>";
  xml += "</s></r>";
  TDomDocument doc;
  TOwned<TBytesStream> bytes(New<TBytesStream>(TBytes(xml.begin(), xml.end())));
  doc.Load(bytes.get());
  TDomNode* r = doc.DocumentElement();
  TDomNode* m = r->Child(0);
  TDomNode* s = r->Child(1);
  EXPECT_EQ(ChildNames(m), mixed);
  EXPECT_EQ(ChildNames(s), plain);
  EXPECT_EQ(U8(m->LastChild()->Text()), "x");

  s->InsertBefore(doc.CreateElement(u"new", String()), s->Child(1500));
  plain.insert(plain.begin() + 1500, "new");
  s->RemoveChild(s->Child(10));
  plain.erase(plain.begin() + 10);
  TDomNodeRef kept(s->Child(2000));
  r->AppendChild(kept.get());
  plain.erase(plain.begin() + 2000);
  s->ReplaceChild(doc.CreateNode(u"x", ntComment, String()), s->Child(0));
  plain[0] = "#comment";
  EXPECT_EQ(ChildNames(s), plain);
  EXPECT_EQ(ChildNames(r), (std::vector<std::string>{"m", "s", U8(kept->NodeName())}));

  TDomNodeRef held(m->Child(4000));
  r->RemoveChild(m);
  EXPECT_EQ(held->ParentNode(), nullptr);
  EXPECT_EQ(U8(held->NodeName()), mixed[4000]);
}

namespace {
// Every node with its type, name and value, so that texts split or joined differently show.
void DumpNodes(const TDomNode* n, std::string& out) {
  out += "[" + std::to_string(n->NodeType()) + U8(n->NodeName()) + "=" + U8(String(n->Value()));
  if (!n->NamespaceURI().empty()) out += "{" + U8(n->NamespaceURI()) + "}";
  for (Integer i = 0; i < n->AttributeCount(); ++i) DumpNodes(n->Attribute(i), out);
  for (Integer i = 0; i < n->ChildCount(); ++i) DumpNodes(n->Child(i), out);
  out += "]";
}

// What a load of the bytes gives: the nodes (with aNodes) and the document's text, or the
// error with its place.
std::string LoadOutcome(const std::string& s, bool aPreserve, bool aNodes) {
  TDomDocument d;
  d.ParseOptions = aPreserve ? poPreserveWhiteSpace : 0;
  TDomBytesReader r(s.data(), s.size());
  std::string out;
  try {
    d.Load(&r);
    if (aNodes) DumpNodes(d.DocNode(), out);
    out += U8(d.XMLText());
  } catch (const EDOMParseError& e) {
    out = U8(e.Message()) + " at " + std::to_string(e.Line) + ":" + std::to_string(e.LinePos);
  }
  return out;
}

// The nodes and text of a load with a fast path switched on or off, and how often the
// path's counter moved meanwhile.
std::string LoadSwitched(const std::string& s, bool aPreserve, std::atomic<bool>& aPath, bool aOn,
                         std::atomic<size_t>& aCounter, size_t& aCount) {
  aPath = aOn;
  size_t before = aCounter;
  std::string out = LoadOutcome(s, aPreserve, true);
  aCount = aCounter - before;
  aPath = true;
  return out;
}
}  // namespace

// Bytes in memory go to the parser in one step: that gives what the stepwise read gives,
// errors and their places included.
TEST(XmlDom, OneStepParseLoadsAsTheStepwiseRead) {
  std::string deep, longBlank(300, ' '), big = "<r>";
  for (int i = 0; i < 1500; ++i) deep += "<a>";
  for (int i = 0; i < 40000; ++i) big += "\n  <e a=\"" + std::to_string(i) + "\">  x" + std::to_string(i) + "</e>";
  std::string cases[] = {
      "<r>\n  <a>1</a>\n\t<b> </b>\n</r>",
      "<r>\n  x<a/>  \n</r>",
      "<r>\n<![CDATA[ ]]>\n<![CDATA[\n]]>y</r>",
      "<r>" + longBlank + "z" + longBlank + "</r>",
      "<r>  &#32;  <!-- c -->\r\n \r <?p d?>&#x20;q</r>",
      big + "</r>",
      big,                                             // broken far past the first step
      big + "</e></r>",
      "<r><a></r>",
      "",
      deep,
      "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<r>\n \xBA\n<\xBA/></r>",
      "\xEF\xBB\xBF<r>\n  \xC3\xA9</r>",
  };
  auto load = [](const std::string& s, bool preserve, bool fast) {
    gDomParseWhole = fast;
    size_t inPlace = gDomWholeLoads;
    std::string out = LoadOutcome(s, preserve, false);
    EXPECT_EQ(gDomWholeLoads - inPlace, fast ? 1u : 0u);
    gDomParseWhole = true;
    return out;
  };
  for (const std::string& c : cases)
    for (bool preserve : {false, true})
      EXPECT_EQ(load(c, preserve, true), load(c, preserve, false)) << c.substr(0, 60) << " preserve " << preserve;
  // Above the bound the bytes go in steps.
  std::string huge = "<r>" + std::string(static_cast<size_t>(kParseWholeUpTo), 'a') + "</r>";
  TDomDocument d;
  TDomBytesReader r(huge.data(), huge.size());
  size_t whole = gDomWholeLoads;
  d.Load(&r);
  EXPECT_EQ(gDomWholeLoads, whole);
  EXPECT_EQ(d.DocumentElement()->FirstChild()->NodeValue().size(), huge.size() - 7);
  EXPECT_EQ(load(cases[1], false, true), "<?xml version=\"1.0\"?>\r\n<r>\n  x<a/></r>\r\n");
  EXPECT_EQ(load(cases[2], false, true), "<?xml version=\"1.0\"?>\r\n<r><![CDATA[ ]]><![CDATA[\n]]>y</r>\r\n");
}

// Blank runs of every length up to beyond a block of sixteen before each kind of markup,
// a text or a reference after some of them.
std::string BlankRuns() {
  std::string s = "<r>";
  for (int n = 0; n <= 20; ++n) {
    std::string run;
    for (int i = 0; i < n; ++i) run += " \t\r\n"[(n + i) % 4];
    s += run + "<e" + std::to_string(n) + ">" + run + "<f/>" + run + "<!-- c -->" + run + "<?p?>" + run +
         (n % 3 ? "" : "x") + (n % 5 ? "" : "&#32;") + "</e" + std::to_string(n) + ">";
  }
  return s + "\n</r>";
}

// Letters of two and three bytes at every place of a block of sixteen, counted from the
// text's start and from the first letter of a run, beside references, line ends and
// four-byte characters.
std::string AccentedRuns() {
  std::string czech = "p\xC5\x99\xC3\xADli\xC5\xA1 \xC5\xBElu\xC5\xA5ou\xC4\x8Dk\xC3\xBD k\xC5\xAF\xC5\x88 "
                      "\xC3\xBAp\xC4\x9Bl \xC4\x8F\xC3\xA1" "belsk\xC3\xA9 \xC3\xB3" "dy";
  // U+2013, U+20AC, U+4E2D twice, U+0800, U+D7FF, U+E000, U+FFFD: the ends of the three-byte range.
  std::string wide = "a\xE2\x80\x93" "b\xC3\xA9\xE2\x82\xAC\xE4\xB8\xAD\xE4\xB8\xAD c\xE0\xA0\x80\xED\x9F\xBF"
                     "\xEE\x80\x80\xC5\xAF\xEF\xBF\xBD" "d";
  // References and line ends between letters, and at a text's end.
  std::string refs = "\xC3\xA9&lt;\xE2\x80\x93&gt;&amp;\xC5\xAF&quot;&#233;\r\n\xE4\xB8\xAD\r&apos;\r\r\n&lt;";
  std::string s = "<r>";
  for (size_t n = 0; n <= 16; ++n)
    s += "<a>" + std::string(n, 'x') + czech + "&amp;" + std::string(n % 5, 'y') + czech + "\r\n" + czech + "\r" +
         std::string(n, 'z') + "\xE2\x80\x93" + czech + "&#x10D;" + std::string(n % 3, 'w') + czech + "</a><b>\xC3\xA9" +
         std::string(n, 'q') + czech + "</b><c>" + std::string(n, 'k') + wide + std::string(n % 7, 'm') + wide + wide +
         "\xF0\x9F\x98\x80" + wide + "</c><d>" + std::string(n, 'r') + refs + std::string(n % 5, 's') + refs + "</d><e>" +
         std::string(n, 't') + "\xC3\xA9&gt;</e>";
  return s + "</r>";
}

// A UTF-8 document in one step has its texts read from its bytes by the loader itself:
// every node, text, error and place is what expat's own texts give.
TEST(XmlDom, TextsReadFromTheBytesAreExpatsTexts) {
  std::string accents = "\xC3\x9Ahrada \xC4\x8D. 12 \xE2\x80\x93 p\xC5\x99\xC3\xADli\xC5\xA1 \xF0\x9F\x98\x80 k\xC5\xAF\xC5\x88";
  std::string letters = "p\xC5\x99\xC3\xADli\xC5\xA1 \xC5\xBElu\xC5\xA5ou\xC4\x8Dk\xC3\xBD \xE2\x80\x93 k\xC5\xAF\xC5\x88 "
                        "\xE4\xB8\xAD\xE4\xB8\xAD\xC3\xA9\xE2\x82\xAC";
  std::string plain = "abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJ";  // more than two blocks of 16
  std::string longText(70000, 'x');
  longText[40000] = '&';
  longText.insert(40001, "amp;");
  std::string blanks = "<r>  &#32;  <a>&#x20;&#9;</a><b>&#32;x</b><c>\r\n</c></r>";
  std::string entities = "<!DOCTYPE r [<!ENTITY e \"x<b>&amp;</b>y\">]><r>a&e;b &amp; c</r>";
  struct TCase {
    std::string Xml;
    bool Raw;  // whether the loader reads the texts itself
  } cases[] = {
      {"<r>\n  <a>1</a>\n\t<b> </b>\n</r>", true},
      {"<r>" + accents + "<a>" + accents + accents + "</a>" + plain + accents + "</r>", true},
      // References at every place of a block, a line end of each kind, characters by number.
      {"<r><a>" + plain.substr(0, 15) + "&amp;" + plain + "&lt;&gt;&apos;&quot;</a><a>" + plain.substr(0, 16) +
           "\r\n" + plain.substr(0, 17) + "\r" + plain + "\r\r\n\n</a><a>&#13;&#x41;&#65;&#x1F600;&#128512;&#xe9;</a></r>",
       true},
      {blanks, true},
      {"<r>\n<![CDATA[ ]]>\n<![CDATA[\r\nx&amp;]]>y&amp;<![CDATA[]]>z</r>", true},
      {"<r>a<!-- c -->b<?p d?>c<e/>d<e></e>e</r>", true},
      {BlankRuns(), true},
      {AccentedRuns(), true},
      // A run of letters up to the buffer's last bytes, cut at each place of a block there.
      {"<r>" + letters + "</r>", true},
      {"<r>x" + letters + "</r>", true},
      {"<r>xy" + letters + "</r>", true},
      {"<r>xyz" + letters + "</r>", true},
      {"<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<!-- top -->\n<r>t</r>\n<?after x?>\n", true},
      {"\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?><r>\n  \xC3\xA9</r>", true},
      {"<r a=\"1 &amp; 2\" b=\"&#x41;\">" + longText + "</r>", true},
      {"<p:r xmlns:p=\"urn:p\"><p:a>x</p:a> y </p:r>", true},
      // Where markup ends: '>' in values, texts and other markup, long names, blanks in tags.
      {"<r>a > b<e a=\">\"/>t<e a=\"x>y\" b='/'>u</e  ><e/><e></e><averyveryverylongelementname>v"
       "</averyveryverylongelementname\n>w<!-- <b> -->c<?p a>b?>d<![CDATA[<x>]]>e</r>",
       true},
      {"<r/>", true},
      {"<r>x</r>", true},
      // Short values before an end tag, plain or not, up to and past sixteen bytes.
      {"<r><a>ab&amp;c</a><b>a\rb</b><c>\xC3\xA9t</c><d> x </d><e>\t</e><f>abcdefghijklmno</f>"
       "<g>abcdefghijklmnop</g><h>x<!--c-->y</h><i>1<![CDATA[2]]></i><j><k/>z</j></r>",
       true},
      // Broken documents: the same error at the same place.
      {"<r>ab\xC3</r>", true},
      {"<r>a\xFF b</r>", true},
      {"<r>a &x; b</r>", true},
      {"<r>a ]]> b</r>", true},
      {"<r>a &#0; b</r>", true},
      {"<r><a>x</a>", true},
      {"<r>x</r>y", true},
      // Expat hands the texts over: a document type (its entities may hold markup), another
      // encoding, UTF-16.
      {entities, false},
      {"<!DOCTYPE r><r>a &amp; b</r>", false},
      {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r>\xE9 &amp; \xE8</r>", false},
      {"<?xml version=\"1.0\" encoding=\"windows-1250\"?><r>\x9A &amp; \xE8</r>", false},
      {std::string("\xFF\xFE<\0r\0>\0a\0&\0a\0m\0p\0;\0<\0/\0r\0>\0", 28), false},
  };
  auto load = [&](const std::string& s, bool preserve, bool raw, size_t& rawLoads) {
    return LoadSwitched(s, preserve, gDomRawText, raw, gDomRawTextLoads, rawLoads);
  };
  // Accented letters decoded sixteen bytes at a time, and a letter at a time.
  for (bool wide : {true, false}) {
    gDomWideDecode = wide;
    for (const TCase& c : cases)
      for (bool preserve : {false, true}) {
        size_t fast = 0, slow = 0;
        std::string read = load(c.Xml, preserve, true, fast);
        EXPECT_EQ(read, load(c.Xml, preserve, false, slow))
            << c.Xml.substr(0, 60) << " preserve " << preserve << " wide " << wide;
        EXPECT_EQ(fast, c.Raw ? 1u : 0u) << c.Xml.substr(0, 60);
        EXPECT_EQ(slow, 0u);
      }
    gDomWideDecode = true;
  }
  size_t n;
  EXPECT_EQ(load(blanks, false, true, n).substr(0, 38), "[9#document=[1r=[1a=][1b=[3#text= x]][");
  EXPECT_EQ(load(entities, false, true, n).substr(0, 64),
            "[9#document=[10r=][1r=[3#text=ax][1b=[3#text=&]][3#text=yb & c]]");
}

// Element and attribute names met before are found by their first units and compared
// whole: names that begin alike, or one name in two namespaces, keep records of their own.
TEST(XmlDom, NamesMetBeforeKeepTheirOwnRecords) {
  std::string alike = "<r>";
  for (const char* n : {"ab", "abc", "ab", "a", "abd", "abc", "ab:c", "abc", "b", "ab"})
    alike += std::string("<") + n + " ab=\"1\" abc=\"2\" a=\"3\"/><" + n + " abc=\"4\" ab:c=\"5\"></" + n + ">";
  alike += "</r>";
  std::string cases[] = {
      alike,
      "<r xmlns=\"urn:a\"><e/><s xmlns=\"urn:b\"><e/></s><e/><p:e xmlns:p=\"urn:c\"><p:e/><e/></p:e><p:e/></r>",
      "<r><xmlns-e xmlns-a=\"1\"/><xmlnse xmlns:q=\"urn:q\"><q:i/></xmlnse><q:i/><xmlnse/></r>",
      "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r><a/><a\xBA/></r>",
      "<r><a/><a b=\"1\" b=\"2\"/></r>",
      // Names found by the bytes of their tags: alike up to their ends, fifteen and sixteen
      // characters, ended by each kind of byte, not ASCII.
      "<r><abcd/><abce/><abcd\t/><abcd\nx=\"1\"></abcd><abc/><abcde/><aaaaaaaaaaaaaaa/><aaaaaaaaaaaaaaab/>"
      "<aaaaaaaaaaaaaaa></aaaaaaaaaaaaaaa><\xC3\xA9t/><\xC3\xA9t/><t\xC3\xA9/><t\xC3\xA9/><p:q xmlns:p=\"urn:p\"><p:q/></p:q></r>",
  };
  auto load = [](const std::string& s, bool known, size_t& hits) {
    return LoadSwitched(s, false, gDomKnownNames, known, gDomKnownNameHits, hits);
  };
  for (const std::string& c : cases) {
    size_t hits = 0, none = 0;
    std::string fast = load(c, true, hits);
    EXPECT_EQ(fast, load(c, false, none)) << c.substr(0, 60);
    EXPECT_EQ(none, 0u);
  }
  size_t hits = 0;
  std::string out = load(alike, true, hits);
  EXPECT_GT(hits, 20u);
  EXPECT_NE(out.find("[1abd=[2ab=1][2abc=2][2a=3]][1abd=[2abc=4][2ab:c=5]]"), std::string::npos) << out;
  out = load(cases[1], true, hits);
  EXPECT_NE(out.find("[1e={urn:b}]][1e={urn:a}][1p:e={urn:c}[2xmlns:p=urn:c][1p:e={urn:c}][1e={urn:a}]]"),
            std::string::npos)
      << out;
}
