#pragma once

// The texts that messages, captions and progress lines are built from, in
// French or English. Filled once at start-up from the locale (before any
// window exists) and read by the window; the book engine gets the words it
// needs as values in its settings (TEngineTexts). %s stands for a text and
// %d for a decimal integer. Not to be changed after start-up.

#include <QString>

extern QString SCaptionFormat;
extern QString SFilesToProcess;
extern QString SCancel;
extern QString SProcessingFile;
extern QString SCalculating;
extern QString SWritingFile;
extern QString STestingFile;
extern QString SError;
extern QString SConvertingFile;
extern QString SAdding;
extern QString SSuccessfullyConverted;
extern QString SAbout;
extern QString SImagesAwaiting;
extern QString SCreatingThumbnails;
extern QString SUpdateAvailable;
extern QString SETA;
extern QString SStoppingWorkers;
extern QString SRenameBook;
extern QString SEnterBookName;
extern QString SExportToNewBook;
extern QString SJoinComics;
extern QString SCannotOverwrite;
extern QString SCwebpCaption;
extern QString SCwebpPrompt;
extern QString SWordToRemoveCaption;
extern QString SWordToRemovePrompt;
extern QString SClipOutside;
extern QString SErrorOccurred;
extern QString SCleaningOptions;
extern QString SCreateFolder;
extern QString SEnterFolderName;
extern QString SScanningFolder;

// Display name of the user's locale ("Français (France)") and the same in
// lower case; French is chosen when the locale's language is French.
extern QString SLanguageName;
extern QString SLanguageNameLower;
// Three-letter language abbreviation of language files ("FRA", "ENU").
extern QString SLanguageAbbrev;

// Fills the texts from the locale named by LC_ALL, else LC_MESSAGES, else
// LANG. Runs by itself when the program starts; callable again (tests).
void InitUiStrings();
// Fills the texts for one locale name such as "fr_CA.UTF-8" or "C".
void InitUiStringsFor(const QString& LocaleName);
// Empties every text.
void ClearUiStrings();
