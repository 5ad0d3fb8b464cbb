// Re-encoding of page images to WebP: WebP is copied through, other images
// go through the cwebp tool, and FreeImage's WebP writer takes over when the
// tool is absent or gives no usable output.

#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstring>
#include <stdexcept>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include "engine/execute_and_wait.h"
#include "engine/image_codec.h"
#include "engine/limits.h"
#include "engine/storage_error.h"
#include "foundation/app_folders.h"
#include "foundation/file_reader.h"
#include "foundation/files.h"

namespace {

// Gives the extension under which the temporary input is written for cwebp. It is empty for WebP,
// unknown data and any other code, which makes ConvertWithCwebp throw std::logic_error.
QString ExtensionForImageType(int32_t Format) {
  switch (Format) {
    case kFifBmp: return QStringLiteral(".bmp");
    case kFifJpeg: return QStringLiteral(".jpg");
    case kFifPng: return QStringLiteral(".png");
    case kFifTiff: return QStringLiteral(".tif");
    case kFifGif: return QStringLiteral(".gif");
    case kFifJ2k: return QStringLiteral(".j2k");
    case kFifJp2: return QStringLiteral(".jp2");
    default: return QString();
  }
}

// Milliseconds on the steady clock, cut to 32 bits so the value wraps; it only varies the
// temporary name when the thread's own name is taken.
uint32_t TickCount() {
  return uint32_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::steady_clock::now().time_since_epoch())
                      .count());
}

// A base counts as taken when it, or any form with one of these extensions, exists, because the
// encoder's input and output are named by adding an extension to it.
bool AnyFormExists(const QString& Base) {
  static const char* const kExts[] = {".bmp", ".jpg", ".png", ".tif", ".gif", ".j2k", ".jp2", ".webp", ".ppm"};
  if (QFileInfo::exists(Base)) return true;
  for (const char* e : kExts)
    if (QFileInfo::exists(Base + QLatin1String(e))) return true;
  return false;
}

// "Cbz<thread id>.tmp" in the folder: one name per thread, so conversion
// threads never share a file. A name left by an earlier run is passed over.
QString ImageTempFileName(const QString& TempPath) {
  // An empty TempPath falls back to the system's temporary folder.
  QString folder = TempPath.isEmpty() ? GetTempFolder() : TempPath;
  if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
  const uint32_t tid = uint32_t(gettid());
  // For example, thread 4711 in /tmp gives /tmp/Cbz4711.tmp; if any form of that exists, the id
  // plus the clock is tried until no form exists.
  QString name = folder + QStringLiteral("Cbz%1.tmp").arg(tid);
  while (AnyFormExists(name)) name = folder + QStringLiteral("Cbz%1.tmp").arg(uint32_t(tid + TickCount()));
  return name;
}

void LogTo(const std::shared_ptr<ILog>& Log, const QString& Line) {
  // Log may be null, and then the line is dropped.
  if (Log) Log->Log(Line);
}

