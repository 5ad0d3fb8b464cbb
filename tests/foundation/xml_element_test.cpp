/*
 * Tests TXMLElement on small trees made from a fresh document. It covers attribute storage with
 * transparent compression of long values; typed readers and writers for bool, int, date, float,
 * hex and Base64; text handling; the modified flag and change events; paths and sibling
 * navigation; name checks; copying and comparing subtrees; and lookups that create missing nodes.
 * Nodes are shared pointers, so a node removed from its parent, or one that outlives its document,
 * stays usable but loses its parent and owner.
 */
#include "foundation/xml_element.h"

#include <cmath>

#include <gtest/gtest.h>

#include "foundation/xml_doc.h"
#include "foundation/xml_errors.h"

namespace {

// Each Tree starts with a new document and its default XmlDoc root.
struct Tree {
  IXMLDoc doc = CreateXMLDoc();
  IXMLElement root = doc->GetDocumentElement();
};

QString Repeat(const QString& s, int n) { return s.repeated(n); }

}  // namespace

TEST(XmlElementAttributes, LongValuesCompressInvisibly) {
  Tree t;
  const QString v99 = Repeat(QStringLiteral("a"), 99);
  const QString v100 = Repeat(QStringLiteral("ab"), 50);
  QString noisy;  // 120 characters that zlib cannot shrink below 120 bytes
  for (int i = 0; i < 120; ++i) noisy.append(QChar(char16_t(0x4E00 + (i * 7919) % 5000)));
  t.root->SetAttribute(QStringLiteral("p"), v99);
  t.root->SetAttribute(QStringLiteral("c"), v100);
  t.root->SetAttribute(QStringLiteral("n"), noisy);
  EXPECT_FALSE(t.root->IsAttributeCompressed(QStringLiteral("p")));
  // The limit sits at 100 characters: 99 stays plain and 100 is compressed, while the noisy value
  // stays plain because compressing it would not make it smaller.
  EXPECT_TRUE(t.root->IsAttributeCompressed(QStringLiteral("c")));
  EXPECT_FALSE(t.root->IsAttributeCompressed(QStringLiteral("n")));
  EXPECT_EQ(t.root->GetAttribute(QStringLiteral("p")), v99);
  EXPECT_EQ(t.root->GetAttributeStr(QStringLiteral("c")), v100);
  EXPECT_EQ(t.root->GetAttribute(QStringLiteral("n")), noisy);
  // GetAttribs joins name=value pairs with spaces; the 100-character c is shown whole, while the
  // 120-character n is cut to ten characters followed by its size.
  EXPECT_EQ(t.root->GetAttribs(), QStringLiteral("p=") + v99 + QStringLiteral(" c=") + v100 +
                                      QStringLiteral(" n=") + noisy.left(10) + QStringLiteral("... (120 b)"));
  // Compression never shows in the written XML, which holds the plain value.
  EXPECT_TRUE(t.doc->GetAsString().contains(QStringLiteral("c=\"") + v100 + QLatin1Char('"')));

  // A short value replaces the compressed one; removal clears the mark.
  t.root->SetAttribute(QStringLiteral("c"), QStringLiteral("short"));
  EXPECT_FALSE(t.root->IsAttributeCompressed(QStringLiteral("c")));
  EXPECT_EQ(t.root->GetAttribute(QStringLiteral("c")), QStringLiteral("short"));
  t.root->SetAttribute(QStringLiteral("c"), v100);
  t.root->RemoveAttribute(QStringLiteral("c"));
  EXPECT_FALSE(t.root->IsAttributeCompressed(QStringLiteral("c")));
  t.root->SetAttribute(QStringLiteral("c"), QStringLiteral("again"));
  EXPECT_EQ(t.root->GetAttribute(QStringLiteral("c")), QStringLiteral("again"));
  // Removing c and setting it again puts it after n in key order.
  EXPECT_EQ(t.root->GetAttributesKeys(), (QStringList{"p", "n", "c"}));
}

