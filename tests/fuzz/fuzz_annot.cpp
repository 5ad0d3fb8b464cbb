// libFuzzer harness: the input is the body of an annotation dictionary (and
// may go on with objects of its own). It becomes object 4 on the only page
// of a small document; MakeAnnot makes its object, every getter of its
// kind reads it, every setter writes it, and the getters read it again.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "pdf/annotations/vn_pd_annot.h"
#include "pdf/annotations/vn_pd_caret_annot.h"
#include "pdf/annotations/vn_pd_circle_annot.h"
#include "pdf/annotations/vn_pd_file_attachment_annot.h"
#include "pdf/annotations/vn_pd_free_text_annot.h"
#include "pdf/annotations/vn_pd_ink_annot.h"
#include "pdf/annotations/vn_pd_line_annot.h"
#include "pdf/annotations/vn_pd_link_annot.h"
#include "pdf/annotations/vn_pd_mark_up_annot.h"
#include "pdf/annotations/vn_pd_movie_annot.h"
#include "pdf/annotations/vn_pd_poly_line_annot.h"
#include "pdf/annotations/vn_pd_polygon_annot.h"
#include "pdf/annotations/vn_pd_pop_up_annot.h"
#include "pdf/annotations/vn_pd_rubber_stamp_annot.h"
#include "pdf/annotations/vn_pd_sound_annot.h"
#include "pdf/annotations/vn_pd_square_annot.h"
#include "pdf/annotations/vn_pd_text_annot.h"
#include "pdf/document/vn_pd_document.h"
#include "pdf/document/vn_pd_page.h"
#include "pdf/graphics/vn_pd_action.h"
#include "pdf/graphics/vn_pd_destination.h"
#include "pdf/objects/vn_base_stream.h"
#include "pdf/objects/vn_pd_array.h"
#include "pdf/objects/vn_pd_dictionary.h"
#include "pdf/objects/vn_store.h"

namespace {

// Inputs above 64 KiB are dropped at 917, which bounds the time and memory of each run.
constexpr size_t kMaxInput = 1 << 16;

// Objects 1 to 3 (catalog, page tree, page) with a cross-reference table;
// the input is object 4, which the AcroForm lists as a field, so that a
// widget makes the catalog's field.
std::string Document(const uint8_t* AData, size_t ASize) {
  // Objects are numbered from 1 in vector order. The fuzz input is copied unchanged as object 4.
  const std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R] >> >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [4 0 R] >>",
      std::string(reinterpret_cast<const char*>(AData), ASize),
  };
  std::string pdf = "%PDF-1.7\n";
  std::vector<size_t> offsets;
  for (size_t i = 0; i < objects.size(); ++i) {
    // Each object's byte offset is recorded before it is appended, for its cross-reference line.
    offsets.push_back(pdf.size());
    pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const size_t xref = pdf.size();
  // Five entries: the free entry 0 followed by objects 1 to 4. Each line is 20 bytes: a 10-digit
  // offset, a space, a 5-digit generation, a space, a type letter, a space and a newline.
  pdf += "xref\n0 5\n0000000000 65535 f \n";
  for (size_t o : offsets) {
    std::string n = std::to_string(o);
    // Pads the offset to 10 digits, e.g. offset 9 becomes 0000000009. With input capped at 64 KiB,
    // offsets stay far below 10 digits.
    pdf += std::string(10 - n.size(), '0') + n + " 00000 n \n";
  }
  // startxref gives the byte offset of the "xref" keyword recorded at 753.
  pdf += "trailer\n<< /Size 5 /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  return pdf;
}

// Runs AStep; a model error ends only that step.
template <class F>
void Try(F AStep) {
  // Only EQuillwork is caught. Any other exception leaves the step and the entry point, where it
  // also goes uncaught, so libFuzzer reports it.
  try {
    AStep();
  } catch (const EQuillwork&) {
  }
}

// Each getter runs in its own Try, so a model error in one getter does not skip the ones after it.
void ReadBase(TvnPDAnnot& A) {
  Try([&] { A.GetRect(); });
  Try([&] { A.GetContents(); });
  Try([&] { A.GetName(); });
  Try([&] { A.GetTitle(); });
  Try([&] { A.GetDate(); });
  Try([&] { A.GetColor(); });
  Try([&] { A.GetOCMDL(); });
  Try([&] { A.GetAnnotType(); });
  Try([&] { A.GetActions(); });
  Try([&] { A.GetAdditionalAction(); });
  Try([&] { A.GetPage(); });
  Try([&] { A.GetFlags(); });
  Try([&] { A.GetBorderStyle(); });
  Try([&] { A.GetBorderWidth(); });
  Try([&] { A.GetRotate(); });
  Try([&] { A.IsValid(); });
  Try([&] {
    // The appearance stream is only fetched and tested for null, never read further.
    if (TvnPDAppearanceStream* ap = A.GetNormalAP()) (void)ap;
  });
}

