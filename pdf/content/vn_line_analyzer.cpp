#include "pdf/content/vn_line_analyzer.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <unordered_map>

#include "pdf/content/limits.h"
#include "pdf/content/vn_text_measure.h"
#include "pdf/objects/vn_wide_string_list.h"

namespace {

using TElement = TvnFormatingTextElement;

// A line being built: its elements in X order and its bounds.
struct TLineElement {
  std::vector<TElement*> DocItems;
  TvnFormatingRect BoundingRect;
  double Left = 0, Center = 0, Right = 0;
  double MaxHeight = 0;  // the tallest element, never below 0
};

double Finite(double AValue) { return std::isfinite(AValue) ? AValue : 0.0; }

void Sanitize(TvnFormatingRect& ARect) {
  ARect.SetX(Finite(ARect.X()));
  ARect.SetY(Finite(ARect.Y()));
  ARect.SetWidth(Finite(ARect.Width()));
  ARect.SetHeight(Finite(ARect.Height()));
}

bool ByX(const TElement* A, const TElement* B) { return A->BoundingRect.X() < B->BoundingRect.X(); }

}  // namespace

TvnFormatingRect GapBox(const TvnFormatingRect& ABefore, const TvnFormatingRect& AAfter) {
  // Inks may touch or overlap where the advances leave a word gap.
  return TvnFormatingRect(ABefore.Right(), ABefore.Y(), std::max(0.0, AAfter.Left() - ABefore.Right()),
                          ABefore.Height());
}

namespace {

// Appends ASource's elements to ATarget and keeps ATarget in X order, equal
// X keeping ATarget's first: a stable sort of the joined list, done as one
// merge of two sorted runs.
void MergeItems(TLineElement& ATarget, TLineElement& ASource) {
  auto& t = ATarget.DocItems;
  const size_t middle = t.size();
  t.insert(t.end(), ASource.DocItems.begin(), ASource.DocItems.end());
  ASource.DocItems.clear();
  if (middle > 0 && middle < t.size() && ByX(t[middle], t[middle - 1]))
    std::inplace_merge(t.begin(), t.begin() + static_cast<std::ptrdiff_t>(middle), t.end(), ByX);
  ATarget.MaxHeight = std::max(ATarget.MaxHeight, ASource.MaxHeight);
}

// Bounds from the first and last element and the tallest one.
void UpdateLineBounds(TLineElement& ALine) {
  if (ALine.DocItems.empty()) return;
  const TvnFormatingRect& first = ALine.DocItems.front()->BoundingRect;
  const TvnFormatingRect& last = ALine.DocItems.back()->BoundingRect;
  const double width = last.X() + last.Width() - first.X();
  ALine.BoundingRect = TvnFormatingRect(first.X(), first.Y(), width, ALine.MaxHeight);
  ALine.Left = first.X();
  ALine.Right = first.X() + width;
  ALine.Center = first.X() + width / 2;
}

void RecomputeMaxHeight(TLineElement& ALine) {
  ALine.MaxHeight = 0;
  for (const TElement* e : ALine.DocItems) ALine.MaxHeight = std::max(ALine.MaxHeight, e->BoundingRect.Height());
}

// Maximum of the lines' Y over index ranges, dead lines at -infinity: finds
// the first line before another whose Y can meet a merge condition without
// walking every earlier line.
class TMaxTree {
 public:
  explicit TMaxTree(size_t ACount) : FSize(1) {
    while (FSize < ACount) FSize *= 2;
    FNodes.assign(2 * FSize, -std::numeric_limits<double>::infinity());
  }
  void Set(size_t AIndex, double AValue) {
    size_t n = AIndex + FSize;
    FNodes[n] = AValue;
    for (n /= 2; n >= 1; n /= 2) FNodes[n] = std::max(FNodes[2 * n], FNodes[2 * n + 1]);
  }
  // The first index in [AFrom, ATo) whose value is above ABound, or ATo.
  size_t FirstAbove(size_t AFrom, size_t ATo, double ABound) const { return Find(1, 0, FSize, AFrom, ATo, ABound); }

