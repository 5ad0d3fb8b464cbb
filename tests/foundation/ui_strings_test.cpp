/*
 * Checks which UI language InitUiStringsFor picks from a locale name and which InitUiStrings picks
 * from the environment. It also pins the exact text of several French and English strings and the
 * language abbreviation for each locale, and checks that ClearUiStrings empties the strings. Every
 * test ends with InitUiStrings, so the next one starts from the process's own locale.
 */
#include "foundation/ui_strings.h"

#include <cstdlib>

#include <gtest/gtest.h>

namespace {

class UiStringsTest : public ::testing::Test {
 protected:
  void TearDown() override { InitUiStrings(); }
};

TEST_F(UiStringsTest, FrenchForAFrenchLocaleOfAnyCountry) {
  // French is chosen from the language part alone, whatever country, encoding or modifier follows
  // it, and also for a bare fr.
  for (const char* locale : {"fr_FR.UTF-8", "fr_CA", "fr_BE.UTF-8@euro", "fr"}) {
    InitUiStringsFor(QString::fromLatin1(locale));
    EXPECT_EQ("Annuler", SCancel) << locale;
    EXPECT_EQ("FRA", SLanguageAbbrev) << locale;
    EXPECT_TRUE(SLanguageNameLower.contains(QStringLiteral("français"))) << SLanguageName.toStdString();
  }
  // The texts exactly, with their spacing and spelling.
  EXPECT_EQ(QStringLiteral("Fichiers à traiter : Zip:%d   Rar:%d   Pdf:%d"), SFilesToProcess);
  EXPECT_EQ(QStringLiteral(" Conversion réussie de "), SSuccessfullyConverted);
  EXPECT_EQ(QStringLiteral("Spécifiez les paramètres Cwebp à utiliser lors de l'encodade des images."), SCwebpPrompt);
  EXPECT_EQ(QStringLiteral("Exporter vers une nouvelle BD"), SExportToNewBook);
  EXPECT_EQ(QStringLiteral("%s (Dossier : \"%s\" - Temporaire : \"%s\" : %dMB libre - %d Threads d'encodage)"),
            SCaptionFormat);
  EXPECT_EQ(QStringLiteral("La zone de 'clipping' ne peut pas être en dehors des limites de l'image !"), SClipOutside);
}

TEST_F(UiStringsTest, EnglishOtherwise) {
  // C, POSIX, an empty name, German and fy_NL, whose code also begins with f, all give English
  // strings.
  for (const char* locale : {"en_US.UTF-8", "C", "POSIX", "", "de_DE.UTF-8", "fy_NL"}) {
    InitUiStringsFor(QString::fromLatin1(locale));
    EXPECT_EQ("Cancel", SCancel) << locale;
  }
  EXPECT_EQ(QStringLiteral(" Successfuly converted "), SSuccessfullyConverted);
  EXPECT_EQ(QStringLiteral("please enter the name for the new folder."), SEnterFolderName);
  EXPECT_EQ(QStringLiteral("An error has occured : "), SErrorOccurred);
  EXPECT_EQ(QStringLiteral("Stopping worker threads ..."), SStoppingWorkers);
  EXPECT_EQ(QStringLiteral("An update (%s) is available, do you want to download it ?"), SUpdateAvailable);
  InitUiStringsFor("en_US.UTF-8");
  // The abbreviation follows the full locale and not only the language of the texts: US English,
  // German and UK English give three different values while the texts stay English.
  EXPECT_EQ("ENU", SLanguageAbbrev);
  InitUiStringsFor("de_DE.UTF-8");
  EXPECT_EQ("DEU", SLanguageAbbrev);
  InitUiStringsFor("en_GB.UTF-8");
  EXPECT_EQ("ENG", SLanguageAbbrev);
}

TEST_F(UiStringsTest, LocaleVariablesInOrder) {
  struct Env {
    const char *all, *messages, *lang, *expected;
  };
  // LC_ALL wins over LC_MESSAGES, which wins over LANG. An empty variable is passed over, and when
  // all three are empty English is used.
  const Env cases[] = {
      {"fr_FR.UTF-8", "en_US.UTF-8", "en_US.UTF-8", "Annuler"},
      {"", "fr_CA.UTF-8", "en_US.UTF-8", "Annuler"},
      {"", "", "fr_FR.UTF-8", "Annuler"},
      {"en_US.UTF-8", "fr_FR.UTF-8", "fr_FR.UTF-8", "Cancel"},
      {"", "", "", "Cancel"},
  };
  const char* names[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
  // The three variables are saved here and written back after the loop, so later tests see the
  // environment they started with.
  QByteArray saved[3];
  for (int i = 0; i < 3; ++i) saved[i] = qgetenv(names[i]);
  for (const Env& e : cases) {
    const char* values[] = {e.all, e.messages, e.lang};
    for (int i = 0; i < 3; ++i) qputenv(names[i], values[i]);
    InitUiStrings();
    EXPECT_EQ(QString::fromLatin1(e.expected), SCancel) << e.all << "|" << e.messages << "|" << e.lang;
  }
  for (int i = 0; i < 3; ++i) qputenv(names[i], saved[i]);
}

TEST_F(UiStringsTest, AllTextsFilledAndCleared) {
  InitUiStringsFor("fr_FR");
  const QString fr = SScanningFolder + SCreateFolder + SETA + SAbout;
  InitUiStringsFor("en_US");
  // The four strings are compared as one concatenation, so the check passes as soon as any one of
  // them differs between the languages.
  EXPECT_NE(fr, SScanningFolder + SCreateFolder + SETA + SAbout);
  ClearUiStrings();
  EXPECT_TRUE(SCancel.isEmpty());
  EXPECT_TRUE(SScanningFolder.isEmpty());
  EXPECT_TRUE(SLanguageName.isEmpty());
}

}  // namespace
