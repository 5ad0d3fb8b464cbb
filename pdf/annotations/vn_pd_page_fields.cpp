// The page's form fields: found through the widgets of its "Annots".
#include <algorithm>
#include <cmath>
#include <unordered_set>
#include <vector>

#include "pdf/annotations/vn_pd_annot_internal.h"
#include "pdf/annotations/vn_pd_form_buttons.h"
#include "pdf/annotations/vn_pd_form_choice_box.h"
#include "pdf/annotations/vn_pd_form_text_field.h"
#include "pdf/annotations/vn_pd_signature_field.h"
#include "pdf/annotations/vn_pd_xfa_document.h"
#include "pdf/document/vn_pd_base_doc.h"
#include "pdf/document/vn_pd_writer.h"
#include "pdf/fonts/vn_glyph_names.h"
#include "pdf/graphics/vn_pd_action.h"
#include "pdf/objects/vn_methods.h"
#include "pdf/objects/vn_pd_stream.h"
#include "pdf/objects/vn_pd_string.h"
#include "pdf/objects/vn_stream.h"

#include "pdf/annotations/vn_pd_form_field.h"
#include "pdf/document/vn_pd_catalog.h"
#include "pdf/document/vn_pd_document.h"
#include "pdf/document/vn_pd_page.h"
#include "pdf/objects/vn_pd_array.h"
#include "pdf/objects/vn_pd_dictionary.h"

// Lists a page's form fields by walking the widget annotations in its Annots array and asking the
// catalog for each widget's field; it also writes new fields and removes existing ones.
// BuildFormFields fills the page's field list once, on first use by the count, lookup and update
// methods. AddFormField sets up the AcroForm, Fields and Annots entries and hands the field to a
// TFieldWriter, which creates the field dictionary, its widgets and their appearance streams as
// new numbered objects. A clone bound to the written dictionary then joins both the page list and
// the catalog. Removal undoes this in the field tree, the page's Annots, the page list and the
// catalog.
void TvnPDPage::BuildFormFields() {
  // The flag is set before any check, so a page without catalog or Annots array is never scanned
  // again and keeps an empty list.
  if (FFormFieldsBuilt) return;
  FFormFieldsBuilt = true;
  auto* doc = dynamic_cast<TvnPDDocument*>(FParentDoc);
  TvnPDCatalog* catalog = doc ? doc->GetCatalog() : nullptr;
  TvnPDDictionary* page = GetDict();
  TvnPDBaseObject* annots = page ? page->LookUp("Annots") : nullptr;
  // An Annots entry that is missing or is not an array leaves the list as it is, empty on first
  // build.
  if (!catalog || !annots || !annots->IsArray()) return;
  auto* a = static_cast<TvnPDArray*>(annots);
  // Each field once, at its first widget (a radio group's widgets, or one
  // widget listed twice, answer one field).
  std::unordered_set<const TvnPDFormField*> listed(FFormFields.begin(), FFormFields.end());
  for (size_t i = 0; i < a->GetLength(); ++i) {
    TvnPDBaseObject* e = a->Get(i);
    // Streams are dictionaries too, but no widget is one, so they are skipped with other
    // non-dictionary entries.
    if (!e || !e->IsDict() || e->IsStream()) continue;
    auto* d = static_cast<TvnPDDictionary*>(e);
    TvnPDBaseObject* subtype = d->LookUp("Subtype");
    // An entry with no Subtype is still tried as a widget, while any other subtype is skipped; the
    // catalog has the last word through GetAcroFormField.
    if (subtype && !subtype->IsName("Widget")) continue;
    TvnPDFormField* field = catalog->GetAcroFormField(d);
    if (!field) continue;
    // A widget listed here is on this page, /P or not: its appearance is
    // made with this page's size and resources.
    if (field->BaseObject() == d) field->SetParentElement(this);
    // insert returns false for a field already met, so each field is appended once, in the order
    // of its first widget in Annots.
    if (listed.insert(field).second) FFormFields.push_back(field);
  }
}

// Builds the list on first call, so the count reflects the page's Annots at that moment plus
// fields added here since.
int32_t TvnPDPage::GetFormFieldCount() {
  BuildFormFields();
  return static_cast<int32_t>(FFormFields.size());
}

TvnPDFormField* TvnPDPage::GetFormField(int32_t Index) {
  BuildFormFields();
  // Indices are 1-based: for three fields, 1 to 3 are valid, while 0, 4 and any negative index
  // give nullptr.
  if (Index < 1 || static_cast<size_t>(Index) > FFormFields.size()) return nullptr;
  return FFormFields[static_cast<size_t>(Index) - 1];
}

// Compares the partial name from GetFieldName and returns the first match in list order; the full
// qualified name is not consulted.
TvnPDFormField* TvnPDPage::GetFormField(const std::string& AFieldName) {
  for (int32_t i = 1, n = GetFormFieldCount(); i <= n; ++i) {
    TvnPDFormField* f = GetFormField(i);
    if (f && f->GetFieldName() == AFieldName) return f;
  }
  return nullptr;
}

void TvnPDPage::UpdateFormFieldChanges() {
  // Fields nobody loaded cannot have changed.
  auto* doc = dynamic_cast<TvnPDDocument*>(FParentDoc);
  TvnPDCatalog* catalog = doc ? doc->GetCatalog() : nullptr;
  if (!catalog || !catalog->FormFieldsLoaded()) return;
  // The count call builds the list if needed, then each field prepares its own appearance through
  // PrepareAP.
  for (int32_t i = 1, n = GetFormFieldCount(); i <= n; ++i)
    if (TvnPDFormField* f = GetFormField(i)) f->PrepareAP();
}

// ---- Writing new fields ----

using annot_internal::TextEntry;

namespace {

using vnMethods::FormatNumber;

// Returns the object as a dictionary only when it is a plain dictionary; streams and other types
// give nullptr.
TvnPDDictionary* DictOf(TvnPDBaseObject* AObject) {
  return AObject && AObject->IsDict() && !AObject->IsStream() ? static_cast<TvnPDDictionary*>(AObject) : nullptr;
}

// A reference carrying the object's own number and generation; the object must already be
// numbered, as NewDict and NewObjectNumber ensure for objects made here.
std::unique_ptr<TvnPDIndirectRef> RefTo(const TvnPDBaseObject* AObject) {
  return std::make_unique<TvnPDIndirectRef>(AObject->GetObjNumber(), AObject->GetGenNumber());
}

// Rounds with the current rounding mode, ties to even by default: 9.75 gives "10" and 10.5 gives
// "10". A value of magnitude 1e15 or more writes "0" instead of overflowing int64.
std::string Int(double AValue) {
  const double r = std::nearbyint(AValue);
  return std::fabs(r) < 1e15 ? vnMethods::IntToText(static_cast<int64_t>(r)) : "0";
}

// Only the first three colour values are written, space-separated, as an operand list for "rg" or
// "RG".
std::string Components(const TvnPDColorValue& AColor) {
  return FormatNumber(AColor.Value[0]) + " " + FormatNumber(AColor.Value[1]) + " " + FormatNumber(AColor.Value[2]);
}

// A direct array of reals owned by ADoc, used for rectangles, bounding boxes and matrices.
std::unique_ptr<TvnPDArray> Reals(TvnPDObjectHolder* ADoc, std::initializer_list<double> AValues) {
  auto a = std::make_unique<TvnPDArray>(ADoc);
  for (double v : AValues) a->Add(std::make_unique<TvnPDReal>(v));
  return a;
}

std::unique_ptr<TvnPDArray> ColorArray(TvnPDBaseDoc* ADoc, const TvnPDColorValue& AColor) {
  return Reals(ADoc, {AColor.Value[0], AColor.Value[1], AColor.Value[2]});
}

// The RGB value is unpacked as red in the low byte, green in the next and blue in the third, then
// formatted as PDF colour operands.
std::string TextColor(const vnFont::TvnFont& AFont) {
  const vnFont::TColor c = vnFont::ColorToRGB(AFont.GetColor());
  return vnMethods::RGBToPDFColor(static_cast<uint8_t>(c & 0xFF), static_cast<uint8_t>((c >> 8) & 0xFF),
                                  static_cast<uint8_t>((c >> 16) & 0xFF));
}

// Returns AOther for any symbol not listed, so the caller chooses the default mark.
char SymbolChar(TvnSelectionSymbol ASymbol, char AOther) {
  switch (ASymbol) {
    case TvnSelectionSymbol::csCheck: return '4';
    case TvnSelectionSymbol::csCircle: return 'l';
    case TvnSelectionSymbol::csCross: return '8';
    case TvnSelectionSymbol::csDiamond: return 'u';
    case TvnSelectionSymbol::csSquare: return 'n';
    case TvnSelectionSymbol::csStar: return 'H';
  }
  return AOther;
}

// Builds the dictionaries of one field added to a page.
class TFieldWriter {
 public:
  // Holds references only; the writer must not outlive the page, the documents or the AcroForm
  // dictionary it is given.
  TFieldWriter(TvnPDPage& APage, TvnPDDocument& ADoc, TvnPDBaseDoc& ABase, TvnPDDictionary& AAcroForm)
      : FPage(APage), FDoc(ADoc), FBase(ABase), FAcroForm(AAcroForm) {}

