// pdf_probe commands over page annotations, through the annotation classes:
//   annots FILE          one line per /Annots entry that is a dictionary:
//     page  subtype  x0 y0 x1 y1  contents  index  class|nil  KEY=VALUE...
//     (subtype without its slash, "-" when missing; /Rect as stored, "0 0
//     0 0" when it is not four numbers; index 1-based in /Annots; then
//     every property the kind object reads, as its getter answers it:
//     "Rect" top-down (page height minus y), texts as UTF-8, colours as
//     "none" or "r g b", a getter that raises as "!ExClass"), then the
//     component's description of the annotation: "c:Class=" its class,
//     "c:AnnotType=", "c:Rect=" left top right bottom, "c:Contents=",
//     "c:Color=" (the component's colour text, "$00BBGGRR" or a name),
//     and its kind's own properties under "c:")
//   annot-set FILE PAGE N PROP=VALUE... OUT [--incremental]
//                        sets properties of annotation N (1-based in the
//                        page's /Annots) through its setters, in order,
//                        and saves OUT (full unless --incremental);
//                        prints "saved BYTES"
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "pdf/annotations/vn_pd_annot.h"
#include "pdf/annotations/vn_pd_caret_annot.h"
#include "pdf/annotations/vn_pd_circle_annot.h"
#include "pdf/annotations/vn_pd_file_attachment_annot.h"
#include "pdf/annotations/vn_pd_free_text_annot.h"
#include "pdf/annotations/vn_pd_line_annot.h"
#include "pdf/annotations/vn_pd_link_annot.h"
#include "pdf/annotations/vn_pd_mark_up_annot.h"
#include "pdf/annotations/vn_pd_poly_line_annot.h"
#include "pdf/annotations/vn_pd_polygon_annot.h"
#include "pdf/annotations/vn_pd_rubber_stamp_annot.h"
#include "pdf/annotations/vn_pd_square_annot.h"
#include "pdf/annotations/vn_pd_text_annot.h"
#include "pdf/component/vn_pdf_action.h"
#include "pdf/component/vn_pdf_annotation.h"
#include "pdf/component/vn_pdf_file_attachment.h"
#include "pdf/component/vn_pdf_font_object.h"
#include "pdf/document/vn_pd_base_doc.h"
#include "pdf/document/vn_pd_document.h"
#include "pdf/document/vn_pd_page.h"
#include "pdf/graphics/vn_pd_action.h"
#include "pdf/graphics/vn_pd_date.h"
#include "pdf/graphics/vn_pd_destination.h"
#include "pdf/objects/vn_methods.h"
#include "pdf/objects/vn_pd_array.h"
#include "pdf/objects/vn_pd_dictionary.h"
#include "pdf/objects/vn_pd_reader.h"
#include "pdf/objects/vn_pd_string.h"
#include "tests/tools/probe/probe_command.h"
#include "tests/tools/probe/probe_support.h"

namespace {

using probe::Utf8;

// UTF-8 to UTF-16 (a byte that starts no valid sequence taken as it is).
std::u16string Utf16(std::string_view AText) {
  // Builds the result one code point at a time. i advances by the length of the sequence actually
  // consumed, so the loop stops exactly at the end of the view.
  std::u16string out;
  for (size_t i = 0; i < AText.size();) {
    const auto b = static_cast<unsigned char>(AText[i]);
    // The lead byte alone fixes the sequence length: 0xF0 and above means four bytes, 0xE0 three,
    // 0xC0 two, and anything lower (ASCII or a stray continuation byte) one. Example: "é" is C3
    // A9, so n is 2.
    size_t n = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
    // Keeps only the payload bits of the lead byte: three for a four-byte lead, four for a
    // three-byte lead, five for a two-byte lead. A one-byte lead keeps all eight, so bytes 0x80 to
    // 0xBF pass through as their own value.
    uint32_t c = n == 4 ? (b & 0x07) : n == 3 ? (b & 0x0F) : n == 2 ? (b & 0x1F) : b;
    // A multi-byte lead whose sequence would run past the end is taken as a single byte, so
    // truncated input never reads beyond the view. Continuation bytes are not checked: their low
    // six bits are appended whatever their top bits are.
    if (n > 1 && i + n <= AText.size()) {
      // Example: C3 A9 starts with c = 0x03, then (0x03 << 6) | 0x29 gives 0xE9.
      for (size_t k = 1; k < n; ++k) c = (c << 6) | (static_cast<unsigned char>(AText[i + k]) & 0x3F);
    } else {
      n = 1;
      c = b;
    }
    // Code points above the BMP become a surrogate pair. Example: U+1F600 minus 0x10000 is 0xF600,
    // so the high unit is 0xD800 + 0x3D = 0xD83D and the low unit is 0xDC00 + 0x200 = 0xDE00.
    if (c >= 0x10000) {
      c -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (c >> 10));
      out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    } else {
      // Everything below 0x10000, including a lone lead byte kept as it is, fits in one UTF-16
      // unit.
      out += static_cast<char16_t>(c);
    }
    i += n;
  }
  return out;
}

