// The update check: the version file of the update server is fetched in
// the background; a newer version is offered once the answer is in.
#include "app/update_check.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QWidget>
#include <QUrl>

#include "app/main_form_internal.h"
#include "app/ui_format.h"
#include "app/user_prompts.h"
#include "foundation/software_version.h"
#include "foundation/ui_strings.h"

namespace {
constexpr int kUpdateTimeoutMs = 15000;       // a server that does not answer is given up
constexpr qint64 kMaxVersionFileBytes = 65536;  // the file holds a few short lines
constexpr int kCheckVersionIntervalMs = 900000;  // 15 minutes
}  // namespace

// Returns the trimmed value of the first "Name=value" line whose name matches, ignoring case and
// surrounding blanks. Lines without "=", or starting with it, are skipped. Example: "X64 = 2.1\r"
// looked up as "x64" gives "2.1".
QString VersionFileValue(const QByteArray& Content, const QString& Name) {
  const QString text = QString::fromUtf8(Content);
  for (QString line : text.split(QLatin1Char('\n'))) {
    line.remove(QLatin1Char('\r'));
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    if (eq <= 0) continue;
    if (line.left(eq).trimmed().compare(Name, Qt::CaseInsensitive) == 0) return line.mid(eq + 1).trimmed();
  }
  return QString();
}

TUpdateCheck::TUpdateCheck(QWidget* Window, IUserPrompts* Prompts, const QString& UpdateUrl,
                           const QString& DownloadUrl)
    : QObject(Window),
      FWindow(Window),
      FPrompts(Prompts),
      FUpdateUrl(UpdateUrl),
      FDownloadUrl(DownloadUrl),
      FTimer(new QTimer(Window)),
      FNetwork(new QNetworkAccessManager(this)) {
  FTimer->setObjectName(QStringLiteral("TimerCheckVersion"));
  // The constructor starts no fetch itself; the first check comes from a caller of Check or from
  // the first tick.
  FTimer->setInterval(kCheckVersionIntervalMs);
  connect(FTimer, &QTimer::timeout, this, [this] { Check(); });
  FTimer->start();
}

void TUpdateCheck::Stop() {
  FStopped = true;
  FTimer->stop();
  // Abort makes the reply emit finished; FStopped then keeps Finished from offering anything.
  if (FReply) FReply->abort();
}

void TUpdateCheck::Check() {
  // No server configured: no check. One check at a time.
  if (FUpdateUrl.isEmpty() || FReply || FStopped) return;
  QString base = FUpdateUrl;
  while (base.endsWith(QLatin1Char('/'))) base.chop(1);
  const QUrl url(base + QStringLiteral("/version.txt"));
  if (!url.isValid()) return;
  QNetworkRequest request(url);
  request.setTransferTimeout(kUpdateTimeoutMs);
  // Redirects are followed, except those from HTTPS to HTTP.
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
  QNetworkReply* reply = FNetwork->get(request);
  FReply = reply;
  connect(reply, &QNetworkReply::downloadProgress, this, [reply](qint64 received, qint64 total) {
    // A reported total or received count over 64 KiB aborts the transfer, which Finished then sees
    // as an error.
    if (received > kMaxVersionFileBytes || total > kMaxVersionFileBytes) reply->abort();
  });
  connect(reply, &QNetworkReply::finished, this, [this, reply] { Finished(reply); });
}

void TUpdateCheck::Finished(QNetworkReply* Reply) {
  // deleteLater, not delete, because the reply is still inside its finished signal.
  Reply->deleteLater();
  if (FReply == Reply) FReply = nullptr;
  // Every failure ends the check silently.
  if (FStopped || Reply->error() != QNetworkReply::NoError) return;
  const QByteArray content = Reply->read(kMaxVersionFileBytes);
  // Only the "x64" line counts; a file without one gives no offer.
  const QString value = VersionFileValue(content, QStringLiteral("x64"));
  if (value.isEmpty()) return;
  const auto remote = SoftwareVersionFromString(value);
  const auto local = SoftwareVersionFromFile(QCoreApplication::applicationFilePath());
  // An equal or older remote version ends the check with no question.
  if (local->CompareWith(remote, false) >= 0) return;
  if (!FPrompts || !FPrompts->AskYesNo(FWindow, UiFormat(SUpdateAvailable, {value}))) return;
  // Opens the download page when one is set, otherwise the update base address as configured.
  FPrompts->OpenUrl(QUrl(FDownloadUrl.isEmpty() ? FUpdateUrl : FDownloadUrl));
}
