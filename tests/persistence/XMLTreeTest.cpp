// The XML tree: the run-time loaded library under it, parsing through expat, writing,
// and the cursor's navigation and editing.
#include "persistence/TestNodes.h"
#include "persistence/uXMLTree.h"
#include "sys/system/Streams.h"

namespace {

// Copies byte for byte and converts nothing, so a UTF-16 image keeps its zero bytes and can go
// straight back into Parse.
std::string Utf8Bytes(const TBytes& b) { return std::string(b.begin(), b.end()); }

TBytes TreeBytesOf(const std::string& s) { return TBytes(s.begin(), s.end()); }

// The stream goes away on return while the tree lives on, so the tree has to hold everything it
// needs once LoadFromStream is done. Load errors pass through to the caller.
TOwned<TPmXMLTree> Parse(const std::string& xml, const String& encoding = String()) {
  TOwned<TPmXMLTree> t(New<TPmXMLTree>());
  TOwned<TBytesStream> s(New<TBytesStream>(TreeBytesOf(xml)));
  t->LoadFromStream(s.get(), encoding);
  return t;
}

// With the default argument the tree picks the encoding itself, namely the one DocumentEncoding
// reports.
TBytes Save(TPmXMLTree* t, const String& encoding = String()) {
  TOwned<TBytesStream> s(New<TBytesStream>());
  t->SaveToStream(s.get(), encoding);
  return s->Bytes();
}

// The names of the current element's children, in chain order, checked both ways.
std::string Children(TPmXMLTree* t) {
  std::string r;
  // A bookmark exposes the element pointer without moving the cursor, so callers can go on from
  // where they stood. The tree must not be empty, because the parent is used unchecked.
  TPmXMLTreeBookmark b = t->Bookmark();
  PPmXMLElement parent = b.Element;
  PPmXMLElement last = nullptr;
  for (PPmXMLElement e = parent->FirstChild; e; e = e->NextSibling) {
    EXPECT_EQ(e->Parent, parent);
    EXPECT_EQ(e->PrevSibling, last);
    // Names are joined without a separator, so "abc" means three children only because the tests
    // use one-letter names; "xitem" stands for x and item.
    r += U8(String(e->Name));
    last = e;
  }
  // Without children the loop never runs and last stays null, so this also requires a null
  // LastChild on a childless element.
  EXPECT_EQ(parent->LastChild, last);
  return r;
}

// r with the children a, b, c; the cursor on r.
TOwned<TPmXMLTree> Abc() {
  TOwned<TPmXMLTree> t(New<TPmXMLTree>());
  t->NewRootElement(u"r");
  // IncludeElement puts the cursor back on r after each addition; otherwise b would end up inside
  // a, and c inside b.
  for (const char16_t* n : {u"a", u"b", u"c"}) t->IncludeElement(n, String());
  return t;
}

// Opens n elements and closes none, so the parser has to report the depth before it reaches the
// end of the input, where it would complain of something else.
std::string Nested(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += "<a>";
  return s;
}

// The name is global state that a tree reads while it is constructed, so the guard must exist
// before New is called. The destructor goes back to the default, also when a check throws, and not
// to the name set before; guards therefore do not nest.
class ExpatNameGuard {
 public:
  explicit ExpatNameGuard(const String& name) { SetExpatLibraryName(name); }
  ~ExpatNameGuard() { SetExpatLibraryName(String()); }
};

}  // namespace

