#pragma once

#include <cstdint>

class TvnPDArray;
class TvnPDBaseObject;

// Helpers shared by the page and the inherited page properties.
namespace PageBox {

// AObject as a box array: an array of at least four numbers; none
// otherwise.
TvnPDArray* BoxArray(TvnPDBaseObject* AObject);

// A rotation of 0, 90, 180 or 270: the remainder by 360 with the sign of
// AValue, then 360 added to a negative one (450 -> 90, -90 -> 270). A page
// turns by quarter turns only: any other value reads as 0 (45 -> 0,
// -45 -> 0), as poppler reads it.
int32_t NormalizeRotate(int64_t AValue);

}  // namespace PageBox
