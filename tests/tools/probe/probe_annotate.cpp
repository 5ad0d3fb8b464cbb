// pdf_probe commands that write through the document component's
// annotation descriptions and font operations:
//   annotate IN OUT PAGE KIND x0,y0,x1,y1 [KEY=VALUE...] [--unit U]
//   annotate IN OUT SCRIPT [--unit U]
//       inserts annotations (the component's InsertAnnotation of a
//       description of the kind) and saves OUT (in full unless
//       --incremental). U is the component's MeasurementUnit for every
//       length given: points (default), inches, mm, twips or pixels. The
//       rectangle is in PDF user space (U, origin at the bottom left);
//       the point lists of the keys below are in the API's top-left values
//       (U from the page's top-left corner). SCRIPT
//       holds one call per line, "PAGE KIND x0,y0,x1,y1 [KEY=VALUE...]"
//       (blank lines and lines starting with "#" skipped; a value may be
//       written in double quotes). KIND is a "Subtype" name: Text, Link,
//       FreeText, Line, Square, Circle, Polygon, PolyLine, Highlight,
//       Underline, Squiggly, StrikeOut, Stamp, Caret, Ink, FileAttachment;
//       or PageOpen / PageClose for a page action (AddPageLevelAction).
//       Keys:
//         all: Contents Name Title Color=r,g,b Flags=N|print+nozoom...
//              Opacity (default 1) BorderStyle=S|D|B|I|U BorderWidth
//         Line: L=x1,y1,x2,y2 (top-left values; default the rectangle's
//              diagonal) LE=begin,end
//         Line, Square, Circle, Polygon, PolyLine: IC=r,g,b|none
//         Square, Circle, Polygon: Cloudy=true|false Intensity=N
//         Polygon, PolyLine: Vertices=x,y,... (top-left values) LE=...
//         Ink: InkList=x,y,...   markup: QuadPoints=8 numbers (default the
//              rectangle's corners)
//         Text: Open=true|false   Caret: Sy=P|None
//         FreeText: Q=0|1|2 Font=NAME Size=N Bold Italic FontColor=RRGGBB
//         Link: H=I|O|P|N and one action (also PageOpen/PageClose):
//              URI=TEXT [IsMap=true]  GoTo=PAGE:VIEW[:l,t,r,b]
//              GoToR=FILE:PAGE:VIEW[:l,t,r,b] [NewWindow=true]
//              Launch=APP [Print=true] [NewWindow=true]
//              SubmitForm=URL [Format=HTML|FDF|XML]  ResetForm=1
//              JavaScript=CODE
//              (VIEW: XYZ Fit FitH FitV FitR FitB FitBH FitBV None)
//         FileAttachment: File=PATH Icon=Graph|Paperclip|PushPin|Tag
//              Author Subject IconColor=r,g,b
//       prints "saved BYTES".
//   embedfonts IN OUT [NAME [bold|italic]] [--subset]
//                         EmbedUsedTrueTypeFonts, saved in full; prints
//                         "saved BYTES"
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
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
#include "pdf/annotations/vn_pd_poly_line_annot.h"
#include "pdf/annotations/vn_pd_polygon_annot.h"
#include "pdf/annotations/vn_pd_rubber_stamp_annot.h"
#include "pdf/annotations/vn_pd_square_annot.h"
#include "pdf/annotations/vn_pd_text_annot.h"
#include "pdf/component/vn_measurement_unit.h"
#include "pdf/component/vn_pdf_action.h"
#include "pdf/component/vn_pdf_doc.h"
#include "pdf/document/vn_pd_document.h"
#include "pdf/document/vn_pd_page.h"
#include "pdf/fonts/vn_glyph_names.h"
#include "pdf/fonts/vn_pd_font.h"
#include "pdf/graphics/vn_pd_action.h"
#include "pdf/graphics/vn_pd_destination.h"
#include "pdf/objects/vn_methods.h"
#include "pdf/objects/vn_pd_dictionary.h"
#include "tests/tools/probe/probe_command.h"

