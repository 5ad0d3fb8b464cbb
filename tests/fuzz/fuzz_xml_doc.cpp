// Loads arbitrary bytes as an XML document, writes it back and reloads the
// written text: every input must load or fail with EXmlError, and whatever
// the strict writer accepts must read back to the same tree.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include <QBuffer>

#include "foundation/xml_doc.h"
#include "foundation/xml_errors.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize) {
  if (aSize > 1 << 20) return 0;  // the layer's own cap is far larger; keep runs fast
  QBuffer buffer;
  buffer.setData(reinterpret_cast<const char*>(aData), qsizetype(aSize));
  buffer.open(QIODevice::ReadOnly);
  IXMLDoc doc = CreateXMLDoc();
  try {
    doc->LoadFromStream(buffer);
  } catch (const EXmlError&) {
    return 0;
  }
  QString text;
  try {
    text = doc->SaveToString(false);
  } catch (const EXmlError&) {
    return 0;  // names the strict writer refuses (outside the BMP)
  }
  IXMLDoc again = CreateXMLDoc();
  try {
    again->SetAsString(text);
  } catch (const EXmlError&) {
    std::abort();  // written text that does not read back
  }
  // Texts may differ by the layout's white space around mixed content;
  // names, attributes and the shape of the tree may not.
  if (!again->GetDocumentElement()->Compare(doc->GetDocumentElement())) std::abort();
  return 0;
}
