/*
 * Exercises GetNodeFromPath, which resolves a slash-separated path from the root, creating missing
 * elements, and keeps found nodes in a cache. The tests check that a repeated lookup returns the
 * same node without marking the document modified. They also check that a path without a leading
 * slash, or an empty one, throws. Attribute-qualified lookups are expected to match by attribute
 * whatever the tag, and loading is expected to cache name attributes. Finally, a cached entry must
 * not be returned once its node has left the tree, moved, been renamed or had its attribute
 * changed.
 */
#include <gtest/gtest.h>

#include "foundation/xml_doc.h"
#include "foundation/xml_errors.h"

TEST(XmlNodeCache, PathsCreateAndComeFromTheCache) {
  IXMLDoc doc = CreateXMLDoc();
  IXMLElement keywords = doc->GetNodeFromPath(QStringLiteral("/Config/Keywords"));
  EXPECT_EQ(doc->GetDocumentElement()->GetTagName(), QStringLiteral("Config"));
  EXPECT_EQ(keywords->GetPath(), QStringLiteral("/Config/Keywords"));
  // Saving in between must neither drop the cached node nor set the modified flag.
  doc->SaveToString(false);
  EXPECT_EQ(doc->GetNodeFromPath(QStringLiteral("/Config/Keywords")), keywords);
  EXPECT_FALSE(doc->GetModified());  // the tree was not touched
  // One child under Config proves the second lookup did not create another Keywords.
  EXPECT_EQ(doc->GetDocumentElement()->GetNbElements(), 1);

  try {
    doc->GetNodeFromPath(QStringLiteral("Config/Keywords"));
    ADD_FAILURE();
  } catch (const EXmlError& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Invalid node path format, missing / char !"));
  }
  EXPECT_THROW(doc->GetNodeFromPath(QString()), EXmlError);
  // "/" alone resolves to the document element itself.
  EXPECT_EQ(doc->GetNodeFromPath(QStringLiteral("/")), doc->GetDocumentElement());
}

TEST(XmlNodeCache, AttributeLookups) {
  IXMLDoc doc = CreateXMLDoc();
  doc->SetAsString(QStringLiteral("<Doc><Other id=\"7\"/><Item id=\"8\"/></Doc>"));
  IXMLElement seven = doc->GetNodeFromPath(QStringLiteral("/Doc/Item"), QStringLiteral("id"), QStringLiteral("7"));
  EXPECT_EQ(seven->GetTagName(), QStringLiteral("Other"));  // whatever its name
  // When no element has id 9, the lookup creates an Item at the path's last step and sets the
  // attribute. The root ends up with three children.
  IXMLElement nine = doc->GetNodeFromPath(QStringLiteral("/Doc/Item"), QStringLiteral("id"), QStringLiteral("9"));
  EXPECT_EQ(nine->GetTagName(), QStringLiteral("Item"));
  EXPECT_EQ(nine->GetAttribute(QStringLiteral("id")), QStringLiteral("9"));
  EXPECT_EQ(doc->GetDocumentElement()->GetNbElements(), 3);
}

TEST(XmlNodeCache, LoadedNameAttributesAreCached) {
  IXMLDoc doc = CreateXMLDoc();
  doc->SetAsString(QStringLiteral("<Lang><Form Name=\"Main\"><Item name=\"a\">A</Item></Form></Lang>"));
  // Two entries after loading, one for Form by Name and one for Item by name, so both spellings of
  // the attribute are cached.
  EXPECT_EQ(doc->NodeCacheSize(), 2);
  IXMLElement item = doc->GetNodeFromPath(QStringLiteral("/Lang/Form/Item"), QStringLiteral("name"), QStringLiteral("a"));
  EXPECT_EQ(item->GetText(), QStringLiteral("A"));
  IXMLElement form = doc->GetNodeFromPath(QStringLiteral("/Lang/Form"), QStringLiteral("Name"), QStringLiteral("Main"));
  EXPECT_EQ(form, item->GetParent());
}

// The cache never hands out a node that was destroyed, detached, moved or
// renamed; it resolves the path again instead.
TEST(XmlNodeCache, NeverHandsOutDeadOrDetachedNodes) {
  IXMLDoc doc = CreateXMLDoc();
  IXMLElement b = doc->GetNodeFromPath(QStringLiteral("/A/B"));
  std::weak_ptr<TXMLElement> watch = b;

  // Detached but still held by the caller.
  doc->GetDocumentElement()->DeleteChildNode(b);
  IXMLElement b2 = doc->GetNodeFromPath(QStringLiteral("/A/B"));
  // The detached B is still alive through b, yet the lookup creates a fresh child under the root
  // rather than returning it.
  EXPECT_NE(b2, b);
  EXPECT_EQ(b2->GetParent(), doc->GetDocumentElement());

  // Destroyed.
  b.reset();
  EXPECT_TRUE(watch.expired());
  doc->GetDocumentElement()->ClearChildren();
  // The node has been destroyed and the root emptied, so the lookup must build B again under the
  // root.
  IXMLElement b3 = doc->GetNodeFromPath(QStringLiteral("/A/B"));
  EXPECT_EQ(b3->GetParent(), doc->GetDocumentElement());

  // Moved under another parent.
  IXMLElement c = doc->GetNodeFromPath(QStringLiteral("/A/C"));
  doc->MoveElement(b3, c);
  IXMLElement b4 = doc->GetNodeFromPath(QStringLiteral("/A/B"));
  // b3 now sits under /A/C, so /A/B resolves to a newly created node.
  EXPECT_NE(b4, b3);
  EXPECT_EQ(b4->GetPath(), QStringLiteral("/A/B"));

  // Renamed.
  b4->SetTagName(QStringLiteral("Renamed"));
  // The renamed node no longer matches the path, so a new B is created.
  EXPECT_EQ(doc->GetNodeFromPath(QStringLiteral("/A/B"))->GetTagName(), QStringLiteral("B"));

  // Attribute changed after caching.
  IXMLElement x = doc->GetNodeFromPath(QStringLiteral("/A/X"), QStringLiteral("k"), QStringLiteral("1"));
  x->SetAttribute(QStringLiteral("k"), QStringLiteral("2"));
  // With k now 2, the entry cached for k=1 no longer matches, so a new X carrying k=1 is made.
  IXMLElement x1 = doc->GetNodeFromPath(QStringLiteral("/A/X"), QStringLiteral("k"), QStringLiteral("1"));
  EXPECT_NE(x1, x);
  EXPECT_EQ(x1->GetAttribute(QStringLiteral("k")), QStringLiteral("1"));

  // A new document element: every old node is out of the tree.
  doc->CreateNewDocumentElement(QStringLiteral("A"));
  // The old B belongs to the replaced root, so the lookup builds B under the new A.
  IXMLElement b5 = doc->GetNodeFromPath(QStringLiteral("/A/B"));
  EXPECT_EQ(b5->GetParent(), doc->GetDocumentElement());

  // A load replaces the whole tree.
  doc->SetAsString(QStringLiteral("<A><B>loaded</B></A>"));
  EXPECT_EQ(doc->GetNodeFromPath(QStringLiteral("/A/B"))->GetText(), QStringLiteral("loaded"));
}
