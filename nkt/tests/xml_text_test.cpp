// The XML text form: the writer's exact bytes, what the reader accepts and refuses, the repair of
// damaged tags and whole-document files.
#include "nkt/xml.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <win32/clock.h>
#include <win32/kernel.h>
#include <win32/paths.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace {

std::u16string u16(const CNKTString& s) { return s.Wide(); }

// Binary mode hands back the byte order mark and the CR LF pairs as stored. A file that cannot be
// opened gives an empty string, so a comparison with expected bytes fails instead of throwing.
std::string file_bytes(const WCHAR* windowsPath) {
  std::ifstream in(ovw_host_path(windowsPath), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// An existing file is replaced. The stream closes when the function returns, so the bytes are out
// before the test opens the file for reading.
void put_bytes(const WCHAR* windowsPath, const std::string& bytes) {
  std::ofstream out(ovw_host_path(windowsPath), std::ios::binary);
  out << bytes;
}

// The low byte goes first: 'A' (0x0041) becomes 41 00. No byte order mark is added; callers put FF
// FE in front themselves.
std::string utf16le_bytes(const std::u16string& text) {
  std::string out;
  for (char16_t c : text) {
    out += char(c & 0xFF);
    out += char(c >> 8);
  }
  return out;
}

// root > Item (Name "A&B" added before Size 3) and Note "hi"
void build_example(CNKT_XMLRootNode& root) {
  CNKT_XMLNode* item = root.AddChild(new CNKT_XMLNode(u"Item"));
  // Both properties are locals that end with this function, while the callers go on to use the
  // tree. The tests therefore rely on the node not pointing back at them.
  const CNKT_XMLProperty name(u"Name", CNKTVariant(u"A&B"));
  const CNKT_XMLProperty size(u"Size", CNKTVariant(3));
  item->AddProperty(&name);
  item->AddProperty(&size);
  CNKT_XMLNode* note = root.AddChild(new CNKT_XMLNode(u"Note"));
  // A property built from a value alone, without a name, is the default property: it is written as
  // the element's text, and text_of reads it back.
  const CNKT_XMLProperty text(CNKTVariant(u"hi"));
  note->AddProperty(&text);
}

// Size stands before Name although Name was added first, because the unsorted form writes the
// latest property first. The text is 67 characters long, the final CR LF included.
const std::u16string kExample =
    u"<xml>\r\n\t<Item Size=\"3\" Name=\"A&amp;B\"/>\r\n\t<Note>hi</Note>\r\n</xml>\r\n";

std::u16string text_of(CNKT_XMLNode* node) {
  CNKT_XMLProperty* def = node ? node->GetDefaultProperty() : nullptr;
  return def ? u16(def->GetValue().AsString()) : u"<none>";
}

class XmlFiles : public ::testing::Test {
 protected:
  // gtest builds a new fixture for each test, so the mode is set before the body of every TEST_F
  // here; the plain XmlText tests do not ask for it.
  void SetUp() override { ovw::clock_set_test_mode(true); }
};

}  // namespace

TEST(XmlText, WorkedExampleIsWrittenExactlyInEachForm) {
  CNKT_XMLRootNode root;
  build_example(root);
  EXPECT_EQ(u16(root.GetXml()), kExample);
  // The flags are, in order: indent, write an end tag even for an empty element, and sort the
  // attributes by name. Without arguments GetXml gives the indented, unsorted form.
  EXPECT_EQ(u16(root.GetXml(false, false, false)), u"<xml><Item Size=\"3\" Name=\"A&amp;B\"/><Note>hi</Note></xml>");
  EXPECT_EQ(u16(root.GetXml(false, false, true)), u"<xml><Item Name=\"A&amp;B\" Size=\"3\"/><Note>hi</Note></xml>");
  EXPECT_EQ(u16(root.GetXml(false, true, false)),
            u"<xml><Item Size=\"3\" Name=\"A&amp;B\"></Item><Note>hi</Note></xml>");

  // Measuring, and writing into a buffer too small for the whole.
  const int n = root.WriteElement(nullptr, 0, true, false, false);
  EXPECT_EQ(n, int(kExample.size()));
  WCHAR small[8];
  // The return value is still the full length, 67, so a caller can tell that the text was cut.
  // Eight places hold seven characters, "<xml>" and CR LF, and the terminating null that the next
  // line depends on.
  EXPECT_EQ(root.WriteElement(small, 8, true, false, false), n);
  EXPECT_EQ(std::u16string(small), kExample.substr(0, 7));

  // The pieces are the start and end tags, joined they are the same text.
  CNKTTextPieces pieces;
  root.WriteToArray(pieces, true, false, false);
  std::u16string joined;
  // The pieces are copied into the joined string before they are freed; their text is not to be
  // used after NKTFreeTextPieces.
  for (int i = 0; i < pieces.GetSize(); ++i) joined += pieces[i];
  NKTFreeTextPieces(pieces);
  EXPECT_EQ(joined, kExample);
}

TEST(XmlText, ReadingTheExampleBackGivesTheTreeWithAttributesReversed) {
  for (bool indented : {true, false}) {
    CNKT_XMLRootNode source;
    build_example(source);
    const CNKTString text = source.GetXml(indented, false, false);
    CNKT_XMLRootNode copy;
    // The read ends with the last tag, before the final line end.
    ASSERT_EQ(copy.ReadFromStream(text.Wide(), true, true), text.GetLength() - (indented ? 2 : 0));
    // The lower-case name finds the element written as Item: child lookup ignores case.
    CNKT_XMLNode* item = copy.GetChild(u"item");
    ASSERT_NE(item, nullptr);
    // A value that was read stays untyped and is converted when asked for, so the text "3" still
    // answers AsInteger with 3.
    EXPECT_TRUE(item->GetNamedProperty(u"Size")->GetValue().IsUntyped());
    EXPECT_EQ(item->GetNamedProperty(u"Size")->GetValue().AsInteger(), 3);
    EXPECT_EQ(u16(item->GetNamedProperty(u"Name")->GetValue().AsString()), u"A&B");
    EXPECT_EQ(text_of(copy.GetChild(u"Note")), u"hi");
    // The source wrote Size, then Name, and the reader added them in that order. Writing the
    // latest first turns them round again, so each unsorted round trip reverses the attributes.
    EXPECT_EQ(u16(copy.GetXml()), u"<xml>\r\n\t<Item Name=\"A&amp;B\" Size=\"3\"/>\r\n\t<Note>hi</Note>\r\n</xml>\r\n");
    // The hashes agree although the attribute order differs and the source holds a typed 3 where
    // the copy holds untyped text.
    EXPECT_EQ(source.Hash(), copy.Hash());
  }
}

TEST(XmlText, ReaderCasesTable) {
  // Text around a child element is joined and only its outer blanks are trimmed: " x " and " y "
  // give "x  y" with two blanks inside. Text after a comment is not kept. Entities are decoded
  // once, so "&amp;lt;" becomes "&lt;" and not "<".
  const struct {
    const WCHAR* text;
    const WCHAR* path;   // element whose text is checked ("" the root)
    const WCHAR* value;  // its text
  } cases[] = {
      {u"<?xml version=\"1.0\"?><!-- c --><a>t</a>", u"", u"t"},
      {u"<a></a>", u"", u""},
      {u"<a/>", u"", u""},
      {u"<a />", u"", u""},
      {u"<a> x <b/> y </a>", u"", u"x  y"},
      {u"<a>v</A>", u"", u"v"},
      {u"junk <a>v</a> after", u"", u"v"},
      {u"<a>x<!-- c -->y</a>", u"", u"x"},
      {u"<a>&lt;&amp;lt;&gt;</a>", u"", u"<&lt;>"},
      {u"<a><b><c>deep</c></b></a>", u"b/c", u"deep"},
      {u"<a q=\"1\" q=\"2\"/>", u"", u""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(CNKTString(c.text).Ansi()));
    CNKT_XMLRootNode root;
    ASSERT_GT(root.ReadFromStream(c.text, true, true), 0);
    CNKT_XMLNode* node = root.GetNodeAtPath(c.path, false);
    EXPECT_EQ(text_of(node), c.value);
  }
  // The end of the element is what the read tells; a later attribute of the same name wins.
  CNKT_XMLRootNode root;
  // The count includes the two leading blanks and the 16 characters of the tag, and stops before "
  // tail".
  EXPECT_EQ(root.ReadFromStream(u"  <a q=\"1\" q=\"2\"/> tail", false, false), 18);
  EXPECT_EQ(u16(root.GetNamedProperty(u"q")->GetValue().AsString()), u"2");
  EXPECT_EQ(root.PropertyCount(), 2);
  // An element without text keeps a typed empty default property.
  ASSERT_GT(root.ReadFromStream(u"<a></a>", false, true), 0);
  EXPECT_FALSE(root.GetDefaultProperty()->GetValue().IsUntyped());
}

TEST(XmlText, FailuresGiveTheirCodesAndLeaveNoReadInProgress) {
  // Code 2 means the text ended without a complete element, 3 that a tag, comment or declaration
  // was not closed, 1 that a tag is malformed, such as an attribute without a double-quoted value.
  // In the tab row the name becomes more than "a", so "</a>" does not close it. Code 0 stands for
  // no exception.
  const struct {
    const WCHAR* text;
    int code;
  } cases[] = {
      {u"no tag at all", 2},
      {u"<a>never closed", 2},
      {u"<a><b></b>", 2},
      {u"<?xml version=\"1.0\"", 3},
      {u"<!-- open comment", 3},
      {u"<a", 3},
      {u"<!-- c --><?xml version=\"1.0\"?><a/>", 1},  // a declaration after a comment is a tag
      {u"<a x='1'/>", 1},
      {u"<a x/>", 1},
      {u"<a\tx=\"1\">v</a>", 2},  // a tab swallows the attributes into the name
      {u"<a>x\ny<b/></a>", 0},
      {u"<a v=\"x\ny\"/>", 0},  // the reader itself takes line breaks
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(CNKTString(c.text).Ansi()));
    CNKT_XMLRootNode root;
    int code = 0;
    try {
      root.ReadElement(c.text, true, true);
    } catch (const CNKT_XMLException& e) {
      code = e.Code();
    }
    EXPECT_EQ(code, c.code);
    // The state is asked for without naming a node, so it outlives the root that failed. It has to
    // be clear both after the exception here and after the -1 return below, or the next read would
    // start with it set.
    EXPECT_FALSE(NKTXmlReadInProgress());
    // ReadElement throws on bad text, while ReadFromStream reports the same failure as -1.
    if (c.code != 0) EXPECT_EQ(root.ReadFromStream(c.text, true, true), -1);
    EXPECT_FALSE(NKTXmlReadInProgress());
  }
}

