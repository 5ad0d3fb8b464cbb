#pragma once

#include <functional>

#include <QByteArray>
#include <QString>

// Replaces a file without ever losing it, as every file of the program is
// written (TFileWriter): the bytes go into a new file beside it, which is
// synced and then renamed over it in one step, so the file holds either
// its old or its new content whatever happens. A link stays a link and the
// file it names is replaced; its permission bits are kept. With bBackup
// the old content is kept as "<file>.bak" (a hard link, else a copy) made
// before the rename; without it, an old ".bak" is removed only once the
// new file is in place.
//
// aOnTempWritten runs once the new content is written. Throws EXmlError
// naming the file and the system's reason; after a failure the target and
// its ".bak" are as they were and no temporary file is left.
void XmlSafeSave(const QString& aFileName, const QByteArray& aBytes, bool bBackup,
                 const std::function<void()>& aOnTempWritten);

// Test hook, run with the file to be replaced once the new content is
// written and before anything else changes; a throw from it simulates a
// save that fails at that point.
void XmlSetSaveFaultHook(std::function<void(const QString& aTarget)> aHook);
