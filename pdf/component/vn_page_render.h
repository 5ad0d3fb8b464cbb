#pragma once

#include <cstdint>
#include <memory>

class TvnCanvas;
class TvnPDDocument;

// Draws page APageNum (1-based) of ADoc through the image device at AhDPI x
// AvDPI: the crop box (else the media box) turned by the page's own
// rotation, then the annotations that are to be printed (AAnnots) or only
// the signature fields (not AAnnots), each from its normal appearance. The
// page picture is the caller's; none when the page does not exist or has
// no box. Errors of the content are kept inside the page run; a device
// error passes on.
std::unique_ptr<TvnCanvas> RenderPage(TvnPDDocument& ADoc, int32_t APageNum, double AhDPI, double AvDPI,
                                      bool AAntiAlias, bool AAnnots);
