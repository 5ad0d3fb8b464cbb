#pragma once

#include <filesystem>
#include <string>

// Writes AData to AFile under a temporary name in the same folder and
// renames it over AFile when complete (mode 0644): a reader never sees a
// half-written file, and nothing is left behind when a step fails. Raises
// vnPDFUtils::EPDFException with the system's reason.
void WriteFileAtomically(const std::filesystem::path& AFile, const std::string& AData);
