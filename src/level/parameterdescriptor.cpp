/*
 * Builds the lists that tell the parameter table how to show the values of a record's parameter
 * text. A descriptor is tied to its value by position alone, so the lists have to follow the order
 * in which SpriteParameter::toText and SpriteKind::toText write their values. The kind list is
 * made of the kind's own rows followed by the sprite list, just as the kind's text ends with the
 * text of its defaults. Labels and tool tips pass through tr() on each call, so a list built after
 * a translator is installed comes out in its language.
 */
#include "level/parameterdescriptor.h"

#include <QObject>

// The eleven rows match the values of SpriteParameter::toText, from shapeIndex to lifePoints;
// firedBy and instanceId are not in that text and so have no row. positionEditable governs x and y
// alone: z stays editable and the shape index stays locked whatever is passed.
QList<ParameterDescriptor> spriteParameterDescriptors(bool positionEditable)
{
    return {
        {ParameterType::integer, QObject::tr("Shape index"),
         QObject::tr("index refering to one of the sprite kind available in the toolbar"), false},
        {ParameterType::real, QObject::tr("x coordinate"),
         QObject::tr("position of the sprite along the x axis"), positionEditable},
        {ParameterType::real, QObject::tr("y coordinate"),
         QObject::tr("position of the sprite along the y axis"), positionEditable},
        {ParameterType::real, QObject::tr("z coordinate"),
         QObject::tr("position of the sprite along the z axis"), true},
        {ParameterType::real, QObject::tr("x speed"),
         QObject::tr("speed of the sprite along the x axis"), true},
        {ParameterType::real, QObject::tr("y speed"),
         QObject::tr("speed of the sprite along the y axis"), true},
        {ParameterType::integer, QObject::tr("Limit policy"),
         QObject::tr("behaviour of the sprite when reaching the limits of the window.\n"
                     "0=blocked to the window limit, 1=go out of the window and destroyed"),
         true},
        {ParameterType::integer, QObject::tr("Collision policy"),
         QObject::tr("behaviour of the sprite when colliding with another sprite.\n"
                     "0=no reaction to collisions, 1=destroyed, 2=destroyed indirectly.\n"
                     "Type 1 is destroyed by type 1 and type 2. "
                     "Type 2 is destroyed only by type 1."),
         true},
        {ParameterType::integer, QObject::tr("Fire index"),
         QObject::tr("index refering to one of the sprite kind available in the toolbar."), true},
        {ParameterType::integer, QObject::tr("Fire delay"),
         QObject::tr("delay between repeated fire. 0 = no fire."), true},
        {ParameterType::integer, QObject::tr("Life Points"),
         QObject::tr("number of times fire is needed to be destroyed"), true},
    };
}

// Five rows for the kind itself plus the eleven of its defaults. Counted from 0, row 4 is the
// animation delay, row 5 the shape index of the defaults and row 6 their x. The pixmap size has no
// row, as toText leaves it out.
QList<ParameterDescriptor> spriteKindDescriptors()
{
    QList<ParameterDescriptor> descriptors = {
        {ParameterType::integer, QObject::tr("Sprite id"),
         QObject::tr("unique id to identify this kind of sprites"), false},
        {ParameterType::string, QObject::tr("Pixmap name"),
         QObject::tr("name of the file that contains the sprite image"), true},
        {ParameterType::string, QObject::tr("Animation name"),
         QObject::tr("generic name of the file that contains the animation image.\n"
                     "If the generic name is shipExplo.png, animation files will be "
                     "shipExplo1.png, shipExplo2.png, ..."),
         true},
        {ParameterType::integer, QObject::tr("Animation length"),
         QObject::tr("number of files in the animation"), true},
        {ParameterType::integer, QObject::tr("Animation delay"),
         QObject::tr("delay between two images of the animation"), true},
    };
    // Appended last because SpriteKind::toText puts the defaults after its own values; false locks
    // their x and y.
    descriptors.append(spriteParameterDescriptors(false));
    return descriptors;
}

// Two numbers followed by five strings, in the order of the level's own parameter text. A value
// inserted into that text needs its row at the same place, or the later labels and types shift
// onto the wrong values.
QList<ParameterDescriptor> levelParameterDescriptors()
{
    return {
        {ParameterType::real, QObject::tr("Level length"),
         QObject::tr("length of the level (in pixels)"), true},
        {ParameterType::real, QObject::tr("Scrolling speed"),
         QObject::tr("speed at which the level scrolls"), true},
        {ParameterType::string, QObject::tr("Background color"),
         QObject::tr("background color of the level (examples: gray, #808080)"), true},
        {ParameterType::string, QObject::tr("Music file name"),
         QObject::tr("name of the file that contains the music (wave format)"), true},
        {ParameterType::string, QObject::tr("Explosion file name"),
         QObject::tr("name of the file that contains the explosion sound (wave format)"), true},
        {ParameterType::string, QObject::tr("Fire collision file name"),
         QObject::tr("name of the file that contains the sound for collision with fire "
                     "without explosion (wave format)"),
         true},
        {ParameterType::string, QObject::tr("Next level file name"),
         QObject::tr("name of the file that will be launched when the current level is "
                     "completed"),
         true},
    };
}
