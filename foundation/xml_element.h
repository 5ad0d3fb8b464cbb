#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include "foundation/xml_value_format.h"

class TXmlDoc;
class TXMLElement;

// Handles on nodes and documents. A document owns its tree: a parent holds
// its children, and a caller's handle keeps a node (and its subtree) alive
// after it was taken out of the tree. Links up (to the parent, to the
// document) are weak, so a node that outlives its parent or its document
// never reaches freed memory: its parent then reads as empty and changes
// no longer reach a document.
using IXMLElement = std::shared_ptr<TXMLElement>;
using IXMLDoc = std::shared_ptr<TXmlDoc>;

using TNodeChangeEvent = std::function<void(const IXMLElement& aNode)>;
using TNodeChildEvent = std::function<void(const IXMLElement& aNode, const IXMLElement& aChildNode)>;

// Kinds of nodes, named after the reader tokens they come from.
enum TXmlReaderToken { rtOpenElement, rtCData, rtComment, rtProcessingInstruction, rtDocType };

// One node of a document's tree: a name, a text, attributes in insertion
// order, ordered children. Attribute values of 100 characters or more are
// held zlib-compressed when that saves space, invisibly to callers.
//
// Not thread-safe: a tree belongs to one thread at a time. Errors are
// EXmlError (refused names, a node without document), EXmlConvertError
// (typed getters) and EXmlListError (child index).
class TXMLElement : public std::enable_shared_from_this<TXMLElement> {
  struct TPrivateTag {};

 public:
  // A new element node of the document, under aParent (empty for the root).
  static IXMLElement Create(const IXMLDoc& aOwner, const IXMLElement& aParent);
  // A node under aParent, in aParent's document; the name is not checked.
  static IXMLElement Create(const IXMLElement& aParent, const QString& aName, const QString& aText,
                            TXmlReaderToken aTokenType, int64_t aLine);
  TXMLElement(TPrivateTag, const std::weak_ptr<TXmlDoc>& aOwner, const std::weak_ptr<TXMLElement>& aParent);
  ~TXMLElement();
  TXMLElement(const TXMLElement&) = delete;
  TXMLElement& operator=(const TXMLElement&) = delete;

  int64_t GetLine() const { return FLine; }
  void SetLine(int64_t aLine) { FLine = aLine; }
  int GetLevel() const;
  void SetTagName(const QString& aName);
  QString GetTagName() const { return FTagName; }
  QString NodeName() const { return FTagName; }
  TXmlReaderToken TokenType() const { return FTokenType; }
  void SetTokenType(TXmlReaderToken aTokenType) { FTokenType = aTokenType; }
  QString GetText() const;
  const QString& RawText() const { return FText; }  // untrimmed
  void SetText(const QString& aText);
  void AddText(const QString& aText);

  TXmlDateTime GetTextDate() const;
  void SetTextDate(TXmlDateTime aValue);
  double GetTextFloat() const;
  void SetTextFloat(double aValue);
  bool GetTextBool() const;
  void SetTextBool(bool aValue);
  int32_t GetTextInt() const;
  void SetTextInt(int32_t aValue);
  QByteArray GetTextBase64() const;
  void SetTextBase64(const QByteArray& aStreamContent);

  int GetNbElements() const { return int(FElements.size()); }
  IXMLElement GetElement(int aIndex) const;
  IXMLElement FirstChild() const;
  IXMLElement NextSibling() const;
  IXMLElement GetParent() const { return FParent.lock(); }
  QString GetPath() const;
  IXMLElement AddChildNode(const QString& aName);
  void DeleteChildNode(const IXMLElement& aNode);
  IXMLElement InsertNode(const IXMLElement& aSource);
  void Assign(const IXMLElement& aSource);
  void Clear();
  void ClearChildren();
  IXMLElement SelectSingleNode(const QString& aName) const;
  QList<IXMLElement> SelectNodes(const QString& aName) const;
  IXMLElement GetNode(const QString& aName, bool bAutoCreate);
  bool Compare(const IXMLElement& aOther) const;

