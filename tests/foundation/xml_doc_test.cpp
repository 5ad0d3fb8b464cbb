/*
 * Exercises the XML document layer end to end: building trees through IXMLDoc and IXMLElement;
 * writing them as compact strings, as indented UTF-8, UTF-16 or ANSI files and streams, and as SQL
 * and CPXML literals; and reading them back from files, strings and streams. Fixture tests work in
 * a temporary folder and reset the save-fault hook afterwards. Expected outputs are given byte for
 * byte, so they pin the layout: CR LF line ends, tab indentation, self-closing empty elements and
 * the escapes used in text and attributes. Failure tests check what is thrown and what the
 * document still holds afterwards.
 */
#include "foundation/xml_doc.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "foundation/xml_errors.h"

namespace {

QByteArray ReadAll(const QString& aPath) {
  QFile f(aPath);
  // A missing or unreadable file returns a marker text instead of empty bytes, so an absent file
  // never compares equal to an empty expectation.
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void WriteAll(const QString& aPath, const QByteArray& aBytes) {
  QFile f(aPath);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(aBytes);
}

// The rules document the cleaner and its dialog keep.
IXMLDoc KeywordsDoc() {
  // GetNode with true creates the child when it is absent, so Config and Keywords are made on the
  // fly under the default XmlDoc root.
  IXMLDoc doc = CreateXMLDoc();
  IXMLElement config = doc->GetDocumentElement()->GetNode(QStringLiteral("Config"), true);
  IXMLElement keywords = config->GetNode(QStringLiteral("Keywords"), true);
  keywords->AddChildNode(QStringLiteral("Keyword"))->SetText(QStringLiteral("a"));
  keywords->AddChildNode(QStringLiteral("Keyword"))->SetText(QStringLiteral("b"));
  return doc;
}

// These are the exact bytes SaveToFile writes for KeywordsDoc: a UTF-8 byte order mark, the
// declaration, then one element per line, indented with tabs and ended with CR LF.
const QByteArray kKeywordsFile =
    "\xEF\xBB\xBF"
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
    "<XmlDoc>\r\n"
    "\t<Config>\r\n"
    "\t\t<Keywords>\r\n"
    "\t\t\t<Keyword>a</Keyword>\r\n"
    "\t\t\t<Keyword>b</Keyword>\r\n"
    "\t\t</Keywords>\r\n"
    "\t</Config>\r\n"
    "</XmlDoc>\r\n";

class XmlDocFiles : public ::testing::Test {
 protected:
  void TearDown() override { TXmlDoc::SetSaveFaultHook(nullptr); }
  QString Path(const QString& aName) const { return FDir.filePath(aName); }
  QTemporaryDir FDir;
};

}  // namespace

TEST_F(XmlDocFiles, KeywordsGoldenFileAndXmllint) {
  IXMLDoc doc = KeywordsDoc();
  const QString file = Path(QStringLiteral("FilenameCleaningConfig.xml"));
  doc->SaveToFile(file, QString(), false);
  // After saving, no .tmp or .bak file is left beside the target, the modified flag is clear and
  // the document remembers the file name.
  EXPECT_EQ(ReadAll(file), kKeywordsFile);
  EXPECT_FALSE(QFile::exists(file + QStringLiteral(".tmp")));
  EXPECT_FALSE(QFile::exists(file + QStringLiteral(".bak")));
  EXPECT_FALSE(doc->GetModified());
  EXPECT_EQ(doc->GetFilename(), file);

  const QString xmllint = QStandardPaths::findExecutable(QStringLiteral("xmllint"));
  // This is an ASSERT, not a skip, so a machine without xmllint fails the test.
  ASSERT_FALSE(xmllint.isEmpty()) << "xmllint (libxml2-utils) is needed to check the written file";
  QProcess p;
  p.start(xmllint, {QStringLiteral("--noout"), file});
  ASSERT_TRUE(p.waitForFinished(10000));
  EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();

  // A boolean attribute only adds itself to the Config start tag.
  doc->GetDocumentElement()->GetNode(QStringLiteral("Config"), true)->SetAttributeBool(QStringLiteral("RemoveDots"),
                                                                                       true);
  doc->SaveToFile(file, QString(), false);
  QByteArray expected = kKeywordsFile;
  // Only the start tag changes; every other byte of the golden file stays the same.
  expected.replace("<Config>", "<Config RemoveDots=\"true\">");
  EXPECT_EQ(ReadAll(file), expected);
}

TEST(XmlDocWrite, CompactFormsAndLiterals) {
  IXMLDoc doc = KeywordsDoc();
  const QString compact =
      QStringLiteral("<XmlDoc><Config><Keywords><Keyword>a</Keyword><Keyword>b</Keyword></Keywords></Config></XmlDoc>");
  // The string forms carry no declaration, indentation or line ends.
  EXPECT_EQ(doc->GetAsString(), compact);
  EXPECT_EQ(doc->GetAsUTF8String(), compact);
  EXPECT_EQ(doc->GetAsAnsiString(), compact);
  doc->GetDocumentElement()->SetAttribute(QStringLiteral("q"), QStringLiteral("it's €→"));
  // In the ANSI form € is kept, but → becomes a question mark because the target encoding cannot
  // hold it.
  EXPECT_TRUE(doc->GetAsAnsiString().startsWith(QStringLiteral("<XmlDoc q=\"it's €?\">")));
  // The SQL literal is wrapped in N'...' and each single quote is doubled, while non-ASCII
  // characters are kept as they are.
  EXPECT_TRUE(doc->GetAsSQLUnicodeLiteral().startsWith(QStringLiteral("N'<XmlDoc q=\"it''s €→\">")));
  EXPECT_TRUE(doc->GetAsSQLUnicodeLiteral().endsWith(QStringLiteral("</XmlDoc>'")));

  const QString cp = doc->GetAsCPXML();
  EXPECT_TRUE(cp.startsWith(QStringLiteral("CPXML\r\n")));
  IXMLDoc back = CreateXMLDoc();
  // Loading the CPXML text rebuilds the same tree, compared here through the compact string.
  back->SetAsCPXML(cp);
  EXPECT_EQ(back->GetAsString(), doc->GetAsString());
}

TEST(XmlDocWrite, EscapesAndShapes) {
  IXMLDoc doc = CreateXMLDoc();
  IXMLElement root = doc->GetDocumentElement();
  root->AddChildNode(QStringLiteral("t"))->SetText(QStringLiteral("a & b < c > d \"q\"\tx\r\ny\rz"));
  root->AddChildNode(QStringLiteral("a"))->SetAttribute(QStringLiteral("v"), QStringLiteral("q\"t\tn\r\n'<&>"));
  root->AddChildNode(QStringLiteral("empty"));
  IXMLElement mixed = root->AddChildNode(QStringLiteral("mixed"));
  mixed->SetText(QStringLiteral(" lead"));
  mixed->AddChildNode(QStringLiteral("c"));
  // In text, &, < and > are escaped while quotes and tabs stay, and both CR LF and a lone CR
  // become LF. In attributes, the double quote, the tab and the line end become references, CR LF
  // collapses to a single &#xA;, and the single quote stays. An element with both text and
  // children keeps its text on the start-tag line and puts the children below it.
  EXPECT_EQ(doc->SaveToUTF8String(false),
            QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                           "<XmlDoc>\r\n"
                           "\t<t>a &amp; b &lt; c &gt; d \"q\"\tx\ny\nz</t>\r\n"
                           "\t<a v=\"q&quot;t&#9;n&#xA;'&lt;&amp;&gt;\"/>\r\n"
                           "\t<empty/>\r\n"
                           "\t<mixed> lead\r\n"
                           "\t\t<c/>\r\n"
                           "\t</mixed>\r\n"
                           "</XmlDoc>\r\n"));
}

