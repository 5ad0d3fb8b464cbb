// Page stitching: one page's drawing over another, or beside it on one
// widened page, and the resources that go with it.
#include <string>

#include "pdf/content/vn_pd_content_stream.h"
#include "pdf/content/vn_pd_contents.h"
#include "pdf/document/vn_pd_document.h"
#include "pdf/document/vn_pd_page.h"
#include "pdf/document/vn_pd_page_tree.h"
#include "pdf/objects/vn_base_stream.h"
#include "pdf/objects/vn_methods.h"
#include "pdf/objects/vn_pd_array.h"
#include "pdf/objects/vn_pd_dictionary.h"
#include "pdf/objects/vn_pd_stream.h"

namespace {

// The resource kinds copied from page to page, in copy order.
constexpr const char* kCopiedKinds[] = {"Font", "ExtGState", "ColorSpace", "XObject"};

TvnPDDictionary* AsDict(TvnPDBaseObject* AObject) {
  return AObject && AObject->IsDict() ? static_cast<TvnPDDictionary*>(AObject) : nullptr;
}

std::string N(double AValue) { return vnMethods::FormatNumber(AValue); }
std::string Blanks(size_t ACount) { return std::string(ACount, ' '); }

// Whether two stored resource values name the same object.
bool SameValue(TvnPDBaseObject* A, TvnPDBaseObject* B) {
  if (A == B) return true;
  if (!A || !B) return false;
  if (A->IsIndirectRef() && B->IsIndirectRef())
    return A->GetObjNumber() == B->GetObjNumber() && A->GetGenNumber() == B->GetGenNumber();
  return false;
}

// A box as four numbers, with a fallback when the page has none.
struct TBox {
  double L = 0, T = 0, R = 612, B = 792;
};

TBox BoxOf(TvnPDRect* ARect, const TBox& AFallback) {
  if (!ARect) return AFallback;
  return {ARect->Left(), ARect->Top(), ARect->Right(), ARect->Bottom()};
}

// A new numbered stream object holding AText, registered with the document.
TvnPDStream* NewStreamObject(TvnPDBaseDoc* ADoc, const std::string& AText) {
  auto dict = std::make_unique<TvnPDDictionary>(ADoc);
  dict->Add("Length", std::make_unique<TvnPDInteger>(static_cast<int32_t>(AText.size())));
  dict->SetIsChanged(true);
  const uint32_t number = ADoc->NewObjectNumber();
  auto stream = std::make_unique<TvnPDStream>(RefPtr<TvnStream>(TvnMemoryStream::Create(AText)), std::move(dict),
                                              number, 0);
  stream->SetIsChanged(true);
  TvnPDStream* raw = stream.get();
  ADoc->AddToCollection(std::move(stream));
  return raw;
}

}  // namespace

namespace {

// The to-page's own resources dictionary, made when it has none and copied
// from what it inherits (so that the pages sharing those keep them as
// they are).
TvnPDDictionary* OwnResources(TvnPDPage* APage, TvnPDBaseDoc* ADoc) {
  TvnPDDictionary* page = APage->GetDict();
  if (!page) return nullptr;
  if (TvnPDDictionary* own = AsDict(page->LookUp("Resources"))) return own;
  TvnPDDictionary* inherited = APage->GetResourceDict();
  const uint32_t number = ADoc->NewObjectNumber();
  auto dict = std::make_unique<TvnPDDictionary>(number, 0, ADoc);
  if (inherited)
    for (size_t i = 0; i < inherited->GetLength(); ++i)
      if (TvnPDBaseObject* v = inherited->GetValueRefObj(i)) dict->Add(inherited->GetKey(i), v->Clone());
  dict->SetIsChanged(true);
  TvnPDDictionary* raw = dict.get();
  ADoc->AddToCollection(std::move(dict));
  page->SetKeyValue("Resources", std::make_unique<TvnPDIndirectRef>(number, 0));
  return raw;
}

// The sub-dictionary AKind of ARes, as a direct dictionary of ARes (a
// shared numbered one is copied first, so that other users keep theirs).
TvnPDDictionary* OwnKind(TvnPDDictionary* ARes, const char* AKind) {
  TvnPDBaseObject* stored = ARes->LookupRefObj(AKind);
  TvnPDDictionary* sub = AsDict(ARes->LookUp(AKind));
  if (sub && stored && !stored->IsIndirectRef()) return sub;
  auto copy = std::make_unique<TvnPDDictionary>(ARes->GetParentDoc());
  if (sub)
    for (size_t i = 0; i < sub->GetLength(); ++i)
      if (TvnPDBaseObject* v = sub->GetValueRefObj(i)) copy->Add(sub->GetKey(i), v->Clone());
  ARes->SetKeyValue(AKind, std::move(copy));
  ARes->SetIsChanged(true);
  return AsDict(ARes->LookUp(AKind));
}

// Whether the from-page's content cannot simply join the to-page's: the
// to-page names another object by one of the from-page's resource names,
// or the from-page uses resources of kinds that are not copied.
bool NeedsForm(TvnPDDictionary* AFrom, TvnPDDictionary* ATo) {
  if (!AFrom || AFrom == ATo) return false;
  for (size_t i = 0; i < AFrom->GetLength(); ++i) {
    const std::string kind = AFrom->GetKey(i);
    if (kind == "ProcSet") continue;
    TvnPDDictionary* fromSub = AsDict(AFrom->GetValue(i));
    if (!fromSub) continue;
    bool copied = false;
    for (const char* k : kCopiedKinds) copied |= kind == k;
    TvnPDDictionary* toSub = ATo ? AsDict(ATo->LookUp(kind)) : nullptr;
    if (fromSub == toSub) continue;
    for (size_t j = 0; j < fromSub->GetLength(); ++j) {
      TvnPDBaseObject* theirs = toSub ? toSub->LookupRefObj(fromSub->GetKey(j)) : nullptr;
      if (theirs ? !SameValue(theirs, fromSub->GetValueRefObj(j)) : !copied) return true;
    }
  }
  return false;
}

}  // namespace

