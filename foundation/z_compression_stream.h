#pragma once

// Streams that the ZIP container reads and writes entry data through:
// TStoredStream passes bytes straight to the archive stream (method 0),
// TZCompressionStream and TZDecompressionStream run raw deflate (RFC 1951,
// method 8) through zlib. All are unbuffered: each read or write goes to
// the archive stream at once, so large blocks cost one system call.
//
// A failing read returns -1 and leaves the reason in errorString().

#include <cstdint>
#include <memory>
#include <vector>

#include <QIODevice>

struct z_stream_s;

class TStoredStream : public QIODevice {
 public:
  // Reads are limited to Limit bytes from the archive stream's current
  // position (-1: no limit).
  TStoredStream(QIODevice* Archive, int64_t Limit);
  ~TStoredStream() override;

  bool isSequential() const override { return false; }
  qint64 size() const override;
  bool seek(qint64 Pos) override;

 protected:
  qint64 readData(char* Data, qint64 MaxSize) override;
  qint64 writeData(const char* Data, qint64 Size) override;

 private:
  QIODevice* FArchive;  // borrowed
  int64_t FStart;       // archive position of byte 0
  int64_t FLimit;       // -1: unlimited
};

class TZDecompressionStream : public QIODevice {
 public:
  // Consumes at most InputLimit compressed bytes from the archive stream's
  // current position.
  TZDecompressionStream(QIODevice* Archive, int64_t InputLimit);
  ~TZDecompressionStream() override;

  bool isSequential() const override { return true; }

 protected:
  qint64 readData(char* Data, qint64 MaxSize) override;
  qint64 writeData(const char*, qint64) override { return -1; }

 private:
  qint64 Fail(const QString& Reason);

  QIODevice* FArchive;  // borrowed
  int64_t FInputLeft;   // compressed bytes not yet read from the archive
  std::unique_ptr<z_stream_s> FZ;
  std::vector<char> FInput;
  bool FEnded = false;   // the deflate stream's last block was decoded
  bool FFailed = false;
};

class TZCompressionStream : public QIODevice {
 public:
  TZCompressionStream(QIODevice* Archive, int Level = -1);
  ~TZCompressionStream() override;  // finishes when not done yet

  bool isSequential() const override { return true; }
  // Flushes the remaining deflate output; false when writing failed.
  bool Finish();
  void close() override;

 protected:
  qint64 readData(char*, qint64) override { return -1; }
  qint64 writeData(const char* Data, qint64 Size) override;

 private:
  bool Drain(int FlushMode);

  QIODevice* FArchive;  // borrowed
  std::unique_ptr<z_stream_s> FZ;
  std::vector<char> FOutput;
  bool FFinished = false;
  bool FFailed = false;
};
