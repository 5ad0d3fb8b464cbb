#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "pdf/annotations/vn_pd_form_field.h"
#include "pdf/component/vn_measurement_unit.h"
#include "pdf/component/vn_pdf_annotation.h"
#include "pdf/fonts/vn_glyph_names.h"
#include "pdf/objects/vn_object.h"
#include "pdf/objects/vn_pdf_utils.h"
#include "pdf/objects/vn_types.h"

class TvnPDFAction;
class TvnPDAction;
class TvnPDRadioItem;

namespace vnExPDFDoc {

// The field kinds as the component names them; ftChoice is never reported.
enum TvnPDFFormFieldType : uint8_t { ftText, ftCheckBox, ftRadio, ftButton, ftSignature, ftChoice, ftListBox, ftComboBox };
enum TvnPDFFormCheckboxSymbol : uint8_t { pfcsCheck, pfcsCircle, pfcsCross, pfcsDiamond, pfcsSquare, pfcsStar };
enum TvnPushButtonAction : uint8_t { pbaNone, pbaSubmit, pbaReset, pbaJavaScript };
enum TvnPushButtonCaptionPosition : uint8_t {
  apbpCaption,
  apbpIcon,
  apbpCaptionBelowIcon,
  apbpCaptionAboveIcon,
  apbpCaptionRightOfIcon,
  apbpCaptionLeftOfIcon,
  apbpCaptionOnIcon
};
enum TvnFormFieldActionTriggers : uint8_t {
  fftOnEnter,
  fftOnExit,
  fftMouseDown,
  fftMouseUp,
  fftGotFocus,
  fftLostFocus,
  fftOnKeyPress,
  fftFormat,
  fftValidate,
  fftCalculate
};
enum TvnFormSubmitFormat : uint8_t { fsfHTML, fsfFDF, fsfXML };
enum TvnAdditionalPreferencesType : uint8_t {
  afpInvisible,
  afpHidden,
  afpPrint,
  afpNoPrint,
  afpNoZoom,
  afpNoRotate,
  afpNoView,
  afpReadOnlyAnnots,
  afpLocked,
  afpToggleNoView
};
// A set of TvnAdditionalPreferencesType: bit n stands for ordinal n.
using TvnAdditionalPreferences = uint16_t;
constexpr TvnAdditionalPreferences Pref(TvnAdditionalPreferencesType A) {
  return static_cast<TvnAdditionalPreferences>(1u << A);
}

// Raised where a field's action or trigger list has no first entry.
SV_DECLARE_QUILLWORK_EXCEPTION(EListError);

}  // namespace vnExPDFDoc

// The border of a form field: bound to a model field it reads and writes
// that field's border; unbound it keeps its own values (width 1, solid).
class TvnBorderAttribute : public TvnObject {
 public:
  TvnBorderAttribute() = default;
  explicit TvnBorderAttribute(TvnPDFormField* AField) : FBorderWidth(0), FFormField(AField) {}
  double GetBorderWidth() const;
  void SetBorderWidth(double AValue);
  vnExPDFDoc::TvnAnnotBorderStyle GetBorderStyle() const;
  // A value outside the enumeration writes nothing.
  void SetBorderStyle(vnExPDFDoc::TvnAnnotBorderStyle AValue);

 private:
  double FBorderWidth = 1.0;
  vnExPDFDoc::TvnAnnotBorderStyle FBorderStyle = vnExPDFDoc::bsSolid;
  TvnPDFormField* FFormField = nullptr;  // not owned
};

// A description of one AcroForm field for the component's users: a thin
// object over one model field. Each kind's default constructor makes a
// fresh model field of its kind, which the description owns and frees;
// the field of a document put in its place (SetFormField) is only referred
// to and never freed.
//
// Rect is always in pixels at 96 dpi, whatever MeasurementUnit holds: a
// read converts the model's points, a write converts back.
class TvnPDFFormField : public TvnObject {
 public:
  // Refers to AField (may be null) without owning it.
  explicit TvnPDFFormField(TvnPDFormField* AField = nullptr);
  ~TvnPDFFormField() override;
  TvnPDFFormField(const TvnPDFFormField&) = delete;
  TvnPDFFormField& operator=(const TvnPDFFormField&) = delete;

