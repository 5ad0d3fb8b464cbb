#pragma once

#include <string>

struct _xmlDoc;
struct _xmlNode;

// An XML document read from text (libxml2), as the component hands out
// the document's XMP packet. The text is untrusted: it is parsed without
// network access, DTD loading or entity expansion, within libxml2's
// default limits. The caller owns the object; the nodes belong to it.
class TvnXMLDocument {
 public:
  TvnXMLDocument() = default;
  ~TvnXMLDocument();
  TvnXMLDocument(const TvnXMLDocument&) = delete;
  TvnXMLDocument& operator=(const TvnXMLDocument&) = delete;

  // Replaces the document with the one AText holds; false (and no
  // document) when AText is not well-formed XML with a root element.
  bool LoadFromXML(const std::string& AText);
  // The parsed document and its root element; none before a load.
  _xmlDoc* Document() const { return FDoc; }
  _xmlNode* DocumentElement() const;

 private:
  _xmlDoc* FDoc = nullptr;  // owned
};
