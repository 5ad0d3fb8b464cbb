#pragma once

#include <QByteArray>
#include <QString>

class TXMLElement;

// Writes nodes in the document layout: level - 1 tabs before each line,
// CR LF after it, the declaration for the root, self-closed empty elements,
// text on the start tag's line. Compact mode drops tabs, line breaks and the
// declaration. Builds the text in memory; Encode turns it into bytes.
//
// Strict mode refuses (EXmlError) names that are no XML names, characters
// that XML excludes, "--" in comments, "]]>" in CDATA and "?>" in processing
// instructions. In the single-byte encoding, characters it lacks are written
// as character references.
class TXmlWriter {
 public:
  TXmlWriter(bool aStrict, const QString& aEncoding);

  void WriteNode(const TXMLElement& aNode, int aLevel, bool aCompact);
  const QString& Text() const { return FText; }
  const QString& Encoding() const { return FEncoding; }
  // The text in the writer's encoding, the BOM first when asked for; no
  // byte at all when nothing was written.
  QByteArray Encode(bool bWriteBOM) const;

 private:
  void CheckName(const QString& aName) const;
  void CheckChars(const QString& aValue) const;
  void AppendEscaped(const QString& aValue, bool aAttribute);
  void AppendUnencodable(char32_t aCode, bool aInCData);
  void AppendRaw(const QString& aValue, bool aInCData);

  bool FStrict;
  bool FSingleByte;  // Windows-1252: unencodable characters become references
  QString FEncoding;
  QString FText;
};

// Windows-1252 conversion of a text; characters the code page lacks become
// "?" as the system's conversion does.
QByteArray XmlToAnsi(const QString& aText);
// The text as it reads back after that conversion.
QString XmlAnsiFilter(const QString& aText);