// Nesting is bounded: 256 levels read (and write back) whole; one more, or 16,000, fail with the
// reader's code for a malformed tag instead of running the stack out, and the next read is sound.
TEST(XmlText, DeepNestingIsBoundedAndFailsWithTheReadersCode) {
  // nested(2) gives "<e><e>x</e></e>", without blanks or line ends, so the compact output of
  // GetXml can be compared with it directly.
  auto nested = [](int levels) {
    std::u16string text;
    for (int i = 0; i < levels; ++i) text += u"<e>";
    text += u"x";
    for (int i = 0; i < levels; ++i) text += u"</e>";
    return text;
  };
  const struct {
    int levels;
    int code;
  } cases[] = {{256, 0}, {257, 1}, {16000, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.levels);
    const std::u16string text = nested(c.levels);
    for (bool repair : {false, true}) {
      CNKT_XMLRootNode root;
      int code = 0;
      try {
        root.ReadElement(text.c_str(), true, repair);
      } catch (const CNKT_XMLException& e) {
        code = e.Code();
      }
      EXPECT_EQ(code, c.code);
      EXPECT_FALSE(NKTXmlReadInProgress());
      if (code == 0) {
        // No "<xml>" surrounds the result: the root takes over the tag of the outermost element,
        // which makes the root itself the first of the 256 levels.
        EXPECT_EQ(std::u16string(root.GetXml(false, false, false).Wide()), text);
      } else {
        EXPECT_EQ(root.ReadFromStream(text.c_str(), true, repair), -1);
      }
    }
  }
  CNKT_XMLRootNode after;
  EXPECT_GT(after.ReadFromStream(nested(256).c_str(), false, false), 0);
}

