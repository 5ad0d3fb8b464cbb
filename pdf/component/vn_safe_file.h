#pragma once

#include <filesystem>
#include <string>
#include <utility>

#include "pdf/objects/vn_pdf_utils.h"

// What WriteFileAtomically raises: the message names the file once and
// gives the reason; Reason() is the reason alone, for a message of the
// caller's that does not name the file (EFileTargetError::Reason).
class EFileWriteError : public vnPDFUtils::EPDFException {
 public:
  EFileWriteError(const std::string& AMessage, std::string AReason)
      : vnPDFUtils::EPDFException(AMessage), FReason(std::move(AReason)) {}
  const std::string& Reason() const { return FReason; }

 private:
  std::string FReason;
};

// Writes AData to AFile as every file is written (WriteFileReplacing): a
// reader never sees a half-written file, nothing is left behind when a step
// fails, a symbolic link stays a link and the file it names is replaced, a
// FIFO, device, socket or folder there is refused, a replaced file keeps
// its mode and a new one gets 0666 less the umask. Raises EFileWriteError
// "Cannot write file \"AFile\": " and the reason.
void WriteFileAtomically(const std::filesystem::path& AFile, const std::string& AData);