  // A new numbered dictionary registered with the document.
  TvnPDDictionary* NewDict() {
    // Generation 0 with a fresh number, marked changed so that it is written. The collection takes
    // ownership, and the returned pointer is only borrowed.
    auto d = std::make_unique<TvnPDDictionary>(FBase.NewObjectNumber(), 0, &FBase);
    d->SetIsChanged(true);
    TvnPDDictionary* raw = d.get();
    FBase.AddToCollection(std::move(d));
    return raw;
  }

  // Rectangle sides turned by the orientation (top-left page space).
  TvnPDRect TurnFieldRect(const TvnPDRect& R, TvnPDFormFieldOrientation O) {
    // Edges are read in top-left page space, where Bottom is below Top, so dy is the height.
    const double L = R.Left(), T = R.Top(), Rt = R.Right(), B = R.Bottom();
    const double dx = Rt - L, dy = B - T;
    const double pw = FPage.GetPageWidth(), ph = FPage.GetPageHeight();
    switch (O) {
      case TvnPDFormFieldOrientation::ffo0: return TvnPDRect(L, T, Rt, B);
      // At 90 degrees the sides are exchanged: Left 10, Top 20, Right 110, Bottom 50 gives dx 100
      // and dy 30, and the rectangle becomes (20, 110, 50, 10).
      case TvnPDFormFieldOrientation::ffo90: return TvnPDRect(T, L + dx, T + dy, L);
      case TvnPDFormFieldOrientation::ffo180: return TvnPDRect(pw - L, T, pw - L - dy, T + dy);
      case TvnPDFormFieldOrientation::ffo270:
        // At 270 degrees the sides are measured from the page width and height, and fabs keeps
        // each side non-negative.
        return TvnPDRect(std::fabs(pw - T), std::fabs(ph - L), std::fabs(pw - T - dy), std::fabs(ph - L - dx));
    }
    return TvnPDRect(L, T, Rt, B);
  }

  // Copies the field's rectangle, or returns an empty one at the origin when the field has none.
  static TvnPDRect RectOf(TvnPDFormField& AField) {
    TvnPDRect* r = AField.GetRect();
    return r ? TvnPDRect(r->Left(), r->Top(), r->Right(), r->Bottom()) : TvnPDRect(0, 0, 0, 0);
  }

  void AddWidgetEntries(TvnPDFormField& AField, TvnPDDictionary& ADict, TvnPDFormFieldOrientation AOrientation,
                        bool ARadioItem) {
    ADict.Add("Type", std::make_unique<TvnPDName>("Annot"));
    ADict.Add("Subtype", std::make_unique<TvnPDName>("Widget"));
    TvnPDRect r = TurnFieldRect(RectOf(AField), AOrientation);
    // The field's rectangle is relative to the crop box, so the crop box's left and top are added
    // before writing.
    if (TvnPDRect* crop = FPage.GetCropbox()) {
      r = TvnPDRect(r.Left() + crop->Left(), r.Top() + crop->Top(), r.Right() + crop->Left(),
                    r.Bottom() + crop->Top());
    }
    // Only the unturned rectangle has its Y values flipped into PDF's bottom-up space; turned
    // rectangles are written as TurnFieldRect made them.
    if (AOrientation == TvnPDFormFieldOrientation::ffo0)
      ADict.Add("Rect", Reals(&FBase, {r.Left(), FPage.FlipY(r.Top()), r.Right(), FPage.FlipY(r.Bottom())}));
    else
      ADict.Add("Rect", Reals(&FBase, {r.Left(), r.Top(), r.Right(), r.Bottom()}));
    static const char* const kStyles[] = {"S", "D", "B", "I", "U"};
    auto bs = std::make_unique<TvnPDDictionary>(&FBase);
    bs->Add("Type", std::make_unique<TvnPDName>("Border"));
    // The border style enum indexes the five style names, and the modulo keeps any larger value
    // inside the table.
    bs->Add("S", std::make_unique<TvnPDName>(kStyles[static_cast<int>(AField.GetBorderStyle()) % 5]));
    bs->Add("W", std::make_unique<TvnPDReal>(AField.GetBorderWidth()));
    ADict.Add("BS", std::move(bs));
    // Radio items leave out T and TU, so they stay widgets of the group that carries the name.
    if (!ARadioItem) {
      ADict.Add("T", TextEntry(AField.GetFieldName()));
      ADict.Add("TU", TextEntry(AField.GetAltFieldName()));
    }
  }

  // Fills AFf with field flags and AF with annotation flags. Text and choice bits are set or
  // cleared through the lambda, so a bit set earlier can be turned off again.
  void FieldFlags(TvnPDFormField& AField, int32_t& AFf, int32_t& AF) {
    using namespace form_flags;
    // Keeps the low nine bits of the caller's annotation flags and always ORs in 4.
    AF = 4 | (AField.GetFlags().Bits() & 0x1FF);
    AFf = 0;
    const TvnAcroFieldPreferences prefs = AField.GetPreferences();
    // Read-only comes from either the preference or the field's own read-only property.
    if (prefs.Has(TvnAcroFieldPreferencesType::afpdReadOnly) || AField.GetIsReadOnly()) AFf |= kReadOnly;
    if (prefs.Has(TvnAcroFieldPreferencesType::afpdRequired)) AFf |= kRequired;
    if (prefs.Has(TvnAcroFieldPreferencesType::afpdNoExport)) AFf |= kNoExport;
    auto set = [&](int32_t ABit, bool AOn) { AFf = AOn ? (AFf | ABit) : (AFf & ~ABit); };
    if (dynamic_cast<TvnPDFormPushButton*>(&AField)) AFf |= kPushButton;
    if (auto* t = dynamic_cast<TvnPDFormTextField*>(&AField)) {
      set(kPassword, t->GetIsPasswordField());
      set(kMultiLine, t->GetIsMultiLine());
      set(kFileSelect, t->GetIsFileSelect());
      set(kDoNotSpellCheck, t->GetIsDoNotSpellCheck());
      set(kDoNotScroll, t->GetIsDoNotScroll());
      // Comb is written only with a positive maximum length, and then multiline, password and file
      // select are cleared. A comb request without a maximum length adds no comb bit here.
      if (!t->GetIsComb()) {
        set(kComb, false);
      } else if (t->GetMaxLength() > 0) {
        set(kMultiLine, false);
        set(kPassword, false);
        set(kFileSelect, false);
        set(kComb, true);
      }
    }
    // Combo and list are told apart by their type: a combo box sets the combo bit, and a list box
    // clears it.
    if (auto* c = dynamic_cast<TvnPDFormComboBox*>(&AField)) {
      set(kCombo, true);
      if (c->GetIsSortedList()) AFf |= kSort;
      if (c->GetIsEditable()) AFf |= kEdit;
    } else if (auto* l = dynamic_cast<TvnPDFormListBox*>(&AField)) {
      set(kCombo, false);
      if (l->GetIsSortedList()) AFf |= kSort;
      if (l->GetIsMultiSelect()) AFf |= kMultiSelect;
    }
  }