 private:
  size_t Find(size_t ANode, size_t ALo, size_t AHi, size_t AFrom, size_t ATo, double ABound) const {
    if (AHi <= AFrom || ALo >= ATo || !(FNodes[ANode] > ABound)) return ATo;
    if (AHi - ALo == 1) return ALo;
    const size_t mid = (ALo + AHi) / 2;
    const size_t left = Find(2 * ANode, ALo, mid, AFrom, ATo, ABound);
    return left != ATo ? left : Find(2 * ANode + 1, mid, AHi, AFrom, ATo, ABound);
  }

  size_t FSize;
  std::vector<double> FNodes;
};

}  // namespace

// --- elements and lines -----------------------------------------------------

void TvnFormatingTextElement::CompleteBoundingRect() {
  if (CharBoundingRect.empty()) return;
  double height = 0;
  for (const TvnFormatingRect& r : CharBoundingRect) height = std::max(height, r.Height());
  BoundingRect.SetWidth(CharBoundingRect.back().Right() - CharBoundingRect.front().Left());
  BoundingRect.SetHeight(height);
}

void TvnFormatingTextElement::AddBox(const TvnFormatingRect& ABox, const TvnFormatingRect& AAdvance,
                                     const TvnFormatingRect* APage) {
  const bool advances = HasAdvances() || CharBoundingRect.empty();
  if (!Frame.Upright() && PageRects.size() == CharBoundingRect.size())
    PageRects.push_back(APage ? *APage : Frame.ToPage(ABox));
  CharBoundingRect.push_back(ABox);
  if (advances) AdvanceRects.push_back(AAdvance);
}

TvnFormatingRect TvnFormatingTextElement::PageRectOf(size_t AIndex) const {
  if (PageRects.size() == CharBoundingRect.size()) return PageRects[AIndex];
  return Frame.Upright() ? CharBoundingRect[AIndex] : Frame.ToPage(CharBoundingRect[AIndex]);
}

TvnFormatingRect TvnLineFrame::ToPage(const TvnFormatingRect& ABox) const {
  double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
  for (double x : {ABox.Left(), ABox.Right()})
    for (double y : {ABox.Top(), ABox.Bottom()}) {
      const double px = PageX(x, y), py = PageY(x, y);
      x0 = std::min(x0, px), x1 = std::max(x1, px);
      y0 = std::min(y0, py), y1 = std::max(y1, py);
    }
  return TvnFormatingRect(x0, y0, x1 - x0, y1 - y0);
}

void TvnLine::AddRect(std::unique_ptr<TvnPDRect> ARect, int32_t) { FRects.push_back(std::move(ARect)); }

TvnPDRect* TvnLine::GetRect(int32_t AIndex) const {
  return AIndex >= 0 && static_cast<size_t>(AIndex) < FRects.size() ? FRects[static_cast<size_t>(AIndex)].get()
                                                                     : nullptr;
}

void TvnLine::SetRect(int32_t AIndex, std::unique_ptr<TvnPDRect> AValue) {
  if (AIndex >= 0 && static_cast<size_t>(AIndex) < FRects.size()) FRects[static_cast<size_t>(AIndex)] = std::move(AValue);
}

// --- the analyser -----------------------------------------------------------

TvnLineAnalyzer::TvnLineAnalyzer(TvnFormatingTextElements& ATextItemList, TvnWideStringList& AFinalList,
                                 TvnTextMeasurer* AMeasurer)
    : FTextItemList(ATextItemList), FFinalList(AFinalList), FMeasurer(AMeasurer) {
  if (!FMeasurer) {
    FOwnMeasurer = std::make_unique<TvnFreeTypeTextMeasurer>();
    FMeasurer = FOwnMeasurer.get();
  }
  if (!FTextItemList.empty() && FTextItemList.back()) FTextItemList.back()->CompleteBoundingRect();
}

