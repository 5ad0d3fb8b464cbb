// Test tool: decodes an embedded JBIG2 stream (and optional globals) with our
// decoder and writes page 1 as a PBM file.
// usage: jbig2_decode STREAM [GLOBALS] OUT.pbm
#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <vector>

#include "pdf/filters/jbig2/vn_jbig2_decoder.h"

static std::vector<uint8_t> ReadAll(const char* APath) {
  std::ifstream F(APath, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(F), {});
}

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) {
    std::fprintf(stderr, "usage: jbig2_decode STREAM [GLOBALS] OUT.pbm\n");
    return 2;
  }
  std::optional<std::vector<uint8_t>> Globals;
  if (argc == 4) Globals = ReadAll(argv[2]);
  jbig2::TvnJBIG2Decoder D(ReadAll(argv[1]), std::move(Globals), false);
  std::vector<uint8_t> Bytes;
  try {
    for (int C; (C = D.GetChar()) >= 0;) Bytes.push_back(uint8_t(~C));
  } catch (const std::exception& E) {
    std::fprintf(stderr, "error: %s\n", E.what());
    return 1;
  }
  std::FILE* Out = std::fopen(argv[argc - 1], "wb");
  if (!Out) return 1;
  std::fprintf(Out, "P4\n%d %d\n", D.Width(), D.Height());
  std::fwrite(Bytes.data(), 1, Bytes.size(), Out);
  std::fclose(Out);
  return 0;
}
