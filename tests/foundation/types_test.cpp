/*
 * Checks that the image-operation set converts to and from an integer bit mask, and that several
 * enum ordinals keep fixed values.
 */
#include "foundation/types.h"

#include <gtest/gtest.h>

namespace {

// Sets are stored and exchanged as numbers: bit n is ordinal n.
TEST(SharedTypes, SetValuesRestOnOrdinals) {
  // 384 is 256 + 128, that is bits 8 and 7, so opDeleteFile has ordinal 8 and opConvert ordinal 7.
  EXPECT_EQ(384, (TImgOperations{opConvert, opDeleteFile}.Bits()));
  EXPECT_EQ(128, TImgOperations{opConvert}.Bits());
  EXPECT_EQ(32, TImgOperations{opCropBorders}.Bits());
  EXPECT_EQ(64, TImgOperations{opSplit}.Bits());
  EXPECT_EQ(1, TImgOperations{opNone}.Bits());
  EXPECT_TRUE(TImgOperations().Empty());

  TImgOperations ops = TImgOperations::FromBits(384);
  EXPECT_TRUE(ops.Contains(opConvert));
  EXPECT_TRUE(ops.Contains(opDeleteFile));
  EXPECT_FALSE(ops.Contains(opSplit));
  ops.Exclude(opDeleteFile);
  EXPECT_EQ(TImgOperations{opConvert}, ops);
  // 0x1FF is bits 0 through 8, so FromBits keeps nine operations and drops every higher bit.
  EXPECT_EQ(0x1FF, TImgOperations::FromBits(0xFFFF).Bits());  // only known operations
  EXPECT_EQ(TImgOperations({opFlipH, opFlipV}), TImgOperations{opFlipH} | TImgOperations{opFlipV});

  EXPECT_EQ(4, arcUnknown);
  EXPECT_EQ(3, arcPdf);
  EXPECT_EQ(0, tsvVert);
  EXPECT_EQ(2, dtPdf);
  EXPECT_EQ(2, opReplace);
}

}  // namespace