TvnLineAnalyzer::~TvnLineAnalyzer() = default;

int32_t TvnLineAnalyzer::SpaceWidth(const TvnFormatingTextElement& AElement) {
  vnFont::TvnFont font = AElement.Font;
  if (font.GetSize() == 0) font.SetSize(8);
  return std::max<int32_t>(1, FMeasurer->TextWidthOf(u" ", font));
}

double TvnLineAnalyzer::SpacePoints(const TvnFormatingTextElement& AElement) {
  if (AElement.SpaceWidth > 0 && std::isfinite(AElement.SpaceWidth)) return AElement.SpaceWidth;
  return SpaceWidth(AElement) * kPointsPerPixel;
}

double TvnLineAnalyzer::EmPoints(const TvnFormatingTextElement& AElement) {
  if (AElement.EmWidth > 0 && std::isfinite(AElement.EmWidth)) return AElement.EmWidth;
  return AElement.Font.GetSize() > 0 ? AElement.Font.GetSize() : 8;
}

double TvnLineAnalyzer::WordGapPoints(const TvnFormatingTextElement& AElement) {
  const double em = EmPoints(AElement), space = SpacePoints(AElement);
  return std::max(kWordGapEm * em, space <= kMaxSpaceEm * em ? kWordGap * space : 0.0);
}

namespace {

// What the merging of lines may still spend on a page, over all its line
// frames.
struct TMergeBudget {
  uint64_t Tests = 0;  // candidate pairs of script and side-by-side merges
  uint64_t Work = 0;   // elements compared joining neighbours
};

// The lines of the runs of one line frame, in that frame's coordinates.
class TAnalysis {
 public:
  // ATurned: the elements are in a turned line frame.
  TAnalysis(TvnLineAnalyzer& AOwner, std::vector<TElement*> AElements, bool AFormatting, bool ATurned,
            TMergeBudget& ABudget)
      : FOwner(AOwner), FElements(std::move(AElements)), FFormatting(AFormatting), FTurned(ATurned),
        FBudget(ABudget) {}

  std::vector<TLineElement> Run() {
    std::stable_sort(FElements.begin(), FElements.end(),
                     [](const TElement* A, const TElement* B) { return A->BoundingRect.Y() < B->BoundingRect.Y(); });
    std::vector<TLineElement> lines;
    for (std::vector<TElement*>& bucket : Buckets()) {
      std::stable_sort(bucket.begin(), bucket.end(), ByX);
      AddLineElements(bucket, lines);
    }
    for (TLineElement& line : lines) {
      RecomputeMaxHeight(line);
      UpdateLineBounds(line);
    }
    for (TLineElement& line : lines)
      for (TElement* e : line.DocItems) SeparateWords(*e);
    if (!FFormatting) {
      lines = MergeScriptLines(std::move(lines));
      lines = JoinNeighbours(std::move(lines));
    }
    return lines;
  }

 private:
  double Space(const TElement& AElement) { return FOwner.SpacePoints(AElement); }

  // Elements grouped by base: a bucket takes an element whose Y equals its
  // key, or in formatting mode lies strictly within the element's height
  // of it. Keys ascend, so the first matching bucket is found by search.
  // In a turned frame a base is a sum of products of page coordinates,
  // which rounding makes differ along one line (glyphs placed one by one
  // to a hundredth of a point): there Y need only lie within
  // kTurnedBaseShare of the element's font size of the key.
  std::vector<std::vector<TElement*>> Buckets() {
    std::vector<double> keys;
    std::vector<std::vector<TElement*>> buckets;
    for (TElement* e : FElements) {
      const double y = e->BoundingRect.Y();
      const double h = e->BoundingRect.Height();
      const double near = TvnLineAnalyzer::kTurnedBaseShare * std::max(1, e->Font.GetSize());
      size_t found = keys.size();
      if (FFormatting && h > 0) {
        auto it = std::upper_bound(keys.begin(), keys.end(), y - h);
        if (it != keys.end() && *it < y + h) found = static_cast<size_t>(it - keys.begin());
      } else if (FTurned) {
        auto it = std::lower_bound(keys.begin(), keys.end(), y - near);
        if (it != keys.end() && *it <= y + near) found = static_cast<size_t>(it - keys.begin());
      } else {
        auto it = std::lower_bound(keys.begin(), keys.end(), y);
        if (it != keys.end() && *it == y) found = static_cast<size_t>(it - keys.begin());
      }
      if (found == keys.size()) {
        keys.push_back(y);
        buckets.emplace_back();
      }
      buckets[found].push_back(e);
    }
    return buckets;
  }