TEST(XmlElementAttributes, EmptyNameAndModifiedFlag) {
  Tree t;
  t.doc->SaveToString(false);  // clears Modified
  t.root->SetAttribute(QString(), QStringLiteral("x"));
  // An empty attribute name is ignored: nothing is stored and the flag stays clear.
  EXPECT_FALSE(t.doc->GetModified());
  EXPECT_EQ(t.root->GetNbAttributes(), 0);
  t.root->SetAttribute(QStringLiteral("a"), QStringLiteral("x"));
  EXPECT_TRUE(t.doc->GetModified());
  t.doc->SaveToString(false);
  t.root->RemoveAttribute(QStringLiteral("missing"));
  // Removing an attribute that does not exist changes nothing, not even the flag.
  EXPECT_FALSE(t.doc->GetModified());
  // Typed text setters and AddText write directly and leave the flag alone.
  t.root->SetTextInt(4);
  t.root->AddText(QStringLiteral("zz"));
  t.root->SetLine(9);
  EXPECT_FALSE(t.doc->GetModified());
  t.root->SetText(QStringLiteral("y"));
  EXPECT_TRUE(t.doc->GetModified());
}

TEST(XmlElementAttributes, TypedBoolIntDate) {
  Tree t;
  auto& e = *t.root;
  EXPECT_TRUE(e.GetAttributeBool(QStringLiteral("b"), true));
  const std::pair<const char*, bool> bools[] = {{"TRUE", true}, {"1", true}, {"true", true},
                                                {"yes", false}, {"0", false}, {"False", false}};
  for (auto [text, expected] : bools) {
    e.SetAttribute(QStringLiteral("b"), QString::fromLatin1(text));
    // Only true in any case and 1 read as true; yes reads as false, like 0 and False. Passing the
    // opposite default shows the result does not come from the default.
    EXPECT_EQ(e.GetAttributeBool(QStringLiteral("b"), !expected), expected) << text;
  }
  e.SetAttribute(QStringLiteral("b"), QString());
  EXPECT_FALSE(e.GetAttributeBool(QStringLiteral("b"), false));
  e.SetAttributeBool(QStringLiteral("b"), true);
  EXPECT_EQ(e.GetAttribute(QStringLiteral("b")), QStringLiteral("true"));

  EXPECT_EQ(e.GetAttributeInt(QStringLiteral("i"), 5), 5);
  // Trailing letters, a value above the 32-bit range and an empty string all give the default.
  // Both $ and 0x mark hex, so $1F and 0x1f are 31, and the 32-bit minimum -2147483648 is
  // accepted.
  const std::pair<const char*, int64_t> ints[] = {{"12abc", 5}, {"-7", -7}, {"$1F", 31}, {"0x1f", 31},
                                                  {"2147483648", 5}, {"-2147483648", -2147483648ll}, {"", 5}};
  for (auto [text, expected] : ints) {
    e.SetAttribute(QStringLiteral("i"), QString::fromLatin1(text));
    EXPECT_EQ(e.GetAttributeInt(QStringLiteral("i"), 5), expected) << text;
  }
  e.SetAttributeInt(QStringLiteral("i"), -120);
  EXPECT_EQ(e.GetAttribute(QStringLiteral("i")), QStringLiteral("-120"));

  e.SetAttribute(QStringLiteral("d"), QStringLiteral("2019-03-24"));
  // An attribute date without a time part does not parse and reads 0, just as a missing attribute
  // does; the text date reader further down does accept it.
  EXPECT_EQ(e.GetAttributeDate(QStringLiteral("d")), 0.0);
  EXPECT_EQ(e.GetAttributeDate(QStringLiteral("missing")), 0.0);
  e.SetAttribute(QStringLiteral("d"), QStringLiteral("2019-03-24T10:53:01"));
  const double day = 43548;  // 2019-03-24 counted from 1899-12-30
  // 10:53:01 is 39181 seconds, about 0.4535 of a day, added to the day count.
  EXPECT_NEAR(e.GetAttributeDate(QStringLiteral("d")), day + (10 * 3600 + 53 * 60 + 1) / 86400.0, 1e-9);
  e.SetAttribute(QStringLiteral("d"), QStringLiteral("2019-13-24T10:53:01"));
  // Month 13 throws a conversion error instead of returning 0.
  EXPECT_THROW(e.GetAttributeDate(QStringLiteral("d")), EXmlConvertError);
  e.SetAttributeDate(QStringLiteral("d"), day + 0.25 + 250.0 / 86'400'000);
  // A quarter day is 06:00, and 250 / 86,400,000 of a day is 250 ms, written with millisecond
  // precision.
  EXPECT_EQ(e.GetAttribute(QStringLiteral("d")), QStringLiteral("2019-03-24T06:00:00.250"));
  e.SetAttributeDate(QStringLiteral("d"), 0);
  EXPECT_EQ(e.GetAttribute(QStringLiteral("d")), QStringLiteral("1899-12-30T00:00:00.000"));
  e.SetAttributeDate(QStringLiteral("d"), -1.25);  // the day before, 06:00
  EXPECT_EQ(e.GetAttribute(QStringLiteral("d")), QStringLiteral("1899-12-29T06:00:00.000"));
  EXPECT_DOUBLE_EQ(e.GetAttributeDate(QStringLiteral("d")), -1.25);
  // Values outside the date range, and NaN, throw instead of writing text.
  EXPECT_THROW(e.SetAttributeDate(QStringLiteral("d"), 1e300), EXmlConvertError);
  EXPECT_THROW(e.SetAttributeDate(QStringLiteral("d"), std::nan("")), EXmlConvertError);
}

