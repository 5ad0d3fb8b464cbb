#pragma once

#include "pdf/objects/vn_filter_stream.h"

namespace pdf_filters {

// The empty stream of an unknown filter, holding a reference on the chain
// below it so that the chain lives as long as the stream does (the plain
// empty stream borrows its source).
class HeldEOFStream final : public TvnEOFStream {
 public:
  explicit HeldEOFStream(RefPtr<TvnStream> ASource) : TvnEOFStream(ASource.get()), FHold(std::move(ASource)) {}

 private:
  RefPtr<TvnStream> FHold;
};

}  // namespace pdf_filters