// A byte text of the model (a text string's bytes: UTF-16BE with its mark,
// else the single-byte code page) as UTF-8.
std::string TextOf(const std::string& ABytes) {
  // A leading FE FF mark means UTF-16BE. The mark is stripped before conversion, so it does not
  // appear as U+FEFF in the output.
  if (ABytes.size() >= 2 && static_cast<unsigned char>(ABytes[0]) == 0xFE &&
      static_cast<unsigned char>(ABytes[1]) == 0xFF)
    return Utf8(vnMethods::UTF16BEToWide(ABytes.substr(2)));
  // Bytes behind a UTF-8 mark are already UTF-8, so they are returned without the mark and without
  // conversion.
  if (ABytes.size() >= 3 && ABytes.compare(0, 3, "\xEF\xBB\xBF") == 0) return ABytes.substr(3);
  // Any other bytes, including an empty string, go through the single-byte code page conversion.
  return Utf8(vnMethods::AnsiToWide(ABytes));
}

// A command-line text (UTF-8) as a byte text of the model.
std::string ModelText(const std::string& AUtf8) { return vnMethods::WideToAnsi(Utf16(AUtf8)); }

std::string Color(const TvnPDColorValue& AColor) {
  // A transparent colour prints "none" whatever its components hold.
  if (AColor.ColorSpace == TvnPDColorSpaceType::Transparent) return "none";
  // Only the first three components are printed, whatever the colour space, so the printed text
  // always has three numbers.
  return probe::Number(AColor.Value[0]) + " " + probe::Number(AColor.Value[1]) + " " + probe::Number(AColor.Value[2]);
}

std::string Bool(bool AValue) { return AValue ? "true" : "false"; }

// One property: KEY=VALUE, or KEY=!Class when the getter raises.
void Prop(std::vector<std::string>& AOut, const char* AKey, const std::function<std::string()>& AGet) {
  std::string v;
  // Only EQuillwork is caught. Its class name after "!" becomes the value, so one failing getter
  // leaves the other fields of the record intact. Any other exception leaves the command.
  try {
    v = AGet();
  } catch (const EQuillwork& e) {
    v = std::string("!") + e.ClassName();
  }
  // Only the value passes through probe::Field; the key is written as given.
  AOut.push_back(std::string(AKey) + "=" + probe::Field(v));
}

// Indexed by the model's line-ending enum value. Named uses it to print and Choice uses it to
// parse, so the order must match the enumerators.
const char* const kLineStyles[] = {"Square", "Circle", "Diamond",    "OpenArrow",    "ClosedArrow",
                                   "None",   "Butt",   "ROpenArrow", "RClosedArrow", "Slash"};
// Border style letters in enum order. They are printed as BS and parsed for the BorderStyle
// property.
const char* const kBorderStyles[] = {"S", "D", "B", "I", "U"};
// Link highlight letters in enum order, shared by the H field and the HighLightType setter.
const char* const kHighlights[] = {"I", "O", "P", "N"};
// Free-text intents in enum order, shared by the IT field and the Intent setter.
const char* const kIntents[] = {"FreeTextCallout", "FreeTextTypeWriter", "None"};
// File-attachment icons in enum order, shared by the Icon field and the AttachmentIcon setter.
const char* const kIcons[] = {"Graph", "Paperclip", "PushPin", "Tag"};

template <class E>
std::string Named(const char* const* ANames, E AValue) {
  // The enum value is used directly as the index, so the table must hold an entry for every value
  // the getter can return.
  return ANames[static_cast<size_t>(AValue)];
}

// The class name of a kind object.
std::string ClassOf(TvnPDAnnot& AAnnot) {
  // Follows the order of the model's annotation type enum. The last four types all print the base
  // class name.
  static const char* const kClasses[] = {
      "TvnPDTextAnnot",      "TvnPDLinkAnnot",          "TvnPDFreeTextAnnot",    "TvnPDLineAnnot",
      "TvnPDSquareAnnot",    "TvnPDCircleAnnot",        "TvnPDPolygonAnnot",     "TvnPDPolyLineAnnot",
      "TvnPDHighlightAnnot", "TvnPDUnderlineAnnot",     "TvnPDSquigglyAnnot",    "TvnPDStrikeOutAnnot",
      "TvnPDRubberStampAnnot", "TvnPDCaretAnnot",       "TvnPDInkAnnot",         "TvnPDPopUpAnnot",
      "TvnPDFileAttachmentAnnot", "TvnPDSoundAnnot",    "TvnPDMovieAnnot",       "TvnPDFormField",
      "TvnPDScreenAnnot",    "TvnPDAnnot",              "TvnPDAnnot",            "TvnPDAnnot",
      "TvnPDAnnot"};
  // The name comes from the type the object reports, not from its dynamic C++ type.
  return kClasses[static_cast<size_t>(AAnnot.GetAnnotType())];
}