TEST(XmlElementAttributes, TypedFloatHexBase64) {
  Tree t;
  auto& e = *t.root;
  // Values from 1e15 up, and below 1e-4, use E notation with no plus sign or padding; others are
  // written plainly, so the fifteen-digit 123456789012345 still prints in full. 0.1 + 0.2 prints
  // as 0.3, so the value read back may differ in its last bits, which the 1e-14 relative tolerance
  // allows.
  const std::pair<double, const char*> floats[] = {{1e20, "1E20"}, {0.5, "0.5"},     {2, "2"},
                                                   {0.0001, "0.0001"}, {1e-5, "1E-5"}, {0, "0"},
                                                   {-1.5e-7, "-1.5E-7"}, {123456789012345.0, "123456789012345"},
                                                   {1e15, "1E15"}, {0.1 + 0.2, "0.3"}};
  for (auto [value, text] : floats) {
    e.SetAttributeFloat(QStringLiteral("f"), value);
    EXPECT_EQ(e.GetAttribute(QStringLiteral("f")), QString::fromLatin1(text)) << value;
    EXPECT_NEAR(e.GetAttributeFloat(QStringLiteral("f")), value, std::fabs(value) * 1e-14);
  }
  e.SetAttribute(QStringLiteral("f"), QString());
  // Empty text and a comma as decimal separator both throw; the float attribute reader has no
  // default to fall back on.
  EXPECT_THROW(e.GetAttributeFloat(QStringLiteral("f")), EXmlConvertError);
  e.SetAttribute(QStringLiteral("f"), QStringLiteral("1,5"));
  EXPECT_THROW(e.GetAttributeFloat(QStringLiteral("f")), EXmlConvertError);

  e.SetAttributeHex(QStringLiteral("h"), QByteArray("\x0A\xFF"));
  // Hex is written in upper case, two digits per byte.
  EXPECT_EQ(e.GetAttribute(QStringLiteral("h")), QStringLiteral("0AFF"));
  QByteArray bytes;
  e.SetAttribute(QStringLiteral("h"), QStringLiteral("0AzzFF"));
  e.GetAttributeHex(QStringLiteral("h"), bytes);
  // Six characters give three bytes; from the bad pair zz onward every byte is zero, the FF
  // included.
  EXPECT_EQ(bytes, QByteArray("\x0A\x00\x00", 3));

  QByteArray blob;
  for (int i = 0; i < 200; ++i) blob.append(char(i));
  // 200 bytes make 67 groups of four, 268 characters in all: three full lines of 76 and a last
  // line of 40.
  e.SetAttributeBase64(QStringLiteral("b"), blob);
  const QString stored = e.GetAttribute(QStringLiteral("b"));
  const QStringList lines = stored.split(QStringLiteral("\r\n"));
  ASSERT_EQ(lines.size(), 4);  // 268 characters in lines of 76
  EXPECT_EQ(lines[0].size(), 76);
  EXPECT_EQ(lines[3].size(), 268 - 3 * 76);
  e.GetAttributeBase64(QStringLiteral("b"), bytes);
  EXPECT_EQ(bytes, blob);
  e.SetTextBase64(blob);
  // The text form of Base64 round-trips the same bytes.
  EXPECT_EQ(e.GetTextBase64(), blob);
}

