#pragma once

#include <functional>

#include <QByteArray>
#include <QString>

// Replaces a file without ever losing it: the bytes go to "<file>.tmp",
// which is synced to disk and then renamed over the file in one step
// (rename(2) is atomic), so the file holds either its old or its new content
// whatever happens. With bBackup the old content is kept as "<file>.bak"
// (a hard link, else a copy) made before the rename; without it, an old
// ".bak" is removed only once the new file is in place.
//
// aOnTempWritten runs once the ".tmp" file is complete. Throws EXmlError
// naming the file and the system's reason; after a failure the target is
// untouched and ".tmp" and ".bak" stay for inspection.
void XmlSafeSave(const QString& aFileName, const QByteArray& aBytes, bool bBackup,
                 const std::function<void()>& aOnTempWritten);

// Test hook, run after the ".tmp" file is synced and before anything else
// changes; a throw from it simulates a save killed at that point.
void XmlSetSaveFaultHook(std::function<void(const QString& aTempFile)> aHook);
