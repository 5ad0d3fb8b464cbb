/*
 * Implements the tree node. Each TXMLElement holds its children as shared handles, and its parent
 * and document as weak links, along with a tag name, raw text and attributes kept in an
 * insertion-ordered list with a name index. Structural edits such as AddChildNode, DeleteChildNode
 * and Assign go through AppendChild and TakeChild, which keep each child's parent link in step
 * with the parent's list; AddChildNode and DeleteChildNode also call the document's hooks and
 * SetModified. Attribute values are stored either plain or packed, FCompressedAttribs names the
 * packed ones, and AttributeValue turns either form back into text. The lookup-with-creation
 * methods search direct children only and append a new child when nothing matches.
 */
#include "foundation/xml_element.h"

#include <algorithm>

#include "foundation/cp_xml.h"
#include "foundation/xml_doc.h"
#include "foundation/xml_errors.h"

namespace {

// Values this long or longer are worth trying to compress.
constexpr qsizetype kCompressFromChars = 100;
// GetAttribs shows values longer than this in their short form.
constexpr qsizetype kAttribsShortAbove = 100;

// Folds only A–Z to lower case, so "ID" equals "id" but other letters must match exactly;
// different lengths never match.
bool EqualsIgnoringAsciiCase(const QString& a, const QString& b) {
  if (a.size() != b.size()) return false;
  for (qsizetype i = 0; i < a.size(); ++i) {
    char16_t x = a[i].unicode(), y = b[i].unicode();
    if (x >= u'A' && x <= u'Z') x += 32;
    if (y >= u'A' && y <= u'Z') y += 32;
    if (x != y) return false;
  }
  return true;
}

// Takes the raw UTF-16 code units, two bytes per QChar in host order; AttributeValue rebuilds the
// string from the same layout by halving the byte count.
QByteArray Utf16(const QString& s) {
  return QByteArray(reinterpret_cast<const char*>(s.utf16()), s.size() * 2);
}

}  // namespace

TXMLElement::TXMLElement(TPrivateTag, const std::weak_ptr<TXmlDoc>& aOwner,
                         const std::weak_ptr<TXMLElement>& aParent)
    : FOwner(aOwner), FParent(aParent) {}

// Children go with their parent unless a caller still holds them; the
// document's cache holds weak references and needs no upkeep here.
TXMLElement::~TXMLElement() = default;

// The parent may be empty, which makes a root or detached node; the node refers to its owner and
// parent only weakly.
IXMLElement TXMLElement::Create(const IXMLDoc& aOwner, const IXMLElement& aParent) {
  if (!aOwner) throw EXmlError(QStringLiteral("Owner not initialized !"));
  return std::make_shared<TXMLElement>(TPrivateTag{}, aOwner, aParent);
}

IXMLElement TXMLElement::Create(const IXMLElement& aParent, const QString& aName, const QString& aText,
                                TXmlReaderToken aTokenType, int64_t aLine) {
  // With no parent there is no document to take, and Create then throws EXmlError.
  IXMLDoc owner = aParent ? aParent->Owner() : IXMLDoc();
  // The tag name set here is not checked with IsValidXmlName; the reader validates names
  // afterwards through SetTagName.
  IXMLElement node = Create(owner, aParent);
  node->FTagName = aName;
  node->FText = aText;
  node->FTokenType = aTokenType;
  node->FLine = aLine;
  return node;
}

void TXMLElement::SetModified() const {
  if (IXMLDoc doc = FOwner.lock()) doc->SetModified();
}

// Counts ancestors: the root is at level 0, and its children are at level 1.
int TXMLElement::GetLevel() const {
  int level = 0;
  for (IXMLElement p = FParent.lock(); p; p = p->FParent.lock()) ++level;
  return level;
}