TEST(XmlDocWrite, StrictRefusesWhatXmlCannotHold) {
  struct Case {
    const char* what;
    std::function<void(const IXMLDoc&)> make;
  } cases[] = {
      {"control char in text", [](const IXMLDoc& d) { d->GetDocumentElement()->SetText(QStringLiteral("a\x01")); }},
      {"control char in attribute",
       [](const IXMLDoc& d) { d->GetDocumentElement()->SetAttribute("a", QStringLiteral("\x0B")); }},
      {"bad attribute name", [](const IXMLDoc& d) { d->GetDocumentElement()->SetAttribute("1a", "v"); }},
      {"bad element name", [](const IXMLDoc& d) { d->GetDocumentElement()->AddChildNode("no good"); }},
      {"U+FFFF", [](const IXMLDoc& d) { d->GetDocumentElement()->SetText(QString(QChar(0xFFFF))); }},
      {"comment --",
       [](const IXMLDoc& d) {
         // A comment and a CDATA section can only be made by loading them; their text is then set
         // to the one sequence each of them cannot contain.
         d->SetAsString(QStringLiteral("<r><!--a- -b--></r>"));
         d->GetDocumentElement()->FirstChild()->SetText(QStringLiteral("a--b"));
       }},
      {"CDATA end",
       [](const IXMLDoc& d) {
         d->SetAsString(QStringLiteral("<r><![CDATA[x]]></r>"));
         d->GetDocumentElement()->FirstChild()->SetText(QStringLiteral("]]>"));
       }},
  };
  // Each case is refused while strict checking is on, which it is for a new document, and is
  // written once SetStrictXML(false) is called on the same document.
  for (const Case& c : cases) {
    IXMLDoc doc = CreateXMLDoc();
    c.make(doc);
    EXPECT_THROW(doc->GetAsString(), EXmlError) << c.what;
    doc->SetStrictXML(false);
    EXPECT_NO_THROW(doc->GetAsString()) << c.what;
  }
}