  // One bucket in X order into line elements: plain mode splits at gaps
  // over two spaces; formatting mode writes gaps as spaces or a tab.
  void AddLineElements(const std::vector<TElement*>& ABucket, std::vector<TLineElement>& ALines) {
    ALines.emplace_back();
    TElement* prev = nullptr;
    for (TElement* e : ABucket) {
      if (prev) {
        const double s = Space(prev->BoundingRect.Height() >= e->BoundingRect.Height() ? *prev : *e);
        if (!FFormatting) {
          // A gap of over two spaces between advances.
          if (e->AdvanceLeft - prev->AdvanceRight > 2 * s) ALines.emplace_back();
        } else if (const double gap = e->BoundingRect.X() - prev->BoundingRect.Right(); gap > 0.25 * s) {
          const double steps = gap / (2 * s);
          if (steps >= 4)
            AppendGapCharacter(*prev, u'\t');
          else
            for (int n = static_cast<int>(steps); n > 0; --n) AppendGapCharacter(*prev, u' ');
        }
      }
      ALines.back().DocItems.push_back(e);
      prev = e;
    }
  }

  // A character written for a gap, with a glyph box one unit wider than
  // the element's last one, at its place (its advance box too).
  static void AppendGapCharacter(TElement& AElement, char16_t AChar) {
    AElement.Text.push_back(AChar);
    const TvnFormatingRect last =
        AElement.CharBoundingRect.empty() ? AElement.BoundingRect : AElement.CharBoundingRect.back();
    const TvnFormatingRect box(last.X(), last.Y(), last.Width() + 1, last.Height());
    AElement.AddBox(box, box);
  }

  // A blank after each character whose next glyph's advance starts more
  // than the element's word gap after its own advance ends (never after a
  // blank).
  // The blank's box fills the gap between the two glyph boxes, so every
  // character of the text keeps a box. A text with more characters than
  // boxes keeps the extra ones.
  void SeparateWords(TElement& AElement) {
    const std::u16string& text = AElement.Text;
    std::vector<TvnFormatingRect>& boxes = AElement.CharBoundingRect;
    const size_t count = std::min(text.size(), boxes.size());
    if (count == 0) return;
    const bool advances = AElement.HasAdvances();
    // A run in a turned frame keeps its page boxes beside the boxes.
    const bool pages = AElement.PageRects.size() == boxes.size() && !AElement.Frame.Upright();
    const double w = FOwner.WordGapPoints(AElement);
    std::u16string result;
    std::vector<TvnFormatingRect> resultBoxes, resultAdvances, resultPages;
    result.reserve(text.size() + count);
    resultBoxes.reserve(boxes.size() + count);
    auto keep = [&](size_t AIndex) {
      resultBoxes.push_back(boxes[AIndex]);
      if (advances) resultAdvances.push_back(AElement.AdvanceRects[AIndex]);
      if (pages) resultPages.push_back(AElement.PageRects[AIndex]);
    };
    for (size_t i = 0; i + 1 < count; ++i) {
      const char16_t c = text[i];
      const bool wide = AElement.AdvanceOf(i + 1).Left() - AElement.AdvanceOf(i).Right() > w;
      result.push_back(c);
      keep(i);
      if (wide && c != u' ') {
        result.push_back(u' ');
        resultBoxes.push_back(GapBox(boxes[i], boxes[i + 1]));
        if (advances) resultAdvances.push_back(GapBox(AElement.AdvanceRects[i], AElement.AdvanceRects[i + 1]));
        if (pages) resultPages.push_back(AElement.Frame.ToPage(resultBoxes.back()));
      }
    }
    result.append(text, count - 1, std::u16string::npos);
    for (size_t i = count - 1; i < boxes.size(); ++i) keep(i);
    AElement.Text = std::move(result);
    boxes = std::move(resultBoxes);
    if (advances) AElement.AdvanceRects = std::move(resultAdvances);
    if (pages) AElement.PageRects = std::move(resultPages);
  }