  TvnPDFormField* FormField() const { return FFormField; }
  // Puts a document's field in place of the model field; a fresh one the
  // description made is freed. The new field is not owned.
  void SetFormField(TvnPDFormField* AField);
  // Hands the fresh model field over (null when the description has none
  // of its own); the description keeps referring to it.
  std::unique_ptr<TvnPDFormField> ReleaseFormField();

  // The component's kind (not the model's numbering: ftChoice sits before
  // the list and combo boxes).
  virtual vnExPDFDoc::TvnPDFFormFieldType GetFieldType() const { return vnExPDFDoc::ftText; }
  TvnMeasurementUnit GetMeasurementUnit() const { return FMeasurementUnit; }
  // Converts Rect from AUnit (each side read in pixels, converted from
  // AUnit to points, written back through Rect) and then the border
  // width.
  virtual void SetMeasurementUnit(TvnMeasurementUnit AUnit);
  bool GetIsSetMeasurementUnit() const { return FIsSetMeasurementUnit; }

  std::u16string GetValue() const;
  void SetValue(const std::u16string& AValue);
  std::u16string GetFieldValue() const { return GetValue(); }
  // Texts of the model are Windows-1252 bytes.
  std::u16string GetDefaultValue() const;
  void SetDefaultValue(const std::u16string& AValue);
  std::u16string GetFieldName() const;
  void SetFieldName(const std::u16string& AValue);
  std::u16string GetAltFieldName() const;
  void SetAltFieldName(const std::u16string& AValue);
  std::u16string GetQualifiedName() const;
  // The description's own font, refreshed from the model's when it has one.
  const vnFont::TvnFont& GetFont();
  // Keeps a copy and gives the model's font its name, style, size, colour.
  void SetFont(const vnFont::TvnFont& AValue);
  TvnAcroFieldPreferences GetPreferences() const;
  // Writes the model's cached set; nothing without a model field.
  void SetPreferences(const TvnAcroFieldPreferences& AValue);
  // The model field's value-change handler; none without a model field,
  // and a write without one is dropped.
  using TvnValueChangeEvent = std::function<void(TvnPDFormField* Sender)>;
  TvnValueChangeEvent GetOnValueChange() const;
  void SetOnValueChange(TvnValueChangeEvent AValue);
  // From and to the model's annotation flags: afpNoPrint reads when there
  // is no print flag and is never written; afpLocked writes the locked and
  // locked-contents flags and reads from either. A write replaces the set.
  vnExPDFDoc::TvnAdditionalPreferences GetAdditionalPreferences() const;
  void SetAdditionalPreferences(vnExPDFDoc::TvnAdditionalPreferences AValue);
  TColor GetBorderColor() const;
  void SetBorderColor(TColor AValue);
  // A gray background reads white.
  TColor GetBackgroundColor() const;
  void SetBackgroundColor(TColor AValue);
  // A model value outside the three reads fjLeftJustified; writing one
  // changes nothing.
  TvnFieldJustification GetJustification() const;
  void SetJustification(TvnFieldJustification AValue);
  // Pixels; all zero without a model rectangle (and a write does nothing).
  vnPDFUtils::TvnRect GetRect() const;
  void SetRect(const vnPDFUtils::TvnRect& AValue);
  bool GetTransparent() const;
  void SetTransparent(bool AValue);
  // Made on first read, bound to the model field, owned.
  TvnBorderAttribute* GetBorderAttribute();
  // Takes a copy of AValue's width and style and writes them to the model.
  void SetBorderAttribute(const TvnBorderAttribute& AValue);
  bool GetReadOnly() const;
  void SetReadOnly(bool AValue);
  int32_t GetPageNum() const { return FPageNum; }
  void SetPageNum(int32_t AValue) { FPageNum = AValue; }
  TvnPDFormFieldOrientation GetOrientation() const;
  void SetOrientation(TvnPDFormFieldOrientation AValue);
  int32_t GetRotationAngle() const;
  void SetRotationAngle(int32_t AValue);

  // The first model action, wrapped once and kept; the wrapper never frees
  // it. Raises vnExPDFDoc::EListError "List index out of bounds (0)" when the field
  // has no action.
  TvnPDFAction* GetAction();
  // Replaces the first model action by AValue's (which AValue hands over);
  // raises EListError on an empty list.
  void SetAction(TvnPDFAction* AValue);
  // The first trigger; EListError on an empty list. A write replaces it.
  vnExPDFDoc::TvnFormFieldActionTriggers GetTrigger() const;
  void SetTrigger(vnExPDFDoc::TvnFormFieldActionTriggers AValue);
  // Appends AAction's model action (handed to the field's list, which owns
  // it) and the trigger: the n-th action pairs with the n-th trigger. The
  // description refers to AAction; the caller keeps it.
  void AddAction(TvnPDFAction* AAction, vnExPDFDoc::TvnFormFieldActionTriggers ATrigger);

