/*
 * Prepares a PDF for signing: finds its signature fields, draws a visible appearance, and writes a
 * placeholder signature dictionary and the document's signing record. Find walks the AcroForm
 * field tree, then the page widgets the tree missed, and returns named signature fields with their
 * full dotted names. PrepareSigning checks the certificate and the target field, and makes a
 * combined field and widget when no field is named. It then calls FillField, which draws the
 * appearance through MakeLabelLines, WrapLines, FitLinesHeight and MakeAppearanceContent and
 * points "V" at the placeholder. The certificate is opened before the document is changed.
 */
#include "pdf/annotations/vn_pd_signing.h"

#include <cfenv>
#include <cmath>
#include <set>

#include "pdf/document/vn_pd_base_doc.h"
#include "pdf/document/vn_pd_document.h"
#include "pdf/document/vn_pd_page.h"
#include "pdf/document/vn_pd_page_drawing.h"
#include "pdf/document/vn_pd_writer.h"
#include "pdf/fonts/vn_pd_simple_font.h"
#include "pdf/objects/pd_base_exceptions.h"
#include "pdf/objects/vn_base_stream.h"
#include "pdf/objects/vn_crypt_primitives.h"
#include "pdf/objects/vn_methods.h"
#include "pdf/objects/vn_pd_array.h"
#include "pdf/objects/vn_pd_dictionary.h"
#include "pdf/objects/vn_pd_stream.h"
#include "pdf/objects/vn_pd_string.h"
#include "pdf/objects/vn_pkcs7.h"

