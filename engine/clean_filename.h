#pragma once

// The rules of one file-name cleaning, read from the rules file
// FilenameCleaningConfig.xml (see CleanFilename in book_format.h for the cleaning).
//
// Rules file: a document element of any name holding "Config" with the
// Boolean attributes "RemoveDots", "RemoveDashes" and "Value" (the last one
// carries both the underscores and the parentheses option) and a child
// "Keywords" whose child elements each hold one word to remove. A missing
// attribute is true; a missing "Config" or "Keywords" counts as empty.
//
// Which file: the user's copy in the settings folder (written by the rules
// dialog); when there is none, the read-only default installed under
// <prefix>/share/stripvault/ (in the build tree: build/share/stripvault/).
//
// Throws the XML layer's errors when the file cannot be read. Each cleaning
// reads the file anew; objects are not shared between threads.

#include <QString>
#include <QStringList>

class TCleanFilename {
 public:
  TCleanFilename();                                  // reads RulesFile()
  explicit TCleanFilename(const QString& RulesPath);  // reads that file, when it exists

  bool RemoveDots() const { return FRemoveDots; }
  bool RemoveDashes() const { return FRemoveDashes; }
  bool RemoveUnderscores() const { return FRemoveUnderscores; }
  bool RemoveBetweenParent() const { return FRemoveBetweenParent; }
  const QStringList& WordList() const { return FWordList; }

  // The cleaning steps applied to a name without folder and extension.
  QString CleanName(const QString& S) const;

  // The rules file a cleaning reads (see above); may not exist.
  static QString RulesFile();
  // The read-only default rules file.
  static QString DefaultRulesFile();
  // The user's copy in the settings folder (it may not exist).
  static QString UserRulesFile();

 private:
  void Load(const QString& Path);

  bool FRemoveDots = false;           // kept for the dialog; no step reads it
  bool FRemoveDashes = false;
  bool FRemoveUnderscores = false;    // kept for the dialog; no step reads it
  bool FRemoveBetweenParent = false;
  QStringList FWordList;              // "-" first when dashes go, then the keywords
};

// Trims blanks and control characters (code points up to U+0020) from both ends.
QString TrimControls(const QString& S);