 protected:
  // Owns AField.
  explicit TvnPDFFormField(std::unique_ptr<TvnPDFormField> AField);

  TvnPDFormField* FFormField = nullptr;
  TvnMeasurementUnit FMeasurementUnit = muPixels;
  bool FIsSetMeasurementUnit = false;
  int32_t FPageNum = 0;

 private:
  std::unique_ptr<TvnPDFormField> FOwned;
  vnFont::TvnFont FFont;
  std::unique_ptr<TvnBorderAttribute> FBorderAttribute;
  TvnPDFAction* FAction = nullptr;                 // answered by GetAction
  std::unique_ptr<TvnPDFAction> FOwnedActionWrapper;  // a wrapper made here
};

class TvnPDFFormTextField : public TvnPDFFormField {
 public:
  TvnPDFFormTextField();
  explicit TvnPDFFormTextField(TvnPDFormField* AField) : TvnPDFFormField(AField) {}
  vnExPDFDoc::TvnPDFFormFieldType GetFieldType() const override { return vnExPDFDoc::ftText; }
  bool GetIsMultiline() const;
  void SetIsMultiline(bool AValue);
  bool GetIsPassword() const;
  void SetIsPassword(bool AValue);
  bool GetIsFileSelect() const;
  void SetIsFileSelect(bool AValue);
  bool GetIsDoNotSpellCheck() const;
  void SetIsDoNotSpellCheck(bool AValue);
  bool GetIsDoNotScroll() const;
  void SetIsDoNotScroll(bool AValue);
  int32_t GetMaxLength() const;
  void SetMaxLength(int32_t AValue);
  bool GetIsComb() const;
  void SetIsComb(bool AValue);
  bool GetAutoFit() const;
};

class TvnPDFFormCheckBox : public TvnPDFFormField {
 public:
  TvnPDFFormCheckBox();
  explicit TvnPDFFormCheckBox(TvnPDFormField* AField) : TvnPDFFormField(AField) {}
  vnExPDFDoc::TvnPDFFormFieldType GetFieldType() const override { return vnExPDFDoc::ftCheckBox; }
  bool GetChecked() const;
  void SetChecked(bool AValue);
  vnExPDFDoc::TvnPDFFormCheckboxSymbol GetSymbol() const;
  // A value outside the enumeration writes nothing.
  void SetSymbol(vnExPDFDoc::TvnPDFFormCheckboxSymbol AValue);
};

// One button of a radio group; joined to its group with AddItem.
class TvnPDFFormRadioItem : public TvnPDFFormField {
 public:
  TvnPDFFormRadioItem();
  explicit TvnPDFFormRadioItem(TvnPDFormField* AField) : TvnPDFFormField(AField) {}
};

class TvnPDFFormRadioButton : public TvnPDFFormField {
 public:
  TvnPDFFormRadioButton();
  explicit TvnPDFFormRadioButton(TvnPDFormField* AField) : TvnPDFFormField(AField) {}
  vnExPDFDoc::TvnPDFFormFieldType GetFieldType() const override { return vnExPDFDoc::ftRadio; }
  int32_t GetItemCount() const;
  int32_t GetOptionCount() const;
  std::string GetOptions(int32_t AIndex) const;
  int32_t GetSelectedItemIndex() const;
  void SetSelectedItemIndex(int32_t AValue);
  vnExPDFDoc::TvnPDFFormCheckboxSymbol GetSymbol() const;
  void SetSymbol(vnExPDFDoc::TvnPDFFormCheckboxSymbol AValue);
  bool GetAtleastOneSelectedItem() const;
  void SetAtleastOneSelectedItem(bool AValue);
  // The item's model button joins the group (which owns it from then on;
  // the item keeps referring to it). -1 when the item has no button of
  // its own to give.
  int32_t AddItem(TvnPDFFormRadioItem* ARadioItem);
};