// Applies fixed values through every base setter, then Update, so the annotation's state reflects
// all of them.
void WriteBase(TvnPDAnnot& A) {
  const TvnPDColorValue c{TvnPDColorSpaceType::DeviceRGB, {0.5, 0.25, 1, 0}};
  Try([&] { A.SetRect(TvnPDRect(1, 2, 3, 4)); });
  Try([&] { A.SetContents("c"); });
  Try([&] { A.SetName("n"); });
  Try([&] { A.SetTitle("t"); });
  Try([&] { A.SetColor(c); });
  Try([&] { A.SetFlags({TvnPDAnnotFlag::afPrint}); });
  Try([&] { A.SetBorderStyle(TvnAnnotBorderStyle::absDashed); });
  Try([&] { A.SetBorderWidth(2); });
  Try([&] { A.SetRotate(90); });
  Try([&] { A.Update(); });
}

// Shared by the line, polyline and polygon kinds, which expose the same method names. Setters run
// only when AWrite is true.
template <class T>
void Endings(T& A, bool AWrite) {
  Try([&] { A.GetLineBeginningStyle(); });
  Try([&] { A.GetLineEndingStyle(); });
  if (AWrite) {
    Try([&] { A.SetLineBeginningStyle(TvnLineStyle::laSlash); });
    Try([&] { A.SetLineEndingStyle(TvnLineStyle::laButt); });
  }
}

// Shared by the polygon, square and circle kinds. Setters run only when AWrite is true.
template <class T>
void BorderEffect(T& A, bool AWrite) {
  Try([&] { A.GetInteriorColor(); });
  Try([&] { A.GetIntensity(); });
  Try([&] { A.GetIsCloudy(); });
  if (AWrite) {
    Try([&] { A.SetInteriorColor({TvnPDColorSpaceType::DeviceRGB, {1, 0, 0, 0}}); });
    Try([&] { A.SetIntensity(1.5); });
    Try([&] { A.SetIsCloudy(true); });
  }
}