  // Superscript and subscript lines and lines side by side on one base are
  // merged into their main line. For each line only earlier lines whose Y
  // lies near enough to meet a condition are tested, the first in list
  // order winning, as a walk over all earlier lines would choose.
  std::vector<TLineElement> MergeScriptLines(std::vector<TLineElement> ALines) {
    const size_t n = ALines.size();
    if (n < 2) return ALines;
    std::vector<size_t> next(n), prev(n);
    std::vector<bool> alive(n, true);
    TMaxTree tree(n);
    for (size_t k = 0; k < n; ++k) {
      next[k] = k + 1;
      prev[k] = k == 0 ? n : k - 1;
      tree.Set(k, ALines[k].BoundingRect.Y());
    }
    auto kill = [&](size_t k) {
      alive[k] = false;
      tree.Set(k, -std::numeric_limits<double>::infinity());
      if (prev[k] < n) next[prev[k]] = next[k];
      if (next[k] < n) prev[next[k]] = prev[k];
    };
    uint64_t& tests = FBudget.Tests;
    size_t i = 0;
    while (i < n && tests < kMaxLineMergeTests) {
      const TvnFormatingRect& I = ALines[i].BoundingRect;
      const double lower = I.Y() - std::max(0.2, 0.75 * I.Height());
      const double upper = I.Y() + 0.2;
      size_t continueAt = n + 1;
      for (size_t j = tree.FirstAbove(0, i, lower); j < i; j = tree.FirstAbove(j + 1, i, lower)) {
        if (++tests >= kMaxLineMergeTests) break;
        if (!(ALines[j].BoundingRect.Y() < upper)) continue;
        const int merged = TryMerge(ALines[i], ALines[j]);
        if (merged == 0) continue;
        if (merged == 2) {  // J went into I: J's place now holds its successor
          const size_t after = next[j];
          kill(j);
          tree.Set(i, ALines[i].BoundingRect.Y());
          continueAt = after;
        } else {  // I went into J
          kill(i);
          tree.Set(j, ALines[j].BoundingRect.Y());
          continueAt = j;
        }
        break;
      }
      i = continueAt != n + 1 ? continueAt : next[i];
    }
    std::vector<TLineElement> result;
    result.reserve(n);
    for (size_t k = 0; k < n; ++k)
      if (alive[k]) result.push_back(std::move(ALines[k]));
    return result;
  }