TEST(XmlDocWrite, EmptyDocumentWritesNothingToStreams) {
  IXMLDoc doc = CreateXMLDoc();
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  // A new document writes zero bytes to a stream and reports no encoding yet.
  doc->SaveToStream(buffer, false, QString(), true);
  EXPECT_TRUE(buffer.data().isEmpty());
  EXPECT_EQ(doc->GetAsString(), QString());
  EXPECT_EQ(doc->GetEncoding(), QString());
}

TEST_F(XmlDocFiles, EmptyDocumentFileAndOmittedDeclaration) {
  IXMLDoc doc = CreateXMLDoc();
  const QString file = Path(QStringLiteral("e.xml"));
  doc->SaveToFile(file);
  // Saved to a file, the same empty document still gets the mark and the declaration but no
  // element; once the declaration is omitted, the bare root element is written instead.
  EXPECT_EQ(ReadAll(file), QByteArray("\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"));
  doc->SetomitXMLDeclaration(true);
  doc->SaveToFile(file);
  EXPECT_EQ(ReadAll(file), QByteArray("\xEF\xBB\xBF<XmlDoc/>\r\n"));
}

TEST_F(XmlDocFiles, Utf16AfterStringAndRoundTrips) {
  IXMLDoc doc = KeywordsDoc();
  doc->GetDocumentElement()->SetAttribute(QStringLiteral("t"), QStringLiteral("漫画 été"));
  // Reading the document as a string makes UTF-16 its encoding, so the plain SaveToFile that
  // follows writes UTF-16 with the FF FE mark.
  doc->GetAsString();
  const QString file16 = Path(QStringLiteral("u16.xml"));
  doc->SaveToFile(file16);
  const QByteArray bytes16 = ReadAll(file16);
  ASSERT_TRUE(bytes16.startsWith("\xFF\xFE"));
  const QString expectedStart = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-16\"?>\r\n<XmlDoc t=\"漫画 été\">");
  // The bytes after the two-byte mark are read in place as QChar units, which relies on the file's
  // byte order matching the host's.
  EXPECT_EQ(QString(reinterpret_cast<const QChar*>(bytes16.constData() + 2), expectedStart.size()), expectedStart);
  EXPECT_EQ(doc->GetEncoding(), kXmlEncodingUTF16);

  // Load then save gives the same bytes, in either encoding.
  IXMLDoc again = CreateXMLDoc();
  again->LoadFromFile(file16);
  EXPECT_EQ(again->GetEncoding(), kXmlEncodingUTF16);
  const QString copy16 = Path(QStringLiteral("copy16.xml"));
  again->SaveToFile(copy16);
  // Loading keeps UTF-16 as the encoding, so saving again without naming one reproduces the file
  // byte for byte.
  EXPECT_EQ(ReadAll(copy16), bytes16);

  const QString file8 = Path(QStringLiteral("u8.xml"));
  again->SaveToFile(file8, kXmlEncodingUTF8);
  IXMLDoc third = CreateXMLDoc();
  third->LoadFromFile(file8);
  EXPECT_EQ(third->GetEncoding(), kXmlEncodingUTF8);
  const QString copy8 = Path(QStringLiteral("copy8.xml"));
  third->SaveToFile(copy8);
  EXPECT_EQ(ReadAll(copy8), ReadAll(file8));
  // Compare checks structure and attributes, so this shows the tree survives the trip from UTF-16
  // through UTF-8.
  EXPECT_TRUE(third->GetDocumentElement()->Compare(doc->GetDocumentElement()));
}

