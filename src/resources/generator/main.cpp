// Writes the built-in resources into a folder: the icons under images/ and the
// licence page txt/gpl.html.
//     tavik_resourcegen <output folder> <plain text of the GPL>

#include "iconcanvas.h"
#include "iconset.h"
#include "licensepage.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTextStream>

namespace {

bool writeIcons(const QDir &folder)
{
    if (!folder.mkpath(QStringLiteral("images")))
        return false;
    for (const IconSet::Entry &entry : IconSet::entries()) {
        const QImage image = IconCanvas::paint(entry.pixelSize, entry.designSize, entry.paint);
        if (!image.save(folder.filePath(QStringLiteral("images/") + entry.fileName), "PNG"))
            return false;
    }
    return true;
}

bool writeLicense(const QDir &folder, const QString &licensePath)
{
    const QByteArray page = LicensePage::fromFile(licensePath);
    if (page.isEmpty() || !folder.mkpath(QStringLiteral("txt")))
        return false;
    QFile file(folder.filePath(QStringLiteral("txt/gpl.html")));
    return file.open(QIODevice::WriteOnly) && file.write(page) == page.size();
}

int fail(const QString &text)
{
    QTextStream(stderr) << "tavik_resourcegen: " << text << '\n';
    return 1;
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    if (arguments.size() != 3)
        return fail(QStringLiteral("usage: tavik_resourcegen <output folder> <GPL text>"));
    const QDir folder(arguments.at(1));
    if (!writeIcons(folder))
        return fail(QStringLiteral("cannot write the icons into ") + folder.path());
    if (!writeLicense(folder, arguments.at(2)))
        return fail(QStringLiteral("cannot make the licence page from ") + arguments.at(2));
    return 0;
}