  void AddFlags(TvnPDFormField& AField, TvnPDDictionary& ADict) {
    int32_t ff = 0, f = 0;
    FieldFlags(AField, ff, f);
    ADict.Add("Ff", std::make_unique<TvnPDInteger>(ff));
    ADict.Add("F", std::make_unique<TvnPDInteger>(f));
  }

  // The "AA" dictionary of the field's actions: each action under the key
  // of its trigger (the trigger list's item of the same index, else on
  // enter); a trigger outside the ten writes nothing for its action, a
  // later action of the same trigger replaces an earlier one.
  std::unique_ptr<TvnPDDictionary> FieldActions(TvnPDFormField& AField) {
    static const char* const kKeys[] = {"E", "X", "D", "U", "Fo", "Bl", "K", "F", "V", "C"};
    constexpr int32_t kCalculate = 9;
    auto aa = std::make_unique<TvnPDDictionary>(&FBase);
    const std::vector<std::unique_ptr<TvnPDAction>>& actions = AField.GetActions();
    const std::vector<int32_t>& triggers = AField.Triggers();
    for (size_t i = 0; i < actions.size(); ++i) {
      // Actions beyond the end of the trigger list fall back to trigger 0, the first key "E".
      const int32_t trigger = i < triggers.size() ? triggers[i] : 0;
      if (trigger < 0 || trigger > kCalculate) continue;
      // FCalculated tells AddToCalculationOrder, which runs later in FieldDict, that this field
      // needs a place in the calculation order.
      if (trigger == kCalculate) FCalculated = true;
      // SetKeyValue replaces an earlier entry, so of two actions for one trigger only the last is
      // kept.
      aa->SetKeyValue(kKeys[trigger], FPage.MakeActionDict(actions[i].get()));
    }
    return aa;
  }

  // "AA" when the field has actions.
  void AddFieldActions(TvnPDFormField& AField, TvnPDDictionary& ADict) {
    if (!AField.GetActions().empty()) ADict.Add("AA", FieldActions(AField));
  }

  // A push button's "A": its first action, each further one chained under
  // the first's "Next" so that none of the caller's actions is lost.
  void AddButtonAction(TvnPDFormField& AField, TvnPDDictionary& ADict) {
    std::unique_ptr<TvnPDDictionary> first;
    std::unique_ptr<TvnPDArray> next;
    // Null actions are skipped, so the first non-null action becomes "A" even when an earlier slot
    // is empty.
    for (const std::unique_ptr<TvnPDAction>& action : AField.GetActions()) {
      if (!action) continue;
      std::unique_ptr<TvnPDDictionary> d = FPage.MakeActionDict(action.get());
      if (!first) {
        first = std::move(d);
        continue;
      }
      if (!next) next = std::make_unique<TvnPDArray>(&FBase);
      next->Add(std::move(d));
    }
    // "Next" is added only when there is more than one action; a single action is written with no
    // "Next" entry.
    if (first && next) first->Add("Next", std::move(next));
    if (first) ADict.Add("A", std::move(first));
  }

  // A text field with a calculate action joins the form's calculation
  // order ("CO", made when missing; left alone when it is no array).
  void AddToCalculationOrder(TvnPDDictionary& AField) {
    // The flag is cleared on use, so the calculation order gets one entry per calculate request.
    if (!FCalculated) return;
    FCalculated = false;
    TvnPDBaseObject* co = FAcroForm.LookUp("CO");
    if (!co) {
      auto list = std::make_unique<TvnPDArray>(&FBase);
      list->Add(RefTo(&AField));
      FAcroForm.Add("CO", std::move(list));
    } else if (auto* list = dynamic_cast<TvnPDArray*>(co)) {
      list->Add(RefTo(&AField));
      list->SetIsChanged(true);
    } else {
      return;
    }
    FAcroForm.SetIsChanged(true);
  }

  // Builds the DA string from the font tag, the font size times 0.75 rounded by Int, and the text
  // colour. For example, size 16 and tag F1 give "/F1 12 Tf" followed by the colour and "rg".
  std::string DefaultAppearance(TvnPDFormField& AField, const std::string& ATag) {
    return "/" + ATag + " " + Int(AField.Font().GetSize() * 0.75) + " Tf " + TextColor(AField.Font()) + " rg";
  }

  // AField supplies the rotation, captions and symbol, and ABox the colours. Radio items pass the
  // item for both.
  std::unique_ptr<TvnPDDictionary> AppearanceCharacteristics(TvnPDFormField& AField, TvnPDFormField& ABox) {
    auto mk = std::make_unique<TvnPDDictionary>(&FBase);
    // A transparent box writes an empty BG array and sets NeedAppearances on the form as well.
    if (ABox.GetTransparent()) {
      mk->Add("BG", std::make_unique<TvnPDArray>(&FBase));
      FAcroForm.SetKeyValue("NeedAppearances", std::make_unique<TvnPDBoolean>(true));
    } else if (ABox.GetBackGroundColor().ColorSpace != TvnPDColorSpaceType::Transparent) {
      // A field given no background gets none, rather than black.
      mk->Add("BG", ColorArray(&FBase, ABox.GetBackGroundColor()));
    }
    mk->Add("BC", ColorArray(&FBase, ABox.GetBorderColor()));
    // The orientation enum indexes the four angles, so ffo0 to ffo270 map to 0, 90, 180 and 270.
    static const int kAngles[] = {0, 90, 180, 270};
    mk->Add("R", std::make_unique<TvnPDInteger>(kAngles[static_cast<int>(AField.GetOrientation())]));
    if (auto* b = dynamic_cast<TvnPDFormPushButton*>(&AField)) {
      mk->Add("AC", std::make_unique<TvnPDString>(b->GetDownCaption(), false));
      mk->Add("RC", std::make_unique<TvnPDString>(b->GetRollOverCaption(), false));
      mk->Add("CA", std::make_unique<TvnPDString>(b->GetNormalCaption(), false));
      mk->Add("TP", std::make_unique<TvnPDInteger>(static_cast<int32_t>(b->GetPushButtonCaptionPosition())));
    } else if (auto* c = dynamic_cast<TvnPDFormCheckBox*>(&AField)) {
      // A check box with an unlisted symbol falls back to '4', the same default Content uses.
      mk->Add("CA", std::make_unique<TvnPDString>(std::string(1, SymbolChar(c->GetSymbol(), '4')), false));
    }
    return mk;
  }

  // The font of the field registered in the page's resources (a page
  // without resources gets a dictionary of its own): the document's font
  // for the description, shared by every appearance and field.
  TvnPDBaseObject* RegisterFieldFont(vnFont::TvnFont& AFont, std::string& ATag) {
    // ATag is changed only when AddTextFont returns a font dictionary, so on failure it keeps its
    // earlier value.
    std::string tag;
    TvnPDBaseObject* dict = FPage.AddTextFont(AFont, tag);
    if (!dict) return nullptr;
    ATag = tag;
    return dict;
  }

