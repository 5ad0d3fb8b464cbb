// Form-field flattening: a field's value is drawn onto its page as overlay
// text in the field's default font, then the field is removed, so that the
// page keeps the look of the filled form without the interactive field.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

#include "pdf/annotations/vn_pd_form_buttons.h"
#include "pdf/component/vn_ex_pdf_doc.h"
#include "pdf/component/vn_pdf_watermark.h"
#include "pdf/document/vn_pd_catalog.h"
#include "pdf/document/vn_pd_document.h"
#include "pdf/document/vn_pd_page.h"
#include "pdf/document/vn_pd_page_drawing.h"
#include "pdf/fonts/vn_font_processor.h"
#include "pdf/graphics/vn_pd_rect.h"
#include "pdf/objects/vn_methods.h"
#include "pdf/objects/vn_pd_array.h"
#include "pdf/objects/vn_pd_dictionary.h"
#include "pdf/objects/vn_pdf_utils.h"

namespace {

constexpr const char* kSymbolFont = "ZapfDingbats";
// The size a text of auto-sized (size 0) fields is drawn at, and that of
// check marks.
constexpr int32_t kAutoTextSize = 12;
constexpr int32_t kAutoSymbolSize = 8;

// The width of AText in AFont in points: the installed font's advances,
// else the screen extent turned into points.
double TextWidth(const std::string& AText, const vnFont::TvnFont& AFont) {
  uint8_t error = 0;
  TvnFontProcessor processor(AFont, error);
  if (error == TvnFontProcessor::kNoError) {
    std::u32string wide;
    for (char16_t c : vnMethods::AnsiToWide(AText)) wide += static_cast<char32_t>(c);
    return processor.GetTextWidth(wide);
  }
  return vnPDFUtils::PixelsToPoints(GetFontTextExtent(AText, AFont).Width);
}

bool IsBreakChar(unsigned char c) { return c == ' ' || c == ',' || c == '-' || c == '.' || c == ':' || c == ';'; }

// AText broken into lines no wider than AWidth, measured in a font two
// points smaller than AFont, lines joined by CR LF. Every line break of the
// text (CR, LF or CR LF) stays one; at most ABreaks more are added where a
// line runs too wide, after which the rest of the text runs on unbroken.
std::string WrapText(const std::string& AText, double AWidth, int64_t ABreaks, const vnFont::TvnFont& AFont) {
  vnFont::TvnFont measure;
  measure.SetName(AFont.GetName());
  measure.SetSize(std::max(1, AFont.GetSize() - 2));
  auto width = [&](char c) { return GetFontTextExtent(std::string(1, c), measure).Width; };
  std::string result, word;
  int64_t lineWidth = 0, breaks = 0;
  for (size_t i = 0; i < AText.size(); ++i) {
    const char c = AText[i];
    if (c == '\r' || c == '\n') {
      if (c == '\r' && i + 1 < AText.size() && AText[i + 1] == '\n') ++i;
      result += word;
      result += "\r\n";
      word.clear();
      lineWidth = 0;
      continue;
    }
    lineWidth += width(c);
    word += c;
    if (IsBreakChar(static_cast<unsigned char>(c))) {
      result += word;
      word.clear();
    }
    if (static_cast<double>(lineWidth) >= AWidth && breaks < ABreaks) {
      lineWidth = 0;
      if (i + 1 < AText.size() && !IsBreakChar(static_cast<unsigned char>(AText[i + 1])))
        for (char w : word) lineWidth += width(w);
      ++breaks;
      result += "\r\n";
      result += word;
      word.clear();
    }
  }
  return result + word;
}

// Puts the component's measurement unit back on every exit.
class TUnitGuard {
 public:
  TUnitGuard(TvnCustomPDFDocument& ADoc, TvnMeasurementUnit AUnit) : FDoc(ADoc), FOld(ADoc.MeasurementUnit()) {
    FDoc.SetMeasurementUnit(AUnit);
  }
  ~TUnitGuard() { FDoc.SetMeasurementUnit(FOld); }
  TUnitGuard(const TUnitGuard&) = delete;
  TUnitGuard& operator=(const TUnitGuard&) = delete;

