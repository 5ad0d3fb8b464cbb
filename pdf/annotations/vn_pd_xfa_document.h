#pragma once

#include <string>

#include "pdf/graphics/vn_pd_element.h"

struct _xmlDoc;
struct _xmlNode;
using TvnXMLNode = _xmlNode;

// The XFA packets of an AcroForm that the field model changes, the form
// template ("template") and the form data ("datasets"), as XML documents
// (libxml2, read without network, DTD or entity expansion). The node
// operations find, change, rename and delete elements by name; Update
// writes a packet that changed back into the AcroForm's "XFA" array as a
// new stream object (the others keep their bytes). Made by the catalog,
// which owns it. One thread at a time.
class TvnPDXFADocument : public TvnPDElement {
 public:
  // Parses both packets; raises EQuillwork "Bad XFA packet" for one that is
  // not well-formed XML.
  TvnPDXFADocument(TvnObject* AParentDoc, TvnPDElement* AParentElement, const std::string& ADataSets,
                   const std::string& ATemplate);
  ~TvnPDXFADocument() override;
  TvnPDXFADocument(const TvnPDXFADocument&) = delete;
  TvnPDXFADocument& operator=(const TvnPDXFADocument&) = delete;

  // The nodes DeleteField starts from: each packet's root element unless a
  // node was set (which must belong to that packet and outlive its use;
  // null goes back to the root element).
  TvnXMLNode* TempRootNode() const;
  TvnXMLNode* DataRootNode() const;
  void SetTempRootNode(TvnXMLNode* ANode) { FTempRootNode = ANode; }
  void SetDataRootNode(TvnXMLNode* ANode) { FDataRootNode = ANode; }

  // The text of the first element of that name below ARootNode (a child
  // before its own children, its children before its next sibling); empty
  // when there is none.
  std::string GetNodeValue(TvnXMLNode* ARootNode, const std::string& ANodeName);
  // In every parent visited, the first child of that name: its text set,
  // it replaced by a new element (same place, new name and text), or it
  // deleted; a parent with such a child is not searched further.
  void SetNodeValue(TvnXMLNode* ARootNode, const std::string& ANodeName, const std::string& AValue);
  void UpdateNodeAt(TvnXMLNode* ARootNode, const std::string& ANodeName, const std::string& ANewNodeName,
                    const std::string& ANewNodeValue);
  void DeleteNodeInDataSets(TvnXMLNode* ARootNode, const std::string& ANodeName);
  // Template fields ("field" elements, never searched into) whose "name"
  // is ANodeName are deleted, the first per parent.
  void DeleteNodeInTemplate(TvnXMLNode* ARootNode, const std::string& ANodeName);
  // Renames "field" and "exclGroup" elements, or changes one of their
  // attributes from AValue to ANewValue.
  void SetNodeName(TvnXMLNode* ARootNode, const std::string& ANodeName, const std::string& ANewNodeName);
  void SetAttributes(TvnXMLNode* ARootNode, const std::string& AAttribute, const std::string& AValue,
                     const std::string& ANewValue);
  // The field's node out of the template and the data, and out of the
  // form's saved state (the "form" packet) when the file has one.
  void DeleteField(const std::string& AName);
  // Writes each changed packet back (its element, without declaration).
  void Update() override;

  // The bytes a packet is written as now.
  std::string SaveTemplate() const;
  std::string SaveDataSets() const;

 private:
  void Touch(TvnXMLNode* ANode);
  void ReplacePacket(const std::string& AName, const std::string& ABytes);
  // The "form" packet, read from the AcroForm on first need; none when the
  // file has none or it does not decode or parse.
  _xmlDoc* FormDoc();

  _xmlDoc* FTemplateDoc = nullptr;
  _xmlDoc* FDataSetDoc = nullptr;
  _xmlDoc* FFormDoc = nullptr;
  bool FTemplateChanged = false;
  bool FDataSetChanged = false;
  bool FFormRead = false;
  bool FFormChanged = false;
  TvnXMLNode* FTempRootNode = nullptr;
  TvnXMLNode* FDataRootNode = nullptr;
};
