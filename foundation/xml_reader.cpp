/*
 * Builds a TXmlDoc's tree from a QXmlStreamReader, one token at a time, under the document's root
 * element. A stack of open elements gives each token its parent, and plain text is collected and
 * handed to an element only when a different token arrives. A DTD is checked before any entity is
 * used, and every character the reader delivers is counted against the raw input size handed to
 * the constructor plus kMaxXmlExpandedChars. Reading stops as soon as the document element closes.
 */
#include "foundation/xml_reader.h"

#include <algorithm>
#include <vector>

#include <QHash>
#include <QSet>
#include <QXmlStreamReader>

#include "foundation/xml_doc.h"
#include "foundation/xml_errors.h"
#include "foundation/xml_limits.h"

namespace {

// Length an internal entity expands to, references to other entities
// followed (XML 1.0, 4.4.5); capped at kMaxXmlEntityExpansion + 1. Returns
// -1 for a reference cycle.
int64_t ExpandedLength(const QString& aName, const QHash<QString, QString>& aValues, QHash<QString, int64_t>& aMemo,
                       QSet<QString>& aInProgress) {
  // Memoised results keep shared sub-entities from being measured more than once.
  if (auto it = aMemo.constFind(aName); it != aMemo.cend()) return *it;
  auto value = aValues.constFind(aName);
  // Names with no declared value count as a single character.
  if (value == aValues.cend()) return 1;  // a predefined or undeclared name
  if (aInProgress.contains(aName)) return -1;
  aInProgress.insert(aName);
  const QString& v = *value;
  int64_t length = 0;
  // The scan stops once the cap is passed. A character reference such as "&#65;" is not followed,
  // so each of its characters is counted.
  for (qsizetype i = 0; i < v.size() && length <= kMaxXmlEntityExpansion; ++i) {
    if (v[i] == u'&') {
      qsizetype end = v.indexOf(QLatin1Char(';'), i);
      if (end > i + 1 && v[i + 1] != u'#') {
        // Example: with a = "&b;&b;" and b = "xyz", b measures 3 and a measures 6.
        int64_t sub = ExpandedLength(v.mid(i + 1, end - i - 1), aValues, aMemo, aInProgress);
        if (sub < 0) return -1;
        length += sub;
        i = end;
        continue;
      }
    }
    ++length;
  }
  aInProgress.remove(aName);
  // Capping at kMaxXmlEntityExpansion + 1 is enough for CheckDtd to tell an oversized entity from
  // one that fits.
  length = std::min<int64_t>(length, kMaxXmlEntityExpansion + 1);
  aMemo.insert(aName, length);
  return length;
}

}  // namespace

TXmlReader::TXmlReader(TXmlDoc& aDoc, QXmlStreamReader& aReader, int64_t aRawChars, int64_t aRawAmpersands)
    : FDoc(aDoc), FReader(aReader), FRawChars(aRawChars), FRawAmpersands(aRawAmpersands) {
  // Qualified names are taken as written; prefixes are not resolved.
  FReader.setNamespaceProcessing(false);
  // Qt's own limit works per entity; CheckDtd and the charge counter below bound the total.
  FReader.setEntityExpansionLimit(kMaxXmlEntityExpansion);
}

void TXmlReader::Fail(const QString& aMessage) const {
  // Adds the reader's current line and column to the message.
  throw EXmlError(QStringLiteral("%1 (line %2, column %3)")
                      .arg(aMessage)
                      .arg(FReader.lineNumber())
                      .arg(FReader.columnNumber()));
}

// External entities are refused outright; internal ones are measured before
// any of them is expanded, so that a document cannot make the reader build
// more text than kMaxXmlExpandedChars beyond its own size.
void TXmlReader::CheckDtd() {
  QHash<QString, QString> values;
  for (const QXmlStreamEntityDeclaration& e : FReader.entityDeclarations()) {
    // Any system id, public id or notation marks an external or unparsed entity.
    if (!e.systemId().isEmpty() || !e.publicId().isEmpty() || !e.notationName().isEmpty())
      Fail(QStringLiteral("External entity \"%1\" refused").arg(e.name()));
    values.insert(e.name().toString(), e.value().toString());
  }
  if (values.isEmpty()) return;
  QHash<QString, int64_t> memo;
  int64_t longest = 0;
  for (auto it = values.cbegin(); it != values.cend(); ++it) {
    QSet<QString> inProgress;
    int64_t length = ExpandedLength(it.key(), values, memo, inProgress);
    if (length < 0) Fail(QStringLiteral("Entity \"%1\" refers to itself").arg(it.key()));
    if (length > kMaxXmlEntityExpansion)
      Fail(QStringLiteral("Entity \"%1\" expands to more than %2 characters").arg(it.key()).arg(kMaxXmlEntityExpansion));
    longest = std::max(longest, length);
  }
  // Each raw ampersand could reference the longest entity, so this is an upper bound: 1000
  // ampersands with a longest entity of 2000 characters give 2,000,000, which is refused.
  if (FRawAmpersands * longest > kMaxXmlExpandedChars)
    Fail(QStringLiteral("Entity expansion could exceed %1 characters").arg(kMaxXmlExpandedChars));
}

void TXmlReader::FlushText(const IXMLElement& aNode) {
  if (FPendingText.isEmpty()) return;
  // The reader hands line breaks over as LF (XML 1.0, 2.11); the tree keeps
  // them as CR LF.
  FPendingText.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
  // AddText drops all-white-space text.
  aNode->AddText(FPendingText);
  FPendingText.clear();
}