TEST(DynamicLibrary, FailuresNameTheLibraryTheEntryPointAndTheSystemText) {
  try {
    TOwned<TPmDynamicLibrary> lib(New<TPmDynamicLibrary>(u"libpm-no-such-library.so.7"));
    ADD_FAILURE() << "loaded";
  } catch (const EPmDynamicLibrary& e) {
    String prefix = u"Nepodařilo se otevřít sdílenou knihovnu \"libpm-no-such-library.so.7\":\r\n";
    // Only the fixed part is compared, because the text behind it comes from the system and
    // differs between machines.
    EXPECT_EQ(U8(e.Message().substr(0, prefix.size())), U8(prefix));
    EXPECT_GT(e.Message().size(), prefix.size());  // the loader's own explanation
  }

  TOwned<TPmDynamicLibrary> lib(New<TPmDynamicLibrary>(ExpatLibraryName()));
  EXPECT_EQ(U8(lib->Library()), "libexpatw.so.1");
  try {
    // A failed look-up raises instead of returning null, and it must not unload the library, which
    // is used again below.
    lib->GetProcedure(u"XML_NoSuchEntry");
    ADD_FAILURE() << "found";
  } catch (const EPmDynamicLibrary& e) {
    String prefix = u"Nepodařilo se nalézt proceduru \"XML_NoSuchEntry\" v knihovně \"libexpatw.so.1\":\r\n";
    EXPECT_EQ(U8(e.Message().substr(0, prefix.size())), U8(prefix));
    EXPECT_GT(e.Message().size(), prefix.size());
  }
  // The library stays loaded and usable.
  EXPECT_NE(lib->GetProcedure(u"XML_ParserCreate"), nullptr);
}

TEST(XMLTree, ConstructionFailsWhenExpatOrAnEntryPointIsMissing) {
  {
    ExpatNameGuard g(u"libpm-no-such-library.so.7");
    EXPECT_THROW(New<TPmXMLTree>(), EPmDynamicLibrary);
  }
  {
    // A library without expat's names: the first name of the binding is reported.
    ExpatNameGuard g(u"libz.so.1");
    // The library itself loads here, so the failure comes from binding the entry points and not
    // from opening the file.
    try {
      TOwned<TPmXMLTree> t(New<TPmXMLTree>());
      ADD_FAILURE() << "bound";
    } catch (const EPmDynamicLibrary& e) {
      String prefix = u"Nepodařilo se nalézt proceduru \"XML_ParserCreate\" v knihovně \"libz.so.1\":\r\n";
      EXPECT_EQ(U8(e.Message().substr(0, prefix.size())), U8(prefix));
    }
  }
  // Both guards are gone, so the default library is bound again and the failed attempts have left
  // nothing that blocks it. The buffer of 524288 bytes is 512 * 1024.
  TOwned<TPmXMLTree> t(New<TPmXMLTree>());
  EXPECT_TRUE(t->IsEmpty());
  EXPECT_EQ(U8(t->DocumentEncoding()), "UTF-16");
  EXPECT_EQ(t->ReadBufferSize(), 524288);
}

TEST(XMLTree, ParseKeepsLeadingTextOnlyAndMakesLineBreaksCrLf) {
  // The cursor is on the root after a load. The x precedes the first child and is kept as text,
  // while y follows b and is dropped.
  auto t = Parse("<a>x<b/>y</a>");
  EXPECT_TRUE(t->IsRootElement());
  EXPECT_EQ(U8(t->ElementText()), "x");
  EXPECT_EQ(Children(t.get()), "b");

  // The two blanks in a are its whole content and survive, unlike the blank run in r, which a
  // child follows. The CDATA z comes after the children and is lost like any later text. In b the
  // LF becomes CR LF and &#233; becomes one character.
  t = Parse("<r>\n  <a>  </a>\n  <b>l1\nl2&amp;&#233;</b><![CDATA[z]]></r>");
  EXPECT_EQ(U8(t->ElementText()), "");  // blank before the first child is dropped
  EXPECT_EQ(U8(t->GetChildElementText(u"a")), "  ");
  EXPECT_EQ(U8(t->GetChildElementText(u"b")), "l1\r\nl2&\xC3\xA9");

  // Written back with LF; the escaping covers all five delimiters.
  t = Parse("<r q=\"&lt;&amp;&quot;'&gt;\">1\n2 &lt;&gt;&apos;&quot;</r>");
  EXPECT_EQ(U8(t->GetAttribute(u"q")), "<&\"'>");
  // The apostrophe was written raw in the source but comes out as &apos;, so the output is
  // equivalent to the input and not identical to it.
  EXPECT_EQ(Utf8Bytes(Save(t.get(), u"UTF-8")),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<r q=\"&lt;&amp;&quot;&apos;&gt;\">1\n2 &lt;&gt;&apos;&quot;</r>");
  // A second trip shows that the escapes and the LF on disk turn back into the same strings in
  // memory.
  auto back = Parse(Utf8Bytes(Save(t.get(), u"UTF-8")));
  EXPECT_EQ(U8(back->GetAttribute(u"q")), "<&\"'>");
  EXPECT_EQ(U8(back->ElementText()), "1\r\n2 <>'\"");
}

