#pragma once

#include <cstdint>

#include <QString>

#include "foundation/xml_element.h"

class QXmlStreamReader;

// Fills a cleared document from a QXmlStreamReader, token by token: the
// declaration's attributes go on the root, the document element and what it
// holds become nodes (CDATA, comments and processing instructions inside
// elements included), top-level comments and the DTD are dropped, and
// reading ends after the document element. Line breaks in text become CR LF;
// of several pieces of text of one element the last non-blank one stays.
//
// Bounded for untrusted input: entities declared with an external identifier
// are refused, internal ones may not expand the document by more than
// kMaxXmlExpandedChars, elements may not nest deeper than kMaxXmlDepth.
// Errors are EXmlError with the reader's message and line.
class TXmlReader {
 public:
  // aRawChars: size of the input; aRawAmpersands: how many "&" it holds (an
  // upper bound on the entity references it can make).
  TXmlReader(TXmlDoc& aDoc, QXmlStreamReader& aReader, int64_t aRawChars, int64_t aRawAmpersands);

  // Throws EXmlError; what was read before the error stays in the document.
  void Read();

 private:
  void CheckDtd();
  void FlushText(const IXMLElement& aNode);
  [[noreturn]] void Fail(const QString& aMessage) const;

  TXmlDoc& FDoc;
  QXmlStreamReader& FReader;
  int64_t FRawChars;
  int64_t FRawAmpersands;
  int64_t FDeliveredChars = 0;  // characters handed to the tree so far
  QString FPendingText;         // text tokens since the last other token
};
