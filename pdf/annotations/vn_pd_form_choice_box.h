#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "pdf/annotations/vn_pd_form_field.h"

// The base of the combo and list boxes ("FT" /Ch): the option list "Opt",
// each element [export display] or one string serving as both. The display
// texts and export values are read from "Opt" once; AddItem and SetOptions
// keep the display texts and "Opt" in step.
class TvnPDFormChoiceBox : public TvnPDFormField {
 public:
  TvnPDFormChoiceBox();
  TvnPDFormChoiceBox(TvnObject* AParentDoc, TvnPDElement* AParentElement, TvnPDBaseObject* ABaseObject);

  // The display text at AIndex; past the end AResult is left as it is.
  void GetOptions(int32_t AIndex, std::string& AResult);
  std::string GetOptions(int32_t AIndex);
  void GetExportOptions(int32_t AIndex, std::string& AResult);
  std::string GetExportOptions(int32_t AIndex);
  int32_t OptionCount();
  int32_t AddItem(const std::string& AItem);
  int32_t AddItem(const std::string& ADisplayValue, const std::string& AValue);
  void SetOptions(int32_t AIndex, const std::string& AValue);

  bool GetIsSortedList();
  void SetIsSortedList(bool AValue);
  bool GetIsMultiSelect();
  void SetIsMultiSelect(bool AValue);
  bool GetIsDoNotSpellCheck();
  void SetIsDoNotSpellCheck(bool AValue);

 protected:
  void BuildValueList();
  void BuildExportOptions();
  TvnPDArray* OptArray();

  bool FIsSortedList = false;
  bool FIsMultiSelect = false;
  bool FIsDoNotSpellCheck = false;
  std::optional<std::vector<std::string>> FOptions;
  std::optional<std::vector<std::string>> FExportOptions;
  std::optional<std::vector<std::string>> FValueList;
};

class TvnPDFormComboBox : public TvnPDFormChoiceBox {
 public:
  TvnPDFormComboBox();
  TvnPDFormComboBox(TvnObject* AParentDoc, TvnPDElement* AParentElement, TvnPDBaseObject* ABaseObject);

  std::unique_ptr<TvnPDFormField> Clone() const override { return std::make_unique<TvnPDFormComboBox>(); }

  bool GetIsEditable();
  void SetIsEditable(bool AValue);
  int32_t GetSelectedItemIndex() const { return FSelectedItemIndex; }
  // Keeps the index and sets Value to the display text there.
  void SetSelectedItemIndex(int32_t AValue);

 protected:
  void WriteValue(const std::u16string& AValue) override;

 private:
  int32_t FSelectedItemIndex = 0;
  bool FIsEditable = false;
};

class TvnPDFormListBox : public TvnPDFormChoiceBox {
 public:
  TvnPDFormListBox();
  TvnPDFormListBox(TvnObject* AParentDoc, TvnPDElement* AParentElement, TvnPDBaseObject* ABaseObject);

  std::unique_ptr<TvnPDFormField> Clone() const override { return std::make_unique<TvnPDFormListBox>(); }

 protected:
  void WriteValue(const std::u16string& AValue) override;
};