TEST_F(XmlDocFiles, AnsiEncodingUsesReferences) {
  IXMLDoc doc = CreateXMLDoc();
  doc->GetDocumentElement()->SetText(QStringLiteral("é€漫"));
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  doc->SaveToStream(buffer, false, kXmlEncodingAnsi, true);
  // The ANSI declaration names no encoding; é and € are written as single bytes, and 漫, which the
  // code page cannot hold, becomes a decimal character reference.
  EXPECT_EQ(buffer.data(), QByteArray("<?xml version=\"1.0\"?>\r\n<XmlDoc>\xE9\x80&#28459;</XmlDoc>\r\n"));
  EXPECT_EQ(doc->GetEncoding(), kXmlEncodingAnsi);
}

TEST_F(XmlDocFiles, LoadKeepsWhatTheLayerKeeps) {
  const QString file = Path(QStringLiteral("in.xml"));
  WriteAll(file,
           "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!-- dropped -->\n"
           "<Doc when=\"2019-03-24T10:53:01\">\n"
           "  <t>line1\nline2</t>\n"
           "  <m>first<x/>  <y/>second\n</m>\n"
           "  <!-- kept -->\n"
           "  <c><![CDATA[a<b]]></c>\n"
           "  <?pi some data?>\n"
           "  <e a='&lt;&amp;&#x41;'>&#233;&amp;</e>\n"
           "</Doc>\n"
           "<!-- after -->\n");
  IXMLDoc doc = CreateXMLDoc();
  doc->LoadFromFile(file);
  EXPECT_FALSE(doc->GetModified());
  IXMLElement root = doc->GetDocumentElement();
  // GetElement returns the node holding the declaration's attributes; its one child is the root,
  // because comments outside the root are dropped.
  EXPECT_EQ(doc->GetElement()->GetAttribute(QStringLiteral("version")), QStringLiteral("1.0"));
  EXPECT_EQ(doc->GetElement()->GetNbElements(), 1);  // comments outside the document element go
  EXPECT_EQ(root->GetAttribute(QStringLiteral("when")), QStringLiteral("2019-03-24T10:53:01"));
  EXPECT_GT(root->GetAttributeDate(QStringLiteral("when")), 43548.0);
  EXPECT_EQ(root->GetLine(), 3);
  EXPECT_EQ(root->SelectSingleNode(QStringLiteral("t"))->RawText(), QStringLiteral("line1\r\nline2"));
  // For mixed content only the text after the last child is kept, and an LF line end is stored as
  // CR LF.
  EXPECT_EQ(root->SelectSingleNode(QStringLiteral("m"))->RawText(), QStringLiteral("second\r\n"));
  EXPECT_EQ(root->SelectSingleNode(QStringLiteral("e"))->RawText(), QStringLiteral("é&"));
  EXPECT_EQ(root->SelectSingleNode(QStringLiteral("e"))->GetAttribute(QStringLiteral("a")), QStringLiteral("<&A"));
  EXPECT_EQ(root->RawText(), QString());  // white space between elements is not kept
  // Index 2 comes after t and m, so comments kept inside the root count as child elements.
  IXMLElement comment = root->GetElement(2);
  EXPECT_EQ(comment->TokenType(), rtComment);
  EXPECT_EQ(comment->GetTagName(), QStringLiteral("COMMENT"));
  EXPECT_EQ(root->SelectSingleNode(QStringLiteral("c"))->FirstChild()->TokenType(), rtCData);
  // The processing instruction is found by its target name, as if it were an element.
  EXPECT_EQ(root->SelectSingleNode(QStringLiteral("pi"))->TokenType(), rtProcessingInstruction);

  // The document's own layout comes back, not the file's.
  EXPECT_EQ(doc->SaveToUTF8String(false),
            QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                           "<Doc when=\"2019-03-24T10:53:01\">\r\n"
                           "\t<t>line1\nline2</t>\r\n"
                           "\t<m>second\n\r\n"
                           "\t\t<x/>\r\n"
                           "\t\t<y/>\r\n"
                           "\t</m>\r\n"
                           "\t<!-- kept -->\r\n"
                           "\t<c>\r\n"
                           "\t\t<![CDATA[a<b]]>\r\n"
                           "\t</c>\r\n"
                           "\t<?pi some data?>\r\n"
                           "\t<e a=\"&lt;&amp;A\">é&amp;</e>\r\n"
                           "</Doc>\r\n"));
}