// The output name, or empty when the tool gave no usable file; then
// ToolMessage tells why, in the tool's own words when it gave any (empty
// when the run was cancelled).
QString ConvertImage(const QString& InputFile, const std::shared_ptr<ILog>& Log, const TEngineSettings& Settings,
                     QString& ToolMessage) {
  LogTo(Log, QStringLiteral("TCbz.ConvertImage : ") + InputFile);
  if (!QFileInfo::exists(InputFile)) return QString();
  // The output sits beside the input with the last suffix swapped: /tmp/Cbz4711.tmp.png gives
  // /tmp/Cbz4711.tmp.webp, the same name ConvertWithCwebp expects as base plus .webp.
  const QString output = QFileInfo(InputFile).path() + QLatin1Char('/') +
                         QFileInfo(InputFile).completeBaseName() + QStringLiteral(".webp");
  // The user's options come first, split like a shell command line, so the input file and the -o
  // output always end the argument list.
  QStringList args = QProcess::splitCommand(Settings.CwebpParams);
  args << QStringLiteral("-mt") << QStringLiteral("-quiet") << InputFile << QStringLiteral("-o") << output;
  const QString tool = CwebpPath(Settings);
  LogTo(Log, QStringLiteral("TCbz.ConvertImage Executing : ") + tool + QLatin1Char(' ') + args.join(QLatin1Char(' ')));
  QString errors;
  // The run is bounded by EncoderTimeLimitMs, and errors receives the tool's error text.
  const TExecuteResult run = ExecuteAndWait(tool, args, Settings.EncoderTimeLimitMs, nullptr, &errors);
  // Only a finished run with exit code 0 and a non-empty output counts; QFileInfo gives size 0 for
  // a missing file.
  if (run.Finished && run.ExitCode == 0 && QFileInfo(output).size() > 0) {
    LogTo(Log, QStringLiteral("TCbz.ConvertImage done : ") + output);
    return output;
  }
  // Line breaks are flattened so the message fits on one log line and in one report field.
  errors.replace(QLatin1Char('\n'), QLatin1Char(' '));
  // Causes are tried in order. A cancelled run leaves the message empty, and a 30000 ms timeout
  // reads "no answer within 30 s". After those come the tool's own text, then a non-zero exit
  // code, then a run that did not finish, and last a clean run that left no file.
  if (run.Canceled)
    ToolMessage.clear();
  else if (run.TimedOut)
    ToolMessage = QStringLiteral("no answer within %1 s").arg(Settings.EncoderTimeLimitMs / 1000);
  else if (!errors.isEmpty())
    ToolMessage = errors;
  else if (run.Finished && run.ExitCode != 0)
    ToolMessage = QStringLiteral("exit code %1").arg(run.ExitCode);
  else if (!run.Finished)
    ToolMessage = QStringLiteral("the encoder crashed");
  else
    ToolMessage = QStringLiteral("no output file");
  LogTo(Log, QStringLiteral("TCbz.ConvertImage failed.") +
                 (ToolMessage.isEmpty() ? QString() : QStringLiteral(" ") + ToolMessage));
  // Without this, a partial or empty output would be left beside the input.
  QFile::remove(output);
  return QString();
}

// A binary PPM of an uncompressed 24-bit BMP (bottom-up or top-down rows);
// none for any other BMP.
std::optional<QByteArray> Bmp24ToPpm(const QByteArray& Bmp) {
  // Reads a little-endian 32-bit field; every offset used is below 34, inside the 54 bytes checked
  // next.
  auto le32 = [&](int Pos) {
    return uint32_t(uint8_t(Bmp[Pos])) | uint32_t(uint8_t(Bmp[Pos + 1])) << 8 | uint32_t(uint8_t(Bmp[Pos + 2])) << 16 |
           uint32_t(uint8_t(Bmp[Pos + 3])) << 24;
  };
  if (Bmp.size() < 54 || Bmp[0] != 'B' || Bmp[1] != 'M') return std::nullopt;
  // These are the standard BMP header fields: pixel data offset at 10, info header size at 14,
  // width at 18, height at 22, bit count at 28 and compression at 30.
  const uint32_t offset = le32(10), header = le32(14), compression = le32(30);
  const int32_t width = int32_t(le32(18)), height = int32_t(le32(22));
  const uint16_t bits = uint16_t(uint8_t(Bmp[28]) | uint8_t(Bmp[29]) << 8);
  // The check requires an info header of at least 40 bytes, 24 bits and no compression; a negative
  // height marks top-down rows.
  if (header < 40 || bits != 24 || compression != 0 || width <= 0 || height == 0 || height == INT32_MIN)
    return std::nullopt;
  const int64_t rows = height < 0 ? -int64_t(height) : height;
  // The page pixel limit is checked before any allocation.
  if (int64_t(width) * rows > kMaxPagePixels) return std::nullopt;
  // BMP rows are padded to four bytes, so width 5 gives 15 bytes, stored as 16.
  const int64_t rowBytes = (int64_t(width) * 3 + 3) / 4 * 4;
  // Every row must lie inside the data, so the copy below never reads past its end.
  if (int64_t(offset) + rowBytes * rows > Bmp.size()) return std::nullopt;
  // For width 5 and 3 rows the header is P6, 5 3 and 255 on three lines; PPM rows carry no
  // padding.
  const QByteArray head = "P6\n" + QByteArray::number(width) + " " + QByteArray::number(rows) + "\n255\n";
  QByteArray out(head.size() + qsizetype(int64_t(width) * 3 * rows), Qt::Uninitialized);
  std::memcpy(out.data(), head.constData(), size_t(head.size()));
  char* dst = out.data() + head.size();
  for (int64_t y = 0; y < rows; ++y) {
    // With a positive height the file stores the bottom row first, so output row 0 reads the last
    // stored row.
    const char* src = Bmp.constData() + offset + (height > 0 ? rows - 1 - y : y) * rowBytes;
    for (int32_t x = 0; x < width; ++x, src += 3, dst += 3) {
      // BMP pixels are stored blue, green, red, while PPM wants red, green, blue.
      dst[0] = src[2];
      dst[1] = src[1];
      dst[2] = src[0];
    }
  }
  return out;
}

