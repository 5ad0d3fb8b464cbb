// pdf_probe commands that write through the page's annotation API and the
// document's font operations:
//   annotate IN OUT PAGE KIND x0,y0,x1,y1 [KEY=VALUE...]
//   annotate IN OUT SCRIPT
//       inserts annotations (InsertAnnotation) and saves OUT (in full
//       unless --incremental). The
//       rectangle is in PDF user space (points, origin at the bottom left);
//       the point lists of the keys below are in the API's top-left values
//       (points from the page's top-left corner). SCRIPT
//       holds one call per line, "PAGE KIND x0,y0,x1,y1 [KEY=VALUE...]"
//       (blank lines and lines starting with "#" skipped; a value may be
//       written in double quotes). KIND is a "Subtype" name: Text, Link,
//       FreeText, Line, Square, Circle, Polygon, PolyLine, Highlight,
//       Underline, Squiggly, StrikeOut, Stamp, Caret, Ink, FileAttachment;
//       or PageOpen / PageClose for a page action (AddAction). Keys:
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

double Num(const std::string& AText) { return vnMethods::StrToFloatDot(AText); }

std::vector<double> Nums(const std::string& AText, size_t ACount) {
  std::vector<double> out;
  size_t start = 0;
  while (start <= AText.size()) {
    size_t end = AText.find(',', start);
    if (end == std::string::npos) end = AText.size();
    out.push_back(Num(AText.substr(start, end - start)));
    start = end + 1;
  }
  if (ACount && out.size() != ACount)
    throw probe::TUsageError{"expected " + std::to_string(ACount) + " numbers: " + AText};
  return out;
}

