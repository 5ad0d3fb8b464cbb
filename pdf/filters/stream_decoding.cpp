/*
 * Small helpers over the filter classes: they build a decoding stream from a stream dictionary,
 * Flate-compress a string in memory, and tell DCT and JBIG2 streams apart.
 */
#include "pdf/objects/stream_decoding.h"

#include "pdf/filters/vn_flate_stream.h"
#include "pdf/filters/vn_pd_filter_manager.h"
#include "pdf/objects/vn_base_stream.h"
#include "pdf/objects/vn_pd_dictionary.h"
#include "pdf/objects/vn_pd_stream.h"

std::unique_ptr<TvnPDStream> MakeDecodedStream(std::unique_ptr<TvnPDDictionary> ADict, RefPtr<TvnStream> AStream) {
  return TvnPDFilterManager::GetFilter(std::move(ADict), std::move(AStream));
}

std::string CompressFlate(const std::string& AData) {
  auto source = TvnMemoryStream::Create(AData);
  auto out = TvnMemoryStream::Create();
  // Predictor 1 means no predictor. The final false leaves the source not owned by the filter
  // stream.
  TvnFlateStream flate(source, 1, 1, 1, 8, false);
  flate.Write(*out, 0);
  return out->GetMemStore()->Data();
}

bool IsImageCodecStream(TvnStream* AStream) {
  return AStream && (AStream->GetType() == stDCT || AStream->GetType() == stJBIG2);
}
