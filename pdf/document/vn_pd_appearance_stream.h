#pragma once

#include <memory>
#include <string>

#include "pdf/graphics/vn_pd_element.h"

class TvnPDDictionary;
class TvnPDDocument;
class TvnPDForm;
class TvnPDRect;

// The normal appearance of one annotation: the stream that draws it, chosen
// by appearance state, and the rectangle on the page where it goes. Only
// "N" of "AP" is read. Both results are worked out once and cached. The
// annotation dictionary and the document are borrowed and outlive this
// object. Raises nothing: an annotation without a usable appearance has
// none. One thread at a time.
class TvnPDAppearanceStream : public TvnPDElement {
 public:
  // AValue: the state to draw (a field's value); empty: the annotation's
  // own "AS" decides.
  TvnPDAppearanceStream(TvnPDDocument* AParentDoc, TvnPDDictionary* AAnnot, const std::string& AValue);
  ~TvnPDAppearanceStream() override;

  // The annotation's "Rect" with Left not above Right (a reversed pair is
  // swapped in the dictionary too); none without a "Rect" array.
  TvnPDRect* DestRect();
  // The appearance to draw, as a form XObject over the chosen stream with
  // this object as its resource element (owned here, made once), or none.
  TvnPDForm* FormXObject();
  const std::string& Value() const { return FValue; }

 private:
  // The stream chosen by the appearance state, or none.
  TvnPDBaseObject* ChooseAppearance();
  TvnPDBaseObject* ChooseFrom(TvnPDDictionary* AAP);
  bool NeedAppearances() const;

  std::unique_ptr<TvnPDRect> FDestRect;
  std::unique_ptr<TvnPDForm> FXObject;  // over a stream of the document
  bool FChosen = false;
  std::string FValue;
};
