/*
 * Each message is a compile-time constant. Those with %d expect an int and those with %s a C
 * string, so a printf-style formatter must get exactly one argument of the matching type; the rest
 * are plain texts passed without arguments.
 */
#pragma once

// Messages of the document component (format arguments as in printf).
namespace vnPDFResStrs {
inline constexpr const char* SInvalidPageNumber = "Invalid page number (%d)";
inline constexpr const char* SInvalidPageRange = "Invalid page range (%s)";
inline constexpr const char* SInsertingPages = "Inserting Pages...";
inline constexpr const char* SPagesDeleted = "%d pages deleted";
inline constexpr const char* SMergingFile = "Merging File: %s";
inline constexpr const char* SAppendingPages = "Appending Pages...";
inline constexpr const char* SDocumentsMerged = "%d documents merged successfully";
inline constexpr const char* SExtractingPages = "Extracting Pages...";
inline constexpr const char* SSavingFile = "Saving File %s";
inline constexpr const char* SSaveComplete = "Save Complete";
inline constexpr const char* SFieldNotExist = "Field (%s) does not exist";
}  // namespace vnPDFResStrs