namespace vnSignatureFields {

namespace {

// Field trees deeper than this are not followed.
constexpr int kMaxFieldDepth = 32;
// Fields listed beyond this count are not looked at.
constexpr size_t kMaxFields = 100000;

TvnPDDictionary* AsDict(TvnPDBaseObject* AObject) {
  return AObject && AObject->IsDict() ? static_cast<TvnPDDictionary*>(AObject) : nullptr;
}
TvnPDArray* AsArray(TvnPDBaseObject* AObject) {
  return AObject && AObject->IsArray() ? static_cast<TvnPDArray*>(AObject) : nullptr;
}

// A PDF text string as UTF-8 (UTF-16BE or UTF-8 behind their marks, else
// PDFDocEncoding).
std::string TextString(const std::string& ABytes) {
  return vnMethods::WideToUtf8(vnMethods::TextStringToWide(ABytes));
}

// AHas is true only when "T" is a string; an empty string still counts as a name.
std::string PartialName(TvnPDDictionary* AField, bool& AHas) {
  TvnPDBaseObject* t = AField->LookUp("T");
  AHas = t && t->IsString();
  return AHas ? TextString(static_cast<TvnPDString*>(t)->GetHexToString()) : std::string();
}

// Seen holds every field and widget dictionary handled, so cycles and fields reached twice are
// skipped. Visited counts array entries over the whole search, Find's page pass included, against
// kMaxFields.
struct TWalk {
  std::set<TvnPDBaseObject*> Seen;
  std::vector<TSignatureFieldRef> Out;
  size_t Visited = 0;
};

// ATopLevel is true only for entries of the AcroForm's own "Fields" array; recursive calls pass
// false.
void WalkFields(TvnPDArray* AList, const std::string& APrefix, bool AInheritedSig, int ADepth, bool ATopLevel,
                TWalk& AWalk) {
  if (!AList || ADepth > kMaxFieldDepth) return;
  for (size_t i = 0; i < AList->GetLength(); ++i) {
    if (++AWalk.Visited > kMaxFields) return;
    TvnPDDictionary* field = AsDict(AList->Get(i));
    if (!field || !AWalk.Seen.insert(field).second) continue;
    bool hasName = false;
    const std::string part = PartialName(field, hasName);
    // Example: prefix "form" and part "sig" give "form.sig". With no part the name is "form"; with
    // an empty prefix it is "sig".
    const std::string name = !hasName ? APrefix : APrefix.empty() ? part : APrefix + "." + part;
    TvnPDBaseObject* ft = field->LookUp("FT");
    // An "FT" name on the field decides the kind; without one the parent's kind is inherited.
    const bool isSig = ft && ft->IsName() ? ft->IsName("Sig") : AInheritedSig;
    // Kids that carry a name are fields of their own; the others are the
    // widgets of this field.
    TvnPDArray* kids = AsArray(field->LookUp("Kids"));
    // One kid with a "T" entry of any type makes every kid be walked as a field. An unnamed kid is
    // then never recorded itself, only its own named kids.
    bool namedKids = false;
    for (size_t k = 0; kids && k < kids->GetLength() && !namedKids; ++k) {
      TvnPDDictionary* kid = AsDict(kids->Get(k));
      namedKids = kid && kid->LookUp("T");
    }
    if (namedKids) {
      WalkFields(kids, name, isSig, ADepth + 1, false, AWalk);
    } else if (isSig && hasName) {
      // A field that is not a signature, or has no string "T" of its own, is dropped.
      AWalk.Out.push_back({name, field, ATopLevel});
    }
  }
}

TvnPDDictionary* AcroForm(TvnPDBaseDoc& ADoc) { return AsDict(ADoc.GetDocRoot()->LookUp("AcroForm")); }

// Round to the nearest integer, halves to the even neighbour.
int32_t RoundEven(double AValue) {
  // The rounding mode is set to nearest for nearbyint and then restored, so the caller's mode is
  // unchanged. Example: 2.5 gives 2 and 3.5 gives 4.
  const int old = std::fegetround();
  std::fesetround(FE_TONEAREST);
  const double r = std::nearbyint(AValue);
  std::fesetround(old);
  // Values out of range clamp to plus or minus 2000000000. NaN fails both comparisons and gives
  // -2000000000.
  if (!(r > -2e9 && r < 2e9)) return r > 0 ? 2000000000 : -2000000000;
  return static_cast<int32_t>(r);
}

std::string Trim(const std::string& AText) {
  // Only the space character is trimmed; an empty or all-space text gives an empty string.
  const size_t b = AText.find_first_not_of(' ');
  if (b == std::string::npos) return {};
  return AText.substr(b, AText.find_last_not_of(' ') - b + 1);
}

std::unique_ptr<TvnPDArray> NumberArray(TvnPDBaseDoc* ADoc, const std::vector<double>& AValues) {
  auto a = std::make_unique<TvnPDArray>(ADoc);
  for (double v : AValues) a->Add(std::make_unique<TvnPDReal>(v));
  return a;
}

// The array under AKey of ADict (resolved), made as a new direct one when
// absent.
TvnPDArray* ArrayEntry(TvnPDBaseDoc* ADoc, TvnPDDictionary* ADict, const char* AKey) {
  // A value that is present but not an array is replaced by a new empty array. Both the array and
  // the dictionary are marked changed even before anything is added.
  TvnPDArray* a = AsArray(ADict->LookUp(AKey));
  if (!a) {
    ADict->Remove(AKey);
    ADict->Add(AKey, std::make_unique<TvnPDArray>(ADoc));
    a = AsArray(ADict->LookUp(AKey));
  }
  a->SetIsChanged(true);
  ADict->SetIsChanged(true);
  return a;
}

// Length is the byte count of AText. The stream gets a new object number with generation 0 and is
// owned by ADoc's collection, so the returned pointer is only borrowed.
TvnPDStream* NewStreamObject(TvnPDBaseDoc* ADoc, std::unique_ptr<TvnPDDictionary> ADict, const std::string& AText) {
  ADict->Add("Length", std::make_unique<TvnPDInteger>(static_cast<int32_t>(AText.size())));
  ADict->SetIsChanged(true);
  const uint32_t number = ADoc->NewObjectNumber();
  auto stream = std::make_unique<TvnPDStream>(RefPtr<TvnStream>(TvnMemoryStream::Create(AText)), std::move(ADict),
                                              number, 0);
  stream->SetIsChanged(true);
  TvnPDStream* raw = stream.get();
  ADoc->AddToCollection(std::move(stream));
  return raw;
}

std::string ColorText(const double (&AColor)[3]) {
  return vnMethods::FormatNumber(AColor[0]) + " " + vnMethods::FormatNumber(AColor[1]) + " " +
         vnMethods::FormatNumber(AColor[2]);
}

}  // namespace

// The request's password bytes are zeroed when the request goes.
TSignRequest::~TSignRequest() { SecureWipe(PFXPassword); }

std::vector<TSignatureFieldRef> Find(TvnPDBaseDoc& ADoc, TvnPDDocument* APages) {
  TWalk walk;
  TvnPDDictionary* form = AcroForm(ADoc);
  if (form) WalkFields(AsArray(form->LookUp("Fields")), std::string(), false, 0, true, walk);
  // Without a page source only the form's tree is searched.
  if (!APages) return std::move(walk.Out);
  // Widgets of the pages that the form's tree did not reach.
  for (int32_t p = 1; p <= APages->GetPageCount(); ++p) {
    TvnPDPage* page = APages->GetPage(p);
    TvnPDDictionary* dict = page ? page->GetDict() : nullptr;
    TvnPDArray* annots = dict ? AsArray(dict->LookUp("Annots")) : nullptr;
    for (size_t i = 0; annots && i < annots->GetLength(); ++i) {
      if (++walk.Visited > kMaxFields) return std::move(walk.Out);
      TvnPDDictionary* widget = AsDict(annots->Get(i));
      // A widget already reached through the field tree is in Seen and is skipped here.
      if (!widget || walk.Seen.count(widget)) continue;
      // The terminal field is the widget itself when it has a name, else
      // its parent; the name and the kind come from the chain above.
      TvnPDDictionary* field = widget;
      bool hasName = false;
      PartialName(widget, hasName);
      // An unnamed widget stands for its parent field; one whose "Parent" is not a dictionary is
      // skipped.
      if (!hasName) field = AsDict(widget->LookUp("Parent"));
      if (!field || !walk.Seen.insert(field).second) continue;
      walk.Seen.insert(widget);
      std::string name;
      bool isSig = false, kindKnown = false;
      std::set<TvnPDDictionary*> chain;
      // Walks up through "Parent", prepending names: a field "sig1" under "form" gives
      // "form.sig1". The set stops loops, and the walk ends after kMaxFieldDepth dictionaries. The
      // nearest "FT" name decides the kind; with none the field is not a signature.
      for (TvnPDDictionary* d = field; d && chain.size() < kMaxFieldDepth && chain.insert(d).second;
           d = AsDict(d->LookUp("Parent"))) {
        bool has = false;
        const std::string part = PartialName(d, has);
        if (has) name = name.empty() ? part : part + "." + name;
        TvnPDBaseObject* ft = d->LookUp("FT");
        if (!kindKnown && ft && ft->IsName()) {
          isSig = ft->IsName("Sig");
          kindKnown = true;
        }
      }
      // Fields found through pages are never flagged as top level.
      if (isSig && !name.empty()) walk.Out.push_back({name, field, false});
    }
  }
  return std::move(walk.Out);
}

std::string DateDisplayText(double ADateTime) {
  const vnMethods::TvnDate d = vnMethods::DateFromDays(ADateTime);
  // 0 means no date and gives empty text, as does a value whose year converts to 0. Otherwise the
  // text is year.month.day hours:minutes:seconds, zero-padded.
  if (ADateTime == 0 || d.Year == 0) return {};
  char text[64];
  std::snprintf(text, sizeof text, "%04u.%02u.%02u %02u:%02u:%02u", unsigned(d.Year), unsigned(d.Month),
                unsigned(d.Day), unsigned(d.Hour), unsigned(d.Minute), unsigned(d.Second));
  return text;
}

std::vector<std::string> MakeLabelLines(const TvnPDSignature& ASignature, const std::string& ASignerName) {
  const TvnSigDisplayOptions o = ASignature.SigDispOptions;
  const bool labels = HasOption(o, sdoLabels);
  std::vector<std::string> lines;
  // Lines come in the fixed order name, reason, location, date, and sdoLogo adds none. With
  // sdoLabels set each line gets its label prefix, and an empty value still gives a line.
  if (HasOption(o, sdoName)) lines.push_back((labels ? "Digitally signed by: " : "") + ASignerName);
  if (HasOption(o, sdoReason)) lines.push_back((labels ? "Reason: " : "") + ASignature.Reason);
  if (HasOption(o, sdoLocation)) lines.push_back((labels ? "Location: " : "") + ASignature.Location);
  if (HasOption(o, sdoDate)) lines.push_back((labels ? "Date: " : "") + DateDisplayText(ASignature.DateTime));
  return lines;
}

bool WrapLines(const std::vector<std::string>& ALines, const vnFont::TvnFont& AFont, int32_t AMaxWidth,
               std::vector<std::string>& AOutput) {
  bool result = true;
  for (const std::string& line : ALines) {
    // The measured width is scaled by 0.75 and rounded before the comparison. A line that fits is
    // kept as it is, and any line that does not makes the result false.
    const int32_t width = RoundEven(GetFontTextExtent(line, AFont).Width * 0.75);
    if (width <= AMaxWidth) {
      AOutput.push_back(line);
      continue;
    }
    result = false;
    const std::string trimmed = Trim(line);
    // A line that is too wide is split once, at its last space: "Reason: my test" gives "Reason:
    // my" and "test", and the first part may still be too wide. With no space, an empty line goes
    // before the whole trimmed text.
    const size_t cut = trimmed.find_last_of(' ');
    if (cut == std::string::npos) {
      AOutput.push_back(std::string());
      AOutput.push_back(trimmed);
    } else {
      AOutput.push_back(Trim(trimmed.substr(0, cut)));
      AOutput.push_back(trimmed.substr(cut + 1));
    }
  }
  return result;
}

bool FitLinesHeight(const std::vector<std::string>& ALines, vnFont::TvnFont& AFont, int32_t AMaxHeight,
                    int32_t ALineGap) {
  // Sums the heights of all lines plus ALineGap between each pair: three lines of height 12 with
  // gap 10 give 56. Over AMaxHeight the font shrinks by 2, and false asks the caller for another
  // round.
  int64_t sum = 0;
  for (const std::string& line : ALines) sum += GetFontTextExtent(line, AFont).Height;
  if (!ALines.empty()) sum += int64_t{ALineGap} * static_cast<int64_t>(ALines.size() - 1);
  if (sum > AMaxHeight) {
    AFont.SetSize(AFont.GetSize() - 2);
    return false;
  }
  return true;
}

std::string MakeAppearanceContent(double AWidth, double AHeight, const std::string& AFontResource,
                                  const std::vector<std::string>& ALines, vnFont::TvnFont& AFont,
                                  const TAppearanceColors& AColors) {
  // The content saves and restores the graphics state around itself.
  std::string out = "q " + ColorText(AColors.Background) + " rg 0 0 " + vnMethods::FormatNumber(AWidth) + " " +
                    vnMethods::FormatNumber(AHeight) + " re f " + ColorText(AColors.Border) + " RG ";
  // The text area is the rounded absolute size less 4 in each direction.
  const int32_t wi = RoundEven(std::fabs(AWidth)), hi = RoundEven(std::fabs(AHeight));
  std::vector<std::string> output;
  // Each round wraps again at the current size. The loop ends when every line fits its width, when
  // the unwrapped lines fit the height, or once the size is 3 or less. Each failed round shrinks
  // the font by 2, so the loop reaches that limit.
  for (;;) {
    output.clear();
    bool ok = WrapLines(ALines, AFont, wi - 4, output);
    if (!ok) ok = FitLinesHeight(ALines, AFont, hi - 4, AFont.GetSize());
    if (ok || AFont.GetSize() <= 3) break;
  }
  // The font size written into the content: size 10 gives 8 (7.5 rounds to even) and size 9 gives
  // 7.
  const std::string s = std::to_string(RoundEven(AFont.GetSize() * 0.75));
  // clNone draws black. The colour's low byte is passed first, the next byte second and the third
  // byte last.
  const vnFont::TColor c = AFont.GetColor() == vnFont::clNone ? 0 : AFont.GetColor();
  // Tm places the origin 2 below the top. TD then moves down one size before the first line and
  // sets that size as the leading that T* uses.
  out += " BT /" + AFontResource + " " + s + " Tf " +
         vnMethods::RGBToPDFColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF) + " rg " + " 1 0 0 1 0 " +
         vnMethods::FormatNumber(hi - 2) + " Tm 0 -" + s + " TD ";
  size_t last = output.size();
  while (last > 0 && output[last - 1].empty()) --last;
  for (size_t i = 0; i < last; ++i) {
    if (output[i].empty()) continue;
    // Escaped, so that parentheses and backslashes stay text.
    out += TvnPDString::EscapeLiteral(output[i]) + " Tj ";
    if (i + 1 < last) out += "T* ";
  }
  return out + "ET Q";
}

