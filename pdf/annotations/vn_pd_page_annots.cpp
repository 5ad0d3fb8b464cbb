// The page's annotation API: new annotation dictionaries written from the
// annotation objects (with a generated normal appearance), the list of the
// page's annotations and file attachments, removal, action dictionaries,
// embedded file references and the page's own actions.
#include <charconv>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <unordered_set>
#include <vector>

#include "pdf/annotations/vn_pd_annot.h"
#include "pdf/annotations/vn_pd_annot_internal.h"
#include "pdf/annotations/vn_pd_caret_annot.h"
#include "pdf/annotations/vn_pd_circle_annot.h"
#include "pdf/annotations/vn_pd_file_attachment_annot.h"
#include "pdf/annotations/vn_pd_free_text_annot.h"
#include "pdf/annotations/vn_pd_ink_annot.h"
#include "pdf/annotations/vn_pd_line_annot.h"
#include "pdf/annotations/vn_pd_link_annot.h"
#include "pdf/annotations/vn_pd_mark_up_annot.h"
#include "pdf/annotations/vn_pd_poly_line_annot.h"
#include "pdf/annotations/vn_pd_polygon_annot.h"
#include "pdf/annotations/vn_pd_rubber_stamp_annot.h"
#include "pdf/annotations/vn_pd_square_annot.h"
#include "pdf/annotations/vn_pd_text_annot.h"
#include "pdf/document/limits.h"
#include "pdf/document/vn_pd_base_doc.h"
#include "pdf/document/vn_pd_document.h"
#include "pdf/document/vn_pd_page.h"
#include "pdf/objects/vn_wide_string_list.h"
#include "pdf/fonts/vn_glyph_names.h"
#include "pdf/graphics/vn_pd_action.h"
#include "pdf/graphics/vn_pd_destination.h"
#include "pdf/graphics/vn_pd_file_reference.h"
#include "pdf/objects/pd_base_exceptions.h"
#include "pdf/objects/vn_base_stream.h"
#include "pdf/objects/vn_methods.h"
#include "pdf/objects/vn_pd_array.h"
#include "pdf/objects/vn_pd_dictionary.h"
#include "pdf/objects/vn_pd_stream.h"
#include "pdf/objects/vn_pd_string.h"

using annot_internal::ReplaceEntry;

namespace {

// Largest file a file attachment embeds: the whole file is held in memory
// while the document lives.
constexpr uintmax_t kMaxAttachmentBytes = 256u * 1024u * 1024u;

// Base document of a TvnPDDocument parent; null for any other parent, which makes the writers
// below return early.
TvnPDBaseDoc* BaseOf(TvnObject* ADoc) {
  auto* doc = dynamic_cast<TvnPDDocument*>(ADoc);
  return doc ? doc->GetBaseDoc() : nullptr;
}

// A real entry; a value that is no finite number (from a caller's
// arithmetic) is written as 0, never as text a reader cannot parse.
std::unique_ptr<TvnPDReal> Real(double AValue) {
  return std::make_unique<TvnPDReal>(std::isfinite(AValue) ? AValue : 0.0);
}
std::unique_ptr<TvnPDName> Name(std::string_view AValue) { return std::make_unique<TvnPDName>(AValue); }
// A literal string of the bytes.
std::unique_ptr<TvnPDString> Literal(std::string AValue) {
  return std::make_unique<TvnPDString>(std::move(AValue), false);
}
std::unique_ptr<TvnPDIndirectRef> RefTo(const TvnPDBaseObject* AObject) {
  // Built from the object's own numbers, so AObject must be numbered. The callers here pass
  // objects made with NewObjectNumber or numbered objects taken from the document.
  return std::make_unique<TvnPDIndirectRef>(AObject->GetObjNumber(), AObject->GetGenNumber());
}

std::unique_ptr<TvnPDArray> RealArray(TvnPDObjectHolder* ADoc, std::initializer_list<double> AValues) {
  // Each number goes through Real, so a non-finite one is written as 0.
  auto a = std::make_unique<TvnPDArray>(ADoc);
  for (double v : AValues) a->Add(Real(v));
  return a;
}

// Shortest decimal form with at most 15 significant digits, "." as the
// decimal mark whatever the locale; never an exponent (a content stream
// has none), so very small and very large values go through "0.######".
std::string Shortest(double AValue) {
  if (!std::isfinite(AValue)) return "0";
  char buf[64];
  // Precision 15 with the general format: 1.0/3 gives "0.333333333333333", and 100 gives "100".
  auto res = std::to_chars(buf, buf + sizeof buf, AValue, std::chars_format::general, 15);
  std::string s(buf, res.ptr);
  // The general format picks an exponent for very small or very large values, such as 1e-20.
  if (s.find('e') != std::string::npos) return vnMethods::FormatNumber(AValue);
  // Negative zero, as from -1 * 0, would otherwise print as "-0".
  if (s == "-0") return "0";
  return s;
}

// The current local time as "D:YYYYMMDDHHmmSS".
std::string NowPDFDate() {
  const std::time_t t = std::time(nullptr);
  std::tm tm{};
  // localtime_r fills the caller's tm rather than a shared one. tm counts years from 1900 and
  // months from 0, hence the additions below.
  localtime_r(&t, &tm);
  vnMethods::TvnDate d;
  d.Year = static_cast<uint16_t>(tm.tm_year + 1900);
  d.Month = static_cast<uint16_t>(tm.tm_mon + 1);
  d.Day = static_cast<uint16_t>(tm.tm_mday);
  d.Hour = static_cast<uint16_t>(tm.tm_hour);
  d.Minute = static_cast<uint16_t>(tm.tm_min);
  d.Second = static_cast<uint16_t>(tm.tm_sec);
  return vnMethods::FormatPDFDate(d);
}

const char* LineStyleName(TvnLineStyle AStyle) {
  // The index of each name is its TvnLineStyle value, as in the line annotation's table; an
  // out-of-range style gives "None".
  static const char* const kNames[] = {"Square", "Circle",     "Diamond",        "OpenArrow", "ClosedArrow",
                                       "None",   "Butt",       "ROpenArrow",     "RClosedArrow", "Slash"};
  const auto i = static_cast<size_t>(AStyle);
  return i < std::size(kNames) ? kNames[i] : "None";
}

// The numbers of a comma-separated point list; raises
// vnMethods::EConvertError for an item that is no number.
std::vector<double> PointList(const std::string& AText) {
  std::vector<std::string> items;
  return annot_internal::ParseNumberList(AText, items);
}

// [x1, H - y1, x2, H - y2, ...]
std::unique_ptr<TvnPDArray> FlippedArray(TvnPDBaseDoc* ADoc, const std::vector<double>& ANumbers, double AH) {
  auto a = std::make_unique<TvnPDArray>(ADoc);
  // Odd positions are y values: [10, 20, 30, 40] with H 792 gives [10, 772, 30, 752].
  for (size_t i = 0; i < ANumbers.size(); ++i) a->Add(Real(i % 2 == 1 ? AH - ANumbers[i] : ANumbers[i]));
  return a;
}

// "Rect" of an annotation object: top-left values; unset (-1) without one.
TvnPDRect RectOf(TvnPDAnnot& AAnnot) {
  TvnPDRect* r = AAnnot.GetRect();
  // Without a rectangle every side is -1, which WriteAnnotCommonKeys writes as [-1, H + 1, -1, H +
  // 1].
  return r ? TvnPDRect(r->Left(), r->Top(), r->Right(), r->Bottom()) : TvnPDRect(-1, -1, -1, -1);
}

// The fill part of the drawn kinds: white for an interior of three equal
// components, else the interior colour.
std::string FillPart(const TvnPDColorValue& AInterior) {
  const auto& v = AInterior.Value;
  // Any grey counts, black too: (0, 0, 0) and (0.5, 0.5, 0.5) both fill white, while (1, 0, 0)
  // writes its three numbers followed by rg.
  if (v[0] == v[1] && v[1] == v[2]) return " 1 g ";
  return vnMethods::FormatNumber(v[0]) + " " + vnMethods::FormatNumber(v[1]) + " " + vnMethods::FormatNumber(v[2]) +
         " rg ";
}

// The path of a vertex list: the first point moved to, the others lined to;
// an unpaired last x is left out.
std::string VertexPath(const std::vector<double>& AItems, double AH) {
  std::string s;
  // With fewer than two numbers the path is empty, and only the caller's closing operators follow.
  if (AItems.size() < 2) return s;
  // [10, 20, 30, 40] with H 792 gives "10 772 m 30 752 l ".
  s = Shortest(AItems[0]) + " " + Shortest(AH - AItems[1]) + " m ";
  for (size_t i = 2; i + 1 < AItems.size(); i += 2)
    s += Shortest(AItems[i]) + " " + Shortest(AH - AItems[i + 1]) + " l ";
  return s;
}

// Reads back the text that Shortest wrote.
double Parsed(const std::string& AText) { return vnMethods::StrToFloatDot(AText); }

// Whether the array element E is the annotation dictionary ATarget: the
// same numbered object, or the very object for a direct one.
bool IsTarget(const TvnPDBaseObject* AElement, const TvnPDBaseObject* ATarget) {
  if (!AElement || !ATarget) return false;
  if (AElement == ATarget) return true;
  // Two direct objects match only when they are the same object. A direct one and a numbered one
  // never match, and generation numbers are not compared.
  return !ATarget->IsDirect() && !AElement->IsDirect() && AElement->GetObjNumber() == ATarget->GetObjNumber();
}

// Removes from AArray the first element that is the numbered object ANumber.
void RemoveFirstNumbered(TvnPDArray* AArray, uint32_t ANumber) {
  for (size_t j = 0; j < AArray->GetLength(); ++j) {
    TvnPDBaseObject* e = AArray->Get(j);
    // Direct elements are skipped; the array is marked changed only when an element is removed.
    if (e && !e->IsDirect() && e->GetObjNumber() == ANumber) {
      AArray->Remove(j);
      AArray->SetIsChanged(true);
      return;
    }
  }
}

}  // namespace

