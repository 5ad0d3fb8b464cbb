#pragma once

#include <cstdint>
#include <string>

#include "pdf/graphics/vn_pd_resource.h"

class TvnPDBaseObject;
class TvnPDCIDFont;
class TvnPDDictionary;
class TvnPD8bitFont;
class TvnPDRect;

// What the content writer needs of the page it writes onto: its boxes,
// rotation and size, and its resources, to which it adds what the new
// content names. The document's page implements it; a content stream
// whose parent element is no such page writes without a page.
class TvnPDWritablePage {
 public:
  virtual ~TvnPDWritablePage() = default;
  virtual TvnPDRect* GetMediabox() = 0;
  virtual TvnPDRect* GetCropbox() = 0;
  virtual int32_t GetRotate() = 0;
  virtual double GetPageWidth() = 0;
  virtual double GetPageHeight() = 0;
  virtual TvnPDDictionary* GetDict() const = 0;
  virtual TvnPDDictionary* GetResourceDict() = 0;
  virtual TvnPDResource* GetResource() = 0;
  virtual void AddResource(TvnPDResourceType AResType, const std::string& AName, TvnPDBaseObject* ABaseObject) = 0;
};

// Names a font made for new text (one the document's writer fonts keep,
// which every page writing in it shares) in APage's font resources: the
// name the page already gives the font's dictionary, else the font's own
// tag when the page uses it for nothing else, else a new name. A font
// without a dictionary writes it first, under a new name as its tag.
// Answers the name; empty when no dictionary could be made.
std::string NameWriterFont(TvnPDWritablePage& APage, TvnPD8bitFont& AFont);
std::string NameWriterFont(TvnPDWritablePage& APage, TvnPDCIDFont& AFont);