TEST(XmlElementText, TypedText) {
  Tree t;
  auto& e = *t.root;
  e.SetText(QStringLiteral("  padded \r\n"));
  // GetText trims the spaces and the trailing CR LF.
  EXPECT_EQ(e.GetText(), QStringLiteral("padded"));
  e.SetTextBool(true);
  EXPECT_TRUE(e.GetTextBool());
  e.SetText(QStringLiteral("TRUE"));
  // Unlike the attribute reader, the text bool reader does not accept TRUE in upper case.
  EXPECT_FALSE(e.GetTextBool());
  e.SetTextInt(-42);
  EXPECT_EQ(e.GetTextInt(), -42);
  e.SetText(QStringLiteral(" 42"));
  // A leading space makes the text int reader throw.
  EXPECT_THROW(e.GetTextInt(), EXmlConvertError);
  e.SetText(QString());
  // Empty text reads as 0.0, whereas the float attribute reader throws on an empty value.
  EXPECT_EQ(e.GetTextFloat(), 0.0);
  e.SetTextFloat(0.5);
  EXPECT_EQ(e.GetTextFloat(), 0.5);
  e.SetText(QStringLiteral("2019-03-24"));
  // Here a date without a time part parses to the day count, unlike the attribute reader.
  EXPECT_EQ(e.GetTextDate(), 43548.0);
  e.SetText(QStringLiteral("hello"));
  EXPECT_THROW(e.GetTextDate(), EXmlConvertError);
  e.SetTextDate(43548.5);
  // 43548.5 is noon of that day, and SetTextDate writes milliseconds.
  EXPECT_EQ(e.RawText(), QStringLiteral("2019-03-24T12:00:00.000"));
  // AddText: blank pieces change nothing, CR CR LF becomes CR LF.
  e.AddText(QStringLiteral("a\r\r\nb"));
  e.AddText(QStringLiteral(" \r\n\t"));
  // The result holds only the added piece, not the date text that was set before it.
  EXPECT_EQ(e.RawText(), QStringLiteral("a\r\nb"));
}

TEST(XmlElementTree, ShortValueSizes) {
  Tree t;
  const std::pair<int, const char*> sizes[] = {
      {150, "(150 b)"}, {102400, "(102400 b)"}, {204800, "(200 kb)"}};
  for (auto [n, suffix] : sizes) {
    QString v = QStringLiteral("abcdefghij") + QString(n - 10, QLatin1Char('k'));
    t.root->SetAttribute(QStringLiteral("v"), v);
    EXPECT_EQ(t.root->GetShortAttributeValue(QStringLiteral("v")),
              QStringLiteral("abcdefghij... ") + QString::fromLatin1(suffix));
  }
  // Sizes above 10,240,000 characters (formatted directly: storing 20 MB
  // through the attribute map would only time zlib).
  EXPECT_EQ(XmlShortValue(QStringLiteral("abcdefghij") + QString(20971510, QLatin1Char('k'))),
            QStringLiteral("abcdefghij... (20 mb)"));
  // 10,240,001 / 1,048,576 is about 9.77 and is shown as 9, so the size is truncated; the
  // 20,971,520 characters above give exactly 20 mb.
  EXPECT_EQ(XmlShortValue(QString(10240001, QLatin1Char('k'))), QStringLiteral("kkkkkkkkkk... (9 mb)"));
}