TEST(XmlText, LineBreaksAreRefusedOnlyWhileACheckedReadRuns) {
  CNKT_XMLNode node(u"n");
  const CNKT_XMLProperty broken(u"v", CNKTVariant(u"a\r\nb"));
  // No read is running at this point, so the value with a line break is accepted.
  EXPECT_NE(node.AddProperty(&broken), nullptr);

  // The hook is called on the root being read, once for each finished node. It notes the tag and
  // tries to add a value with a line break; catching the exception here lets the read go on after
  // a refusal.
  struct Adder : CNKT_XMLRootNode {
    void OnNodeRead(CNKT_XMLNode* read) override {
      order += read->Tag().Wide();
      order += u",";
      const CNKT_XMLProperty p(u"w", CNKTVariant(u"x\ny"));
      try {
        read->AddProperty(&p);
      } catch (const CNKT_XMLException& e) {
        // One digit per refusal, which works for codes 0 to 9: code 9 adds the character '9'.
        codes += char16_t(u'0' + e.Code());
      }
    }
    std::u16string order, codes;
  };
  Adder checked;
  ASSERT_GT(checked.ReadFromStream(u"<r><a/><b><c/></b></r>", true, true), 0);
  // A node is reported when its end is reached, so children come before their parent: c before b,
  // and r last.
  EXPECT_EQ(checked.order, u"a,c,b,r,");
  EXPECT_EQ(checked.codes, u"999");  // the outermost is reported after its read
  Adder unchecked;
  ASSERT_GT(unchecked.ReadFromStream(u"<r/>", false, true), 0);
  EXPECT_EQ(unchecked.codes, u"");
}

