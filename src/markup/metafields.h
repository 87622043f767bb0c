#ifndef TAVIK_METAFIELDS_H
#define TAVIK_METAFIELDS_H

#include <QString>
#include <QStringList>

// The fields that the upload dialog writes into a file's meta page, and their labels.

// "#AUTHOR", "#LICENSE", "#SOURCELINK", in this order.
QStringList metaFieldKeys();
// "Author", "License", "Source link", translated in the BrowserWidget context with the
// translation installed when called.
QStringList metaFieldLabels();

// At each '#', replaces every key (tried in order) that the text there starts with by its
// label, then goes on with the next character.
void replaceMetaFields(QString &text, const QStringList &keys, const QStringList &labels);

#endif
