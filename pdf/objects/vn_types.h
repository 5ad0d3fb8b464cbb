#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

// Base types shared by the whole PDF toolkit.

// A growable byte array, indexed from 0, zero-filled when it grows.
using Bytes = std::vector<uint8_t>;

// A growable array of 16-bit (UTF-16) code units.
using TvnUnicodes = std::u16string;

// Base of every toolkit exception; carries only its message.
class EQuillwork : public std::runtime_error {
 public:
  explicit EQuillwork(const std::string& AMessage) : std::runtime_error(AMessage) {}
  // The class name as reported to users ("ExInvalidStream", ...).
  virtual const char* ClassName() const noexcept { return "EQuillwork"; }
};

// Declares an exception class deriving from EQuillwork whose ClassName()
// answers its own name.
#define SV_DECLARE_QUILLWORK_EXCEPTION(Name)                              \
  class Name : public ::EQuillwork {                                      \
   public:                                                                \
    explicit Name(const std::string& AMessage) : ::EQuillwork(AMessage) {} \
    const char* ClassName() const noexcept override { return #Name; }     \
  }

enum TvnSigSubfilter { sfX509RsaSha1, sfPkcs7Detached, sfPkcs7Sha1 };
enum TvnSigCertLevel { clNoChange, clFillFormFields, clInsertAnnots };
enum TvnHAlignment { haLeft, haCenter, haRight };
enum TvnVAlignment { vaTop, vaCenter, vaBottom };

// Ciphers and key levels of the standard security handler.
enum TvnCryptAlgorithm { cryptRC4, cryptAES };
// elAES_256Bit is the AESV3 filter: revisions 5 and 6 are read, new keys are
// written at revision 6; an opened AES-256 file is saved under its own key.
enum TvnPDFEncryptionLevel { elRC4_40Bit, elRC4_128Bit, elAES_128Bit, elAES_256Bit };