TEST(XmlText, RepairedTagsReadBackWhatWasMeantOnce) {
  // A numeric reference is not decoded: "&#233;" stays as those six characters in the value,
  // whereas the named entities in the other rows are.
  const struct {
    const WCHAR* text;
    const WCHAR* value;
  } cases[] = {
      {u"<a v=\"&#233;\"/>", u"&#233;"},
      {u"<a v=\"R & D\"/>", u"R & D"},
      {u"<a v=\"R &amp; D &\"/>", u"R & D &"},  // the good entity beside a stray '&' is kept once
      {u"<a v=\"&lt;b&gt; & c\"/>", u"<b> & c"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(CNKTString(c.text).Ansi()));
    CNKT_XMLRootNode root;
    ASSERT_GT(root.ReadFromStream(c.text, false, true), 0);
    EXPECT_EQ(u16(root.GetNamedProperty(u"v")->GetValue().AsString()), c.value);
    // Written and read again, the value stays what it is.
    const CNKTString again = root.GetXml(false, false, false);
    CNKT_XMLRootNode second;
    ASSERT_GT(second.ReadFromStream(again.Wide(), false, true), 0);
    EXPECT_EQ(u16(second.GetNamedProperty(u"v")->GetValue().AsString()), c.value);
  }
  // Without repair the tag is taken as it stands.
  CNKT_XMLRootNode raw;
  ASSERT_GT(raw.ReadFromStream(u"<a v=\"R & D\"/>", false, false), 0);
  EXPECT_EQ(u16(raw.GetNamedProperty(u"v")->GetValue().AsString()), u"R & D");
  // Attributes that cannot be rebuilt are dropped, the rest kept.
  EXPECT_EQ(u16(CNKT_XMLNode::RepairTag(CNKTString(u"<a 1x=\"1\" y=\"&\" z=2>"))), u"<a y=\"&amp;\">");
}

