#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "pdf/component/vn_cst_pdf_doc.h"
#include "pdf/component/vn_ex_pdf_fields.h"
#include "pdf/component/vn_pdf_annotation.h"
#include "pdf/component/vn_pdf_file_attachment.h"
#include "pdf/component/vn_pdf_font_object.h"
#include "pdf/component/vn_pdf_level_action.h"
#include "pdf/fonts/vn_glyph_names.h"

class TvnGlyphResolver;
class TvnPDExportDevice;
class TvnStream;
class TvnWideStringList;
struct TvnPDEmbeddedFile;

// ---- Signing: display options (vn_ex_pdf_sign.cpp) ----
namespace vnExPDFDoc {

// What a visible signature shows.
enum TvnDisplayTextOption : uint8_t { dtoReason, dtoName, dtoDate, dtoLabels, dtoLocation };
// A set of TvnDisplayTextOption: bit n stands for ordinal n.
using TvnDisplayTextOptions = uint8_t;
constexpr TvnDisplayTextOptions DisplayOption(TvnDisplayTextOption AOption) {
  return static_cast<TvnDisplayTextOptions>(1u << AOption);
}
// The document model's display options (a TvnSigDisplayOptions set) for a
// set: each option to the model's option of the same name (labels are
// ordinal 4 there, location 5); the model's logo option is never set.
uint8_t ToSigDisplayOptions(TvnDisplayTextOptions AOptions);
// A colour (red in the low byte) as the model's DeviceRGB colour value,
// each component divided by 255; system colours are not resolved.
TvnPDColorValue ToSigBackground(vnFont::TColor AColor);

}  // namespace vnExPDFDoc
// ---- end ----

// The component with text output, form fields, annotations and attachments.
class TvnExPDFDocument : public TvnCustomPDFDocument {
 public:
  TvnExPDFDocument() = default;
  ~TvnExPDFDocument() override;

  // ---- Fonts, annotations, attachments, actions, blank pages (vn_ex_pdf_doc.cpp) ----
  // (sender, the attachment's file name, out: the name to write it under;
  // left empty, the file name is used)
  using TvnChangeAttachmentNameEvent =
      std::function<void(TvnCustomPDFDocument*, const std::u16string&, std::u16string&)>;

  // Descriptions of the document's fonts, made by the first call of either
  // form and then answered by both (the page number is not consulted
  // again) until the document is reset or another one is loaded. Null
  // without a document model. The component owns the list.
  TvnPDFFontList* GetFontList();
  TvnPDFFontList* GetFontList(int32_t APageNo);
  void EmbedUsedTrueTypeFonts();
  // Embeds the whole font program of that font and style set.
  void EmbedUsedTrueTypeFonts(const std::string& AFontName, uint8_t AFontStyles);

  // Descriptions of page PageNum's annotations (form-field widgets left
  // out; kinds without a description class of their own as a plain
  // TvnPDFAnnotation). The caller owns the list; null without a document.
  std::unique_ptr<TvnAnnotationList> GetAnnotations(int32_t PageNum);
  // Sets the description's MeasurementUnit to the component's (which turns
  // its coordinates into points), then adds its annotation to the page; a
  // link's go-to action is readied first. A plain TvnPDFAnnotation adds
  // nothing. Raises EInvalidPageError for a page outside the document.
  void InsertAnnotation(TvnPDFAnnotation* Annot, int32_t PageNumber);
  void InsertFileAttachment(TvnPDFFileAttachment* AFile, int32_t PageNumber) { InsertAnnotation(AFile, PageNumber); }
  // Takes an annotation off a page: by its index in the page's annotation
  // list, or the one a description refers to. Nothing without a document.
  void RemoveAnnotation(int32_t PageIndex, int32_t AnnotIndex);
  void RemoveAnnotation(int32_t PageIndex, TvnPDFAnnotation* AnnotObject);