  // One form XObject of the field (or of a radio item) in a state.
  std::unique_ptr<TvnPDBaseObject> FieldAppearance(TvnPDFormField& AField, std::string& ATag, int32_t AState,
                                                   TvnPDFormField* AItem, bool ADown) {
    vnFont::TvnFont& font = AField.Font();
    const TvnPDFormFieldOrientation o = AField.GetOrientation();
    // A radio item's own rectangle sets the size of its appearance; every other field uses its
    // own.
    const TvnPDRect r = TurnFieldRect(RectOf(AItem ? *AItem : AField), o);
    const double W = std::fabs(r.Right() - r.Left()), H = std::fabs(r.Bottom() - r.Top());
    // A font with no name is named Arial on the field itself, so later appearances and the DA
    // string use that name too.
    if (font.GetName().empty()) font.SetName("Arial");
    TvnPDBaseObject* fontDict = RegisterFieldFont(font, ATag);
    // Without a registered font no stream is made, and the caller's put skips the missing entry.
    if (!fontDict) return nullptr;
    const bool turned = o == TvnPDFormFieldOrientation::ffo90 || o == TvnPDFormFieldOrientation::ffo270;
    // For 90 and 270 degrees the box's width and height are exchanged, so the matrix can turn the
    // drawing into the field's rectangle.
    const double bw = turned ? H : W, bh = turned ? W : H;
    auto dict = std::make_unique<TvnPDDictionary>(&FBase);
    dict->Add("Subtype", std::make_unique<TvnPDName>("Form"));
    dict->Add("BBox", Reals(&FBase, {0, 0, bw, bh}));
    switch (o) {
      case TvnPDFormFieldOrientation::ffo0: dict->Add("Matrix", Reals(&FBase, {1, 0, 0, 1, 0, 0})); break;
      // At 90 degrees the matrix maps (x, y) to (-y + bh, x), which keeps the turned box inside
      // positive coordinates.
      case TvnPDFormFieldOrientation::ffo90: dict->Add("Matrix", Reals(&FBase, {0, 1, -1, 0, bh, 0})); break;
      case TvnPDFormFieldOrientation::ffo180: dict->Add("Matrix", Reals(&FBase, {-1, 0, 0, -1, bw, bh})); break;
      case TvnPDFormFieldOrientation::ffo270: dict->Add("Matrix", Reals(&FBase, {0, -1, 1, 0, 0, bw})); break;
    }
    auto resources = std::make_unique<TvnPDDictionary>(&FBase);
    auto procSet = std::make_unique<TvnPDArray>(&FBase);
    procSet->Add(std::make_unique<TvnPDName>("PDF"));
    procSet->Add(std::make_unique<TvnPDName>("Text"));
    resources->Add("ProcSet", std::move(procSet));
    // A radio item's Off state (state 1) draws only a frame and no text, so it gets no font
    // resource.
    if (!(AItem && AState == 1)) {
      auto fonts = std::make_unique<TvnPDDictionary>(&FBase);
      fonts->Add(ATag, RefTo(fontDict));
      resources->Add("Font", std::move(fonts));
    }
    dict->Add("Resources", std::move(resources));
    // A check box with font size 0 gets 16 before its content is built; its mark is drawn at the
    // full size, not 0.75 of it.
    if (AField.GetFormFieldType() == TvnFormFieldType::ftCheckBox && font.GetSize() == 0) font.SetSize(16);
    // W and H are the unturned sizes; the content draws in the box's own space and the matrix does
    // the turning.
    const std::string content = Content(AField, ATag, AState, AItem, ADown, W, H);
    dict->Add("Length", std::make_unique<TvnPDInteger>(static_cast<int32_t>(content.size())));
    dict->SetIsChanged(true);
    // The stream gets its own object number, and the dictionary only receives a reference to it.
    const uint32_t number = FBase.NewObjectNumber();
    auto stream = std::make_unique<TvnPDStream>(RefPtr<TvnStream>(TvnMemoryStream::Create(content)), std::move(dict),
                                                number, 0);
    stream->SetIsChanged(true);
    FBase.AddToCollection(std::move(stream));
    return std::make_unique<TvnPDIndirectRef>(number, 0);
  }

  std::string Content(TvnPDFormField& AField, const std::string& ATag, int32_t AState, TvnPDFormField* AItem,
                      bool ADown, double W, double H) {
    vnFont::TvnFont& font = AField.Font();
    // Colours come from the radio item when there is one, else from the field.
    TvnPDFormField& box = AItem ? *AItem : AField;
    const std::string BG = Components(box.GetBackGroundColor()), BC = Components(box.GetBorderColor());
    // A field given no background draws none: the black of an unset
    // colour would hide its black text or mark.
    const bool noBG = box.GetBackGroundColor().ColorSpace == TvnPDColorSpaceType::Transparent;
    // With no background, boxFill is empty and the box shows what lies under it.
    const std::string boxFill =
        noBG ? std::string() : BG + " rg 0 0 " + FormatNumber(W) + " " + FormatNumber(H) + " re f ";
    const std::string TC = TextColor(font);
    const std::string w = FormatNumber(W), h = FormatNumber(H);
    const std::string w1 = FormatNumber(W - 1), h1 = FormatNumber(H - 1);
    const std::string w2 = FormatNumber(W - 2), h2 = FormatNumber(H - 2);
    const std::string w4 = FormatNumber(W - 4), h4 = FormatNumber(H - 4);
    // Text in the text, choice and button cases is set at 0.75 of the font size, rounded: size 13
    // gives "10".
    const std::string sz75 = Int(font.GetSize() * 0.75);
    // The cached value is converted to ANSI and escaped as a literal string before being placed
    // before "Tj".
    const std::string value = TvnPDString::EscapeLiteral(vnMethods::WideToAnsi(AField.CachedValue()));
    switch (AField.GetFormFieldType()) {
      case TvnFormFieldType::ftCheckBox:
      case TvnFormFieldType::ftRadio: {
        const bool radio = AField.GetFormFieldType() == TvnFormFieldType::ftRadio;
        // Check boxes always draw '4'; only a radio group's symbol changes the mark, with 'l' as
        // its default.
        std::string sym = "4";
        if (auto* g = dynamic_cast<TvnPDFormRadioButton*>(&AField)) sym = std::string(1, SymbolChar(g->GetSymbol(), 'l'));
        // The mark text ends with "Q", which closes the "q" that the up or down frame string opens
        // just before it.
        const std::string text = "BT /" + ATag + " " + vnMethods::IntToText(font.GetSize()) + " Tf " + TC + " rg " +
                                 " 1 0 0 1 0.77 1.405 Tm (" + sym + ") Tj ET Q";
        const std::string frame = (noBG ? std::string() : BG + " rg 0 w 0.6 0.6 " + w2 + " " + h2 + " re f ") + BC;
        // A pressed radio item fills the whole box, draws a black border, and adds the mark only
        // in state 0, the On state.
        if (radio && ADown) {
          const std::string down = frame + " RG " + (noBG ? std::string() : "0 0 " + w + " " + h + " re f ") +
                                   "0 G 1 w 0.5 0.5 " + w1 + " " + h1;
          return AState == 0 ? down + " re s q 1 1 " + w2 + " " + h2 + " re W n " + text : down + " re s";
        }
        // State 2 of a check box is its pressed look, and it is empty.
        if (!radio && AState == 2) return "";
        const std::string up = frame + " RG 1 w 0.5 0.5 " + w1 + " " + h1 + " re s";
        // State 0 is checked and draws the frame plus the clipped mark; state 1 is unchecked and
        // draws the frame only.
        return AState == 0 ? up + " q 1 1 " + w2 + " " + h2 + " re W n " + text : up;
      }
      case TvnFormFieldType::ftButton: {
        auto* b = dynamic_cast<TvnPDFormPushButton*>(&AField);
        // State 1 shows the rollover caption, state 2 the down caption and any other state the
        // normal caption; without a push button the caption is empty.
        const std::string caption = !b ? std::string()
                                    : AState == 1 ? b->GetRollOverCaption()
                                    : AState == 2 ? b->GetDownCaption()
                                                  : b->GetNormalCaption();
        vnFont::TvnFont screen(font.GetName(), font.GetSize(), font.GetStyle(), font.GetColor());
        // The horizontal centre is always measured on the normal caption, whichever caption is
        // drawn.
        const double cx = b ? GetFontTextExtent(b->GetNormalCaption(), screen).Width : 0;
        const double size = font.GetSize();
        // For W 100, caption width 40, H 30 and size 12, x is (100 - 40) / 2 = 30, and y is 30 -
        // (floor(18 / 2) + 9) = 12.
        const double x = (W - cx) / 2, y = H - (std::floor(std::fabs(H - size) / 2) + size * 0.75);
        return boxFill + BC + " RG 0 w 1 1 " + w2 + " " + h2 + " re s 1 g 2 2 m 2 " + h2 + " l " + w2 + " " + h2 +
               " l " + w4 + " " + h4 + " l 4 " + h4 + " l 4 4 l f 0.502 g " + w2 + " " + h2 + " m " + w2 +
               " 2 l 2 2 l 4 4 l " + w4 + " 4 l " + w4 + " " + h4 + " l f q 4 4 " + FormatNumber(W - 8) + " " +
               FormatNumber(H - 8) + " re W n BT /" + ATag + " " + sz75 + " Tf " + TC + " rg  1 0 0 1 " +
               FormatNumber(x) + " " + FormatNumber(y) + " Tm " + TvnPDString::EscapeLiteral(caption) + " Tj ET Q";
      }
      case TvnFormFieldType::ftText: {
        const double size = font.GetSize();
        // State 0 puts the baseline near the top; state 1 centres it. For H 20 and size 12, state
        // 0 gives 6 and state 1 gives (20 - 12) / 2 + 1.8 = 5.8.
        const std::string position = AState == 0 ? " 2 " + FormatNumber(H - size - 2)
                                                 : "2 " + FormatNumber((H - std::fabs(size)) / 2 + size * 3 / 20);
        return boxFill + BC + " RG 0.5 0.5 " + w1 + " " + h1 + " re S /Tx BMC q 1 1 " + w2 + " " + h2 + " re W n BT /" +
               ATag + " " + sz75 + " Tf " + TC + " rg " + position + " Td " + value + " Tj ET Q EMC";
      }
      case TvnFormFieldType::ftComboBox:
      case TvnFormFieldType::ftListBox:
        // Choice boxes draw a bevelled frame and the current value at a fixed offset inside it;
        // options are not drawn.
        return boxFill + BC + " RG 1 w 0.5 0.5 " + w1 + " " + h1 + " re s 0.502 g 1 1 m 1 " + h1 + " l " + w1 + " " +
               h1 + " l " + w2 + " " + h2 + " l 2 " + h2 + " l 2 2 l f 0.7529 g " + w1 + " " + h1 + " m " + w1 +
               " 1 l 1 1 l 2 2 l " + w2 + " 2 l " + w2 + " " + h2 + " l f /Tx BMC q 2 2 " + w4 + " " + h4 +
               " re W n BT /" + ATag + " " + sz75 + " Tf " + TC + " rg  1 0 0 1 4 4.59 Tm " + value + " Tj ET Q EMC";
      case TvnFormFieldType::ftSignature:
        return SignatureContent(AField, ATag, W, H);
    }
    return {};
  }

