/*
 * Turns an element tree into XML text and then into bytes. WriteNode walks a node and its children
 * recursively, appending to FText through AppendEscaped for texts and attribute values and
 * AppendRaw for CDATA, comments, processing instructions and DOCTYPE, after the strict checks. In
 * the single-byte encoding both consult AnsiByte, so characters Windows-1252 lacks become
 * character references or '?'. Encode converts the whole FText once writing is done.
 */
#include "foundation/xml_writer.h"

#include "foundation/xml_doc.h"
#include "foundation/xml_element.h"
#include "foundation/xml_errors.h"
#include "foundation/xml_value_format.h"

namespace {

// Windows-1252 bytes 0x80..0x9F; 0 where the code page maps the byte to the
// C1 control of the same number.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// The Windows-1252 byte of a character, or -1.
int AnsiByte(char16_t c) {
  // Below 0x80 and 0xA0..0xFF a code point is its own byte; 0x80..0x9F pass only where the table
  // holds 0; other characters are searched, index i giving byte 0x80 + i.
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return c;
  if (c <= 0x9F) return kCp1252High[c - 0x80] == 0 ? int(c) : -1;
  for (int i = 0; i < 32; ++i)
    if (kCp1252High[i] == c) return 0x80 + i;
  return -1;
}

bool IsExcludedChar(char16_t c) {
  return (c < 0x20 && c != u'\t' && c != u'\r' && c != u'\n') || c == 0xFFFE || c == 0xFFFF;
}

EXmlError Refused(const QString& aWhat) { return EXmlError(QStringLiteral("Invalid XML output: %1").arg(aWhat)); }

}  // namespace

QByteArray XmlToAnsi(const QString& aText) {
  QByteArray out;
  out.reserve(aText.size());
  for (qsizetype i = 0; i < aText.size(); ++i) {
    char16_t c = aText[i].unicode();
    // A surrogate pair is read as one character whose high half decides the output, so a character
    // outside the BMP yields one byte, not two.
    if (QChar::isHighSurrogate(c) && i + 1 < aText.size() && aText[i + 1].isLowSurrogate()) ++i;
    int b = AnsiByte(c);
    out.append(b < 0 ? '?' : char(b));
  }
  return out;
}

QString XmlAnsiFilter(const QString& aText) {
  QString out;
  out.reserve(aText.size());
  for (qsizetype i = 0; i < aText.size(); ++i) {
    char16_t c = aText[i].unicode();
    // Each step appends exactly one character, so the result has as many characters as XmlToAnsi
    // gives bytes.
    if (QChar::isHighSurrogate(c) && i + 1 < aText.size() && aText[i + 1].isLowSurrogate()) ++i;
    out.append(AnsiByte(c) < 0 ? QChar(u'?') : QChar(c));
  }
  return out;
}

TXmlWriter::TXmlWriter(bool aStrict, const QString& aEncoding)
    : FStrict(aStrict), FSingleByte(aEncoding == kXmlEncodingAnsi), FEncoding(aEncoding) {
  // Refusing every other name here leaves Encode's last branch to the single-byte encoding alone.
  if (aEncoding != kXmlEncodingUTF8 && aEncoding != kXmlEncodingUTF16 && aEncoding != kXmlEncodingAnsi)
    throw EXmlError(QStringLiteral("Unsupported encoding \"%1\"").arg(aEncoding));
}

void TXmlWriter::CheckName(const QString& aName) const {
  if (FStrict && !IsValidXmlName(aName)) throw Refused(QStringLiteral("\"%1\" is not an XML name").arg(aName));
}

void TXmlWriter::CheckChars(const QString& aValue) const {
  if (!FStrict) return;
  for (QChar c : aValue)
    if (IsExcludedChar(c.unicode()))
      throw Refused(QStringLiteral("character U+%1 is not allowed in XML").arg(c.unicode(), 4, 16, QLatin1Char('0')));
}

