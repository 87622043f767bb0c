// Writes the built-in resources into a folder: the icons under images/ and the
// licence page txt/gpl.html.
//     tavik_resourcegen <output folder> <plain text of the GPL>
// Or writes the program's icon at the given pixel sizes into an icon theme folder,
// as <N>x<N>/apps/<name>.png.
//     tavik_resourcegen --application-icon <theme folder> <name> <size>...

#include "applicationicon.h"
#include "iconcanvas.h"
#include "iconset.h"
#include "licensepage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTextStream>

namespace {

// Stops at the first icon that fails; images saved before it stay on disk.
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
    // Fewer bytes accepted than the page holds counts as a failure too.
    return file.open(QIODevice::WriteOnly) && file.write(page) == page.size();
}

bool writeApplicationIcons(const QDir &folder, const QString &name, const QStringList &sizes)
{
    for (const QString &sizeText : sizes) {
        // toInt gives 0 for text that is not a number, so "abc", "0" and "-5" all end at the check
        // below. Sizes handled before such a one have already been written.
        const int size = sizeText.toInt();
        const QString path = folder.filePath(ApplicationIcon::themePath(size, name));
        // The path ends in the file name, so only its folder part is made, with any missing
        // parents.
        if (size <= 0 || !folder.mkpath(QFileInfo(path).path()))
            return false;
        if (!ApplicationIcon::paint(size).save(path, "PNG"))
            return false;
    }
    return true;
}

// Returns the exit code, so that main can report and leave in one statement.
int fail(const QString &text)
{
    QTextStream(stderr) << "tavik_resourcegen: " << text << '\n';
    return 1;
}

} // namespace

int main(int argc, char *argv[])
{
    // The platform must be chosen before QGuiApplication is constructed, which reads it. Offscreen
    // lets the tool run without a display, and a value already set is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    // Five arguments are the program, the option, the folder, the name and at least one size;
    // mid(4) takes the sizes.
    if (arguments.size() >= 5 && arguments.at(1) == QLatin1String("--application-icon")) {
        if (!writeApplicationIcons(QDir(arguments.at(2)), arguments.at(3), arguments.mid(4)))
            return fail(QStringLiteral("cannot write the application icon into ") + arguments.at(2));
        return 0;
    }
    if (arguments.size() != 3)
        return fail(QStringLiteral("usage: tavik_resourcegen <output folder> <GPL text>\n"
                                   "       tavik_resourcegen --application-icon <theme folder> <name> <size>..."));
    const QDir folder(arguments.at(1));
    // Icons come first, so when the licence fails they are already in the folder.
    if (!writeIcons(folder))
        return fail(QStringLiteral("cannot write the icons into ") + folder.path());
    if (!writeLicense(folder, arguments.at(2)))
        return fail(QStringLiteral("cannot make the licence page from ") + arguments.at(2));
    return 0;
}
