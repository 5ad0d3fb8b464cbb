/*
 * Holds the XFA template and datasets packets as parsed libxml2 documents, and the form packet
 * once it is needed, and edits them in place through name-based walks. Every edit passes its node
 * to Touch, which sets the changed flag of the document that owns the node. Update then serialises
 * each flagged document, and ReplacePacket points the matching entry of the AcroForm's "XFA" array
 * at a new stream object. The AcroForm is reached only when the parent element is a catalog, and
 * all walks stop at kMaxDepth levels.
 */
#include "pdf/annotations/vn_pd_xfa_document.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <memory>

#include "pdf/annotations/vn_pd_annot_internal.h"
#include "pdf/document/vn_pd_base_doc.h"
#include "pdf/document/vn_pd_catalog.h"
#include "pdf/objects/vn_types.h"
#include "pdf/objects/vn_pd_array.h"
#include "pdf/objects/vn_pd_dictionary.h"
#include "pdf/objects/vn_pd_stream.h"
#include "pdf/objects/vn_pd_string.h"
#include "pdf/objects/vn_stream.h"
#include "pdf/graphics/vn_pd_resource.h"

namespace {

// Untrusted XML: no network, no DTD loading, no entity expansion, bounded
// by libxml2's default limits (no XML_PARSE_HUGE).
constexpr int kParseOptions = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
// This is the deepest nesting any walk descends to. Deeper elements are neither searched nor
// changed, which bounds recursion on deeply nested input.
constexpr int kMaxDepth = 256;

xmlDocPtr Parse(const std::string& ABytes) {
  // xmlReadMemory takes an int length, so larger inputs are refused rather than truncated.
  if (ABytes.size() > static_cast<size_t>(INT32_MAX)) return nullptr;
  xmlDocPtr doc = xmlReadMemory(ABytes.data(), static_cast<int>(ABytes.size()), "xfa.xml", nullptr, kParseOptions);
  // A document without a root element counts as unparsed, so callers can take any non-null result
  // as having a root.
  if (doc && !xmlDocGetRootElement(doc)) {
    xmlFreeDoc(doc);
    doc = nullptr;
  }
  return doc;
}

// Gives an empty string for a null node or name, so name comparisons need no null checks.
std::string NameOf(xmlNodePtr ANode) { return ANode && ANode->name ? reinterpret_cast<const char*>(ANode->name) : ""; }

std::string Attribute(xmlNodePtr ANode, const std::string& AName) {
  xmlChar* v = xmlGetProp(ANode, reinterpret_cast<const xmlChar*>(AName.c_str()));
  // A missing attribute and an empty one both give an empty string; HasAttribute tells them apart.
  if (!v) return {};
  std::string s(reinterpret_cast<const char*>(v));
  xmlFree(v);
  return s;
}

bool HasAttribute(xmlNodePtr ANode, const std::string& AName) {
  return xmlHasProp(ANode, reinterpret_cast<const xmlChar*>(AName.c_str())) != nullptr;
}

bool IsElement(xmlNodePtr ANode) { return ANode && ANode->type == XML_ELEMENT_NODE; }

void SetText(xmlNodePtr ANode, const std::string& AText) {
  // xmlNodeSetContent treats its input as markup with entity references, so special characters are
  // escaped first and the text is stored literally.
  xmlChar* escaped = xmlEncodeSpecialChars(ANode->doc, reinterpret_cast<const xmlChar*>(AText.c_str()));
  xmlNodeSetContent(ANode, escaped);
  xmlFree(escaped);
}

// The element walk: in each visited parent the first child named AName is
// acted on (and the parent left); other children with children are
// searched. AAct answers whether it removed the child.
template <class F>
void ElementWalk(xmlNodePtr AParent, const std::string& AName, int ADepth, F&& AAct) {
  if (!AParent || ADepth > kMaxDepth) return;
  for (xmlNodePtr c = AParent->children; c;) {
    xmlNodePtr next = c->next;
    if (IsElement(c) && NameOf(c) == AName) {
      AAct(c);
      // Only the first match per parent is acted on and its later siblings are skipped, but
      // matches found earlier inside preceding siblings were already acted on. Example: root
      // children a(x), x, b(x) act on the x inside a, then the direct x, and b is never searched.
      return;
    }
    if (c->children) ElementWalk(c, AName, ADepth + 1, AAct);
    c = next;
  }
}

// The template walk: "field" (and, when AGroupsToo, "exclGroup") elements
// are tested by their attribute and never searched into.
template <class F>
void FieldWalk(xmlNodePtr AParent, bool AGroupsToo, int ADepth, F&& AAct) {
  if (!AParent || ADepth > kMaxDepth) return;
  for (xmlNodePtr c = AParent->children; c;) {
    xmlNodePtr next = c->next;
    const std::string name = IsElement(c) ? NameOf(c) : std::string();
    // A matching element is a leaf for this walk: when AAct declines it, the walk moves to the
    // next sibling without looking inside. With AGroupsToo false, "exclGroup" elements are
    // searched like any other element.
    if (name == "field" || (AGroupsToo && name == "exclGroup")) {
      // A true answer leaves this parent, so at most one element per parent changes, while the
      // caller's level continues with its own siblings.
      if (AAct(c)) return;
    } else if (c->children) {
      FieldWalk(c, AGroupsToo, ADepth + 1, AAct);
    }
    c = next;
  }
}

// Serialises only the root element, without XML declaration or indentation; empty for a missing
// document or root.
std::string Dump(xmlDocPtr ADoc) {
  xmlNodePtr root = ADoc ? xmlDocGetRootElement(ADoc) : nullptr;
  if (!root) return {};
  xmlBufferPtr buf = xmlBufferCreate();
  xmlNodeDump(buf, ADoc, root, 0, 0);
  std::string out(reinterpret_cast<const char*>(xmlBufferContent(buf)), static_cast<size_t>(xmlBufferLength(buf)));
  xmlBufferFree(buf);
  return out;
}

}  // namespace