TEST(XMLTree, DocumentEncodingFollowsTheDeclarationAndChoosesTheSave) {
  // windows-1250 is not one of expat's own: its bytes come through the platform's pages.
  auto t = Parse("<?xml version=\"1.0\" encoding=\"windows-1250\"?><r>\x9E\x6C\x75\x9D\x6F\x75\xE8\x6B\xFD</r>");
  EXPECT_EQ(U8(t->DocumentEncoding()), "windows-1250");
  EXPECT_EQ(U8(t->ElementText()), "žluťoučký");
  // No encoding is passed, so the declared one is used and the very bytes that were read come out
  // again.
  EXPECT_EQ(Utf8Bytes(Save(t.get())),
            "<?xml version=\"1.0\" encoding=\"windows-1250\"?>\n<r>\x9E\x6C\x75\x9D\x6F\x75\xE8\x6B\xFD</r>");

  // No declaration, no passed encoding: UTF-16 units without a byte-order mark.
  t = Parse("<r>\xC3\xA9</r>");
  EXPECT_EQ(U8(t->DocumentEncoding()), "UTF-16");
  TBytes b = Save(t.get());
  // The bytes are read as 16-bit units in the host's byte order, two bytes to a unit, so the saved
  // image has to be in that order.
  String decoded(reinterpret_cast<const char16_t*>(b.data()), b.size() / 2);
  EXPECT_EQ(U8(decoded), "<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n<r>\xC3\xA9</r>");
  // No encoding is passed here either, so the parser has to recognise UTF-16 from the bytes
  // themselves.
  auto back = Parse(Utf8Bytes(b));
  EXPECT_EQ(U8(back->ElementText()), "\xC3\xA9");

  // A passed encoding is kept unless the declaration names one.
  t = Parse("<r>\xE8</r>", u"windows-1250");
  EXPECT_EQ(U8(t->DocumentEncoding()), "windows-1250");
  EXPECT_EQ(U8(t->ElementText()), "č");

  // A character the page lacks survives as a character reference.
  t->SetElementText(u"č\u4E2D");
  // U+4E2D is 20013 in decimal. The other letter exists in the page and stays the single byte E8.
  EXPECT_EQ(Utf8Bytes(Save(t.get())), "<?xml version=\"1.0\" encoding=\"windows-1250\"?>\n<r>\xE8&#20013;</r>");
}

