#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "pdf/objects/ref_ptr.h"
#include "pdf/objects/vn_base_stream.h"

// Page-element records produced by the document component's page-content
// enumerator, and the base of the toolkit's components.
enum TvnPDFElementType { etText, etImage, etPath, etFormField };
enum TvnPDFTextType { ttChar, ttWord, ttLine };
enum TvnTextOutputPrecision { tpAlignment, tpDefault };

struct TvnIntRect {
  int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
};

// Base of the toolkit's components: About and Version are what the
// descendant's constructor puts into the fields; the setters do nothing.
class TvnPDFBaseComponent {
 public:
  virtual ~TvnPDFBaseComponent() = default;
  const std::string& GetAbout() const { return FAbout; }
  const std::string& GetVersion() const { return FVersion; }
  void SetAbout(const std::string&) {}
  void SetVersion(const std::string&) {}

 protected:
  std::string FAbout;
  std::string FVersion;
};

class TvnPDFPageElement {
 public:
  virtual ~TvnPDFPageElement() = default;
  double X = 0, Y = 0;
  int32_t PageNum = 0;
  TvnIntRect Rect;
  TvnPDFElementType GetElementType() const { return FElementType; }

 protected:
  explicit TvnPDFPageElement(TvnPDFElementType AType) : FElementType(AType) {}
  TvnPDFElementType FElementType;
};

class TvnPDFTextElement : public TvnPDFPageElement {
 public:
  TvnPDFTextElement() : TvnPDFPageElement(etText) {}
  std::u16string Text;
  int32_t LineNum = 0;
};

// An image element owns its (initially empty) in-memory stream.
class TvnPDFImageElement : public TvnPDFPageElement {
 public:
  TvnPDFImageElement() : TvnPDFPageElement(etImage), FImage(TvnMemoryStream::Create()) {}
  TvnMemoryStream* GetImage() const { return FImage.get(); }
  double Width = 0, Height = 0, ScaledHeight = 0, ScaledWidth = 0;
  bool isJPEG = false;

 private:
  RefPtr<TvnMemoryStream> FImage;
};

// Owns its elements: deleting one (or clearing the list) frees it.
class TvnPDFPageElementList {
 public:
  void Add(std::unique_ptr<TvnPDFPageElement> AElement) { FItems.push_back(std::move(AElement)); }
  void Delete(size_t AIndex) {
    if (AIndex < FItems.size()) FItems.erase(FItems.begin() + static_cast<std::ptrdiff_t>(AIndex));
  }
  void Clear() { FItems.clear(); }
  size_t Count() const { return FItems.size(); }
  TvnPDFPageElement* GetItem(size_t AIndex) const { return AIndex < FItems.size() ? FItems[AIndex].get() : nullptr; }

 private:
  std::vector<std::unique_ptr<TvnPDFPageElement>> FItems;
};
