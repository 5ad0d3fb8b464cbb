#pragma once

#include "pdf/objects/vn_types.h"

// Exceptions of the document layer (objects, cross-reference table, reader,
// document). Distinct from the stream exceptions of the same names.
namespace PDBaseExceptions {
SV_DECLARE_QUILLWORK_EXCEPTION(ExInvalidFileName);  // "Invalid file name"
SV_DECLARE_QUILLWORK_EXCEPTION(ExFileCreateError);  // "File create error: "
SV_DECLARE_QUILLWORK_EXCEPTION(ExInvalidStream);    // "Invalid Stream"
SV_DECLARE_QUILLWORK_EXCEPTION(ExFileOpenError);    // "File Open error"
SV_DECLARE_QUILLWORK_EXCEPTION(ExFileNotFound);     // "File Not Found"
SV_DECLARE_QUILLWORK_EXCEPTION(ExInvalidObject);    // "Invalid Object"
SV_DECLARE_QUILLWORK_EXCEPTION(ExOutOfMemory);      // "Out of memory"
SV_DECLARE_QUILLWORK_EXCEPTION(ExInvalidPassword);  // "Invalid password"
SV_DECLARE_QUILLWORK_EXCEPTION(ExBadRootObj);       // "Catalog not found"
SV_DECLARE_QUILLWORK_EXCEPTION(ExNoPageTreeObj);    // "No Page Entry in Catalog"
SV_DECLARE_QUILLWORK_EXCEPTION(ExInvalidPDFFile);   // "Invalid PDF Document"
}  // namespace PDBaseExceptions
