#pragma once

// Forward declarations of the PDF graphics building blocks.
class TvnPDElement;
class TvnPDRect;
class TvnPDMatrix;
class TvnPDDate;
class TvnPDGState;
class TvnPDColorSpace;
class TvnPDIndexedColorSpace;
class TvnPDFunction;
class TvnPDImageColorMap;
class TvnPDXObject;
class TvnPDForm;
class TvnPDGroup;
class TvnPDExportDevice;
class TvnPDDestination;
class TvnPDFileSpec;
class TvnPDAction;
class TvnPDCMap;
class TvnPDCMapParser;
// Made and owned by the content interpreter; the device base never reads them.
class TvnPDState;
class TvnPDShadingPattern;
class TvnPDImage;
class TvnPDResource;
