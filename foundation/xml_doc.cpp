/*
 * Runs TXmlDoc around a hidden root node named "xml" whose first child is the document element;
 * emptiness, the document element and the reported encoding all follow from that root's children.
 * Every load goes through Load, which checks the input size, clears the tree, records the encoding
 * and runs TXmlReader with the input's length and ampersand count. Every save goes through
 * Serialize, which drives TXmlWriter from the root, the document element or its compact form and
 * returns encoded bytes. GetNodeFromPath walks or creates nodes along a slash path and stores the
 * result in a weak-pointer cache that CachedNode re-checks before each reuse.
 */
#include "foundation/xml_doc.h"

#include <algorithm>

#include <QFile>
#include <QIODevice>
#include <QXmlStreamReader>

#include "foundation/cp_xml.h"
#include "foundation/file_reader.h"
#include "foundation/xml_errors.h"
#include "foundation/xml_limits.h"
#include "foundation/xml_reader.h"
#include "foundation/xml_save.h"
#include "foundation/xml_writer.h"

namespace {

// The encoding a file starts with: its BOM, or UTF-16 text without one;
// UTF-8 otherwise.
QString DetectEncoding(const QByteArray& aBytes) {
  // Only sets the remembered encoding; QXmlStreamReader detects the encoding of the bytes itself.
  // A UTF-16 LE BOM, or '<' followed by a zero byte, gives UTF-16; a UTF-8 BOM and anything else
  // give UTF-8.
  if (aBytes.startsWith("\xFF\xFE") || (aBytes.size() >= 2 && aBytes[0] == '<' && aBytes[1] == '\0'))
    return kXmlEncodingUTF16;
  return kXmlEncodingUTF8;
}

// Reads the rest of a device, refusing more than kMaxXmlInputBytes. Reads
// in blocks: asking the device for the cap at once would reserve that much.
QByteArray ReadBounded(QIODevice& aDevice, const QString& aWhat) {
  QByteArray bytes;
  constexpr qint64 kBlock = 64 * 1024;
  while (true) {
    QByteArray block = aDevice.read(kBlock);
    if (block.isEmpty()) break;
    bytes += block;
    // Checked after each append, so at most one 64 KiB block past the cap is held before the
    // throw; an empty read ends the loop.
    if (bytes.size() > kMaxXmlInputBytes)
      throw EXmlError(QStringLiteral("%1 is larger than %2 bytes").arg(aWhat).arg(kMaxXmlInputBytes));
  }
  return bytes;
}

// Folds only A-Z, so "ID" equals "id" but "É" and "é" differ; used for cached attribute values.
bool EqualsIgnoringAsciiCase(const QString& a, const QString& b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](QChar x, QChar y) {
           auto fold = [](char16_t c) { return char16_t(c >= u'A' && c <= u'Z' ? c + 32 : c); };
           return fold(x.unicode()) == fold(y.unicode());
         });
}

}  // namespace

IXMLDoc TXmlDoc::Create() {
  // The private tag lets make_shared reach the public constructor while only Create can supply it;
  // the root gets this document and an empty parent.
  IXMLDoc doc = std::make_shared<TXmlDoc>(TPrivateTag{});
  doc->FElement = TXMLElement::Create(doc, IXMLElement());
  doc->FElement->FTagName = QStringLiteral("xml");
  return doc;
}

// Nodes still held by callers see their document expire and stop reporting
// to it; nothing else needs doing.
TXmlDoc::~TXmlDoc() = default;

// Empty means the root has no child, so there is no document element.
bool TXmlDoc::GetIsEmpty() const { return FElement->FElements.empty(); }

// An empty document reports no encoding even though FEncoding still holds one.
QString TXmlDoc::GetEncoding() const { return GetIsEmpty() ? QString() : FEncoding; }

IXMLElement TXmlDoc::GetDocumentElement() {
  if (!GetIsEmpty()) return FElement->FElements.front();
  // A getter that adds an "XmlDoc" element to an empty document, changing it.
  return CreateNewDocumentElement(QStringLiteral("XmlDoc"));
}

IXMLElement TXmlDoc::CreateNewDocumentElement(const QString& aName) {
  // All children of the root go, not only the old document element.
  FElement->ClearChildren();
  return FElement->AddChildNode(aName);
}

void TXmlDoc::Clear() {
  // Clearing an empty document sets FModified to false; the cache is dropped before the tree goes.
  FModified = !GetIsEmpty();
  FEncoding = kXmlEncodingUTF8;
  FNodePathCache.clear();
  FElement->Clear();
}