// What the page keeps of its annotations: the list GetAnnots answers (in
// "Annots" order), the kind objects the page owns (kept until
// FreeResources, also after their removal from the list) and the file
// attachments of the last count.
struct TvnPDPage::TvnPDPageAnnots {
  // Set once GetAnnots has built List from an "Annots" entry. LinkAnnotDict clears it, so that the
  // next GetAnnots builds the list again.
  bool HasList = false;
  std::vector<TvnPDAnnot*> List;
  // The owned parts of made annotations; List may point into these.
  std::vector<std::unique_ptr<TvnPDAnnot>> Owned;
  // Filled by GetAttachmentCount, in list order.
  std::vector<TvnPDFileAttachmentAnnot*> Attachments;

  void Append(TvnPDMadeAnnot AMade) {
    TvnPDAnnot* a = AMade.Get();
    // A failed make adds nothing; an owned object is moved into Owned before its pointer is
    // listed.
    if (!a) return;
    if (AMade.Owned) Owned.push_back(std::move(AMade.Owned));
    List.push_back(a);
  }
};

// Defined here, where TvnPDPageAnnots is complete, as delete requires.
void TvnPDPage::TvnPDPageAnnotsDeleter::operator()(TvnPDPageAnnots* AValue) const { delete AValue; }

TvnPDPage::TvnPDPageAnnots& TvnPDPage::AnnotData() {
  // Made on first need.
  if (!FAnnots) FAnnots.reset(new TvnPDPageAnnots);
  return *FAnnots;
}

// ---- The annotation list ----

const std::vector<TvnPDAnnot*>* TvnPDPage::GetAnnots() {
  // The list is built once. Later changes go through InsertAnnotation, RemoveAnnot and
  // LinkAnnotDict, which keep it in step or clear HasList.
  if (FAnnots && FAnnots->HasList) return &FAnnots->List;
  TvnPDDictionary* d = GetDict();
  TvnPDBaseObject* annots = d ? d->LookUp("Annots") : nullptr;
  // No entry answers null rather than an empty list, and HasList stays false, so the next call
  // looks again.
  if (!annots || annots->IsNull()) return nullptr;
  TvnPDPageAnnots& data = AnnotData();
  data.HasList = true;
  // An "Annots" of another kind gives an empty list that still counts as built.
  if (auto* array = dynamic_cast<TvnPDArray*>(annots)) {
    std::unordered_set<uint32_t> numbers;
    for (size_t i = 0; i < array->GetLength(); ++i) {
      TvnPDBaseObject* e = array->Get(i);
      if (!e) continue;
      // Only numbered dictionaries can be listed twice; direct ones are
      // each an annotation of their own.
      if (!e->IsDirect() && numbers.count(e->GetObjNumber())) continue;
      TvnPDMadeAnnot made = TvnPDAnnot::MakeAnnot(FParentDoc, this, e);
      // An element that MakeAnnot refuses is skipped without recording its number.
      if (!made) continue;
      // Recorded only after a successful make: [5 0 R, 7 0 R, 5 0 R] lists two annotations, but if
      // the first 5 0 R is refused, the later copy is tried again.
      if (!e->IsDirect()) numbers.insert(e->GetObjNumber());
      data.Append(std::move(made));
    }
  }
  return &data.List;
}