TEST(XmlElementTree, PathsLevelsSiblings) {
  Tree t;
  t.root->SetTagName(QStringLiteral("A"));
  IXMLElement b = t.root->AddChildNode(QStringLiteral("B"));
  IXMLElement c = b->AddChildNode(QStringLiteral("C"));
  IXMLElement c2 = b->AddChildNode(QStringLiteral("C2"));
  EXPECT_EQ(c->GetPath(), QStringLiteral("/A/B/C"));
  // GetLevel counts the document element as 1 and the node above it, returned by the document's
  // GetElement, as 0.
  EXPECT_EQ(c->GetLevel(), 3);
  EXPECT_EQ(t.doc->GetElement()->GetLevel(), 0);
  EXPECT_EQ(c->NextSibling(), c2);
  EXPECT_EQ(c2->NextSibling(), nullptr);
  EXPECT_EQ(c->FirstChild(), nullptr);
  EXPECT_EQ(t.doc->GetElement()->NextSibling(), nullptr);
  EXPECT_EQ(c->GetParent(), b);
  EXPECT_EQ(b->GetElement(1), c2);
  // Index 2 is one past the two children and -1 is before them; both throw a list error.
  EXPECT_THROW(b->GetElement(2), EXmlListError);
  EXPECT_THROW(b->GetElement(-1), EXmlListError);
  EXPECT_EQ(b->SelectNodes(QStringLiteral("C")).size(), 1);
  EXPECT_EQ(b->GetNode(QStringLiteral("X"), false), nullptr);
  EXPECT_EQ(b->GetNbElements(), 2);
}

TEST(XmlElementTree, NameCheck) {
  Tree t;
  for (const char* bad : {"1abc", "a b", "", "-x", "a>b"}) {
    try {
      t.root->SetTagName(QString::fromLatin1(bad));
      ADD_FAILURE() << bad;
    } catch (const EXmlError& e) {
      // Each refusal names the rejected text in its message, and the old name stays in place.
      EXPECT_EQ(e.Message(), QStringLiteral("Invalid TAG Name : \"%1\" !").arg(QString::fromLatin1(bad)));
    }
  }
  EXPECT_EQ(t.root->GetTagName(), QStringLiteral("XmlDoc"));
  EXPECT_THROW(t.root->SetTagName(QStringLiteral("a\U0001F600")), EXmlError);  // outside the BMP
  EXPECT_NO_THROW(t.root->SetTagName(QStringLiteral("a-b.c_d:e")));
  // Letters outside ASCII and the middle dot are accepted in names.
  EXPECT_NO_THROW(t.root->SetTagName(QStringLiteral("été·x")));
  // Creating an element with neither a document nor a parent is refused.
  EXPECT_THROW(TXMLElement::Create(IXMLDoc(), IXMLElement()), EXmlError);
}

TEST(XmlElementTree, DeleteKeepsCallerReferenceAlive) {
  Tree t;
  IXMLElement a = t.root->AddChildNode(QStringLiteral("a"));
  a->AddChildNode(QStringLiteral("inner"))->SetText(QStringLiteral("x"));
  IXMLElement other = CreateXMLDoc()->GetDocumentElement()->AddChildNode(QStringLiteral("a"));
  t.root->DeleteChildNode(other);  // not a child: nothing
  EXPECT_EQ(t.root->GetNbElements(), 1);
  std::weak_ptr<TXMLElement> watch = a;
  // Deleting detaches a from the tree, but the caller's pointer keeps a and its children alive;
  // only resetting that last reference frees it.
  t.root->DeleteChildNode(a);
  EXPECT_EQ(t.root->GetNbElements(), 0);
  EXPECT_EQ(a->GetParent(), nullptr);
  EXPECT_EQ(a->GetValueByElement(QStringLiteral("inner")), QStringLiteral("x"));
  a.reset();
  EXPECT_TRUE(watch.expired());
}

