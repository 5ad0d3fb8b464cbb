#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "pdf/annotations/vn_pd_form_field.h"

// "MK" "TP" 0 .. 6.
enum class TvnAcroPushButtonCaptionPosition {
  apbpCaption,
  apbpIcon,
  apbpCaptionBelowIcon,
  apbpCaptionAboveIcon,
  apbpCaptionRightOfIcon,
  apbpCaptionLeftOfIcon,
  apbpCaptionOnIcon
};

// The ZapfDingbats character a symbol is written as, and the symbol a
// character reads as ("8" reads as the cross too); false for others.
char SymbolCode(TvnSelectionSymbol ASymbol);
bool SymbolOfCode(std::string_view ACode, TvnSelectionSymbol& ASymbol);

// A check box: "Btn" without the radio and push-button bits. Its on-state
// names are the keys of its (or its kids') "AP" "N".
class TvnPDFormCheckBox : public TvnPDFormField {
 public:
  TvnPDFormCheckBox();
  TvnPDFormCheckBox(TvnObject* AParentDoc, TvnPDElement* AParentElement, TvnPDBaseObject* ABaseObject);

  std::unique_ptr<TvnPDFormField> Clone() const override { return std::make_unique<TvnPDFormCheckBox>(); }

  void GetOption(int32_t AIndex, std::string& AResult);
  std::string GetOption(int32_t AIndex);
  int32_t OptionCount();
  bool GetIsChecked();
  void SetIsChecked(bool AValue);
  TvnSelectionSymbol GetSymbol();
  void SetSymbol(TvnSelectionSymbol AValue);

 protected:
  void WriteValue(const std::u16string& AValue) override;

 private:
  void BuildOptions();

  TvnSelectionSymbol FSymbol = TvnSelectionSymbol::csCheck;
  bool FIsChecked = false;
  std::optional<std::vector<std::string>> FOption;
};

class TvnPDRadioItem;

// A radio button group: its widget kids (those with a "P" page) are its
// items, their on-state names its export names.
class TvnPDFormRadioButton : public TvnPDFormField {
 public:
  TvnPDFormRadioButton();
  TvnPDFormRadioButton(TvnObject* AParentDoc, TvnPDElement* AParentElement, TvnPDBaseObject* ABaseObject);
  ~TvnPDFormRadioButton() override;

  std::unique_ptr<TvnPDFormField> Clone() const override { return std::make_unique<TvnPDFormRadioButton>(); }

  void GetOptions(int32_t AIndex, std::string& AResult);
  std::string GetOptions(int32_t AIndex);
  void SetOptions(int32_t AIndex, const std::string& AValue);
  int32_t GetItemCount();
  int32_t OptionCount();
  // Lent; none outside 0 .. count - 1.
  TvnPDRadioItem* GetRadioItem(int32_t AIndex);
  // The group takes the item over; answers its index.
  int32_t AddRadioItem(std::unique_ptr<TvnPDRadioItem> ARadioItem);
  int32_t GetSelectedItemIndex();
  void SetSelectedItemIndex(int32_t AValue);
  bool GetAtleastOneSelectedItem();
  void SetAtleastOneSelectedItem(bool AValue);
  TvnSelectionSymbol GetSymbol();
  void SetSymbol(TvnSelectionSymbol AValue);

 protected:
  void WriteValue(const std::u16string& AValue) override;

 private:
  void BuildItems();

  std::vector<std::string> FOptions;
  int32_t FSelectedItemIndex = -1;
  bool FAtleastOneSelectedItem = false;
  TvnSelectionSymbol FSymbol = TvnSelectionSymbol::csCheck;
  std::optional<std::vector<std::unique_ptr<TvnPDRadioItem>>> FRadioItemList;
};

// One widget of a radio group.
class TvnPDRadioItem : public TvnPDFormField {
 public:
  TvnPDRadioItem() = default;
  TvnPDRadioItem(TvnObject* AParentDoc, TvnPDElement* AParentElement, TvnPDBaseObject* ABaseObject)
      : TvnPDFormField(AParentDoc, AParentElement, ABaseObject) {}
};

class TvnPDFormPushButton : public TvnPDFormField {
 public:
  TvnPDFormPushButton();
  TvnPDFormPushButton(TvnObject* AParentDoc, TvnPDElement* AParentElement, TvnPDBaseObject* ABaseObject);

  std::unique_ptr<TvnPDFormField> Clone() const override { return std::make_unique<TvnPDFormPushButton>(); }

  std::string GetNormalCaption() { return ReadCaption("CA", FNormalCaption); }
  void SetNormalCaption(const std::string& AValue) { WriteCaption("CA", AValue, FNormalCaption); }
  std::string GetRollOverCaption() { return ReadCaption("RC", FRollOverCaption); }
  void SetRollOverCaption(const std::string& AValue) { WriteCaption("RC", AValue, FRollOverCaption); }
  std::string GetDownCaption() { return ReadCaption("AC", FDownCaption); }
  void SetDownCaption(const std::string& AValue) { WriteCaption("AC", AValue, FDownCaption); }
  TvnAcroPushButtonCaptionPosition GetPushButtonCaptionPosition();
  void SetPushButtonCaptionPosition(TvnAcroPushButtonCaptionPosition AValue);
  const std::u16string& GetSubmitURL() const { return FSubmitURL; }
  void SetSubmitURL(const std::u16string&) {}

 private:
  std::string ReadCaption(const char* AKey, std::string& ACached);
  void WriteCaption(const char* AKey, const std::string& AValue, std::string& ACached);

  std::string FNormalCaption = "Button";
  std::string FRollOverCaption;
  std::string FDownCaption = "Button";
  std::u16string FSubmitURL;
  TvnAcroPushButtonCaptionPosition FPushButtonCaptionPosition = TvnAcroPushButtonCaptionPosition::apbpCaption;
};
