#pragma once

#include <QString>

// Where a form's language file lies: "<Class>.<LNG>.xml" (LNG the user's
// three-letter language abbreviation, "FRA", "ENU") in the settings folder,
// else among the read-only defaults installed with the program
// (<prefix>/share/stripvault/). When neither exists, the name in the
// settings folder is returned (it then does not exist).
QString LanguageFileName(const QString& ClassName, const QString& Abbrev);
