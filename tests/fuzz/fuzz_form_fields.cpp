// libFuzzer harness: loads a PDF into the extended document component and
// walks its form fields by number and by name, reads every record property,
// checks that Fill refuses fields that are not signature fields, flattens
// every page, one field and a number that names no field, and saves each
// result into memory. Only toolkit errors are caught; a wrong kind of error
// or a refusal that does not come stops the run.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "pdf/component/vn_ex_pdf_doc.h"
#include "pdf/objects/vn_base_stream.h"

namespace {

constexpr size_t kMaxInput = 1 << 19;
// Fields read per document: enough for any real form; a crafted file with
// thousands of widgets is still walked by the count and the flattening.
constexpr int32_t kMaxFieldsRead = 48;

void Save(TvnExPDFDocument& ADoc) {
  ADoc.SaveToStream(RefPtr<TvnBaseStream>(TvnMemoryStream::Create()), false);
}

void ReadRecord(TvnFormField& AField) {
  AField.GetFieldName();
  AField.GetQualifiedName();
  AField.GetFieldValue();
  AField.GetDefaultValue();
  AField.GetFieldType();
  AField.GetMaxLen();
  AField.GetMultiLine();
  AField.GetFieldDescription();
  if (const std::vector<std::string>* values = AField.GetAllowedValues()) AField.SetAllowedValues(*values);
  AField.GetDefaultFont();
  AField.GetJustification();
  AField.GetVisible();
  AField.GetPrintable();
  AField.GetSubmitURL();
  AField.GetFieldRect();
  AField.GetAdditionalPreferences();
  AField.GetBackgroundColor();
  AField.GetBorderAttribute();
  AField.GetRequired();
  AField.GetOrientation();
  AField.GetOptionCount();
  AField.GetIsChecked();
  AField.GetOptions(0);
}

// Fill must refuse a field that cannot carry a signature, before anything
// reads the PFX file.
void CheckFillRefused(TvnFormField& AField) {
  if (AField.GetFieldType() == vnExPDFDoc::ftSignature) return;
  try {
    AField.Fill("/nonexistent/fuzz.pfx", "pw", "reason", "location", "contact");
  } catch (const EAcroFormError&) {
    return;
  }
  std::abort();
}

void WalkFields(TvnExPDFDocument& ADoc) {
  const int32_t count = ADoc.GetFormFieldCount();
  for (int32_t n = 1; n <= count && n <= kMaxFieldsRead; ++n) {
    std::unique_ptr<TvnFormField> field = ADoc.GetFormField(n);
    if (!field) continue;
    std::string name;
    try {
      ReadRecord(*field);
      CheckFillRefused(*field);
      name = field->GetFieldName();
    } catch (const EQuillwork&) {
      continue;
    }
    ADoc.GetPDFFormField(n);
    try {
      ADoc.GetFormField(name);
      ADoc.GetPDFFormField(name);
      ADoc.GetPDFFormFieldsByName(name);
    } catch (const EQuillwork&) {
    }
  }
  // A number past the last field is no field.
  if (ADoc.GetFormField(count + 1) || ADoc.GetPDFFormField(count + 1)) std::abort();
}

// Flattens in one of three ways on a fresh load: every page, the first
// field, a number that names no field.
void FlattenOnce(const std::string& AInput, int AMode) {
  TvnExPDFDocument doc;
  if (!doc.LoadFromStream(AInput, "")) return;
  const int32_t count = doc.GetFormFieldCount();
  try {
    if (AMode == 0) doc.FlattenFormFieldsOnPage("");
    if (AMode == 1 && count > 0) doc.FlattenFormFields(1);
    if (AMode == 2) {
      bool refused = false;
      try {
        doc.FlattenFormFields(count + 1);
      } catch (const EFieldNotFound&) {
        refused = true;
      }
      if (!refused) std::abort();
    }
  } catch (const EQuillwork&) {
  }
  Save(doc);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kMaxInput) return 0;
  const std::string input(reinterpret_cast<const char*>(data), size);
  try {
    TvnExPDFDocument doc;
    if (!doc.LoadFromStream(input, "")) return 0;
    WalkFields(doc);
    Save(doc);
  } catch (const EQuillwork&) {
  }
  for (int mode = 0; mode < 3; ++mode) {
    try {
      FlattenOnce(input, mode);
    } catch (const EQuillwork&) {
    }
  }
  return 0;
}
