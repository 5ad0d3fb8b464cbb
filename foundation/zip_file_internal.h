#pragma once

// Helpers shared by the files of the ZIP container.

#include <cstdint>

#include <QByteArray>
#include <QDateTime>
#include <QIODevice>
#include <QString>

namespace zip_internal {

// Messages of EZipException, as the program has always shown them.
inline const QString kReadError = QStringLiteral("Erreur de lecture du fichier zip");
inline const QString kWriteError = QStringLiteral("Erreur d'écriture du fichier zip");
// Writes all of Data. A short write is followed by another for the rest, so
// that a device that stops early (a full disk) reports its reason (the
// system's error) in its error string.
inline bool WriteFully(QIODevice* Device, const char* Data, int64_t Count) {
  while (Count > 0) {
    const qint64 n = Device->write(Data, Count);
    if (n <= 0) return false;
    Data += n;
    Count -= n;
  }
  return true;
}

// The write error followed by the system's reason when the device gives one.
inline QString WriteErrorText(const QIODevice* Device) {
  const QString reason = Device ? Device->errorString() : QString();
  return reason.isEmpty() || reason == QLatin1String("Unknown error") ? kWriteError
                                                                      : kWriteError + QStringLiteral(" : ") + reason;
}
inline const QString kMustBeOpen = QStringLiteral("Le fichier doit être ouvert");
inline const QString kMustBeOpenRead = QStringLiteral("Le fichier doit être ouvert en lecture");
inline const QString kMustBeOpenWrite = QStringLiteral("Le fichier doit être ouvert en écriture");
inline const QString kMustBeEmpty = QStringLiteral("Le fichier zip doit être vide");
inline const QString kNameEmpty = QStringLiteral("Le nom de fichier ne doit pas être vide");
inline const QString kMethodNotSupported = QStringLiteral("Support de la méthode de compression non recensé : %1");
inline const QString kBadCentralSignature = QStringLiteral("Signature de l'en-tête central Zip non valide");
inline const QString kBadLocalSignature = QStringLiteral("Signature de l'en-tête local Zip non valide");
inline const QString kFileNotFound = QStringLiteral("Impossible de trouver le fichier spécifié");
inline const QString kInvalidArgument = QStringLiteral("Argument non valide");
inline const QString kStreamReadError = QStringLiteral("Erreur de lecture du flux");
inline const QString kItemNotFound = QStringLiteral("Elément introuvable");
inline const QString kInvalidPathChars = QStringLiteral("Caractères non valides dans le chemin");
// Faults this container refuses rather than write or read wrongly.
inline const QString kUnsafeEntryName = QStringLiteral("Nom d'entrée hors du dossier cible : %1");
inline const QString kTooManyEntries = QStringLiteral("Trop d'entrées pour une archive zip (65535 au plus)");
inline const QString kTooLarge = QStringLiteral("Archive zip trop grande (4 Go au plus sans Zip64) : %1");
inline const QString kZip64NotSupported = QStringLiteral("Archive Zip64 non prise en charge");
inline const QString kFailsCrcCheck = QStringLiteral(" fails CRC check.");

constexpr uint32_t kLocalSignature = 0x04034B50;
constexpr uint32_t kCentralSignature = 0x02014B50;
constexpr uint32_t kEndSignature = 0x06054B50;
constexpr uint32_t kZip64LocatorSignature = 0x07064B50;
constexpr uint16_t kUtf8Flag = 0x0800;
constexpr uint16_t kDataDescriptorFlag = 0x0008;
constexpr uint16_t kMinVersion = 20;
constexpr int kLocalHeaderSize = 30;
constexpr int kCentralHeaderSize = 46;

inline uint16_t Get16(const char* p) {
  const auto* u = reinterpret_cast<const unsigned char*>(p);
  return uint16_t(u[0] | (u[1] << 8));
}
inline uint32_t Get32(const char* p) {
  const auto* u = reinterpret_cast<const unsigned char*>(p);
  return uint32_t(u[0]) | (uint32_t(u[1]) << 8) | (uint32_t(u[2]) << 16) | (uint32_t(u[3]) << 24);
}
inline void Put16(QByteArray& b, uint16_t v) {
  b.append(char(v & 0xFF));
  b.append(char(v >> 8));
}
inline void Put32(QByteArray& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.append(char((v >> (8 * i)) & 0xFF));
}

// MS-DOS date and time of a local time (APPNOTE 4.4.6), the year clamped to
// the range the format can hold, 1980 to 2107.
uint32_t DosDateTime(const QDateTime& Local);

}  // namespace zip_internal
