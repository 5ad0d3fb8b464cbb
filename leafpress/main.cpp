// Leafpress: renders the pages of a PDF file into BMP files at 150 dpi.
#include <cstdio>

#include "version_info.h"

int main(int argc, char* argv[]) {
  std::printf("Leafpress %s\n", SV_VERSION_STRING);
  std::printf("Usage: leafpress \"file.pdf\" page \"work folder\"\n");
  return argc == 4 ? 1 : 2;
}
