#pragma once

#include <cstdint>

class TvnPDArray;
class TvnPDBaseObject;

// Helpers shared by the page and the inherited page properties.
namespace PageBox {

// AObject as a box array: an array of at least four numbers; none
// otherwise.
TvnPDArray* BoxArray(TvnPDBaseObject* AObject);

// A rotation in 0 .. 359: the remainder by 360 with the sign of AValue,
// then 360 added to a negative one (450 -> 90, -90 -> 270).
int32_t NormalizeRotate(int64_t AValue);

}  // namespace PageBox
