// pdf_probe commands over the AcroForm: fields, fill, addfield, flatten,
// xfa. Field types are listed as text, checkbox, radio, combo, list, button,
// signature; a value as UTF-8 (a name without its slash, an array's items
// joined by "\n", a signature field's value empty when unsigned else
// "signed").
#include <cstdio>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "pdf/annotations/vn_pd_form_buttons.h"
#include "pdf/annotations/vn_pd_form_choice_box.h"
#include "pdf/annotations/vn_pd_form_field.h"
#include "pdf/annotations/vn_pd_form_text_field.h"
#include "pdf/annotations/vn_pd_signature_field.h"
#include "pdf/component/vn_ex_pdf_doc.h"
#include "pdf/component/vn_pdf_action.h"
#include "pdf/document/vn_pd_catalog.h"
#include "pdf/document/vn_pd_document.h"
#include "pdf/document/vn_pd_page.h"
#include "pdf/objects/vn_methods.h"
#include "pdf/objects/vn_pd_array.h"
#include "pdf/objects/vn_pd_dictionary.h"
#include "pdf/objects/vn_pd_stream.h"
#include "pdf/objects/vn_pd_string.h"
#include "tests/tools/probe/probe_command.h"

namespace {

using probe::Utf8;

TvnPDDictionary* DictOf(TvnPDBaseObject* AObject) {
  return AObject && AObject->IsDict() && !AObject->IsStream() ? static_cast<TvnPDDictionary*>(AObject) : nullptr;
}

const char* TypeName(TvnFormFieldType AType) {
  switch (AType) {
    case TvnFormFieldType::ftText: return "text";
    case TvnFormFieldType::ftCheckBox: return "checkbox";
    case TvnFormFieldType::ftRadio: return "radio";
    case TvnFormFieldType::ftButton: return "button";
    case TvnFormFieldType::ftSignature: return "signature";
    case TvnFormFieldType::ftListBox: return "list";
    case TvnFormFieldType::ftComboBox: return "combo";
  }
  return "?";
}

// A value object as the listing shows it.
std::string ValueText(TvnPDBaseObject* AValue) {
  if (!AValue) return {};
  if (AValue->IsName()) return Utf8(vnMethods::AnsiToWide(static_cast<TvnPDName*>(AValue)->GetValue()));
  if (AValue->IsString()) return Utf8(TvnPDFormField::DecodeText(AValue));
  if (AValue->IsArray()) {
    auto* a = static_cast<TvnPDArray*>(AValue);
    std::string out;
    for (size_t i = 0; i < a->GetLength(); ++i) {
      if (i > 0) out += "\n";
      out += ValueText(a->Get(i));
    }
    return out;
  }
  return {};
}

// "V" of the field, else of the nearest parent field holding one.
TvnPDBaseObject* InheritedValue(TvnPDDictionary* AField) {
  std::unordered_set<const TvnPDBaseObject*> seen;
  for (TvnPDDictionary* d = AField; d && seen.insert(d).second && seen.size() < 64; d = DictOf(d->LookUp("Parent")))
    if (TvnPDBaseObject* v = d->LookUp("V")) return v;
  return nullptr;
}

// The annotation flags (/F bits) the description's preferences stand for.
int32_t AnnotFlagBits(vnExPDFDoc::TvnAdditionalPreferences APrefs) {
  using namespace vnExPDFDoc;
  constexpr std::pair<TvnAdditionalPreferencesType, int32_t> kBits[] = {
      {afpInvisible, 1}, {afpHidden, 2}, {afpPrint, 4},   {afpNoZoom, 8},         {afpNoRotate, 16},
      {afpNoView, 32},   {afpReadOnlyAnnots, 64},          {afpLocked, 128},      {afpToggleNoView, 256}};
  int32_t out = 0;
  for (const auto& [pref, bit] : kBits)
    if (APrefs & Pref(pref)) out |= bit;
  return out;
}

// An option as the model holds it: Windows-1252 bytes, or UTF-16BE bytes
// after a byte order mark.
std::u16string OptionText(const std::string& ABytes) {
  if (ABytes.size() >= 2 && static_cast<unsigned char>(ABytes[0]) == 0xFE && static_cast<unsigned char>(ABytes[1]) == 0xFF)
    return vnMethods::UTF16BEToWide(ABytes.substr(2));
  return vnMethods::AnsiToWide(ABytes);
}

std::string ChoicesText(TvnPDFFormField& AField) {
  std::vector<std::string> items;
  if (auto* c = dynamic_cast<TvnPDFFormComboBox*>(&AField))
    for (int32_t i = 0, n = c->GetOptionCount(); i < n; ++i) items.push_back(c->GetOptions(i));
  if (auto* l = dynamic_cast<TvnPDFFormListBox*>(&AField))
    for (int32_t i = 0, n = l->GetOptionCount(); i < n; ++i) items.push_back(l->GetOptions(i));
  std::string out;
  for (size_t i = 0; i < items.size(); ++i) out += (i ? "\n" : "") + Utf8(OptionText(items[i]));
  return probe::Field(out);
}

// fields FILE: through the component's descriptions (GetPDFFormField by
// number), each field once, at the page of its first widget:
//   fullname  type  value  page  altname  default  choices  readonly
//   required  quadding  flags  x0 y0 x1 y1
// (choices of a combo or list box joined by "\n"; readonly and required 0
// or 1; quadding 0 1 2; flags the /F bits; the rectangle in PDF user space
// from the description's Rect in pixels at 96 dpi). The component numbers
// a field once per page that lists one of its widgets (a radio group's
// widgets on one page count once); the listing keeps the first of those
// numbers for each terminal field. A field that no page lists has no
// number, is out of the component's reach and is not listed.
int Fields(probe::TProbeArgs& AArgs) {
  AArgs.ExpectNoOptions();
  if (AArgs.Count() != 1) throw probe::TUsageError{};
  TvnExPDFDocument doc;
  doc.LoadFromFile(std::filesystem::path(AArgs[0]), AArgs.Password());
  // Each field once: a field with widgets on several pages is listed by
  // each of those pages.
  std::unordered_set<const TvnPDBaseObject*> listed;
  for (int32_t n = 1;; ++n) {
    std::unique_ptr<TvnPDFFormField> f = doc.GetPDFFormField(n);
    if (!f) break;
    TvnPDFormField* owner = f->FormField()->GetGroupParent() ? f->FormField()->GetGroupParent() : f->FormField();
    if (!listed.insert(owner->BaseObject()).second) continue;
    TvnPDFormField* model = f->FormField();
    TvnPDDictionary* d = DictOf(model->BaseObject());
    std::string value;
    if (auto* sig = dynamic_cast<TvnPDSignatureField*>(model))
      value = sig->IsSigned() ? "signed" : "";
    else if (TvnPDBaseObject* v = d ? InheritedValue(d) : nullptr; v && v->IsArray())
      value = ValueText(v);  // the description reads one value only
    else
      value = Utf8(f->GetValue());
    std::u16string name = f->GetQualifiedName();
    if (name.empty()) name = f->GetFieldName();
    const int32_t page = f->GetPageNum();
    // The height the model measured the rectangle from (0 when the widget
    // names no page of its own).
    TvnPDPage* p = model->GetPage();
    const double h = p ? p->GetPageHeight() : 0;
    const vnPDFUtils::TvnRect r = f->GetRect();
    const double k = 72.0 / 96.0;
    const TvnAcroFieldPreferences prefs = f->GetPreferences();
    probe::PrintRecord({probe::Field(Utf8(name)), TypeName(model->GetFormFieldType()), probe::Field(value),
                        std::to_string(page), probe::Field(Utf8(f->GetAltFieldName())),
                        probe::Field(Utf8(f->GetDefaultValue())), ChoicesText(*f),
                        f->GetReadOnly() || prefs.Has(TvnAcroFieldPreferencesType::afpdReadOnly) ? "1" : "0",
                        prefs.Has(TvnAcroFieldPreferencesType::afpdRequired) ? "1" : "0",
                        std::to_string(static_cast<int>(f->GetJustification())),
                        std::to_string(AnnotFlagBits(f->GetAdditionalPreferences())),
                        probe::Rect(r.Left * k, h - r.Top * k, r.Right * k, h - r.Bottom * k)});
  }
  return 0;
}

const probe::TProbeRegistrar kFields("fields", "fields FILE", Fields);

}  // namespace

