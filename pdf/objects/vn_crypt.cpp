/*
 * Holds the published encryption settings and wipes the password text before it is freed or
 * replaced. The destructor and both setters overwrite the old UTF-16 characters with SecureWipe,
 * then clear them.
 */
#include "pdf/objects/vn_crypt.h"

#include "pdf/objects/vn_crypt_primitives.h"

namespace vnCrypt {

namespace {

void Wipe(std::u16string& AText) {
  SecureWipe(AText.data(), AText.size() * sizeof(char16_t));
  AText.clear();
}

}  // namespace

TvnPDFEncryptionSettings::~TvnPDFEncryptionSettings() {
  Wipe(FOwnerPassword);
  Wipe(FUserPassword);
}

void TvnPDFEncryptionSettings::Assign(const TvnPDFEncryptionSettings& ASource) {
  // Without this guard, the setters would wipe the source's passwords before copying them.
  if (&ASource == this) return;
  FEnabled = ASource.FEnabled;
  FLevel = ASource.FLevel;
  SetOwnerPassword(ASource.FOwnerPassword);
  SetUserPassword(ASource.FUserPassword);
  FUserPermissions = ASource.FUserPermissions;
}

void TvnPDFEncryptionSettings::SetOwnerPassword(const std::u16string& AValue) {
  Wipe(FOwnerPassword);
  FOwnerPassword = AValue;
}

void TvnPDFEncryptionSettings::SetUserPassword(const std::u16string& AValue) {
  Wipe(FUserPassword);
  FUserPassword = AValue;
}

}  // namespace vnCrypt