uint32_t MakeSignaturePlaceholder(TvnPDBaseDoc& ABase, const TvnPDSignature& ASignature) {
  // The placeholder is an indirect dictionary with one entry under the writer's placeholder key, a
  // name of TvnPDWriter::kPlaceholderSpaces spaces. Its returned object number is what "V" points
  // to.
  auto placeholder = std::make_unique<TvnPDDictionary>(ABase.NewObjectNumber(), 0, &ABase);
  auto spaces = std::make_unique<TvnPDName>("");
  spaces->SetName(std::string(TvnPDWriter::kPlaceholderSpaces, ' '));
  placeholder->Add(TvnPDWriter::kPlaceholderKey, std::move(spaces));
  placeholder->SetIsChanged(true);
  const uint32_t number = placeholder->GetObjNumber();
  ABase.AddToCollection(std::move(placeholder));

  // The document keeps a single signing record, and each call overwrites it with this signature's
  // values.
  TvnSignature& record = ABase.GetSignature();
  record.Author = ASignature.Author;
  record.ContactInfo = ASignature.ContactInfo;
  record.Location = ASignature.Location;
  record.Reason = ASignature.Reason;
  record.Filter = ASignature.Handler;
  record.PFXFileName = ASignature.PFXFileName;
  // The old password is zeroed before it is replaced.
  SecureWipe(record.PFXPassWord);
  record.PFXPassWord = ASignature.PFXPassword;
  record.Subfilter = SubfilterText(ASignature.SubFilter);
  record.DateTime = ASignature.DateTime;
  record.Visible = ASignature.Visible;
  return number;
}

