#pragma once

#include <filesystem>
#include <string>
#include <utility>

#include "pdf/objects/vn_pdf_utils.h"

// What WriteFileAtomically raises: the message names the file and gives
// the reason; Reason() is the reason alone (the system's words).
class EFileWriteError : public vnPDFUtils::EPDFException {
 public:
  EFileWriteError(const std::string& AMessage, std::string AReason)
      : vnPDFUtils::EPDFException(AMessage), FReason(std::move(AReason)) {}
  const std::string& Reason() const { return FReason; }

 private:
  std::string FReason;
};

// Writes AData to AFile under a temporary name in the same folder and
// renames it over AFile when complete (mode 0644): a reader never sees a
// half-written file, and nothing is left behind when a step fails. A
// symbolic link stays a link and the file it names is replaced; a FIFO,
// device, socket or folder there is refused. Raises EFileWriteError with
// the system's reason.
void WriteFileAtomically(const std::filesystem::path& AFile, const std::string& AData);
