/*
 * Support routines for the ZIP tests. They run outside programs with merged output under a UTF-8
 * locale, check whether a program is on PATH, and run Python snippets. The whole-file read and
 * write give an empty result or do nothing when the file cannot be opened, and SampleBytes makes
 * repeatable sample data.
 */
#include "foundation/zip_test_support.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>

// ExitCode stays -1 if the program does not start within 10 s or does not exit normally. The write
// channel is closed at once so a tool waiting on stdin sees end of input, and output is read only
// after the wait.
ToolResult RunTool(const QString& Program, const QStringList& Arguments, const QString& WorkDir) {
  ToolResult r;
  QProcess p;
  p.setProcessChannelMode(QProcess::MergedChannels);
  if (!WorkDir.isEmpty()) p.setWorkingDirectory(WorkDir);
  // Tools print names in UTF-8 whatever the caller's locale.
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
  p.setProcessEnvironment(env);
  p.start(Program, Arguments);
  if (!p.waitForStarted(10000)) return r;
  p.closeWriteChannel();
  p.waitForFinished(60000);
  r.Output = QString::fromUtf8(p.readAll());
  r.ExitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  return r;
}

bool HaveTool(const QString& Program) { return !QStandardPaths::findExecutable(Program).isEmpty(); }

ToolResult RunPython(const QString& Script, const QStringList& Arguments) {
  // Debian's interpreter starts fastest; any other on PATH will do.
  const QString python = QFile::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                                          : QStringLiteral("python3");
  // The script is passed with -c, so Arguments become sys.argv[1:] of the snippet.
  return RunTool(python, QStringList{QStringLiteral("-c"), Script} + Arguments);
}

QByteArray ReadWholeFile(const QString& Path) {
  QFile f(Path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.readAll();
}

void WriteWholeFile(const QString& Path, const QByteArray& Data) {
  QFile f(Path);
  if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(Data);
}

// Uses a 32-bit xorshift (shifts 13, 17, 5) started from a Seed-based value. The same Size and
// Seed always give the same bytes, each a letter from 'a' to 'g'.
QByteArray SampleBytes(int Size, int Seed) {
  QByteArray b(Size, Qt::Uninitialized);
  uint32_t x = 2463534242u + uint32_t(Seed) * 7919u;
  for (int i = 0; i < Size; ++i) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    // A small alphabet so deflate has something to do.
    b[i] = char('a' + (x % 7));
  }
  return b;
}
