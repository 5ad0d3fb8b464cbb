/*
 * Picks French or English for every user-facing text and fills the globals from a table that pairs
 * each variable with both versions. InitUiStrings takes the first non-empty of LC_ALL, LC_MESSAGES
 * and LANG, or "C", and passes it to InitUiStringsFor. That function strips the encoding and
 * modifier, chooses French when the language part is "fr" in any case, and also sets the display
 * name and three-letter abbreviation. ClearUiStrings empties the same set, and an initializer at
 * namespace scope runs InitUiStrings during static initialization.
 */
#include "foundation/ui_strings.h"

#include <cstdlib>

#include <QLocale>

// Defined above that initializer on purpose: dynamic initialization within one file follows
// definition order, so these strings are constructed before InitUiStrings writes to them.
QString SCaptionFormat;
QString SFilesToProcess;
QString SCancel;
QString SProcessingFile;
QString SCalculating;
QString SWritingFile;
QString STestingFile;
QString SError;
QString SConvertingFile;
QString SAdding;
QString SSuccessfullyConverted;
QString SAbout;
QString SImagesAwaiting;
QString SCreatingThumbnails;
QString SUpdateAvailable;
QString SETA;
QString SStoppingWorkers;
QString SRenameBook;
QString SEnterBookName;
QString SExportToNewBook;
QString SJoinComics;
QString SCannotOverwrite;
QString SCwebpCaption;
QString SCwebpPrompt;
QString SWordToRemoveCaption;
QString SWordToRemovePrompt;
QString SClipOutside;
QString SErrorOccurred;
QString SCleaningOptions;
QString SCreateFolder;
QString SEnterFolderName;
QString SScanningFolder;
QString SLanguageName;
QString SLanguageNameLower;
QString SLanguageAbbrev;

namespace {

// One table row: the global to fill and its French and English UTF-16 literals.
struct Text {
  QString* Variable;
  const char16_t* French;
  const char16_t* English;
};

// Every text exactly as the program shows it, spacing and spelling included.
const Text kTexts[] = {
    {&SCaptionFormat, u"%s (Dossier : \"%s\" - Temporaire : \"%s\" : %dMB libre - %d Threads d'encodage)",
     u"%s (Path : \"%s\" - Temp : \"%s\" : %dMB free - %d Encoding threads)"},
    {&SFilesToProcess, u"Fichiers à traiter : Zip:%d   Rar:%d   Pdf:%d",
     u"Files to process : Zip:%d   Rar:%d   Pdf:%d"},
    {&SCancel, u"Annuler",
     u"Cancel"},
    {&SProcessingFile, u"Traitement du fichier : ",
     u"Processing file : "},
    {&SCalculating, u"Calcul...",
     u"Calculating..."},
    {&SWritingFile, u"Ecriture du fichier : ",
     u"Writing file : "},
    {&STestingFile, u"Test du fichier : ",
     u"Testing file : "},
    {&SError, u"Erreur",
     u"Error"},
    {&SConvertingFile, u"Conversion du fichier",
     u"Converting file"},
    {&SAdding, u"Ajout de ",
     u"Adding "},
    {&SSuccessfullyConverted, u" Conversion réussie de ",
     u" Successfuly converted "},
    {&SAbout, u"A propos",
     u"About"},
    {&SImagesAwaiting, u"Queue %d - Images en attente d'encodage :%d",
     u"Thread %d - Images awaiting encoding :%d"},
    {&SCreatingThumbnails, u"Génération des miniatures...",
     u"Creating thumbnails..."},
    {&SUpdateAvailable, u"Une mise à jour (%s) est disponible, souhaitez-vous la télécharger ?",
     u"An update (%s) is available, do you want to download it ?"},
    {&SETA, u"Fin dans :",
     u"ETA :"},
    {&SStoppingWorkers, u"Arrêt des threads de traitement...",
     u"Stopping worker threads ..."},
    {&SRenameBook, u"Renommer la BD",
     u"Rename book"},
    {&SEnterBookName, u"Veuillez spécifier un nom pour la BD",
     u"Please enter the name for the book"},
    {&SExportToNewBook, u"Exporter vers une nouvelle BD",
     u"Export to new book"},
    {&SJoinComics, u"Joindre les BD",
     u"Join comics"},
    {&SCannotOverwrite, u"Impossible d'écrire dans un fichier existant.",
     u"Cannot overwrite existing file."},
    {&SCwebpCaption, u"Configuration des paramètres Cwebp",
     u"Configure Cwebp parameters"},
    {&SCwebpPrompt, u"Spécifiez les paramètres Cwebp à utiliser lors de l'encodade des images.",
     u"Specify the Cwebp parameters to use to encode images."},
    {&SWordToRemoveCaption, u"Nouveau mot à éliminer",
     u"Word to remove"},
    {&SWordToRemovePrompt, u"Saisissez un mot à éliminer",
     u"Type in a word to remove"},
    {&SClipOutside, u"La zone de 'clipping' ne peut pas être en dehors des limites de l'image !",
     u"Clip region cannot be outside image boundaries !"},
    {&SErrorOccurred, u"Une exception est survenue : ",
     u"An error has occured : "},
    {&SCleaningOptions, u"Options de nettoyage des noms de fichiers",
     u"Filename cleaning options"},
    {&SCreateFolder, u"Créer un dossier",
     u"Create a folder"},
    {&SEnterFolderName, u"Veuillez spécifier un nom pour le nouveau dossier.",
     u"please enter the name for the new folder."},
    {&SScanningFolder, u"Lecture du dossier ...",
     u"Scanning folder ..."},
};

// Windows-style three-letter abbreviations of the most common languages;
// language plus territory first, then language alone.
struct Abbrev {
  // A language ("en") or language plus territory ("en_GB"), compared case-sensitively.
  const char* Name;
  const char* Code;
};
// The first match wins, so territory rows precede their language row: "en_GB" gives ENG, while
// "en_US" misses the three English territory rows and matches "en", giving ENU.
const Abbrev kAbbrevs[] = {
    {"en_GB", "ENG"}, {"en_AU", "ENA"}, {"en_CA", "ENC"}, {"en", "ENU"},  {"de", "DEU"},
    {"es", "ESN"},    {"it", "ITA"},    {"nl", "NLD"},    {"pt_BR", "PTB"}, {"pt", "PTG"},
    {"ja", "JPN"},    {"zh_TW", "CHT"}, {"zh", "CHS"},    {"ru", "RUS"},  {"pl", "PLK"},
};

// "fr_CA.UTF-8@euro" -> "fr_CA"
QString BareLocale(const QString& name) {
  QString bare = name;
  // Cuts at the first '.' and then at any '@' left, so "de_DE@euro" also becomes "de_DE".
  for (QChar stop : {QLatin1Char('.'), QLatin1Char('@')}) {
    const qsizetype at = bare.indexOf(stop);
    if (at >= 0) bare.truncate(at);
  }
  return bare;
}

QString Abbreviation(const QString& bare, bool french) {
  // French is decided by the caller and wins over the table, so "fr_CA" gives FRA.
  if (french) return QStringLiteral("FRA");
  for (const Abbrev& a : kAbbrevs) {
    const QString key = QString::fromLatin1(a.Name);
    // Exact match, or a two-letter key equal to the part before '_'; "pt_PT" misses pt_BR and
    // matches pt, giving PTG.
    if (bare == key || (key.size() == 2 && bare.section(QLatin1Char('_'), 0, 0) == key)) return QString::fromLatin1(a.Code);
  }
  // Any other language, an empty name and "C" all get ENU.
  return QStringLiteral("ENU");
}

}  // namespace

