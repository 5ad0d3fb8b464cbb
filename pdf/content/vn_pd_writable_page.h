#pragma once

#include <cstdint>
#include <string>

#include "pdf/graphics/vn_pd_resource.h"

class TvnPDBaseObject;
class TvnPDDictionary;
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
