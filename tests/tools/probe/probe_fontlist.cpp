// pdf_probe fontlist FILE: one line per font object of the document (every
// object that is a font dictionary, in object-number order; the descendant
// fonts of composite fonts are described by their parent and not listed),
// read through the component's font description:
//   num  type  embedded(yes|no)  basefont
// type is the description's FontType text; Type 3 glyphs live in the file
// and count as embedded; basefont "[none]" when the font has none.
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "pdf/component/vn_pdf_font_object.h"
#include "pdf/document/vn_pd_base_doc.h"
#include "pdf/fonts/vn_pd_font.h"
#include "pdf/objects/pd_base_exceptions.h"
#include "pdf/objects/vn_pd_dictionary.h"
#include "pdf/objects/vn_pd_reader.h"
#include "pdf/objects/vn_pd_xref.h"
#include "tests/tools/probe/probe_command.h"

namespace {

std::string NameOf(TvnPDDictionary& ADict, const char* AKey) {
  TvnPDBaseObject* o = ADict.LookUp(AKey);
  return o && o->IsName() ? static_cast<TvnPDName*>(o)->GetValue() : std::string();
}

// A font dictionary that stands for a font of its own: /Type /Font, or no
// /Type and a simple or composite font's /Subtype.
bool IsListedFont(TvnPDDictionary& ADict) {
  const std::string type = NameOf(ADict, "Type");
  const std::string subtype = NameOf(ADict, "Subtype");
  if (subtype == "CIDFontType0" || subtype == "CIDFontType2") return false;
  if (type == "Font") return true;
  if (!type.empty()) return false;
  return (subtype == "Type1" || subtype == "MMType1" || subtype == "TrueType" || subtype == "Type3" ||
          subtype == "Type0") &&
         (ADict.LookUp("BaseFont") || ADict.LookUp("FontDescriptor") || ADict.LookUp("DescendantFonts") ||
          ADict.LookUp("CharProcs"));
}

int FontList(probe::TProbeArgs& AArgs) {
  AArgs.ExpectNoOptions();
  if (AArgs.Count() != 1) throw probe::TUsageError{};
  TvnPDBaseDoc doc;
  doc.LoadDocument(std::filesystem::path(AArgs[0]), AArgs.Password());
  TvnPDReader& reader = *doc.GetReader();
  TvnPDXRef& xref = *reader.GetXRef();
  const size_t shift = xref.GetStartObjectNumber();
  for (size_t i = shift; xref.NextEntry(i); ++i) {
    if (xref.GetEntry(i).GetEntryType() == xeFree) continue;
    const auto num = static_cast<uint32_t>(i - shift);
    TvnPDObjectPtr o;
    try {
      o = reader.Fetch(num);
    } catch (const EQuillwork&) {
      continue;  // a damaged object is no font we can describe
    }
    if (!o || !o->IsDict() || o->IsStream()) continue;
    auto& dict = static_cast<TvnPDDictionary&>(*o);
    if (!IsListedFont(dict)) continue;
    std::unique_ptr<TvnPDFont> font;
    try {
      font = TvnPDFont::MakeFont(&doc, nullptr, "", &dict);
    } catch (const EQuillwork&) {
    }
    if (!font) continue;
    TvnPDFFontObject description(font.get());
    const std::string type = description.GetFontType();
    const bool embedded = type == "Type3" || description.GetEmbeddingType() != tfeNone;
    std::string base = description.GetBaseFont();
    if (base.empty()) base = "[none]";
    probe::PrintRecord({std::to_string(num), type, embedded ? "yes" : "no", probe::Field(base)});
  }
  return 0;
}

const probe::TProbeRegistrar kFontList("fontlist", "fontlist FILE", FontList);

}  // namespace
