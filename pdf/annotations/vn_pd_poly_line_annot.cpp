/*
 * Moves a polyline annotation's vertices between a text list of numbers and the dictionary's
 * "Vertices" array. SetVertices parses the text, writes the numbers through WriteVertices with the
 * page height, and then keeps the parsed items so that GetVertices can read them back through
 * ReadVertices.
 */
#include "pdf/annotations/vn_pd_poly_line_annot.h"

#include "pdf/annotations/vn_pd_annot_internal.h"
#include "pdf/objects/vn_pd_array.h"
#include "pdf/objects/vn_pd_dictionary.h"

using namespace annot_internal;

// Only an existing "Vertices" array is updated; without one nothing is written and the dictionary
// is not touched. Odd indexes hold y values and are flipped against the height: with AHeight 792,
// the pair 50,100 is written as 50,692.
void WriteVertices(TvnPDDictionary* ADict, const std::vector<double>& ANumbers, double AHeight) {
  TvnPDArray* v = AsArray(ADict->LookUp("Vertices"));
  if (!v) return;
  for (size_t i = 0; i < ANumbers.size(); ++i) SetArrayReal(v, i, i % 2 == 1 ? AHeight - ANumbers[i] : ANumbers[i], true);
  Touch(ADict);
}

TvnPDPolyLineAnnot::TvnPDPolyLineAnnot() {
  SetAnnotType(TvnPDAnnotType::annotPolyLine);
  FInteriorColor.Value = {1.0, 1.0, 1.0, 0.0};
}

TvnPDPolyLineAnnot::TvnPDPolyLineAnnot(TvnObject* AParentDoc, TvnPDElement* AParentElement,
                                       TvnPDBaseObject* ABaseObject)
    : TvnPDAnnot(TReferencesOnly{}, AParentDoc, AParentElement, ABaseObject) {
  SetAnnotType(TvnPDAnnotType::annotPolyLine);
}

std::string TvnPDPolyLineAnnot::GetVertices() { return ReadVertices(Dict(), FVertices); }

void TvnPDPolyLineAnnot::SetVertices(const std::string& AVertices) {
  std::vector<std::string> items;
  const std::vector<double> numbers = ParseNumberList(AVertices, items);
  // Parsing and the write both come before the cached items change, so a raise from either leaves
  // FVertices as it was; without a dictionary only the items are kept.
  if (TvnPDDictionary* d = Dict()) WriteVertices(d, numbers, PageHeightForWrite());
  FVertices = std::move(items);
}