 private:
  TvnCustomPDFDocument& FDoc;
  TvnMeasurementUnit FOld;
};

// Makes the watermarks inserted while it lives share one layer per page,
// and every later one draw a layer of its own again.
class TSharedLayers {
 public:
  explicit TSharedLayers(TvnCustomPDFDocument& ADoc) : FDoc(ADoc) {
    FDoc.FWatermarkLayers.clear();
    FDoc.FShareWatermarkLayers = true;
  }
  ~TSharedLayers() {
    FDoc.FShareWatermarkLayers = false;
    FDoc.FWatermarkLayers.clear();
  }
  TSharedLayers(const TSharedLayers&) = delete;
  TSharedLayers& operator=(const TSharedLayers&) = delete;

 private:
  TvnCustomPDFDocument& FDoc;
};

}  // namespace

void TvnExPDFDocument::FlattenFormFields(int32_t FieldNo) {
  std::unique_ptr<TvnFormField> field = GetFormField(FieldNo);
  if (!field) throw EFieldNotFound(std::to_string(FieldNo));
  FlattenFormField(*field);
  RemoveFormField(FieldNo);
}

void TvnExPDFDocument::FlattenFormFields(const std::string& FieldName) {
  std::unique_ptr<TvnFormField> field = GetFormField(FieldName);
  if (!field) return;
  FlattenFormField(*field);
  // The field the look-up found (its name may differ in letter case).
  int32_t number = 0;
  ForEachFormField([&](int32_t ANumber, int32_t, TvnPDFormField* AField) {
    if (AField != field->FormField()) return true;
    number = ANumber;
    return false;
  });
  if (number > 0) RemoveFormField(number);
}

void TvnExPDFDocument::FlattenFormFieldsOnPage(const std::string& APageRange) {
  if (!PDDoc()) return;
  const TvnPageNumbers pages = ParsePageRange(APageRange, GetPageCount());
  FlattenPages(pages);
}

void TvnExPDFDocument::FlattenPageFormFields(int32_t APageNo) { FlattenPages({APageNo}); }

void TvnExPDFDocument::FlattenPages(const TvnPageNumbers& APages) {
  if (!PDDoc()) return;
  // Every page's fields are taken, checked and drawn before any is
  // removed: a field with widgets on several pages leaves the form with all
  // of them, and each page draws its own widgets of it first.
  struct TItem {
    int32_t PageNo;
    TvnPDFormField* Field;
  };
  std::vector<TItem> items;
  std::vector<int32_t> seen;
  for (int32_t pageNo : APages) {
    if (std::find(seen.begin(), seen.end(), pageNo) != seen.end()) continue;  // a page is flattened once
    seen.push_back(pageNo);
    TvnPDPage* page = PDDoc()->GetPage(pageNo);
    if (!page) continue;
    for (int32_t i = page->GetFormFieldCount(); i >= 1; --i) {
      TvnPDFormField* field = nullptr;
      try {
        field = page->GetFormField(i);
      } catch (const EQuillwork&) {
        continue;  // a field the model cannot read stays as it is
      }
      if (field) items.push_back({pageNo, field});
    }
  }
  // A value that cannot be drawn stops the flattening before any change.
  for (const TItem& item : items) {
    TvnFormField record(item.Field, item.PageNo);
    CheckFlattenable(record);
  }
  {
    // Every field of a page is drawn into one layer of the page.
    TSharedLayers layers(*this);
    for (const TItem& item : items) {
      TvnFormField record(item.Field, item.PageNo);
      FlattenFormField(record);
    }
  }
  // A field leaves the form with its widgets on every page; the model's
  // objects stay alive, since the pages' field lists still lend them.
  std::vector<TvnPDFormField*> fields;
  for (const TItem& item : items) fields.push_back(item.Field);
  RemoveFormFieldObjects(fields);
  // Every page flattened: the form is emptied, also of the fields that no
  // page lists (they have nothing to draw), and of its XFA form, which
  // has nothing left to describe.
  if (static_cast<int32_t>(seen.size()) == GetPageCount()) {
    RemoveUnlistedFields();
    RemoveXFA();
  }
}