namespace {

// UTF-8 to UTF-16 (a byte that starts no valid sequence taken as it is).
std::u16string Utf16(std::string_view AText) {
  std::u16string out;
  for (size_t i = 0; i < AText.size();) {
    const auto b = static_cast<unsigned char>(AText[i]);
    size_t n = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
    uint32_t c = n == 4 ? (b & 0x07) : n == 3 ? (b & 0x0F) : n == 2 ? (b & 0x1F) : b;
    if (n > 1 && i + n <= AText.size()) {
      for (size_t k = 1; k < n; ++k) c = (c << 6) | (static_cast<unsigned char>(AText[i + k]) & 0x3F);
    } else {
      n = 1;
      c = b;
    }
    if (c >= 0x10000) {
      c -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (c >> 10));
      out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    } else {
      out += static_cast<char16_t>(c);
    }
    i += n;
  }
  return out;
}

// The appearance state a check box or radio widget shows for the value:
// the value when the widget has an appearance of that name, else Off.
void SetWidgetState(TvnPDDictionary* AWidget, const std::string& AValue) {
  TvnPDDictionary* ap = DictOf(AWidget->LookUp("AP"));
  TvnPDDictionary* n = ap ? DictOf(ap->LookUp("N")) : nullptr;
  const std::string state = n && n->LookUp(AValue) ? AValue : "Off";
  AWidget->SetKeyValue("AS", std::make_unique<TvnPDName>(state));
}