void TvnPDPageTree::CopyResource(int32_t AFromPage, int32_t AToPage) {
  TvnPDPage* from = GetPage(AFromPage);
  TvnPDPage* to = GetPage(AToPage);
  auto* doc = static_cast<TvnPDDocument*>(FParentDoc);
  if (!from || !to || from == to || !doc || !doc->GetBaseDoc()) return;
  TvnPDDictionary* res = from->GetResourceDict();
  if (!res) return;
  TvnPDDictionary* target = OwnResources(to, doc->GetBaseDoc());
  if (!target || target == res) return;
  for (const char* kind : kCopiedKinds) {
    TvnPDDictionary* sub = AsDict(res->LookUp(kind));
    if (!sub || sub->GetLength() == 0) continue;
    TvnPDDictionary* dest = OwnKind(target, kind);
    if (!dest) continue;
    for (size_t i = 0; i < sub->GetLength(); ++i) {
      TvnPDBaseObject* v = sub->GetValueRefObj(i);
      const std::string name = sub->GetKey(i);
      if (!v || SameValue(dest->LookupRefObj(name), v)) continue;
      // A reference names the same object; a direct value is copied.
      dest->SetKeyValue(name, v->Clone());
    }
  }
}

namespace {

// Appends the from-page's drawing to the to-page's contents: clones of its
// content streams, or, when its resources cannot join the to-page's, one
// form XObject with its content and resources drawn by a stream of its own.
// Answers whether the form was used (the resources then travel with it).
bool AppendDrawing(TvnPDPage* ATo, TvnPDPage* AFrom, TvnPDBaseDoc* ADoc) {
  TvnPDContents* target = ATo->GetContents();
  TvnPDContents* source = AFrom->GetContents();
  if (!target || !source) return false;
  TvnPDDictionary* fromRes = AFrom->GetResourceDict();
  if (!NeedsForm(fromRes, ATo->GetResourceDict())) {
    for (int32_t i = 0; i < source->GetStreamCount(); ++i)
      if (TvnPDContentStream* cs = source->GetStream(i)) target->AddStream(cs->Clone(), false, -1);
    return false;
  }
  std::string data;
  for (int32_t i = 0; i < source->GetStreamCount(); ++i) {
    TvnPDContentStream* cs = source->GetStream(i);
    TvnPDBaseObject* o = cs ? cs->BaseObject() : nullptr;
    if (!o || !o->IsStream()) continue;
    try {
      data += static_cast<TvnPDStream*>(o)->ReadAllData();
      data += "\n";
    } catch (const std::exception&) {
      // A stream that cannot be decoded is left out, as a display does.
    }
  }
  TvnPDStream* form = NewStreamObject(ADoc, data);
  TvnPDDictionary* fd = form->GetDict();
  fd->Add("Type", std::make_unique<TvnPDName>("XObject"));
  fd->Add("Subtype", std::make_unique<TvnPDName>("Form"));
  TBox box = BoxOf(AFrom->GetMediabox(), TBox{});
  auto bbox = std::make_unique<TvnPDArray>(ADoc);
  for (double v : {box.L, box.T, box.R, box.B}) bbox->Add(std::make_unique<TvnPDReal>(v));
  fd->Add("BBox", std::move(bbox));
  if (fromRes) {
    if (fromRes->IsDirect())
      fd->Add("Resources", fromRes->Clone());
    else
      fd->Add("Resources", std::make_unique<TvnPDIndirectRef>(fromRes->GetObjNumber(), fromRes->GetGenNumber()));
  }
  TvnPDDictionary* res = OwnResources(ATo, ADoc);
  if (!res) return true;
  TvnPDDictionary* xobjects = OwnKind(res, "XObject");
  std::string name;
  for (int n = 1;; ++n) {
    name = "SvStitch" + std::to_string(n);
    if (!xobjects->LookupRefObj(name)) break;
  }
  xobjects->Add(name, std::make_unique<TvnPDIndirectRef>(form->GetObjNumber(), 0));
  TvnPDStream* draw = NewStreamObject(ADoc, "q\r\n/" + name + " Do\r\nQ\r\n");
  target->AddStream(std::make_unique<TvnPDContentStream>(ATo->ParentDoc(), target, draw), false, -1);
  return true;
}

}  // namespace