// The root adds no segment, so the path for root > book > title is "/book/title", and the root's
// own path is empty.
QString TXMLElement::GetPath() const {
  QString path;
  const TXMLElement* node = this;
  IXMLElement hold;  // keeps each ancestor alive while it is read
  while (true) {
    IXMLElement parent = node->FParent.lock();
    if (!parent) break;  // the root contributes nothing
    path.prepend(QLatin1Char('/') + node->FTagName);
    // The current node is a raw pointer, so the locked parent must stay held until the next step
    // has read its fields.
    hold = parent;
    node = hold.get();
  }
  return path;
}

void TXMLElement::SetTagName(const QString& aName) {
  if (aName == FTagName) return;
  if (!IsValidXmlName(aName)) throw EXmlError(QStringLiteral("Invalid TAG Name : \"%1\" !").arg(aName));
  FTagName = aName;
  SetModified();
}

QString TXMLElement::GetText() const { return XmlTrim(FText); }

// The before and after hooks bracket the change; shared_from_this requires the node to be owned by
// a shared_ptr, which Create always ensures.
void TXMLElement::SetText(const QString& aText) {
  IXMLDoc doc = FOwner.lock();
  IXMLElement self = shared_from_this();
  if (doc && doc->FBeforeNodeChange) doc->FBeforeNodeChange(self);
  FText = aText;
  SetModified();
  if (doc && doc->FAfterNodeChange) doc->FAfterNodeChange(self);
}

void TXMLElement::AddText(const QString& aText) {
  // Text whose every character is at or below 0x20 (white space and control characters) is dropped
  // without touching FText.
  bool hasInk = std::any_of(aText.begin(), aText.end(), [](QChar c) { return c.unicode() > 0x20; });
  if (!hasInk) return;
  QString text = aText;
  // Collapses a doubled CR, as when a CR already before an LF meets the reader's LF-to-CR-LF
  // widening. The result replaces FText without any hook or SetModified call.
  text.replace(QStringLiteral("\r\r\n"), QStringLiteral("\r\n"));
  FText = text;
}

TXmlDateTime TXMLElement::GetTextDate() const { return XmlParseDateTime(FText); }
void TXMLElement::SetTextDate(TXmlDateTime aValue) { FText = XmlFormatDateTime(aValue); }

// An empty text reads as 0.0 rather than going to the parser.
double TXMLElement::GetTextFloat() const { return FText.isEmpty() ? 0.0 : XmlParseFloat(FText); }
void TXMLElement::SetTextFloat(double aValue) { FText = XmlFormatFloat(aValue); }

// Only the exact lower-case "true" counts; GetAttributeBool is more lenient.
bool TXMLElement::GetTextBool() const { return FText == QLatin1String("true"); }
void TXMLElement::SetTextBool(bool aValue) { FText = XmlFormatBool(aValue); }

int32_t TXMLElement::GetTextInt() const {
  int32_t value = 0;
  if (!TryParseInt32(FText, value))
    throw EXmlConvertError(QStringLiteral("'%1' is not a valid integer value").arg(FText));
  return value;
}
void TXMLElement::SetTextInt(int32_t aValue) { FText = QString::number(aValue); }

QByteArray TXMLElement::GetTextBase64() const { return XmlParseBase64(FText); }
void TXMLElement::SetTextBase64(const QByteArray& aStreamContent) { FText = XmlFormatBase64(aStreamContent); }

IXMLElement TXMLElement::GetElement(int aIndex) const {
  if (aIndex < 0 || size_t(aIndex) >= FElements.size())
    throw EXmlListError(QStringLiteral("List index out of bounds (%1)").arg(aIndex));
  return FElements[size_t(aIndex)];
}

IXMLElement TXMLElement::FirstChild() const { return FElements.empty() ? IXMLElement() : FElements.front(); }

// Finds this node in its parent's list by a linear scan; a root, a detached node or the last child
// gets an empty handle.
IXMLElement TXMLElement::NextSibling() const {
  IXMLElement parent = FParent.lock();
  if (!parent) return {};
  const auto& list = parent->FElements;
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i].get() == this) return i + 1 < list.size() ? list[i + 1] : IXMLElement();
  return {};
}