TvnPDColorValue Rgb(const std::string& AText) {
  const std::vector<double> v = Nums(AText, 3);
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
    return TvnPDAnnotFlags::FromBits(static_cast<int64_t>(Num(AText)));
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
    const std::vector<double> r = Nums(*ARect, 4);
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
    a->SetPageNum(static_cast<int32_t>(Num(p[1])));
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

std::unique_ptr<TvnPDAnnot> MakeKind(const std::string& AKind) {
  if (AKind == "Text") return std::make_unique<TvnPDTextAnnot>();
  if (AKind == "Link") return std::make_unique<TvnPDLinkAnnot>();
  if (AKind == "FreeText") return std::make_unique<TvnPDFreeTextAnnot>();
  if (AKind == "Line") return std::make_unique<TvnPDLineAnnot>();
  if (AKind == "Square") return std::make_unique<TvnPDSquareAnnot>();
  if (AKind == "Circle") return std::make_unique<TvnPDCircleAnnot>();
  if (AKind == "Polygon") return std::make_unique<TvnPDPolygonAnnot>();
  if (AKind == "PolyLine") return std::make_unique<TvnPDPolyLineAnnot>();
  if (AKind == "Highlight") return std::make_unique<TvnPDMarkUpAnnot>(TvnMarkUpType::maHighlight);
  if (AKind == "Underline") return std::make_unique<TvnPDMarkUpAnnot>(TvnMarkUpType::maUnderline);
  if (AKind == "Squiggly") return std::make_unique<TvnPDMarkUpAnnot>(TvnMarkUpType::maSquiggly);
  if (AKind == "StrikeOut") return std::make_unique<TvnPDMarkUpAnnot>(TvnMarkUpType::maStrikeOut);
  if (AKind == "Stamp") return std::make_unique<TvnPDRubberStampAnnot>();
  if (AKind == "Caret") return std::make_unique<TvnPDCaretAnnot>();
  if (AKind == "Ink") return std::make_unique<TvnPDInkAnnot>();
  if (AKind == "FileAttachment") return std::make_unique<TvnPDFileAttachmentAnnot>();
  throw probe::TUsageError{"unknown annotation kind " + AKind};
}

template <class T>
void Interior(T& A, const TKeys& AKeys) {
  if (const std::string* v = Get(AKeys, "IC")) {
    if (*v == "none")
      A.SetTransparantInterior(true);
    else
      A.SetInteriorColor(Rgb(*v));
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
  if (const std::string* v = Get(AKeys, "Intensity")) A.SetIntensity(Num(*v));
  if (Get(AKeys, "Cloudy")) A.SetIsCloudy(Flag(AKeys, "Cloudy"));
}

// One call: an annotation of AKind on page APage, or a page action.
void Insert(TvnPDDocument& ADoc, const std::vector<std::string>& AArgs) {
  if (AArgs.size() < 3) throw probe::TUsageError{"expected PAGE KIND x0,y0,x1,y1 [KEY=VALUE...]"};
  TvnPDPage* page = ADoc.GetPage(probe::PageArg(AArgs[0]));
  if (!page) throw probe::TUsageError{"no page " + AArgs[0]};
  const std::string& kind = AArgs[1];
  // The rectangle comes in PDF user space (x0,y0,x1,y1, origin at the
  // bottom left); the page API takes left, top, right, bottom measured from
  // the top-left corner.
  const std::vector<double> u = Nums(AArgs[2], 4);
  const double h = page->GetPageHeight();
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
    std::unique_ptr<TvnPDAction> action = ActionOf(ADoc, keys);
    if (!action) throw probe::TUsageError{"a page action needs an action key"};
    page->AddAction(action.get(), kind == "PageOpen" ? TvnPageActionTrigger::atBeforePageOpen
                                                     : TvnPageActionTrigger::atAfterPageClose);
    return;
  }
  std::unique_ptr<TvnPDAnnot> annot = MakeKind(kind);
  TvnPDAnnot& A = *annot;
  A.SetRect(TvnPDRect(r[0], r[1], r[2], r[3]));
  A.SetOpacity(1);
  A.SetFlags(TvnPDAnnotFlags{TvnPDAnnotFlag::afPrint});
  A.SetColor({TvnPDColorSpaceType::DeviceRGB, {0, 0, 1, 0}});
  if (const std::string* v = Get(keys, "Contents")) A.SetContents(*v);
  if (const std::string* v = Get(keys, "Name")) A.SetName(*v);
  if (const std::string* v = Get(keys, "Title")) A.SetTitle(*v);
  if (const std::string* v = Get(keys, "Color")) A.SetColor(Rgb(*v));
  if (const std::string* v = Get(keys, "Flags")) A.SetFlags(Flags(*v));
  if (const std::string* v = Get(keys, "Opacity")) A.SetOpacity(Num(*v));
  static const char* const kBorders[] = {"S", "D", "B", "I", "U"};
  if (const std::string* v = Get(keys, "BorderStyle"))
    A.SetBorderStyle(static_cast<TvnAnnotBorderStyle>(Choice(kBorders, *v)));
  if (const std::string* v = Get(keys, "BorderWidth")) A.SetBorderWidth(Num(*v));

  if (auto* l = dynamic_cast<TvnPDLineAnnot*>(&A)) {
    const std::vector<double> p = Get(keys, "L") ? Nums(*Get(keys, "L"), 4) : r;
    l->SetX1(p[0]);
    l->SetY1(p[1]);
    l->SetX2(p[2]);
    l->SetY2(p[3]);
    Endings(*l, keys);
    Interior(*l, keys);
  } else if (auto* sq = dynamic_cast<TvnPDSquareAnnot*>(&A)) {
    Interior(*sq, keys);
    Effect(*sq, keys);
  } else if (auto* ci = dynamic_cast<TvnPDCircleAnnot*>(&A)) {
    Interior(*ci, keys);
    Effect(*ci, keys);
  } else if (auto* pg = dynamic_cast<TvnPDPolygonAnnot*>(&A)) {
    if (const std::string* v = Get(keys, "Vertices")) pg->SetVertices(*v);
    Interior(*pg, keys);
    Effect(*pg, keys);
    Endings(*pg, keys);
  } else if (auto* pl = dynamic_cast<TvnPDPolyLineAnnot*>(&A)) {
    if (const std::string* v = Get(keys, "Vertices")) pl->SetVertices(*v);
    if (const std::string* v = Get(keys, "IC"); v && *v == "none") pl->SetTransparantInterior(true);
    Endings(*pl, keys);
  } else if (auto* ink = dynamic_cast<TvnPDInkAnnot*>(&A)) {
    if (const std::string* v = Get(keys, "InkList")) ink->SetInkList(*v);
  } else if (auto* mu = dynamic_cast<TvnPDMarkUpAnnot*>(&A)) {
    const std::vector<double> q = Get(keys, "QuadPoints")
                                      ? Nums(*Get(keys, "QuadPoints"), 8)
                                      : std::vector<double>{r[0], r[1], r[2], r[1], r[0], r[3], r[2], r[3]};
    mu->SetQuadPoints(q[0], q[1], q[2], q[3], q[4], q[5], q[6], q[7]);
  } else if (auto* t = dynamic_cast<TvnPDTextAnnot*>(&A)) {
    t->SetOpen(Flag(keys, "Open"));
  } else if (auto* ca = dynamic_cast<TvnPDCaretAnnot*>(&A)) {
    if (const std::string* v = Get(keys, "Sy"))
      ca->SetCaretSymbol(*v == "P" ? TvnCaretSymbol::csParagraph : TvnCaretSymbol::csNone);
  } else if (auto* ft = dynamic_cast<TvnPDFreeTextAnnot*>(&A)) {
    if (const std::string* v = Get(keys, "Q"))
      ft->SetTextAllign(static_cast<TvnFreeTextAllign>(static_cast<int>(Num(*v)) % 3));
    vnFont::TvnFont* font = ft->GetFont();
    if (const std::string* v = Get(keys, "Font")) font->SetName(*v);
    if (const std::string* v = Get(keys, "Size")) font->SetSize(static_cast<int32_t>(Num(*v)));
    font->SetStyle(static_cast<uint8_t>((Flag(keys, "Bold") ? vnFont::fsBold : 0) |
                                        (Flag(keys, "Italic") ? vnFont::fsItalic : 0)));
    if (const std::string* v = Get(keys, "FontColor")) {
      const uint32_t rgb = static_cast<uint32_t>(std::stoul(*v, nullptr, 16));
      font->SetColor(((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16));
    }
  } else if (auto* k = dynamic_cast<TvnPDLinkAnnot*>(&A)) {
    static const char* const kModes[] = {"I", "O", "P", "N"};
    if (const std::string* v = Get(keys, "H")) k->SetHighLightType(static_cast<TvnLinkHighlightType>(Choice(kModes, *v)));
    k->SetAction(ActionOf(ADoc, keys));
  } else if (auto* fa = dynamic_cast<TvnPDFileAttachmentAnnot*>(&A)) {
    const std::string* file = Get(keys, "File");
    if (!file) throw probe::TUsageError{"FileAttachment needs File=PATH"};
    fa->SetFileName(*file);
    static const char* const kIcons[] = {"Graph", "Paperclip", "PushPin", "Tag"};
    if (const std::string* v = Get(keys, "Icon")) fa->SetAttachmentIcon(static_cast<TvnFileAttachmentIcon>(Choice(kIcons, *v)));
    if (const std::string* v = Get(keys, "Author")) fa->SetAuthor(*v);
    if (const std::string* v = Get(keys, "Subject")) fa->SetSubject(*v);
    if (const std::string* v = Get(keys, "IconColor")) fa->SetIconColor(Rgb(*v));
  }
  page->InsertAnnotation(&A);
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

int Annotate(probe::TProbeArgs& AArgs) {
  const bool incremental = AArgs.TakeFlag("incremental");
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
  TvnPDDocument doc;
  doc.SetPassword(AArgs.Password());
  doc.LoadDocument(std::filesystem::path(a[0]));
  for (const auto& call : calls) Insert(doc, call);
  SaveFull(doc, a[1], incremental);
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
                                       "annotate IN OUT PAGE KIND x0,y0,x1,y1 [KEY=VALUE...] [--incremental] | annotate IN OUT SCRIPT [--incremental]",
                                       Annotate);
const probe::TProbeRegistrar kEmbedFonts("embedfonts", "embedfonts IN OUT [NAME [bold|italic]] [--subset]",
                                         EmbedFonts);

}  // namespace