// fill IN OUT NAME=VALUE...: sets each named field's value through the
// field model, gives every widget of the field a new appearance (check
// boxes and radio buttons switch their state) and saves OUT in full; the
// AcroForm's NeedAppearances stays as it was.
int Fill(probe::TProbeArgs& AArgs) {
  AArgs.ExpectNoOptions();
  if (AArgs.Count() < 3) throw probe::TUsageError{};
  std::vector<std::pair<std::string, std::u16string>> values;
  for (size_t i = 2; i < AArgs.Count(); ++i) {
    const std::string& a = AArgs[i];
    const size_t eq = a.find('=');
    if (eq == std::string::npos || eq == 0) throw probe::TUsageError{"expected NAME=VALUE: " + a};
    values.emplace_back(vnMethods::WideToAnsi(Utf16(a.substr(0, eq))), Utf16(a.substr(eq + 1)));
  }
  TvnPDDocument doc;
  doc.SetPassword(AArgs.Password());
  doc.LoadDocument(std::filesystem::path(AArgs[0]));
  TvnPDCatalog* catalog = doc.GetCatalog();
  TvnPDDictionary* form = catalog ? DictOf(catalog->GetAcroFormDict()) : nullptr;
  if (!form) throw std::runtime_error("the document has no form");
  TvnPDObjectPtr needAppearances =
      form->LookUp("NeedAppearances") ? form->LookUpClone("NeedAppearances") : TvnPDObjectPtr();

  for (const auto& [name, value] : values) {
    std::vector<TvnPDFormField*> targets;
    for (TvnPDFormField* f : std::vector<TvnPDFormField*>(catalog->GetFormFieldList()))
      if (!f->GetGroupParent() && f->GetFullQualifiedName() == name) targets.push_back(f);
    if (targets.empty()) throw std::runtime_error("no field " + Utf8(vnMethods::AnsiToWide(name)));
    for (TvnPDFormField* target : targets) {
      target->SetValue(value);
      const TvnFormFieldType kind = target->GetFormFieldType();
      // The widgets of the field: its kids, else the field itself.
      std::unordered_set<const TvnPDBaseObject*> widgets;
      TvnPDDictionary* td = DictOf(target->BaseObject());
      TvnPDBaseObject* kids = td ? td->LookUp("Kids") : nullptr;
      if (kids && kids->IsArray()) {
        auto* a = static_cast<TvnPDArray*>(kids);
        for (size_t k = 0; k < a->GetLength(); ++k)
          if (TvnPDDictionary* kid = DictOf(a->Get(k))) widgets.insert(kid);
      } else if (td) {
        widgets.insert(td);
      }
      if (kind == TvnFormFieldType::ftCheckBox || kind == TvnFormFieldType::ftRadio) {
        for (const TvnPDBaseObject* w : widgets) {
          // A check box's own widget took its state from the value already.
          if (w == td && kind == TvnFormFieldType::ftCheckBox) continue;
          SetWidgetState(const_cast<TvnPDDictionary*>(static_cast<const TvnPDDictionary*>(w)),
                         vnMethods::WideToAnsi(value));
        }
      }
      for (int32_t p = 1, count = doc.GetPageCount(); p <= count; ++p) {
        TvnPDPage* page = doc.GetPage(p);
        for (int32_t i = 1, n = page ? page->GetFormFieldCount() : 0; i <= n; ++i) {
          TvnPDFormField* f = page->GetFormField(i);
          if (!f || (f != target && !widgets.count(f->BaseObject()))) continue;
          if (f != target) f->SetChanged(true);
          f->PrepareAP();
        }
      }
    }
  }
  if (needAppearances)
    form->SetKeyValue("NeedAppearances", std::move(needAppearances));
  else
    form->Remove("NeedAppearances");
  doc.SaveDocument(std::filesystem::path(AArgs[1]), sfFull);
  std::printf("saved %llu\n", static_cast<unsigned long long>(std::filesystem::file_size(AArgs[1])));
  return 0;
}