TvnPDXFADocument::TvnPDXFADocument(TvnObject* AParentDoc, TvnPDElement* AParentElement, const std::string& ADataSets,
                                   const std::string& ATemplate)
    : TvnPDElement(AParentDoc, AParentElement, nullptr) {
  // The template is parsed only when the datasets parsed. On failure the datasets document is
  // freed here, because a destructor does not run for a constructor that throws.
  FDataSetDoc = Parse(ADataSets);
  FTemplateDoc = FDataSetDoc ? Parse(ATemplate) : nullptr;
  if (!FDataSetDoc || !FTemplateDoc) {
    if (FDataSetDoc) xmlFreeDoc(FDataSetDoc);
    throw EQuillwork("Bad XFA packet");
  }
}

TvnPDXFADocument::~TvnPDXFADocument() {
  if (FTemplateDoc) xmlFreeDoc(FTemplateDoc);
  if (FDataSetDoc) xmlFreeDoc(FDataSetDoc);
  if (FFormDoc) xmlFreeDoc(FFormDoc);
}

TvnXMLNode* TvnPDXFADocument::TempRootNode() const {
  return FTempRootNode ? FTempRootNode : xmlDocGetRootElement(FTemplateDoc);
}
TvnXMLNode* TvnPDXFADocument::DataRootNode() const {
  return FDataRootNode ? FDataRootNode : xmlDocGetRootElement(FDataSetDoc);
}

void TvnPDXFADocument::Touch(TvnXMLNode* ANode) {
  // A node that belongs to none of the three documents sets no flag, so Update does not write its
  // edits back.
  if (ANode && ANode->doc == FTemplateDoc) FTemplateChanged = true;
  if (ANode && ANode->doc == FDataSetDoc) FDataSetChanged = true;
  if (ANode && FFormDoc && ANode->doc == FFormDoc) FFormChanged = true;
}