// True when Result was filled with the tool's output.
// A failure to write the tool's input or to read its output throws
// EStorageError: the temporary folder is unusable, the page is not at fault.
bool ConvertWithCwebp(const QByteArray& Src, int32_t Format, const QString& TempPath,
                      const std::shared_ptr<ILog>& Log, const TEngineSettings& Settings, QByteArray& Result,
                      TConvertReport* Report) {
  // Without the tool, returning false sends the caller to FreeImage's writer.
  if (CwebpPath(Settings).isEmpty()) return false;
  // The tool reads neither BMP nor GIF: hand it the same pixels as PNG, or
  // as PPM for a plain 24-bit BMP (the page renderer's output), which needs
  // no compression on the way.
  QByteArray input = Src;
  QString ext;
  if (Format == kFifBmp) {
    if (std::optional<QByteArray> ppm = Bmp24ToPpm(Src)) {
      input = std::move(*ppm);
      ext = QStringLiteral(".ppm");
    }
  }
  // Other BMPs (paletted, compressed) and GIF go as PNG; if FreeImage cannot even make the PNG,
  // false leaves the fallback to the caller.
  if (ext.isEmpty() && (Format == kFifBmp || Format == kFifGif)) {
    std::optional<QByteArray> png = ImageDataToPng(Src);
    if (!png) return false;
    input = std::move(*png);
    // This gives the temporary input the .png extension.
    Format = kFifPng;
  }
  if (ext.isEmpty()) ext = ExtensionForImageType(Format);
  // Reached for any detected format outside the extension table, including unknown data;
  // ConvertImageToStream catches it as std::exception and returns nullopt.
  if (ext.isEmpty()) throw std::logic_error("No temporary file name for this image format");
  const QString base = ImageTempFileName(TempPath);
  const QString inputFile = base + ext;
  const QString outputFile = base + QStringLiteral(".webp");
  // Removes both temporary files on every way out of the function, including a thrown
  // EStorageError.
  struct Cleanup {
    QString a, b;
    ~Cleanup() {
      QFile::remove(a);
      QFile::remove(b);
    }
  } cleanup{inputFile, outputFile};
  {
    QFile f(inputFile);
    // NewOnly refuses a file that already exists, so a name taken after ImageTempFileName chose it
    // fails here instead of being overwritten.
    bool written = f.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered);
    // A short write is followed by another, which then gives the system's
    // reason (disk full) in the error string.
    for (qsizetype at = 0; written && at < input.size();) {
      const qint64 n = f.write(input.constData() + at, input.size() - at);
      if (n <= 0) written = false;
      else at += qsizetype(n);
    }
    if (!written) throw EStorageError(QStringLiteral("Cannot write \"%1\": %2").arg(inputFile, f.errorString()));
  }
  QString toolMessage;
  const QString done = ConvertImage(inputFile, Log, Settings, toolMessage);
  if (done.isEmpty()) {
    // A cancelled run leaves the report untouched.
    if (Report && !toolMessage.isEmpty()) Report->EncoderMessage = toolMessage;
    return false;
  }
  QFile out(done);
  TReadRefusal refusal;
  if (!OpenForReading(out, QIODevice::ReadOnly, &refusal))
    throw EStorageError(QStringLiteral("Cannot read \"%1\": %2").arg(done, refusal.Reason));
  // An output over kMaxPageBytes is not read and counts as no result.
  if (out.size() > kMaxPageBytes) return false;
  QByteArray webp = out.readAll();
  // A short read means the file could not be read whole.
  if (webp.size() != out.size())
    throw EStorageError(QStringLiteral("Cannot read \"%1\": %2").arg(done, out.errorString()));
  // Output that does not look like complete WebP is treated like a failed run.
  if (!LooksLikeWebp(webp)) {
    LogTo(Log, QStringLiteral("TCbz.ConvertImage failed : the output is not a WebP image"));
    return false;
  }
  Result = std::move(webp);
  return true;
}

}  // namespace