  // 1: I moved into J (side by side or subscript); 2: J moved into I
  // (superscript); 0: no merge.
  int TryMerge(TLineElement& ALineI, TLineElement& ALineJ) {
    if (ALineI.DocItems.empty() || ALineJ.DocItems.empty()) return 0;
    const TvnFormatingRect I = ALineI.BoundingRect;
    const TvnFormatingRect J = ALineJ.BoundingRect;
    const double c = Space(J.Height() >= I.Height() ? *ALineJ.DocItems.back() : *ALineI.DocItems.back());
    if (std::fabs(I.Y() - J.Y()) < 0.2 && (c + 2 > std::fabs(J.X() - I.Right()) || c + 2 > std::fabs(I.X() - J.Right()))) {
      MergeItems(ALineJ, ALineI);
      UpdateLineBounds(ALineJ);
      return 1;
    }
    const bool near = J.Y() > I.Y() - 0.75 * I.Height() && I.Y() > J.Y();
    const bool touching = (J.X() > I.X() && I.Right() > J.Right()) || c > std::fabs(I.Right() - J.X()) ||
                          c > std::fabs(J.Right() - I.X());
    if (near && I.Height() > J.Height() && (touching || (J.X() >= I.X() && I.Right() >= J.Right()))) {
      for (TElement* e : ALineJ.DocItems) {
        e->TextAlignment = ftaSuperScript;
        e->BoundingRect = TvnFormatingRect(e->BoundingRect.X(), I.Y(), e->BoundingRect.Width(), I.Height());
      }
      ALineJ.MaxHeight = I.Height();
      MergeItems(ALineI, ALineJ);
      UpdateLineBounds(ALineI);
      return 2;
    }
    if (near && J.Height() > I.Height() && (touching || (I.X() >= J.X() && J.Right() >= I.Right()))) {
      for (TElement* e : ALineI.DocItems) {
        e->TextAlignment = ftaSubScript;
        e->BoundingRect = TvnFormatingRect(e->BoundingRect.X(), J.Y(), e->BoundingRect.Width(), J.Height());
      }
      ALineI.MaxHeight = J.Height();
      MergeItems(ALineJ, ALineI);
      UpdateLineBounds(ALineJ);
      return 1;
    }
    return 0;
  }

  // The element of the line with the largest font size (the first such).
  static const TElement* LargestFont(const TLineElement& ALine) {
    const TElement* best = nullptr;
    for (const TElement* e : ALine.DocItems)
      if (!best || e->Font.GetSize() > best->Font.GetSize()) best = e;
    return best;
  }

  // Neighbouring lines on one base that belong together are joined; a
  // joined line is compared with its new neighbour again.
  std::vector<TLineElement> JoinNeighbours(std::vector<TLineElement> ALines) {
    std::vector<TLineElement> result;
    if (ALines.empty()) return result;
    result.reserve(ALines.size());
    uint64_t& work = FBudget.Work;
    TLineElement current = std::move(ALines[0]);
    for (size_t k = 1; k < ALines.size(); ++k) {
      TLineElement& b = ALines[k];
      work += current.DocItems.size() + b.DocItems.size();
      if (work < kMaxLineMergeTests && CanJoin(current, b)) {
        MergeItems(current, b);
        UpdateLineBounds(current);
      } else {
        result.push_back(std::move(current));
        current = std::move(b);
      }
    }
    result.push_back(std::move(current));
    return result;
  }

  bool CanJoin(const TLineElement& A, const TLineElement& B) {
    const TElement* fa = LargestFont(A);
    const TElement* fb = LargestFont(B);
    if (!fa || !fb) return false;
    const double s = Space(fa->Font.GetSize() > fb->Font.GetSize() ? *fa : *fb);
    const TvnFormatingRect& a = A.BoundingRect;
    const TvnFormatingRect& b = B.BoundingRect;
    const double m = std::max(a.Width(), b.Width());
    const double gap = b.X() - a.Right();
    const double dy = std::fabs(a.Y() - b.Y());
    if (!(dy <= 0.05 && b.X() > a.X())) return false;
    return (3 * s > gap && dy <= 0.01) || (std::fabs(a.Width() - b.Width()) > 0.8 * m && 10 * s > gap);
  }