int32_t TvnPDPage::GetAttachmentCount() {
  const std::vector<TvnPDAnnot*>* list = GetAnnots();
  if (!list || list->empty()) return 0;
  TvnPDPageAnnots& data = AnnotData();
  // Rebuilt on every count, so it follows the current list: for [link, attachment, text,
  // attachment] the count is 2 and index 1 is the fourth entry.
  data.Attachments.clear();
  for (TvnPDAnnot* a : *list)
    if (auto* fa = dynamic_cast<TvnPDFileAttachmentAnnot*>(a)) data.Attachments.push_back(fa);
  return static_cast<int32_t>(data.Attachments.size());
}

TvnPDFileAttachmentAnnot* TvnPDPage::GetAttachment(int32_t Index) {
  // Counting also makes FAnnots whenever the count is above 0, so it is non-null whenever the
  // index passes.
  const int32_t count = GetAttachmentCount();
  if (Index < 0 || Index >= count) return nullptr;
  return FAnnots->Attachments[static_cast<size_t>(Index)];
}

// ---- Removal ----

void TvnPDPage::RemoveAnnot(int32_t AnnotIndex) {
  const std::vector<TvnPDAnnot*>* list = GetAnnots();
  if (!list) return;
  // A page without "Annots" ignores any index. With a list, a bad index raises std::out_of_range,
  // whose message names the index.
  if (AnnotIndex < 0 || static_cast<size_t>(AnnotIndex) >= list->size())
    throw std::out_of_range("List index out of bounds (" + std::to_string(AnnotIndex) + ")");
  RemoveAnnot((*list)[static_cast<size_t>(AnnotIndex)]);
}

void TvnPDPage::RemoveAnnot(TvnPDAnnot* AnnotObject) {
  const std::vector<TvnPDAnnot*>* list = GetAnnots();
  if (!list || !AnnotObject) return;
  // The annotation is found by its dictionary, not by its place in List. A non-dictionary base
  // object, or an "Annots" that is no array, ends the call with nothing changed.
  auto* target = dynamic_cast<TvnPDDictionary*>(AnnotObject->BaseObject());
  TvnPDDictionary* d = GetDict();
  auto* a0 = d ? dynamic_cast<TvnPDArray*>(d->LookUp("Annots")) : nullptr;
  if (!target || !a0) return;
  // Shared through the whole search, so that a "Kids" array met twice is not walked again.
  std::unordered_set<const TvnPDBaseObject*> visited;
  // The page and its "Annots" are marked changed only when a match was removed.
  if (RemoveAnnotFromArray(a0, a0, target->GetObjNumber(), target, 0, visited)) {
    a0->SetIsChanged(true);
    d->SetIsChanged(true);
  }
}

bool TvnPDPage::RemoveAnnotFromArray(TvnPDArray* A, TvnPDArray* A0, uint32_t n, TvnPDDictionary* T, int ADepth,
                                     std::unordered_set<const TvnPDBaseObject*>& AVisited) {
  // Kids nested too deep, or met again below themselves, are damage.
  if (ADepth > kMaxAnnotKidsDepth || !AVisited.insert(A).second) return false;
  // Searched from the end, so of two copies of the target in one array, the later one is taken.
  // Each element that is no match is searched through its "Kids" before the element in front of it
  // is checked.
  for (size_t i = A->GetLength(); i-- > 0;) {
    TvnPDBaseObject* e = A->Get(i);
    if (!e) continue;
    if (IsTarget(e, T)) {
      // The element as stored, kept by identity so that it can be found again after removals shift
      // positions.
      const TvnPDBaseObject* stored = A->GetRefObj(i);
      // A field takes its widget kids out of "Annots" with it.
      if (auto* kids = dynamic_cast<TvnPDArray*>(T->LookUp("Kids"))) {
        for (size_t k = kids->GetLength(); k-- > 0;) {
          TvnPDBaseObject* kid = kids->Get(k);
          // Only numbered kids other than the target itself are removed. Each is taken from the
          // page's "Annots" (A0), whichever array the target was found in.
          if (kid && !kid->IsDirect() && kid != T) {
            RemoveFirstNumbered(A0, kid->GetObjNumber());
            // The list keeps in step with "Annots".
            if (FAnnots) {
              auto& list = FAnnots->List;
              // Only the first list entry for the kid goes; its object stays in Owned.
              for (size_t j = 0; j < list.size(); ++j)
                if (IsTarget(list[j]->BaseObject(), kid)) {
                  list.erase(list.begin() + static_cast<std::ptrdiff_t>(j));
                  break;
                }
            }
          }
        }
      }
      if (FAnnots) {
        auto& list = FAnnots->List;
        for (size_t j = 0; j < list.size(); ++j) {
          if (IsTarget(list[j]->BaseObject(), T)) {
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(j));
            // The removed object itself stays in Owned; only the list's spare room is given back.
            list.shrink_to_fit();
            break;
          }
        }
      }
      // The kids' removal may have moved the match.
      for (size_t j = 0; j < A->GetLength(); ++j) {
        // Searched again from the front by identity. When A is A0, removing a kid that stood
        // before the match has moved the match down by one.
        if (A->GetRefObj(j) == stored) {
          A->Remove(j);
          A->SetIsChanged(true);
          break;
        }
      }
      // Found under a field's "Kids": the target is also taken from the page's "Annots", a direct
      // one by pointer and a numbered one by number. The caller marks A0 changed.
      if (A != A0) {
        if (T->IsDirect()) {
          for (size_t j = 0; j < A0->GetLength(); ++j)
            if (A0->Get(j) == T) {
              A0->Remove(j);
              break;
            }
        } else {
          RemoveFirstNumbered(A0, n);
        }
      }
      // The first match ends the whole search.
      return true;
    }
    // A dictionary that is not the target is searched through its "Kids", one level deeper.
    if (auto* ed = dynamic_cast<TvnPDDictionary*>(e))
      if (auto* kids = dynamic_cast<TvnPDArray*>(ed->LookUp("Kids")))
        if (RemoveAnnotFromArray(kids, A0, n, T, ADepth + 1, AVisited)) return true;
  }
  return false;
}

// ---- Writing new annotations ----

void TvnPDPage::LinkAnnotDict(TvnPDDictionary* D) {
  TvnPDDictionary* page = GetDict();
  TvnPDBaseDoc* doc = BaseOf(FParentDoc);
  if (!page || !doc) return;
  TvnPDBaseObject* annots = page->LookUp("Annots");
  if (auto* array = dynamic_cast<TvnPDArray*>(annots)) {
    // Appended by reference, so D must be numbered. Extending List is left to the caller.
    array->Add(RefTo(D));
    array->SetIsChanged(true);
  } else {
    auto a = std::make_unique<TvnPDArray>(doc);
    // A missing entry, or a null one, gives an array that holds only D.
    if (annots && !annots->IsNull()) {
      // Another object under "Annots" (a single annotation) is kept as the
      // first element.
      if (annots->IsDirect())
        a->Add(annots->Clone());
      else
        a->Add(RefTo(annots));
    }
    a->Add(RefTo(D));
    // An existing entry, a null one too, is replaced where it stands. Add is used only when the
    // key is absent, so the page never holds "Annots" twice.
    if (annots)
      page->SetKeyValue("Annots", std::move(a));
    else
      page->Add("Annots", std::move(a));
    // A list made while "Annots" was no array is made again from the new
    // one, so that it holds what the array holds.
    if (FAnnots && FAnnots->HasList) {
      FAnnots->HasList = false;
      FAnnots->List.clear();
    }
  }
  // The page is marked changed on both paths.
  page->SetIsChanged(true);
}