_xmlDoc* TvnPDXFADocument::FormDoc() {
  // FFormRead makes the lookup happen once, so a missing or unparsable form packet is also
  // remembered as none.
  if (FFormRead) return FFormDoc;
  FFormRead = true;
  auto* catalog = dynamic_cast<TvnPDCatalog*>(FParentElement);
  TvnPDDictionary* form = catalog ? annot_internal::AsDict(catalog->GetAcroFormDict()) : nullptr;
  TvnPDBaseObject* xfa = form ? form->LookUp("XFA") : nullptr;
  if (!xfa || !xfa->IsArray()) return nullptr;
  auto* a = static_cast<TvnPDArray*>(xfa);
  // The array pairs a name string with the packet after it, and i + 1 < length keeps the pair in
  // range. Example: [(template) s1 (form) s2] matches at i = 2 and parses s2.
  for (size_t i = 0; i + 1 < a->GetLength(); ++i) {
    TvnPDBaseObject* e = a->Get(i);
    TvnPDBaseObject* packet = a->Get(i + 1);
    if (!e || !e->IsString() || annot_internal::StringText(e) != "form" || !packet || !packet->IsStream()) continue;
    try {
      FFormDoc = Parse(static_cast<TvnPDStream*>(packet)->ReadAllData());
    } catch (const EQuillwork&) {
      FFormDoc = nullptr;  // a packet that does not decode
    }
    // Only the first "form" entry with a stream after it is used, whether or not it parses.
    break;
  }
  return FFormDoc;
}

std::string TvnPDXFADocument::GetNodeValue(TvnXMLNode* ARootNode, const std::string& ANodeName) {
  std::string out;
  // found stops every level of the recursion once a match is taken, so exactly the first match in
  // this order is returned.
  bool found = false;
  // Depth first: a child, then its children, then its next sibling.
  auto visit = [&](auto&& self, xmlNodePtr AParent, int ADepth) -> void {
    if (!AParent || ADepth > kMaxDepth) return;
    for (xmlNodePtr c = AParent->children; c && !found; c = c->next) {
      if (IsElement(c) && NameOf(c) == ANodeName) {
        // xmlNodeGetContent joins all text below the element, so an element with child elements
        // gives their combined text.
        xmlChar* t = xmlNodeGetContent(c);
        out = t ? reinterpret_cast<const char*>(t) : "";
        xmlFree(t);
        found = true;
        return;
      }
      if (c->children) self(self, c, ADepth + 1);
    }
  };
  visit(visit, ARootNode, 0);
  return out;
}

void TvnPDXFADocument::SetNodeValue(TvnXMLNode* ARootNode, const std::string& ANodeName, const std::string& AValue) {
  ElementWalk(ARootNode, ANodeName, 0, [&](xmlNodePtr c) {
    SetText(c, AValue);
    Touch(c);
  });
}

void TvnPDXFADocument::UpdateNodeAt(TvnXMLNode* ARootNode, const std::string& ANodeName,
                                    const std::string& ANewNodeName, const std::string& ANewNodeValue) {
  ElementWalk(ARootNode, ANodeName, 0, [&](xmlNodePtr c) {
    // The new element takes the old one's document and namespace and goes in before it. Touch runs
    // before the old node is unlinked and freed, because it reads the node's document.
    xmlNodePtr n = xmlNewDocNode(c->doc, c->ns, reinterpret_cast<const xmlChar*>(ANewNodeName.c_str()), nullptr);
    SetText(n, ANewNodeValue);
    xmlAddPrevSibling(c, n);
    Touch(c);
    xmlUnlinkNode(c);
    xmlFreeNode(c);
  });
}

void TvnPDXFADocument::DeleteNodeInDataSets(TvnXMLNode* ARootNode, const std::string& ANodeName) {
  ElementWalk(ARootNode, ANodeName, 0, [&](xmlNodePtr c) {
    // Touch must come before xmlFreeNode, since it reads c->doc.
    Touch(c);
    xmlUnlinkNode(c);
    xmlFreeNode(c);
  });
}

void TvnPDXFADocument::DeleteNodeInTemplate(TvnXMLNode* ARootNode, const std::string& ANodeName) {
  FieldWalk(ARootNode, false, 0, [&](xmlNodePtr c) {
    // Fields with another name are declined, so the walk goes on to their siblings.
    if (Attribute(c, "name") != ANodeName) return false;
    Touch(c);
    xmlUnlinkNode(c);
    xmlFreeNode(c);
    return true;
  });
}

