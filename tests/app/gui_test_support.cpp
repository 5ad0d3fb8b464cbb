/*
 * Helpers for the GUI tests: they start one offscreen QApplication per process, run the event loop
 * while waiting for a condition or a fixed time, and stand in for user prompts with scripted
 * answers that record every question. TGuiSandbox points the config and state environment
 * variables at temporary folders for its lifetime, so forms built while it exists read and write
 * only there. Call EnsureGuiApplication before creating any widget, and construct the sandbox
 * before the forms that read settings. The book writers build small ZIP files page by page from
 * generated images.
 */
#include "gui_test_support.h"

#include <QApplication>
#include <QBuffer>
#include <QDeadlineTimer>
#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QThread>

#include "foundation/timings.h"
#include "foundation/ui_strings.h"
#include "foundation/zip_file.h"

// Only the first call creates the application. The environment variables are set before that,
// because the platform plugin is chosen when QApplication is constructed.
void EnsureGuiApplication() {
  if (!QCoreApplication::instance()) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Books a test sends to the trash go to this process's own trash, not
    // the user's, which other test processes would share.
    static QTemporaryDir data;
    qputenv("XDG_DATA_HOME", QFile::encodeName(data.path()));
    // argc and argv are static because QApplication keeps references to them for its whole
    // lifetime.
    static int argc = 1;
    static char name[] = "stripvault_gui_test";
    static char* argv[] = {name, nullptr};
    // Never destroyed: tearing a QApplication down among the static
    // destructors at exit crashes inside Qt.
    new QApplication(argc, argv);
  }
  // The UI strings are reset on every call, not only the first, so each test starts from the same
  // texts.
  InitUiStringsFor(QStringLiteral("C"));
  // Every polling sleep and pause at 1 ms (the struct holds ints only).
  Timings& t = GlobalTimings();
  // The struct is walked as an array of ints. The assert only checks that its size is a whole
  // number of ints.
  static_assert(sizeof(Timings) % sizeof(int) == 0);
  int* values = reinterpret_cast<int*>(&t);
  for (size_t i = 0; i < sizeof(Timings) / sizeof(int); ++i) values[i] = 1;
}

bool PumpUntil(const std::function<bool()>& done, int timeoutMs) {
  // The limits the tests give are what an idle machine needs; CI machines
  // may be loaded many times over. A condition that holds returns at once,
  // so only a failing wait pays for the margin.
  constexpr qint64 kLoadMargin = 4;
  // With the default of 10000 ms the real limit is 40 seconds.
  QDeadlineTimer deadline(qint64(timeoutMs) * kLoadMargin);
  while (!done()) {
    // The last check runs after expiry, so a condition that became true during the final sleep
    // still counts as success.
    if (deadline.hasExpired()) return done();
    // Each round handles events for at most 20 ms, then sleeps 2 ms so worker threads can run.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(2);
  }
  return true;
}

// Keeps events flowing for a fixed time, whatever state the program is in.
void PumpFor(int ms) {
  QDeadlineTimer deadline(ms);
  while (!deadline.hasExpired()) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(2);
  }
}

// Every call records its title. An empty FolderAnswer means cancel, and Folder is then left
// untouched.
bool TFakePrompts::SelectFolder(QWidget*, const QString& Title, QString& Folder) {
  FolderTitles << Title;
  if (FolderAnswer.isEmpty()) return false;
  Folder = FolderAnswer;
  return true;
}

bool TFakePrompts::AskYesNo(QWidget*, const QString& Text) {
  Questions << Text;
  return YesAnswer;
}

void TFakePrompts::ShowInfo(QWidget*, const QString& Text) { Infos << Text; }

// Each call uses up one scripted answer. An empty string is still an answer and returns true.
bool TFakePrompts::InputQuery(QWidget*, const QString& Caption, const QString&, QString& Value) {
  InputCaptions << Caption;
  if (InputAnswers.isEmpty()) return false;
  Value = InputAnswers.takeFirst();
  return true;
}

QString TFakePrompts::OpenFileName(QWidget*, const QString&) { return FileAnswer; }