void FillField(TvnPDBaseDoc& ABase, TvnPDDictionary& AField, TvnPDSignature& ASignature, const TFieldLook& ALook) {
  TvnPDBaseDoc* base = &ABase;
  // A direct field dictionary is refused before anything else.
  if (AField.IsDirect()) throw PDBaseExceptions::ExInvalidObject("Invalid Object");
  if (ASignature.SubFilter == sfX509RsaSha1)
    throw PDBaseExceptions::ExInvalidObject("adbe.x509.rsa_sha1 signatures are not made");
  // The certificate is opened first, so that neither the document nor the
  // save can fail on it later.
  TvnPKCS7 pkcs7;
  // The certificate and its key are opened before any change, so a bad file or password throws
  // with the document untouched. Only the signer's name is kept, and the certificate is released
  // at once.
  TvnCertificatePtr cert = pkcs7.GetPFXCertWithPvtKey(ASignature.PFXFileName, ASignature.PFXPassword);
  if (!cert) throw PDBaseExceptions::ExInvalidObject("The certificate file holds no certificate with its private key");
  const std::string signerName = pkcs7.GetCertificateName(*cert);
  cert.reset();

  // The field's rectangle decides whether the signature shows.
  double r[4] = {0, 0, 0, 0};
  TvnPDArray* rect = AsArray(AField.LookUp("Rect"));
  const bool hasRect = rect && rect->GetLength() >= 4;
  // Integer and real entries are read; any other entry counts as 0.
  for (size_t i = 0; hasRect && i < 4; ++i) {
    TvnPDBaseObject* n = rect->Get(i);
    r[i] = n && n->IsInteger() ? static_cast<double>(static_cast<TvnPDInteger*>(n)->GetValue())
           : n && n->IsReal()  ? static_cast<TvnPDReal*>(n)->GetValue()
                               : 0;
  }
  // Without a usable Rect (missing, or fewer than four entries), Visible keeps the value it came
  // with and no appearance is made. Example: Rect 10 10 10 50 has zero width, so the signature is
  // hidden.
  if (hasRect) ASignature.Visible = r[0] != r[2] && r[1] != r[3];
  if (hasRect && ASignature.Visible) {
    const double w = std::fabs(r[2] - r[0]), h = std::fabs(r[3] - r[1]);
    vnFont::TvnFont font = ALook.Font;
    // An empty font name falls back to Arial.
    if (font.GetName().empty()) font.SetName("Arial");
    TvnPD8bitFont pdFont(base, nullptr, font);
    pdFont.SetTag("F1");
    pdFont.CreateFontDict();
    TvnPDBaseObject* fontDict = pdFont.BaseObject();
    // The font dictionary must be an indirect object, because the resources refer to it by object
    // number.
    if (!fontDict || fontDict->IsDirect()) throw PDBaseExceptions::ExInvalidObject("The font could not be made");
    const std::string signer = vnMethods::WideToAnsi(vnCertNames::Utf8ToWide(signerName));
    const std::string content =
        MakeAppearanceContent(w, h, "F1", MakeLabelLines(ASignature, signer), font, ALook.Colors);
    // A turned field swaps the extents of its form and turns its matrix.
    const bool turned = ALook.Orientation == 90 || ALook.Orientation == 270;
    // Example: w 100, h 50 and orientation 90 give BBox 0 0 50 100 and Matrix 0 1 -1 0 100 0.
    // Orientation 0, or any value other than 90, 180 or 270, keeps the identity matrix.
    const double bw = turned ? h : w, bh = turned ? w : h;
    std::vector<double> matrix = {1, 0, 0, 1, 0, 0};
    if (ALook.Orientation == 90) matrix = {0, 1, -1, 0, bh, 0};
    if (ALook.Orientation == 180) matrix = {-1, 0, 0, -1, bw, bh};
    if (ALook.Orientation == 270) matrix = {0, -1, 1, 0, 0, bw};
    auto dict = std::make_unique<TvnPDDictionary>(base);
    dict->Add("Type", std::make_unique<TvnPDName>("XObject"));
    dict->Add("Subtype", std::make_unique<TvnPDName>("Form"));
    dict->Add("BBox", NumberArray(base, {0, 0, bw, bh}));
    dict->Add("Matrix", NumberArray(base, matrix));
    auto resources = std::make_unique<TvnPDDictionary>(base);
    auto procSet = std::make_unique<TvnPDArray>(base);
    procSet->Add(std::make_unique<TvnPDName>("PDF"));
    procSet->Add(std::make_unique<TvnPDName>("Text"));
    resources->Add("ProcSet", std::move(procSet));
    auto fonts = std::make_unique<TvnPDDictionary>(base);
    fonts->Add("F1", std::make_unique<TvnPDIndirectRef>(fontDict->GetObjNumber(), fontDict->GetGenNumber()));
    resources->Add("Font", std::move(fonts));
    dict->Add("Resources", std::move(resources));
    TvnPDStream* stream = NewStreamObject(base, std::move(dict), content);
    auto ap = std::make_unique<TvnPDDictionary>(base);
    ap->Add("N", std::make_unique<TvnPDIndirectRef>(stream->GetObjNumber(), 0));
    // Any existing appearance dictionary is replaced by one that holds only the normal appearance.
    AField.Remove("AP");
    AField.Add("AP", std::move(ap));
  }

  // The placeholder and the record are written whether or not the field shows.
  const uint32_t vNumber = MakeSignaturePlaceholder(ABase, ASignature);
  AField.Remove("V");
  AField.Add("V", std::make_unique<TvnPDIndirectRef>(vNumber, 0));
  AField.SetIsChanged(true);
  TvnPDDictionary* form = AcroForm(ABase);
  if (form) {
    form->Remove("SigFlags");
    // 3 sets the SignaturesExist and AppendOnly flags of the PDF standard. A document without
    // "AcroForm" gets no flags here.
    form->Add("SigFlags", std::make_unique<TvnPDInteger>(3));
    form->SetIsChanged(true);
  }
  base->SetSignDoc(true);
}