TEST(XMLTree, WritingRules) {
  TOwned<TPmXMLTree> t(New<TPmXMLTree>());
  // An empty tree is no error when saving: the declaration and its line break are still written.
  EXPECT_EQ(Utf8Bytes(Save(t.get(), u"UTF-8")), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");

  t->NewRootElement(u"r");
  t->AddAttribute(u"v", u"a&\"b");
  t->IncludeElement(u"c", u"t");
  t->IncludeElement(u"e", String());
  // Without indentation no blanks are added between elements. With neither text nor children, e is
  // written in the short form.
  EXPECT_EQ(Utf8Bytes(Save(t.get(), u"UTF-8")),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<r v=\"a&amp;&quot;b\"><c>t</c><e/></r>");
  // Indenting adds one tab per level and a final line break, but c keeps its text on its own line,
  // since blanks put around the text would become part of it.
  t->SetIndented(true);
  EXPECT_EQ(Utf8Bytes(Save(t.get(), u"UTF-8")),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<r v=\"a&amp;&quot;b\">\n\t<c>t</c>\n\t<e/>\n</r>\n");
  // The preview follows the indentation setting but leaves out the declaration.
  EXPECT_EQ(U8(t->GetPreviewString()), "<r v=\"a&amp;&quot;b\">\n\t<c>t</c>\n\t<e/>\n</r>\n");
  auto back = Parse(Utf8Bytes(Save(t.get(), u"UTF-8")));
  EXPECT_EQ(U8(back->GetAttribute(u"v")), "a&\"b");

  EXPECT_THROW(Save(t.get(), u"no-such-encoding"), Exception);
}

// What loads saves in every encoding to bytes that load back to the same tree.
TEST(XMLTree, WhatLoadsSavesAndLoadsBack) {
  // The tab and the line break in the attribute have to be character references, because a parser
  // turns raw ones into spaces. In c the reference gives a lone CR that must stay alone, while the
  // raw CR LF must stay a pair.
  auto t = Parse("<r a=\"t&#9;c&#13;&#10;l\" \xC3\xA9=\"\xE2\x82\xAC\"><c>x&#13;y\r\nz \xF0\x9F\x98\x80</c></r>");
  // Both code pages have the euro sign and the accented attribute name but not U+1F600, which
  // therefore has to go out as a reference there, and as a surrogate pair in UTF-16.
  for (const char16_t* encoding : {u"UTF-16", u"UTF-8", u"windows-1250", u"windows-1252"}) {
    SCOPED_TRACE(U8(encoding));
    TBytes image = Save(t.get(), encoding);
    TOwned<TPmXMLTree> back(New<TPmXMLTree>());
    TOwned<TBytesStream> s(New<TBytesStream>(image));
    // No encoding is given, so each image must carry enough in itself to be decoded.
    back->LoadFromStream(s.get());
    EXPECT_EQ(U8(back->GetAttribute(u"a")), "t\tc\r\nl");
    EXPECT_EQ(U8(back->GetAttribute(u"\u00E9")), "\u20AC");
    EXPECT_EQ(U8(back->GetChildElementText(u"c")), "x\ry\r\nz \U0001F600");
    // Comparing the bytes also catches differences that the three strings above would not show,
    // such as a changed order or escape.
    EXPECT_EQ(Save(back.get(), encoding), image);
  }
  // A name that the code page lacks has no written form.
  t->SetAttributeName(u"\u0159");
  ExpectError<EPmXMLTree>([&] { Save(t.get(), u"windows-1252"); },
                          u"Název \"\u0159\" nelze zapsat v kódování \"windows-1252\"");
}

TEST(XMLTree, BadInputRaisesTheParseError) {
  struct Case {
    // A string object and not a plain pointer, because the UTF-16 cases contain zero bytes. Their
    // lengths are given by hand, 10 units making 20 bytes; a wrong count would cut the document or
    // add to it.
    std::string xml;
    const char* message;
  } cases[] = {
      {"<a><b></a>", "Chyba XML parseru: mismatched tag"},
      {"", "Chyba XML parseru: no element found"},
      {"<?xml version=\"1.0\" encoding=\"x-no-such\"?><a/>", "Chyba XML parseru: unknown encoding"},
      {"<?xml version=\"1.0\" encoding=\"UTF-16LE\"?><a/>", "Chyba XML parseru: encoding specified in XML declaration is incorrect"},
      {"<a>&undefined;</a>", "Chyba XML parseru: undefined entity"},
      {Nested(1500),
       "Chyba XML parseru: elements nested too deeply"},
      // Names that expat takes from UTF-16 and Latin-1 but not from UTF-8.
      {std::string("<\0a\0 \0\xBA\0=\0'\0x\0'\0/\0>\0", 20), "Chyba XML parseru: not well-formed (invalid token)"},
      {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><\xB5/>", "Chyba XML parseru: not well-formed (invalid token)"},
      {std::string("<\0a\0>\0\0\xD9x\0<\0/\0a\0>\0", 18), "Chyba XML parseru: not well-formed (invalid token)"},
  };
  for (const auto& c : cases) {
    // Each case gets a new tree, so a load that failed halfway cannot influence the next one.
    TOwned<TPmXMLTree> t(New<TPmXMLTree>());
    TOwned<TBytesStream> s(New<TBytesStream>(TreeBytesOf(c.xml)));
    ExpectError<EPmXMLTree>([&] { t->LoadFromStream(s.get()); }, UTF8ToString(c.message));
  }
  // A small read buffer parses the same document in many steps.
  TOwned<TPmXMLTree> t(New<TPmXMLTree>());
  // Reads of three bytes split the markup, so that <root> arrives as "<ro" and "ot>", and the
  // parser has to carry its state across the steps.
  t->SetReadBufferSize(3);
  t->SetReadBufferSize(0);  // ignored
  EXPECT_EQ(t->ReadBufferSize(), 3);
  TOwned<TBytesStream> s(New<TBytesStream>(TreeBytesOf("<root><item n=\"1\">one</item><item n=\"2\">two</item></root>")));
  t->LoadFromStream(s.get());
  // Two children have this name and the first one in the chain is taken.
  EXPECT_EQ(U8(t->GetChildElementText(u"item")), "one");
  EXPECT_TRUE(t->GoToLastChildElement());
  // Moving to an element also puts the attribute cursor on its first attribute, so the value can
  // be read at once.
  EXPECT_EQ(U8(t->AttributeValue()), "2");
}

TEST(XMLTree, MovesKeepTheChainsConsistent) {
  auto t = Abc();
  // Names are matched without regard to case, so B finds b.
  EXPECT_TRUE(t->GoToChildElement(u"B"));
  // Forth means towards the beginning of the chain and Back towards its end: abc becomes bac here.
  EXPECT_TRUE(t->MoveElementForth());
  t->GoToParentElement();
  EXPECT_EQ(Children(t.get()), "bac");
  EXPECT_TRUE(t->GoToChildElement(u"b"));
  EXPECT_FALSE(t->MoveElementForth());  // first already
  EXPECT_TRUE(t->MoveElementBack());
  EXPECT_EQ(U8(t->ElementName()), "b");
  t->GoToParentElement();
  EXPECT_EQ(Children(t.get()), "abc");
  EXPECT_TRUE(t->MoveChildElementToEnd(u"a"));
  EXPECT_EQ(Children(t.get()), "bca");
  // Already last, so nothing moves and the result is false, as it is for a name that is not found.
  EXPECT_FALSE(t->MoveChildElementToEnd(u"a"));
  EXPECT_TRUE(t->MoveChildElementToBeginning(u"a"));
  EXPECT_EQ(Children(t.get()), "abc");
  EXPECT_TRUE(t->MoveChildElementBack(u"b"));
  EXPECT_EQ(Children(t.get()), "acb");
  EXPECT_TRUE(t->MoveChildElementForth(u"b"));
  EXPECT_EQ(Children(t.get()), "abc");
  EXPECT_FALSE(t->MoveChildElementForth(u"x"));
  EXPECT_FALSE(t->MoveElementToBeginning());  // the root cannot move

  // Creating in every position.
  t->GoToChildElement(u"c");
  // A New... call leaves the cursor on the element it made, which is why each one is followed by a
  // step to the parent.
  t->NewSiblingElement(u"d");
  t->GoToParentElement();
  t->NewChildElementBefore(u"a", u"0");
  t->GoToParentElement();
  t->NewChildElementBefore(u"nothing", u"z");
  t->GoToParentElement();
  t->NewChildElementBefore(u"c", u"x");
  t->GoToParentElement();
  // The chain grows from abcd to 0abcd, then to 0abcdz because a missing reference name means
  // appending, and last x goes in before c.
  EXPECT_EQ(Children(t.get()), "0abxcdz");
  EXPECT_TRUE(t->GoToLastChildElement());
  EXPECT_EQ(U8(t->ElementName()), "z");

  // Deleting.
  t->GoToRootElement();
  EXPECT_TRUE(t->DeleteFirstChild());
  EXPECT_TRUE(t->DeleteLastChild());
  EXPECT_TRUE(t->DeleteChildElement(u"X"));
  EXPECT_FALSE(t->DeleteChildElement(u"X"));
  EXPECT_EQ(Children(t.get()), "abcd");
  t->GoToChildElement(u"b");
  // Deleting neighbours leaves the cursor on b. Once c and a are gone, b is first and there is no
  // previous sibling left to delete.
  EXPECT_TRUE(t->DeleteNextSibling());
  EXPECT_TRUE(t->DeletePreviousSibling());
  EXPECT_FALSE(t->DeletePreviousSibling());
  // Deleting the current element moves the cursor to its parent; deleting the root leaves an empty
  // tree and a null element.
  t->DeleteElement();
  EXPECT_TRUE(t->IsRootElement());
  EXPECT_EQ(Children(t.get()), "d");
  t->DeleteElement();
  EXPECT_TRUE(t->IsEmpty());
  EXPECT_EQ(t->Bookmark().Element, nullptr);
}

TEST(XMLTree, NavigationAndPaths) {
  auto t = Abc();
  t->GoToChildElement(u"b");
  t->IncludeElement(u"g", String());
  t->GoToChildElement(u"g");
  EXPECT_EQ(U8(t->GetElementPath(u"/")), "/r/b/g");
  // g is two levels below the root, so three steps are too many, and a failed move leaves the
  // cursor in place. Zero steps succeed without moving.
  EXPECT_FALSE(t->GoToParentElement(3));
  EXPECT_EQ(U8(t->ElementName()), "g");
  EXPECT_TRUE(t->GoToParentElement(0));
  EXPECT_EQ(U8(t->ElementName()), "g");
  EXPECT_TRUE(t->GoToParentElement(2));
  EXPECT_TRUE(t->IsRootElement());

  // Empty parts between delimiters are skipped, so this is b and then g.
  EXPECT_TRUE(t->GoToElementPath(u"/b//g/", u"/"));
  EXPECT_EQ(U8(t->ElementName()), "g");
  EXPECT_FALSE(t->GoToElementPath(u"/r/b", u"/"));  // the path starts below the root
  EXPECT_EQ(U8(t->ElementName()), "g");
  // Found although the cursor is on g, so a path is followed from the root and not from the
  // current element.
  EXPECT_TRUE(t->GoToElementPath(u"c", u"/\\"));
  // The search covers all siblings and not just the later ones: a stands before c.
  EXPECT_TRUE(t->GoToSiblingElement(u"A"));
  EXPECT_EQ(U8(t->ElementName()), "a");
  EXPECT_TRUE(t->GoToNextSiblingElement());
  EXPECT_TRUE(t->GoToPreviousSiblingElement());
  EXPECT_FALSE(t->GoToPreviousSiblingElement());
  t->GoToRootElement();
  // Asking for a sibling of the root counts as misuse and raises, whereas a sibling that does not
  // exist gives false.
  EXPECT_THROW(t->GoToSiblingElement(u"a"), EAssertionFailed);

  // Missing steps are created at the end of their parent's chain, and the cursor ends on the last
  // one.
  t->GoToElementPathEnsureExists(u"x/y", u"/");
  EXPECT_EQ(U8(t->GetElementPath(u".")), ".r.x.y");
  t->GoToRootElement();
  EXPECT_EQ(Children(t.get()), "abcx");

  // Only ASCII letters are folded; an empty name matches only the empty name.
  t->IncludeElement(u"ä", String());
  t->IncludeElement(String(), u"empty");
  EXPECT_FALSE(t->GoToChildElement(u"Ä"));
  EXPECT_TRUE(t->GoToChildElement(String()));
  EXPECT_EQ(U8(t->ElementText()), "empty");
}

TEST(XMLTree, TextsAttributesAndBookmarks) {
  auto t = Abc();
  t->SetChildElementText(u"a", u"text");
  EXPECT_EQ(U8(t->GetChildElementText(u"A")), "text");
  ExpectError<EPmXMLTree>([&] { t->GetChildElementText(u"q"); }, u"Vnořený element \"q\" nebyl nalezen");
  ExpectError<EPmXMLTree>([&] { t->SetChildElementText(u"q", u"v"); }, u"Vnořený element \"q\" nebyl nalezen");
  EXPECT_EQ(U8(t->GetChildElementTextDef(u"q", u"def")), "def");

  t->AddAttribute(u"k", u"1");
  // AddAttribute does not look for an existing name, so k is there twice, and look-ups by name use
  // the first one.
  t->AddAttribute(u"k", u"2");
  t->AddAttribute(u"m", u"3");
  EXPECT_EQ(U8(t->GetAttribute(u"K")), "1");
  t->SetAttribute(u"k", u"one");
  t->SetAttribute(u"n", u"4");  // appended, the attribute cursor stays
  EXPECT_EQ(U8(t->AttributeName()), "m");
  EXPECT_TRUE(t->GoToFirstAttribute());
  EXPECT_EQ(U8(t->AttributeValue()), "one");
  EXPECT_TRUE(t->GoToNextAttribute());
  EXPECT_EQ(U8(t->AttributeValue()), "2");
  EXPECT_TRUE(t->DeleteAttribute());  // second of four: the cursor goes to the first
  EXPECT_EQ(U8(t->AttributeValue()), "one");
  EXPECT_TRUE(t->DeleteAttribute());  // the first: no current attribute
  EXPECT_FALSE(t->DeleteAttribute());
  EXPECT_EQ(U8(t->AttributeName()), "");
  // Of k, k, m and n both k are deleted by now, so m and n remain.
  EXPECT_TRUE(t->GoToLastAttribute());
  EXPECT_EQ(U8(t->AttributeName()), "n");
  EXPECT_TRUE(t->DeleteAttribute(u"N"));  // the cursor does not stay on it
  EXPECT_EQ(U8(t->AttributeName()), "m");
  EXPECT_FALSE(t->HasAttribute(u"n"));
  t->GoToChildElement(u"a");
  // The element a has no attributes, so there is no current one to rename.
  EXPECT_THROW(t->SetAttributeName(u"x"), EAssertionFailed);

  // IncludeElement returns to where it started, on that element's first attribute.
  t->GoToRootElement();
  t->GoToLastAttribute();
  t->IncludeElement(u"new", u"v");
  EXPECT_TRUE(t->IsRootElement());
  EXPECT_EQ(U8(t->AttributeName()), "m");

  // Bookmarks restore the attribute cursor exactly.
  t->PushBookmark();
  t->GoToChildElement(u"b");
  t->PopBookmark();
  EXPECT_TRUE(t->IsRootElement());
  EXPECT_EQ(U8(t->AttributeName()), "m");
  // The only bookmark was taken off by the call above, and popping from an empty stack raises.
  EXPECT_THROW(t->PopBookmark(), EAssertionFailed);

  EXPECT_THROW(t->NewRootElement(u"x"), EAssertionFailed);
  EXPECT_THROW(t->SetBookmark({}), EAssertionFailed);
}

// Loaded names are kept once per name; renaming or editing one element leaves the others,
// and strings that shrink, grow, empty and refill read back whole.
TEST(XMLTree, EditsAfterALoadTouchOnlyTheirElement) {
  // Both items share their element name, and id occurs on all three elements. If a rename changed
  // the shared name in place, the second item or the root would change with it.
  auto t = Parse("<r id=\"1\"><item id=\"2\">abc</item><item id=\"3\">def</item></r>");
  t->GoToFirstChildElement();
  t->SetElementName(u"x");
  t->SetAttributeName(u"k");
  // The order matters: empty, then longer than the loaded text, shorter, empty again and refilled,
  // so each value replaces one of another length.
  for (const char16_t* v : {u"", u"a much longer text than before", u"s", u"", u"again"}) {
    t->SetElementText(v);
    EXPECT_EQ(t->ElementText(), String(v));
  }
  t->GoToRootElement();
  EXPECT_EQ(Children(t.get()), "xitem");
  EXPECT_EQ(U8(t->AttributeName()), "id");
  EXPECT_EQ(Utf8Bytes(Save(t.get(), u"UTF-8")),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<r id=\"1\"><x k=\"2\">again</x><item id=\"3\">def</item></r>");
  t->GoToLastChildElement();
  t->DeleteElement();
  // The deletion left the cursor on r, so the new item becomes a child of the root and must be
  // found under the name of the deleted one.
  t->IncludeElement(u"item", u"new");
  EXPECT_EQ(U8(t->GetChildElementText(u"item")), "new");
}

TEST(XMLTree, ProgrammingErrorsNameTheirUnit) {
  // The cases share this tree and depend on their order: the first two need it empty, the third
  // creates the root and the fourth needs that root to exist.
  TOwned<TPmXMLTree> t(New<TPmXMLTree>());
  struct Case {
    std::function<void()> fn;
    const char* message;
  } cases[] = {
      {[&] { t->NewChildElement(u"a"); }, "No element exists"},
      {[&] { t->AddAttribute(u"a", u"b"); }, "No element exists"},
      {[&] {
         t->NewRootElement(u"r");
         t->NewSiblingElement(u"s");
       },
       "Cannot create sibling for root element"},
      {[&] { t->NewRootElement(u"r"); }, "Root element exists"},
  };
  for (const auto& c : cases) {
    try {
      c.fn();
      ADD_FAILURE() << c.message;
    } catch (const EAssertionFailed& e) {
      // rfind with position 0 tests for a prefix. The line number after it is left open, so edits
      // to the unit do not break the test.
      EXPECT_EQ(U8(e.Message()).rfind(std::string(c.message) + " (uXMLTree, line ", 0), 0u) << U8(e.Message());
    }
  }
}

TEST(XMLTree, ClonesShareTheElements) {
  auto t = Abc();
  t->GoToChildElement(u"b");
  // The clone starts at the same element but has its own cursor; only the elements are common to
  // both trees.
  TOwned<TPmXMLTree> c(t->Clone());
  EXPECT_EQ(U8(c->ElementName()), "b");
  c->SetElementText(u"shared");
  t->GoToRootElement();
  EXPECT_EQ(U8(t->GetChildElementText(u"b")), "shared");
  c->GoToRootElement();
  // The elements must outlive the tree that created them for as long as a clone still uses them.
  t.reset();
  EXPECT_EQ(Children(c.get()), "abc");
  c->Clear();
  EXPECT_TRUE(c->IsEmpty());
}

TEST(XMLTree, Files) {
  auto t = Abc();
  std::string path = ::testing::TempDir() + "pm_xmltree_test.xml";
  String name = UTF8ToString(path);
  t->SaveToFile(name, u"UTF-8");
  t->SaveToFile(name, u"UTF-8");  // an existing file is cut first
  TOwned<TPmXMLTree> back(New<TPmXMLTree>());
  back->LoadFromFile(name, String());
  EXPECT_EQ(Children(back.get()), "abc");
  std::remove(path.c_str());
  // The file was removed just before, so opening it has to fail.
  EXPECT_THROW(back->LoadFromFile(name, String()), EFOpenError);
}