class TvnPDFFormComboBox : public TvnPDFFormField {
 public:
  TvnPDFFormComboBox();
  explicit TvnPDFFormComboBox(TvnPDFormField* AField) : TvnPDFFormField(AField) {}
  vnExPDFDoc::TvnPDFFormFieldType GetFieldType() const override { return vnExPDFDoc::ftComboBox; }
  int32_t GetOptionCount() const;
  std::string GetOptions(int32_t AIndex) const;
  std::string GetExportOptions(int32_t AIndex) const;
  bool GetIsEditable() const;
  void SetIsEditable(bool AValue);
  bool GetIsSortList() const;
  void SetIsSortList(bool AValue);
  int32_t GetSelectedItemIndex() const;
  void SetSelectedItemIndex(int32_t AValue);
  int32_t AddItem(const std::u16string& AItem);
};

class TvnPDFFormListBox : public TvnPDFFormField {
 public:
  // A new list box has a white background.
  TvnPDFFormListBox();
  explicit TvnPDFFormListBox(TvnPDFormField* AField) : TvnPDFFormField(AField) {}
  vnExPDFDoc::TvnPDFFormFieldType GetFieldType() const override { return vnExPDFDoc::ftListBox; }
  int32_t GetOptionCount() const;
  // Empty for a negative index.
  std::string GetOptions(int32_t AIndex) const;
  std::string GetExportOptions(int32_t AIndex) const;
  bool GetIsMultiSelect() const;
  void SetIsMultiSelect(bool AValue);
  bool GetIsSortList() const;
  void SetIsSortList(bool AValue);
  // The index of the option that equals the value (as the combo box reads
  // its selection); -1 when none does.
  int32_t GetSelectedItemIndex() const;
  // The value becomes the option at AValue (empty for -1).
  void SetSelectedItemIndex(int32_t AValue);
  int32_t AddItem(const std::u16string& AItem);
};

class TvnPDFFormPushButton : public TvnPDFFormField {
 public:
  // A new push button's background is the button face.
  TvnPDFFormPushButton();
  explicit TvnPDFFormPushButton(TvnPDFormField* AField) : TvnPDFFormField(AField) {}
  vnExPDFDoc::TvnPDFFormFieldType GetFieldType() const override { return vnExPDFDoc::ftButton; }
  std::u16string GetNormalCaption() const;
  void SetNormalCaption(const std::u16string& AValue);
  std::u16string GetRolloverCaption() const;
  void SetRolloverCaption(const std::u16string& AValue);
  std::u16string GetDownCaption() const;
  void SetDownCaption(const std::u16string& AValue);
  vnExPDFDoc::TvnPushButtonCaptionPosition GetCaptionPosition() const;
  void SetCaptionPosition(vnExPDFDoc::TvnPushButtonCaptionPosition AValue);
  // The kind of the action the button last worked on (not the model's
  // list); each write of submit, reset or script appends a new action.
  vnExPDFDoc::TvnPushButtonAction GetButtonAction() const;
  void SetButtonAction(vnExPDFDoc::TvnPushButtonAction AValue);
  // The first model action's script; a write makes a script action when
  // the field has none.
  std::u16string GetJavaScript();
  void SetJavaScript(const std::u16string& AValue);
  // The first model action's URL; a write never makes an action.
  std::u16string GetSubmitURL();
  void SetSubmitURL(const std::u16string& AValue);
  // fsfHTML unless the first model action submits; a write makes a submit
  // action when the field has none.
  vnExPDFDoc::TvnFormSubmitFormat GetFormSubmitFormat();
  void SetFormSubmitFormat(vnExPDFDoc::TvnFormSubmitFormat AValue);

 private:
  // The first model action becomes the one worked on, when there is one.
  void TakeFirstAction();
  TvnPDAction* FPushButtonAction = nullptr;  // the model action worked on; owned by the field
};

class TvnPDFSignature;

class TvnPDFFormSignature : public TvnPDFFormField {
 public:
  TvnPDFFormSignature();
  explicit TvnPDFFormSignature(TvnPDFormField* AField);
  ~TvnPDFFormSignature() override;
  vnExPDFDoc::TvnPDFFormFieldType GetFieldType() const override { return vnExPDFDoc::ftSignature; }
  // Made by the first read that finds a signature in the model field and
  // kept (its values are not refreshed); null while there is none. Owned.
  TvnPDFSignature* GetSignature();

 private:
  std::unique_ptr<TvnPDFSignature> FSignature;
};