const probe::TProbeRegistrar kFill("fill", "fill IN OUT NAME=VALUE...", Fill);

}  // namespace

namespace {

std::vector<std::string> SplitText(const std::string& AText, char ASep) {
  std::vector<std::string> out;
  size_t start = 0;
  for (size_t p; (p = AText.find(ASep, start)) != std::string::npos; start = p + 1) out.push_back(AText.substr(start, p - start));
  out.push_back(AText.substr(start));
  return out;
}

bool BoolArg(const std::string& AText) {
  if (AText == "true" || AText == "1") return true;
  if (AText == "false" || AText == "0") return false;
  throw probe::TUsageError{"expected true or false: " + AText};
}

vnExPDFDoc::TvnPDFFormCheckboxSymbol SymbolArg(const std::string& AText) {
  return static_cast<vnExPDFDoc::TvnPDFFormCheckboxSymbol>(probe::IntArg(AText, "symbol", 0, vnExPDFDoc::pfcsStar));
}

// A colour as the component reads colour texts, named by its key when it
// reads none.
vnFont::TColor ColorArg(const std::string& AText, const std::string& AKey) {
  try {
    return StringToColor(AText);
  } catch (const vnMethods::EConvertError&) {
    throw probe::TUsageError{AKey + ": not a colour: '" + AText + "'"};
  }
}

vnExPDFDoc::TvnFormSubmitFormat SubmitFormatArg(const std::string& AText) {
  if (AText == "html") return vnExPDFDoc::fsfHTML;
  if (AText == "fdf") return vnExPDFDoc::fsfFDF;
  if (AText == "xml") return vnExPDFDoc::fsfXML;
  throw probe::TUsageError{"expected html, fdf or xml: " + AText};
}

// The description's rectangle: Left, Top, Right, Bottom in pixels at 96 dpi
// from the page's top-left corner.
vnPDFUtils::TvnRect PixelRectArg(const std::string& AText) {
  const std::vector<double> p = probe::NumbersArg(AText, 4, "rectangle");
  return {p[0], p[1], p[2], p[3]};
}

// addfield IN OUT PAGE KIND NAME x0,y0,x1,y1 [KEY=VALUE...]: a new field
// through the component's descriptions and AddFormField. The rectangle is
// the description's Rect: pixels at 96 dpi from the page's top-left corner
// (Left, Top, Right, Bottom), stored as points (x 72/96). KIND: text,
// checkbox, radio, combo, list, button, signature. Keys, applied in order:
// value, default, alt, font, size, color, bg, border (colours as the
// component writes them: "$00BBGGRR" or a name such as "clRed"), justify
// (0 1 2), readonly, multiline, password, comb, maxlen, options (a|b|c),
// selected (index), editable, multiselect, checked, symbol (0..5), caption,
// rollover, down, submit (html|fdf|xml: makes a submit action), url (the
// submit action's URL), script (the first action, or one run after it),
// items (radio: VALUE@x0,y0,x1,y1;... in
// pixels), atleastone, pfx, reason, location.
int AddField(probe::TProbeArgs& AArgs) {
  AArgs.ExpectNoOptions();
  if (AArgs.Count() < 6) throw probe::TUsageError{};
  const int32_t pageNo = probe::PageArg(AArgs[2]);
  const std::string kind = AArgs[3];
  // Script actions appended to a button's list (kept until the field goes).
  std::vector<std::unique_ptr<TvnPDFJavaScriptAction>> scripts;
  std::unique_ptr<TvnPDFFormField> field;
  if (kind == "text") field = std::make_unique<TvnPDFFormTextField>();
  else if (kind == "checkbox") field = std::make_unique<TvnPDFFormCheckBox>();
  else if (kind == "radio") field = std::make_unique<TvnPDFFormRadioButton>();
  else if (kind == "combo") field = std::make_unique<TvnPDFFormComboBox>();
  else if (kind == "list") field = std::make_unique<TvnPDFFormListBox>();
  else if (kind == "button") field = std::make_unique<TvnPDFFormPushButton>();
  else if (kind == "signature") field = std::make_unique<TvnPDFFormSignature>();
  else throw probe::TUsageError{"unknown kind " + kind};
  field->SetFieldName(Utf16(AArgs[4]));
  field->SetRect(PixelRectArg(AArgs[5]));
  // Radio items made here: the group owns their model buttons once added.
  std::vector<std::unique_ptr<TvnPDFFormRadioItem>> items;
  for (size_t i = 6; i < AArgs.Count(); ++i) {
    const std::string& a = AArgs[i];
    const size_t eq = a.find('=');
    if (eq == std::string::npos || eq == 0) throw probe::TUsageError{"expected KEY=VALUE: " + a};
    const std::string key = a.substr(0, eq), v = a.substr(eq + 1);
    const std::u16string wide = Utf16(v);
    auto* text = dynamic_cast<TvnPDFFormTextField*>(field.get());
    auto* combo = dynamic_cast<TvnPDFFormComboBox*>(field.get());
    auto* list = dynamic_cast<TvnPDFFormListBox*>(field.get());
    auto* button = dynamic_cast<TvnPDFFormPushButton*>(field.get());
    auto* check = dynamic_cast<TvnPDFFormCheckBox*>(field.get());
    auto* radio = dynamic_cast<TvnPDFFormRadioButton*>(field.get());
    auto* sig = dynamic_cast<TvnPDSignatureField*>(field->FormField());
    vnFont::TvnFont font = field->GetFont();
    if (key == "value") field->SetValue(wide);
    else if (key == "default") field->SetDefaultValue(wide);
    else if (key == "alt") field->SetAltFieldName(wide);
    else if (key == "font") font.SetName(vnMethods::WideToAnsi(wide)), field->SetFont(font);
    else if (key == "size") font.SetSize(probe::IntArg(v, key)), field->SetFont(font);
    else if (key == "color") font.SetColor(ColorArg(v, key)), field->SetFont(font);
    else if (key == "bg") field->SetBackgroundColor(ColorArg(v, key));
    else if (key == "border") field->SetBorderColor(ColorArg(v, key));
    else if (key == "justify") field->SetJustification(static_cast<TvnFieldJustification>(probe::IntArg(v, key, 0, 2)));
    else if (key == "readonly") field->SetReadOnly(BoolArg(v));
    else if (key == "multiline" && text) text->SetIsMultiline(BoolArg(v));
    else if (key == "password" && text) text->SetIsPassword(BoolArg(v));
    else if (key == "comb" && text) text->SetIsComb(BoolArg(v));
    else if (key == "maxlen" && text) text->SetMaxLength(probe::IntArg(v, key));
    else if (key == "options" && (combo || list)) {
      for (const std::string& o : SplitText(v, '|')) combo ? combo->AddItem(Utf16(o)) : list->AddItem(Utf16(o));
    } else if (key == "selected" && combo) combo->SetSelectedItemIndex(probe::IntArg(v, key));
    else if (key == "selected" && list) list->SetSelectedItemIndex(probe::IntArg(v, key));
    else if (key == "selected" && radio) radio->SetSelectedItemIndex(probe::IntArg(v, key));
    else if (key == "editable" && combo) combo->SetIsEditable(BoolArg(v));
    else if (key == "multiselect" && list) list->SetIsMultiSelect(BoolArg(v));
    else if (key == "checked" && check) check->SetChecked(BoolArg(v));
    else if (key == "symbol" && check) check->SetSymbol(SymbolArg(v));
    else if (key == "symbol" && radio) radio->SetSymbol(SymbolArg(v));
    else if (key == "caption" && button) button->SetNormalCaption(wide);
    else if (key == "rollover" && button) button->SetRolloverCaption(wide);
    else if (key == "down" && button) button->SetDownCaption(wide);
    else if (key == "submit" && button) button->SetFormSubmitFormat(SubmitFormatArg(v));
    else if (key == "url" && button) button->SetSubmitURL(wide);
    else if (key == "script" && button) {
      if (button->FormField()->GetActions().empty()) {
        button->SetJavaScript(wide);
      } else {
        // After a submit action: the script runs next.
        scripts.push_back(std::make_unique<TvnPDFJavaScriptAction>());
        scripts.back()->SetJavaScript(wide);
        button->AddAction(scripts.back().get(), vnExPDFDoc::fftMouseUp);
      }
    }
    else if (key == "atleastone" && radio) radio->SetAtleastOneSelectedItem(BoolArg(v));
    else if (key == "items" && radio) {
      for (const std::string& item : SplitText(v, ';')) {
        const size_t at = item.find('@');
        if (at == std::string::npos) throw probe::TUsageError{"expected VALUE@x0,y0,x1,y1: " + item};
        auto r = std::make_unique<TvnPDFFormRadioItem>();
        r->SetValue(Utf16(item.substr(0, at)));
        r->SetRect(PixelRectArg(item.substr(at + 1)));
        radio->AddItem(r.get());
        items.push_back(std::move(r));
      }
    } else if (key == "pfx" && sig) sig->Settings().PFXFileName = v;
    else if (key == "reason" && sig) sig->Settings().Reason = vnMethods::WideToAnsi(wide);
    else if (key == "location" && sig) sig->Settings().Location = vnMethods::WideToAnsi(wide);
    else throw probe::TUsageError{"unknown key " + key + " for " + kind};
  }
  TvnExPDFDocument doc;
  doc.LoadFromFile(std::filesystem::path(AArgs[0]), AArgs.Password());
  if (pageNo > doc.GetPageCount()) throw probe::TUsageError{"no page " + AArgs[2]};
  doc.AddFormField(field.get(), pageNo);
  doc.SaveToFile(std::filesystem::path(AArgs[1]), false, false);
  std::printf("saved %llu\n", static_cast<unsigned long long>(std::filesystem::file_size(AArgs[1])));
  return 0;
}

const probe::TProbeRegistrar kAddField("addfield", "addfield IN OUT PAGE KIND NAME x0,y0,x1,y1 [KEY=VALUE...]",
                                       AddField);

}  // namespace