void InitUiStringsFor(const QString& LocaleName) {
  const QString bare = BareLocale(LocaleName);
  // Only the language part counts, ignoring case: "FR_be" selects French, "C" and "" do not.
  const bool french = bare.section(QLatin1Char('_'), 0, 0).compare(QLatin1String("fr"), Qt::CaseInsensitive) == 0;
  // QLocale gets en_US for "", "C" and "POSIX" so the display name names a real language; the
  // texts stay English because french was decided from bare.
  const QLocale locale(bare.isEmpty() || bare == QLatin1String("C") || bare == QLatin1String("POSIX")
                           ? QStringLiteral("en_US")
                           : bare);
  QString language = locale.nativeLanguageName();
  // Only the first character is raised, e.g. "français" becomes "Français"; the territory name is
  // used as returned.
  if (!language.isEmpty()) language[0] = language[0].toUpper();
  SLanguageName = language + QStringLiteral(" (") + locale.nativeTerritoryName() + QLatin1Char(')');
  SLanguageNameLower = locale.toLower(SLanguageName);
  SLanguageAbbrev = Abbreviation(bare, french);
  // Every call overwrites all table variables, so a second call switches the language completely.
  for (const Text& t : kTexts) *t.Variable = QString::fromUtf16(french ? t.French : t.English);
}

void InitUiStrings() {
  // An empty value is skipped like an unset one: LC_ALL="" with LANG=fr_FR.UTF-8 selects French.
  for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value && *value) {
      InitUiStringsFor(QString::fromLocal8Bit(value));
      return;
    }
  }
  // No variable set gives English texts and ENU.
  InitUiStringsFor(QStringLiteral("C"));
}

void ClearUiStrings() {
  // Empties the table variables and the three locale names; InitUiStrings can fill them again.
  for (const Text& t : kTexts) t.Variable->clear();
  SLanguageName.clear();
  SLanguageNameLower.clear();
  SLanguageAbbrev.clear();
}

namespace {
// The texts are ready before main() runs, as the program expects.
const bool kFilledAtStart = (InitUiStrings(), true);
}  // namespace