void BaseProps(TvnPDAnnot& A, std::vector<std::string>& P) {
  // The order of these Prop calls is the order of the KEY=VALUE fields in the record. A null
  // rectangle prints "-".
  Prop(P, "Rect", [&] {
    TvnPDRect* r = A.GetRect();
    return r ? probe::Rect(r->Left(), r->Top(), r->Right(), r->Bottom()) : std::string("-");
  });
  // Contents, NM and Title are model byte texts, so TextOf picks UTF-16BE, UTF-8 or the code page
  // from their leading bytes.
  Prop(P, "Contents", [&] { return TextOf(A.GetContents()); });
  Prop(P, "NM", [&] { return TextOf(A.GetName()); });
  Prop(P, "Title", [&] { return TextOf(A.GetTitle()); });
  Prop(P, "M", [&] {
    // A missing date prints "-"; otherwise the date prints its own ToString text.
    TvnPDDate* d = A.GetDate();
    return d ? d->ToString() : std::string("-");
  });
  // The flags print as the integer value of their bit set.
  Prop(P, "F", [&] { return std::to_string(A.GetFlags().Bits()); });
  Prop(P, "C", [&] { return Color(A.GetColor()); });
  // The border style prints as its letter from kBorderStyles.
  Prop(P, "BS", [&] { return Named(kBorderStyles, A.GetBorderStyle()); });
  Prop(P, "W", [&] { return probe::Number(A.GetBorderWidth()); });
  Prop(P, "Rotate", [&] { return std::to_string(A.GetRotate()); });
  Prop(P, "Opacity", [&] { return probe::Number(A.GetOpacity()); });
}

template <class T>
void BorderEffectProps(T& A, std::vector<std::string>& P) {
  // A template, so square, circle and polygon share these three fields without needing a common
  // base that has the getters.
  Prop(P, "IC", [&] { return Color(A.GetInteriorColor()); });
  Prop(P, "I", [&] { return probe::Number(A.GetIntensity()); });
  Prop(P, "Cloudy", [&] { return Bool(A.GetIsCloudy()); });
}

template <class T>
void EndingProps(T& A, std::vector<std::string>& P) {
  // LE0 is the beginning style and LE1 the ending style, shared by line, polyline and polygon.
  Prop(P, "LE0", [&] { return Named(kLineStyles, A.GetLineBeginningStyle()); });
  Prop(P, "LE1", [&] { return Named(kLineStyles, A.GetLineEndingStyle()); });
}

void KindProps(TvnPDAnnot& A, std::vector<std::string>& P) {
  // The casts run in this order and the first one that succeeds decides which fields are added. An
  // object that matches none of them adds no kind fields.
  if (auto* l = dynamic_cast<TvnPDLineAnnot*>(&A)) {
    Prop(P, "L", [&] {
      // probe::Rect is reused only for its four-number format; the values are the two end points
      // x1 y1 x2 y2.
      return probe::Rect(l->GetX1(), l->GetY1(), l->GetX2(), l->GetY2());
    });
    EndingProps(*l, P);
    // The line reads its interior colour directly, without the intensity and cloudy fields of
    // BorderEffectProps.
    Prop(P, "IC", [&] { return Color(l->GetInteriorColor()); });
    Prop(P, "LL", [&] { return probe::Number(l->GetLeaderLines()); });
  } else if (auto* pl = dynamic_cast<TvnPDPolyLineAnnot*>(&A)) {
    // The vertices print as the getter's text, unchanged.
    Prop(P, "Vertices", [&] { return pl->GetVertices(); });
    EndingProps(*pl, P);
  } else if (auto* pg = dynamic_cast<TvnPDPolygonAnnot*>(&A)) {
    Prop(P, "Vertices", [&] { return pg->GetVertices(); });
    EndingProps(*pg, P);
    // Polygon is the only kind that gets both the line-ending fields and the border-effect fields.
    BorderEffectProps(*pg, P);
  } else if (auto* sq = dynamic_cast<TvnPDSquareAnnot*>(&A)) {
    BorderEffectProps(*sq, P);
  } else if (auto* ci = dynamic_cast<TvnPDCircleAnnot*>(&A)) {
    BorderEffectProps(*ci, P);
  } else if (auto* t = dynamic_cast<TvnPDTextAnnot*>(&A)) {
    Prop(P, "Open", [&] { return Bool(t->GetOpen()); });
    Prop(P, "State", [&] { return TextOf(t->GetState()); });
    Prop(P, "StateModel", [&] { return TextOf(t->GetStateModel()); });
  } else if (auto* k = dynamic_cast<TvnPDLinkAnnot*>(&A)) {
    Prop(P, "H", [&] { return Named(kHighlights, k->GetHighLightType()); });
    // Only whether a destination exists is printed, as "explicit" or "-".
    Prop(P, "Dest", [&] { return k->GetDestination() ? std::string("explicit") : std::string("-"); });
    Prop(P, "Action", [&] {
      TvnPDAction* a = k->GetAction();
      // The action prints as the integer value of its type enum; no action prints "-".
      return a ? std::to_string(static_cast<int>(a->GetActionType())) : std::string("-");
    });
  } else if (auto* ft = dynamic_cast<TvnPDFreeTextAnnot*>(&A)) {
    Prop(P, "IT", [&] { return Named(kIntents, ft->GetIntent()); });
    // The alignment prints as the integer value of its enum.
    Prop(P, "Q", [&] { return std::to_string(static_cast<int>(ft->GetTextAllign())); });
  } else if (auto* st = dynamic_cast<TvnPDRubberStampAnnot*>(&A)) {
    Prop(P, "StampName", [&] { return st->GetStampName(); });
  } else if (auto* ca = dynamic_cast<TvnPDCaretAnnot*>(&A)) {
    // Any symbol other than the paragraph symbol prints "None".
    Prop(P, "Sy", [&] { return ca->GetCaretSymbol() == TvnCaretSymbol::csParagraph ? "P" : "None"; });
  } else if (auto* fa = dynamic_cast<TvnPDFileAttachmentAnnot*>(&A)) {
    // The file-attachment texts are model bytes and are decoded like the base texts.
    Prop(P, "FileName", [&] { return TextOf(fa->GetFileName()); });
    Prop(P, "Icon", [&] { return Named(kIcons, fa->GetAttachmentIcon()); });
    Prop(P, "Author", [&] { return TextOf(fa->GetAuthor()); });
    Prop(P, "Subject", [&] { return TextOf(fa->GetSubject()); });
    Prop(P, "IconColor", [&] { return Color(fa->GetIconColor()); });
  }
}