void TvnExPDFDocument::RemoveUnlistedFields() {
  TvnPDCatalog* catalog = PDDoc() ? PDDoc()->GetCatalog() : nullptr;
  if (!catalog) return;
  // A copy: looking widgets up adds to the catalog's list.
  const std::vector<TvnPDFormField*> all = catalog->GetFormFieldList();
  std::vector<TvnPDFormField*> left;
  for (TvnPDFormField* f : all)
    if (!RemovedFormFields().count(f)) left.push_back(f);
  RemoveFormFieldObjects(left);
  // The nodes above them, now without terminal fields.
  TvnPDBaseObject* form = catalog->GetAcroFormDict();
  TvnPDBaseObject* list = form && form->IsDict() ? static_cast<TvnPDDictionary*>(form)->LookUp("Fields") : nullptr;
  if (list && list->IsArray() && static_cast<TvnPDArray*>(list)->GetLength() > 0) {
    auto* fieldsArray = static_cast<TvnPDArray*>(list);
    while (fieldsArray->GetLength() > 0) fieldsArray->Remove(fieldsArray->GetLength() - 1);
    fieldsArray->SetIsChanged(true);
    form->SetIsChanged(true);
  }
}

void TvnExPDFDocument::CheckFlattenable(TvnFormField& AField) {
  TvnPDFormField* model = AField.FormField();
  if (!model) return;
  switch (model->GetFormFieldType()) {
    case TvnFormFieldType::ftText:
    case TvnFormFieldType::ftListBox:
    case TvnFormFieldType::ftComboBox: break;
    default: return;  // symbols and captions are 8-bit already
  }
  const std::u16string value = AField.GetFieldValue();
  if (vnMethods::AnsiToWide(vnMethods::WideToAnsi(value)) != value)
    throw EAcroFormError("The value of field (" + AField.GetFieldName() + ") cannot be drawn in an 8-bit font");
}

