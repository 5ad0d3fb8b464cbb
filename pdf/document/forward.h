#pragma once

// Forward declarations of the PDF document model.
class TvnPDBaseDoc;
class TvnPDCollection;
class TvnPDDocument;
class TvnPDCatalog;
class TvnPDPageTree;
class TvnPDInheritedProperty;
class TvnPDPage;
class TvnPDDocInfo;
class TvnPDViewerPref;
class TvnPDNameTree;
class TvnWideStringList;
struct TvnPDAnnotDraw;