// CDATA does not recognise references, so the section is closed around one and reopened: U+1F600
// becomes "]]>&#128512;<![CDATA[".
void TXmlWriter::AppendUnencodable(char32_t aCode, bool aInCData) {
  const QString ref = QStringLiteral("&#%1;").arg(uint(aCode));
  if (aInCData)
    FText += QStringLiteral("]]>") + ref + QStringLiteral("<![CDATA[");
  else
    FText += ref;
}

// Raw content (CDATA, comments, processing instructions, DOCTYPE).
void TXmlWriter::AppendRaw(const QString& aValue, bool aInCData) {
  // UTF-8 and UTF-16 hold every character, so raw content goes in unchanged.
  if (!FSingleByte) {
    FText += aValue;
    return;
  }
  for (qsizetype i = 0; i < aValue.size(); ++i) {
    char16_t c = aValue[i].unicode();
    if (AnsiByte(c) >= 0) {
      FText += QChar(c);
    } else if (aInCData) {
      char32_t code = c;
      if (QChar::isHighSurrogate(c) && i + 1 < aValue.size() && aValue[i + 1].isLowSurrogate())
        code = QChar::surrogateToUcs4(c, aValue[++i].unicode());
      AppendUnencodable(code, true);
    } else {
      FText += QLatin1Char('?');  // no reference is possible here
    }
  }
}

void TXmlWriter::AppendEscaped(const QString& aValue, bool aAttribute) {
  const qsizetype n = aValue.size();
  for (qsizetype i = 0; i < n; ++i) {
    const char16_t c = aValue[i].unicode();
    switch (c) {
      case u'&': FText += QStringLiteral("&amp;"); break;
      case u'<': FText += QStringLiteral("&lt;"); break;
      case u'>': FText += QStringLiteral("&gt;"); break;
      // Attribute values are delimited by double quotes, so only there must the quote be escaped.
      case u'"':
        FText += aAttribute ? QStringLiteral("&quot;") : QStringLiteral("\"");
        break;
      // Literal tabs and line breaks in attribute values become spaces when read back, so they are
      // written as references.
      case u'\t':
        FText += aAttribute ? QStringLiteral("&#9;") : QStringLiteral("\t");
        break;
      case u'\r':
      case u'\n':
        // CR LF, lone CR and lone LF are one line break each.
        if (c == u'\r' && i + 1 < n && aValue[i + 1] == u'\n') ++i;
        // Example: "a\r\nb" becomes "a&#xA;b" in an attribute and "a\nb" in text.
        FText += aAttribute ? QStringLiteral("&#xA;") : QStringLiteral("\n");
        break;
      default:
        // A surrogate pair becomes one reference to the whole code point, not two.
        if (FSingleByte && AnsiByte(c) < 0) {
          char32_t code = c;
          if (QChar::isHighSurrogate(c) && i + 1 < n && aValue[i + 1].isLowSurrogate())
            code = QChar::surrogateToUcs4(c, aValue[++i].unicode());
          AppendUnencodable(code, false);
        } else {
          FText += QChar(c);
        }
    }
  }
}