// Picks the kind by dynamic_cast, and only the first matching branch runs. An annotation of no
// listed kind gets only the base calls.
void Kind(TvnPDAnnot& A, bool AWrite) {
  if (auto* l = dynamic_cast<TvnPDLineAnnot*>(&A)) {
    Try([&] { (void)(l->GetX1() + l->GetY1() + l->GetX2() + l->GetY2() + l->GetLeaderLines()); });
    Try([&] { l->GetInteriorColor(); });
    Endings(*l, AWrite);
    if (AWrite) {
      Try([&] { l->SetX1(1); });
      Try([&] { l->SetY2(2); });
      Try([&] { l->SetInteriorColor({TvnPDColorSpaceType::DeviceRGB, {0, 1, 0, 0}}); });
    }
  } else if (auto* pl = dynamic_cast<TvnPDPolyLineAnnot*>(&A)) {
    Try([&] { pl->GetVertices(); });
    Endings(*pl, AWrite);
    if (AWrite) Try([&] { pl->SetVertices("1,2,3,4,5"); });
  } else if (auto* pg = dynamic_cast<TvnPDPolygonAnnot*>(&A)) {
    Try([&] { pg->GetVertices(); });
    Endings(*pg, AWrite);
    BorderEffect(*pg, AWrite);
    if (AWrite) Try([&] { pg->SetVertices("1,2,3"); });
  } else if (auto* sq = dynamic_cast<TvnPDSquareAnnot*>(&A)) {
    BorderEffect(*sq, AWrite);
  } else if (auto* ci = dynamic_cast<TvnPDCircleAnnot*>(&A)) {
    BorderEffect(*ci, AWrite);
  } else if (auto* t = dynamic_cast<TvnPDTextAnnot*>(&A)) {
    Try([&] { t->GetOpen(); });
    Try([&] { t->GetState(); });
    Try([&] { t->GetStateModel(); });
    if (AWrite) {
      Try([&] { t->SetOpen(true); });
      Try([&] { t->SetState("s"); });
      Try([&] { t->SetStateModel("m"); });
    }
  } else if (auto* k = dynamic_cast<TvnPDLinkAnnot*>(&A)) {
    Try([&] {
      // A link's action and destination may be null; their getters run only when present.
      if (TvnPDAction* a = k->GetAction()) {
        a->GetActionType();
        a->GetDestination();
      }
    });
    Try([&] {
      if (TvnPDDestination* d = k->GetDestination()) {
        d->GetPage();
        d->GetDisplayOptions();
        d->GetRect();
      }
    });
    Try([&] { k->GetHighLightType(); });
    if (AWrite) Try([&] { k->SetHighLightType(TvnLinkHighlightType::lhPush); });
  } else if (auto* ft = dynamic_cast<TvnPDFreeTextAnnot*>(&A)) {
    Try([&] { ft->GetIntent(); });
    Try([&] { ft->GetTextAllign(); });
    Try([&] { ft->GetFont(); });
    if (AWrite) {
      Try([&] { ft->SetIntent(TvnFreeTextIntent::ftNone); });
      Try([&] { ft->SetTextAllign(TvnFreeTextAllign::ftCentered); });
    }
  } else if (auto* st = dynamic_cast<TvnPDRubberStampAnnot*>(&A)) {
    Try([&] { st->GetStampName(); });
    if (AWrite) Try([&] { st->SetStampName("S"); });
  } else if (auto* ca = dynamic_cast<TvnPDCaretAnnot*>(&A)) {
    Try([&] { ca->GetCaretSymbol(); });
    if (AWrite) Try([&] { ca->SetCaretSymbol(TvnCaretSymbol::csParagraph); });
  } else if (auto* mu = dynamic_cast<TvnPDMarkUpAnnot*>(&A)) {
    Try([&] { mu->GetQuadPoints(); });
    if (AWrite) Try([&] { mu->SetQuadPoints(1, 2, 3, 4, 5, 6, 7, 8); });
  } else if (auto* fa = dynamic_cast<TvnPDFileAttachmentAnnot*>(&A)) {
    Try([&] { fa->GetFileName(); });
    Try([&] { fa->GetAttachmentIcon(); });
    Try([&] { fa->GetAuthor(); });
    Try([&] { fa->GetSubject(); });
    Try([&] { fa->GetIconColor(); });
    Try([&] {
      // Saving goes into a fresh memory stream that is discarded, so only the save path is
      // exercised.
      RefPtr<TvnMemoryStream> out = TvnMemoryStream::Create();
      fa->SaveToStream(out.get());
    });
    if (AWrite) {
      Try([&] { fa->SetFileName("f"); });
      Try([&] { fa->SetAttachmentIcon(TvnFileAttachmentIcon::faTag); });
      Try([&] { fa->SetAuthor("a"); });
      Try([&] { fa->SetIconColor({TvnPDColorSpaceType::DeviceRGB, {0, 0, 1, 0}}); });
    }
  }
}

}  // namespace

// Builds a PDF around the input, loads it, takes the first element of page 1's Annots array and
// runs each annotation through read, write and read again.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kMaxInput) return 0;
  try {
    TvnPDDocument doc;
    doc.LoadDocument(RefPtr<TvnStore>(MakeRef<TvnMemStore>(Document(data, size))));
    TvnPDPage* page = doc.GetPage(1);
    // If page 1 is missing or Annots is not an array, dict stays null and MakeAnnot still gets
    // called with it.
    auto* annots = page ? dynamic_cast<TvnPDArray*>(page->GetDict()->LookUp("Annots")) : nullptr;
    TvnPDBaseObject* dict = annots ? annots->Get(0) : nullptr;
    // Once with the page as parent, once without (no page height).
    for (TvnPDElement* parent : {static_cast<TvnPDElement*>(page), static_cast<TvnPDElement*>(nullptr)}) {
      TvnPDMadeAnnot made = TvnPDAnnot::MakeAnnot(&doc, parent, dict);
      TvnPDAnnot* a = made.Get();
      // A null result ends the loop, so the parentless pass is skipped as well.
      if (!a) break;
      ReadBase(*a);
      Kind(*a, false);
      // The getters run again after the setters, so values written by the setters are read back.
      WriteBase(*a);
      Kind(*a, true);
      ReadBase(*a);
      Kind(*a, false);
    }
  } catch (const EQuillwork&) {
  }
  return 0;
}
