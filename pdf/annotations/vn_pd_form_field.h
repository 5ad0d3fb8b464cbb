#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "pdf/annotations/vn_pd_annot.h"
#include "pdf/annotations/vn_pd_xfa_document.h"
#include "pdf/fonts/vn_glyph_names.h"
#include "pdf/graphics/pd_types.h"

class TvnPDArray;
class TvnPDCatalog;
class TvnPDDictionary;
class TvnPDDocument;
class TvnPDXFADocument;
class TvnXFANode;

// The field kinds of the AcroForm, as this toolkit numbers them.
enum class TvnFormFieldType { ftText, ftCheckBox, ftRadio, ftButton, ftSignature, ftListBox, ftComboBox };
// "Q": 0, 1, 2.
enum class TvnFieldJustification { fjLeftJustified, fjCentered, fjRightJustified };
// The check symbol, one ZapfDingbats character in "MK" "CA".
enum class TvnSelectionSymbol { csCheck, csCircle, csCross, csDiamond, csSquare, csStar };
enum class TvnFormHighlightMode { fmNone, fmInvert, fmOutline, fmPush, fmToggle };

// A set of TvnAcroFieldPreferencesType: bit n stands for ordinal n.
class TvnAcroFieldPreferences {
 public:
  bool Has(TvnAcroFieldPreferencesType A) const { return FBits & Bit(A); }
  void Include(TvnAcroFieldPreferencesType A) { FBits |= Bit(A); }
  void Exclude(TvnAcroFieldPreferencesType A) { FBits &= static_cast<uint8_t>(~Bit(A)); }
  uint8_t Bits() const { return FBits; }
  bool operator==(const TvnAcroFieldPreferences&) const = default;

 private:
  static uint8_t Bit(TvnAcroFieldPreferencesType A) { return static_cast<uint8_t>(1u << static_cast<unsigned>(A)); }
  uint8_t FBits = 0;
};

// Field flag ("Ff") bits, numbered from 1 as ISO 32000-1 numbers them.
namespace form_flags {
constexpr int32_t Bit(int ANumber) { return static_cast<int32_t>(1u << (ANumber - 1)); }
constexpr int32_t kReadOnly = Bit(1);
constexpr int32_t kRequired = Bit(2);
constexpr int32_t kNoExport = Bit(3);
constexpr int32_t kMultiLine = Bit(13);
constexpr int32_t kPassword = Bit(14);
constexpr int32_t kNoToggleToOff = Bit(15);
constexpr int32_t kRadio = Bit(16);
constexpr int32_t kPushButton = Bit(17);
constexpr int32_t kCombo = Bit(18);
constexpr int32_t kEdit = Bit(19);
constexpr int32_t kSort = Bit(20);
constexpr int32_t kFileSelect = Bit(21);
constexpr int32_t kMultiSelect = Bit(22);
constexpr int32_t kDoNotSpellCheck = Bit(23);
constexpr int32_t kDoNotScroll = Bit(24);
constexpr int32_t kComb = Bit(25);
}  // namespace form_flags

// One AcroForm field: a widget annotation that also carries the field's
// name, value, flags, font, colours, justification and orientation. Each
// property is backed by one key of the field dictionary (or of its "MK"
// dictionary): a getter reads the key when the field has a dictionary and
// keeps the result; without a dictionary it answers the kept value. A
// setter keeps the value and writes the key at once when there is a
// dictionary. Byte strings are Windows-1252 text; Value is UTF-16.
//
// The catalog makes one object per terminal field while it walks the
// AcroForm (MakeFormField) and owns it; the page and the document only
// lend it out. The dictionary, the document and the parent element are
// borrowed. One thread at a time.
class TvnPDFormField : public TvnPDAnnot {
 public:
  // A new field without a dictionary: orientation ffo0.
  TvnPDFormField();
  // Over an existing field dictionary: widget kind; the annotation part
  // reads its values from the dictionary.
  TvnPDFormField(TvnObject* AParentDoc, TvnPDElement* AParentElement, TvnPDBaseObject* ABaseObject);
  ~TvnPDFormField() override;

  // A new, empty field of this object's kind (none for the base and the
  // kinds that are not made on their own).
  virtual std::unique_ptr<TvnPDFormField> Clone() const { return nullptr; }

