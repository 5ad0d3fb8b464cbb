#pragma once

#include <memory>
#include <string>
#include <vector>

#include "pdf/document/vn_pd_base_doc.h"

// A small PDF made in memory from object texts, so that tests meet objects
// the way the toolkit reads them: references resolved through the
// document, stream data through its filters. Object i + 1 is AObjects[i];
// objects 1 and 2 should stay free for the catalog and page tree that
// Make adds when the list starts with empty texts.
class TGraphicsTestPdf {
 public:
  // AObjects[i] is the body of object i + 3 (objects 1 and 2 are the
  // catalog and an empty page tree).
  explicit TGraphicsTestPdf(const std::vector<std::string>& AObjects);
  // Lent by the document; none when absent.
  TvnPDBaseObject* Obj(uint32_t ANumber) { return FDoc.GetObject(ANumber); }
  TvnPDBaseDoc& Doc() { return FDoc; }

  // "<< /Length n ... >>\nstream\n<data>\nendstream" for AData.
  static std::string Stream(const std::string& ADictEntries, const std::string& AData);

 private:
  TvnPDBaseDoc FDoc;
};

// A direct object parsed from text (no document); owned by the caller.
TvnPDObjectPtr ParseObject(const std::string& AText);
