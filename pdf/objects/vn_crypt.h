#pragma once

#include <string>

#include "pdf/objects/vn_encryption_settings.h"

// The encryption settings that the document component publishes: whether a
// save enciphers, at which key size, with which passwords and rights. The
// component copies them to and from the document model; this record does
// nothing else. The passwords are wiped when the record goes.
namespace vnCrypt {

enum TvnPDFEncryptionLevel { el40bit, el128bit };
using TvnUserPermissions = ::TvnUserPermissions;

class TvnPDFEncryptionSettings {
 public:
  TvnPDFEncryptionSettings() = default;
  ~TvnPDFEncryptionSettings();
  TvnPDFEncryptionSettings(const TvnPDFEncryptionSettings& ASource) { Assign(ASource); }
  TvnPDFEncryptionSettings& operator=(const TvnPDFEncryptionSettings& ASource) {
    Assign(ASource);
    return *this;
  }
  // Copies every field of ASource.
  void Assign(const TvnPDFEncryptionSettings& ASource);

  bool GetEnabled() const { return FEnabled; }
  void SetEnabled(bool AValue) { FEnabled = AValue; }
  TvnPDFEncryptionLevel GetLevel() const { return FLevel; }
  void SetLevel(TvnPDFEncryptionLevel AValue) { FLevel = AValue; }
  const std::u16string& GetOwnerPassword() const { return FOwnerPassword; }
  void SetOwnerPassword(const std::u16string& AValue);
  const std::u16string& GetUserPassword() const { return FUserPassword; }
  void SetUserPassword(const std::u16string& AValue);
  TvnUserPermissions GetUserPermissions() const { return FUserPermissions; }
  void SetUserPermissions(TvnUserPermissions AValue) { FUserPermissions = AValue; }

 private:
  bool FEnabled = false;
  TvnPDFEncryptionLevel FLevel = el40bit;
  std::u16string FOwnerPassword;
  std::u16string FUserPassword;
  TvnUserPermissions FUserPermissions;
};

}  // namespace vnCrypt
