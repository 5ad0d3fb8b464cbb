#pragma once

#include <memory>
#include <string>

#include "pdf/objects/ref_ptr.h"

class TvnStream;
class TvnPDStream;
class TvnPDDictionary;

// The stream object over AStream decoded by the filters that ADict names
// ("Filter"/"F" with "DecodeParms"/"DP"); the stream object takes over
// ADict. Answers none when the entries are unusable. Raises
// PDBaseExceptions::ExInvalidObject / ExInvalidStream for a missing
// dictionary or stream.
std::unique_ptr<TvnPDStream> MakeDecodedStream(std::unique_ptr<TvnPDDictionary> ADict, RefPtr<TvnStream> AStream);

// Flate-compresses AData (zlib format).
std::string CompressFlate(const std::string& AData);

// The data stream is an image codec's stream (DCT or JBIG2), whose data is
// kept encoded when saved.
bool IsImageCodecStream(TvnStream* AStream);
