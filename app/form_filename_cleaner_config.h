#pragma once

#include <QDialog>
#include <QString>

class IUserPrompts;
class QCheckBox;
class QLabel;
class QListWidget;
class QPushButton;
class QToolButton;

// The modal dialog that edits the filename cleaner's rules file: four
// options and a list of words to remove. It shows the rules the cleaner
// uses: the user's rules file, else the shipped one. OK writes what it
// shows as the user's file through the XML layer (which replaces it
// safely); Cancel writes nothing.
// Reading a rules or language file that the XML layer refuses throws the
// layer's error out of the constructor; a failed save throws out of
// btnOkClick.
class TFormFilenameCleanerConfig : public QDialog {
  Q_OBJECT
 public:
  // `RulesFile`: the user's rules file, read and written; `ShippedRulesFile`:
  // the rules read when the user has none; `Prompts` (borrowed) asks for
  // new words.
  TFormFilenameCleanerConfig(QWidget* Owner, const QString& RulesFile, IUserPrompts* Prompts,
                             const QString& ShippedRulesFile = QString());

  void LoadLanguageFile(const QString& FileName);
  void btnAddClick();
  void btnRemoveClick();
  void lbKeywordsClick();
  void btnOkClick();
  void btnSaveStringsClick();

  QCheckBox* cbRmDots = nullptr;
  QCheckBox* cbRmDashes = nullptr;
  QCheckBox* cbRmUnderscores = nullptr;
  QCheckBox* cbRmParenthesis = nullptr;
  QLabel* lblKeywords = nullptr;
  QListWidget* lbKeywords = nullptr;
  QToolButton* btnAdd = nullptr;
  QToolButton* btnRemove = nullptr;
  QPushButton* btnOk = nullptr;
  QPushButton* btnCancel = nullptr;
  QPushButton* btnSaveStrings = nullptr;  // never shown

  QString FLngFile;

 private:
  void FormCreate();
  void SetCaption(const QString& Name, const QString& Text);
  QString Caption(const QString& Name) const;

  QString FRulesFile;
  QString FShippedRulesFile;
  IUserPrompts* FPrompts;
};