// The child's parent link is set before it joins the list, so FParent and FElements always agree.
void TXMLElement::AppendChild(const IXMLElement& aChild) {
  aChild->FParent = weak_from_this();
  FElements.push_back(aChild);
}

// Returns the list's own handle, so a node survives removal as long as the caller keeps the
// result; its parent link is cleared.
IXMLElement TXMLElement::TakeChild(const TXMLElement* aChild) {
  auto it = std::find_if(FElements.begin(), FElements.end(),
                         [aChild](const IXMLElement& e) { return e.get() == aChild; });
  if (it == FElements.end()) return {};
  IXMLElement child = *it;
  FElements.erase(it);
  child->FParent.reset();
  return child;
}

IXMLElement TXMLElement::AddChildNode(const QString& aName) {
  // The hook sees the child already attached, and the document is marked modified afterwards.
  IXMLElement child = Create(shared_from_this(), aName, QString(), rtOpenElement, 0);
  AppendChild(child);
  IXMLDoc doc = FOwner.lock();
  if (doc && doc->FOnAddChildNode) doc->FOnAddChildNode(shared_from_this(), child);
  SetModified();
  return child;
}

// A node that is not a direct child is ignored. The hook fires before removal, receiving aNode and
// the list's own entry for it, which point to the same node.
void TXMLElement::DeleteChildNode(const IXMLElement& aNode) {
  if (!aNode) return;
  auto it = std::find(FElements.begin(), FElements.end(), aNode);
  if (it == FElements.end()) return;
  IXMLDoc doc = FOwner.lock();
  if (doc && doc->FOnDeleteNode) doc->FOnDeleteNode(aNode, *it);
  TakeChild(aNode.get());
  SetModified();
}

// If aSource is an ancestor of this node, the new copy lies inside aSource's subtree, and Assign's
// guard then copies from a clone.
IXMLElement TXMLElement::InsertNode(const IXMLElement& aSource) {
  IXMLElement copy = AddChildNode(aSource->FTagName);
  copy->Assign(aSource);
  return copy;
}

// A deep copy that belongs to no parent, read from the source alone.
IXMLElement TXMLElement::CloneDetached(const IXMLElement& aSource) {
  IXMLElement copy = Create(aSource->Owner(), IXMLElement());
  copy->FTagName = aSource->FTagName;
  copy->FText = aSource->FText;
  copy->FTokenType = aSource->FTokenType;
  copy->FLine = aSource->FLine;
  // Packed values are copied as they are, without decompressing or recompressing, together with
  // the set that marks them.
  if (aSource->FFAttributes) {
    copy->FFAttributes = std::make_unique<TAttributes>(*aSource->FFAttributes);
    copy->FCompressedAttribs = aSource->FCompressedAttribs;
  }
  // Recursion makes each child's copy under the new parent; the copies share the source's
  // document.
  for (const IXMLElement& child : aSource->FElements) copy->AppendChild(CloneDetached(child));
  return copy;
}

void TXMLElement::Assign(const IXMLElement& aSource) {
  if (!aSource) return;
  // Copying a node into itself or into its own subtree would copy the copies
  // as they are made, without end: copy from a detached clone instead.
  for (const TXMLElement* p = this; p; p = p->FParent.lock().get())
    if (p == aSource.get()) return Assign(CloneDetached(aSource));
  // Example: if A contains B, then B->Assign(A) finds A among B's ancestors and copies from a
  // detached clone. Children already here are kept, and the source's children are appended after
  // them through AddChildNode, so the hooks fire for each one.
  const TXMLElement& src = *aSource;
  for (const IXMLElement& child : src.FElements) AddChildNode(child->FTagName)->Assign(child);
  if (FFAttributes) ClearAttributes();
  // Values go through AttributeValue and SetAttribute, so packed ones are decoded and then judged
  // again for compression.
  if (src.FFAttributes)
    for (const TAttribute& a : src.FFAttributes->List) SetAttribute(a.Name, src.AttributeValue(a));
  // The copied text is the trimmed form, not the source's raw text.
  FText = src.GetText();
  FTokenType = src.FTokenType;
}