  TvnLineAnalyzer& FOwner;
  std::vector<TElement*> FElements;
  bool FFormatting;
  bool FTurned;
  TMergeBudget& FBudget;
};

// The elements by line frame, each group in drawing order: the upright
// ones first (the group may be empty), then one group per turned frame.
// Frames whose directions lie within TvnLineFrame::kTolerance of a group's
// first one (and that are mirrored alike) join that group; a direction
// just short of a half turn counts as just past it, so the two signs of a
// half turn's zero meet.
std::vector<std::vector<TElement*>> FrameGroups(const std::vector<TElement*>& AElements) {
  std::vector<std::vector<TElement*>> groups(1);
  struct TKey {
    bool Mirrored;
    double Angle;
    size_t Index;
  };
  std::vector<TKey> turned;
  for (size_t i = 0; i < AElements.size(); ++i) {
    const TvnLineFrame& f = AElements[i]->Frame;
    if (f.Upright()) {
      groups[0].push_back(AElements[i]);
      continue;
    }
    double angle = std::atan2(f.Uy, f.Ux);
    if (angle > std::numbers::pi - TvnLineFrame::kTolerance) angle -= 2 * std::numbers::pi;
    turned.push_back({f.Ux * f.Ny - f.Uy * f.Nx < 0, angle, i});
  }
  std::sort(turned.begin(), turned.end(), [](const TKey& A, const TKey& B) {
    if (A.Mirrored != B.Mirrored) return B.Mirrored;
    return A.Angle != B.Angle ? A.Angle < B.Angle : A.Index < B.Index;
  });
  std::vector<size_t> members;
  auto flush = [&] {
    if (members.empty()) return;
    std::sort(members.begin(), members.end());
    groups.emplace_back();
    for (size_t m : members) groups.back().push_back(AElements[m]);
    members.clear();
  };
  size_t first = 0;  // the group's first frame in angle order
  for (size_t k = 0; k < turned.size(); ++k) {
    if (turned[k].Mirrored != turned[first].Mirrored ||
        turned[k].Angle - turned[first].Angle > TvnLineFrame::kTolerance) {
      flush();
      first = k;
    }
    members.push_back(turned[k].Index);
  }
  flush();
  return groups;
}

// The lines of one turned frame, in their frame's order, and where the
// first one starts on the page (its page y).
struct TLineBlock {
  double Anchor = 0;
  std::vector<TLineElement> Lines;
};

}  // namespace

