/*
 * Reads name-cleaning rules from an XML file into flags and a word list, then applies them to a
 * name in order: dashes, keywords, bracketed groups, then volume tags. The constructors call Load
 * before CleanName can be used. A path that is empty or not a file leaves every flag false and the
 * list empty, so CleanName then only collapses double blanks and rewrites volume tags.
 */
#include "engine/clean_filename.h"

#include <QFileInfo>

#include "engine/limits.h"
#include "foundation/app_folders.h"
#include "foundation/xml_doc.h"

namespace {

const QString kRulesName = QStringLiteral("FilenameCleaningConfig.xml");

// Returns the first open-element child whose tag equals Name exactly; null when Parent is null or
// nothing matches, so lookups can be chained on a missing Config.
IXMLElement FirstChildNamed(const IXMLElement& Parent, const QString& Name) {
  if (!Parent) return nullptr;
  for (int i = 0; i < Parent->GetNbElements(); ++i) {
    IXMLElement e = Parent->GetElement(i);
    if (e && e->TokenType() == rtOpenElement && e->GetTagName() == Name) return e;
  }
  return nullptr;
}

}  // namespace

// Example: " \tab\n" gives "ab"; an all-blank string gives an empty one, since b reaches e.
QString TrimControls(const QString& S) {
  qsizetype b = 0, e = S.size();
  while (b < e && S[b].unicode() <= 0x20) ++b;
  while (e > b && S[e - 1].unicode() <= 0x20) --e;
  return S.mid(b, e - b);
}

QString TCleanFilename::RulesFile() {
  const QString user = UserRulesFile();
  if (QFileInfo::exists(user)) return user;
  return DefaultRulesFile();
}

QString TCleanFilename::UserRulesFile() { return ConfigFolder() + QLatin1Char('/') + kRulesName; }

QString TCleanFilename::DefaultRulesFile() {
  return ProgramFolder() + QStringLiteral("/../share/stripvault/") + kRulesName;
}

TCleanFilename::TCleanFilename() { Load(RulesFile()); }

TCleanFilename::TCleanFilename(const QString& RulesPath) { Load(RulesPath); }

void TCleanFilename::Load(const QString& Path) {
  // A missing file leaves every option false, while a file without Config makes every option true
  // through flag's default.
  if (Path.isEmpty() || !QFileInfo(Path).isFile()) return;
  IXMLDoc doc = CreateXMLDoc();
  doc->LoadFromFile(Path);
  const IXMLElement config = FirstChildNamed(doc->GetDocumentElement(), QStringLiteral("Config"));
  auto flag = [&](const char* name) {
    return config ? config->GetAttributeBool(QString::fromLatin1(name), true) : true;
  };
  FRemoveDots = flag("RemoveDots");
  FRemoveDashes = flag("RemoveDashes");
  if (FRemoveDashes) FWordList.append(QStringLiteral("-"));
  FRemoveUnderscores = flag("Value");
  FRemoveBetweenParent = flag("Value");
  const IXMLElement keywords = FirstChildNamed(config, QStringLiteral("Keywords"));
  if (!keywords) return;
  for (int i = 0; i < keywords->GetNbElements(); ++i) {
    IXMLElement e = keywords->GetElement(i);
    // Each keyword child's raw text is trimmed; words left empty are skipped by CleanName.
    if (e && e->TokenType() == rtOpenElement) FWordList.append(TrimControls(e->RawText()));
  }
}

QString TCleanFilename::CleanName(const QString& S) const {
  QString name = S;
  if (FRemoveDashes) {
    // The spaced forms go first so that "A - B" becomes "A B" rather than "A  B".
    name.remove(QStringLiteral(" -"));
    name.remove(QStringLiteral("- "));
    name.remove(QLatin1Char('-'));
  }
  name.replace(QStringLiteral("  "), QStringLiteral(" "));
  // Keywords: each removal shortens the name, so the loop ends; empty words
  // would match everywhere and are passed over.
  for (bool found = true; found;) {
    found = false;
    const QString lower = name.toLower();
    for (const QString& word : FWordList) {
      if (word.isEmpty()) continue;
      // The match is found on a lowercase copy, then located case-insensitively in name. Example:
      // "My Book SCAN" with word "scan" loses four characters at 8 and trims to "My Book"; the
      // scan then restarts on the shorter name.
      const qsizetype at = lower.indexOf(word.toLower());
      if (at < 0) continue;
      const qsizetype pos = name.indexOf(word, 0, Qt::CaseInsensitive);
      name.remove(pos >= 0 ? pos : at, word.size());
      name = TrimControls(name);
      found = true;
      break;
    }
  }
  if (FRemoveBetweenParent) {
    // Square brackets become parentheses so one search handles both; only the first empty "()" is
    // removed.
    name.replace(QLatin1Char('['), QLatin1Char('('));
    name.replace(QLatin1Char(']'), QLatin1Char(')'));
    const qsizetype empty = name.indexOf(QStringLiteral("()"));
    if (empty >= 0) name.remove(empty, 2);
    name = TrimControls(name);
    for (int pass = 0; pass < kMaxBracketPasses; ++pass) {
      // Each pass strips the last group. Example: "Title (2001) [scan]" loses "(scan)" on the
      // first pass and "(2001)" on the second, leaving "Title".
      const qsizetype close = name.lastIndexOf(QLatin1Char(')'));
      if (close < 0) break;
      const qsizetype open = name.lastIndexOf(QLatin1Char('('));
      if (close == 0 || open < 0 || open > close) continue;
      const QString text = name.mid(open, close - open + 1);
      name.remove(name.indexOf(text), text.size());
      name = TrimControls(name);
    }
  }
  // The first tag found, capital before small, rewrites every copy of itself and ends the search.
  // Example: "Saga T12" already matches "T1" at n = 1 and becomes "Saga 12".
  for (int n = 0; n <= kMaxVolumeTag; ++n) {
    const QString upper = QStringLiteral("T%1").arg(n);
    if (name.contains(upper)) {
      name.replace(upper, QString::number(n));
      break;
    }
    const QString lower = QStringLiteral("t%1").arg(n);
    if (name.contains(lower)) {
      name.replace(lower, QString::number(n));
      break;
    }
  }
  name.replace(QStringLiteral("  "), QStringLiteral(" "));
  // A name cleaned down to nothing gives back the original.
  return name.isEmpty() ? S : name;
}
