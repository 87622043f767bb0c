#include "game/gamefonts.h"

#include <QDir>
#include <QFontDatabase>
#include <QHash>
#include <QStringList>

namespace {

const QString serifBold = QStringLiteral("DejaVuSerif-Bold.ttf");
const QString sansBold = QStringLiteral("DejaVuSans-Bold.ttf");
const QString monospaceBold = QStringLiteral("DejaVuSansMono-Bold.ttf");
const QString fontFolder = QStringLiteral(TAVIK_GAME_FONT_DIR);

} // namespace

QFont GameFonts::score()
{
    return fromFile(serifBold, QStringLiteral("DejaVu Serif"), 16);
}

QFont GameFonts::pause()
{
    QFont font = fromFile(sansBold, QStringLiteral("DejaVu Sans"), 12);
    font.setPixelSize(48);
    return font;
}

// The result screen's labels are laid out for sixteen characters of a monospace font.
QFont GameFonts::result()
{
    QFont font = fromFile(monospaceBold, QStringLiteral("DejaVu Sans Mono"), 32);
    font.setStyleHint(QFont::Monospace);
    return font;
}

// The family also names its condensed faces, which a font of any stretch could match.
// Light hinting is what Debian's font settings choose by default; without subpixel
// smoothing the glyphs do not depend on the screen's pixel order either.
QFont GameFonts::fromFile(const QString &fileName, const QString &fallbackFamily, int pointSize)
{
    QFont font(loadedFamily(fileName, fallbackFamily), pointSize, QFont::Bold);
    font.setItalic(false);
    font.setStretch(QFont::Unstretched);
    font.setHintingPreference(QFont::PreferVerticalHinting);
    font.setStyleStrategy(QFont::StyleStrategy(QFont::PreferAntialias | QFont::NoSubpixelAntialias));
    return font;
}

// Each file is added once per process; a missing or unreadable file leaves the family to
// the system's font matcher, with a warning.
QString GameFonts::loadedFamily(const QString &fileName, const QString &fallbackFamily)
{
    static QHash<QString, QString> families;
    const auto known = families.constFind(fileName);
    if (known != families.cend())
        return *known;
    const QString path = QDir(fontFolder).filePath(fileName);
    const int id = QFontDatabase::addApplicationFont(path);
    const QStringList loaded = id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
    if (loaded.isEmpty())
        qWarning("The font %s could not be loaded; the game's texts may look different.",
                 qPrintable(path));
    const QString family = loaded.isEmpty() ? fallbackFamily : loaded.first();
    families.insert(fileName, family);
    return family;
}