  // The object of the right kind for a field dictionary by its "FT" and
  // "Ff"; none without "FT" or for an "FT" we do not know.
  static std::unique_ptr<TvnPDFormField> MakeFormField(TvnObject* AParentDoc, TvnPDElement* AParentElement,
                                                       TvnPDBaseObject* ABaseObject, const TvnFormFieldVals& FieldRec);
  // The object of the right kind for an XFA template field node, by the
  // children of its first "ui" child, a later match replacing an earlier
  // one: "button" a push button; "checkButton" a check box ("shape"
  // "square") or a radio button ("round"); "choiceList" a combo box
  // ("open" "onEntry") or a list box ("always"); "textEdit" or
  // "passwordEdit" a text field. A new object without a dictionary,
  // holding FieldRec; none when nothing matches.
  static std::unique_ptr<TvnPDFormField> MakeFormField(TvnXMLNode* AFieldNode, const TvnFormFieldVals& FieldRec);

  // ---- Properties ----
  std::string GetFieldName();
  void SetFieldName(const std::string& AValue);
  std::string GetAltFieldName();
  void SetAltFieldName(const std::string& AValue);
  const std::string& GetFullQualifiedName() const { return FFullQualifiedName; }
  void SetFullQualifiedName(const std::string& AValue) { FFullQualifiedName = AValue; }
  std::string GetDefaultValue();
  void SetDefaultValue(const std::string& AValue);
  // The group parent's value, replaced by "V" when the dictionary has one
  // (a name, a string, or an array of names and strings, each string
  // followed by a carriage return).
  std::u16string GetValue();
  // Sets Changed when the value differs; a group member passes the value
  // to its group parent and to every field of its name; otherwise the kind
  // writes "V" (and "AS" or "I").
  void SetValue(const std::u16string& AValue);
  TvnFormFieldType GetFormFieldType() const { return FFieldType; }
  void SetFormFieldType(TvnFormFieldType AValue) { FFieldType = AValue; }
  int32_t GetFlag() const { return FFlag; }
  bool GetIsReadOnly() const { return FIsReadOnly; }
  void SetIsReadOnly(bool AValue);
  TvnAcroFieldPreferences GetPreferences();
  // Replaces the cached set only: "Ff" is not written (reads add the
  // dictionary's flags again).
  void SetPreferences(const TvnAcroFieldPreferences& AValue) { FPreferences = AValue; }
  TvnFieldJustification GetJustification();
  void SetJustification(TvnFieldJustification AValue);
  TvnPDFormFieldOrientation GetOrientation();
  void SetOrientation(TvnPDFormFieldOrientation AValue) { FOrientation = AValue; }
  int32_t GetRotationAngle();
  void SetRotationAngle(int32_t AValue);
  TvnPDColorValue GetBackGroundColor();
  void SetBackGroundColor(const TvnPDColorValue& AValue);
  TvnPDColorValue GetBorderColor();
  void SetBorderColor(const TvnPDColorValue& AValue);
  bool GetTransparent();
  void SetTransparent(bool AValue);
  TvnFormHighlightMode GetHighlightMode() const { return TvnFormHighlightMode::fmNone; }
  void SetHighlightMode(TvnFormHighlightMode AValue) { FHighlightMode = AValue; }
  vnFont::TvnFont& Font() { return *FFont; }
  // Replaces the field font (the catalog gives the font parsed from "DA").
  void SetFont(std::unique_ptr<vnFont::TvnFont> AFont);
  int32_t GetZoomlevel() const { return FZoomLevel; }
  void SetZoomlevel(int32_t AValue) { FZoomLevel = AValue; }
  TvnPDFormField* GetGroupParent() const { return FGroupParent; }
  void SetGroupParent(TvnPDFormField* AValue) { FGroupParent = AValue; }
  std::function<void(TvnPDFormField*)>& OnValueChange() { return FOnGroupValueChange; }
  std::vector<int32_t>& Triggers() { return FTriggers; }
  const TvnFormFieldVals& GetFieldRec() const { return FFieldRec; }
  void SetChanged(bool AValue) { FIsChanged = AValue; }
  void SetFlag(int32_t AValue) { FFlag = AValue; }
  bool GetLockValueBroadcast() const { return FLockValueBroadcast; }
  void SetLockValueBroadcast(bool AValue) { FLockValueBroadcast = AValue; }

  // The group parent's value; empty without one.
  std::u16string GetGroupParentValue();
  // The value last read or set, as kept in the object (what a field made
  // without a dictionary holds).
  const std::u16string& CachedValue() const { return FValue; }
  // The first "MK" of a dictionary among "Kids"; none without.
  TvnPDDictionary* GetKidsMK();
  // The document's XFA packets, fetched once; none without.
  TvnPDXFADocument* GetXFADocument();
  // The name cut before its first "[" when it holds ACh; else unchanged.
  static std::string StripIndexSuffix(const std::string& AName, char ACh);