TEST_F(XmlDocFiles, LoadFailures) {
  IXMLDoc doc = KeywordsDoc();
  const QString declOnly = Path(QStringLiteral("decl.xml"));
  WriteAll(declOnly, "<?xml version=\"1.0\"?>\r\n");
  try {
    // A file holding only a declaration is refused, and the document is left empty and unmodified.
    doc->LoadFromFile(declOnly);
    ADD_FAILURE();
  } catch (const EXmlError& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Invalid XML File !"));
  }
  EXPECT_TRUE(doc->GetIsEmpty());
  EXPECT_FALSE(doc->GetModified());

  doc = KeywordsDoc();
  // A missing file throws without touching the nodes, yet the file name is already set to that
  // path.
  EXPECT_THROW(doc->LoadFromFile(Path(QStringLiteral("missing.xml"))), EXmlError);
  EXPECT_FALSE(doc->GetIsEmpty());  // the previous nodes stay
  EXPECT_EQ(doc->GetFilename(), Path(QStringLiteral("missing.xml")));

  const QString empty = Path(QStringLiteral("empty.xml"));
  WriteAll(empty, "");
  try {
    // An empty file fails with a different message from the declaration-only file.
    doc->LoadFromFile(empty);
    ADD_FAILURE();
  } catch (const EXmlError& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Token not found, invalid XML file !"));
  }

  const QString broken = Path(QStringLiteral("broken.xml"));
  WriteAll(broken, "<a><b></a>");
  doc = KeywordsDoc();
  EXPECT_THROW(doc->LoadFromFile(broken), EXmlError);
  // A structural error partway through leaves the document empty.
  EXPECT_TRUE(doc->GetIsEmpty());

  // The string forms keep what was read before the fault.
  EXPECT_THROW(doc->SetAsString(QStringLiteral("<a><b/><c>")), EXmlError);
  // The unclosed string keeps a with both b and c. The duplicate attribute fails on c before c is
  // attached, leaving only b.
  EXPECT_EQ(doc->GetDocumentElement()->GetNbElements(), 2);
  EXPECT_THROW(doc->SetAsString(QStringLiteral("<a><b/><c x='1' x='2'/></a>")), EXmlError);
  EXPECT_EQ(doc->GetDocumentElement()->GetNbElements(), 1);
}

