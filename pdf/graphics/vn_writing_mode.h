#pragma once

// The writing mode of a font or CMap: horizontal (WMode 0) or vertical (1).
enum TvnWritingMode { wmHorizontal, wmVertical };
