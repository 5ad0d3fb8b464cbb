#pragma once

// The rendering comparison used by the render tests and pdf_probe: both
// images get a 5 x 5 box blur, then 16 x 16 pixel cells with per-channel
// means; an "ink" cell has a channel mean below 230 in either image; a
// cell's difference is the mean over the three channels of the absolute
// difference. A page passes when the ink-mask IoU is at least 0.85, the
// mean difference over ink cells at most 10 and the share of ink cells
// differing by more than 24 at most 0.08; sizes may differ by 2 pixels.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace render_metric {

struct RgbImage {
  int Width = 0;
  int Height = 0;
  std::vector<uint8_t> Pixels;  // R, G, B per pixel, rows top-down
  uint8_t At(int AX, int AY, int AC) const { return Pixels[(size_t(AY) * Width + AX) * 3 + AC]; }
};

struct Result {
  bool SizeOk = false;
  double IoU = 0;
  double MeanDiff = 0;
  double BadShare = 0;
  int InkCells = 0;
  bool Pass = false;
};

inline bool SkipPpmSpace(std::istream& AIn) {
  int c;
  while ((c = AIn.peek()) != EOF) {
    if (c == '#') {
      std::string line;
      std::getline(AIn, line);
    } else if (std::isspace(c)) {
      AIn.get();
    } else {
      return true;
    }
  }
  return false;
}

// Reads a binary PPM (P6, maxval 255) or PGM (P5); false when unreadable.
inline bool ReadPnm(const std::string& AFile, RgbImage& AOut) {
  std::ifstream in(AFile, std::ios::binary);
  if (!in) return false;
  char m[2] = {0, 0};
  in.read(m, 2);
  if (m[0] != 'P' || (m[1] != '6' && m[1] != '5')) return false;
  int w = 0, h = 0, maxv = 0;
  SkipPpmSpace(in);
  in >> w;
  SkipPpmSpace(in);
  in >> h;
  SkipPpmSpace(in);
  in >> maxv;
  in.get();
  if (!in || w <= 0 || h <= 0 || w > 100000 || h > 100000 || maxv != 255 || int64_t(w) * h > (int64_t(1) << 28))
    return false;
  size_t comps = m[1] == '6' ? 3 : 1;
  std::vector<uint8_t> raw(size_t(w) * h * comps);
  in.read(reinterpret_cast<char*>(raw.data()), std::streamsize(raw.size()));
  if (size_t(in.gcount()) != raw.size()) return false;
  AOut.Width = w;
  AOut.Height = h;
  if (comps == 3) {
    AOut.Pixels = std::move(raw);
  } else {
    AOut.Pixels.resize(raw.size() * 3);
    for (size_t i = 0; i < raw.size(); ++i) AOut.Pixels[i * 3] = AOut.Pixels[i * 3 + 1] = AOut.Pixels[i * 3 + 2] = raw[i];
  }
  return true;
}

// The image as a binary PPM file's bytes.
inline std::string PpmBytes(const RgbImage& AImage) {
  std::string out = "P6\n" + std::to_string(AImage.Width) + " " + std::to_string(AImage.Height) + "\n255\n";
  out.append(reinterpret_cast<const char*>(AImage.Pixels.data()), AImage.Pixels.size());
  return out;
}

// 5 x 5 box blur over the top-left AW x AH area, edges clamped; one
// channel per plane as floats.
inline std::vector<float> Blur(const RgbImage& AImg, int AW, int AH) {
  std::vector<float> tmp(size_t(AW) * AH * 3), out(size_t(AW) * AH * 3);
  for (int y = 0; y < AH; ++y)
    for (int x = 0; x < AW; ++x)
      for (int c = 0; c < 3; ++c) {
        float s = 0;
        for (int d = -2; d <= 2; ++d) s += AImg.At(std::clamp(x + d, 0, AW - 1), y, c);
        tmp[(size_t(y) * AW + x) * 3 + c] = s / 5.0f;
      }
  for (int y = 0; y < AH; ++y)
    for (int x = 0; x < AW; ++x)
      for (int c = 0; c < 3; ++c) {
        float s = 0;
        for (int d = -2; d <= 2; ++d) s += tmp[(size_t(std::clamp(y + d, 0, AH - 1)) * AW + x) * 3 + c];
        out[(size_t(y) * AW + x) * 3 + c] = s / 5.0f;
      }
  return out;
}

inline Result Compare(const RgbImage& AOurs, const RgbImage& ARef) {
  Result r;
  r.SizeOk = std::abs(AOurs.Width - ARef.Width) <= 2 && std::abs(AOurs.Height - ARef.Height) <= 2;
  if (!r.SizeOk || AOurs.Width <= 0 || AOurs.Height <= 0) return r;
  int w = std::min(AOurs.Width, ARef.Width), h = std::min(AOurs.Height, ARef.Height);
  std::vector<float> a = Blur(AOurs, w, h), b = Blur(ARef, w, h);
  int inter = 0, uni = 0, bad = 0;
  double diffSum = 0;
  for (int cy = 0; cy < h; cy += 16)
    for (int cx = 0; cx < w; cx += 16) {
      double ma[3] = {0, 0, 0}, mb[3] = {0, 0, 0};
      int n = 0;
      for (int y = cy; y < std::min(cy + 16, h); ++y)
        for (int x = cx; x < std::min(cx + 16, w); ++x, ++n)
          for (int c = 0; c < 3; ++c) {
            ma[c] += a[(size_t(y) * w + x) * 3 + c];
            mb[c] += b[(size_t(y) * w + x) * 3 + c];
          }
      bool inkA = false, inkB = false;
      double diff = 0;
      for (int c = 0; c < 3; ++c) {
        ma[c] /= n;
        mb[c] /= n;
        inkA |= ma[c] < 230;
        inkB |= mb[c] < 230;
        diff += std::fabs(ma[c] - mb[c]);
      }
      diff /= 3;
      if (inkA && inkB) ++inter;
      if (inkA || inkB) {
        ++uni;
        diffSum += diff;
        if (diff > 24) ++bad;
      }
    }
  r.InkCells = uni;
  r.IoU = uni == 0 ? 1.0 : double(inter) / uni;
  r.MeanDiff = uni == 0 ? 0.0 : diffSum / uni;
  r.BadShare = uni == 0 ? 0.0 : double(bad) / uni;
  r.Pass = r.IoU >= 0.85 && r.MeanDiff <= 10 && r.BadShare <= 0.08;
  return r;
}

}  // namespace render_metric
