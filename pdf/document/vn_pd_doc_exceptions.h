#pragma once

#include "pdf/objects/vn_types.h"

// Exceptions of the document model (catalog, page tree, pages, document).
namespace PDDocExceptions {
SV_DECLARE_QUILLWORK_EXCEPTION(ExBadPage);           // "Bad Page object"
SV_DECLARE_QUILLWORK_EXCEPTION(ExPasswordRequired);  // "Encrypted PDF: Password required for loading"
SV_DECLARE_QUILLWORK_EXCEPTION(ExFileCreateError);   // "Error occured when creating the File"
SV_DECLARE_QUILLWORK_EXCEPTION(ExJavaScriptRequired); // "Java Script Action required"
// A page tree whose nodes nest deeper than kMaxPageTreeDepth: its pages
// cannot all be listed, so none is answered ("Page tree nested too deep").
SV_DECLARE_QUILLWORK_EXCEPTION(ExPageTreeTooDeep);
// A copy of the loaded file asked of a document that was not loaded from a
// file name.
SV_DECLARE_QUILLWORK_EXCEPTION(ExNoSourceFile);
}  // namespace PDDocExceptions