  // Writes the embedded files, then every page's file attachments (pages
  // in order, index from 0), into the folder APathName. An attachment is
  // written under the name OnAttachmentNameChange gives, else its file
  // name; only the last part of the name counts ("/", "\" and "#5C"
  // separate parts), and "", "." and ".." become "attachment". A file is
  // never written over nor outside the folder: on a clash the name takes
  // "_Copy" + counter before its extension, the counter (from 1, shared by
  // the whole call) stepped until the name is free. A file that cannot be
  // created raises PDDocExceptions::ExFileCreateError; files already
  // written stay.
  void SaveFileAttachmentTo(const std::filesystem::path& APathName);
  // The same files' bytes one after the other appended to AStream; the
  // handler is still asked for each attachment, its name is not used.
  void SaveFileAttachmentTo(TvnStream* AStream);
  // The document's embedded files (names in UTF-8); empty without a document.
  std::vector<TvnPDEmbeddedFile> GetEmbeddedFileNames();

  // The open action and/or the additional action of the document trigger
  // the description names; go-to actions are readied first. Actions stay
  // the caller's (the document keeps copies).
  void AddDocumentLevelAction(TvnPDFDocumentLevelAction* AAction);
  // The description's additional action for its page trigger; nothing when
  // it has none.
  void AddPageLevelAction(TvnPDFPageLevelAction* AAction, int32_t APageNo);
  // The before-open trigger removes nothing (the open action stays).
  void RemoveExistingDocActions(vnExPDFDoc::TvnDocActionTriggers ATriggerType);
  void RemoveExistingPageActions(int32_t APageNo, vnExPDFDoc::TvnPageActionTriggers ATriggerType);

  // A new empty page of PageWidth x PageHeight (MeasurementUnit) after page
  // APageNumber (0: first). A component without a document starts from an
  // empty one.
  void InsertBlankPageAt(int32_t APageNumber, double PageWidth, double PageHeight);
  // Page AStitchFromPageNo drawn over page AStitchToPageNo, or beside it
  // (the target widened). Nothing without a document.
  void Stitch(int32_t AStitchToPageNo, int32_t AStitchFromPageNo);
  void StitchSideBySide(int32_t AStitchToPageNo, int32_t AStitchFromPageNo);

  TvnChangeAttachmentNameEvent OnAttachmentNameChange;

  // ---- Custom XMP metadata (vn_ex_pdf_xmp.cpp) ----
  // Adds CustomDocInfo's Name holding its Value to the XMP packet in its
  // schema's prefix: as an element before the first element of that prefix,
  // else as an attribute beside the first attribute of that prefix (an
  // attribute of that name already there takes the value), else in a new
  // rdf:Description right after the rdf:RDF start tag. A document without
  // metadata starts from a small default packet. The value is escaped; the
  // name must be an XML name without a colon; the packet is edited as
  // UTF-8 and its "bytes" count corrected. Raises EPDFException for a bad
  // name or a packet without an rdf:RDF element (nothing is stored then).
  // Nothing without a document.
  void AddCustomPDFInfo(const TvnCustomPDFInfo& CustomDocInfo);
  // Stores AXMLMetaData (UTF-8) as the document's metadata as it is.
  // Nothing without a document.
  void SetXMLMetadata(const std::string& AXMLMetaData);
  // The packet text AddCustomPDFInfo makes from APacket ("" for none).
  static std::string AddXMPProperty(const std::string& APacket, const TvnCustomPDFInfo& AInfo);
  // ---- end ----

  // ---- Form-field access (vn_ex_pdf_fields.cpp) and flattening (vn_ex_pdf_flatten.cpp) ----
  // Fields are numbered from 1 in page order and, within a page, in the
  // page's field order. Every result is new and the caller's; it refers to
  // the document's field and must not outlive the document or the field.
  // By number: none without a document or when no field has the number.
  std::unique_ptr<TvnFormField> GetFormField(int32_t FieldNo);
  // The first field whose name matches, letter case ignored; raises
  // EFieldNotFound when none does (none without a document).
  std::unique_ptr<TvnFormField> GetFormField(const std::string& FieldName);
  // A description of the field's kind.
  std::unique_ptr<TvnPDFFormField> GetPDFFormField(int32_t FieldNo);
  // Matches the name or, failing that, the fully qualified name.
  std::unique_ptr<TvnPDFFormField> GetPDFFormField(const std::string& FieldName);
  // Every match in field-number order; EFieldNotFound when none.
  std::unique_ptr<std::vector<std::unique_ptr<TvnPDFFormField>>> GetPDFFormFieldsByName(const std::string& FieldName);
  // Adds the described new field to page APageNumber: the description's
  // unit is set to points first (which converts its rectangle and border
  // width from pixels). The description keeps its model field.
  void AddFormField(TvnPDFFormField* AFormField, int32_t APageNumber);
  // Writes the form data as an FDF file at AFileName; nothing without a
  // document. Whether the file could be written is not reported.
  void ExportFDFDataTo(const std::filesystem::path& AFileName);
  // Draws the field's value onto its page and removes the field. A number
  // that names no field raises EFieldNotFound; a value the page's 8-bit
  // font cannot show raises EAcroFormError and keeps the field.
  void FlattenFormFields(int32_t FieldNo);
  void FlattenFormFields(const std::string& FieldName);
  // Every field of every page of the range, each page's last field first.
  void FlattenFormFieldsOnPage(const std::string& APageRange);