void TvnLineAnalyzer::Analyze() {
  std::vector<TElement*> elements;
  elements.reserve(FTextItemList.size());
  for (auto& e : FTextItemList) {
    if (!e) continue;
    Sanitize(e->BoundingRect);
    for (TvnFormatingRect& r : e->CharBoundingRect) Sanitize(r);
    for (TvnFormatingRect& r : e->AdvanceRects) Sanitize(r);
    for (TvnFormatingRect& r : e->PageRects) Sanitize(r);
    const TvnLineFrame& f = e->Frame;
    if (!std::isfinite(f.Ux) || !std::isfinite(f.Uy) || !std::isfinite(f.Nx) || !std::isfinite(f.Ny))
      e->Frame = TvnLineFrame();
    // The advance span as the element stands before the analysis adds to it.
    e->AdvanceLeft = e->HasAdvances() ? e->AdvanceRects.front().Left() : e->BoundingRect.Left();
    e->AdvanceRight = e->HasAdvances() ? e->AdvanceRects.back().Right() : e->BoundingRect.Right();
    elements.push_back(e.get());
  }
  std::vector<std::vector<TElement*>> groups = FrameGroups(elements);
  TMergeBudget budget;
  std::vector<TLineElement> upright = TAnalysis(*this, std::move(groups[0]), FNeedFormatting, false, budget).Run();
  // Each turned frame's lines as one block, the blocks by where they start
  // on the page, each before the first upright line whose base lies below
  // that start.
  std::vector<TLineBlock> blocks;
  for (size_t g = 1; g < groups.size(); ++g) {
    TLineBlock block;
    block.Lines = TAnalysis(*this, std::move(groups[g]), FNeedFormatting, true, budget).Run();
    if (block.Lines.empty() || block.Lines.front().DocItems.empty()) continue;
    const TvnFormatingRect& first = block.Lines.front().BoundingRect;
    block.Anchor = block.Lines.front().DocItems.front()->Frame.PageY(first.X(), first.Y());
    blocks.push_back(std::move(block));
  }
  std::stable_sort(blocks.begin(), blocks.end(),
                   [](const TLineBlock& A, const TLineBlock& B) { return A.Anchor < B.Anchor; });
  std::vector<const TLineElement*> lines;
  lines.reserve(upright.size());
  size_t nextBlock = 0;
  auto placeBlocks = [&](double AUntil) {
    for (; nextBlock < blocks.size() && blocks[nextBlock].Anchor < AUntil; ++nextBlock)
      for (const TLineElement& l : blocks[nextBlock].Lines) lines.push_back(&l);
  };
  for (const TLineElement& l : upright) {
    placeBlocks(l.BoundingRect.Y());
    lines.push_back(&l);
  }
  placeBlocks(INFINITY);

  for (const TLineElement* lineElement : lines) {
    auto line = std::make_unique<TvnLine>();
    line->SetYFactor(8);
    std::u16string text;
    const TElement* previous = nullptr;
    auto addRect = [&](const TvnFormatingRect& r) {
      line->AddRect(std::make_unique<TvnPDRect>(r.X(), r.Y(), r.X() + r.Width(), r.Y() + r.Height()), 0);
    };
    for (const TElement* e : lineElement->DocItems) {
      if (previous &&
          e->AdvanceLeft - previous->AdvanceRight > std::min(WordGapPoints(*e), WordGapPoints(*previous))) {
        // The blank between two elements has the gap between their inks
        // as its box, at the height of the element's first glyph.
        text.push_back(u' ');
        const TvnFormatingRect first = e->CharBoundingRect.empty()
                                           ? TvnFormatingRect(e->BoundingRect.Left(), e->BoundingRect.Y(), 0, 0)
                                           : e->CharBoundingRect.front();
        const double left = previous->BoundingRect.Right();
        const TvnFormatingRect gap(left, first.Y(), std::max(0.0, e->BoundingRect.Left() - left), first.Height());
        addRect(e->Frame.Upright() ? gap : e->Frame.ToPage(gap));
      }
      text += e->Text;
      for (size_t i = 0; i < e->CharBoundingRect.size(); ++i) addRect(e->PageRectOf(i));
      previous = e;
    }
    line->SetText(text);
    FFinalList.AddObject(text, line.release());
  }
}

// --- helpers for the lists --------------------------------------------------

std::u16string GetLineText(const TvnWideStringList* AList, int32_t AIndex) {
  if (!AList || AIndex < 0 || AIndex >= AList->GetCount()) return {};
  return AList->Get(AIndex);
}

namespace {

int32_t ClampToInt(double AValue) {
  if (!(AValue > std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
  if (!(AValue < std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(AValue);
}

}  // namespace

bool GetLineRect(const TvnWideStringList* AList, int32_t ALineIndex, int32_t ACharIndex, TvnIntRect& ARect) {
  ARect = TvnIntRect{};
  if (!AList || ALineIndex < 0 || ALineIndex >= AList->GetCount()) return false;
  const auto* line = dynamic_cast<const TvnLine*>(AList->vnGetObject(ALineIndex));
  if (!line) return false;
  const TvnPDRect* r = line->GetRect(ACharIndex - 1);
  if (ACharIndex < 1 || !r) return false;
  ARect.Left = ClampToInt(std::floor(r->Left()));
  ARect.Top = ClampToInt(std::floor(r->Top()));
  ARect.Right = ClampToInt(std::ceil(r->Right()));
  ARect.Bottom = ClampToInt(std::ceil(r->Bottom()));
  return true;
}

int CompareLinesByStartY(TvnWideStringList& AList, int AIndex1, int AIndex2) {
  const auto* a = dynamic_cast<const TvnLine*>(AList.vnGetObject(AIndex1));
  const auto* b = dynamic_cast<const TvnLine*>(AList.vnGetObject(AIndex2));
  const int32_t ya = a ? a->GetStartY() : 0;
  const int32_t yb = b ? b->GetStartY() : 0;
  return ya < yb ? -1 : ya > yb ? 1 : 0;
}
