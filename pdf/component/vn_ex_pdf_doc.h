#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "pdf/component/vn_cst_pdf_doc.h"

class TvnGlyphResolver;
class TvnWideStringList;

// The component with text output, form fields, annotations and attachments.
class TvnExPDFDocument : public TvnCustomPDFDocument {
 public:
  TvnExPDFDocument() = default;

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
  // The file is written again after each page, so it holds the pages read
  // so far when a later one fails; a range naming no page writes no file.
  // Raises EInvalidPageError for a rejected range before any file is
  // written, PDBaseExceptions::ExFileCreateError when the file cannot be
  // made.
  void SaveAsText(const std::filesystem::path& FileName, const std::string& APageRange, bool PageBreak,
                  bool ATrimSpaces);
  // Installed font names by their form without blanks ("TimesNewRoman" ->
  // "Times New Roman"): fontconfig's families and the Windows core names
  // its aliases stand for. Made once, on the first page read.
  const std::map<std::string, std::string>& FontNameMap();

 private:
  // Reads page APage into ALines with the export device; glyphs come from
  // AResolver, shared by the pages of one call.
  void ExportPage(TvnWideStringList& ALines, int32_t APage, bool AFormatting, bool ATrimSpaces,
                  const std::shared_ptr<TvnGlyphResolver>& AResolver);

  std::unique_ptr<std::map<std::string, std::string>> FFontNameMap;
  // --- end of text extraction -----------------------------------------------
};