void TXMLElement::ClearChildren() {
  while (!FElements.empty()) TakeChild(FElements.back().get());
}

void TXMLElement::Clear() {
  ClearChildren();
  if (FFAttributes) ClearAttributes();
  FText.clear();
}

// Searches direct children only, by exact, case-sensitive tag name, and returns the first match.
IXMLElement TXMLElement::SelectSingleNode(const QString& aName) const {
  for (const IXMLElement& e : FElements)
    if (e->FTagName == aName) return e;
  return {};
}

QList<IXMLElement> TXMLElement::SelectNodes(const QString& aName) const {
  QList<IXMLElement> list;
  for (const IXMLElement& e : FElements)
    if (e->FTagName == aName) list.append(e);
  return list;
}

IXMLElement TXMLElement::GetNode(const QString& aName, bool bAutoCreate) {
  if (IXMLElement found = SelectSingleNode(aName)) return found;
  return bAutoCreate ? AddChildNode(aName) : IXMLElement();
}

// Children match by tag name and GetAttribs string in any order, and text is not compared; because
// GetAttribs shortens values over 100 characters, long values are compared in that short form.
bool TXMLElement::Compare(const IXMLElement& aOther) const {
  if (!aOther) return false;
  if (FTagName != aOther->FTagName || GetAttribs() != aOther->GetAttribs() ||
      FElements.size() != aOther->FElements.size())
    return false;
  for (const IXMLElement& mine : FElements) {
    const QString attribs = mine->GetAttribs();
    auto match = std::find_if(aOther->FElements.begin(), aOther->FElements.end(), [&](const IXMLElement& e) {
      return e->FTagName == mine->FTagName && e->GetAttribs() == attribs;
    });
    if (match == aOther->FElements.end() || !mine->Compare(*match)) return false;
  }
  return true;
}

// ---- Attributes ----

const TXMLElement::TAttribute* TXMLElement::FindAttribute(const QString& aName) const {
  if (!FFAttributes) return nullptr;
  auto it = FFAttributes->Index.constFind(aName);
  // Index maps the name to a position in List; RemoveAttribute keeps those positions current.
  return it == FFAttributes->Index.cend() ? nullptr : &FFAttributes->List[*it];
}

QString TXMLElement::AttributeValue(const TAttribute& aAttribute) const {
  if (!FCompressedAttribs.contains(aAttribute.Name)) return aAttribute.Plain;
  QByteArray plain = DecompressBytes(aAttribute.Packed);
  return QString(reinterpret_cast<const QChar*>(plain.constData()), plain.size() / 2);
}

void TXMLElement::SetAttribute(const QString& aName, const QString& aValue) {
  // An empty name is ignored. The attribute block is created on first use.
  if (aName.isEmpty()) return;
  if (!FFAttributes) FFAttributes = std::make_unique<TAttributes>();
  TAttribute entry{aName, QString(), QByteArray()};
  bool compressed = false;
  if (aValue.size() >= kCompressFromChars) {
    QByteArray packed = CompressBytes(Utf16(aValue));
    // Packed bytes are compared with the character count, so packing is kept only below half the
    // raw size: a 200-character value (400 bytes) is stored packed only if it compresses to fewer
    // than 200 bytes.
    if (packed.size() < aValue.size()) {
      entry.Packed = std::move(packed);
      compressed = true;
    }
  }
  if (!compressed) entry.Plain = aValue;
  auto it = FFAttributes->Index.constFind(aName);
  if (it == FFAttributes->Index.cend()) {
    FFAttributes->Index.insert(aName, FFAttributes->List.size());
    FFAttributes->List.push_back(std::move(entry));
  } else {
    // Replacing an existing name keeps its original position in the insertion order.
    FFAttributes->List[*it] = std::move(entry);
  }
  // Keeps FCompressedAttribs naming exactly the entries that hold Packed, since AttributeValue
  // decides the form by that set alone.
  if (compressed)
    FCompressedAttribs.insert(aName);
  else
    FCompressedAttribs.remove(aName);
  SetModified();
}

