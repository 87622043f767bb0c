/*
 * Builds and edits log text purely in memory, as UTF-8 bytes, and opens no file itself.
 * withRecentChanges peels the head off a text with takeLine, trims from the front and puts the
 * head back, relying on one line being one entry.
 */
#include "store/logformat.h"

#include "store/localstore.h"
#include "store/pagename.h"
#include "store/pagenames.h"

const QByteArray &LogFormat::header()
{
    static const QByteArray text = QByteArrayLiteral("[Tavik Revision File]\n0\n");
    return text;
}

QByteArray LogFormat::entryLine(const QStringList &fields)
{
    QStringList clean;
    for (QString field : fields) {
        field.replace(QLatin1Char('\r'), QLatin1Char(' '));
        field.replace(QLatin1Char('\n'), QLatin1Char(' '));
        clean << field;
    }
    return (clean.join(QLatin1Char(' ')) + QLatin1Char('\n')).toUtf8();
}

QString LogFormat::nameLine(const PageName &name)
{
    return name.kind().isEmpty() ? name.page() : name.kind();
}

QByteArray LogFormat::takeLine(QByteArray *text)
{
    // A last line without a line feed is taken whole, and an empty text gives an empty line.
    const qsizetype end = text->indexOf('\n');
    const qsizetype length = end < 0 ? text->size() : end + 1;
    const QByteArray line = text->left(length);
    text->remove(0, length);
    return line;
}

QByteArray LogFormat::withRecentChanges(QByteArray recentChanges, const QList<QByteArray> &entries)
{
    const qsizetype readSize = recentChanges.size();
    takeLine(&recentChanges);
    takeLine(&recentChanges);
    QByteArray name = takeLine(&recentChanges);
    const qsizetype headSize = readSize - recentChanges.size();
    if (name.isEmpty())
        name = PageNames::recentChangesName.toUtf8();
    if (!name.endsWith('\n'))
        name += '\n';
    for (const QByteArray &entry : entries) {
        // The size is tested before the entry is added, so the result may end over the limit: at
        // 20,010 bytes one line goes, however long the new entry is.
        if (headSize + recentChanges.size() > recentChangesLimit)
            takeLine(&recentChanges);
        recentChanges += entry;
    }
    return header() + name + recentChanges;
}