TEST(XmlElementTree, NodeOutlivesDocument) {
  IXMLElement kept;
  {
    IXMLDoc doc = CreateXMLDoc();
    kept = doc->GetDocumentElement()->AddChildNode(QStringLiteral("k"));
  }
  // The document is gone: changes reach nothing, nothing dangles.
  EXPECT_EQ(kept->Owner(), nullptr);
  // Text and attribute changes on the orphaned node do not throw.
  kept->SetText(QStringLiteral("t"));
  kept->SetAttribute(QStringLiteral("a"), QStringLiteral("b"));
  EXPECT_EQ(kept->GetParent(), nullptr);
  EXPECT_EQ(kept->GetPath(), QString());
  EXPECT_THROW(kept->AddChildNode(QStringLiteral("x")), EXmlError);  // no document to own it
}

TEST(XmlElementTree, AssignInsertAndCompare) {
  Tree t;
  IXMLElement src = t.root->AddChildNode(QStringLiteral("src"));
  src->SetAttribute(QStringLiteral("k"), QStringLiteral("v"));
  src->SetText(QStringLiteral(" text "));
  src->AddChildNode(QStringLiteral("x"))->AddChildNode(QStringLiteral("y"));
  // InsertNode adds a copy under root, not src itself, and returns that copy.
  IXMLElement copy = t.root->InsertNode(src);
  EXPECT_EQ(copy->GetTagName(), QStringLiteral("src"));
  EXPECT_EQ(copy->RawText(), QStringLiteral("text"));  // the trimmed text is copied
  EXPECT_TRUE(copy->Compare(src));
  EXPECT_TRUE(src->Compare(copy));
  copy->SetText(QStringLiteral("different"));
  EXPECT_TRUE(copy->Compare(src));  // texts are not compared
  copy->GetElement(0)->AddChildNode(QStringLiteral("z"));
  // Compare does look at children, so an extra grandchild breaks equality, as does a different
  // attribute value further down.
  EXPECT_FALSE(copy->Compare(src));
  EXPECT_FALSE(copy->Compare(nullptr));
  src->SetAttribute(QStringLiteral("k"), QStringLiteral("w"));
  EXPECT_FALSE(t.root->InsertNode(src)->Compare(copy));
  // Assigning a node into itself, or an ancestor into its descendant,
  // copies the tree as it was before the copy started.
  IXMLElement self = t.root->AddChildNode(QStringLiteral("s"));
  IXMLElement one = self->AddChildNode(QStringLiteral("one"));
  one->AddChildNode(QStringLiteral("leaf"));
  self->Assign(self);
  // self had only one as its child; the copy of one is added after it, at index 1.
  EXPECT_EQ(self->GetNbElements(), 2);
  EXPECT_TRUE(self->GetElement(1)->Compare(one));
  one->Assign(self);  // self has two children, the first being one itself
  // one starts with leaf and receives copies of self's two children, one with its leaf and that
  // one's twin, giving three; the copy at index 1 still holds leaf.
  EXPECT_EQ(one->GetNbElements(), 3);
  EXPECT_EQ(one->GetElement(1)->GetElement(0)->GetTagName(), QStringLiteral("leaf"));
}