QString CwebpPath(const TEngineSettings& Settings) {
  // A path named in the settings is used or refused as it stands; a non-executable one gives
  // empty, with no search of PATH.
  if (Settings.CwebpPath) return QFileInfo(*Settings.CwebpPath).isExecutable() ? *Settings.CwebpPath : QString();
  return CwebpPath();
}

// The static is set on the first call, once per process and only once even when threads call at
// the same time, so a cwebp installed later is not seen.
QString CwebpPath() {
  // Looked up once: the program's folder first, then PATH.
  static const QString found = [] {
    const QString beside = ProgramFolder() + QStringLiteral("/cwebp");
    // isFile keeps a directory with the executable bit from being taken, and findExecutable gives
    // empty when PATH has no cwebp.
    if (QFileInfo(beside).isExecutable() && QFileInfo(beside).isFile()) return beside;
    return QStandardPaths::findExecutable(QStringLiteral("cwebp"));
  }();
  return found;
}

std::optional<QByteArray> ConvertImageToStream(const QByteArray& aSrc, const QString& FTempPath,
                                                     const std::shared_ptr<ILog>& FLog,
                                                     const TEngineSettings& Settings) {
  return ConvertImageToStream(aSrc, FTempPath, FLog, nullptr, Settings);
}

std::optional<QByteArray> ConvertImageToStream(const QByteArray& aSrc, const QString& FTempPath,
                                                     const std::shared_ptr<ILog>& FLog, TConvertReport* Report,
                                                     const TEngineSettings& Settings) {
  try {
    const int32_t format = DetectImageFormat(aSrc);
    // WebP input is returned as it is, without being read back.
    if (format == kFifWebp) return aSrc;
    QByteArray result;
    if (ConvertWithCwebp(aSrc, format, FTempPath, FLog, Settings, result, Report))
      return result;
    // Reached when the tool is absent, failed, or gave no usable WebP.
    if (std::optional<QByteArray> webp = FreeImageToWebp(aSrc)) return webp;
    LogTo(FLog, QStringLiteral("TCbz.ConvertImage failed : no encoder could convert the image"));
    return std::nullopt;
  } catch (const EStorageError& e) {
    const QString message = QString::fromUtf8(e.what());
    LogTo(FLog, QStringLiteral("TCbz.ConvertImage failed : ") + message);
    if (Report) Report->StorageError = message;
    return std::nullopt;
  } catch (const std::exception& e) {
    LogTo(FLog, QStringLiteral("TCbz.ConvertImage failed : ") + QString::fromUtf8(e.what()));
    return std::nullopt;
  }
}

std::optional<QByteArray> ConvertImageToStream(const QString& fimg, const QString& FTempPath,
                                                     const std::shared_ptr<ILog>& FLog,
                                                     const TEngineSettings& Settings) {
  QFile f(fimg);
  TReadRefusal refusal;
  if (!OpenForReading(f, QIODevice::ReadOnly, &refusal)) {
    LogTo(FLog, QStringLiteral("TCbz.ConvertImage failed : ") + refusal.Reason);
    return std::nullopt;
  }
  // The size is checked before the whole file is read into memory.
  if (f.size() > kMaxPageBytes) {
    LogTo(FLog, QStringLiteral("TCbz.ConvertImage failed : file too large: ") + fimg);
    return std::nullopt;
  }
  // This goes through the overload without a report.
  return ConvertImageToStream(f.readAll(), FTempPath, FLog, Settings);
}

std::optional<QByteArray> ConvertBitmapToStream(const QImage& fimg, const QString& FTempPath,
                                                      const std::shared_ptr<ILog>& FLog,
                                                      const TEngineSettings& Settings) {
  if (fimg.isNull()) {
    LogTo(FLog, QStringLiteral("TCbz.ConvertImage failed : empty image"));
    return std::nullopt;
  }
  // The image is handed over as PNG, which DetectImageFormat then sees as PNG and cwebp reads
  // directly.
  return ConvertImageToStream(QImageToPng(fimg), FTempPath, FLog, Settings);
}