  // The lines of a visible signature, fitted to the field by lowering the
  // font size.
  std::string SignatureContent(TvnPDFormField& AField, const std::string& ATag, double W, double H) {
    // Lines are built only for a signature field with a certificate file name; otherwise the box
    // is filled and framed without text.
    auto* sig = dynamic_cast<TvnPDSignatureField*>(&AField);
    vnFont::TvnFont& font = AField.Font();
    std::vector<std::string> lines;
    if (sig && !sig->Settings().PFXFileName.empty()) {
      const TvnPDSignatureFieldSettings& s = sig->Settings();
      auto label = [&](const char* ALabel) { return s.ShowLabels ? std::string(ALabel) : std::string(); };
      if (s.ShowName) lines.push_back(label("Digitally signed by: ") + s.SignerName);
      if (s.ShowReason) lines.push_back(label("Reason: ") + s.Reason);
      if (s.ShowLocation) lines.push_back(label("Location: ") + s.Location);
      if (s.ShowDate) {
        std::string date;
        // A zero date writes the label alone. Otherwise the formatted date loses its "D:" prefix
        // and is cut to 14 characters.
        if (s.DateTime != 0) {
          date = vnMethods::FormatPDFDate(vnMethods::DateFromDays(s.DateTime));
          if (date.rfind("D:", 0) == 0) date = date.substr(2);
          date = date.substr(0, 14);
        }
        lines.push_back(label("Date: ") + date);
      }
    }
    TvnPDRect* rect = AField.GetRect();
    // The field's rectangle, rounded and made non-negative, sets the space the text must fit; W
    // and H are used only when the field has none.
    const double wr = rect ? std::fabs(std::nearbyint(rect->Right() - rect->Left())) : W;
    const double hr = rect ? std::fabs(std::nearbyint(rect->Bottom() - rect->Top())) : H;
    std::vector<std::string> out;
    for (;;) {
      out.clear();
      bool fits = true;
      vnFont::TvnFont screen(font.GetName(), font.GetSize(), font.GetStyle(), font.GetColor());
      for (const std::string& l : lines) {
        // Widths are measured at screen size and scaled by 0.75 before being compared with the
        // width less 4 for margins.
        if (std::nearbyint(GetFontTextExtent(l, screen).Width * 0.75) <= wr - 4) {
          out.push_back(l);
          continue;
        }
        fits = false;
        // A line that is too wide is split once at its last space; a line without a space is kept
        // whole.
        const size_t cut = l.find_last_of(' ');
        std::string head = cut == std::string::npos ? l : l.substr(0, cut);
        while (!head.empty() && head.back() == ' ') head.pop_back();
        out.push_back(head);
        if (cut != std::string::npos) out.push_back(l.substr(cut + 1));
      }
      if (!fits) {
        double total = 0;
        for (const std::string& l : lines) total += GetFontTextExtent(l, screen).Height;
        // The total height adds one font size per gap between the lines before they were split.
        total += font.GetSize() * (lines.empty() ? 0 : static_cast<double>(lines.size()) - 1);
        // The font shrinks by 2 per pass only while the lines are taller than the height less 4;
        // when they fit in height, the split lines are kept even if still too wide.
        if (hr - 4 < total) {
          font.SetSize(font.GetSize() - 2);
        } else {
          fits = true;
        }
      }
      // Stops once the text fits, or when the size reaches 3 or less, so the loop always ends.
      if (fits || font.GetSize() <= 3) break;
    }
    // The font size may have been lowered above, and the new size also stays on the field's font.
    const std::string sz = Int(font.GetSize() * 0.75);
    // "q" first: the content ends with "Q".
    std::string c = "q " + Components(AField.GetBackGroundColor()) + " rg 0 0 " + FormatNumber(W) + " " +
                    FormatNumber(H) + " re f " + Components(AField.GetBorderColor()) + " RG  BT /" + ATag + " " + sz +
                    " Tf " + TextColor(font) + " rg  1 0 0 1 0 " + FormatNumber(hr - 2) + " Tm 0 -" + sz + " TD ";
    // "TD" moves down by one size and sets the leading, so each "T*" steps one line lower. Empty
    // lines write no text and no line step.
    for (size_t i = 0; i < out.size(); ++i) {
      if (out[i].empty()) continue;
      c += TvnPDString::EscapeLiteral(out[i]) + " Tj ";
      if (i + 1 < out.size()) c += "T* ";
    }
    return c + "ET Q";
  }

  // AItem is set only for radio items; it picks the rectangle and the colours and names the On
  // state.
  std::unique_ptr<TvnPDDictionary> AppearanceDict(TvnPDFormField& AField, std::string& ATag, TvnPDFormField* AItem) {
    auto ap = std::make_unique<TvnPDDictionary>(&FBase);
    auto app = [&](int32_t AState, bool ADown = false) { return FieldAppearance(AField, ATag, AState, AItem, ADown); };
    // Appearances that fail, for lack of a font, are left out rather than written as null.
    auto put = [](TvnPDDictionary& ADict, const std::string& AKey, std::unique_ptr<TvnPDBaseObject> AValue) {
      if (AValue) ADict.Add(AKey, std::move(AValue));
    };
    switch (AField.GetFormFieldType()) {
      case TvnFormFieldType::ftButton:
        // The normal, down and rollover appearances use states 0, 2 and 1, which match the
        // captions Content picks.
        put(*ap, "N", app(0));
        put(*ap, "D", app(2));
        put(*ap, "R", app(1));
        break;
      // The check box has two normal states, "Yes" drawn from state 0 and "Off" from state 1; its
      // D is one stream from state 2, which is empty.
      case TvnFormFieldType::ftCheckBox: {
        auto n = std::make_unique<TvnPDDictionary>(&FBase);
        put(*n, "Yes", app(0));
        put(*n, "Off", app(1));
        ap->Add("N", std::move(n));
        put(*ap, "D", app(2));
        break;
      }
      case TvnFormFieldType::ftRadio: {
        // The radio item's on-state name is its cached value, so AS and V in RadioGroup must use
        // the same string.
        const std::string on = AItem ? vnMethods::WideToAnsi(AItem->CachedValue()) : std::string("On");
        for (bool down : {false, true}) {
          auto d = std::make_unique<TvnPDDictionary>(&FBase);
          put(*d, on, app(0, down));
          put(*d, "Off", app(1, down));
          ap->Add(down ? "D" : "N", std::move(d));
        }
        break;
      }
      case TvnFormFieldType::ftText: {
        auto* t = dynamic_cast<TvnPDFormTextField*>(&AField);
        // A multiline text field uses state 0, with the text near the top; a single-line field
        // uses state 1, centred.
        put(*ap, "N", app(t && t->GetIsMultiLine() ? 0 : 1));
        break;
      }
      default:
        put(*ap, "N", app(0));
        break;
    }
    return ap;
  }

