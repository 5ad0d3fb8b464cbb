#pragma once

// Helpers for the ZIP container tests: outside tools and small archives.

#include <QByteArray>
#include <QString>
#include <QStringList>

struct ToolResult {
  int ExitCode = -1;  // -1: could not start
  QString Output;     // stdout and stderr together
};

// Runs a program with arguments (no shell), waits up to 60 s.
ToolResult RunTool(const QString& Program, const QStringList& Arguments, const QString& WorkDir = QString());
// Whether a program is on PATH.
bool HaveTool(const QString& Program);
// Runs a python3 script given as text with arguments.
ToolResult RunPython(const QString& Script, const QStringList& Arguments);

QByteArray ReadWholeFile(const QString& Path);
void WriteWholeFile(const QString& Path, const QByteArray& Data);
// Deterministic bytes that deflate compresses somewhat.
QByteArray SampleBytes(int Size, int Seed);

// Expects Stmt to throw EZipException with exactly the UTF-8 text Msg.
#define EXPECT_ZIP_ERROR(Stmt, Msg)                                   \
  do {                                                                \
    try {                                                             \
      (void)(Stmt);                                                   \
      ADD_FAILURE() << "no exception, expected: " << (Msg);           \
    } catch (const EZipException& zipError) {                         \
      EXPECT_EQ(QString::fromUtf8(Msg), zipError.Message());          \
    }                                                                 \
  } while (0)