void TvnPDXFADocument::SetNodeName(TvnXMLNode* ARootNode, const std::string& ANodeName,
                                   const std::string& ANewNodeName) {
  FieldWalk(ARootNode, true, 0, [&](xmlNodePtr c) {
    // HasAttribute is checked so that an empty ANodeName does not match fields that have no "name"
    // attribute.
    if (!HasAttribute(c, "name") || Attribute(c, "name") != ANodeName) return false;
    xmlSetProp(c, reinterpret_cast<const xmlChar*>("name"), reinterpret_cast<const xmlChar*>(ANewNodeName.c_str()));
    Touch(c);
    return true;
  });
}

void TvnPDXFADocument::SetAttributes(TvnXMLNode* ARootNode, const std::string& AAttribute, const std::string& AValue,
                                     const std::string& ANewValue) {
  FieldWalk(ARootNode, true, 0, [&](xmlNodePtr c) {
    // As in SetNodeName, an empty AValue matches only elements that actually carry the attribute.
    if (!HasAttribute(c, AAttribute) || Attribute(c, AAttribute) != AValue) return false;
    xmlSetProp(c, reinterpret_cast<const xmlChar*>(AAttribute.c_str()),
               reinterpret_cast<const xmlChar*>(ANewValue.c_str()));
    Touch(c);
    return true;
  });
}

void TvnPDXFADocument::DeleteField(const std::string& AName) {
  // Both packets are searched from their current root nodes, so a root node that was set limits
  // the deletion to its subtree.
  DeleteNodeInTemplate(TempRootNode(), AName);
  DeleteNodeInDataSets(DataRootNode(), AName);
  // The saved state names its fields as the template does.
  if (_xmlDoc* form = FormDoc()) DeleteNodeInTemplate(xmlDocGetRootElement(form), AName);
}

std::string TvnPDXFADocument::SaveTemplate() const { return Dump(FTemplateDoc); }
std::string TvnPDXFADocument::SaveDataSets() const { return Dump(FDataSetDoc); }

void TvnPDXFADocument::Update() {
  if (FTemplateChanged) ReplacePacket("template", SaveTemplate());
  if (FDataSetChanged) ReplacePacket("datasets", SaveDataSets());
  if (FFormChanged) ReplacePacket("form", Dump(FFormDoc));
  // Each flag is cleared even when ReplacePacket found no matching entry, so a later Update writes
  // that packet only after a new change.
  FTemplateChanged = FDataSetChanged = FFormChanged = false;
}

void TvnPDXFADocument::ReplacePacket(const std::string& AName, const std::string& ABytes) {
  auto* catalog = dynamic_cast<TvnPDCatalog*>(FParentElement);
  TvnPDObjectHolder* base = TvnPDResource::BaseDocOf(FParentDoc);
  TvnPDDictionary* form = catalog ? annot_internal::AsDict(catalog->GetAcroFormDict()) : nullptr;
  TvnPDBaseObject* xfa = form ? form->LookUp("XFA") : nullptr;
  if (!base || !xfa || !xfa->IsArray()) return;
  auto* a = static_cast<TvnPDArray*>(xfa);
  for (size_t i = 0; i + 1 < a->GetLength(); ++i) {
    TvnPDBaseObject* e = a->Get(i);
    // Every entry with this name gets its own new stream holding the same bytes, not only the
    // first entry.
    if (!e || !e->IsString() || annot_internal::StringText(e) != AName) continue;
    auto dict = std::make_unique<TvnPDDictionary>(base);
    // The dictionary holds only "Length", with no "Filter", so the bytes are stored as they are.
    dict->Add("Length", std::make_unique<TvnPDInteger>(static_cast<int32_t>(ABytes.size())));
    dict->SetIsChanged(true);
    const uint32_t number = base->NewObjectNumber();
    auto stream = std::make_unique<TvnPDStream>(RefPtr<TvnStream>(TvnMemoryStream::Create(ABytes)), std::move(dict),
                                                number, 0);
    stream->SetIsChanged(true);
    base->AddToCollection(std::move(stream));
    // The array slot after the name becomes a reference to the new object, generation 0. The new
    // stream and the array are both flagged changed.
    a->SetValue(std::make_unique<TvnPDIndirectRef>(number, 0), i + 1);
    a->SetIsChanged(true);
  }
}