void TXmlWriter::WriteNode(const TXMLElement& aNode, int aLevel, bool aCompact) {
  const bool isRoot = aLevel == 0;
  // Levels 0 and 1 get no tabs; a node at level 3 gets two.
  const QString indent = aCompact || aLevel < 2 ? QString() : QString(aLevel - 1, QLatin1Char('\t'));
  FText += indent;
  const auto& children = aNode.Children();
  const QString& name = aNode.GetTagName();
  const QString& text = aNode.RawText();
  // Outside compact mode the root is written as the XML declaration, naming the encoding only for
  // UTF-8 and UTF-16; in compact mode it goes through the switch.
  if (isRoot && !aCompact) {
    FText += QStringLiteral("<?xml version=\"1.0\"");
    if (FEncoding == kXmlEncodingUTF8 || FEncoding == kXmlEncodingUTF16)
      FText += QStringLiteral(" encoding=\"") + FEncoding + QLatin1Char('"');
    FText += QStringLiteral("?>");
  } else {
    switch (aNode.TokenType()) {
      case rtOpenElement: {
        CheckName(name);
        FText += QLatin1Char('<') + name;
        for (const QString& key : aNode.GetAttributesKeys()) {
          CheckName(key);
          const QString value = aNode.GetAttribute(key);
          CheckChars(value);
          FText += QLatin1Char(' ') + key + QStringLiteral("=\"");
          AppendEscaped(value, true);
          FText += QLatin1Char('"');
        }
        // No children and no text gives <a x="1"/>; text without children puts the end tag on the
        // same line; with children the end tag follows them.
        FText += !children.empty() || !text.isEmpty() ? QStringLiteral(">") : QStringLiteral("/>");
        if (!text.isEmpty()) {
          CheckChars(text);
          AppendEscaped(text, false);
          if (children.empty()) FText += QStringLiteral("</") + name + QLatin1Char('>');
        }
        break;
      }
      case rtCData:
        if (FStrict && text.contains(QStringLiteral("]]>"))) throw Refused(QStringLiteral("\"]]>\" inside CDATA"));
        CheckChars(text);
        FText += QStringLiteral("<![CDATA[");
        AppendRaw(text, true);
        FText += QStringLiteral("]]>");
        break;
      case rtComment:
        if (FStrict && (text.contains(QStringLiteral("--")) || text.endsWith(QLatin1Char('-'))))
          throw Refused(QStringLiteral("\"--\" or a final \"-\" inside a comment"));
        CheckChars(text);
        FText += QStringLiteral("<!--");
        AppendRaw(text, false);
        FText += QStringLiteral("-->");
        break;
      case rtProcessingInstruction:
        CheckName(name);
        if (FStrict && text.contains(QStringLiteral("?>")))
          throw Refused(QStringLiteral("\"?>\" inside a processing instruction"));
        CheckChars(text);
        FText += QStringLiteral("<?") + name;
        // Without data a processing instruction is written "<?name?>", with no trailing space.
        if (!name.isEmpty() && !text.isEmpty()) FText += QLatin1Char(' ');
        AppendRaw(text, false);
        FText += QStringLiteral("?>");
        break;
      case rtDocType:
        FText += QStringLiteral("<!DOCTYPE ");
        AppendRaw(text, false);
        FText += QLatin1Char('>');
        break;
    }
  }
  if (!aCompact) FText += QStringLiteral("\r\n");
  // Children are written one level deeper; the root writes no end tag after them.
  for (const IXMLElement& child : children) WriteNode(*child, aLevel + 1, aCompact);
  if (!children.empty() && !isRoot) {
    FText += indent + QStringLiteral("</") + name + QLatin1Char('>');
    if (!aCompact) FText += QStringLiteral("\r\n");
  }
}

QByteArray TXmlWriter::Encode(bool bWriteBOM) const {
  // Nothing written means no bytes, not even a BOM.
  if (FText.isEmpty()) return QByteArray();
  QByteArray out;
  if (FEncoding == kXmlEncodingUTF8) {
    if (bWriteBOM) out = QByteArray("\xEF\xBB\xBF", 3);
    out += FText.toUtf8();
  } else if (FEncoding == kXmlEncodingUTF16) {
    // Little-endian, low byte first, matching the FF FE BOM: U+00E9 becomes E9 00.
    if (bWriteBOM) out = QByteArray("\xFF\xFE", 2);
    out.reserve(out.size() + FText.size() * 2);
    for (QChar c : FText) {
      out.append(char(c.unicode() & 0xFF));
      out.append(char(c.unicode() >> 8));
    }
  } else {
    out = XmlToAnsi(FText);  // references already stand for what it lacks
  }
  return out;
}
