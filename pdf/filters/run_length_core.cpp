/*
 * Decodes RunLength data one run at a time into FBuffer. Decode drains that buffer into the
 * caller's buffer before FillRun reads the next length byte. EncodeRunLength builds the encoded
 * form of a string.
 */
#include "pdf/filters/run_length_core.h"

#include <algorithm>
#include <cstring>

namespace pdf_filters {

void RunLengthCore::Restart() {
  FIn.Rewind();
  FNextChar = FBufEnd = 0;
  FEof = false;
  FError = false;
}

bool RunLengthCore::FillRun() {
  if (FEof) return false;
  int length = FIn.Next();
  if (length < 0 || length == 128) {
    FEof = true;
    return false;
  }
  FNextChar = 0;
  FBufEnd = 0;
  if (length < 128) {
    for (int i = 0; i <= length; ++i) {
      int c = FIn.Next();
      if (c < 0) {
        FEof = true;
        FError = true;
        break;
      }
      FBuffer[FBufEnd++] = static_cast<uint8_t>(c);
    }
  } else {
    int c = FIn.Next();
    if (c < 0) {
      FEof = true;
      FError = true;
      return false;
    }
    // Length 129 gives 128 copies; length 255 gives 2.
    FBufEnd = 257 - length;
    std::memset(FBuffer, c, static_cast<size_t>(FBufEnd));
  }
  // A literal run cut short still hands over the bytes it read; FEof then stops the next call.
  return FBufEnd > 0;
}

size_t RunLengthCore::Decode(uint8_t* dst, size_t max) {
  size_t done = 0;
  while (done < max) {
    if (FNextChar >= FBufEnd && !FillRun()) break;
    size_t n = std::min(max - done, static_cast<size_t>(FBufEnd - FNextChar));
    std::memcpy(dst + done, FBuffer + FNextChar, n);
    FNextChar += static_cast<int>(n);
    done += n;
  }
  return done;
}

std::string EncodeRunLength(std::string_view AData) {
  std::string out;
  const size_t n = AData.size();
  size_t i = 0;
  while (i < n) {
    if (i + 1 >= n) {
      out.push_back('\0');
      out.push_back(AData[i]);
      break;
    }
    if (AData[i] == AData[i + 1]) {
      size_t j = i + 2;
      while (j < n && j - i < 128 && AData[j] == AData[i]) ++j;
      // A repeat of j - i bytes (2..128) is written as 257 minus that count, so 5 equal bytes
      // become 252.
      out.push_back(static_cast<char>(257 - (j - i)));
      out.push_back(AData[i]);
      i = j;
      continue;
    }
    // A literal run ends before two equal bytes, which start the next run.
    size_t j = i + 2;
    size_t end = 0;
    // Scans ahead for the first pair of equal bytes, which ends the literal just before the pair;
    // the literal is capped at 128 bytes.
    while (j < n && j - i < 128) {
      if (AData[j] == AData[j - 1]) {
        end = j - 1;
        break;
      }
      ++j;
    }
    // With no pair found, the literal runs to j (the end of data or 128 bytes), and its length
    // byte is the byte count minus 1.
    if (!end) end = j;
    out.push_back(static_cast<char>(end - i - 1));
    out.append(AData.substr(i, end - i));
    i = end;
  }
  return out;
}

}  // namespace pdf_filters