std::string SubtypeOf(TvnPDDictionary& AAnnot) {
  TvnPDBaseObject* s = AAnnot.LookUp("Subtype");
  // Read straight from the dictionary, so it prints even for kinds without a class. A missing or
  // non-name value gives "-".
  return s && s->IsName() ? static_cast<TvnPDName*>(s)->GetValue() : "-";
}

std::string StoredRect(TvnPDDictionary& AAnnot) {
  // A missing entry, or one that is not an array, leaves v at zeros.
  auto* r = dynamic_cast<TvnPDArray*>(AAnnot.LookUp("Rect"));
  double v[4] = {0, 0, 0, 0};
  // Only an array of exactly four elements is read.
  if (r && r->GetLength() == 4) {
    for (size_t i = 0; i < 4; ++i) {
      TvnPDBaseObject* e = r->Get(i);
      // Integers are widened to double. Any non-numeric element returns zeros at once and drops
      // the values already read: [10 20 /x 40] prints 0 0 0 0.
      if (e && e->IsReal()) v[i] = static_cast<TvnPDReal*>(e)->GetValue();
      else if (e && e->IsInteger()) v[i] = static_cast<double>(static_cast<TvnPDInteger*>(e)->GetValue());
      else return probe::Rect(0, 0, 0, 0);
    }
  }
  return probe::Rect(v[0], v[1], v[2], v[3]);
}

std::string StoredContents(TvnPDDictionary& AAnnot) {
  TvnPDBaseObject* c = AAnnot.LookUp("Contents");
  // A missing or non-string Contents gives an empty field.
  if (!c || !c->IsString()) return {};
  // A text string: UTF-16BE or UTF-8 behind their marks, else PDFDocEncoding.
  return Utf8(vnMethods::TextStringToWide(static_cast<TvnPDString*>(c)->GetHexToString()));
}

// The component's description of a model annotation, by its kind; kinds
// without a description class of their own get the base description.
std::unique_ptr<TvnPDFAnnotation> DescriptionOf(TvnPDAnnot& A) {
  using T = TvnPDAnnotType;
  // One description class per kind; the four text-markup types share TvnPDFMarkUpAnnotation. Each
  // description is given a pointer to A, so A must stay alive while the description is used.
  switch (A.GetAnnotType()) {
    case T::annotText: return std::make_unique<TvnPDFTextAnnotation>(&A);
    case T::annotLink: return std::make_unique<TvnPDFLinkAnnotation>(&A);
    case T::annotFreeText: return std::make_unique<TvnPDFFreeTextAnnotation>(&A);
    case T::annotLine: return std::make_unique<TvnPDFLineAnnotation>(&A);
    case T::annotSquare: return std::make_unique<TvnPDFSquareAnnotation>(&A);
    case T::annotCircle: return std::make_unique<TvnPDFCircleAnnotation>(&A);
    case T::annotPolygon: return std::make_unique<TvnPDFPolygonAnnotation>(&A);
    case T::annotPolyLine: return std::make_unique<TvnPDFPolylineAnnotation>(&A);
    case T::annotHighlight:
    case T::annotUnderline:
    case T::annotSquiggly:
    case T::annotStrikeOut: return std::make_unique<TvnPDFMarkUpAnnotation>(&A);
    case T::annotStamp: return std::make_unique<TvnPDFStampAnnotation>(&A);
    case T::annotCaret: return std::make_unique<TvnPDFCaretAnnotation>(&A);
    case T::annotInk: return std::make_unique<TvnPDFInkAnnotation>(&A);
    case T::annotFileAttachment: return std::make_unique<TvnPDFFileAttachment>(&A);
    // Every other type, such as popup, sound or widget, gets the base description.
    default: return std::make_unique<TvnPDFAnnotation>(&A);
  }
}

