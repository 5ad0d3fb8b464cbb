/*
 * Holds one libxml2 document parsed from memory, freeing it on reload and in the destructor; a
 * parse that yields no root element counts as a failure.
 */
#include "pdf/component/vn_xml_document.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cstdint>

TvnXMLDocument::~TvnXMLDocument() {
  if (FDoc) xmlFreeDoc(FDoc);
}

bool TvnXMLDocument::LoadFromXML(const std::string& AText) {
  if (FDoc) xmlFreeDoc(FDoc);
  FDoc = nullptr;
  // xmlReadMemory takes an int length, so longer text is refused before the cast.
  if (AText.size() > static_cast<size_t>(INT32_MAX)) return false;
  // No network, no DTD loading, no entity expansion (no XML_PARSE_NOENT).
  FDoc = xmlReadMemory(AText.data(), static_cast<int>(AText.size()), "metadata.xml", nullptr,
                       XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  if (FDoc && !xmlDocGetRootElement(FDoc)) {
    xmlFreeDoc(FDoc);
    FDoc = nullptr;
  }
  return FDoc != nullptr;
}

_xmlNode* TvnXMLDocument::DocumentElement() const { return FDoc ? xmlDocGetRootElement(FDoc) : nullptr; }