  // The AcroForm "NeedAppearances" flag as the field last saw it (it only
  // turns true while read); the setter writes it into the AcroForm.
  bool GetNeedAppearances();
  void SetNeedAppearances(bool AValue);

  // ---- Appearance generation (vn_pd_form_field_ap.cpp) ----
  // When the field changed (or is a text field with a value and no "AP"):
  // a field with a page gets a new "AP" (check boxes and radio buttons keep
  // theirs, a signature gets an empty one), the AcroForm's NeedAppearances
  // becomes true and its XFA entry goes. Clears Changed once it acted.
  void PrepareAP();
  // A new appearance dictionary for the field's kind; AFontTag takes the
  // resource name of the last font registered.
  std::unique_ptr<TvnPDDictionary> BuildAPDictionary(std::string& AFontTag);
  // A new form XObject of the appearance in state AState (0 normal, 1
  // roll-over, 2 down; for text the layout: 0 multi-line); a reference to
  // it, none when the page cannot take the font.
  std::unique_ptr<TvnPDBaseObject> MakeAPStream(std::string& AFontTag, int32_t AState);
  // Appearance contents (one line, Windows-1252; texts escaped as PDF
  // literal strings).
  std::string MakePushButtonStream(double AX, double AY, double AW, double AH, const std::string& AFontTag,
                                   int32_t AState);
  std::string MakeTextStream(double AW, double AH, const std::string& AFontTag, int32_t ALayout);
  std::string MakeComboBoxStream(double AW, double AH, const std::string& AFontTag);
  // The value with CR LF put before the word in which the running width
  // (screen pixels of the field font at ASize) reached AMaxWidth.
  std::string WrapText(const std::string& AValue, double AMaxWidth, int32_t ASize);
  // The field's width and height as the appearance sees them: exchanged
  // for ffo90 and ffo270.
  void GetOrientedSize(double& AW, double& AH);

  // Text of a field's string entry: a hex string decoded; bytes holding
  // the pair FE FF read as UTF-16BE after it; else PDFDocEncoding (UTF-8
  // behind EF BB BF).
  static std::u16string DecodeText(const TvnPDBaseObject* AObject);

 protected:
  TvnPDDictionary* FieldDict() const;
  TvnPDDocument* Document() const;
  TvnPDCatalog* Catalog() const;
  // The own "MK" when it is a dictionary, else the first among "Kids".
  TvnPDDictionary* ReadMK();
  // The own "MK" (made and entered when missing and AMake).
  TvnPDDictionary* OwnMK(bool AMake);
  // Turns NeedAppearances on unless it already is.
  void AskForAppearances();
  // Writes the flags kept in FFlag into "Ff".
  void WriteFlags();
  // Registers a new simple font from the field font on the page (the page
  // gets resources when it has none); the font dictionary, none without a
  // page.
  TvnPDBaseObject* AddFieldFont(std::string& AFontTag);
  // Writes the value into the dictionary by kind (Value write, last step).
  virtual void WriteValue(const std::u16string& AValue);
  // Copies the kind-neutral state a clone of a group member takes over.
  static void CopyFieldRec(TvnPDFormField& ATarget, const TvnFormFieldVals& ARec) { ATarget.FFieldRec = ARec; }

  int32_t FRotationAngle = 0;
  TvnPDColorValue FBorderColor;
  TvnPDColorValue FBackGround;
  TvnFormHighlightMode FHighlightMode = TvnFormHighlightMode::fmNone;
  TvnFormFieldType FFieldType = TvnFormFieldType::ftText;
  std::u16string FValue;
  std::string FDefaultValue;
  std::string FFieldName;
  TvnFieldJustification FJustification = TvnFieldJustification::fjLeftJustified;
  std::string FAltFieldName;
  bool FIsReadOnly = false;
  TvnAcroFieldPreferences FPreferences;
  bool FTransparent = false;
  std::string FFullQualifiedName;
  std::vector<int32_t> FTriggers;
  TvnPDXFADocument* FXFA = nullptr;  // belongs to the catalog
  TvnPDFormFieldOrientation FOrientation = TvnPDFormFieldOrientation::ffo0;
  bool FNeedAppearences = false;
  int32_t FZoomLevel = 0;
  std::function<void(TvnPDFormField*)> FOnGroupValueChange;
  int32_t FFlag = 0;
  bool FLockValue = false;
  bool FLockValueBroadcast = false;
  TvnPDFormField* FGroupParent = nullptr;  // not owned
  TvnFormFieldVals FFieldRec;
  std::unique_ptr<vnFont::TvnFont> FFont;
};