  // ---- Tagged text output (vn_ex_pdf_textout.cpp) ----
  // Writes HTMLStr, text with the tags B, I, U, S and FONT (SIZE, COLOR,
  // FACE, CHARSET), on every page of PageRange: each stretch in one font
  // becomes one overlay text watermark, laid out left to right from XPos,
  // YPos (MeasurementUnit, from the page's top-left corner) with no line
  // breaking. Unknown tags are text. Starts in Arial 12 pt black. Raises
  // EInvalidPageError for a bad range and EConvertError for a SIZE that is
  // no integer; runs placed before stay. MeasurementUnit is as before on
  // every exit.
  virtual void TextOut(const std::u16string& HTMLStr, const std::string& PageRange, double XPos, double YPos);
  // The same on every page.
  virtual void TextOut(const std::u16string& HTMLStr, double XPos, double YPos);
  // ---- end ----

  // ---- Signing (vn_ex_pdf_sign.cpp) ----
  // Adds a new signature field named AFieldName ("Signature" when empty)
  // to page APageNumber, signed with the certificate of the PFX file when
  // the document is saved. AFieldBounds (MeasurementUnit, from the page's
  // top-left corner) all 0 make the signature invisible; otherwise it
  // shows the display options' lines in AFont (Arial when none) over
  // ABackgroundColor. Without ATimeStamp (or with 0) the signature has no
  // date. The file name and password are handed on, not kept. Nothing
  // happens without a document; a page outside the document raises
  // EInvalidPageError, a wrong password ExInvalidPassword "Invalid
  // password!", a file without a certificate that has its private key
  // ExInvalidObject: the document is then unchanged.
  void AddSignature(const std::string& APFXFileName, const std::string& APFXPassword, const std::string& AReason,
                    const std::string& ALocation, const std::string& AContactInfo, int32_t APageNumber,
                    const std::string& AFieldName);
  void AddSignature(const std::string& APFXFileName, const std::string& APFXPassword, const std::string& AReason,
                    const std::string& ALocation, const std::string& AContactInfo, int32_t APageNumber,
                    const std::string& AFieldName, const vnPDFUtils::TvnRect& AFieldBounds,
                    vnExPDFDoc::TvnDisplayTextOptions ADisplayTextOptions, vnFont::TColor ABackgroundColor,
                    const vnFont::TvnFont* AFont);
  void AddSignature(const std::string& APFXFileName, const std::string& APFXPassword, double ATimeStamp,
                    const std::string& AReason, const std::string& ALocation, const std::string& AContactInfo,
                    int32_t APageNumber, const std::string& AFieldName);
  void AddSignature(const std::string& APFXFileName, const std::string& APFXPassword, double ATimeStamp,
                    const std::string& AReason, const std::string& ALocation, const std::string& AContactInfo,
                    int32_t APageNumber, const std::string& AFieldName, const vnPDFUtils::TvnRect& AFieldBounds,
                    vnExPDFDoc::TvnDisplayTextOptions ADisplayTextOptions, vnFont::TColor ABackgroundColor,
                    const vnFont::TvnFont* AFont);
  // True when a signature field of the document has a signature with
  // contents; false without a document.
  bool IsDocumentSigned();
  // ---- end ----

  // --- text extraction and saving as text -----------------------------------
  // Pages are read as the text export device reads them: 72 dpi, the media
  // box, no annotations. WysiwygSpacing: the device's formatting mode
  // (table columns kept apart by runs of spaces or a tab, only texts
  // returned); else its plain lines, each with its TvnLine. Every list
  // returned is new and the caller's.

