#pragma once

#include <QString>

class QWidget;

// Where a form's language file lies: "<Class>.<LNG>.xml" (LNG the user's
// three-letter language abbreviation, "FRA", "ENU") in the settings folder,
// else among the read-only defaults installed with the program
// (<prefix>/share/stripvault/). When neither exists, the name in the
// settings folder is returned (it then does not exist).
QString LanguageFileName(const QString& ClassName, const QString& Abbrev);

// Retitles the buttons, labels and actions below Form named in the language
// file FileName (elements by object name, the text in "Value"); nothing
// happens when the file does not exist.
void ApplyLanguageFile(QWidget* Form, const QString& FileName);