TEST(XmlDocLoad, StringsAndEncodings) {
  IXMLDoc doc = CreateXMLDoc();
  doc->SetAsString(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><r>漫</r>"));
  // The declaration inside the text is ignored: a document set from a string reports UTF-16, and
  // one set from a UTF-8 string reports UTF-8.
  EXPECT_EQ(doc->GetEncoding(), kXmlEncodingUTF16);
  EXPECT_EQ(doc->GetDocumentElement()->GetText(), QStringLiteral("漫"));
  doc->SetAsUTF8String(QStringLiteral("<r/>"));
  EXPECT_EQ(doc->GetEncoding(), kXmlEncodingUTF8);
  doc->SetAsString(QString());
  EXPECT_TRUE(doc->GetIsEmpty());
  // loadXML leaves the modified flag clear, while Assign marks the copy modified.
  doc->loadXML(QStringLiteral("<r a=\"1\"/>"));
  EXPECT_FALSE(doc->GetModified());
  IXMLDoc copy = CreateXMLDoc();
  copy->Assign(doc);
  EXPECT_TRUE(copy->GetModified());
  EXPECT_EQ(copy->GetAsString(), QStringLiteral("<r a=\"1\"/>"));

  // Namespaced documents keep their names and declarations as written.
  doc->SetAsString(QStringLiteral("<x:r xmlns:x=\"urn:a\" x:k=\"v\"/>"));
  EXPECT_EQ(doc->GetDocumentElement()->GetTagName(), QStringLiteral("x:r"));
  EXPECT_EQ(doc->GetAsString(), QStringLiteral("<x:r xmlns:x=\"urn:a\" x:k=\"v\"/>"));

  QBuffer stream;
  stream.setData("\xEF\xBB\xBF<r>\xC3\xA9</r>");
  stream.open(QIODevice::ReadOnly);
  // The mark at the start of the stream is consumed and does not become part of the text.
  doc->LoadFromStream(stream);
  EXPECT_EQ(doc->GetDocumentElement()->GetText(), QStringLiteral("é"));
}

TEST(XmlDocStructure, MoveClearAndNewDocumentElement) {
  IXMLDoc doc = KeywordsDoc();
  IXMLElement root = doc->GetDocumentElement();
  IXMLElement config = root->FirstChild();
  IXMLElement keywords = config->FirstChild();
  // Saving to a string clears the modified flag, so the check after MoveElement shows that the
  // move set it.
  doc->SaveToString(false);
  doc->MoveElement(keywords, root);
  EXPECT_TRUE(doc->GetModified());
  EXPECT_EQ(keywords->GetPath(), QStringLiteral("/XmlDoc/Keywords"));
  EXPECT_EQ(config->GetNbElements(), 0);
  EXPECT_THROW(doc->MoveElement(root, keywords), EXmlError);  // under its own child
  EXPECT_THROW(doc->MoveElement(keywords, keywords), EXmlError);
  IXMLDoc other = CreateXMLDoc();
  // A move into another document's tree is refused too.
  EXPECT_THROW(doc->MoveElement(keywords, other->GetDocumentElement()), EXmlError);

  IXMLElement fresh = doc->CreateNewDocumentElement(QStringLiteral("Fresh"));
  EXPECT_EQ(doc->GetDocumentElement(), fresh);
  // The old root is detached and has no parent once the new document element replaces it.
  EXPECT_EQ(root->GetParent(), nullptr);
  doc->SaveToString(false);
  doc->Clear();
  EXPECT_TRUE(doc->GetModified());
  EXPECT_TRUE(doc->GetIsEmpty());
  // The first Clear, on a document with content, sets modified; a second Clear on the already
  // empty document leaves the flag clear.
  doc->Clear();
  EXPECT_FALSE(doc->GetModified());
}

// The filename cleaner's rules file, as its dialog writes it and as a user
// might edit it by hand (LF line ends, no BOM, spaces, other names).
TEST_F(XmlDocFiles, CleanerRulesFileLoads) {
  const QString file = Path(QStringLiteral("FilenameCleaningConfig.xml"));
  {
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<XmlDoc>\n"
            "  <Config RemoveDots=\"false\" RemoveDashes=\"TRUE\" Value=\"1\">\n"
            "    <Keywords>\n"
            "      <Keyword>scan</Keyword>\n"
            "      <Keyword>  Team\xC3\xA9 \t</Keyword>\n"
            "      <Word>c2c</Word>\n"
            "    </Keywords>\n"
            "  </Config>\n"
            "</XmlDoc>\n");
  }
  IXMLDoc doc = CreateXMLDoc();
  doc->LoadFromFile(file);
  IXMLElement config = doc->GetDocumentElement()->SelectSingleNode(QStringLiteral("Config"));
  ASSERT_NE(config, nullptr);
  // The bool reader accepts false, TRUE and 1, and a missing attribute gives the default passed
  // in.
  EXPECT_FALSE(config->GetAttributeBool(QStringLiteral("RemoveDots"), true));
  EXPECT_TRUE(config->GetAttributeBool(QStringLiteral("RemoveDashes"), true));
  EXPECT_TRUE(config->GetAttributeBool(QStringLiteral("Value"), true));
  EXPECT_TRUE(config->GetAttributeBool(QStringLiteral("RemoveUnderscores"), true));  // missing: default
  IXMLElement keywords = config->SelectSingleNode(QStringLiteral("Keywords"));
  QStringList words;
  for (const IXMLElement& k : keywords->Children()) words << k->GetText();
  // Text is trimmed of spaces and tabs, and Children includes the Word element, so every child is
  // listed whatever its tag.
  EXPECT_EQ(words, (QStringList{"scan", QStringLiteral("Teamé"), "c2c"}));

  // Written back, it takes the layer's layout and reads the same.
  doc->SaveToFile(file, QString(), true);
  IXMLDoc again = CreateXMLDoc();
  again->LoadFromFile(file);
  EXPECT_TRUE(again->GetDocumentElement()->Compare(doc->GetDocumentElement()));
  // Even after a hand-edited load, the file is rewritten with the mark, the declaration, CR LF
  // line ends and tab indentation.
  EXPECT_TRUE(ReadAll(file).startsWith("\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<XmlDoc>\r\n\t<Config"));
}