bool TXmlDoc::IsInTree(const TXMLElement* aNode) const {
  // aNode is a raw pointer, so hold keeps each ancestor alive while the walk reads its parent;
  // true only when the top of the chain is this document's root.
  IXMLElement hold;
  while (true) {
    IXMLElement parent = aNode->FParent.lock();
    if (!parent) return aNode == FElement.get();
    hold = std::move(parent);
    aNode = hold.get();
  }
}

void TXmlDoc::MoveElement(const IXMLElement& aNode, const IXMLElement& aNewParent) {
  if (!aNode || !aNewParent) throw EXmlError(QStringLiteral("MoveElement: empty node"));
  if (aNode->Owner().get() != this || aNewParent->Owner().get() != this)
    throw EXmlError(QStringLiteral("MoveElement: node of another document"));
  // A node moved under itself or its own subtree would leave the tree and
  // own itself.
  for (IXMLElement p = aNewParent; p; p = p->GetParent())
    if (p == aNode) throw EXmlError(QStringLiteral("MoveElement: a node cannot move under itself"));
  if (IXMLElement parent = aNode->GetParent()) parent->TakeChild(aNode.get());
  aNewParent->AppendChild(aNode);
  FModified = true;
}

void TXmlDoc::Assign(const IXMLDoc& aSource) {
  // Copies by round trip through UTF-16 text, which also marks the source unmodified and sets its
  // encoding to UTF-16.
  SetAsString(aSource->GetAsString());
  FModified = true;
}

// ---- Loading ----

void TXmlDoc::Load(const QByteArray* aBytes, const QString* aText, TLoadKind aKind, const QString& aEncoding) {
  std::unique_ptr<QXmlStreamReader> reader;
  int64_t rawChars = 0, ampersands = 0;
  if (aBytes) {
    reader = std::make_unique<QXmlStreamReader>(*aBytes);
    rawChars = aBytes->size();
    ampersands = aBytes->count('&');
  } else {
    // Half the byte cap, since each character is two bytes; checked before Clear, so oversized
    // text leaves the document as it was.
    if (aText->size() > kMaxXmlInputBytes / 2)
      throw EXmlError(QStringLiteral("XML text is longer than %1 characters").arg(kMaxXmlInputBytes / 2));
    reader = std::make_unique<QXmlStreamReader>(*aText);
    rawChars = aText->size();
    ampersands = aText->count(QLatin1Char('&'));
  }
  Clear();
  // Set after Clear, which resets to UTF-8; an empty aEncoding (stream, Ansi text) therefore
  // leaves UTF-8.
  if (!aEncoding.isEmpty()) FEncoding = aEncoding;
  // Empty text yields an empty, unmodified document with no parse error; empty bytes still go to
  // the reader.
  if (aText && aText->isEmpty()) {
    FModified = false;
    return;
  }
  try {
    TXmlReader(*this, *reader, rawChars, ampersands).Read();
  } catch (...) {
    // A failed file or stream load drops the partial tree; a failed string load keeps what the
    // reader built.
    if (aKind != TLoadKind::String) {
      Clear();
      FModified = false;
    }
    throw;
  }
  FModified = false;
}

void TXmlDoc::LoadFromFile(const QString& aFileName) {
  // Set before opening, so a failed load still changes the remembered file name.
  FFilename = aFileName;
  QFile file(aFileName);
  TReadRefusal refusal;
  if (!OpenForReading(file, QIODevice::ReadOnly, &refusal))
    throw EXmlError(QStringLiteral("Cannot open file \"%1\". %2").arg(aFileName, refusal.Reason));
  // Refuses by size before reading; ReadBounded still enforces the cap while reading.
  if (file.size() > kMaxXmlInputBytes)
    throw EXmlError(QStringLiteral("File \"%1\" is larger than %2 bytes").arg(aFileName).arg(kMaxXmlInputBytes));
  const QByteArray bytes = ReadBounded(file, QStringLiteral("File \"%1\"").arg(aFileName));
  Load(&bytes, nullptr, TLoadKind::File, DetectEncoding(bytes));
  // A file that parses but gives no document element is an error here; LoadFromStream accepts it.
  if (GetIsEmpty()) throw EXmlError(QStringLiteral("Invalid XML File !"));
}