const char* DescriptionClass(TvnPDFAnnotation& D) {
  // Checked in a fixed order and the first match wins; anything that matches none reports the base
  // name.
  if (dynamic_cast<TvnPDFTextAnnotation*>(&D)) return "TvnPDFTextAnnotation";
  if (dynamic_cast<TvnPDFLinkAnnotation*>(&D)) return "TvnPDFLinkAnnotation";
  if (dynamic_cast<TvnPDFFreeTextAnnotation*>(&D)) return "TvnPDFFreeTextAnnotation";
  if (dynamic_cast<TvnPDFLineAnnotation*>(&D)) return "TvnPDFLineAnnotation";
  if (dynamic_cast<TvnPDFSquareAnnotation*>(&D)) return "TvnPDFSquareAnnotation";
  if (dynamic_cast<TvnPDFCircleAnnotation*>(&D)) return "TvnPDFCircleAnnotation";
  if (dynamic_cast<TvnPDFPolygonAnnotation*>(&D)) return "TvnPDFPolygonAnnotation";
  if (dynamic_cast<TvnPDFPolylineAnnotation*>(&D)) return "TvnPDFPolylineAnnotation";
  if (dynamic_cast<TvnPDFMarkUpAnnotation*>(&D)) return "TvnPDFMarkUpAnnotation";
  if (dynamic_cast<TvnPDFStampAnnotation*>(&D)) return "TvnPDFStampAnnotation";
  if (dynamic_cast<TvnPDFCaretAnnotation*>(&D)) return "TvnPDFCaretAnnotation";
  if (dynamic_cast<TvnPDFInkAnnotation*>(&D)) return "TvnPDFInkAnnotation";
  if (dynamic_cast<TvnPDFFileAttachment*>(&D)) return "TvnPDFFileAttachment";
  return "TvnPDFAnnotation";
}

// Indexed by the value of the component's own annotation type, which is printed as c:AnnotType.
const char* const kComponentTypes[] = {
    "annotText",      "annotLink",       "annotFreeText", "annotLine",       "annotSquare",
    "annotCircle",    "annotPolygon",    "annotPolyLine", "annotHighlight",  "annotUnderline",
    "annotSquiggly",  "annotStrikeOut",  "annotStamp",    "annotCaret",      "annotInk",
    "annotPopup",     "annotFileAttachment", "annotSound", "annotMovie",     "annotWidget",
    "annotScreen",    "annotPrinterMark", "annotTrapNet", "annotWatermark",  "annot3D"};
// Indexed by the values that the component's line description returns for its begin and end
// styles.
const char* const kComponentLineStyles[] = {"laSquare", "laCircle", "laDiamond", "laOpenArrow", "laClosedArrow",
                                            "laNone"};
// Component icon names, indexed by GetFileAttachmentIcon.
const char* const kComponentIcons[] = {"faGraph", "faPaperclip", "faPushPin", "faTag"};
// Component markup names, indexed by GetMarkUpType.
const char* const kMarkUps[] = {"maHighlight", "maUnderline", "maSquiggly", "maStrikeOut"};

void DescriptionProps(TvnPDAnnot& A, std::vector<std::string>& P) {
  // The description lives only for this call; the kind object it points to is owned by the
  // caller's MakeAnnot result.
  std::unique_ptr<TvnPDFAnnotation> d = DescriptionOf(A);
  // The class field is pushed directly because DescriptionClass only runs pointer casts and needs
  // no catch.
  P.push_back(std::string("c:Class=") + DescriptionClass(*d));
  Prop(P, "c:AnnotType", [&] { return std::string(kComponentTypes[d->GetAnnotType()]); });
  // The component gives its rectangle as separate edges, printed as left top right bottom.
  Prop(P, "c:Rect", [&] {
    return probe::Rect(d->GetRectLeft(), d->GetRectTop(), d->GetRectRight(), d->GetRectBottom());
  });
  // The component already returns wide text, so Utf8 is enough and TextOf is not needed.
  Prop(P, "c:Contents", [&] { return Utf8(d->GetContents()); });
  // ColorToString gives the component's own colour text.
  Prop(P, "c:Color", [&] { return ColorToString(d->GetBackgroundColor()); });
  // These five fields are added for every kind. After them, the first matching description class
  // adds its extra fields; the others add nothing more.
  if (auto* l = dynamic_cast<TvnPDFLineAnnotation*>(d.get())) {
    Prop(P, "c:Line", [&] { return probe::Rect(l->GetX1(), l->GetY1(), l->GetX2(), l->GetY2()); });
    Prop(P, "c:Begin", [&] { return std::string(kComponentLineStyles[l->GetLineBeginingStyle()]); });
    Prop(P, "c:End", [&] { return std::string(kComponentLineStyles[l->GetLineEndingStyle()]); });
  } else if (auto* m = dynamic_cast<TvnPDFMarkUpAnnotation*>(d.get())) {
    Prop(P, "c:MarkUpType", [&] { return std::string(kMarkUps[m->GetMarkUpType()]); });
  } else if (auto* f = dynamic_cast<TvnPDFFileAttachment*>(d.get())) {
    Prop(P, "c:FileName", [&] { return Utf8(f->GetFileName()); });
    Prop(P, "c:Icon", [&] { return std::string(kComponentIcons[f->GetFileAttachmentIcon()]); });
    Prop(P, "c:IconColor", [&] { return ColorToString(f->GetIconColor()); });
  } else if (auto* k = dynamic_cast<TvnPDFLinkAnnotation*>(d.get())) {
    // Only whether an action exists is printed.
    Prop(P, "c:Action", [&] { return std::string(k->GetAction() ? "yes" : "no"); });
  } else if (auto* st = dynamic_cast<TvnPDFStampAnnotation*>(d.get())) {
    Prop(P, "c:StampName", [&] { return st->GetStampName(); });
  } else if (auto* ink = dynamic_cast<TvnPDFInkAnnotation*>(d.get())) {
    Prop(P, "c:InkList", [&] { return Utf8(ink->GetInkList()); });
  }
}

