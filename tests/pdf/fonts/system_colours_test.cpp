// Font and field colours that name a system colour ($FF0000nn) are written
// as that colour's RGB value by every writer that takes a caller's colour.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pdf/annotations/vn_pd_form_text_field.h"
#include "pdf/component/vn_cst_pdf_doc.h"
#include "pdf/content/vn_pd_content_stream.h"
#include "pdf/document/vn_pd_base_doc.h"
#include "pdf/document/vn_pd_document.h"
#include "pdf/document/vn_pd_page.h"
#include "pdf/fonts/vn_glyph_names.h"
#include "pdf/objects/test_support.h"
#include "pdf/objects/vn_pd_array.h"
#include "pdf/objects/vn_pd_stream.h"
#include "pdf/objects/vn_pd_string.h"
#include "pdf/objects/vn_store.h"
#include "tests/pdf/annotations/form_test_util.h"

namespace {

class TComponent : public TvnCustomPDFDocument {
 public:
  using TvnCustomPDFDocument::PDDoc;
};

std::string OnePage() {
  return pdftest::BuildPdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << >> >>"});
}

std::unique_ptr<TvnPDDocument> Load(const std::string& APdf) {
  auto doc = std::make_unique<TvnPDDocument>();
  doc->LoadDocument(RefPtr<TvnStore>(MakeRef<TvnMemStore>(APdf)));
  return doc;
}

std::string StreamText(TvnPDBaseObject* AObject) {
  auto* stream = dynamic_cast<TvnPDStream*>(AObject);
  if (!stream) return "<none>";
  stream->Reset();
  return stream->ReadAllData();
}

// What the page's drawing stream holds.
std::string Drawing(TvnPDPage& APage) {
  TvnPDContentStream* cs = APage.CurrentContentStream();
  if (!cs) return "<none>";
  TvnStream* s = static_cast<TvnPDStream*>(cs->BaseObject())->GetStream();
  s->SetPosition(0, soBeginning);
  std::string out;
  s->ReadAll(out);
  return out;
}

// Each writer, given a colour, answers what it wrote, where the colour
// stands before each of Operators.
struct TWriter {
  const char* Name;
  std::function<std::string(vnFont::TColor)> Write;
  std::vector<std::string> Operators;
};

const TWriter kWriters[] = {
    {"a new field's default appearance",
     [](vnFont::TColor AColor) {
       auto doc = Load(OnePage());
       TvnPDFormTextField t;
       t.SetFieldName("name");
       t.SetRect(TvnPDRect(100, 100, 200, 120));
       t.Font().SetColor(AColor);
       doc->AddFormField(&t, 1);
       auto* form = static_cast<TvnPDDictionary*>(doc->GetBaseDoc()->GetDocRoot()->LookUp("AcroForm"));
       auto* fields = static_cast<TvnPDArray*>(form->LookUp("Fields"));
       auto* field = static_cast<TvnPDDictionary*>(fields->Get(fields->GetLength() - 1));
       return static_cast<TvnPDString*>(field->LookUp("DA"))->GetString();
     },
     {"rg"}},
    {"a changed field's appearance",
     [](vnFont::TColor AColor) {
       auto doc = formtest::OneField(
           "<< /Type /Annot /Subtype /Widget /P 3 0 R /FT /Tx /T (t) /Rect [0 0 100 20] /DA (/Helv 12 Tf 0 g) >>");
       TvnPDFormField* f = formtest::FieldOf(*doc, 5);
       if (!f) return std::string("<no field>");
       f->Font().SetColor(AColor);
       f->SetValue(u"v");
       f->PrepareAP();
       auto* ap = static_cast<TvnPDDictionary*>(formtest::DictOf(*doc, 5)->LookUp("AP"));
       return ap ? StreamText(ap->LookUp("N")) : std::string("<no appearance>");
     },
     {"rg"}},
    {"written text and its underline",
     [](vnFont::TColor AColor) {
       auto doc = Load(OnePage());
       TvnPDPage* page = doc->GetPage(1);
       page->TextOut(u"ab", vnFont::TvnFont("Helvetica", 12, vnFont::fsUnderline, AColor), 10, 50, wmHorizontal, 0);
       return Drawing(*page);
     },
     {"rg", "RG"}},
    {"a masked rectangle",
     [](vnFont::TColor AColor) {
       TComponent doc;
       doc.SetMeasurementUnit(muPoints);
       if (!doc.LoadFromStream(OnePage(), "")) return std::string("<not loaded>");
       doc.MaskRect(1, TvnIntRect{10, 10, 50, 60}, AColor);
       return Drawing(*doc.PDDoc()->GetPage(1));
     },
     {"rg"}},
};

TEST(SystemColours, EveryWriterResolvesThem) {
  struct TColour {
    vnFont::TColor Color;
    const char* Components;  // as the writers put them
  } colours[] = {
      {0xFF000011, "0.4275 0.4275 0.4275"},  // grey text: 109, 109, 109
      {0xFF00000F, "0.9412 0.9412 0.9412"},  // button face: 240, 240, 240
      {0x0000FF, "1.0000 0.0000 0.0000"},    // a colour of its own: red
  };
  for (const TWriter& w : kWriters)
    for (const TColour& c : colours) {
      const std::string written = w.Write(c.Color);
      for (const std::string& op : w.Operators)
        EXPECT_NE(written.find(std::string(c.Components) + " " + op), std::string::npos)
            << w.Name << ", colour " << std::hex << c.Color << ", " << op << ": " << written;
    }
}

}  // namespace
