/*
 * Wraps plain text in a fixed UTF-8 page, escaping it so that angle brackets and ampersands show
 * as themselves.
 */
#include "licensepage.h"

#include <QFile>

QByteArray LicensePage::fromPlainText(const QString &text)
{
    const QString page = QStringLiteral("<html>\n<head>\n<meta charset=\"utf-8\">\n"
                                        "<title>GNU General Public License</title>\n</head>\n"
                                        "<body>\n<pre>\n%1</pre>\n</body>\n</html>\n")
                             .arg(text.toHtmlEscaped());
    return page.toUtf8();
}

QByteArray LicensePage::fromFile(const QString &path)
{
    QFile file(path);
    // An empty result stands for a file that could not be opened; an empty file still gives the
    // surrounding page.
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return fromPlainText(QString::fromUtf8(file.readAll()));
}
