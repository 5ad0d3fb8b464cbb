/*
 * Encodes planar 8-bit samples into JPEG 2000 with OpenJPEG for decoder tests: lossless, one layer
 * and three resolution levels. It returns either a bare codestream or a JP2 file, and an empty
 * string when any encoder step fails. Output goes through an OpenJPEG stream whose write, skip and
 * seek callbacks fill a string through a sink that tracks the write position.
 */
#pragma once

// JPEG 2000 test data made with OpenJPEG's encoder.

#include <openjpeg.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace jpx_encode {

// A JPEG 2000 codestream (or JP2 file) of AW x AH pixels with AComps
// 8-bit components, made with OpenJPEG's encoder.
inline std::string EncodeJpx(int AW, int AH, int AComps, bool AJP2, const std::vector<uint8_t>& APlanes,
                      OPJ_COLOR_SPACE ASpace) {
  std::vector<opj_image_cmptparm_t> parms(static_cast<size_t>(AComps));
  for (auto& p : parms) {
    std::memset(&p, 0, sizeof p);
    p.dx = p.dy = 1;
    p.w = OPJ_UINT32(AW);
    p.h = OPJ_UINT32(AH);
    p.prec = 8;
  }
  opj_image_t* image = opj_image_create(OPJ_UINT32(AComps), parms.data(), ASpace);
  image->x1 = OPJ_UINT32(AW);
  image->y1 = OPJ_UINT32(AH);
  for (int c = 0; c < AComps; ++c)
    for (int i = 0; i < AW * AH; ++i) image->comps[c].data[i] = APlanes[size_t(c) * AW * AH + size_t(i)];
  // Four sRGB components mark the fourth one as alpha.
  if (AComps == 4 && ASpace == OPJ_CLRSPC_SRGB) image->comps[3].alpha = 1;
  opj_cparameters_t params;
  opj_set_default_encoder_parameters(&params);
  params.tcp_numlayers = 1;
  // With one layer, a rate of 0 sets no rate limit.
  params.tcp_rates[0] = 0;  // lossless
  params.cp_disto_alloc = 1;
  params.numresolution = 3;
  opj_codec_t* codec = opj_create_compress(AJP2 ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K);
  opj_setup_encoder(codec, &params, image);
  std::string out;
  struct TSink {
    std::string* Out;
    size_t Pos = 0;
  } sink{&out};
  opj_stream_t* stream = opj_stream_create(1 << 16, OPJ_FALSE);
  opj_stream_set_user_data(stream, &sink, nullptr);
  // Grows the string up to the end of the write, so writes after a backward seek overwrite bytes
  // already there.
  opj_stream_set_write_function(stream, [](void* b, OPJ_SIZE_T n, void* u) -> OPJ_SIZE_T {
    auto* s = static_cast<TSink*>(u);
    if (s->Out->size() < s->Pos + n) s->Out->resize(s->Pos + n);
    std::memcpy(s->Out->data() + s->Pos, b, n);
    s->Pos += n;
    return n;
  });
  // A forward skip leaves zero bytes behind it in the string.
  opj_stream_set_skip_function(stream, [](OPJ_OFF_T n, void* u) -> OPJ_OFF_T {
    auto* s = static_cast<TSink*>(u);
    s->Pos += size_t(n);
    if (s->Out->size() < s->Pos) s->Out->resize(s->Pos);
    return n;
  });
  opj_stream_set_seek_function(stream, [](OPJ_OFF_T n, void* u) -> OPJ_BOOL {
    static_cast<TSink*>(u)->Pos = size_t(n);
    return OPJ_TRUE;
  });
  // The && chain stops at the first failing step, and the cleanup below runs either way.
  bool ok = opj_start_compress(codec, image, stream) && opj_encode(codec, stream) && opj_end_compress(codec, stream);
  opj_stream_destroy(stream);
  opj_destroy_codec(codec);
  opj_image_destroy(image);
  return ok ? out : std::string();
}

}  // namespace jpx_encode