TvnPDArray* AnnotsOf(TvnPDPage& APage) {
  // A page without a dictionary, or whose /Annots entry is missing or not an array, yields null.
  // Both commands treat that as a page with no annotations.
  return dynamic_cast<TvnPDArray*>(APage.GetDict() ? APage.GetDict()->LookUp("Annots") : nullptr);
}

int Annots(probe::TProbeArgs& AArgs) {
  AArgs.ExpectNoOptions();
  // Exactly one positional argument, the file.
  if (AArgs.Count() != 1) throw probe::TUsageError{};
  TvnPDDocument doc;
  // The password must be set before LoadDocument so that an encrypted file can open.
  doc.SetPassword(AArgs.Password());
  doc.LoadDocument(std::filesystem::path(AArgs[0]));
  const int32_t count = doc.GetPageCount();
  // Pages are numbered from 1 to count inclusive.
  for (int32_t n = 1; n <= count; ++n) {
    TvnPDPage* page = doc.GetPage(n);
    TvnPDArray* annots = page ? AnnotsOf(*page) : nullptr;
    // A page that fails to load, or that has no annotations, is skipped without output.
    if (!annots) continue;
    for (size_t i = 0; i < annots->GetLength(); ++i) {
      TvnPDBaseObject* o = annots->Get(i);
      // Null entries, non-dictionaries and streams print nothing, but i still counts them. The
      // index column therefore stays the position in /Annots: if entry 2 is a number, the next
      // dictionary prints index 3.
      if (!o || !o->IsDict() || o->IsStream()) continue;
      auto& dict = static_cast<TvnPDDictionary&>(*o);
      // The first five columns come from the raw dictionary before any kind object is made, so
      // they print even when MakeAnnot returns nothing.
      std::vector<std::string> rec = {std::to_string(n), probe::Field(SubtypeOf(dict)), StoredRect(dict),
                                      probe::Field(StoredContents(dict)), std::to_string(i + 1)};
      // An empty result means the model has no class for this dictionary; the record then ends
      // with "nil".
      TvnPDMadeAnnot made = TvnPDAnnot::MakeAnnot(&doc, page, o);
      if (!made) {
        rec.push_back("nil");
      } else {
        // Fixed order: the class name, then the base fields, the kind's own fields, and the
        // component's description.
        rec.push_back(ClassOf(*made.Get()));
        BaseProps(*made.Get(), rec);
        KindProps(*made.Get(), rec);
        DescriptionProps(*made.Get(), rec);
      }
      probe::PrintRecord(rec);
    }
  }
  return 0;
}

// annot-set values: numbers through the probe's one parser, named by
// their property.
TvnPDColorValue Rgb(const std::string& AText, const std::string& AProp) {
  // Parses three numbers and builds a DeviceRGB colour with the fourth component set to 0. A
  // colour set this way never prints as "none".
  std::vector<double> v = probe::NumbersArg(AText, 3, AProp, ", ");
  return {TvnPDColorSpaceType::DeviceRGB, {v[0], v[1], v[2], 0}};
}

bool BoolArg(const std::string& AText) {
  // Only the exact lowercase words are accepted; "1" or "True" is a usage error.
  if (AText == "true") return true;
  if (AText == "false") return false;
  throw probe::TUsageError{"expected true or false: " + AText};
}

template <class E, size_t N>
E Choice(const char* const (&ANames)[N], const std::string& AText) {
  // The inverse of Named: the position of the matching name becomes the enum value. "D" in
  // kBorderStyles gives 1. The match is case-sensitive, and an unknown name is a usage error.
  for (size_t i = 0; i < N; ++i)
    if (AText == ANames[i]) return static_cast<E>(i);
  throw probe::TUsageError{"unknown value " + AText};
}

template <class T>
T& Kind(TvnPDAnnot& AAnnot, const std::string& AProp) {
  // A property of the wrong kind becomes a usage error that names the property, so the command
  // stops before anything is saved.
  auto* k = dynamic_cast<T*>(&AAnnot);
  if (!k) throw probe::TUsageError{AProp + " is not a property of this annotation"};
  return *k;
}

