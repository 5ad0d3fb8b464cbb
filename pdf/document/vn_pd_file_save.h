#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>

#include "pdf/objects/vn_file_target.h"

class TvnPDBaseObject;
class TvnPDStream;

// Writing embedded files out of a document.
namespace PDFileSave {

// A text string's bytes as UTF-8, read as every text string is
// (vnMethods::TextStringToWide: UTF-16BE behind FE FF, UTF-8 behind
// EF BB BF, else PDFDocEncoding).
std::string TextToUtf8(const std::string& ABytes);
// The bytes of a string object (hex digits decoded); empty for others.
std::string StringBytes(const TvnPDBaseObject* AObject);
// The last part of a name ("/" and "\" separate parts); empty for a name
// that names no file ("", ".", "..").
std::string LastPart(const std::string& AName);
// The name a file takes on the n-th clash (n from 1): stem + "_Copy" + n +
// extension.
std::string CopyName(const std::string& AName, int AClash);
// Bytes a copy name may add to a name ("_Copy" and up to six digits).
constexpr size_t kCopyNameRoom = 11;
// Copy names tried before a folder counts as full.
constexpr int kMaxCopyNames = 100000;
// AName as a file of ADirectory can take it: a name longer than the
// folder's file-name limit less AReserve bytes is cut, keeping its
// extension, between UTF-8 sequences.
std::string FitFileName(const std::filesystem::path& ADirectory, const std::string& AName, size_t AReserve = 0);

// Writes the blocks ANextBlock gives into ADirectory under AName (which
// must be a single part), through a temporary file that takes the name only
// once complete (TvnFileWriter::CommitNew), and never over an existing
// file: on a clash the name AClashName(AName, 1), (AName, 2) ... is tried; a
// name the folder cannot take is cut first (FitFileName). Answers the path
// written. Raises PDDocExceptions::ExFileCreateError "Error occured when
// creating the File: " and the reason when the folder cannot take the file
// or no free name is found.
std::filesystem::path SaveNewFile(const std::filesystem::path& ADirectory, const std::string& AName,
                                  const TvnNextBlock& ANextBlock,
                                  const std::function<std::string(const std::string&, int)>& AClashName = CopyName);
// The same with AData's decoded data.
std::filesystem::path SaveNewFile(const std::filesystem::path& ADirectory, const std::string& AName,
                                  TvnPDStream* AData,
                                  const std::function<std::string(const std::string&, int)>& AClashName = CopyName);

}  // namespace PDFileSave