  // The signature placeholder: one key whose blanks the writer replaces
  // with the signature when the document is saved.
  std::unique_ptr<TvnPDIndirectRef> SignaturePlaceholder(TvnPDSignatureField& AField) {
    // The placeholder dictionary is a new numbered object, and V of the signature field refers to
    // it.
    TvnPDDictionary* d = NewDict();
    static const char* const kSubFilters[] = {"adbe.x509.rsa_sha1", "adbe.pkcs7.detached", "adbe.pkcs7.sha1"};
    const TvnPDSignatureFieldSettings& s = AField.Settings();
    TvnSignature& rec = FBase.GetSignature();
    rec.Author = s.Author;
    rec.ContactInfo = s.ContactInfo;
    rec.Location = s.Location;
    rec.Reason = s.Reason;
    rec.Filter = s.Handler;
    rec.PFXFileName = s.PFXFileName;
    rec.PFXPassWord = s.PFXPassWord;
    // The sub-filter enum picks one of three names, and the modulo keeps larger values inside the
    // table.
    rec.Subfilter = kSubFilters[static_cast<int>(s.SubFilter) % 3];
    rec.DateTime = s.DateTime;
    rec.Visible = s.Visible;
    // The value is kPlaceholderSpaces spaces, which reserves room in the saved file for the writer
    // to fill in.
    d->Add(TvnPDWriter::kPlaceholderKey, std::make_unique<TvnPDName>(std::string(TvnPDWriter::kPlaceholderSpaces, ' ')));
    return RefTo(d);
  }

  // The field dictionary of a kind other than the radio group.
  std::unique_ptr<TvnPDIndirectRef> FieldDict(TvnPDFormField& AField, std::string& ATag) {
    // The dictionary serves as both field and widget: it carries the widget entries, T and TU.
    TvnPDDictionary* d = NewDict();
    const TvnPDFormFieldOrientation o = AField.GetOrientation();
    AddWidgetEntries(AField, *d, o, false);
    // Q is the justification enum written as an integer, made fresh for each use since Add takes
    // ownership.
    const auto q = [&] { return std::make_unique<TvnPDInteger>(static_cast<int32_t>(AField.GetJustification())); };
    const std::string value = vnMethods::WideToAnsi(AField.CachedValue());
    // Text, choice and signature fields return from their cases; buttons, check boxes and other
    // kinds fall through to add DA after the switch.
    switch (AField.GetFormFieldType()) {
      case TvnFormFieldType::ftButton:
        d->Add("Q", q());
        d->Add("FT", std::make_unique<TvnPDName>("Btn"));
        AddFlags(AField, *d);
        AddButtonAction(AField, *d);
        d->Add("MK", AppearanceCharacteristics(AField, AField));
        d->Add("H", std::make_unique<TvnPDName>("P"));
        d->Add("AP", AppearanceDict(AField, ATag, nullptr));
        break;
      case TvnFormFieldType::ftCheckBox: {
        d->Add("Q", q());
        AddFlags(AField, *d);
        d->Add("FT", std::make_unique<TvnPDName>("Btn"));
        AddFieldActions(AField, *d);
        d->Add("H", std::make_unique<TvnPDName>("N"));
        auto* c = dynamic_cast<TvnPDFormCheckBox*>(&AField);
        const std::string state = c && c->GetIsChecked() ? "Yes" : "Off";
        d->Add("V", std::make_unique<TvnPDName>(state));
        d->Add("AS", std::make_unique<TvnPDName>(state));
        d->Add("DV", std::make_unique<TvnPDName>(state));
        d->Add("AP", AppearanceDict(AField, ATag, nullptr));
        d->Add("MK", AppearanceCharacteristics(AField, AField));
        break;
      }
      case TvnFormFieldType::ftText: {
        d->Add("Q", q());
        AddFieldActions(AField, *d);
        d->Add("MK", AppearanceCharacteristics(AField, AField));
        d->Add("AP", AppearanceDict(AField, ATag, nullptr));
        d->Add("FT", std::make_unique<TvnPDName>("Tx"));
        d->Add("DA", std::make_unique<TvnPDString>(DefaultAppearance(AField, ATag), false));
        d->Add("V", TextEntry(value));
        d->Add("DV", TextEntry(AField.GetDefaultValue()));
        // MaxLen is written only when positive, the same test that enables the comb bit in
        // FieldFlags.
        if (auto* t = dynamic_cast<TvnPDFormTextField*>(&AField); t && t->GetMaxLength() > 0)
          d->Add("MaxLen", std::make_unique<TvnPDInteger>(t->GetMaxLength()));
        AddFlags(AField, *d);
        // Runs after AddFieldActions, which sets FCalculated, so a calculate trigger puts the
        // field into CO.
        AddToCalculationOrder(*d);
        return RefTo(d);
      }
      case TvnFormFieldType::ftComboBox:
      case TvnFormFieldType::ftListBox: {
        auto* c = dynamic_cast<TvnPDFormChoiceBox*>(&AField);
        d->Add("Q", q());
        AddFieldActions(AField, *d);
        std::vector<std::string> options;
        for (int32_t i = 0, n = c ? c->OptionCount() : 0; i < n; ++i) options.push_back(c->GetOptions(i));
        // Options are sorted by byte order when the list is sorted, and Opt is written in that
        // order.
        if (c && c->GetIsSortedList()) std::sort(options.begin(), options.end());
        auto opt = std::make_unique<TvnPDArray>(&FBase);
        for (const std::string& s : options) opt->Add(TextEntry(s));
        d->Add("Opt", std::move(opt));
        d->Add("FT", std::make_unique<TvnPDName>("Ch"));
        d->Add("MK", AppearanceCharacteristics(AField, AField));
        d->Add("AP", AppearanceDict(AField, ATag, nullptr));
        d->Add("DA", std::make_unique<TvnPDString>(DefaultAppearance(AField, ATag), false));
        std::string v = value;
        if (auto* combo = dynamic_cast<TvnPDFormComboBox*>(&AField)) {
          const int32_t i = combo->GetSelectedItemIndex();
          // A combo box with no value takes the option at its selected index, read from the
          // options as written here, sorted when sorting is on; out-of-range indices keep the
          // empty value.
          if (i >= 0 && i < static_cast<int32_t>(options.size()) && value.empty()) v = options[i];
        }
        d->Add("V", TextEntry(v));
        d->Add("DV", TextEntry(AField.GetDefaultValue()));
        AddFlags(AField, *d);
        return RefTo(d);
      }
      case TvnFormFieldType::ftSignature: {
        d->Add("MK", AppearanceCharacteristics(AField, AField));
        d->Add("AP", AppearanceDict(AField, ATag, nullptr));
        d->Add("FT", std::make_unique<TvnPDName>("Sig"));
        // P is added only when the page dictionary is an indirect object that can be referenced.
        if (TvnPDDictionary* page = FPage.GetDict(); page && !page->IsDirect()) d->Add("P", RefTo(page));
        // V with the placeholder is written only when a certificate file is named, which is also
        // when SignatureContent writes lines.
        if (auto* s = dynamic_cast<TvnPDSignatureField*>(&AField); s && !s->Settings().PFXFileName.empty())
          d->Add("V", SignaturePlaceholder(*s));
        AddFlags(AField, *d);
        return RefTo(d);
      }
      default:
        break;
    }
    d->Add("DA", std::make_unique<TvnPDString>(DefaultAppearance(AField, ATag), false));
    return RefTo(d);
  }

