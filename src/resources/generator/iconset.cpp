/*
 * Lists the icons as data: an entry pairs a file name and sizes with a drawing function, and the
 * generator hands these to IconCanvas without knowing the icons themselves. A new icon needs a
 * line here as well as its drawing function.
 */
#include "iconset.h"

#include "clipboardicons.h"
#include "documenticons.h"
#include "figureicons.h"
#include "navigationicons.h"

namespace {

// Pixel and design size are equal, so these icons are drawn at scale 1; the name is given without
// its suffix.
IconSet::Entry toolBarIcon(const char *name, IconCanvas::PaintFunction paint)
{
    return {QString::fromLatin1(name) + QStringLiteral(".png"), QSize(32, 32), QSizeF(32, 32), paint};
}

} // namespace

QList<IconSet::Entry> IconSet::entries()
{
    // File names must differ, since a later entry would overwrite the earlier image. The last two
    // entries bypass toolBarIcon for their sizes: the hand shrinks from 32 to 16, and the window
    // icon is 24 wide.
    return {
        toolBarIcon("add", DocumentIcons::add),
        toolBarIcon("anonymous-user", FigureIcons::anonymousUser),
        toolBarIcon("backwardarrow", NavigationIcons::backwardArrow),
        toolBarIcon("copy", ClipboardIcons::copy),
        toolBarIcon("cut", ClipboardIcons::cut),
        toolBarIcon("duplicate", ClipboardIcons::duplicate),
        toolBarIcon("edit", DocumentIcons::edit),
        toolBarIcon("exit", NavigationIcons::exit),
        toolBarIcon("file_broken", DocumentIcons::brokenFile),
        toolBarIcon("forwardarrow", NavigationIcons::forwardArrow),
        toolBarIcon("identified-user", FigureIcons::identifiedUser),
        toolBarIcon("new", DocumentIcons::newPage),
        toolBarIcon("open", DocumentIcons::open),
        toolBarIcon("paste", ClipboardIcons::paste),
        toolBarIcon("preview", DocumentIcons::preview),
        toolBarIcon("refresh", NavigationIcons::refresh),
        toolBarIcon("run", NavigationIcons::run),
        toolBarIcon("save", DocumentIcons::save),
        toolBarIcon("stop", NavigationIcons::stop),
        toolBarIcon("tool", DocumentIcons::tool),
        {QStringLiteral("openhand.png"), QSize(16, 16), QSizeF(32, 32), FigureIcons::openHand},
        {QStringLiteral("tavik-24x32.png"), QSize(24, 32), QSizeF(24, 32), FigureIcons::windowIcon},
    };
}