QString TXMLElement::GetAttribute(const QString& aName) const {
  const TAttribute* a = FindAttribute(aName);
  return a ? AttributeValue(*a) : QString();
}

bool TXMLElement::HasAttribute(const QString& aName) const { return FindAttribute(aName) != nullptr; }

void TXMLElement::RemoveAttribute(const QString& aName) {
  if (!FFAttributes) return;
  auto it = FFAttributes->Index.constFind(aName);
  if (it == FFAttributes->Index.cend()) return;
  // Erasing moves every later entry down one place, so the index is rebuilt: removing b from [a,
  // b, c] moves c from position 2 to 1.
  FFAttributes->List.erase(FFAttributes->List.begin() + qsizetype(*it));
  FFAttributes->Index.clear();
  for (size_t i = 0; i < FFAttributes->List.size(); ++i) FFAttributes->Index.insert(FFAttributes->List[i].Name, i);
  FCompressedAttribs.remove(aName);
  SetModified();
}

void TXMLElement::ClearAttributes() {
  // The document is marked modified only if attributes were actually removed.
  bool had = FFAttributes && !FFAttributes->List.empty();
  if (FFAttributes) {
    FFAttributes->List.clear();
    FFAttributes->Index.clear();
  }
  FCompressedAttribs.clear();
  if (had) SetModified();
}

QStringList TXMLElement::GetAttributesKeys() const {
  QStringList keys;
  if (FFAttributes)
    for (const TAttribute& a : FFAttributes->List) keys.append(a.Name);
  return keys;
}

QString TXMLElement::GetAttribs() const {
  QStringList parts;
  if (FFAttributes)
    for (const TAttribute& a : FFAttributes->List) {
      QString value = AttributeValue(a);
      // Values over 100 characters appear in XmlShortValue form, and entries are joined by single
      // spaces in insertion order.
      parts.append(a.Name + QLatin1Char('=') + (value.size() > kAttribsShortAbove ? XmlShortValue(value) : value));
    }
  return parts.join(QLatin1Char(' '));
}

QString TXMLElement::GetShortAttributeValue(const QString& aName) const { return XmlShortValue(GetAttribute(aName)); }

void TXMLElement::SetAttributeBool(const QString& aName, bool aValue) { SetAttribute(aName, XmlFormatBool(aValue)); }

// An empty or missing value gives aDefault; "1" and "true" in any case give true, and anything
// else gives false.
bool TXMLElement::GetAttributeBool(const QString& aName, bool aDefault) const {
  QString v = GetAttribute(aName);
  if (v.isEmpty()) return aDefault;
  if (v == QLatin1String("1")) return true;
  return v.toLower() == QLatin1String("true");
}

void TXMLElement::SetAttributeInt(const QString& aName, int32_t aValue) { SetAttribute(aName, QString::number(aValue)); }

int64_t TXMLElement::GetAttributeInt(const QString& aName, int32_t aDefault) const {
  int32_t value = 0;
  // A missing attribute or a value that is not a 32-bit integer gives aDefault.
  if (!HasAttribute(aName) || !TryParseInt32(GetAttribute(aName), value)) return aDefault;
  return value;
}

void TXMLElement::SetAttributeFloat(const QString& aName, double aValue) { SetAttribute(aName, XmlFormatFloat(aValue)); }

double TXMLElement::GetAttributeFloat(const QString& aName) const { return XmlParseFloat(GetAttribute(aName)); }