// Sets one property through its setter.
void SetProp(TvnPDAnnot& A, const std::string& AProp, const std::string& V) {
  // Properties are chosen by exact name. Some names differ from the annots record keys: Name,
  // Color and Flags here are NM, C and F there.
  if (AProp == "Rect") {
    // Four numbers, passed to TvnPDRect in the order given.
    std::vector<double> r = probe::NumbersArg(V, 4, AProp, ", ");
    A.SetRect(TvnPDRect(r[0], r[1], r[2], r[3]));
  } else if (AProp == "Contents") {
    // Command-line UTF-8 becomes model bytes through UTF-16 and the code page.
    A.SetContents(ModelText(V));
  } else if (AProp == "Name") {
    A.SetName(ModelText(V));
  } else if (AProp == "Title") {
    A.SetTitle(ModelText(V));
  } else if (AProp == "Color") {
    A.SetColor(Rgb(V, AProp));
  } else if (AProp == "Flags") {
    // Any value from 0 to UINT32_MAX is accepted as the raw bit set.
    A.SetFlags(TvnPDAnnotFlags::FromBits(probe::IntegerArg(V, AProp, 0, UINT32_MAX)));
  } else if (AProp == "BorderStyle") {
    // Takes the same letters that the BS field prints.
    A.SetBorderStyle(Choice<TvnAnnotBorderStyle>(kBorderStyles, V));
  } else if (AProp == "BorderWidth") {
    A.SetBorderWidth(probe::NumberArg(V, AProp));
  } else if (AProp == "Rotate") {
    A.SetRotate(probe::IntArg(V, AProp));
  } else if (AProp == "X1" || AProp == "Y1" || AProp == "X2" || AProp == "Y2") {
    // The kind is checked before the number is parsed, so the wrong kind fails whatever the value
    // is.
    auto& l = Kind<TvnPDLineAnnot>(A, AProp);
    const double v = probe::NumberArg(V, AProp);
    if (AProp == "X1") l.SetX1(v);
    if (AProp == "Y1") l.SetY1(v);
    if (AProp == "X2") l.SetX2(v);
    if (AProp == "Y2") l.SetY2(v);
  } else if (AProp == "LineBeginningStyle" || AProp == "LineEndingStyle") {
    // The name is parsed before the kind is checked. Line and polyline are tried first, and only
    // polygon's failure becomes the usage error.
    const auto s = Choice<TvnLineStyle>(kLineStyles, V);
    const bool begin = AProp == "LineBeginningStyle";
    if (auto* l = dynamic_cast<TvnPDLineAnnot*>(&A)) begin ? l->SetLineBeginningStyle(s) : l->SetLineEndingStyle(s);
    else if (auto* pl = dynamic_cast<TvnPDPolyLineAnnot*>(&A))
      begin ? pl->SetLineBeginningStyle(s) : pl->SetLineEndingStyle(s);
    else
      begin ? Kind<TvnPDPolygonAnnot>(A, AProp).SetLineBeginningStyle(s)
            : Kind<TvnPDPolygonAnnot>(A, AProp).SetLineEndingStyle(s);
  } else if (AProp == "InteriorColor") {
    // Tries line, polygon, square and polyline in turn; circle is the last case and gives the
    // error for any other kind.
    const TvnPDColorValue c = Rgb(V, AProp);
    if (auto* l = dynamic_cast<TvnPDLineAnnot*>(&A)) l->SetInteriorColor(c);
    else if (auto* pg = dynamic_cast<TvnPDPolygonAnnot*>(&A)) pg->SetInteriorColor(c);
    else if (auto* sq = dynamic_cast<TvnPDSquareAnnot*>(&A)) sq->SetInteriorColor(c);
    else if (auto* pl = dynamic_cast<TvnPDPolyLineAnnot*>(&A)) pl->SetInteriorColor(c);
    else Kind<TvnPDCircleAnnot>(A, AProp).SetInteriorColor(c);
  } else if (AProp == "Intensity" || AProp == "IsCloudy") {
    const bool intensity = AProp == "Intensity";
    // The value is parsed only in the branch that is taken, as a number for Intensity or as
    // true/false for IsCloudy.
    if (auto* pg = dynamic_cast<TvnPDPolygonAnnot*>(&A)) intensity ? pg->SetIntensity(probe::NumberArg(V, AProp)) : pg->SetIsCloudy(BoolArg(V));
    else if (auto* sq = dynamic_cast<TvnPDSquareAnnot*>(&A)) intensity ? sq->SetIntensity(probe::NumberArg(V, AProp)) : sq->SetIsCloudy(BoolArg(V));
    else {
      auto& ci = Kind<TvnPDCircleAnnot>(A, AProp);
      intensity ? ci.SetIntensity(probe::NumberArg(V, AProp)) : ci.SetIsCloudy(BoolArg(V));
    }
  } else if (AProp == "Vertices") {
    // The vertices text goes to the setter unchanged.
    if (auto* pl = dynamic_cast<TvnPDPolyLineAnnot*>(&A)) pl->SetVertices(V);
    else Kind<TvnPDPolygonAnnot>(A, AProp).SetVertices(V);
  } else if (AProp == "LeaderLines") {
    Kind<TvnPDLineAnnot>(A, AProp).SetLeaderLines(probe::NumberArg(V, AProp));
  } else if (AProp == "Open") {
    Kind<TvnPDTextAnnot>(A, AProp).SetOpen(BoolArg(V));
  } else if (AProp == "State") {
    Kind<TvnPDTextAnnot>(A, AProp).SetState(ModelText(V));
  } else if (AProp == "StateModel") {
    Kind<TvnPDTextAnnot>(A, AProp).SetStateModel(ModelText(V));
  } else if (AProp == "HighLightType") {
    Kind<TvnPDLinkAnnot>(A, AProp).SetHighLightType(Choice<TvnLinkHighlightType>(kHighlights, V));
  } else if (AProp == "Intent") {
    Kind<TvnPDFreeTextAnnot>(A, AProp).SetIntent(Choice<TvnFreeTextIntent>(kIntents, V));
  } else if (AProp == "TextAllign") {
    // Only 0 to 2 is accepted before the cast to the alignment enum.
    Kind<TvnPDFreeTextAnnot>(A, AProp).SetTextAllign(static_cast<TvnFreeTextAllign>(probe::IntArg(V, AProp, 0, 2)));
  } else if (AProp == "StampName") {
    // The stamp name is passed as given, without ModelText.
    Kind<TvnPDRubberStampAnnot>(A, AProp).SetStampName(V);
  } else if (AProp == "CaretSymbol") {
    Kind<TvnPDCaretAnnot>(A, AProp)
        .SetCaretSymbol(V == "P" ? TvnCaretSymbol::csParagraph : TvnCaretSymbol::csNone);
  } else if (AProp == "QuadPoints") {
    // Eight numbers, passed in order; this requires a markup kind.
    std::vector<double> q = probe::NumbersArg(V, 8, AProp, ", ");
    Kind<TvnPDMarkUpAnnot>(A, AProp).SetQuadPoints(q[0], q[1], q[2], q[3], q[4], q[5], q[6], q[7]);
  } else if (AProp == "FileName") {
    Kind<TvnPDFileAttachmentAnnot>(A, AProp).SetFileName(ModelText(V));
  } else if (AProp == "AttachmentIcon") {
    Kind<TvnPDFileAttachmentAnnot>(A, AProp).SetAttachmentIcon(Choice<TvnFileAttachmentIcon>(kIcons, V));
  } else if (AProp == "Author") {
    Kind<TvnPDFileAttachmentAnnot>(A, AProp).SetAuthor(ModelText(V));
  } else if (AProp == "Subject") {
    Kind<TvnPDFileAttachmentAnnot>(A, AProp).SetSubject(ModelText(V));
  } else if (AProp == "IconColor") {
    Kind<TvnPDFileAttachmentAnnot>(A, AProp).SetIconColor(Rgb(V, AProp));
  } else {
    // An unknown name throws after earlier properties have already been set in memory, but nothing
    // is saved.
    throw probe::TUsageError{"unknown property " + AProp};
  }
}