TEST(XmlText, QuotesSurviveAndLineBreaksAreWrittenAsTheyAre) {
  CNKT_XMLRootNode root;
  const CNKT_XMLProperty quoted(u"q", CNKTVariant(u"say \"hi\""));
  const CNKT_XMLProperty broken(u"b", CNKTVariant(u"one\r\ntwo"));
  root.AddProperty(&quoted);
  root.AddProperty(&broken);
  const CNKTString text = root.GetXml(false, false, true);
  // b comes first although q was added first, which shows that the last flag sorts by name.
  EXPECT_EQ(u16(text), u"<xml b=\"one\r\ntwo\" q=\"say &quot;hi&quot;\"/>");
  CNKT_XMLRootNode copy;
  ASSERT_GT(copy.ReadFromStream(text.Wide(), false, true), 0);
  EXPECT_EQ(u16(copy.GetNamedProperty(u"q")->GetValue().AsString()), u"say \"hi\"");
}

TEST_F(XmlFiles, TheExampleFileIsByteExactInUtf16AndValidInUtf8) {
  CNKT_XMLRootNode root;
  build_example(root);
  // Here the second flag chooses UTF-8 over UTF-16; it is not the end tag flag that GetXml has in
  // the same place.
  ASSERT_TRUE(root.WriteToFile(u"C:\\example16.xml", true, false, false));
  EXPECT_EQ(file_bytes(u"C:\\example16.xml"), std::string("\xFF\xFE") + utf16le_bytes(kExample));

  ASSERT_TRUE(root.WriteToFile("C:\\example8.xml", true, true, false));
  const std::string utf8 = file_bytes(u"C:\\example8.xml");
  std::string expected = "\xEF\xBB\xBF";
  // Narrowing each character is a valid UTF-8 conversion only because the example is pure ASCII. A
  // character above 0x7F in kExample would need real encoding here.
  for (char16_t c : kExample) expected += char(c);
  EXPECT_EQ(utf8, expected);
  // The test needs xmllint on the path of the shell; without it the command returns non-zero and
  // the check fails. The single quotes keep a host path with blanks in one piece.
  const std::string command = "xmllint --noout '" + ovw_host_path(u"C:\\example8.xml") + "'";
  EXPECT_EQ(std::system(command.c_str()), 0);

  // The reader is not told the encoding, so both files must be recognised from their contents
  // alone, and both must give the tree that was written.
  for (const WCHAR* path : {u"C:\\example16.xml", u"C:\\example8.xml"}) {
    CNKT_XMLRootNode copy;
    copy.ReadFromFile(path, true, true);
    EXPECT_EQ(copy.Hash(), root.Hash());
    EXPECT_NE(copy.DocumentText(), nullptr);
    EXPECT_NE(copy.GetChild(u"Note")->SourcePosition(), nullptr);
  }
}

