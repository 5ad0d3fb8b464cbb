#pragma once

// Lengths handed out and taken in by the document component, converted
// between PDF points and the unit the caller chose. Pure; never raise.

enum TvnMeasurementUnit { muPixels, muPoints, muInches, muMM, muTwips };

// Points to the unit; pixels use the display resolution.
double PointsToUnit(TvnMeasurementUnit AUnit, double AValue);
// The unit to points; pixels are always taken at 96 dots per inch.
double UnitToPoints(TvnMeasurementUnit AUnit, double AValue);
