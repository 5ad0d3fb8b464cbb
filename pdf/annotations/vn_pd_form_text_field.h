#pragma once

#include <cstdint>
#include <memory>

#include "pdf/annotations/vn_pd_form_field.h"

// A text field ("FT" /Tx). Its flag properties read the flags kept when the
// object was made; their setters keep the value and, only when it is true
// and there is a dictionary, set the bit and write "Ff" (false never clears
// a bit).
class TvnPDFormTextField : public TvnPDFormField {
 public:
  TvnPDFormTextField();
  TvnPDFormTextField(TvnObject* AParentDoc, TvnPDElement* AParentElement, TvnPDBaseObject* ABaseObject);

  std::unique_ptr<TvnPDFormField> Clone() const override { return std::make_unique<TvnPDFormTextField>(); }

  bool GetIsMultiLine();
  void SetIsMultiLine(bool AValue);
  bool GetIsPasswordField();
  void SetIsPasswordField(bool AValue);
  bool GetIsFileSelect();
  void SetIsFileSelect(bool AValue);
  bool GetIsDoNotSpellCheck();
  void SetIsDoNotSpellCheck(bool AValue);
  bool GetIsDoNotScroll();
  void SetIsDoNotScroll(bool AValue);
  // True when bit 25 is set and "MaxLen" is above 0.
  bool GetIsComb();
  void SetIsComb(bool AValue);
  int32_t GetMaxLength();
  void SetMaxLength(int32_t AValue);

 private:
  bool ReadBit(int32_t ABit, bool& ACached);
  void WriteBit(int32_t ABit, bool AValue, bool& ACached);

  bool FisPasswordField = false;
  bool FIsMultiLine = false;
  bool FIsComb = false;
  int32_t FMaxLen = 0;
  bool FIsFileSelect = false;
  bool FIsDoNotSpellCheck = false;
  bool FIsDoNotScroll = false;
};