TEST(XmlElementTree, LookupsWithCreation) {
  Tree t;
  auto& e = *t.root;
  QString out = QStringLiteral("keep");
  EXPECT_FALSE(e.GetValueByElement(QStringLiteral("v"), out));
  // A failed lookup leaves the output argument untouched.
  EXPECT_EQ(out, QStringLiteral("keep"));
  e.SetValueByElement(QStringLiteral("v"), QStringLiteral(" 1 "));
  EXPECT_TRUE(e.GetValueByElement(QStringLiteral("v"), out));
  // The stored value is trimmed when it is read back.
  EXPECT_EQ(out, QStringLiteral("1"));
  t.doc->SaveToString(false);
  e.SetValueByElement(QStringLiteral("v"), QStringLiteral("2"));  // direct write
  EXPECT_FALSE(t.doc->GetModified());
  EXPECT_EQ(e.GetValueByElement(QStringLiteral("v")), QStringLiteral("2"));

  IXMLElement byValue = e.GetElementByValue(QStringLiteral("w"), QStringLiteral("2"));
  EXPECT_EQ(byValue->GetTagName(), QStringLiteral("v"));  // whatever its name
  // When no child has the value, a child with the requested name is created and returned.
  EXPECT_EQ(e.GetElementByValue(QStringLiteral("w"), QStringLiteral("3"))->GetTagName(), QStringLiteral("w"));

  IXMLElement item = e.AddChildNode(QStringLiteral("item"));
  item->AddChildNode(QStringLiteral("id"))->SetText(QStringLiteral("Abc"));
  // Element-value lookups ignore case, so aBC finds Abc.
  EXPECT_EQ(e.GetNodeByElementValue(QStringLiteral("n"), QStringLiteral("id"), QStringLiteral("aBC"), false), item);
  EXPECT_EQ(e.GetNodeByElementValue(QStringLiteral("n"), QStringLiteral("id"), QStringLiteral("zz"), false), nullptr);
  // With true, the missing node is created with an id child holding zz.
  IXMLElement made = e.GetNodeByElementValue(QStringLiteral("n"), QStringLiteral("id"), QStringLiteral("zz"), true);
  EXPECT_EQ(made->GetValueByElement(QStringLiteral("id")), QStringLiteral("zz"));

  IXMLElement attr = e.AddChildNode(QStringLiteral("a"));
  attr->SetAttribute(QStringLiteral("key"), QStringLiteral("Val"));
  // GetNodeByAttributeValue ignores case, while NodeByAttributeValue compares exactly and, when
  // nothing matches, creates a new q node carrying the attribute.
  EXPECT_EQ(e.GetNodeByAttributeValue(QStringLiteral("q"), QStringLiteral("key"), QStringLiteral("VAL"), false), attr);
  EXPECT_EQ(e.NodeByAttributeValue(QStringLiteral("q"), QStringLiteral("key"), QStringLiteral("Val")), attr);
  IXMLElement q = e.NodeByAttributeValue(QStringLiteral("q"), QStringLiteral("key"), QStringLiteral("VAL"));
  EXPECT_NE(q, attr);  // exact comparison
  EXPECT_EQ(q->GetAttribute(QStringLiteral("key")), QStringLiteral("VAL"));
}

TEST(XmlElementTree, EventsFire) {
  Tree t;
  QStringList log;
  t.doc->SetBeforeNodeChange([&](const IXMLElement& n) { log << "before " + n->RawText(); });
  t.doc->SetAfterNodeChange([&](const IXMLElement& n) { log << "after " + n->RawText(); });
  t.doc->SetOnAddChildNode([&](const IXMLElement& p, const IXMLElement& c) {
    log << "add " + p->GetTagName() + ">" + c->GetTagName();
  });
  t.doc->SetOnDeleteChildNode([&](const IXMLElement& a, const IXMLElement& b) {
    log << QStringLiteral("delete %1").arg(a == b);
  });
  IXMLElement c = t.root->AddChildNode(QStringLiteral("c"));
  c->SetText(QStringLiteral("t"));
  t.root->DeleteChildNode(c);
  // SetText fires before with the old, empty text and after with the new text. The delete handler
  // receives the same node in both arguments, printed as 1.
  EXPECT_EQ(log, (QStringList{"add XmlDoc>c", "before ", "after t", "delete 1"}));
}

TEST(XmlElementTree, LoaderReportsEachCompletedElement) {
  IXMLDoc doc = CreateXMLDoc();
  QStringList done;
  doc->SetOnAfterAddChildNode([&](const IXMLElement& n, const IXMLElement& c) {
    done << n->GetTagName() + (c ? QStringLiteral("+child") : QString());
  });
  doc->SetAsString(QStringLiteral("<a><b/><c><d></d></c></a>"));
  // Each element is reported when its end is read, so children come before their parents, and the
  // second argument is empty every time; loading does not set the modified flag.
  EXPECT_EQ(done, (QStringList{"b", "d", "c", "a"}));
  EXPECT_FALSE(doc->GetModified());
}
