#include "store/storedfile.h"

#include <QStringList>

namespace {

// "old" and a number written as the file store writes it: digits only, no sign.
int revisionOfPart(const QString &part)
{
    if (!part.startsWith(QLatin1String("old")) || part.size() == 3)
        return -1;
    for (qsizetype i = 3; i < part.size(); ++i) {
        if (!part.at(i).isDigit())
            return -1;
    }
    bool isNumber = false;
    const int revision = part.mid(3).toInt(&isNumber);
    // "old007" would come back as "old7": such a name is no file the store writes.
    if (!isNumber || QStringLiteral("old%1").arg(revision) != part)
        return -1;
    return revision;
}

} // namespace

StoredFile StoredFile::fromFileName(const QString &fileName)
{
    const QStringList parts = fileName.split(QLatin1Char('.'));
    if (parts.size() == 1) {
        const QString &only = parts.first();
        if (only.isEmpty())
            return StoredFile(Invalid, QString(), -1);
        if (only == QLatin1String("main"))
            return content(QString());
        if (only == QLatin1String("log"))
            return log(QString());
        const int revision = revisionOfPart(only);
        return revision >= 0 ? StoredFile::revision(QString(), revision) : content(only);
    }
    if (parts.size() != 2 || parts.first().isEmpty() || parts.first() == QLatin1String("main"))
        return StoredFile(Invalid, QString(), -1);
    if (parts.last() == QLatin1String("log"))
        return log(parts.first());
    const int revision = revisionOfPart(parts.last());
    return revision >= 0 ? StoredFile::revision(parts.first(), revision) : StoredFile(Invalid, QString(), -1);
}

QString StoredFile::fileName() const
{
    QString role;
    if (m_role == Log)
        role = QStringLiteral("log");
    else if (m_role == Revision)
        role = QStringLiteral("old%1").arg(m_revision);
    if (m_kind.isEmpty())
        return role.isEmpty() ? QStringLiteral("main") : role;
    return role.isEmpty() ? m_kind : m_kind + QLatin1Char('.') + role;
}