  // The lines of page PageNo; null without a document. Raises
  // EInvalidPageError for a page outside 1..PageCount.
  std::unique_ptr<TvnWideStringList> ExtractTextFromPage(int32_t PageNo, bool WysiwygSpacing);
  // The lines of every page the range text names, in its order (a page
  // named twice is read twice); with PageBreak a line holding one form feed
  // follows each page's lines, the last page's too. Raises
  // EInvalidPageError for a rejected range before reading any page (without
  // a document every range that names a page is rejected).
  std::unique_ptr<TvnWideStringList> ExtractText(const std::string& FromPages, bool WysiwygSpacing, bool PageBreak);
  // The range FromPage "-" ToPage; null without a document.
  std::unique_ptr<TvnWideStringList> ExtractText(int32_t FromPage, int32_t ToPage, bool WysiwygSpacing,
                                                 bool PageBreak);
  // ExtractText(APageRange, true, PageBreak).
  std::unique_ptr<TvnWideStringList> ExtractText(const std::string& APageRange, bool PageBreak);
  // Writes the formatted text of the range's pages into FileName: each line
  // followed by CR LF, UTF-16LE, no byte-order mark; with PageBreak a line
  // "Page " + n before each page; ATrimSpaces drops the space characters.
  // The file is written once, as every file is (WriteFileReplacing), when
  // the pages are read, or when a page's reading raises with the pages
  // read before it; a range naming no page writes no file. Raises
  // EInvalidPageError for a rejected range before any file is written,
  // PDBaseExceptions::ExFileCreateError with the reason when the file
  // cannot be written.
  void SaveAsText(const std::filesystem::path& FileName, const std::string& APageRange, bool PageBreak,
                  bool ATrimSpaces);
  // Installed font names by their form without blanks ("TimesNewRoman" ->
  // "Times New Roman"): fontconfig's families and the Windows core names
  // its aliases stand for. Made once, on the first page read.
  const std::map<std::string, std::string>& FontNameMap();
  // The pages the text reads (the extractions, the searches,
  // SearchAndReplace, GetText, SaveAsText) and the page-element
  // enumeration met drawing errors on since the last
  // ClearPageReadErrors, each with its first error: a page whose content
  // cannot be read gives no text and no hits, and the caller can tell why.
  const std::map<int32_t, std::string>& PageReadErrors() const { return FPageReadErrors; }
  void ClearPageReadErrors() { FPageReadErrors.clear(); }

 protected:
  // Notes the first drawing error ADevice met on page APage, if any.
  void NotePageReadErrors(int32_t APage, const TvnPDExportDevice& ADevice);

 private:
  // ---- Fonts, annotations, attachments, actions, blank pages ----
  // The font list goes with the document model it was made from.
  void DropFontList();
  std::unique_ptr<TvnPDFFontList> FFontList;
  std::vector<std::unique_ptr<TvnPDFFontObject>> FFontObjects;
  std::weak_ptr<const void> FFontListAlive;
  // The list GetAnnotations returned last (the caller's: never read here).
  TvnAnnotationList* FAnnotList = nullptr;
  // ---- end ----

 private:
  void FlattenFormField(TvnFormField& AField);
  void FlattenPageFormFields(int32_t APageNo);
  // Draws every field of the pages (each page once), then removes them.
  void FlattenPages(const TvnPageNumbers& APages);
  // Takes out of the form every field not yet removed (those no page lists).
  void RemoveUnlistedFields();
  // Raises EAcroFormError when the field's value cannot be drawn.
  void CheckFlattenable(TvnFormField& AField);
  // Places one line of AText for AField in AFont inside (ALeft..ARight),
  // on the base line derived from ATop and ABottom.
  void PlaceFlattenedLine(TvnFormField& AField, const std::u16string& AText, const vnFont::TvnFont& AFont,
                          double ALeft, double ATop, double ARight, double ABottom);
  // ---- end of form fields ----

 private:
  // Reads page APage into ALines with the export device; glyphs come from
  // AResolver, shared by the pages of one call.
  void ExportPage(TvnWideStringList& ALines, int32_t APage, bool AFormatting, bool ATrimSpaces,
                  const std::shared_ptr<TvnGlyphResolver>& AResolver);

  std::unique_ptr<std::map<std::string, std::string>> FFontNameMap;
  std::map<int32_t, std::string> FPageReadErrors;
  // --- end of text extraction -----------------------------------------------
};
