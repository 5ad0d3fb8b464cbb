#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pdf/annotations/vn_pd_signature.h"
#include "pdf/fonts/vn_glyph_names.h"

class TvnPDBaseDoc;
class TvnPDDictionary;
class TvnPDDocument;
class TvnPDPage;

// Signature fields: finding them in a form, preparing a document for
// signing (the placeholder signature dictionary the writer fills at save
// time) and the visible appearance of a signature.
namespace vnSignatureFields {

// A signature field of the form: its fully qualified name and dictionary.
struct TSignatureFieldRef {
  std::string FullName;    // UTF-8
  TvnPDDictionary* Dict;   // lent by the document
  bool TopLevel;           // listed in the AcroForm "Fields" array itself
};

// Every terminal field whose own or inherited "FT" is "Sig", reached from
// the AcroForm "Fields" through "Kids" (depth and cycles bounded), in
// order. Widget kids without "T" belong to their parent. With APages, the
// signature widgets of the pages' "Annots" that the form does not list
// follow (their names from their "Parent" chain), as viewers show them.
std::vector<TSignatureFieldRef> Find(TvnPDBaseDoc& ADoc, TvnPDDocument* APages = nullptr);

// "2019.03.15 12:30:45" of a date-time (days since 1899-12-30); empty for 0.
std::string DateDisplayText(double ADateTime);

// The text lines of a visible signature, by the display options: name,
// reason, location, date, each with its label when sdoLabels is set.
// ASignerName is the certificate's display name (used with sdoName).
std::vector<std::string> MakeLabelLines(const TvnPDSignature& ASignature, const std::string& ASignerName);
// Copies the lines into AOutput; a line wider than AMaxWidth points (its
// screen width × 0.75, rounded) is split before its last word. False when
// any line was split.
bool WrapLines(const std::vector<std::string>& ALines, const vnFont::TvnFont& AFont, int32_t AMaxWidth,
               std::vector<std::string>& AOutput);
// True when the lines' screen heights plus the gaps fit AMaxHeight;
// otherwise lowers the font size by 2 and answers false.
bool FitLinesHeight(const std::vector<std::string>& ALines, vnFont::TvnFont& AFont, int32_t AMaxHeight,
                    int32_t ALineGap);

// The colours of an appearance, components 0..1.
struct TAppearanceColors {
  double Background[3] = {1, 1, 1};
  double Border[3] = {0, 0, 0};
};
// The content stream of a visible signature of AWidth × AHeight points:
// the background, the border colour, the lines in the font named
// AFontResource (fitted to the box; AFont's size is lowered as needed).
// Texts are written as escaped literal strings.
std::string MakeAppearanceContent(double AWidth, double AHeight, const std::string& AFontResource,
                                  const std::vector<std::string>& ALines, vnFont::TvnFont& AFont,
                                  const TAppearanceColors& AColors);

// How a signature field looks: the font of its text, its colours and its
// orientation (0, 90, 180 or 270 degrees).
struct TFieldLook {
  vnFont::TvnFont Font{"Arial", 10, 0, 0};
  TAppearanceColors Colors;
  int Orientation = 0;
};

// A new numbered placeholder signature dictionary (its only entry the key
// "Tessarin" with a name of 15,500 blanks, which the writer overwrites
// with the signature when it saves), registered with the document; the
// document's signing record takes the signature's values. Answers the
// dictionary's object number (generation 0).
uint32_t MakeSignaturePlaceholder(TvnPDBaseDoc& ABase, const TvnPDSignature& ASignature);

// The field's half of signing: opens the certificate (raising
// ExInvalidPassword "Invalid password!" for a file that does not open
// with the password), then, when the field's "Rect" covers an area, sets
// the signature Visible and gives the field a new normal appearance
// ("AP"), puts a new placeholder signature dictionary under "V", copies the
// signature's values into the document's signing record and sets SignDoc.
// A field without "Rect" gets no appearance and keeps Visible as it is.
// Refuses "adbe.x509.rsa_sha1". Nothing changes when it raises.
void FillField(TvnPDBaseDoc& ABase, TvnPDDictionary& AField, TvnPDSignature& ASignature, const TFieldLook& ALook);

// What a signer asks for.
struct TSignRequest {
  std::string FieldName;  // an existing signature field (its full name); empty for a new one
  std::string PFXFileName, PFXPassword, Reason, Location, ContactInfo;
  double DateTime = 0;
  TvnSigSubfilter SubFilter = sfPkcs7Sha1;
  bool HasRect = false;
  double Rect[4] = {0, 0, 0, 0};  // x0 y0 x1 y1
  TvnSigDisplayOptions DisplayOptions = kAllSigDisplayOptions;
  ~TSignRequest();
};

// Prepares ADoc for signing: the signature field (the named one, else a
// new one on APage listed in the form), its placeholder value, a visible
// appearance when the rectangle covers an area, the document's signing
// record and SignDoc. Raises ExInvalidPassword "Invalid password!" when the
// certificate file does not open, PDDocExceptions errors for a named field
// that is missing or signed already, and refuses
// "adbe.x509.rsa_sha1"; the document is then unchanged.
void PrepareSigning(TvnPDDocument& ADoc, TvnPDPage& APage, const TSignRequest& ARequest);

}  // namespace vnSignatureFields