void TXmlDoc::LoadFromStream(QIODevice& aStream) {
  const QByteArray bytes = ReadBounded(aStream, QStringLiteral("XML stream"));
  Load(&bytes, nullptr, TLoadKind::Stream, QString());
}

void TXmlDoc::SetAsString(const QString& aText) { Load(nullptr, &aText, TLoadKind::String, kXmlEncodingUTF16); }

void TXmlDoc::SetAsUTF8String(const QString& aText) { Load(nullptr, &aText, TLoadKind::String, kXmlEncodingUTF8); }

void TXmlDoc::SetAsAnsiString(const QString& aText) { Load(nullptr, &aText, TLoadKind::String, QString()); }

// Conversion errors propagate before the document is cleared.
void TXmlDoc::SetAsCPXML(const QString& aText) { SetAsString(CPXMLToText(aText)); }

void TXmlDoc::loadXML(const QString& aText) {
  Clear();
  // Empty text clears without parsing; a parse error skips the FModified reset.
  if (!aText.isEmpty()) SetAsString(aText);
  FModified = false;
}

// ---- Saving ----

QByteArray TXmlDoc::Serialize(bool aOmitDeclaration, bool aCompactDocElement, const QString& aEncoding,
                              bool bWriteBOM, QString* aText) {
  TXmlWriter writer(FStrictXML, aEncoding);
  // The save methods pass their omit-declaration flag as aCompactDocElement; only SaveToFile
  // reaches the aOmitDeclaration branch, whose GetDocumentElement creates "XmlDoc" in an empty
  // document.
  if (aCompactDocElement) {
    if (!GetIsEmpty()) writer.WriteNode(*FElement->FElements.front(), 1, true);
  } else if (aOmitDeclaration) {
    writer.WriteNode(*GetDocumentElement(), 1, false);
  } else {
    writer.WriteNode(*FElement, 0, false);
  }
  if (aText) *aText = writer.Text();
  return writer.Encode(bWriteBOM);
}

void TXmlDoc::SaveToStream(QIODevice& aStream, bool aOmitXMLDeclaration, const QString& aEncoding,
                           bool bWriteBOM) {
  // Any remembered encoding other than UTF-16, such as Windows-1252, is written as UTF-8.
  QString encoding = FEncoding == kXmlEncodingUTF16 ? kXmlEncodingUTF16 : kXmlEncodingUTF8;
  if (!aEncoding.isEmpty()) encoding = aEncoding;
  QByteArray bytes;
  if (!GetIsEmpty()) bytes = Serialize(false, aOmitXMLDeclaration, encoding, bWriteBOM, nullptr);
  // Remembered only when the caller named one or a declaration was written: SaveToStream(s, true)
  // on a UTF-16 document keeps UTF-16.
  if (!aEncoding.isEmpty() || (!GetIsEmpty() && !aOmitXMLDeclaration)) FEncoding = encoding;
  FModified = false;
  // FModified is already false when a short write throws.
  if (!bytes.isEmpty() && aStream.write(bytes) != bytes.size())
    throw EXmlError(QStringLiteral("Cannot write the XML stream. %1").arg(aStream.errorString()));
}

QString TXmlDoc::SaveToString(bool aOmitXMLDeclaration) {
  QString text;
  if (!GetIsEmpty()) Serialize(false, aOmitXMLDeclaration, kXmlEncodingUTF16, false, &text);
  // UTF-16 is recorded even when the empty document wrote nothing.
  FEncoding = kXmlEncodingUTF16;
  FModified = false;
  return text;
}

QString TXmlDoc::SaveToUTF8String(bool aOmitXMLDeclaration) {
  QString text;
  if (!GetIsEmpty()) Serialize(false, aOmitXMLDeclaration, kXmlEncodingUTF8, false, &text);
  FEncoding = kXmlEncodingUTF8;
  FModified = false;
  return text;
}

QString TXmlDoc::GetAsAnsiString() {
  QString text;
  // Leaves the remembered encoding as it was.
  if (!GetIsEmpty()) Serialize(false, true, kXmlEncodingUTF16, false, &text);
  FModified = false;
  return XmlAnsiFilter(text);
}

QString TXmlDoc::GetAsCPXML() { return TextToCPXML(GetAsString()); }

QString TXmlDoc::GetAsSQLUnicodeLiteral() {
  QString text = GetAsString();
  // a'b becomes N'a''b'.
  text.replace(QLatin1Char('\''), QStringLiteral("''"));
  return QStringLiteral("N'") + text + QLatin1Char('\'');
}

