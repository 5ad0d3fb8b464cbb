#pragma once

#include <QString>
#include <QVariant>
#include <QVariantList>

// Fills a UI text's "%s" and "%d" markers, in order, with the values
// given ("%%" gives "%"). A marker without a value is left as it stands;
// surplus values are dropped. The texts come from the program's own
// string table, never from the user.
QString UiFormat(const QString& Format, const QVariantList& Args);