namespace {

// flatten IN OUT: the component's flattening over every page (each field's
// value drawn, the field and its widgets removed), saved through the
// component.
int Flatten(probe::TProbeArgs& AArgs) {
  AArgs.ExpectNoOptions();
  if (AArgs.Count() != 2) throw probe::TUsageError{};
  TvnExPDFDocument doc;
  doc.LoadFromFile(std::filesystem::path(AArgs[0]), AArgs.Password());
  doc.FlattenFormFieldsOnPage("");
  doc.SaveToFile(std::filesystem::path(AArgs[1]), false, false);
  std::printf("saved %llu\n", static_cast<unsigned long long>(std::filesystem::file_size(AArgs[1])));
  return 0;
}

const probe::TProbeRegistrar kFlatten("flatten", "flatten IN OUT", Flatten);

}  // namespace

namespace {

// xfa FILE: per packet of the AcroForm's "XFA" array, its name and the
// size of its decoded data; a single XFA stream is listed as "xdp".
int Xfa(probe::TProbeArgs& AArgs) {
  AArgs.ExpectNoOptions();
  if (AArgs.Count() != 1) throw probe::TUsageError{};
  TvnPDDocument doc;
  doc.SetPassword(AArgs.Password());
  doc.LoadDocument(std::filesystem::path(AArgs[0]));
  TvnPDCatalog* catalog = doc.GetCatalog();
  TvnPDDictionary* form = catalog ? DictOf(catalog->GetAcroFormDict()) : nullptr;
  TvnPDBaseObject* xfa = form ? form->LookUp("XFA") : nullptr;
  if (!xfa) return 0;
  if (xfa->IsStream()) {
    probe::PrintRecord({"xdp", std::to_string(static_cast<TvnPDStream*>(xfa)->ReadAllData().size())});
    return 0;
  }
  if (!xfa->IsArray()) return 0;
  auto* a = static_cast<TvnPDArray*>(xfa);
  for (size_t i = 0; i + 1 < a->GetLength(); i += 2) {
    TvnPDBaseObject* name = a->Get(i);
    TvnPDBaseObject* packet = a->Get(i + 1);
    if (!name || !name->IsString() || !packet || !packet->IsStream()) continue;
    probe::PrintRecord({probe::Field(Utf8(TvnPDFormField::DecodeText(name))),
                        std::to_string(static_cast<TvnPDStream*>(packet)->ReadAllData().size())});
  }
  return 0;
}

const probe::TProbeRegistrar kXfa("xfa", "xfa FILE", Xfa);

}  // namespace