TEST_F(XmlFiles, FileFailuresRaiseTheirCodes) {
  // The markup is valid but has no byte order mark, which is refused with code 4, as is a file
  // holding nothing but the mark. The broken file passes the mark check and then fails with the
  // text reader's own code 2.
  put_bytes(u"C:\\nomark.xml", "<xml/>");
  put_bytes(u"C:\\empty.xml", "\xFF\xFE");
  put_bytes(u"C:\\broken.xml", "\xEF\xBB\xBF<xml><a>");
  const struct {
    const WCHAR* path;
    int code;
  } cases[] = {{u"C:\\missing.xml", 5}, {u"C:\\nomark.xml", 4}, {u"C:\\empty.xml", 4}, {u"C:\\broken.xml", 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(CNKTString(c.path).Ansi()));
    CNKT_XMLRootNode root;
    int code = 0;
    CNKTString message;
    try {
      root.ReadFromFile(c.path, true, true);
    } catch (const CNKT_XMLException& e) {
      code = e.Code();
      message = e.Message();
    }
    EXPECT_EQ(code, c.code);
    EXPECT_FALSE(NKTXmlReadInProgress());
    // After a failed read the root has no document text, in contrast to the successful reads
    // above, where it is present.
    EXPECT_EQ(root.DocumentText(), nullptr);
    if (c.code == 5) EXPECT_EQ(u16(message), u"Type: File Not Found, Context: The file was not found");
  }
  CNKT_XMLRootNode root;
  // A file that cannot be created is reported by the return value, not by an exception as in
  // reading.
  EXPECT_FALSE(root.WriteToFile(u"C:\\no\\such\\folder\\x.xml", true, false, false));
}

TEST_F(XmlFiles, ALargeDocumentIsWrittenExactlyAsItsTextAndReadsBackWithOrWithoutRepair) {
  // Large enough that the file is written in many blocks.
  CNKT_XMLRootNode root;
  for (int s = 0; s < 50; ++s) {
    CNKT_XMLNode* section = root.AddChild(new CNKT_XMLNode(u"Section"));
    const CNKT_XMLProperty index(u"Index", CNKTVariant(-s));
    section->AddProperty(&index);
    for (int i = 0; i < 100; ++i) {
      CNKT_XMLNode* item = section->AddChild(new CNKT_XMLNode(u"Item"));
      // The name holds '&', quotes and angle brackets, and the index below zero and sizes up to
      // 99000297 vary the numbers, so escaping is exercised across the block boundaries too.
      const CNKT_XMLProperty name(u"Name", CNKTVariant(u"Brick & 'mortar' <b>"));
      const CNKT_XMLProperty size(u"Size", CNKTVariant(i * 1000003));
      item->AddProperty(&name);
      item->AddProperty(&size);
      const CNKT_XMLProperty text(CNKTVariant(u"0.25,0.5 & \"more\""));
      item->AddProperty(&text);
    }
  }
  const std::u16string text = u16(root.GetXml(true, false, false));
  // Guards the purpose of the test: if the 5000 items were made smaller, the file might no longer
  // span many blocks.
  ASSERT_GT(text.size(), size_t(500000));
  ASSERT_TRUE(root.WriteToFile(u"C:\\large16.xml", true, false, false));
  EXPECT_EQ(file_bytes(u"C:\\large16.xml"), std::string("\xFF\xFE") + utf16le_bytes(text));
  ASSERT_TRUE(root.WriteToFile(u"C:\\large8.xml", true, true, false));
  // Copying the characters one to one is correct because the document holds only ASCII.
  EXPECT_EQ(file_bytes(u"C:\\large8.xml"), std::string("\xEF\xBB\xBF") + std::string(text.begin(), text.end()));

  CNKTTextPieces pieces;
  root.WriteToArray(pieces, true, false, false);
  std::u16string joined;
  for (int i = 0; i < pieces.GetSize(); ++i) joined += pieces[i];
  NKTFreeTextPieces(pieces);
  EXPECT_EQ(joined, text);

  // The text is already well escaped, so repair must change nothing: both passes expect the same
  // count and hash.
  for (bool repair : {false, true}) {
    CNKT_XMLRootNode copy;
    EXPECT_EQ(copy.ReadFromStream(text.c_str(), false, repair), int(text.size()) - 2);  // all but the last CR LF
    EXPECT_EQ(copy.Hash(), root.Hash());
    // The path fits many elements, but the items share one text, so the result does not depend on
    // which of them is returned.
    EXPECT_EQ(text_of(copy.GetNodeAtPath(u"Section/Item", false)), u"0.25,0.5 & \"more\"");
  }
}