void TXMLElement::SetAttributeDate(const QString& aName, TXmlDateTime aValue) {
  SetAttribute(aName, XmlFormatDateTime(aValue));
}

TXmlDateTime TXMLElement::GetAttributeDate(const QString& aName) const {
  QString v = GetAttribute(aName);
  // A value that is not date-shaped, including a missing one, reads as 0.0.
  return XmlIsDateTimeShaped(v) ? XmlParseDateTime(v) : 0.0;
}

void TXMLElement::SetAttributeHex(const QString& aName, const QByteArray& aBytes) {
  SetAttribute(aName, XmlFormatHex(aBytes));
}

void TXMLElement::GetAttributeHex(const QString& aName, QByteArray& aBytes) const {
  aBytes = XmlParseHex(GetAttribute(aName));
}

void TXMLElement::SetAttributeBase64(const QString& aName, const QByteArray& aStreamContent) {
  SetAttribute(aName, XmlFormatBase64(aStreamContent));
}

void TXMLElement::GetAttributeBase64(const QString& aName, QByteArray& aBytes) const {
  aBytes = XmlParseBase64(GetAttribute(aName));
}

// ---- Lookups with creation ----

bool TXMLElement::GetValueByElement(const QString& aName, QString& aValue) const {
  IXMLElement e = SelectSingleNode(aName);
  if (!e) return false;
  // The returned text is trimmed; if the child is missing, aValue is left unchanged.
  aValue = e->GetText();
  return true;
}

QString TXMLElement::GetValueByElement(const QString& aName) const {
  QString value;
  GetValueByElement(aName, value);
  return value;
}

void TXMLElement::SetValueByElement(const QString& aName, const QString& aValue) {
  if (IXMLElement e = SelectSingleNode(aName))
    e->FText = aValue;
  else
    AddChildNode(aName)->SetText(aValue);
}

// Compares every child's raw, untrimmed text exactly, whatever its tag name; aElementName is used
// only to name a child created on a miss.
IXMLElement TXMLElement::GetElementByValue(const QString& aElementName, const QString& aValue) {
  for (const IXMLElement& e : FElements)
    if (e->FText == aValue) return e;
  IXMLElement e = AddChildNode(aElementName);
  e->SetText(aValue);
  return e;
}

IXMLElement TXMLElement::GetNodeByElementValue(const QString& aNodeName, const QString& aElementName,
                                               const QString& aValue, bool bAutoCreate) {
  for (const IXMLElement& e : FElements) {
    IXMLElement sub = e->SelectSingleNode(aElementName);
    // Compares the trimmed text of the first aElementName grandchild, ignoring ASCII case.
    if (sub && EqualsIgnoringAsciiCase(sub->GetText(), aValue)) return e;
  }
  if (!bAutoCreate) return {};
  IXMLElement node = AddChildNode(aNodeName);
  node->GetNode(aElementName, true)->SetText(aValue);
  return node;
}

IXMLElement TXMLElement::GetNodeByAttributeValue(const QString& aNodeName, const QString& aAttributeName,
                                                 const QString& aValue, bool bAutoCreate) {
  for (const IXMLElement& e : FElements)
    if (EqualsIgnoringAsciiCase(e->GetAttribute(aAttributeName), aValue)) return e;
  if (!bAutoCreate) return {};
  IXMLElement node = AddChildNode(aNodeName);
  node->SetAttribute(aAttributeName, aValue);
  return node;
}

IXMLElement TXMLElement::NodeByAttributeValue(const QString& aNodeName, const QString& aAttributeName,
                                              const QString& aValue) {
  // An exact, case-sensitive match, skipping children without attributes; on a miss a new child is
  // always created.
  for (const IXMLElement& e : FElements)
    if (e->GetNbAttributes() > 0 && e->GetAttribute(aAttributeName) == aValue)
      return e;
  IXMLElement node = AddChildNode(aNodeName);
  node->SetAttribute(aAttributeName, aValue);
  return node;
}