void TvnPDPage::InsertAnnotation(TvnPDAnnot* Annot) {
  if (!Annot) return;
  TvnPDBaseDoc* doc = BaseOf(FParentDoc);
  // Without a base document or a page dictionary, nothing is written.
  if (!doc || !GetDict()) return;
  auto* fileAttachment = dynamic_cast<TvnPDFileAttachmentAnnot*>(Annot);
  auto* line = dynamic_cast<TvnPDLineAnnot*>(Annot);
  auto* circle = dynamic_cast<TvnPDCircleAnnot*>(Annot);
  auto* square = dynamic_cast<TvnPDSquareAnnot*>(Annot);
  auto* caret = dynamic_cast<TvnPDCaretAnnot*>(Annot);
  auto* polyLine = dynamic_cast<TvnPDPolyLineAnnot*>(Annot);
  auto* polygon = dynamic_cast<TvnPDPolygonAnnot*>(Annot);
  auto* link = dynamic_cast<TvnPDLinkAnnot*>(Annot);
  auto* stamp = dynamic_cast<TvnPDRubberStampAnnot*>(Annot);
  auto* ink = dynamic_cast<TvnPDInkAnnot*>(Annot);
  auto* text = dynamic_cast<TvnPDTextAnnot*>(Annot);
  auto* freeText = dynamic_cast<TvnPDFreeTextAnnot*>(Annot);
  auto* markUp = dynamic_cast<TvnPDMarkUpAnnot*>(Annot);
  // Other kinds, such as a movie, write nothing.
  if (!(fileAttachment || line || circle || square || caret || polyLine || polygon || link || stamp || ink || text ||
        freeText || markUp))
    return;

  // Point lists are read before anything is made: an item that is no number
  // raises here, with the page unchanged.
  std::vector<double> points;
  // Markup quad points come from the kept text of the last SetQuadPoints, not from a dictionary.
  if (polyLine)
    points = PointList(polyLine->GetVertices());
  else if (polygon)
    points = PointList(polygon->GetVertices());
  else if (ink)
    points = PointList(ink->GetInkList());
  else if (markUp)
    points = PointList(markUp->GetQuadPoints());

  const double h = GetPageHeight();
  // Taken before linking: it decides at the end whether D is appended to the list or the list is
  // built.
  const bool hadList = GetAnnots() != nullptr;
  // A new numbered dictionary, registered with the document before it is filled, so that RefTo and
  // LinkAnnotDict can refer to it.
  auto made = std::make_unique<TvnPDDictionary>(doc->NewObjectNumber(), 0, doc);
  TvnPDDictionary* D = made.get();
  D->SetIsChanged(true);
  doc->AddToCollection(std::move(made));

  auto addInterior = [&](bool ATransparent, const TvnPDColorValue& AColor) {
    // A transparent interior writes no "IC".
    if (!ATransparent) D->Add("IC", RealArray(doc, {AColor.Value[0], AColor.Value[1], AColor.Value[2]}));
  };
  auto borderEffect = [&](bool ACloudy, double AIntensity) {
    auto be = std::make_unique<TvnPDDictionary>(doc);
    // Cloudy gives the effect "C", anything else gives "S" (no effect); the intensity goes under
    // "I".
    be->Add("S", Name(ACloudy ? "C" : "S"));
    be->Add("I", Real(AIntensity));
    D->Add("BE", std::move(be));
  };
  auto endings = [&](TvnLineStyle ABegin, TvnLineStyle AEnd) {
    auto le = std::make_unique<TvnPDArray>(doc);
    le->Add(Name(LineStyleName(ABegin)));
    le->Add(Name(LineStyleName(AEnd)));
    D->Add("LE", std::move(le));
  };
  // A key the common keys wrote already gets its later value where it
  // stands: a dictionary never holds a key twice.
  auto again = [&](std::string_view AKey, std::unique_ptr<TvnPDBaseObject> AValue) {
    ReplaceEntry(D, AKey, std::move(AValue));
  };

  if (fileAttachment) {
    D->Add("Subtype", Name("FileAttachment"));
    // Called before the common keys, which write "C" from GetColor.
    fileAttachment->SetColor(fileAttachment->GetIconColor());
    static const char* const kIcons[] = {"Graph", "Paperclip", "PushPin", "Tag"};
    // The modulo keeps any icon value inside the four names.
    D->Add("Name", Name(kIcons[static_cast<size_t>(fileAttachment->GetAttachmentIcon()) % 4]));
    WriteAnnotCommonKeys(Annot, D);
    D->Add("Subj", std::make_unique<TvnPDString>(std::string_view(fileAttachment->GetSubject())));
    // The "T" written by the common keys is replaced with the author.
    again("T", std::make_unique<TvnPDString>(std::string_view(fileAttachment->GetAuthor())));
    // One file reference per full file name in the document.
    const std::string fileName = fileAttachment->GetFileName();
    auto* owner = dynamic_cast<TvnPDDocument*>(FParentDoc);
    TvnWideStringList* fileRefs = owner ? owner->GetFileSpecList() : nullptr;
    const std::u16string key = vnMethods::AnsiToWide(fileName);
    // -1 when the name is unknown or the document keeps no list.
    const int index = fileRefs ? fileRefs->IndexOf(key) : -1;
    const auto* known = index >= 0 ? dynamic_cast<TvnPDBaseObject*>(fileRefs->vnGetObject(index)) : nullptr;
    // A file already embedded under this full name is only referred to, and nothing is read.
    if (known) {
      D->Add("FS", std::make_unique<TvnPDIndirectRef>(known->GetObjNumber(), known->GetGenNumber()));
    } else {
      // Reads the file and raises ExFileOpenError when it cannot. By then D is in the document but
      // not yet on the page.
      std::unique_ptr<TvnPDIndirectRef> fs = MakeEmbeddedFileSpec(fileAttachment);
      // The list keeps its own copy of the reference; the original goes into D.
      if (fileRefs) fileRefs->AddObject(key, fs->Clone().release());
      D->Add("FS", std::move(fs));
    }
    // The flags written by the common keys are replaced with 0.
    again("F", std::make_unique<TvnPDInteger>(0));
  } else if (line) {
    D->Add("Subtype", Name("Line"));
    WriteAnnotCommonKeys(Annot, D);
    addInterior(line->GetTransparantInterior(), line->GetInteriorColor());
    // With H 792, Y values 100 and 300 are written as 692 and 492.
    D->Add("L", RealArray(doc, {line->GetX1(), h - line->GetY1(), line->GetX2(), h - line->GetY2()}));
    endings(line->GetLineBeginningStyle(), line->GetLineEndingStyle());
  } else if (circle) {
    D->Add("Subtype", Name("Circle"));
    WriteAnnotCommonKeys(Annot, D);
    addInterior(circle->GetTransparantInterior(), circle->GetInteriorColor());
    borderEffect(circle->GetIsCloudy(), circle->GetIntensity());
  } else if (square) {
    D->Add("Subtype", Name("Square"));
    WriteAnnotCommonKeys(Annot, D);
    addInterior(square->GetTransparantInterior(), square->GetInteriorColor());
    borderEffect(square->GetIsCloudy(), square->GetIntensity());
    again("CA", Real(Annot->GetOpacity()));
  } else if (caret) {
    D->Add("Subtype", Name("Caret"));
    WriteAnnotCommonKeys(Annot, D);
    // Only the paragraph symbol writes "P"; any other symbol writes "None".
    D->Add("Sy", Name(caret->GetCaretSymbol() == TvnCaretSymbol::csParagraph ? "P" : "None"));
  } else if (polyLine) {
    D->Add("Subtype", Name("PolyLine"));
    WriteAnnotCommonKeys(Annot, D);
    addInterior(polyLine->GetTransparantInterior(), polyLine->GetInteriorColor());
    endings(polyLine->GetLineBeginningStyle(), polyLine->GetLineEndingStyle());
    again("CA", Real(Annot->GetOpacity()));
    D->Add("Vertices", FlippedArray(doc, points, h));
  } else if (polygon) {
    D->Add("Subtype", Name("Polygon"));
    WriteAnnotCommonKeys(Annot, D);
    addInterior(polygon->GetTransparantInterior(), polygon->GetInteriorColor());
    borderEffect(polygon->GetIsCloudy(), polygon->GetIntensity());
    again("CA", Real(Annot->GetOpacity()));
    D->Add("Vertices", FlippedArray(doc, points, h));
  } else if (link) {
    D->Add("Subtype", Name("Link"));
    WriteAnnotCommonKeys(Annot, D);
    static const char* const kModes[] = {"I", "O", "P", "N"};
    // The same name table as the link's own; the modulo keeps the index inside it.
    D->Add("H", Name(kModes[static_cast<size_t>(link->GetHighLightType()) % 4]));
    // GetAction may make the action from the link's own dictionary. Without an action, no "A" is
    // written.
    if (TvnPDAction* action = link->GetAction()) D->Add("A", MakeActionDict(action));
  } else if (stamp) {
    D->Add("Subtype", Name("Stamp"));
    WriteAnnotCommonKeys(Annot, D);
  } else if (ink) {
    D->Add("Subtype", Name("Ink"));
    WriteAnnotCommonKeys(Annot, D);
    auto list = std::make_unique<TvnPDArray>(doc);
    // One stroke: "InkList" is an array holding a single flipped array.
    list->Add(FlippedArray(doc, points, h));
    D->Add("InkList", std::move(list));
  } else if (text) {
    D->Add("Subtype", Name("Text"));
    WriteAnnotCommonKeys(Annot, D);
    D->Add("Open", std::make_unique<TvnPDBoolean>(text->GetOpen()));
  } else if (freeText) {
    D->Add("Subtype", Name("FreeText"));
    WriteAnnotCommonKeys(Annot, D);
    // Left, centred and right are 0, 1 and 2. These are the "Q" values and also the indexes into
    // kAligns.
    const int align = static_cast<int>(freeText->GetTextAllign());
    D->Add("Q", std::make_unique<TvnPDInteger>(align));
    const vnFont::TvnFont* font = freeText->GetFont();
    const vnFont::TColor color = vnFont::ColorToRGB(font->GetColor());
    char hex[8];
    // The low byte is written first: a TColor of 0x00FF8040 gives "4080FF". Masking keeps each
    // part to two digits, which with the terminator fill hex.
    std::snprintf(hex, sizeof hex, "%02X%02X%02X", color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
    static const char* const kAligns[] = {"left", "center", "right"};
    std::string ds = "font:";
    // A bold, upright, centred font gives "font:normal bold ", then the size, "pt ", the name,
    // ";text-align:center;color:#" and the six digits.
    ds += (font->GetStyle() & vnFont::fsItalic) ? "italic " : "normal ";
    ds += (font->GetStyle() & vnFont::fsBold) ? "bold " : "normal ";
    ds += std::to_string(font->GetSize()) + "pt " + font->GetName() + ";text-align:" + kAligns[align % 3] +
          ";color:#" + hex;
    D->Add("DS", Literal(ds));
  } else if (markUp) {
    // Any other kind writes no "Subtype", though the remaining keys are still written.
    switch (Annot->GetAnnotType()) {
      case TvnPDAnnotType::annotHighlight: D->Add("Subtype", Name("Highlight")); break;
      case TvnPDAnnotType::annotUnderline: D->Add("Subtype", Name("Underline")); break;
      case TvnPDAnnotType::annotSquiggly: D->Add("Subtype", Name("Squiggly")); break;
      case TvnPDAnnotType::annotStrikeOut: D->Add("Subtype", Name("StrikeOut")); break;
      default: break;
    }
    WriteAnnotCommonKeys(Annot, D);
    D->Add("QuadPoints", FlippedArray(doc, points, h));
  }

  // Linked only once complete, with every key in place.
  LinkAnnotDict(D);
  // When a list existed and LinkAnnotDict kept it, D's object is appended, so the objects already
  // listed stay. Otherwise the list is built from "Annots", which now holds D.
  if (hadList && FAnnots && FAnnots->HasList) {
    AnnotData().Append(TvnPDAnnot::MakeAnnot(FParentDoc, this, D));
  } else {
    GetAnnots();
  }
}

void TvnPDPage::WriteAnnotCommonKeys(TvnPDAnnot* Annot, TvnPDDictionary* D) {
  if (!Annot || !D) return;
  TvnPDObjectHolder* doc = D->GetParentDoc();
  const double h = GetPageHeight();
  const TvnPDRect r = RectOf(*Annot);
  // Top-left values are flipped: Left 10, Top 100, Right 200, Bottom 150 with H 792 write [10 692
  // 200 642].
  D->Add("Rect", RealArray(doc, {r.Left(), h - r.Top(), r.Right(), h - r.Bottom()}));
  const TvnPDColorValue& c = Annot->GetColor();
  D->Add("C", RealArray(doc, {c.Value[0], c.Value[1], c.Value[2]}));
  // Only the ten lowest flag bits are written.
  D->Add("F", std::make_unique<TvnPDInteger>(Annot->GetFlags().Bits() & 0x3FF));
  D->Add("CA", Real(Annot->GetOpacity()));
  D->Add("Type", Name("Annot"));
  D->Add("T", Literal(vnMethods::AnsiToTextString(Annot->GetTitle())));
  D->Add("NM", Literal(vnMethods::AnsiToTextString(Annot->GetName())));
  D->Add("Contents", Literal(vnMethods::AnsiToTextString(Annot->GetContents())));
  auto bs = std::make_unique<TvnPDDictionary>(doc);
  const TvnAnnotBorderStyle style = Annot->GetBorderStyle();
  // Dashed borders get the [3 2] pattern that the appearance stream also uses.
  if (style == TvnAnnotBorderStyle::absDashed) {
    auto dash = std::make_unique<TvnPDArray>(doc);
    dash->Add(std::make_unique<TvnPDInteger>(3));
    dash->Add(std::make_unique<TvnPDInteger>(2));
    bs->Add("D", std::move(dash));
  }
  static const char* const kStyles[] = {"S", "D", "B", "I", "U"};
  bs->Add("Type", Name("Border"));
  // kStyles follows TvnAnnotBorderStyle; the modulo keeps the index inside it.
  bs->Add("S", Name(kStyles[static_cast<size_t>(style) % 5]));
  bs->Add("W", Real(Annot->GetBorderWidth()));
  D->Add("BS", std::move(bs));
  // Every kind gets a normal appearance here, even the kinds whose content is only a line break.
  D->Add("AP", MakeAnnotAPDict(Annot));
  // The modification date is the time of writing.
  D->Add("M", Literal(NowPDFDate()));
}

// ---- Appearances ----

std::unique_ptr<TvnPDDictionary> TvnPDPage::MakeAnnotAPDict(TvnPDAnnot* Annot) {
  auto ap = std::make_unique<TvnPDDictionary>(BaseOf(FParentDoc));
  // Without a base document or an annotation, no appearance is made and "AP" stays empty.
  if (auto ref = MakeAnnotAppearance(Annot)) ap->Add("N", std::move(ref));
  return ap;
}

std::unique_ptr<TvnPDIndirectRef> TvnPDPage::MakeAnnotAppearance(TvnPDAnnot* Annot) {
  TvnPDBaseDoc* doc = BaseOf(FParentDoc);
  if (!doc || !Annot) return nullptr;
  const double h = GetPageHeight();
  const TvnPDRect r = RectOf(*Annot);
  const double L = r.Left(), T = r.Top(), R = r.Right(), B = r.Bottom();
  auto x = std::make_unique<TvnPDDictionary>(doc);
  x->Add("Type", Name("XObject"));
  x->Add("Subtype", Name("Form"));
  x->Add("FormType", std::make_unique<TvnPDInteger>(1));
  // With Left 10, Top 100, Right 200, Bottom 150 and H 792, BBox is [10 642 200 692], and the
  // matrix moves its lower-left corner (10, 642) to the origin.
  x->Add("BBox", RealArray(doc, {L, h - B, R, h - T}));
  x->Add("Matrix", RealArray(doc, {1, 0, 0, 1, -L, -(h - B)}));
  auto resources = std::make_unique<TvnPDDictionary>(doc);
  auto procSet = std::make_unique<TvnPDArray>(doc);
  procSet->Add(Name("PDF"));
  resources->Add("ProcSet", std::move(procSet));
  x->Add("Resources", std::move(resources));
  const std::string content = MakeAnnotAppearanceContent(Annot);
  // The length of the content in bytes, as the memory stream below holds it.
  x->Add("Length", std::make_unique<TvnPDInteger>(static_cast<int32_t>(content.size())));
  x->SetIsChanged(true);
  auto stream = std::make_unique<TvnPDStream>(RefPtr<TvnStream>(TvnMemoryStream::Create(content)), std::move(x),
                                              doc->NewObjectNumber(), 0);
  stream->SetIsChanged(true);
  // Taken before the stream is moved into the document's collection.
  auto ref = RefTo(stream.get());
  doc->AddToCollection(std::move(stream));
  return ref;
}

std::string TvnPDPage::MakeAnnotAppearanceContent(TvnPDAnnot* Annot) {
  static const std::string kCRLF = "\r\n";
  // A null annotation gives just the line break.
  if (!Annot) return kCRLF;
  auto* line = dynamic_cast<TvnPDLineAnnot*>(Annot);
  auto* stamp = dynamic_cast<TvnPDRubberStampAnnot*>(Annot);
  auto* polygon = dynamic_cast<TvnPDPolygonAnnot*>(Annot);
  auto* polyLine = dynamic_cast<TvnPDPolyLineAnnot*>(Annot);
  auto* square = dynamic_cast<TvnPDSquareAnnot*>(Annot);
  // Text, FreeText, Circle, MarkUp, Link, Caret, Ink and FileAttachment
  // draw nothing.
  if (!line && !stamp && !polygon && !polyLine && !square) return kCRLF;

  const double h = GetPageHeight();
  const TvnPDRect r = RectOf(*Annot);
  const double L = r.Left(), T = r.Top(), R = r.Right(), B = r.Bottom();
  const double w = Annot->GetBorderWidth();
  const TvnPDColorValue& c = Annot->GetColor();
  // Width 1 and colour (1, 0, 0) start the stream with "1 w 1 0 0 RG ".
  std::string s = Shortest(w) + " w ";
  if (Annot->GetBorderStyle() == TvnAnnotBorderStyle::absDashed) s += " [3 2] 0 d ";
  s += Shortest(c.Value[0]) + " " + Shortest(c.Value[1]) + " " + Shortest(c.Value[2]) + " RG ";

  // The box inset by one point, its sizes taken from the written corners.
  auto insetBox = [&](std::string& X1, std::string& Y1, std::string& Wd, std::string& Ht, std::string& X2,
                      std::string& Y2) {
    // With Left 10, Top 100, Right 200, Bottom 150 and H 792: X1 is 11, X2 199, Y1 643 and Y2 691,
    // so the width is 188 and the height 48.
    X1 = Shortest(L + 1);
    X2 = Shortest(R - 1);
    Y1 = Shortest(h - B + 1);
    Y2 = Shortest(h - T - 1);
    // Taken from the written strings, so that "re" agrees with the written corners after rounding.
    Wd = Shortest(Parsed(X2) - Parsed(X1));
    Ht = Shortest(Parsed(Y2) - Parsed(Y1));
  };

  if (line) {
    s += FillPart(line->GetInteriorColor());
    // The stroke runs across the rectangle inset by the border width, from top-left to
    // bottom-right, not along "L". Width 1 over Left 10, Top 100, Right 200, Bottom 150 with H 792
    // gives "11 691 m 199 643 l S".
    s += Shortest(L + w) + " " + Shortest(h - T - w) + " m " + Shortest(R - w) + " " + Shortest(h - B + w) + " l S " +
         kCRLF;
  } else if (stamp) {
    std::string x1, y1, wd, ht, x2, y2;
    insetBox(x1, y1, wd, ht, x2, y2);
    // The inset box is outlined and then crossed by both diagonals.
    s += x1 + " " + y1 + " " + wd + " " + ht + " re S " + x1 + " " + y1 + " m " + x2 + " " + y2 + " l S " + x2 +
         " " + y1 + " " + " m " + x1 + " " + y2 + " l S" + kCRLF;
  } else if (polygon || polyLine) {
    s += FillPart(polygon ? polygon->GetInteriorColor() : polyLine->GetInteriorColor());
    // When called from InsertAnnotation, the same text has already been parsed there, so a bad
    // item raised there first.
    s += VertexPath(PointList(polygon ? polygon->GetVertices() : polyLine->GetVertices()), h);
    // A polygon is closed, filled and stroked; a polyline is only stroked.
    s += polygon ? " h B " : " S ";
  } else if (square) {
    s += FillPart(square->GetInteriorColor());
    std::string x1, y1, wd, ht, x2, y2;
    insetBox(x1, y1, wd, ht, x2, y2);
    // The inset box is filled and stroked.
    s += x1 + " " + y1 + " " + wd + " " + ht + " re B " + kCRLF;
  }
  return s;
}

// ---- Actions and file references ----

std::unique_ptr<TvnPDDictionary> TvnPDPage::MakeActionDict(TvnPDAction* AAction) {
  TvnPDBaseDoc* doc = BaseOf(FParentDoc);
  auto d = std::make_unique<TvnPDDictionary>(doc);
  d->Add("Type", Name("Action"));
  // A null action gives a dictionary that holds only "Type".
  if (!AAction) return d;

  // The view of a destination: its rectangle converted on a copy, so that
  // the action keeps its values and writing it twice gives the same array.
  auto view = [&](TvnPDArray& AArray, TvnPDDestination* ADest) {
    // Without a destination nothing is added, so the array keeps only what the caller put in.
    if (!ADest) return;
    const TvnPDRect* rect = ADest->GetRect();
    // Top-left values of the destination's page: its own height, else this
    // page's.
    auto* destPage = dynamic_cast<TvnPDPage*>(ADest->GetPage());
    const double h = destPage ? destPage->GetPageHeight() : GetPageHeight();
    // Without a rectangle every side counts as 0, so top and bottom both become H.
    const double left = rect ? rect->Left() : 0, right = rect ? rect->Right() : 0;
    const double top = h - (rect ? rect->Top() : 0), bottom = h - (rect ? rect->Bottom() : 0);
    // Display options become destination forms. For example, FitRect over Left 10, Top 100, Right
    // 200, Bottom 150 on a page of H 792 gives [/FitR 10 642 200 692].
    switch (ADest->GetDisplayOptions()) {
      case TvnPageDisplayOptions::FitZoom:
        AArray.Add(Name("XYZ"));
        AArray.Add(Real(left));
        AArray.Add(Real(top));
        AArray.Add(Real(right));
        break;
      case TvnPageDisplayOptions::FitAll: AArray.Add(Name("Fit")); break;
      case TvnPageDisplayOptions::FitHeight:
        AArray.Add(Name("FitH"));
        AArray.Add(Real(top));
        break;
      case TvnPageDisplayOptions::FitWidth:
        AArray.Add(Name("FitV"));
        AArray.Add(Real(left));
        break;
      case TvnPageDisplayOptions::FitRect:
        AArray.Add(Name("FitR"));
        AArray.Add(Real(left));
        AArray.Add(Real(bottom));
        AArray.Add(Real(right));
        AArray.Add(Real(top));
        break;
      case TvnPageDisplayOptions::FitBoundingBox: AArray.Add(Name("FitB")); break;
      case TvnPageDisplayOptions::FitBoundingBoxHeight:
        AArray.Add(Name("FitBH"));
        AArray.Add(Real(top));
        break;
      case TvnPageDisplayOptions::FitBoundingBoxWidth:
        AArray.Add(Name("FitBV"));
        AArray.Add(Real(left));
        break;
      // Other options add nothing after what is already in the array.
      default: break;
    }
  };
  auto hasView = [](TvnPDDestination* ADest) {
    // A destination whose display option is None counts as having no view.
    return ADest && ADest->GetDisplayOptions() != TvnPageDisplayOptions::None;
  };

  switch (AAction->GetActionType()) {
    case actionGoTo: {
      d->Add("S", Name("GoTo"));
      TvnPDDestination* dest = AAction->GetDestination();
      auto a = std::make_unique<TvnPDArray>(doc);
      // Without a view, "D" is an empty array. With one, the first element refers to the
      // destination page's dictionary when it is numbered, and is null otherwise.
      if (hasView(dest)) {
        auto* destPage = dynamic_cast<TvnPDPage*>(dest->GetPage());
        TvnPDDictionary* pd = destPage ? destPage->GetDict() : nullptr;
        if (pd && !pd->IsDirect())
          a->Add(RefTo(pd));
        else
          a->Add(std::make_unique<TvnPDNull>());
        view(*a, dest);
      }
      d->Add("D", std::move(a));
      break;
    }
    case actionGoToR: {
      auto* remote = dynamic_cast<TvnPDGoToRemoteAction*>(AAction);
      d->Add("S", Name("GoToR"));
      TvnPDDestination* dest = AAction->GetDestination();
      auto a = std::make_unique<TvnPDArray>(doc);
      // The remote page number comes first. An action that is no TvnPDGoToRemoteAction gives page
      // 0, an empty file name and no new window.
      a->Add(std::make_unique<TvnPDInteger>(remote ? remote->GetPageNum() : 0));
      view(*a, dest);
      d->Add("D", std::move(a));
      d->Add("F", TvnPDAction::TextString(remote ? remote->GetFileName() : std::string()));
      d->Add("NewWindow", std::make_unique<TvnPDBoolean>(remote && remote->GetOpenInNewWindow()));
      break;
    }
    case actionLaunch: {
      auto* launch = dynamic_cast<TvnPDLaunchAction*>(AAction);
      d->Add("S", Name("Launch"));
      d->Add("NewWindow", std::make_unique<TvnPDBoolean>(launch && launch->GetOpenInNewWindow()));
      auto win = std::make_unique<TvnPDDictionary>(doc);
      win->Add("F", TvnPDAction::TextString(launch ? launch->GetApplicationToLaunch() : std::string()));
      const bool print = launch && launch->GetLaunchActionType() == ltPrint;
      // Only ltPrint gives "print"; any other launch type gives "Open".
      win->Add("O", Literal(print ? "print" : "Open"));
      d->Add("Win", std::move(win));
      // "Win" is read on Windows only; viewers elsewhere launch "F".
      d->Add("F", TvnPDAction::TextString(launch ? launch->GetApplicationToLaunch() : std::string()));
      break;
    }
    case actionURI: {
      auto* uri = dynamic_cast<TvnPDURIAction*>(AAction);
      d->Add("S", Name("URI"));
      d->Add("URI", TvnPDAction::URIString(uri ? uri->GetURI() : std::string()));
      d->Add("IsMap", std::make_unique<TvnPDBoolean>(uri && uri->GetTrackMousePointer()));
      break;
    }
    case actionSubmitForm: {
      auto* submit = dynamic_cast<TvnPDSubmitFormAction*>(AAction);
      d->Add("S", Name("SubmitForm"));
      d->Add("F", TvnPDAction::URIString(submit ? submit->GetURL() : std::string()));
      const TvnFormSubmitFormat format = submit ? submit->GetFormat() : fsfHTML;
      // HTML gives 4, XML 32 and any other format 0; an action that is no TvnPDSubmitFormAction
      // counts as HTML.
      d->Add("Flags", std::make_unique<TvnPDInteger>(format == fsfHTML ? 4 : format == fsfXML ? 32 : 0));
      break;
    }
    case actionResetForm:
      d->Add("S", Name("ResetForm"));
      d->Add("Flags", std::make_unique<TvnPDInteger>(0));
      break;
    case actionJavaScript: {
      auto* js = dynamic_cast<TvnPDJavaScriptAction*>(AAction);
      d->Add("S", Name("JavaScript"));
      d->Add("JS", TvnPDAction::TextString(js ? js->GetJavaScript() : std::string()));
      break;
    }
    // Other action types write only "Type".
    default: break;
  }
  return d;
}

std::unique_ptr<TvnPDIndirectRef> TvnPDPage::MakeEmbeddedFileSpec(TvnPDFileAttachmentAnnot* Annot) {
  TvnPDBaseDoc* doc = BaseOf(FParentDoc);
  // Raises rather than answering null, because the caller uses the answer without a null test.
  if (!doc || !Annot) throw PDBaseExceptions::ExFileOpenError("File Open error");
  const std::string fullName = Annot->GetFileName();
  const size_t slash = fullName.find_last_of("/\\");
  // "F" and "UF" get the part after the last / or \: "dir\a.txt" gives "a.txt".
  const std::string shortName = slash == std::string::npos ? fullName : fullName.substr(slash + 1);

  // Registered before the file is read, so a raise below leaves it in the document with nothing
  // referring to it.
  auto fileRef = std::make_unique<TvnPDDictionary>(doc->NewObjectNumber(), 0, doc);
  TvnPDDictionary* F = fileRef.get();
  F->SetIsChanged(true);
  doc->AddToCollection(std::move(fileRef));
  F->Add("Type", Name("Filespec"));
  F->Add("F", Literal(shortName));
  F->Add("UF", Literal(shortName));

  // The name is text of the model's code page; the file system takes UTF-8.
  const std::filesystem::path path(vnMethods::AnsiToWide(fullName));
  std::error_code ec;
  const uintmax_t size = std::filesystem::file_size(path, ec);
  // An empty name, a file that cannot be sized, or one over kMaxAttachmentBytes raises before
  // anything is read.
  if (fullName.empty() || ec || size > kMaxAttachmentBytes) throw PDBaseExceptions::ExFileOpenError("File Open error");
  std::ifstream in(path, std::ios::binary);
  std::string data(static_cast<size_t>(size), '\0');
  // A zero-length file skips the read and embeds an empty stream.
  if (!in || (size && !in.read(data.data(), static_cast<std::streamsize>(size))))
    throw PDBaseExceptions::ExFileOpenError("File Open error");

  // One time stamp serves as both the creation date and the modification date.
  const std::string now = NowPDFDate();
  auto dict = std::make_unique<TvnPDDictionary>(doc);
  // The 256 MiB limit keeps the size inside int32_t.
  dict->Add("Length", std::make_unique<TvnPDInteger>(static_cast<int32_t>(data.size())));
  auto params = std::make_unique<TvnPDDictionary>(doc);
  params->Add("CreationDate", Literal(now));
  params->Add("ModDate", Literal(now));
  params->Add("Size", std::make_unique<TvnPDInteger>(static_cast<int32_t>(data.size())));
  dict->Add("Params", std::move(params));
  dict->SetIsChanged(true);
  auto stream = std::make_unique<TvnPDStream>(RefPtr<TvnStream>(TvnMemoryStream::Create(std::move(data))),
                                              std::move(dict), doc->NewObjectNumber(), 0);
  stream->SetIsChanged(true);
  auto ef = std::make_unique<TvnPDDictionary>(doc);
  ef->Add("F", RefTo(stream.get()));
  doc->AddToCollection(std::move(stream));
  F->Add("EF", std::move(ef));
  // A reference to the file specification, which holds the stream through "EF".
  return RefTo(F);
}

// ---- Page actions ----

void TvnPDPage::AddAction(TvnPDAction* AAction, TvnPageActionTrigger ATriggerType) {
  TvnPDDictionary* d = GetDict();
  if (!d || !AAction) return;
  // Only atBeforePageOpen gives "O" (open); every other trigger gives "C" (close).
  const char* key = ATriggerType == TvnPageActionTrigger::atBeforePageOpen ? "O" : "C";
  if (auto* aa = dynamic_cast<TvnPDDictionary*>(d->LookUp("AA"))) {
    // Set on the existing "AA", so the other trigger's action stays in place.
    aa->SetKeyValue(key, MakeActionDict(AAction));
  } else {
    auto nd = std::make_unique<TvnPDDictionary>(BaseOf(FParentDoc));
    nd->Add(key, MakeActionDict(AAction));
    // An "AA" of another kind is replaced, never doubled.
    d->SetKeyValue("AA", std::move(nd));
  }
  d->SetIsChanged(true);
}

void TvnPDPage::RemoveAction(TvnPageActionTrigger ATriggerType) {
  TvnPDDictionary* d = GetDict();
  auto* aa = d ? dynamic_cast<TvnPDDictionary*>(d->LookUp("AA")) : nullptr;
  if (!aa) return;
  // The page is marked changed even when the trigger had no action.
  aa->Remove(ATriggerType == TvnPageActionTrigger::atBeforePageOpen ? "O" : "C");
  d->SetIsChanged(true);
}