  // Writes the group as a field without a widget, and each item as a widget kid that is also
  // appended to AAnnots; the group itself goes only into Fields.
  std::unique_ptr<TvnPDIndirectRef> RadioGroup(TvnPDFormRadioButton& AGroup, std::string& ATag,
                                               TvnPDArray& AAnnots) {
    TvnPDDictionary* g = NewDict();
    const int32_t selected = AGroup.GetSelectedItemIndex();
    const int32_t count = AGroup.GetItemCount();
    const bool keep = AGroup.GetAtleastOneSelectedItem();
    std::string v = "Off";
    // V names the selected item only when the index is in range and the group keeps at least one
    // item selected; otherwise it is "Off".
    if (selected >= 0 && selected < count && keep)
      v = vnMethods::WideToAnsi(AGroup.GetRadioItem(selected)->CachedValue());
    g->Add("DV", std::make_unique<TvnPDName>(AGroup.GetDefaultValue()));
    g->Add("V", std::make_unique<TvnPDName>(v));
    g->Add("FT", std::make_unique<TvnPDName>("Btn"));
    g->Add("T", TextEntry(AGroup.GetFieldName()));
    g->Add("TU", TextEntry(AGroup.GetAltFieldName()));
    auto kids = std::make_unique<TvnPDArray>(&FBase);
    TvnPDArray* kidsRaw = kids.get();
    g->Add("Kids", std::move(kids));
    g->Add("F", std::make_unique<TvnPDInteger>(4));
    // keep picks 0xC000 instead of 0x8000 for the group's Ff, and the same value is ORed into
    // every widget's Ff.
    g->Add("Ff", std::make_unique<TvnPDInteger>(keep ? 0xC000 : 0x8000));
    for (int32_t i = 0; i < count; ++i) {
      TvnPDRadioItem* item = AGroup.GetRadioItem(i);
      TvnPDDictionary* w = NewDict();
      AddWidgetEntries(*item, *w, item->GetOrientation(), true);
      int32_t ff = 0, f = 0;
      // Flags come from the group, so all items share its read-only, required and action settings.
      FieldFlags(AGroup, ff, f);
      // The widget's flags must not hide the group's radio bits.
      w->Add("Ff", std::make_unique<TvnPDInteger>(ff | (keep ? 0xC000 : 0x8000)));
      w->Add("F", std::make_unique<TvnPDInteger>(f));
      w->Add("Parent", RefTo(g));
      auto mk = AppearanceCharacteristics(*item, *item);
      // The group's symbol replaces the CA that AppearanceCharacteristics wrote for the item, with
      // 'l' as default.
      mk->Add("CA", std::make_unique<TvnPDString>(std::string(1, SymbolChar(AGroup.GetSymbol(), 'l')), false));
      w->Add("MK", std::move(mk));
      AddFieldActions(AGroup, *w);
      const std::string itemValue = vnMethods::WideToAnsi(item->CachedValue());
      // AS follows the selected index even when V is "Off" because keep is false.
      w->Add("AS", std::make_unique<TvnPDName>(i == selected ? itemValue : std::string("Off")));
      w->Add("H", std::make_unique<TvnPDName>("P"));
      w->Add("AP", AppearanceDict(AGroup, ATag, item));
      w->Add("DA", std::make_unique<TvnPDString>(DefaultAppearance(AGroup, ATag), false));
      kidsRaw->Add(RefTo(w));
      // The same widget is referenced twice, from the group's Kids and from the page's Annots.
      AAnnots.Add(RefTo(w));
    }
    return RefTo(g);
  }

 private:
  // The page that receives the field: its size, crop box, resources and action conversion.
  TvnPDPage& FPage;
  TvnPDDocument& FDoc;
  // The low-level document that numbers and stores every object written here.
  TvnPDBaseDoc& FBase;
  // The AcroForm dictionary, updated for CO and NeedAppearances.
  TvnPDDictionary& FAcroForm;
  // A calculate action was written for the field being added.
  bool FCalculated = false;
};

}  // namespace

void TvnPDPage::AddFormField(TvnPDFormField* AFormField) {
  auto* doc = dynamic_cast<TvnPDDocument*>(FParentDoc);
  TvnPDBaseDoc* base = doc ? doc->GetBaseDoc() : nullptr;
  TvnPDDictionary* page = GetDict();
  TvnPDDictionary* root = base ? DictOf(base->GetDocRoot()) : nullptr;
  // Without a field, a base document, a page dictionary or a root dictionary nothing is written.
  if (!AFormField || !base || !page || !root) return;
  // Builds the page list from the existing Annots before anything is added, so the copy appended
  // at the end is not found a second time.
  BuildFormFields();
  TvnPDDictionary* form = DictOf(root->LookUp("AcroForm"));
  TvnPDDictionary* made = nullptr;
  // A missing or non-dictionary AcroForm is replaced by a new numbered one, referenced from the
  // root.
  if (!form) {
    auto d = std::make_unique<TvnPDDictionary>(base->NewObjectNumber(), 0, base);
    made = d.get();
    base->AddToCollection(std::move(d));
    root->SetKeyValue("AcroForm", RefTo(made));
    form = made;
  }
  TFieldWriter w(*this, *doc, *base, *form);
  // The page rotation sets the field's orientation; any value other than 0, 90, 180 or 270 leaves
  // it as it was.
  switch (GetRotate()) {
    case 0: AFormField->SetOrientation(TvnPDFormFieldOrientation::ffo0); break;
    case 90: AFormField->SetOrientation(TvnPDFormFieldOrientation::ffo90); break;
    case 180: AFormField->SetOrientation(TvnPDFormFieldOrientation::ffo180); break;
    case 270: AFormField->SetOrientation(TvnPDFormFieldOrientation::ffo270); break;
    default: break;
  }
  auto* signature = dynamic_cast<TvnPDSignatureField*>(AFormField);
  // SigFlags is added once, for the first signature field, and an existing value is kept.
  if (signature && !form->LookUp("SigFlags")) form->Add("SigFlags", std::make_unique<TvnPDInteger>(3));
  TvnPDArray* fields = form->LookUp("Fields") && form->LookUp("Fields")->IsArray()
                           ? static_cast<TvnPDArray*>(form->LookUp("Fields"))
                           : nullptr;
  // A missing or non-array Fields entry is replaced by an empty array; Annots is handled the same
  // way below.
  if (!fields) {
    form->SetKeyValue("Fields", std::make_unique<TvnPDArray>(base));
    fields = static_cast<TvnPDArray*>(form->LookUp("Fields"));
  }
  // Set for every field. A signature field resets it to false below, though a transparent box can
  // set it back in AppearanceCharacteristics.
  form->SetKeyValue("NeedAppearances", std::make_unique<TvnPDBoolean>(true));
  TvnPDArray* annots = page->LookUp("Annots") && page->LookUp("Annots")->IsArray()
                           ? static_cast<TvnPDArray*>(page->LookUp("Annots"))
                           : nullptr;
  if (!annots) {
    page->SetKeyValue("Annots", std::make_unique<TvnPDArray>(base));
    annots = static_cast<TvnPDArray*>(page->LookUp("Annots"));
  }
  std::string tag;
  std::unique_ptr<TvnPDIndirectRef> ref;
  const TvnFormFieldType kind = AFormField->GetFormFieldType();
  if (auto* radio = dynamic_cast<TvnPDFormRadioButton*>(AFormField)) {
    ref = w.RadioGroup(*radio, tag, *annots);
  } else if (kind == TvnFormFieldType::ftSignature && signature) {
    form->SetKeyValue("NeedAppearances", std::make_unique<TvnPDBoolean>(false));
    ref = w.FieldDict(*AFormField, tag);
  } else if (kind != TvnFormFieldType::ftSignature) {
    ref = w.FieldDict(*AFormField, tag);
  }
  // The AcroForm, Fields and Annots entries made above stay in place even when no field was
  // written.
  if (!ref) return;
  fields->Add(ref->Clone());
  fields->SetIsChanged(true);
  // Radio widgets are already in Annots from RadioGroup, so only the other kinds add their merged
  // field and widget here.
  if (!dynamic_cast<TvnPDFormRadioButton*>(AFormField)) annots->Add(ref->Clone());
  annots->SetIsChanged(true);
  // The field's font for viewers that draw the field themselves.
  TvnPDDictionary* dr = DictOf(form->LookUp("DR"));
  // DR and its Font dictionary are created when missing, so the copy below has a target.
  if (!dr) {
    form->SetKeyValue("DR", std::make_unique<TvnPDDictionary>(base));
    dr = DictOf(form->LookUp("DR"));
  }
  TvnPDDictionary* drFonts = DictOf(dr->LookUp("Font"));
  if (!drFonts) {
    dr->SetKeyValue("Font", std::make_unique<TvnPDDictionary>(base));
    drFonts = DictOf(dr->LookUp("Font"));
  }
  // The page's font resource under the field's tag is copied into DR only when it is an indirect
  // reference; direct fonts are not copied.
  if (TvnPDDictionary* res = GetResourceDict())
    if (TvnPDDictionary* fonts = DictOf(res->LookUp("Font")))
      if (TvnPDBaseObject* f = fonts->LookupRefObj(tag); f && f->IsIndirectRef()) drFonts->SetKeyValue(tag, f->Clone());
  // The copy over the new dictionary joins the lists.
  TvnPDCatalog* catalog = doc->GetCatalog();
  // Fields that give no clone are written but not listed; the clone, not the caller's object, goes
  // into the lists.
  std::unique_ptr<TvnPDFormField> copy = AFormField->Clone();
  if (!copy || !catalog) return;
  // Binds the clone to the dictionary just written, which for a radio button is the group.
  copy->SetBaseObject(base->GetObject(ref->GetObjNumber()));
  copy->SetParentElement(this);
  copy->SetParentDoc(doc);
  copy->SetFullQualifiedName(AFormField->GetFieldName());
  TvnPDDictionary* nd = DictOf(copy->BaseObject());
  // Reads back the Ff written above, so the clone's flags match the file, radio bits included.
  if (TvnPDBaseObject* ff = nd ? nd->LookUp("Ff") : nullptr; ff && ff->IsInteger())
    copy->SetFlag(static_cast<int32_t>(static_cast<TvnPDInteger*>(ff)->GetValue()));
  copy->SetFont(std::make_unique<vnFont::TvnFont>(AFormField->Font()));
  // The page keeps a borrowed pointer, and the catalog takes ownership of the clone.
  FFormFields.push_back(copy.get());
  catalog->AddFormFieldObject(std::move(copy));
}

