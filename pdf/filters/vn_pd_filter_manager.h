#pragma once

#include <memory>
#include <string_view>

#include "pdf/objects/ref_ptr.h"

class TvnStream;
class TvnPDStream;
class TvnPDDictionary;
class TvnPDBaseObject;

// The filter factory: turns a stream dictionary's filter list ("Filter" or
// "F") and parameters ("DecodeParms" or "DP") into a chain of filter
// streams over the raw data, the last filter outermost (ISO 32000-1, 7.4).
// Nothing is decoded until the chain is read. A filter name it does not
// know ends the chain in the empty stream. Stateless; safe from any thread.
class TvnPDFilterManager {
 public:
  // A stream object over the decoded chain with ADict as its dictionary;
  // none when the filter entry is of a wrong kind, or null beside
  // parameters. A missing ADict raises PDBaseExceptions::ExInvalidObject,
  // a missing AStream PDBaseExceptions::ExInvalidStream.
  static std::unique_ptr<TvnPDStream> GetFilter(std::unique_ptr<TvnPDDictionary> ADict, RefPtr<TvnStream> AStream);

  // One filter stream named Name (compared byte for byte) over Source,
  // which the answer owns. Params is the filter's parameter object (read
  // only when it is a dictionary), Dict the stream dictionary (for the
  // JBIG2 globals). None only for JBIG2 without a dictionary.
  static RefPtr<TvnStream> MakeFilterStream(std::string_view Name, const TvnPDBaseObject* Params,
                                            const TvnPDDictionary* Dict, RefPtr<TvnStream> Source);
};
