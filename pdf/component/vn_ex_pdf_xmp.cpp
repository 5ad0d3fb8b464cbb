// Custom properties in the document's XMP packet, added by text editing of
// the packet (UTF-8) at places found by searching for fixed markup.
#include <cstddef>
#include <string>
#include <string_view>

#include "pdf/component/vn_ex_pdf_doc.h"
#include "pdf/document/vn_pd_document.h"
#include "pdf/objects/vn_methods.h"

namespace {

struct TSchema {
  const char* Prefix;
  const char* Namespace;
};

const TSchema kSchemas[] = {
    {"pdf", "http://ns.adobe.com/pdf/1.3/"},
    {"xmp", "http://ns.adobe.com/xap/1.0/"},
    {"dc", "http://purl.org/dc/elements/1.1/"},
    {"xmpBJ", "http://ns.adobe.com/xap/1.0/bj/"},
    {"xmpRights", "http://ns.adobe.com/xap/1.0/rights/"},
    {"xmpTPg", "http://ns.adobe.com/xap/1.0/t/pg/"},
};

// The packet a document without metadata starts from.
const char kDefaultPacket[] =
    "<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d'?>\r\n"
    "<x:xmpmeta xmlns:x='adobe:ns:meta/'>\r\n"
    "<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'\r\n"
    " xmlns:iX='http://ns.adobe.com/iX/1.0/'>\r\n"
    "</rdf:RDF>\r\n"
    "</x:xmpmeta>\r\n"
    "<?xpacket end='w'?>\r\n";

[[noreturn]] void Fail(const std::string& AMessage) { throw vnPDFUtils::EPDFException(AMessage); }

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// An XML name without a colon: ASCII letters, digits, "_", "-", "." (not
// first) and any non-ASCII character (UTF-8 bytes).
bool IsNCName(std::string_view AName) {
  if (AName.empty()) return false;
  for (size_t i = 0; i < AName.size(); ++i) {
    const auto c = static_cast<unsigned char>(AName[i]);
    const bool start = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c >= 0x80;
    const bool rest = start || (c >= '0' && c <= '9') || c == '-' || c == '.';
    if (!(i == 0 ? start : rest)) return false;
  }
  // "xml" in any letter case starts the names XML keeps for itself.
  return !(AName.size() >= 3 && (AName[0] | 0x20) == 'x' && (AName[1] | 0x20) == 'm' && (AName[2] | 0x20) == 'l');
}

// Text as XML character data and attribute text: markup characters as
// entities; control characters XML does not allow are dropped.
std::string Escape(std::string_view AText) {
  std::string out;
  for (char c : AText) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '\'': out += "&apos;"; break;
      case '"': out += "&quot;"; break;
      default:
        if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r') break;
        out += c;
    }
  }
  return out;
}

// UTF-16 as UTF-8; an unpaired surrogate, which XML cannot hold, is an error.
std::string ToUtf8(const std::u16string& AText, const char* AWhat) {
  for (size_t i = 0; i < AText.size(); ++i) {
    const char16_t c = AText[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < AText.size() && AText[i + 1] >= 0xDC00 && AText[i + 1] <= 0xDFFF) {
      ++i;
      continue;
    }
    if (c >= 0xD800 && c <= 0xDFFF) Fail(std::string("The XMP property ") + AWhat + " is not valid UTF-16");
  }
  return vnMethods::WideToUtf8(AText);
}

// The end of the markup item (tag, comment, processing instruction) that
// starts at AStart ("<"): the position after its ">", npos when open.
size_t ItemEnd(const std::string& X, size_t AStart) {
  if (X.compare(AStart, 4, "<!--") == 0) {
    const size_t e = X.find("-->", AStart + 4);
    return e == std::string::npos ? e : e + 3;
  }
  if (X.compare(AStart, 9, "<![CDATA[") == 0) {
    const size_t e = X.find("]]>", AStart + 9);
    return e == std::string::npos ? e : e + 3;
  }
  if (X.compare(AStart, 2, "<?") == 0) {
    const size_t e = X.find("?>", AStart + 2);
    return e == std::string::npos ? e : e + 2;
  }
  char quote = 0;
  for (size_t i = AStart + 1; i < X.size(); ++i) {
    const char c = X[i];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '\'' || c == '"') {
      quote = c;
    } else if (c == '>') {
      return i + 1;
    }
  }
  return std::string::npos;
}

// Where the packet's tags are: the visitor sees each start tag's name
// range and whole extent; comments, processing instructions and CDATA are
// stepped over. Stops when the visitor answers true.
template <class F>
void ForEachStartTag(const std::string& X, F AVisit) {
  size_t p = X.find('<');
  while (p != std::string::npos) {
    const size_t end = ItemEnd(X, p);
    if (end == std::string::npos) return;
    if (p + 1 < X.size() && X[p + 1] != '/' && X[p + 1] != '!' && X[p + 1] != '?') {
      size_t n = p + 1;
      while (n < end && !IsSpace(X[n]) && X[n] != '>' && X[n] != '/') ++n;
      if (AVisit(p, n, end)) return;
    }
    p = X.find('<', end);
  }
}

struct TAttribute {
  size_t Start = std::string::npos;  // of the name
  size_t ValueStart = 0;             // after the opening quote
  size_t ValueEnd = 0;               // at the closing quote
};

