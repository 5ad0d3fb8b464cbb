/*
 * Wraps the replacing write so any failure surfaces as EFileWriteError naming the file, with the
 * bare reason kept.
 */
#include "pdf/component/vn_safe_file.h"

#include "pdf/objects/vn_file_target.h"

void WriteFileAtomically(const std::filesystem::path& AFile, const std::string& AData) {
  try {
    WriteFileReplacing(AFile, AData);
  } catch (const EFileTargetError& e) {
    throw EFileWriteError("Cannot write file \"" + AFile.string() + "\": " + e.ReasonAbout(AFile), e.Reason());
  }
}