void TXmlReader::Read() {
  IXMLElement root = FDoc.FElement;
  std::vector<IXMLElement> open;  // open elements, innermost last
  bool sawToken = false;
  bool documentElementDone = false;
  while (!documentElementDone) {
    QXmlStreamReader::TokenType token = FReader.readNext();
    if (token == QXmlStreamReader::Invalid) {
      // An input without any element ends early at the top level: that is an
      // empty document, told apart by the caller.
      if (FReader.error() == QXmlStreamReader::PrematureEndOfDocumentError && open.empty()) {
        // Nothing at all was read. Input with only a declaration or comments ends here as an empty
        // document.
        if (!sawToken) throw EXmlError(QStringLiteral("Token not found, invalid XML file !"));
        break;
      }
      Fail(FReader.errorString());
    }
    if (token == QXmlStreamReader::EndDocument) break;
    // A StartDocument token without a version means no XML declaration, so it does not count as
    // seen.
    if (token != QXmlStreamReader::StartDocument || !FReader.documentVersion().isEmpty()) sawToken = true;

    const IXMLElement current = open.empty() ? root : open.back();
    // Pending text is flushed before any token other than plain text, so it goes to the element
    // open at that moment: in "<a>hi<b/></a>", "hi" reaches a when b starts.
    if (token != QXmlStreamReader::Characters || FReader.isCDATA()) FlushText(current);

    // Every character a token hands over counts against the expansion budget.
    auto charge = [this](qsizetype aChars) {
      FDeliveredChars += aChars;
      if (FDeliveredChars > FRawChars + kMaxXmlExpandedChars)
        Fail(QStringLiteral("Entity expansion exceeds %1 characters").arg(kMaxXmlExpandedChars));
    };

    switch (token) {
      case QXmlStreamReader::StartDocument:
        if (!FReader.documentVersion().isEmpty()) {
          root->SetAttribute(QStringLiteral("version"), FReader.documentVersion().toString());
          if (!FReader.documentEncoding().isEmpty())
            root->SetAttribute(QStringLiteral("encoding"), FReader.documentEncoding().toString());
          if (FReader.isStandaloneDocument()) root->SetAttribute(QStringLiteral("standalone"), QStringLiteral("yes"));
        }
        break;
      case QXmlStreamReader::DTD:  // only possible before the document element
        CheckDtd();
        break;
      case QXmlStreamReader::StartElement: {
        if (int64_t(open.size()) >= kMaxXmlDepth)
          Fail(QStringLiteral("Elements nested deeper than %1 levels").arg(kMaxXmlDepth));
        // The node is created without a name and attached, and its name is then set through
        // SetTagName so that an invalid name raises EXmlError.
        IXMLElement node = TXMLElement::Create(current, QString(), QString(), rtOpenElement, FReader.lineNumber());
        current->AppendChild(node);
        node->SetTagName(FReader.qualifiedName().toString());
        for (const QXmlStreamAttribute& a : FReader.attributes()) {
          const QString name = a.qualifiedName().toString();
          const QString value = a.value().toString();
          charge(value.size());
          node->SetAttribute(name, value);
          // The first element found for each path, attribute-name and value key is cached; later
          // duplicates are not. The path includes the new node, since it is already attached.
          if (name.compare(QLatin1String("name"), Qt::CaseInsensitive) == 0 && !value.isEmpty()) {
            const QString key = node->GetPath() + QLatin1Char(';') + name + QLatin1Char(';') + value;
            if (!FDoc.FNodePathCache.contains(key)) FDoc.FNodePathCache.insert(key, node);
          }
        }
        open.push_back(node);
        break;
      }
      case QXmlStreamReader::EndElement: {
        IXMLElement node = open.back();
        open.pop_back();
        // Fires once a node and its whole subtree are complete.
        if (FDoc.FOnAfterAddChildNode) FDoc.FOnAfterAddChildNode(node, IXMLElement());
        // Closing the document element ends the loop, and anything after it is not read.
        if (open.empty()) documentElementDone = true;
        break;
      }
      case QXmlStreamReader::Characters:
        charge(FReader.text().size());
        if (FReader.isCDATA()) {
          // CDATA becomes its own child node, and only inside an element; CDATA outside an element
          // is counted but not kept.
          if (!open.empty())
            current->AppendChild(TXMLElement::Create(current, QStringLiteral("CDATA"), FReader.text().toString(),
                                                     rtCData, FReader.lineNumber()));
        } else {
          FPendingText += FReader.text();
        }
        break;
      case QXmlStreamReader::Comment:
        // Comments and processing instructions outside the document element are dropped uncounted.
        if (!open.empty()) {
          charge(FReader.text().size());
          current->AppendChild(TXMLElement::Create(current, QStringLiteral("COMMENT"), FReader.text().toString(),
                                                   rtComment, FReader.lineNumber()));
        }
        break;
      case QXmlStreamReader::ProcessingInstruction:
        if (!open.empty()) {
          charge(FReader.processingInstructionData().size());
          current->AppendChild(TXMLElement::Create(current, FReader.processingInstructionTarget().toString(),
                                                   FReader.processingInstructionData().toString(),
                                                   rtProcessingInstruction, FReader.lineNumber()));
        }
        break;
      default:  // unexpanded entity references
        break;
    }
  }
  // Hands over any text still pending when the loop ends.
  FlushText(open.empty() ? root : open.back());
}