// The attributes of the start tag [ANameEnd, AEnd), visited in order.
template <class F>
void ForEachAttribute(const std::string& X, size_t ANameEnd, size_t AEnd, F AVisit) {
  size_t i = ANameEnd;
  while (i < AEnd) {
    while (i < AEnd && IsSpace(X[i])) ++i;
    const size_t nameStart = i;
    while (i < AEnd && !IsSpace(X[i]) && X[i] != '=' && X[i] != '>' && X[i] != '/') ++i;
    if (i == nameStart) return;
    const std::string_view name(X.data() + nameStart, i - nameStart);
    while (i < AEnd && IsSpace(X[i])) ++i;
    if (i >= AEnd || X[i] != '=') return;
    ++i;
    while (i < AEnd && IsSpace(X[i])) ++i;
    if (i >= AEnd || (X[i] != '\'' && X[i] != '"')) return;
    const char quote = X[i];
    const size_t close = X.find(quote, i + 1);
    if (close == std::string::npos || close >= AEnd) return;
    if (AVisit(name, TAttribute{nameStart, i + 1, close})) return;
    i = close + 1;
  }
}

// The "bytes" attribute of the packet's opening processing instruction
// takes the packet's length in bytes.
void FixByteCount(std::string& X) {
  const size_t pi = X.find("<?xpacket");
  if (pi == std::string::npos) return;
  const size_t piEnd = X.find("?>", pi);
  if (piEnd == std::string::npos) return;
  const size_t at = X.find("bytes='", pi);
  if (at == std::string::npos || at > piEnd) return;
  const size_t from = at + 7;
  const size_t to = X.find('\'', from);
  if (to == std::string::npos || to > piEnd) return;
  X.replace(from, to - from, std::to_string(X.size()));
}

}  // namespace

std::string TvnExPDFDocument::AddXMPProperty(const std::string& APacket, const TvnCustomPDFInfo& AInfo) {
  const size_t schema = AInfo.GetSchema();
  if (schema >= std::size(kSchemas)) Fail("Unknown XMP schema");
  const std::string P = kSchemas[schema].Prefix;
  const std::string N = ToUtf8(AInfo.GetName(), "name");
  if (!IsNCName(N)) Fail("Invalid XMP property name (" + N + ")");
  const std::string V = Escape(ToUtf8(AInfo.GetValue(), "value"));

  std::string X = APacket.empty() ? std::string(kDefaultPacket) : APacket;
  if (X.size() >= 2 && ((X[0] == '\xFE' && X[1] == '\xFF') || (X[0] == '\xFF' && X[1] == '\xFE')))
    Fail("The XMP packet is not UTF-8");

  const std::string qname = P + ":" + N;
  // 1. Before the first element of the prefix.
  size_t element = std::string::npos;
  ForEachStartTag(X, [&](size_t AStart, size_t ANameEnd, size_t) {
    if (ANameEnd - AStart - 1 > P.size() && X.compare(AStart + 1, P.size() + 1, P + ":") == 0) {
      element = AStart;
      return true;
    }
    return false;
  });
  if (element != std::string::npos) {
    X.insert(element, "<" + qname + ">" + V + "</" + qname + ">\r\n");
  } else {
    // 2. Beside the first attribute of the prefix; one of the same name
    // takes the value (an attribute may appear once per tag).
    TAttribute first, same;
    ForEachStartTag(X, [&](size_t, size_t ANameEnd, size_t AEnd) {
      ForEachAttribute(X, ANameEnd, AEnd, [&](std::string_view AName, const TAttribute& A) {
        if (AName.size() > P.size() + 1 && AName.compare(0, P.size() + 1, P + ":") == 0) {
          if (first.Start == std::string::npos) first = A;
          if (AName == qname) same = A;
        }
        return false;
      });
      return first.Start != std::string::npos;
    });
    if (same.Start != std::string::npos) {
      X.replace(same.ValueStart, same.ValueEnd - same.ValueStart, V);
    } else if (first.Start != std::string::npos) {
      X.insert(first.Start, qname + "='" + V + "' ");
    } else {
      // 3. A description of its own, right after the rdf:RDF start tag.
      size_t after = std::string::npos;
      ForEachStartTag(X, [&](size_t AStart, size_t ANameEnd, size_t AEnd) {
        if (X.compare(AStart + 1, ANameEnd - AStart - 1, "rdf:RDF") != 0) return false;
        if (X[AEnd - 2] != '/') after = AEnd;
        return true;
      });
      if (after == std::string::npos) Fail("The XMP packet has no rdf:RDF element");
      X.insert(after, "\r\n\r\n<rdf:Description about=''\r\nxmlns:" + P + "='" + kSchemas[schema].Namespace +
                          "'>\r\n<" + qname + ">" + V + "</" + qname + ">\r\n</rdf:Description>\r\n");
    }
  }
  FixByteCount(X);
  return X;
}

void TvnExPDFDocument::AddCustomPDFInfo(const TvnCustomPDFInfo& CustomDocInfo) {
  TvnPDDocument* doc = PDDoc();
  if (!doc) return;
  doc->SetXMPMetadata(AddXMPProperty(GetXMLMetaData(), CustomDocInfo));
}

void TvnExPDFDocument::SetXMLMetadata(const std::string& AXMLMetaData) {
  if (TvnPDDocument* doc = PDDoc()) doc->SetXMPMetadata(AXMLMetaData);
}