namespace {

using TKeys = std::map<std::string, std::string>;

TvnPDColorValue Rgb(const std::string& AText, const char* AName) {
  const std::vector<double> v = probe::NumbersArg(AText, 3, AName);
  return {TvnPDColorSpaceType::DeviceRGB, {v[0], v[1], v[2], 0}};
}

bool Flag(const TKeys& AKeys, const char* AKey) {
  auto it = AKeys.find(AKey);
  return it != AKeys.end() && (it->second.empty() || it->second == "true" || it->second == "1");
}

const std::string* Get(const TKeys& AKeys, const char* AKey) {
  auto it = AKeys.find(AKey);
  return it == AKeys.end() ? nullptr : &it->second;
}

template <size_t N>
int Choice(const char* const (&ANames)[N], const std::string& AText) {
  for (size_t i = 0; i < N; ++i)
    if (AText == ANames[i]) return static_cast<int>(i);
  throw probe::TUsageError{"unknown value " + AText};
}

const char* const kLineStyles[] = {"Square", "Circle",     "Diamond",    "OpenArrow",    "ClosedArrow",
                                   "None",   "Butt",       "ROpenArrow", "RClosedArrow", "Slash"};
const char* const kFlagNames[] = {"invisible", "hidden", "print",  "nozoom",         "norotate",
                                  "noview",    "readonly", "locked", "togglenoview", "lockedcontents"};

TvnPDAnnotFlags Flags(const std::string& AText) {
  if (!AText.empty() && (std::isdigit(static_cast<unsigned char>(AText[0])) != 0))
    return TvnPDAnnotFlags::FromBits(probe::IntegerArg(AText, "Flags", 0, UINT32_MAX));
  TvnPDAnnotFlags f;
  size_t start = 0;
  while (start <= AText.size()) {
    size_t end = AText.find('+', start);
    if (end == std::string::npos) end = AText.size();
    f.Include(static_cast<TvnPDAnnotFlag>(Choice(kFlagNames, AText.substr(start, end - start))));
    start = end + 1;
  }
  return f;
}

std::unique_ptr<TvnPDDestination> Destination(TvnPDDocument& ADoc, const std::string& APage, const std::string& AView,
                                              const std::string* ARect, bool ALocalPage) {
  static const char* const kViews[] = {"None", "XYZ", "Fit", "FitH", "FitV", "FitR", "FitB", "FitBH", "FitBV"};
  const auto view = static_cast<TvnPageDisplayOptions>(Choice(kViews, AView));
  TvnPDRect rect(0, 0, 0, 0);
  if (ARect) {
    const std::vector<double> r = probe::NumbersArg(*ARect, 4, "destination rectangle");
    rect = TvnPDRect(r[0], r[1], r[2], r[3]);
  }
  TvnObject* page = ALocalPage ? ADoc.GetPage(probe::PageArg(APage)) : nullptr;
  if (ALocalPage && !page) throw probe::TUsageError{"no page " + APage};
  return std::make_unique<TvnPDDestination>(&ADoc, page, view, &rect);
}

std::vector<std::string> Split(const std::string& AText, char ASep) {
  std::vector<std::string> out;
  size_t start = 0;
  while (true) {
    size_t end = AText.find(ASep, start);
    out.push_back(AText.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return out;
}

// The action the keys describe; none when they name none.
std::unique_ptr<TvnPDAction> ActionOf(TvnPDDocument& ADoc, const TKeys& AKeys) {
  if (const std::string* v = Get(AKeys, "URI")) {
    auto a = std::make_unique<TvnPDURIAction>(*v);
    a->SetTrackMousePointer(Flag(AKeys, "IsMap"));
    return a;
  }
  if (const std::string* v = Get(AKeys, "GoTo")) {
    std::vector<std::string> p = Split(*v, ':');
    if (p.size() < 2) throw probe::TUsageError{"GoTo=PAGE:VIEW[:l,t,r,b]"};
    return std::make_unique<TvnPDGoToAction>(Destination(ADoc, p[0], p[1], p.size() > 2 ? &p[2] : nullptr, true));
  }
  if (const std::string* v = Get(AKeys, "GoToR")) {
    std::vector<std::string> p = Split(*v, ':');
    if (p.size() < 3) throw probe::TUsageError{"GoToR=FILE:PAGE:VIEW[:l,t,r,b]"};
    auto a = std::make_unique<TvnPDGoToRemoteAction>(
        Destination(ADoc, p[1], p[2], p.size() > 3 ? &p[3] : nullptr, false));
    a->SetFileName(p[0]);
    a->SetPageNum(probe::IntArg(p[1], "GoToR page"));
    a->SetOpenInNewWindow(Flag(AKeys, "NewWindow"));
    return a;
  }
  if (const std::string* v = Get(AKeys, "Launch")) {
    auto a = std::make_unique<TvnPDLaunchAction>();
    a->SetApplicationToLaunch(*v);
    a->SetLaunchActionType(Flag(AKeys, "Print") ? ltPrint : ltOpen);
    a->SetOpenInNewWindow(Flag(AKeys, "NewWindow"));
    return a;
  }
  if (const std::string* v = Get(AKeys, "SubmitForm")) {
    auto a = std::make_unique<TvnPDSubmitFormAction>();
    a->SetURL(*v);
    static const char* const kFormats[] = {"HTML", "FDF", "XML"};
    const std::string* f = Get(AKeys, "Format");
    a->SetFormat(static_cast<TvnFormSubmitFormat>(f ? Choice(kFormats, *f) : 0));
    return a;
  }
  if (Get(AKeys, "ResetForm")) return std::make_unique<TvnPDResetFormAction>();
  if (const std::string* v = Get(AKeys, "JavaScript")) {
    auto a = std::make_unique<TvnPDJavaScriptAction>();
    a->SetJavaScript(*v);
    return a;
  }
  return nullptr;
}

// A new description of AKind, holding a fresh model annotation.
std::unique_ptr<TvnPDFAnnotation> MakeKind(const std::string& AKind) {
  auto markUp = [](vnExPDFDoc::TvnMarkUpType AType) {
    auto m = std::make_unique<TvnPDFMarkUpAnnotation>();
    m->SetMarkUpType(AType);
    return m;
  };
  if (AKind == "Text") return std::make_unique<TvnPDFTextAnnotation>();
  if (AKind == "Link") return std::make_unique<TvnPDFLinkAnnotation>();
  if (AKind == "FreeText") return std::make_unique<TvnPDFFreeTextAnnotation>();
  if (AKind == "Line") return std::make_unique<TvnPDFLineAnnotation>();
  if (AKind == "Square") return std::make_unique<TvnPDFSquareAnnotation>();
  if (AKind == "Circle") return std::make_unique<TvnPDFCircleAnnotation>();
  if (AKind == "Polygon") return std::make_unique<TvnPDFPolygonAnnotation>();
  if (AKind == "PolyLine") return std::make_unique<TvnPDFPolylineAnnotation>();
  if (AKind == "Highlight") return markUp(vnExPDFDoc::maHighlight);
  if (AKind == "Underline") return markUp(vnExPDFDoc::maUnderline);
  if (AKind == "Squiggly") return markUp(vnExPDFDoc::maSquiggly);
  if (AKind == "StrikeOut") return markUp(vnExPDFDoc::maStrikeOut);
  if (AKind == "Stamp") return std::make_unique<TvnPDFStampAnnotation>();
  if (AKind == "Caret") return std::make_unique<TvnPDFCaretAnnotation>();
  if (AKind == "Ink") return std::make_unique<TvnPDFInkAnnotation>();
  if (AKind == "FileAttachment") return std::make_unique<TvnPDFFileAttachment>();
  throw probe::TUsageError{"unknown annotation kind " + AKind};
}

// $00BBGGRR of "r,g,b" components in 0..1.
TColor ColorOf(const std::string& AText, const char* AName) {
  const std::vector<double> v = probe::NumbersArg(AText, 3, AName);
  auto byte = [](double c) { return static_cast<uint32_t>(std::lround(std::clamp(c, 0.0, 1.0) * 255)); };
  return byte(v[0]) | byte(v[1]) << 8 | byte(v[2]) << 16;
}

template <class T>
void Interior(T& A, const TKeys& AKeys) {
  if (const std::string* v = Get(AKeys, "IC")) {
    if (*v == "none")
      A.SetTransparantInterior(true);
    else
      A.SetInteriorColor(Rgb(*v, "IC"));
  }
}

template <class T>
void Endings(T& A, const TKeys& AKeys) {
  if (const std::string* v = Get(AKeys, "LE")) {
    std::vector<std::string> p = Split(*v, ',');
    if (p.size() != 2) throw probe::TUsageError{"LE=begin,end"};
    A.SetLineBeginningStyle(static_cast<TvnLineStyle>(Choice(kLineStyles, p[0])));
    A.SetLineEndingStyle(static_cast<TvnLineStyle>(Choice(kLineStyles, p[1])));
  }
}

template <class T>
void Effect(T& A, const TKeys& AKeys) {
  if (const std::string* v = Get(AKeys, "Intensity")) A.SetIntensity(probe::NumberArg(*v, "Intensity"));
  if (Get(AKeys, "Cloudy")) A.SetIsCloudy(Flag(AKeys, "Cloudy"));
}

// What one annotate run keeps until the document is saved: the component
// and the actions and descriptions its calls made.
// The component, with its document model reachable for the actions the
// probe builds itself.
struct TProbeDocument : TvnPDFDocument {
  using TvnPDFDocument::PDDoc;
};

struct TRun {
  TProbeDocument Doc;
  std::vector<std::unique_ptr<TvnPDFAction>> Actions;
  std::vector<std::unique_ptr<TvnPDAction>> ModelActions;
  std::vector<std::unique_ptr<TvnPDFAnnotation>> Annots;
};

// A go-to action as the component makes it: PAGE:VIEW[:l,t,r,b] with the
// view rectangle in top-left values of the component's unit.
std::unique_ptr<TvnPDFAction> GoToAction(const std::string& AValue) {
  std::vector<std::string> p = Split(AValue, ':');
  if (p.size() < 2) throw probe::TUsageError{"GoTo=PAGE:VIEW[:l,t,r,b]"};
  static const char* const kViews[] = {"XYZ", "Fit", "FitH", "FitV", "FitR", "FitB", "FitBH", "FitBV", "None"};
  const int view = Choice(kViews, p[1]);
  const int page = probe::PageArg(p[0]);
  const auto type = static_cast<TvnPDFDestinationType>(view == 8 ? 0 : view);
  if (p.size() > 2) {
    const std::vector<double> r = probe::NumbersArg(p[2], 4, "GoTo rectangle");
    return std::make_unique<TvnPDFGoToAction>(page, type, r[0], r[3], r[2], r[1]);
  }
  return std::make_unique<TvnPDFGoToAction>(page, type);
}

// One call: an annotation of AKind on page APage, or a page action.
void Insert(TRun& ARun, const std::vector<std::string>& AArgs) {
  if (AArgs.size() < 3) throw probe::TUsageError{"expected PAGE KIND x0,y0,x1,y1 [KEY=VALUE...]"};
  TProbeDocument& doc = ARun.Doc;
  const int pageNo = probe::PageArg(AArgs[0]);
  if (pageNo > doc.GetPageCount()) throw probe::TUsageError{"no page " + AArgs[0]};
  TvnPDDocument& model = *doc.PDDoc();
  const std::string& kind = AArgs[1];
  // The rectangle comes in PDF user space (x0,y0,x1,y1, origin at the
  // bottom left); the descriptions take left, top, right, bottom measured
  // from the top-left corner, both in the component's unit.
  const std::vector<double> u = probe::NumbersArg(AArgs[2], 4, "rectangle");
  const TvnPageSize size = doc.GetPageSize(pageNo, doc.MeasurementUnit());
  const double h = doc.GetPageRotate(pageNo) % 180 == 90 ? size.Width : size.Height;
  const std::vector<double> r = {u[0], h - u[3], u[2], h - u[1]};
  TKeys keys;
  for (size_t i = 3; i < AArgs.size(); ++i) {
    const size_t eq = AArgs[i].find('=');
    if (eq == 0) throw probe::TUsageError{"expected KEY=VALUE: " + AArgs[i]};
    if (eq == std::string::npos)
      keys[AArgs[i]] = "";
    else
      keys[AArgs[i].substr(0, eq)] = AArgs[i].substr(eq + 1);
  }
  if (kind == "PageOpen" || kind == "PageClose") {
    std::unique_ptr<TvnPDAction> action = ActionOf(model, keys);
    if (!action) throw probe::TUsageError{"a page action needs an action key"};
    TvnPDFActionRef ref(action.get());
    TvnPDFPageLevelAction pageAction;
    pageAction.SetAdditionalAction(&ref);
    pageAction.SetTriggerType(kind == "PageOpen" ? vnExPDFDoc::aatBeforePageOpen : vnExPDFDoc::aatAfterPageClose);
    doc.AddPageLevelAction(&pageAction, pageNo);
    return;
  }
  std::unique_ptr<TvnPDFAnnotation> description = MakeKind(kind);
  TvnPDFAnnotation& D = *description;
  // What the descriptions do not offer is set on their model annotation.
  TvnPDAnnot& A = *D.Annot();
  A.SetRect(TvnPDRect(r[0], r[1], r[2], r[3]));
  D.SetOpacity(1);
  A.SetFlags(TvnPDAnnotFlags{TvnPDAnnotFlag::afPrint});
  A.SetColor({TvnPDColorSpaceType::DeviceRGB, {0, 0, 1, 0}});
  if (const std::string* v = Get(keys, "Contents")) D.SetContents(probe::Utf16(*v));
  if (const std::string* v = Get(keys, "Name")) D.SetName(probe::Utf16(*v));
  if (const std::string* v = Get(keys, "Title")) D.SetAnnotTitle(probe::Utf16(*v));
  if (const std::string* v = Get(keys, "Color")) A.SetColor(Rgb(*v, "Color"));
  if (const std::string* v = Get(keys, "Flags")) A.SetFlags(Flags(*v));
  if (const std::string* v = Get(keys, "Opacity")) D.SetOpacity(probe::NumberArg(*v, "Opacity"));
  static const char* const kBorders[] = {"S", "D", "B", "I", "U"};
  if (const std::string* v = Get(keys, "BorderStyle"))
    D.SetBorderStyle(static_cast<vnExPDFDoc::TvnAnnotBorderStyle>(Choice(kBorders, *v)));
  // The border is 1 pt unless a width (in the unit) is given.
  D.SetBorderWidth(PointsToUnit(doc.MeasurementUnit(), 1));
  if (const std::string* v = Get(keys, "BorderWidth")) D.SetBorderWidth(probe::NumberArg(*v, "BorderWidth"));

  if (auto* l = dynamic_cast<TvnPDFLineAnnotation*>(&D)) {
    const std::vector<double> p = Get(keys, "L") ? probe::NumbersArg(*Get(keys, "L"), 4, "L") : r;
    l->vnLine(p[0], p[1], p[2], p[3]);
    Endings(static_cast<TvnPDLineAnnot&>(A), keys);
    Interior(static_cast<TvnPDLineAnnot&>(A), keys);
  } else if (auto* sq = dynamic_cast<TvnPDFSquareAnnotation*>(&D)) {
    Interior(static_cast<TvnPDSquareAnnot&>(A), keys);
    Effect(*sq, keys);
  } else if (auto* ci = dynamic_cast<TvnPDFCircleAnnotation*>(&D)) {
    Interior(static_cast<TvnPDCircleAnnot&>(A), keys);
    Effect(*ci, keys);
  } else if (auto* pg = dynamic_cast<TvnPDFPolygonAnnotation*>(&D)) {
    if (const std::string* v = Get(keys, "Vertices")) pg->SetVertices(probe::Utf16(*v));
    Interior(static_cast<TvnPDPolygonAnnot&>(A), keys);
    Effect(*pg, keys);
    Endings(static_cast<TvnPDPolygonAnnot&>(A), keys);
  } else if (auto* pl = dynamic_cast<TvnPDFPolylineAnnotation*>(&D)) {
    if (const std::string* v = Get(keys, "Vertices")) pl->SetVertices(probe::Utf16(*v));
    auto& model_pl = static_cast<TvnPDPolyLineAnnot&>(A);
    if (const std::string* v = Get(keys, "IC"); v && *v == "none") model_pl.SetTransparantInterior(true);
    Endings(model_pl, keys);
  } else if (auto* ink = dynamic_cast<TvnPDFInkAnnotation*>(&D)) {
    if (const std::string* v = Get(keys, "InkList")) ink->SetInkList(probe::Utf16(*v));
  } else if (auto* mu = dynamic_cast<TvnPDFMarkUpAnnotation*>(&D)) {
    const std::vector<double> q = Get(keys, "QuadPoints")
                                      ? probe::NumbersArg(*Get(keys, "QuadPoints"), 8, "QuadPoints")
                                      : std::vector<double>{r[0], r[1], r[2], r[1], r[0], r[3], r[2], r[3]};
    mu->SetQuad(q[0], q[1], q[2], q[3], q[4], q[5], q[6], q[7]);
  } else if (auto* t = dynamic_cast<TvnPDFTextAnnotation*>(&D)) {
    t->SetOpen(Flag(keys, "Open"));
  } else if (auto* ca = dynamic_cast<TvnPDFCaretAnnotation*>(&D)) {
    if (const std::string* v = Get(keys, "Sy")) ca->SetCaretSymbol(*v == "P" ? vnExPDFDoc::caParagraph : vnExPDFDoc::caNoSymbol);
  } else if (auto* ft = dynamic_cast<TvnPDFFreeTextAnnotation*>(&D)) {
    if (const std::string* v = Get(keys, "Q"))
      ft->SetFreeTextAllignment(static_cast<vnExPDFDoc::TvnFreeTextAllignment>(probe::IntArg(*v, "Q", 0, 2)));
    // The description lends the model's font; changed in place.
    if (vnFont::TvnFont* font = ft->GetFreeTextFont()) {
      if (const std::string* v = Get(keys, "Font")) font->SetName(*v);
      if (const std::string* v = Get(keys, "Size")) font->SetSize(probe::IntArg(*v, "Size"));
      font->SetStyle(static_cast<uint8_t>((Flag(keys, "Bold") ? vnFont::fsBold : 0) |
                                          (Flag(keys, "Italic") ? vnFont::fsItalic : 0)));
      if (const std::string* v = Get(keys, "FontColor")) {
        const uint32_t rgb = probe::ColourArg(*v, "FontColor");
        font->SetColor(((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16));
      }
    }
  } else if (auto* k = dynamic_cast<TvnPDFLinkAnnotation*>(&D)) {
    static const char* const kModes[] = {"I", "O", "P", "N"};
    if (const std::string* v = Get(keys, "H"))
      static_cast<TvnPDLinkAnnot&>(A).SetHighLightType(static_cast<TvnLinkHighlightType>(Choice(kModes, *v)));
    if (const std::string* v = Get(keys, "GoTo")) {
      // The component readies a go-to action's page and view when it inserts the link.
      ARun.Actions.push_back(GoToAction(*v));
      k->SetAction(ARun.Actions.back().get());
    } else {
      static_cast<TvnPDLinkAnnot&>(A).SetAction(ActionOf(model, keys));
    }
  } else if (auto* fa = dynamic_cast<TvnPDFFileAttachment*>(&D)) {
    const std::string* file = Get(keys, "File");
    if (!file) throw probe::TUsageError{"FileAttachment needs File=PATH"};
    fa->SetFileName(probe::Utf16(*file));
    static const char* const kIcons[] = {"Graph", "Paperclip", "PushPin", "Tag"};
    if (const std::string* v = Get(keys, "Icon"))
      fa->SetFileAttachmentIcon(static_cast<vnExPDFDoc::TvnFileAttachmentIcon>(Choice(kIcons, *v)));
    auto& model_fa = static_cast<TvnPDFileAttachmentAnnot&>(A);
    if (const std::string* v = Get(keys, "Author")) model_fa.SetAuthor(*v);
    if (const std::string* v = Get(keys, "Subject")) model_fa.SetSubject(*v);
    if (const std::string* v = Get(keys, "IconColor")) fa->SetIconColor(ColorOf(*v, "IconColor"));
  }
  doc.InsertAnnotation(&D, pageNo);
  ARun.Annots.push_back(std::move(description));
}

// Splits a script line at blanks; double quotes keep blanks in a value.
std::vector<std::string> Words(const std::string& ALine) {
  std::vector<std::string> out;
  std::string cur;
  bool quoted = false, any = false;
  for (char c : ALine) {
    if (c == '"') {
      quoted = !quoted;
      any = true;
    } else if (!quoted && (c == ' ' || c == '\t' || c == '\r')) {
      if (any) out.push_back(cur);
      cur.clear();
      any = false;
    } else {
      cur += c;
      any = true;
    }
  }
  if (any) out.push_back(cur);
  return out;
}

void SaveFull(TvnPDDocument& ADoc, const std::string& AOut, bool AIncremental = false) {
  ADoc.SaveDocument(std::filesystem::path(AOut), AIncremental ? sfIncremental : sfFull);
  std::printf("saved %llu\n", static_cast<unsigned long long>(std::filesystem::file_size(AOut)));
}

TvnMeasurementUnit UnitArg(const std::string& AText) {
  static const char* const kUnits[] = {"pixels", "points", "inches", "mm", "twips"};
  return static_cast<TvnMeasurementUnit>(Choice(kUnits, AText));
}

int Annotate(probe::TProbeArgs& AArgs) {
  const bool incremental = AArgs.TakeFlag("incremental");
  std::string unit = "points";
  AArgs.TakeOption("unit", unit);
  AArgs.ExpectNoOptions();
  const std::vector<std::string>& a = AArgs.Positional();
  if (a.size() != 3 && a.size() < 5) throw probe::TUsageError{};
  std::vector<std::vector<std::string>> calls;
  if (a.size() == 3) {
    std::ifstream in(a[2]);
    if (!in) throw probe::TUsageError{"cannot read script " + a[2]};
    std::string line;
    while (std::getline(in, line)) {
      std::vector<std::string> w = Words(line);
      if (w.empty() || w[0][0] == '#') continue;
      calls.push_back(std::move(w));
    }
  } else {
    calls.emplace_back(a.begin() + 2, a.end());
  }
  TRun run;
  run.Doc.SetMeasurementUnit(UnitArg(unit));
  const std::string password = AArgs.Password();
  run.Doc.OnPassword = [password](TvnCustomPDFDocument*, std::string& APassword, bool& AContinue, int32_t ATries) {
    APassword = password;
    AContinue = ATries == 0;
  };
  if (!run.Doc.LoadFromFile(std::filesystem::path(a[0]), password))
    throw vnPDFUtils::EPDFException("The password does not open the document");
  for (const auto& call : calls) Insert(run, call);
  run.Doc.SaveToFile(std::filesystem::path(a[1]), incremental, false);
  std::printf("saved %llu\n", static_cast<unsigned long long>(std::filesystem::file_size(a[1])));
  return 0;
}

int EmbedFonts(probe::TProbeArgs& AArgs) {
  const bool subset = AArgs.TakeFlag("subset");
  AArgs.ExpectNoOptions();
  const std::vector<std::string>& a = AArgs.Positional();
  if (a.size() < 2 || a.size() > 4) throw probe::TUsageError{};
  uint8_t style = 0;
  if (a.size() == 4) {
    if (a[3] == "bold") style = vnFont::fsBold;
    else if (a[3] == "italic") style = vnFont::fsItalic;
    else throw probe::TUsageError{"style bold or italic: " + a[3]};
  }
  TvnPDDocument doc;
  doc.SetPassword(AArgs.Password());
  doc.LoadDocument(std::filesystem::path(a[0]));
  doc.EmbedUsedTrueTypeFonts(a.size() > 2 ? a[2] : std::string(), style,
                             subset ? TvnPDFFontEmbeddingType::etSubset : TvnPDFFontEmbeddingType::etFull);
  SaveFull(doc, a[1]);
  return 0;
}

const probe::TProbeRegistrar kAnnotate("annotate",
                                       "annotate IN OUT PAGE KIND x0,y0,x1,y1 [KEY=VALUE...] [--unit U] [--incremental] | annotate IN OUT SCRIPT [--unit U] [--incremental]",
                                       Annotate);
const probe::TProbeRegistrar kEmbedFonts("embedfonts", "embedfonts IN OUT [NAME [bold|italic]] [--subset]",
                                         EmbedFonts);

}  // namespace