void PrepareSigning(TvnPDDocument& ADoc, TvnPDPage& APage, const TSignRequest& ARequest) {
  TvnPDBaseDoc* base = ADoc.GetBaseDoc();
  if (!base) throw PDBaseExceptions::ExInvalidObject("No document is loaded");
  // The same refusal as in FillField, made before the certificate is opened.
  if (ARequest.SubFilter == sfX509RsaSha1)
    throw PDBaseExceptions::ExInvalidObject("adbe.x509.rsa_sha1 signatures are not made");
  TvnPDDictionary* pageDict = APage.GetDict();
  // The page must be indirect, since a new widget refers to it by object number.
  if (!pageDict || pageDict->IsDirect()) throw PDBaseExceptions::ExInvalidObject("Bad Page object");

  // A local signature object: the values FillField needs are copied in, and it ends with this
  // call.
  TvnPDSignature signature;
  signature.PFXFileName = ARequest.PFXFileName;
  signature.PFXPassword = ARequest.PFXPassword;
  signature.Reason = ARequest.Reason;
  signature.Location = ARequest.Location;
  signature.ContactInfo = ARequest.ContactInfo;
  signature.DateTime = ARequest.DateTime;
  signature.SubFilter = ARequest.SubFilter;
  signature.SigDispOptions = ARequest.DisplayOptions;
  // Everything that can fail is checked before the document changes: the
  // certificate first.
  {
    TvnPKCS7 pkcs7;
    if (!pkcs7.GetPFXCertWithPvtKey(ARequest.PFXFileName, ARequest.PFXPassword))
      throw PDBaseExceptions::ExInvalidObject("The certificate file holds no certificate with its private key");
  }

  // isSigned records earlier signatures only: it is set by any found field whose read signature
  // has contents.
  const std::vector<TSignatureFieldRef> fields = Find(*base, &ADoc);
  bool isSigned = false;
  std::set<std::string> names;
  for (const TSignatureFieldRef& f : fields) {
    names.insert(f.FullName);
    std::unique_ptr<TvnPDSignature> sig = TvnPDSignature::ReadFromField(base, nullptr, f.Dict);
    if (sig && !sig->Contents.empty()) isSigned = true;
  }
  TvnPDDictionary* field = nullptr;
  // A named field must be among the found fields and carry no "V" dictionary. With several fields
  // of that name, any signed one throws; otherwise the last is used.
  if (!ARequest.FieldName.empty()) {
    for (const TSignatureFieldRef& f : fields)
      if (f.FullName == ARequest.FieldName) {
        if (AsDict(f.Dict->LookUp("V"))) throw PDBaseExceptions::ExInvalidObject("The field is signed already");
        field = f.Dict;
      }
    if (!field) throw PDBaseExceptions::ExInvalidObject("No signature field " + ARequest.FieldName);
    if (field->IsDirect()) throw PDBaseExceptions::ExInvalidObject("Invalid Object");
  }

  TvnPDDictionary* root = base->GetDocRoot();
  // A missing "AcroForm" is created as an empty dictionary in the catalog.
  if (!AcroForm(*base)) {
    root->Add("AcroForm", std::make_unique<TvnPDDictionary>(base));
    root->SetIsChanged(true);
  }
  TvnPDDictionary* form = AcroForm(*base);
  if (!field) {
    std::string name;
    // Takes the first free name: with "Signature1" taken, the new field is "Signature2".
    for (int n = 1; name.empty() || names.count(name); ++n) name = "Signature" + std::to_string(n);
    auto f = std::make_unique<TvnPDDictionary>(base->NewObjectNumber(), 0, base);
    f->Add("FT", std::make_unique<TvnPDName>("Sig"));
    f->Add("T", std::make_unique<TvnPDString>(name, false));
    f->Add("Type", std::make_unique<TvnPDName>("Annot"));
    f->Add("Subtype", std::make_unique<TvnPDName>("Widget"));
    // 132 sets the Print and Locked annotation flags of the PDF standard. The one dictionary is
    // both field and widget, and "P" names the page.
    f->Add("F", std::make_unique<TvnPDInteger>(132));
    f->Add("P", std::make_unique<TvnPDIndirectRef>(pageDict->GetObjNumber(), pageDict->GetGenNumber()));
    f->SetIsChanged(true);
    field = f.get();
    const uint32_t number = f->GetObjNumber();
    base->AddToCollection(std::move(f));
    // The new field is listed in the form's "Fields" and in the page's "Annots", each made when
    // missing.
    ArrayEntry(base, form, "Fields")->Add(std::make_unique<TvnPDIndirectRef>(number, 0));
    ArrayEntry(base, pageDict, "Annots")->Add(std::make_unique<TvnPDIndirectRef>(number, 0));
  }
  // The request's rectangle replaces the field's own only when the request has one or the field
  // has none.
  if (ARequest.HasRect || !field->LookUp("Rect")) {
    const double* r = ARequest.Rect;
    field->Remove("Rect");
    field->Add("Rect", NumberArray(base, {r[0], r[1], r[2], r[3]}));
  }
  FillField(*base, *field, signature, TFieldLook());
  // Set after FillField and from the earlier signatures only, so if FillField throws it stays as
  // it was.
  base->SetIsSigned(isSigned);
}

}  // namespace vnSignatureFields
