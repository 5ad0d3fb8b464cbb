#pragma once

#include <QWidget>

class QLineEdit;
class QPlainTextEdit;
class QTreeWidget;
class TCbzMetaData;

// Edits the metadata of a book: six bound boxes write back into the
// metadata at once; the others are shown only. The metadata is borrowed
// and must outlive the frame (or the next Load).
class TFrameMetData : public QWidget {
  Q_OBJECT
 public:
  explicit TFrameMetData(QWidget* Owner = nullptr);

  void Load(TCbzMetaData* Mt);
  bool GetModified() const;

  QLineEdit* edtPublisher = nullptr;
  QLineEdit* edtCountry = nullptr;
  QLineEdit* edtTitle = nullptr;
  QLineEdit* edtYear = nullptr;
  QLineEdit* edtVolume = nullptr;
  QLineEdit* edtIssue = nullptr;
  QLineEdit* edtLanguage = nullptr;
  QLineEdit* edtFormat = nullptr;
  QLineEdit* edtEdition = nullptr;
  QLineEdit* edtPrinting = nullptr;
  QLineEdit* edtCondition = nullptr;
  QPlainTextEdit* memComment = nullptr;
  QTreeWidget* lvPages = nullptr;

 private:
  void edtEditionChange();
  void edtLanguageChange();
  void edtPublisherChange();
  void edtTitleChange();
  void edtVolumeChange();
  void edtYearChange();

  TCbzMetaData* FMt = nullptr;  // not owned
  bool FLoading = false;
};
