#pragma once

// The new book of one conversion, built as its items arrive in page order:
// pages are stored under numbered names as they come; metadata files wait
// and are written, deflated, after the last page. Page names have the width
// that the book's entry count asks for, so that the book is recognised as
// converted: when skipped pages change that width, Finish writes the pages
// again under names of the right width.
//
// The book is written to a temporary file of its own, which the assembly
// removes when it ends, unless the file has been taken away by then (see
// Finish). Errors: a write that fails is the disk's (full, quota, I/O
// error) and raises EBookError "<book> was not converted: cannot write
// <temporary file>: <reason>". Threads: one object belongs to one thread.

#include <memory>
#include <utility>
#include <vector>

#include <QByteArray>
#include <QString>

#include "engine/forward.h"
#include "foundation/log.h"

class TBookAssembly {
 public:
  // Book: the source (named in errors); TempFolder: where the temporary
  // book is written (empty: the process's private temporary folder);
  // ExpectedEntries: the reader's count of items, which sets the page-name
  // width until Finish knows the real count.
  TBookAssembly(const QString& Book, const QString& TempFolder, std::shared_ptr<ILog> Log, int ExpectedEntries);
  // Removes the temporary book if it is still there.
  ~TBookAssembly();
  TBookAssembly(const TBookAssembly&) = delete;
  TBookAssembly& operator=(const TBookAssembly&) = delete;

  // Adds the next page (stored as it is); returns its entry name.
  QString AddPage(const QByteArray& Page);
  // Keeps a metadata file for the end of the book; false when a file of
  // that name is kept already (the copy is dropped).
  bool AddMeta(const QString& Name, QByteArray Bytes);
  int PageCount() const { return FPages; }

  // Renumbers the pages when their width is no longer right, writes the
  // metadata and closes the book; returns the temporary book's path. The
  // file stays the assembly's until someone moves it away.
  QString Finish();

 private:
  template <class Step>
  void WriteStep(const QString& Temp, Step&& Do);
  void OpenBook(const QString& Temp, int Width);
  void Renumber(int Width);

  QString FBook;
  QString FTempFolder;
  std::shared_ptr<ILog> FLog;
  QString FTemp;               // the temporary book being written
  std::unique_ptr<TCbz> FCbz;  // open on FTemp until Finish
  int FWidth;                  // digits of the page names written so far
  int FPages = 0;
  std::vector<std::pair<QString, QByteArray>> FMetas;  // in arrival order; one per name
};