  // Attributes.
  void SetAttribute(const QString& aName, const QString& aValue);
  QString GetAttribute(const QString& aName) const;
  QString GetAttributeStr(const QString& aName) const { return GetAttribute(aName); }
  bool HasAttribute(const QString& aName) const;
  void RemoveAttribute(const QString& aName);
  int GetNbAttributes() const { return FFAttributes ? int(FFAttributes->size()) : 0; }
  int AttributesCount() const { return GetNbAttributes(); }
  QStringList GetAttributesKeys() const;
  QString GetAttribs() const;
  QString GetShortAttributeValue(const QString& aName) const;
  bool IsAttributeCompressed(const QString& aName) const { return FCompressedAttribs.contains(aName); }

  void SetAttributeBool(const QString& aName, bool aValue);
  bool GetAttributeBool(const QString& aName, bool aDefault) const;
  void SetAttributeInt(const QString& aName, int32_t aValue);
  int64_t GetAttributeInt(const QString& aName, int32_t aDefault) const;
  void SetAttributeFloat(const QString& aName, double aValue);
  double GetAttributeFloat(const QString& aName) const;
  void SetAttributeDate(const QString& aName, TXmlDateTime aValue);
  TXmlDateTime GetAttributeDate(const QString& aName) const;
  void SetAttributeHex(const QString& aName, const QByteArray& aBytes);
  void GetAttributeHex(const QString& aName, QByteArray& aBytes) const;
  void SetAttributeBase64(const QString& aName, const QByteArray& aStreamContent);
  void GetAttributeBase64(const QString& aName, QByteArray& aBytes) const;

  // Lookups with creation.
  bool GetValueByElement(const QString& aName, QString& aValue) const;
  QString GetValueByElement(const QString& aName) const;
  void SetValueByElement(const QString& aName, const QString& aValue);
  IXMLElement GetElementByValue(const QString& aElementName, const QString& aValue);
  IXMLElement GetNodeByElementValue(const QString& aNodeName, const QString& aElementName,
                                    const QString& aValue, bool bAutoCreate);
  IXMLElement GetNodeByAttributeValue(const QString& aNodeName, const QString& aAttributeName,
                                      const QString& aValue, bool bAutoCreate);
  IXMLElement NodeByAttributeValue(const QString& aNodeName, const QString& aAttributeName,
                                   const QString& aValue);

  // The document, or empty once it is gone.
  IXMLDoc Owner() const { return FOwner.lock(); }
  const std::vector<IXMLElement>& Children() const { return FElements; }

 private:
  friend class TXmlDoc;
  friend class TXmlReader;
  struct TAttribute {
    QString Name;
    QString Plain;       // the value, unless the name is in FCompressedAttribs
    QByteArray Packed;   // zlib form of the UTF-16 value, when compressed
  };
  struct TAttributes {
    std::vector<TAttribute> List;  // insertion order
    QHash<QString, size_t> Index;  // name -> position in List
    size_t size() const { return List.size(); }
  };

  void SetModified() const;
  static IXMLElement CloneDetached(const IXMLElement& aSource);
  const TAttribute* FindAttribute(const QString& aName) const;
  QString AttributeValue(const TAttribute& aAttribute) const;
  void ClearAttributes();
  IXMLElement TakeChild(const TXMLElement* aChild);  // detaches, returns the tree's hold
  void AppendChild(const IXMLElement& aChild);

  std::vector<IXMLElement> FElements;         // children in document order; owned
  std::unique_ptr<TAttributes> FFAttributes;  // made on first use
  QSet<QString> FCompressedAttribs;           // exactly the names stored compressed
  QString FTagName;
  QString FText;                              // surrounding white space included
  int64_t FLine = 0;
  std::weak_ptr<TXmlDoc> FOwner;              // set at creation, never changed
  std::weak_ptr<TXMLElement> FParent;         // empty for the root and detached nodes
  TXmlReaderToken FTokenType = rtOpenElement;
};
