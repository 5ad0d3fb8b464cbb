#include "engine/book_assembly.h"

#include <QFile>
#include <QFileInfo>

#include "engine/book_error.h"
#include "engine/book_format.h"
#include "engine/cbz.h"
#include "foundation/files.h"
#include "foundation/zip_file.h"

TBookAssembly::TBookAssembly(const QString& Book, const QString& TempFolder, std::shared_ptr<ILog> Log,
                             int ExpectedEntries)
    : FBook(Book), FTempFolder(TempFolder), FLog(std::move(Log)), FWidth(DigitCount(ExpectedEntries)) {
  OpenBook(MakeTempBookName(FTempFolder), FWidth);
}

TBookAssembly::~TBookAssembly() {
  FCbz.reset();
  if (QFileInfo::exists(FTemp)) {
    if (FLog) FLog->Log(QStringLiteral("TBookAssembly Delete :  ") + FTemp);
    QFile::remove(FTemp);
  }
}

// Runs a step that writes the temporary book: any failure there is the
// disk's (full, quota, I/O error), and the whole book fails with it.
template <class Step>
void TBookAssembly::WriteStep(const QString& Temp, Step&& Do) {
  try {
    Do();
  } catch (const std::exception& e) {
    Fail(FBook + QStringLiteral(" was not converted: cannot write ") + Temp + QStringLiteral(": ") +
         QString::fromUtf8(e.what()));
  }
}

void TBookAssembly::OpenBook(const QString& Temp, int Width) {
  FTemp = Temp;
  FCbz = std::make_unique<TCbz>(FLog, FTempFolder, -1, -1, nullptr);
  WriteStep(FTemp, [&] { FCbz->Open(FTemp, zmWrite, nullptr, Width); });
}

QString TBookAssembly::AddPage(const QByteArray& Page) {
  const QString name = FCbz->GetNextFilename();
  WriteStep(FTemp, [&] { FCbz->Zip().Add(Page, name, TZipFile::kStored); });
  ++FPages;
  return name;
}

bool TBookAssembly::AddMeta(const QString& Name, QByteArray Bytes) {
  for (const auto& meta : FMetas)
    if (meta.first == Name) return false;
  FMetas.emplace_back(Name, std::move(Bytes));
  return true;
}

// Copies the pages of the temporary book into a new one whose page names
// have Width digits.
void TBookAssembly::Renumber(int Width) {
  WriteStep(FTemp, [&] { FCbz->Close(); });
  const QString written = FTemp;
  std::unique_ptr<TCbz> previous = std::move(FCbz);
  try {
    OpenBook(MakeTempBookName(FTempFolder), Width);
    WriteStep(FTemp, [&] {
      TZipFile source;
      source.Open(written, zmRead);
      for (int i = 0; i < source.FileCount(); ++i) {
        QByteArray bytes;
        source.Read(i, bytes);
        FCbz->Zip().Add(bytes, FCbz->GetNextFilename(), TZipFile::kStored);
      }
      source.Close();
    });
  } catch (...) {
    FCbz.reset();
    QFile::remove(FTemp);
    FTemp = written;  // removed by the destructor
    throw;
  }
  previous.reset();
  QFile::remove(written);
}

QString TBookAssembly::Finish() {
  // Skipped pages change the entry count; page names must still have the
  // width the count asks for, or the book is not recognised as converted
  // and would be converted again.
  const int total = FPages + int(FMetas.size());
  if (DigitCount(total) != FWidth) Renumber(DigitCount(total));
  WriteStep(FTemp, [&] {
    for (auto& meta : FMetas) FCbz->Zip().Add(meta.second, meta.first, TZipFile::kDeflate);
    FCbz->Close();
  });
  FMetas.clear();
  FCbz.reset();
  return FTemp;
}