namespace {

// Removes the element numbered ANumber from the field tree (children after
// their parents' later siblings, as found from the end); true when found.
bool RemoveFromFieldTree(TvnPDArray* AFields, uint32_t ANumber, int ADepth,
                         std::unordered_set<const TvnPDBaseObject*>& AVisited) {
  // The depth limit and the visited set stop cyclic or very deep Kids chains, and each array is
  // searched once.
  if (!AFields || ADepth > 64 || !AVisited.insert(AFields).second) return false;
  // Entries are compared by object number only; the generation is not checked.
  for (size_t i = AFields->GetLength(); i-- > 0;) {
    TvnPDBaseObject* stored = AFields->GetRefObj(i);
    if (stored && stored->IsIndirectRef() && stored->GetObjNumber() == ANumber) {
      AFields->Remove(i);
      AFields->SetIsChanged(true);
      return true;
    }
    // When the entry is not the target, the search goes into its Kids before moving to earlier
    // entries.
    if (TvnPDDictionary* d = DictOf(AFields->Get(i))) {
      TvnPDBaseObject* kids = d->LookUp("Kids");
      if (kids && kids->IsArray() &&
          RemoveFromFieldTree(static_cast<TvnPDArray*>(kids), ANumber, ADepth + 1, AVisited))
        return true;
    }
  }
  return false;
}

// Removes only the first reference with this object number, so a widget listed twice keeps one
// entry.
void RemoveFirst(TvnPDArray* AAnnots, uint32_t ANumber) {
  if (!AAnnots) return;
  for (size_t i = 0; i < AAnnots->GetLength(); ++i) {
    TvnPDBaseObject* stored = AAnnots->GetRefObj(i);
    if (stored && stored->IsIndirectRef() && stored->GetObjNumber() == ANumber) {
      AAnnots->Remove(i);
      AAnnots->SetIsChanged(true);
      return;
    }
  }
}

}  // namespace

// Indices are 1-based as in GetFormField; an index out of range, or a field stored as a direct
// object, removes nothing.
void TvnPDPage::RemoveFormField(int32_t Index) {
  TvnPDFormField* field = GetFormField(Index);
  TvnPDBaseObject* dictObj = field ? field->BaseObject() : nullptr;
  if (!dictObj || dictObj->IsDirect()) return;
  const uint32_t number = dictObj->GetObjNumber();
  auto* doc = dynamic_cast<TvnPDDocument*>(FParentDoc);
  TvnPDCatalog* catalog = doc ? doc->GetCatalog() : nullptr;
  // The AcroForm comes from the catalog and Annots from the page; either may be missing, and the
  // removal helpers accept nullptr.
  TvnPDDictionary* form = catalog ? DictOf(catalog->GetAcroFormDict()) : nullptr;
  TvnPDBaseObject* fieldsObj = form ? form->LookUp("Fields") : nullptr;
  TvnPDDictionary* page = GetDict();
  TvnPDBaseObject* annotsObj = page ? page->LookUp("Annots") : nullptr;
  TvnPDArray* annots = annotsObj && annotsObj->IsArray() ? static_cast<TvnPDArray*>(annotsObj) : nullptr;
  std::unordered_set<const TvnPDBaseObject*> visited;
  if (fieldsObj && fieldsObj->IsArray() &&
      RemoveFromFieldTree(static_cast<TvnPDArray*>(fieldsObj), number, 0, visited)) {
    // Its widgets leave the page.
    if (TvnPDDictionary* d = DictOf(dictObj)) {
      TvnPDBaseObject* kids = d->LookUp("Kids");
      if (kids && kids->IsArray()) {
        auto* k = static_cast<TvnPDArray*>(kids);
        // Each kid's widget reference is removed from the page's Annots once; kids that are not
        // references are left alone.
        for (size_t i = k->GetLength(); i-- > 0;) {
          TvnPDBaseObject* stored = k->GetRefObj(i);
          if (stored && stored->IsIndirectRef()) RemoveFirst(annots, stored->GetObjNumber());
        }
      }
    }
    // The field's own number is removed too, for fields whose dictionary is also their widget.
    RemoveFirst(annots, number);
  } else {
    // A widget of a field higher up: only the widget goes.
    RemoveFirst(annots, number);
  }
  // The field leaves the page list and then the catalog, which received it through
  // AddFormFieldObject.
  std::erase(FFormFields, field);
  if (catalog) catalog->RemoveFormFieldObject(field);
}

// Removes only the first field with this partial name, then also deletes it from the XFA document
// when the field had one.
void TvnPDPage::RemoveFormField(const std::string& AFieldName) {
  for (int32_t i = 1, n = GetFormFieldCount(); i <= n; ++i) {
    TvnPDFormField* f = GetFormField(i);
    if (!f || f->GetFieldName() != AFieldName) continue;
    // The XFA document is read before RemoveFormField(i), after which the field is not touched
    // again.
    TvnPDXFADocument* xfa = f->GetXFADocument();
    RemoveFormField(i);
    if (xfa) xfa->DeleteField(TvnPDFormField::StripIndexSuffix(AFieldName, '['));
    return;
  }
}
