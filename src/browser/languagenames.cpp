#include "browser/languagenames.h"

#include <QFile>
#include <QTextStream>

namespace {

const QString languageFileHeader = QStringLiteral("[Tavik Language File]");

// Reads the header and version lines; true when entries may follow.
bool readHeader(QTextStream &in)
{
    if (in.atEnd() || in.readLine() != languageFileHeader || in.atEnd())
        return false;
    // A version line that is not a number reads as 0.
    return in.readLine().trimmed().toInt() == 0;
}

} // namespace

void readLanguageNames(const QString &filePath, QMap<QString, QString> &names)
{
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return;
    QTextStream in(&file);
    in.setEncoding(QStringConverter::Utf8);
    if (!readHeader(in))
        return;
    for (;;) {
        QString code;
        in >> code;
        if (code.isEmpty())
            break;
        const QString name = in.readLine();
        if (!name.isEmpty())
            names.insert(code, name);
    }
}
