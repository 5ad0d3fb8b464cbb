#pragma once

// The line analysis written the slow, literal way: adjacent-swap sorts, a
// linear search of the line buckets, lines removed from a list and every
// earlier line compared again, the elements of each line frame analysed
// apart and the turned frames' lines placed among the upright ones by a
// walk over both. The analyser must give the same lines; this oracle exists
// only to check that.

#include <algorithm>
#include <cmath>
#include <numbers>
#include <functional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "pdf/content/vn_line_analyzer.h"

namespace line_oracle {

using TElement = TvnFormatingTextElement;
using TSpace = std::function<double(const TElement&)>;

struct TLine {
  std::vector<TElement*> Items;
  TvnFormatingRect Box;
};

struct TOutLine {
  std::u16string Text;
  std::vector<TvnFormatingRect> Rects;
};

template <class Key>
void BubbleSort(std::vector<TElement*>& AItems, Key AKey) {
  for (size_t pass = 0; pass < AItems.size(); ++pass)
    for (size_t k = 0; k + 1 < AItems.size(); ++k)
      if (AKey(AItems[k]) > AKey(AItems[k + 1])) std::swap(AItems[k], AItems[k + 1]);
}

inline double X(const TElement* e) { return e->BoundingRect.X(); }

inline void Bounds(TLine& L) {
  if (L.Items.empty()) return;
  const auto& f = L.Items.front()->BoundingRect;
  const auto& l = L.Items.back()->BoundingRect;
  double h = 0;
  for (const TElement* e : L.Items) h = std::max(h, e->BoundingRect.Height());
  L.Box = TvnFormatingRect(f.X(), f.Y(), l.X() + l.Width() - f.X(), h);
}

// Whether an element keeps one advance box per glyph box.
inline bool Advances(const TElement* e) {
  return !e->AdvanceRects.empty() && e->AdvanceRects.size() == e->CharBoundingRect.size();
}

using TSpans = std::unordered_map<const TElement*, std::pair<double, double>>;
// The page boxes of the turned elements' glyph boxes, kept beside them.
using TPages = std::unordered_map<const TElement*, std::vector<TvnFormatingRect>>;

// The page box of a box of AElement.
inline TvnFormatingRect OnPage(const TElement* AElement, const TvnFormatingRect& ABox) {
  return AElement->Frame.Upright() ? ABox : AElement->Frame.ToPage(ABox);
}

// The lines of the elements of one line frame (ATurned: a turned one), in
// that frame.
inline std::vector<TLine> FrameLines(std::vector<TElement*> AElements, bool AFormatting, bool ATurned,
                                     const TSpace& ASpace, const TSpace& AWordGap, TSpans& span, TPages& pages) {
  BubbleSort(AElements, [](const TElement* e) { return e->BoundingRect.Y(); });
  std::vector<double> keys;
  std::vector<std::vector<TElement*>> buckets;
  for (TElement* e : AElements) {
    const double y = e->BoundingRect.Y(), h = e->BoundingRect.Height();
    const double near = TvnLineAnalyzer::kTurnedBaseShare * std::max(1, e->Font.GetSize());
    size_t found = keys.size();
    for (size_t b = 0; b < keys.size() && found == keys.size(); ++b)
      if (AFormatting && h > 0 ? y - h < keys[b] && keys[b] < y + h
                               : keys[b] == y || (ATurned && std::fabs(keys[b] - y) <= near))
        found = b;
    if (found == keys.size()) {
      keys.push_back(y);
      buckets.emplace_back();
    }
    buckets[found].push_back(e);
  }
  std::vector<TLine> lines;
  for (auto& bucket : buckets) {
    BubbleSort(bucket, X);
    lines.emplace_back();
    TElement* prev = nullptr;
    for (TElement* e : bucket) {
      if (prev) {
        const double s = ASpace(prev->BoundingRect.Height() >= e->BoundingRect.Height() ? *prev : *e);
        const double gap = e->BoundingRect.X() - (prev->BoundingRect.X() + prev->BoundingRect.Width());
        if (!AFormatting) {
          if (span[e].first - span[prev].second > 2 * s) lines.emplace_back();
        } else if (gap > 0.25 * s) {
          const double q = gap / (2 * s);
          const int n = q >= 4 ? -1 : static_cast<int>(q);
          for (int k = 0; k < (n < 0 ? 1 : n); ++k) {
            prev->Text.push_back(n < 0 ? u'\t' : u' ');
            const TvnFormatingRect last = prev->CharBoundingRect.back();
            const TvnFormatingRect box(last.X(), last.Y(), last.Width() + 1, last.Height());
            if (Advances(prev)) prev->AdvanceRects.push_back(box);
            prev->CharBoundingRect.push_back(box);
            if (!prev->Frame.Upright()) pages[prev].push_back(prev->Frame.ToPage(box));
          }
        }
      }
      lines.back().Items.push_back(e);
      prev = e;
    }
  }
  for (TLine& L : lines) Bounds(L);
  for (TLine& L : lines)
    for (TElement* e : L.Items) {
      const double w = AWordGap(*e);
      std::u16string t;
      std::vector<TvnFormatingRect> tb, tp;
      const auto& b = e->CharBoundingRect;
      const auto& a = Advances(e) ? e->AdvanceRects : e->CharBoundingRect;
      const bool turned = !e->Frame.Upright();
      for (size_t i = 0; i + 1 < b.size(); ++i) {
        const char16_t c = e->Text[i];
        t.push_back(c);
        tb.push_back(b[i]);
        if (turned) tp.push_back(pages[e][i]);
        if (a[i + 1].Left() - a[i].Right() > w && c != u' ') {
          t.push_back(u' ');
          // The blank's box fills the gap between the inks.
          tb.emplace_back(b[i].Right(), b[i].Y(), std::max(0.0, b[i + 1].Left() - b[i].Right()), b[i].Height());
          if (turned) tp.push_back(e->Frame.ToPage(tb.back()));
        }
      }
      t.push_back(e->Text.back());
      tb.push_back(b.back());
      if (turned) tp.push_back(pages[e].back());
      e->Text = t;
      e->CharBoundingRect = tb;
      if (turned) pages[e] = tp;
    }
  if (!AFormatting) {
    size_t i = 0;
    while (i < lines.size()) {
      bool merged = false;
      for (size_t j = 0; j < i && !merged; ++j) {
        TLine& Il = lines[i];
        TLine& Jl = lines[j];
        const TvnFormatingRect I = Il.Box, J = Jl.Box;
        const double c = ASpace(J.Height() >= I.Height() ? *Jl.Items.back() : *Il.Items.back());
        const double IR = I.X() + I.Width(), JR = J.X() + J.Width();
        const bool near = J.Y() > I.Y() - 0.75 * I.Height() && I.Y() > J.Y();
        const bool horiz = (J.X() > I.X() && IR > JR) || c > std::fabs(IR - J.X()) || c > std::fabs(JR - I.X());
        if (std::fabs(I.Y() - J.Y()) < 0.2 && (c + 2 > std::fabs(J.X() - IR) || c + 2 > std::fabs(I.X() - JR))) {
          Jl.Items.insert(Jl.Items.end(), Il.Items.begin(), Il.Items.end());
          BubbleSort(Jl.Items, X);
          Bounds(Jl);
          lines.erase(lines.begin() + static_cast<long>(i));
          i = j;
          merged = true;
        } else if (near && I.Height() > J.Height() && (horiz || (J.X() >= I.X() && IR >= JR))) {
          for (TElement* e : Jl.Items) {
            e->TextAlignment = ftaSuperScript;
            e->BoundingRect = TvnFormatingRect(e->BoundingRect.X(), I.Y(), e->BoundingRect.Width(), I.Height());
          }
          Il.Items.insert(Il.Items.end(), Jl.Items.begin(), Jl.Items.end());
          BubbleSort(Il.Items, X);
          Bounds(Il);
          lines.erase(lines.begin() + static_cast<long>(j));
          i = j;
          merged = true;
        } else if (near && J.Height() > I.Height() && (horiz || (I.X() >= J.X() && JR >= IR))) {
          for (TElement* e : Il.Items) {
            e->TextAlignment = ftaSubScript;
            e->BoundingRect = TvnFormatingRect(e->BoundingRect.X(), J.Y(), e->BoundingRect.Width(), J.Height());
          }
          Jl.Items.insert(Jl.Items.end(), Il.Items.begin(), Il.Items.end());
          BubbleSort(Jl.Items, X);
          Bounds(Jl);
          lines.erase(lines.begin() + static_cast<long>(i));
          i = j;
          merged = true;
        }
      }
      if (!merged) ++i;
    }
    i = 0;
    while (lines.size() > 1 && i < lines.size() - 1) {
      TLine& A = lines[i];
      TLine& B = lines[i + 1];
      auto largest = [](const TLine& L) {
        const TElement* best = nullptr;
        for (const TElement* e : L.Items)
          if (!best || e->Font.GetSize() > best->Font.GetSize()) best = e;
        return best;
      };
      const TElement* fa = largest(A);
      const TElement* fb = largest(B);
      const double s = ASpace(fa->Font.GetSize() > fb->Font.GetSize() ? *fa : *fb);
      const double m = std::max(A.Box.Width(), B.Box.Width());
      const double gap = B.Box.X() - (A.Box.X() + A.Box.Width());
      const double dy = std::fabs(A.Box.Y() - B.Box.Y());
      if (dy <= 0.05 && B.Box.X() > A.Box.X() &&
          ((3 * s > gap && dy <= 0.01) || (std::fabs(A.Box.Width() - B.Box.Width()) > 0.8 * m && 10 * s > gap))) {
        A.Items.insert(A.Items.end(), B.Items.begin(), B.Items.end());
        BubbleSort(A.Items, X);
        Bounds(A);
        lines.erase(lines.begin() + static_cast<long>(i) + 1);
      } else {
        ++i;
      }
    }
  }
  return lines;
}

// ASpace: an element's space width in points, as the gaps are; AWordGap:
// the least gap in points that is a word break in an element.
inline std::vector<TOutLine> Analyze(std::vector<TElement*> AElements, bool AFormatting, const TSpace& ASpace,
                                     const TSpace& AWordGap) {
  // The advance span of every element before anything is added to it; the
  // ink bounds without advances.
  TSpans span;
  TPages pages;
  for (const TElement* e : AElements) {
    span[e] = Advances(e) ? std::make_pair(e->AdvanceRects.front().Left(), e->AdvanceRects.back().Right())
                          : std::make_pair(e->BoundingRect.X(), e->BoundingRect.X() + e->BoundingRect.Width());
    if (e->Frame.Upright()) continue;
    if (e->PageRects.size() == e->CharBoundingRect.size())
      pages[e] = e->PageRects;
    else
      for (const auto& r : e->CharBoundingRect) pages[e].push_back(e->Frame.ToPage(r));
  }
  // The frames: the upright elements, then the turned ones in order of
  // their directions, a group taking those within the tolerance of its
  // first one (a direction just short of a half turn counting as past it),
  // each group in drawing order.
  std::vector<TElement*> upright;
  std::vector<std::pair<std::pair<bool, double>, TElement*>> turned;
  for (TElement* e : AElements) {
    const TvnLineFrame& f = e->Frame;
    if (f.Upright()) {
      upright.push_back(e);
      continue;
    }
    double angle = std::atan2(f.Uy, f.Ux);
    if (angle > std::numbers::pi - TvnLineFrame::kTolerance) angle -= 2 * std::numbers::pi;
    turned.push_back({{f.Ux * f.Ny - f.Uy * f.Nx < 0, angle}, e});
  }
  for (size_t pass = 0; pass < turned.size(); ++pass)
    for (size_t k = 0; k + 1 < turned.size(); ++k)
      if (turned[k].first > turned[k + 1].first) std::swap(turned[k], turned[k + 1]);
  std::vector<std::vector<TElement*>> groups;
  for (size_t k = 0, first = 0; k < turned.size(); ++k) {
    if (k == 0 || turned[k].first.first != turned[first].first.first ||
        turned[k].first.second - turned[first].first.second > TvnLineFrame::kTolerance) {
      groups.emplace_back();
      first = k;
    }
    groups.back().push_back(turned[k].second);
  }
  std::unordered_map<const TElement*, double> drawnAt;
  for (size_t k = 0; k < AElements.size(); ++k) drawnAt[AElements[k]] = static_cast<double>(k);
  auto drawn = [&](const TElement* e) { return drawnAt[e]; };
  for (auto& g : groups) BubbleSort(g, drawn);
  std::vector<TLine> lines = FrameLines(upright, AFormatting, false, ASpace, AWordGap, span, pages);
  // Each turned frame's lines as a block at the page y where its first line
  // starts, the blocks in that order, each before the first upright line
  // whose base lies below it.
  std::vector<std::pair<double, std::vector<TLine>>> blocks;
  for (auto& g : groups) {
    std::vector<TLine> l = FrameLines(g, AFormatting, true, ASpace, AWordGap, span, pages);
    if (l.empty() || l.front().Items.empty()) continue;
    blocks.emplace_back(l.front().Items.front()->Frame.PageY(l.front().Box.X(), l.front().Box.Y()), l);
  }
  for (size_t pass = 0; pass < blocks.size(); ++pass)
    for (size_t k = 0; k + 1 < blocks.size(); ++k)
      if (blocks[k].first > blocks[k + 1].first) std::swap(blocks[k], blocks[k + 1]);
  std::vector<const TLine*> order;
  size_t next = 0;
  for (const TLine& L : lines) {
    while (next < blocks.size() && blocks[next].first < L.Box.Y())
      for (const TLine& b : blocks[next++].second) order.push_back(&b);
    order.push_back(&L);
  }
  while (next < blocks.size())
    for (const TLine& b : blocks[next++].second) order.push_back(&b);
  std::vector<TOutLine> out;
  for (const TLine* L : order) {
    TOutLine o;
    const TElement* prev = nullptr;
    for (const TElement* e : L->Items) {
      if (prev && span[e].first - span[prev].second > std::min(AWordGap(*e), AWordGap(*prev))) {
        o.Text.push_back(u' ');
        const TvnFormatingRect& f = e->CharBoundingRect.front();
        const double left = prev->BoundingRect.X() + prev->BoundingRect.Width();
        o.Rects.push_back(OnPage(e, TvnFormatingRect(left, f.Y(), std::max(0.0, e->BoundingRect.X() - left), f.Height())));
      }
      o.Text += e->Text;
      if (e->Frame.Upright())
        for (const auto& r : e->CharBoundingRect) o.Rects.push_back(r);
      else
        for (const auto& r : pages[e]) o.Rects.push_back(r);
      prev = e;
    }
    out.push_back(o);
  }
  return out;
}

}  // namespace line_oracle
