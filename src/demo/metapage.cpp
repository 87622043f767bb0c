/*
 * Joins a description with the fixed author and licence into UTF-8 text, with one "#" field per
 * line and a newline after each field.
 */
#include "demo/metapage.h"

QString MetaPage::author()
{
    return QStringLiteral("The Tavik developers (drawn and synthesised by the tavikdemo program)");
}

QString MetaPage::license()
{
    return QStringLiteral("GPL version 3 or later");
}

QByteArray MetaPage::text(const QString &description)
{
    return (description + QStringLiteral("\n\n") + QStringLiteral("#AUTHOR: ") + author()
            + QLatin1Char('\n') + QStringLiteral("#LICENSE: ") + license() + QLatin1Char('\n'))
        .toUtf8();
}