// The dialog is never executed. Its memo text, or else its object name, is recorded, and the
// result is OnDialog's or Rejected.
int TFakePrompts::ExecDialog(QDialog* Dialog) {
  if (auto* memo = Dialog->findChild<QPlainTextEdit*>(QStringLiteral("Memo1")))
    DialogTexts << memo->toPlainText();
  else
    DialogTexts << Dialog->objectName();
  return OnDialog ? OnDialog(Dialog) : QDialog::Rejected;
}

void TFakePrompts::OpenUrl(const QUrl& Url) { OpenedUrls << Url; }

// The old values are saved before they are overridden. The temporary folders already exist at this
// point, because members are built before the constructor body runs.
TGuiSandbox::TGuiSandbox() {
  FOldConfig = qgetenv("STRIPVAULT_CONFIG_DIR");
  FOldState = qgetenv("XDG_STATE_HOME");
  qputenv("STRIPVAULT_CONFIG_DIR", QFile::encodeName(FConfig.path()));
  qputenv("XDG_STATE_HOME", QFile::encodeName(FState.path()));
}

// A saved value that is empty is treated as unset, so the variable is removed rather than
// restored.
TGuiSandbox::~TGuiSandbox() {
  if (FOldConfig.isEmpty()) qunsetenv("STRIPVAULT_CONFIG_DIR");
  else qputenv("STRIPVAULT_CONFIG_DIR", FOldConfig);
  if (FOldState.isEmpty()) qunsetenv("XDG_STATE_HOME");
  else qputenv("XDG_STATE_HOME", FOldState);
}

// Replaces any existing file with a single [Config] section written with CRLF line ends.
void TGuiSandbox::WriteIni(const QStringList& ConfigLines) const {
  QFile f(ConfigDir() + QStringLiteral("/Stripvault.ini"));
  f.open(QIODevice::WriteOnly | QIODevice::Truncate);
  f.write("[Config]\r\n");
  for (const QString& line : ConfigLines) f.write(line.toUtf8() + "\r\n");
}

namespace {
// A 24x32 image whose hue steps by 40 per index, wrapping at 360: index 10 gives hue 40. It is
// encoded in the given format.
QByteArray PageBytes(const char* Format, int Index) {
  QImage img(24, 32, QImage::Format_RGB32);
  img.fill(QColor::fromHsv((Index * 40) % 360, 160, 220));
  QByteArray bytes;
  QBuffer buf(&bytes);
  buf.open(QIODevice::WriteOnly);
  img.save(&buf, Format);
  return bytes;
}
}  // namespace

// Page names are zero-padded to the number of digits in Pages, so 12 pages give "01.webp" to
// "12.webp". Each page holds PNG bytes and is stored uncompressed.
void WriteConvertedBook(const QString& Path, int Pages) {
  TZipFile zip;
  zip.Open(Path, zmWrite);
  const int digits = int(QString::number(Pages).size());
  for (int i = 1; i <= Pages; ++i)
    zip.Add(PageBytes("PNG", i), QStringLiteral("%1.webp").arg(i, digits, 10, QLatin1Char('0')), TZipFile::kStored);
  zip.SetComment(QStringLiteral("Created using Stripvault version 1.0.0.0"));
  zip.Close();
}

// Pages are numbered from zero with two digits ("00.jpg", "01.jpg"), and the archive gets no
// comment.
void WriteForeignBook(const QString& Path, int Pages) {
  TZipFile zip;
  zip.Open(Path, zmWrite);
  for (int i = 0; i < Pages; ++i)
    zip.Add(PageBytes("JPG", i), QStringLiteral("%1.jpg").arg(i, 2, 10, QLatin1Char('0')), TZipFile::kStored);
  zip.Close();
}

// Returns an empty string when the fixture file is absent, and callers check for that.
QString FixtureBook(const QString& Name) {
  const QString path = QStringLiteral(SV_FIXTURES_DIR "/books/") + Name;
  return QFileInfo(path).isFile() ? path : QString();
}