void TvnExPDFDocument::FlattenFormField(TvnFormField& AField) {
  FFlag = false;
  TvnPDFormField* model = AField.FormField();
  if (!model) return;
  const int32_t page = AField.PageNum();
  CheckFlattenable(AField);
  const std::u16string wideValue = AField.GetFieldValue();
  std::string value = vnMethods::WideToAnsi(wideValue);
  const double cropTop = GetPageCropBox(page, muPoints).Top;

  double left = 0, top = 0, right = 0, bottom = 0;
  const TvnFormFieldType kind = model->GetFormFieldType();
  // A widget that names no page of its own has its rectangle measured from
  // a page height of 0 (y negated): it is moved onto the record's page.
  TvnPDPage* recordPage = PDDoc() ? PDDoc()->GetPage(page) : nullptr;
  auto pageShift = [&](TvnPDAnnot* AWidget) {
    return !AWidget->GetPage() && recordPage ? recordPage->GetPageHeight() : 0.0;
  };
  if (kind != TvnFormFieldType::ftRadio) {
    vnPDFUtils::TvnRect r = AField.GetFieldRect();
    const double shift = pageShift(model);
    r.Top += shift;
    r.Bottom += shift;
    const double h = GetPageSize(page, muPixels).Height;
    if (r.Top > h) {
      FFlag = true;
      top = std::round(h - r.Top);
    } else {
      top = r.Top + cropTop;
    }
    FFlag = false;
    left = r.Left;
    right = r.Right;
    if (r.Bottom > h) {
      FFlag = true;
      bottom = h - r.Bottom;
    } else {
      bottom = r.Bottom + cropTop;
    }
  }

  TvnFontInfo& info = AField.GetDefaultFont();
  vnFont::TvnFont font;
  font.SetName(info.GetName());
  font.SetSize(static_cast<int32_t>(std::lround(info.GetActualSize())));
  font.SetColor(StringToColor(info.GetColor()));
  font.SetStyle(model->Font().GetStyle());
  auto symbolFont = [&] {
    font.SetName(kSymbolFont);
    if (font.GetSize() == 0) font.SetSize(kAutoSymbolSize);
  };
  auto place = [&](const std::string& AText) {
    PlaceFlattenedLine(AField, vnMethods::AnsiToWide(AText), font, left, top, right, bottom);
  };

  switch (kind) {
    case TvnFormFieldType::ftText: {
      if (font.GetSize() == 0) font.SetSize(kAutoTextSize);
      const double w = std::fabs(left - right);
      const double lineHeight = font.GetSize() * 96.0 / 72.0;
      const int64_t lines = std::llround(std::fabs(std::fabs(top - bottom) / lineHeight));
      if (AField.GetMultiLine() && TextWidth(value, font) > w) value = WrapText(value, w, lines, font);
      place(value);
      break;
    }
    case TvnFormFieldType::ftCheckBox: {
      auto* box = dynamic_cast<TvnPDFormCheckBox*>(model);
      if (!box || !box->GetIsChecked()) break;
      symbolFont();
      place(std::string(1, SymbolCode(box->GetSymbol())));
      break;
    }
    case TvnFormFieldType::ftRadio: {
      auto* radio = dynamic_cast<TvnPDFormRadioButton*>(model);
      if (!radio || wideValue.empty() || !radio->GetAtleastOneSelectedItem()) break;
      TvnPDRadioItem* item = radio->GetRadioItem(radio->GetSelectedItemIndex());
      TvnPDAnnot* widget = item ? static_cast<TvnPDAnnot*>(item) : radio;
      if (TvnPDRect* r = widget->GetRect()) {
        const double shift = pageShift(widget);
        left = r->Left();
        top = r->Top() + shift + cropTop;
        right = r->Right();
        bottom = r->Bottom() + shift + cropTop;
      }
      symbolFont();
      place(std::string(1, SymbolCode(radio->GetSymbol())));
      break;
    }
    case TvnFormFieldType::ftButton: {
      if (font.GetSize() == 0) font.SetSize(kAutoTextSize);
      auto* button = dynamic_cast<TvnPDFormPushButton*>(model);
      if (button) place(button->GetNormalCaption());
      break;
    }
    case TvnFormFieldType::ftListBox:
    case TvnFormFieldType::ftComboBox:
      if (font.GetSize() == 0) font.SetSize(kAutoTextSize);
      place(value);
      break;
    case TvnFormFieldType::ftSignature:
      break;
  }
}

void TvnExPDFDocument::PlaceFlattenedLine(TvnFormField& AField, const std::u16string& AText,
                                          const vnFont::TvnFont& AFont, double ALeft, double ATop, double ARight,
                                          double ABottom) {
  TvnTextWatermarkTemplate tmpl;
  tmpl.Overlay = true;
  tmpl.OpacityStroke = 100;
  tmpl.Text = AText;
  const std::string ansi = vnMethods::WideToAnsi(AText);
  switch (AField.GetJustification()) {
    case TvnFieldJustification::fjRightJustified: tmpl.X = ARight - TextWidth(ansi, AFont) - 2; break;
    case TvnFieldJustification::fjCentered: tmpl.X = (ALeft + ARight - TextWidth(ansi, AFont)) / 2; break;
    default: tmpl.X = ALeft + 2; break;
  }
  double base = 0;
  switch (GetPageRotate(AField.PageNum())) {
    case 0:
    case 180: base = ATop > ABottom ? std::fabs(ABottom) : std::fabs(ATop); break;
    case 90:
    case 270: base = std::fabs(ATop); break;
    default: base = ATop; break;
  }
  tmpl.Y = base + AFont.GetSize() / 2.0 - 1;
  tmpl.SetFont(AFont);
  TUnitGuard unit(*this, muPoints);
  if (AField.GetVisible() && !(AField.GetAdditionalPreferences() & vnExPDFDoc::Pref(vnExPDFDoc::afpHidden)))
    InsertWatermark(&tmpl, std::to_string(AField.PageNum()));
}