void TvnPDPageTree::StitchPages(int32_t AStitchToPage, int32_t AStitchFromPage) {
  TvnPDPage* to = GetPage(AStitchToPage);
  TvnPDPage* from = GetPage(AStitchFromPage);
  auto* doc = static_cast<TvnPDDocument*>(FParentDoc);
  // A page stitched onto itself would walk its own growing stream list.
  if (!to || !from || to == from || !doc || !doc->GetBaseDoc()) return;
  if (from->GetPageWidth() > to->GetPageWidth()) {
    TBox m = BoxOf(from->GetMediabox(), TBox{});
    to->SetMediaBox(m.L, m.T, m.R, m.B);
  }
  if (!AppendDrawing(to, from, doc->GetBaseDoc())) CopyResource(AStitchFromPage, AStitchToPage);
}

void TvnPDPageTree::StitchPagesSideBySide(int32_t AStitchToPage, int32_t AStitchFromPage) {
  TvnPDPage* T = GetPage(AStitchToPage);
  TvnPDPage* F = GetPage(AStitchFromPage);
  auto* doc = static_cast<TvnPDDocument*>(FParentDoc);
  if (!T || !F || T == F || !doc || !doc->GetBaseDoc()) return;
  TvnPDBaseDoc* base = doc->GetBaseDoc();
  TvnPDContents* contents = T->GetContents();
  if (!contents || !F->GetContents()) return;

  // The boxes as they stand when read: a missing MediaBox reads as
  // 612 x 792, a missing CropBox as the MediaBox.
  auto MB = [](TvnPDPage* p) { return BoxOf(p->GetMediabox(), TBox{}); };
  auto CB = [&](TvnPDPage* p) {
    TvnPDRect* c = p->GetCropbox();
    return c ? BoxOf(c, TBox{}) : MB(p);
  };
  const bool fHasCrop = F->GetCropbox() != nullptr;
  const bool tHasCrop = T->GetCropbox() != nullptr;
  // Sets the to-page's MediaBox or CropBox Right (ARight) or Bottom: in
  // place when the box is its own, else as a box of its own.
  auto setBox = [&](bool ACrop, bool ARight, double AValue) {
    TvnPDRect* r = ACrop ? T->GetCropbox() : T->GetMediabox();
    const bool inherited = !r || (ACrop ? T->GetIsInheritedCropBox() : T->GetIsInheritedMediaBox());
    if (inherited) {
      TBox b = ACrop ? CB(T) : MB(T);
      (ARight ? b.R : b.B) = AValue;
      if (ACrop)
        T->SetCropBox(b.L, b.T, b.R, b.B);
      else
        T->SetMediaBox(b.L, b.T, b.R, b.B);
    } else if (ARight) {
      r->SetRight(AValue);
    } else {
      r->SetBottom(AValue);
    }
  };

  const int32_t tRot = T->GetRotate();
  const int32_t fRot = F->GetRotate();
  // 1. Widen T.
  const bool across = tRot == 0 || tRot == 180;
  if (across) {
    setBox(false, true, MB(T).R + MB(F).R);
    if (tHasCrop) setBox(true, true, CB(T).R + MB(F).R);
  } else {
    setBox(false, false, MB(T).B + MB(F).B);
    if (tHasCrop) setBox(true, false, CB(T).B + MB(F).B);
  }

  // 2. Prefix.
  std::string prefix;
  switch (tRot) {
    case 0:
      prefix = "q\r\n";
      break;
    case 90:
      prefix = fHasCrop ? "q\r\n1 0 0 1  " + N(CB(T).L) + " " + N(CB(T).T) + "   cm"
                        : "q\r\n1 0 0 1  " + N(MB(T).L) + " " + N(MB(T).T) + "   cm";
      break;
    case 180:
      prefix = fHasCrop ? "q\r\n1 0 0 1 " + N(CB(F).R - CB(F).L) + " 0   cm"
                        : "q\r\n1 0 0 1 " + N(MB(F).R - MB(F).L) + " 0   cm";
      break;
    case 270:
      prefix = fHasCrop ? "q\r\n1 0 0 1" + Blanks(9) + N(CB(T).R) + " " + N(CB(T).R) + " cm"
                        : "q\r\n1 0 0 1 " + N(MB(F).R - MB(F).L) + " 0   cm";
      break;
    default:
      break;
  }
  TvnPDStream* pre = NewStreamObject(base, prefix);
  contents->AddStream(std::make_unique<TvnPDContentStream>(doc, contents, pre), true, -1);

  // 3. Suffix.
  const std::string L = "Q\r\n1 0 0 1" + Blanks(18);
  auto D = [&] { return N(MB(T).R - MB(F).R); };
  std::string suffix = prefix;
  const bool square = tRot % 90 == 0;
  if (!square) {
    suffix.clear();
  } else if (tRot == 0 && fRot == 0) {
    suffix = "Q\r\n1 0 0 1  " + D() + " 0 cm";
  } else if (tRot == 0 && fRot == 90) {
    setBox(false, true, MB(T).R - MB(F).R + MB(F).B);
    suffix = "Q\r\n0 -1 1 0    " + N(MB(T).R - MB(F).B) + "  " + N(MB(T).B - MB(F).T) + "  cm";
    if (tHasCrop) {
      setBox(true, true, CB(T).R - MB(F).R + MB(F).B);
      suffix = fHasCrop ? "Q\r\n0 -1 1 0    " + N(CB(T).R - CB(F).B) + "   " + N(CB(T).B - CB(F).T) + " cm"
                        : "Q\r\n0 -1 1 0    " + N(CB(T).R - MB(F).B) + "   " + N(CB(T).B - MB(F).T) + " cm";
    }
  } else if (tRot == 0 && fRot == 180) {
    if (tHasCrop) {
      setBox(true, true, CB(T).R - MB(F).R + CB(F).R);
      suffix = "Q\r\n-1 0 0 -1   " + N(CB(T).R) + " " + N(CB(T).B + CB(T).T) + " cm";
      setBox(true, true, CB(T).R - CB(F).L);
    } else {
      suffix = "Q\r\n-1 0 0 -1  " + N(MB(T).R) + "  " + N(MB(T).B + MB(T).T) + " cm";
    }
  } else if (tRot == 90 && fRot == 90) {
    suffix = "Q\r\n1 0 0 1 0  " + N(MB(F).B) + "   cm";
  } else if (tRot == 180 && fRot == 0) {
    if (tHasCrop) {
      setBox(true, true, CB(T).R - MB(F).R + CB(F).R);
      suffix = "Q\r\n-1 0 0 -1" + Blanks(8) + N(CB(T).B - CB(T).T) + " " + N(CB(T).B + CB(T).T) + "  cm";
      setBox(true, true, CB(T).R - CB(F).L);
    } else {
      suffix = "Q\r\n-1 0 0 -1" + Blanks(10) + N(MB(T).B - MB(T).T) + " " + N(MB(T).B + MB(T).T) + "  cm";
    }
  } else if (tRot == 180 && fRot == 90) {
    suffix = tHasCrop ? "Q\r\n0 1 -1 0" + Blanks(10) + N(CB(T).R - MB(F).R) + "  " + N(CB(T).T - MB(F).T) + "  cm"
                      : "Q\r\n0 1 -1 0" + Blanks(10) + D() + "  " + N(MB(T).T - MB(F).T) + "  cm";
  } else if (tRot == 180 && fRot == 180) {
    if (tHasCrop) {
      setBox(true, true, CB(T).R - MB(F).R + CB(F).R);
      suffix = "Q\r\n1 0 0 1 0 0     cm";
      setBox(true, true, CB(T).R - CB(F).L);
    } else {
      suffix = "Q\r\n1 0 0 1" + Blanks(9) + D() + " 0 cm";
    }
  } else if (tRot == 180 && fRot == 270) {
    suffix = L + D() + " 0  cm";
  } else if (fRot % 90 == 0) {
    // (0, 270), (90, 0 | 180 | 270) and (270, any).
    suffix = L + D() + " 0 cm";
  }
  TvnPDStream* post = NewStreamObject(base, suffix);
  contents->AddStream(std::make_unique<TvnPDContentStream>(doc, contents, post), false, -1);

  // 4, 5. F's drawing and resources.
  if (!AppendDrawing(T, F, base)) CopyResource(AStitchFromPage, AStitchToPage);
}