void TXmlDoc::SaveToFile(const QString& aFileName, const QString& aEncoding, bool bBackup) {
  QString encoding = FEncoding == kXmlEncodingUTF16 ? kXmlEncodingUTF16 : kXmlEncodingUTF8;
  if (!aEncoding.isEmpty()) encoding = aEncoding;
  // Serializes even an empty document and always writes a BOM.
  const QByteArray bytes = Serialize(FomitXMLDeclaration, false, encoding, true, nullptr);
  // FFilename changes only through the callback XmlSafeSave invokes; if it throws, encoding and
  // FModified stay as they were.
  XmlSafeSave(aFileName, bytes, bBackup, [&] { FFilename = aFileName; });
  if (!FomitXMLDeclaration) FEncoding = encoding;
  FModified = false;
}

// ---- Paths and the node cache ----

void TXmlDoc::AddToNodeCache(const QString& aKey, const IXMLElement& aNode) {
  // The first entry for a key stays; GetNodeFromPath, by contrast, overwrites.
  if (!FNodePathCache.contains(aKey)) FNodePathCache.insert(aKey, aNode);
}

// A cached node is handed out only while it still stands where its key
// says: alive, in this tree, at the depth of the path, under the names of
// the path's steps (the first step is never compared), and, for an
// attribute key, still carrying the value. Anything else drops the entry.
IXMLElement TXmlDoc::CachedNode(const QString& aKey, const QStringList& aSteps, const QString& aAttributeName,
                                const QString& aValue) {
  auto it = FNodePathCache.find(aKey);
  if (it == FNodePathCache.end()) return {};
  IXMLElement node = it->lock();
  // For "/Doc/A/B" the node must be at level 3; the loop then checks B (or its attribute) and A,
  // but never Doc, since lookups take whatever document element exists.
  bool valid = node && IsInTree(node.get()) && node->GetLevel() == std::max<qsizetype>(1, aSteps.size());
  IXMLElement step = node;
  for (qsizetype i = aSteps.size() - 1; valid && i >= 1; --i) {
    if (i == aSteps.size() - 1 && !aAttributeName.isEmpty())
      valid = EqualsIgnoringAsciiCase(step->GetAttribute(aAttributeName), aValue);
    else
      valid = step->GetTagName() == aSteps[i];
    step = step->GetParent();
  }
  if (!valid) {
    // The stale entry is dropped so the next lookup rebuilds it.
    FNodePathCache.erase(it);
    return {};
  }
  return node;
}

IXMLElement TXmlDoc::GetNodeFromPath(const QString& aPath, const QString& aAttributeName, const QString& aValue) {
  // With an attribute the key is e.g. "/Doc/A;id;7", distinct from "/Doc/A".
  const QString key = aAttributeName.isEmpty()
                          ? aPath
                          : aPath + QLatin1Char(';') + aAttributeName + QLatin1Char(';') + aValue;
  // Empty parts are skipped, so "//Doc//A/" walks like "/Doc/A" but caches under its own key.
  const QStringList steps = aPath.split(QLatin1Char('/'), Qt::SkipEmptyParts);
  if (IXMLElement cached = CachedNode(key, steps, aAttributeName, aValue)) return cached;
  if (!aPath.startsWith(QLatin1Char('/')))
    throw EXmlError(QStringLiteral("Invalid node path format, missing / char !"));
  // An empty document gets its element named after the first step ("/Config/X" creates Config, "/"
  // creates XmlDoc); otherwise the existing element is used whatever its name.
  if (GetIsEmpty()) CreateNewDocumentElement(steps.isEmpty() ? QStringLiteral("XmlDoc") : steps.first());
  IXMLElement current = FElement->FElements.front();
  for (qsizetype i = 1; i < steps.size(); ++i) {
    if (i == steps.size() - 1 && !aAttributeName.isEmpty())
      current = current->GetNodeByAttributeValue(steps[i], aAttributeName, aValue, true);
    else
      current = current->GetNode(steps[i], true);
  }
  // Replaces any entry for the key, including one CachedNode just rejected.
  FNodePathCache.insert(key, current);
  return current;
}

// Process-wide; replaces any hook set earlier.
void TXmlDoc::SetSaveFaultHook(std::function<void(const QString&)> aHook) { XmlSetSaveFaultHook(std::move(aHook)); }
