#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "pdf/graphics/vn_pd_element.h"

class TvnPDContentStream;

// The value of a page's "Contents": one content stream or an array of
// them. Joins the streams for the page run and hands out one content-stream
// object per stream.
// Owns the content-stream objects it made; never its PDF objects.
class TvnPDContents : public TvnPDElement {
 public:
  // ABaseObject: the resolved "Contents" value (stream or array), or none.
  TvnPDContents(TvnObject* AParentDoc, TvnPDElement* AParentElement, TvnPDBaseObject* ABaseObject);
  ~TvnPDContents() override;

  // The array's length, else 1.
  int32_t GetStreamCount() const;
  int32_t StreamCount() const { return GetStreamCount(); }
  // The content-stream object of the AIndex-th stream (elements that are
  // no streams are left out of the list), or none.
  TvnPDContentStream* GetStream(int32_t AIndex);
  // A new content-stream object over all streams joined in order, with a
  // line end put between two of them (a stream's last token never runs into
  // the next one's first). Elements that are no streams, and streams that
  // cannot be decoded, are skipped.
  std::unique_ptr<TvnPDContentStream> GetJoinedStream();
  // Adds AStream (over a numbered stream object of the document) to the
  // page: first (AtFirst), last, or at AtIndex when that is not -1. An array
  // takes a reference to it; a single stream becomes a new numbered array
  // of both, named by the page's "Contents". The object list keeps AStream
  // when it was built. Anything else changes nothing.
  void AddStream(std::unique_ptr<TvnPDContentStream> AStream, bool AtFirst, int32_t AtIndex);

  // Streams the last GetJoinedStream left out, and the first one's error.
  int UnreadStreams() const { return FUnreadStreams; }
  const std::string& UnreadError() const { return FUnreadError; }

  void Update() override {}

 private:
  std::unique_ptr<std::vector<std::unique_ptr<TvnPDContentStream>>> FContentStrmList;
  // Streams GetJoinedStream left out, and the first one's error.
  int FUnreadStreams = 0;
  std::string FUnreadError;
};