int AnnotSet(probe::TProbeArgs& AArgs) {
  // The flag is read before the check for leftover options.
  const bool incremental = AArgs.TakeFlag("incremental");
  AArgs.ExpectNoOptions();
  // FILE, PAGE, N, at least one PROP=VALUE and OUT make five positional arguments.
  if (AArgs.Count() < 5) throw probe::TUsageError{};
  const std::vector<std::string>& a = AArgs.Positional();
  const int pageNo = probe::PageArg(a[1]);
  // Annotation numbers start at 1.
  const int index = probe::IntArg(a[2], "annotation number", 1);
  std::vector<std::pair<std::string, std::string>> props;
  // Runs over everything between N and the last argument, OUT. The split is at the first '=', so a
  // value may itself contain '=' and may be empty ("Contents=" sets an empty text), but the name
  // may not be empty.
  for (size_t i = 3; i + 1 < a.size(); ++i) {
    const size_t eq = a[i].find('=');
    if (eq == std::string::npos || eq == 0) throw probe::TUsageError{"expected PROP=VALUE: " + a[i]};
    props.emplace_back(a[i].substr(0, eq), a[i].substr(eq + 1));
  }
  const std::string out = a.back();

  TvnPDDocument doc;
  doc.SetPassword(AArgs.Password());
  doc.LoadDocument(std::filesystem::path(a[0]));
  TvnPDPage* page = doc.GetPage(pageNo);
  // A page that does not exist is a usage error, not an exception from the model.
  if (!page) throw probe::TUsageError{"no page " + a[1]};
  TvnPDArray* annots = AnnotsOf(*page);
  // The 1-based number is checked against the length before Get(index - 1). With two entries, 3
  // fails, and so does a null entry.
  TvnPDBaseObject* o = annots && static_cast<size_t>(index) <= annots->GetLength() ? annots->Get(index - 1) : nullptr;
  if (!o) throw probe::TUsageError{"no annotation " + a[2] + " on page " + a[1]};
  TvnPDMadeAnnot made = TvnPDAnnot::MakeAnnot(&doc, page, o);
  // Without a kind object there are no setters, so the command stops before saving.
  if (!made) throw probe::TUsageError{"annotation " + a[2] + " has no class of ours"};
  // The setters run in command-line order, so a repeated property keeps its last value. Any
  // failing setter aborts the command before it saves.
  for (const auto& [prop, value] : props) SetProp(*made.Get(), prop, value);

  TvnPDBaseDoc* base = doc.GetBaseDoc();
  // The header keeps the input's version; an unreadable version becomes 1.4.
  std::string version = probe::Version(*base->GetReader()->GetFileStream());
  if (version == "unknown") version = "1.4";
  // The incremental flag goes in the first boolean and its opposite in the second, so exactly one
  // of the two is set.
  base->SetSaveOptions("%PDF-" + version + "\r\n", incremental, !incremental, false, false, false, false, false,
                       false);
  base->SaveDocument(std::filesystem::path(out));
  // The size printed is the size of the written file, as the filesystem reports it.
  std::printf("saved %llu\n", static_cast<unsigned long long>(std::filesystem::file_size(out)));
  return 0;
}

// Registrar objects at namespace scope give each command its name, its usage text and its handler.
const probe::TProbeRegistrar kAnnots("annots", "annots FILE", Annots);
const probe::TProbeRegistrar kAnnotSet("annot-set", "annot-set FILE PAGE N PROP=VALUE... OUT [--incremental]",
                                       AnnotSet);

}  // namespace
