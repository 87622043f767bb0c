/*
 * Writes the wiki pages of the demo as markup text. Small helpers make the bracketed links and
 * pictures, section functions join them with prose, and DemoPages puts the sections together and
 * encodes them as UTF-8. Names of levels, pictures and sounds mostly come from the classes that
 * make them, so that links follow a renaming. A target with a leading slash is a full page name;
 * one without it is relative to the folder of the page that holds it.
 */
#include "demo/demopages.h"

#include "demo/demoartwork.h"
#include "demo/demolevels.h"
#include "demo/demosounds.h"

namespace {

// Both arguments are filled in by one call, so a percent sign in the target is not mistaken for a
// marker. A link to create.tvk labelled "template" gives [[create.tvk|template]].
QString link(const QString &target, const QString &label)
{
    return QStringLiteral("[[%1|%2]]").arg(target, label);
}

QString image(const QString &pageName)
{
    // The slash makes the name a full one, so the same picture works on pages in en/ and in fr/.
    return QStringLiteral("[[Image:/%1]]").arg(pageName);
}

QString builtInImage(const QString &resource)
{
    return QStringLiteral("[[Image::/images/%1]]").arg(resource);
}

QString levelFile(int number)
{
    // Turns en/Level2.tvk into Level2.tvk. The 3 is the length of "en/" and must change with the
    // prefix in levelName. The result suits only pages that are themselves in en/.
    return DemoLevels::levelName(number).mid(3);  // relative to en/
}

// Links to the picture's page instead of showing the picture. Both texts are read as Latin-1, so
// keep them to plain ASCII.
QString pictureLink(const char *file, const char *label)
{
    return link(QLatin1Char('/') + DemoArtwork::pageName(QString::fromLatin1(file)), QString::fromLatin1(label));
}

// Indexed by level number minus one. A level added without a story would still compile and leave a
// null entry here, so extend this array and the two French ones together with DemoLevels::count.
const char *const levelStories[DemoLevels::count] = {
    "scouts and fighters, to learn to move and to dodge.",
    "drifting rocks to shoot or to hide behind, and the first bombers.",
    "a hard attack, then the mothership and its gun pods. Survive until the end of the level!"};

// These hold accented letters and are read with fromUtf8; reading them as Latin-1 would turn each
// accent into two wrong characters.
const char *const frenchTitles[DemoLevels::count] = {"Premier contact", "La ceinture d'astéroïdes",
                                                    "Le vaisseau mère"};

const char *const frenchStories[DemoLevels::count] = {
    "des éclaireurs et des chasseurs, pour apprendre à se déplacer et à esquiver.",
    "des rochers à détruire ou derrière lesquels s'abriter, et les premiers bombardiers.",
    "une attaque difficile, puis le vaisseau mère et ses tourelles. Tenez jusqu'à la fin du niveau !"};

// The caption brings its own comma and trailing spaces, which separate it from the next picture on
// the same line.
QString shipImage(const char *file, const char *caption)
{
    return image(DemoArtwork::pageName(QString::fromLatin1(file))) + QLatin1Char(' ') + QString::fromLatin1(caption);
}

QString levelList()
{
    QString list;
    for (int number = 1; number <= DemoLevels::count; ++number) {
        const QString file = levelFile(number);
        // Each item begins with its line break, because the text before the list ends without one.
        // Level 1 starts as "* [[Level1.tvk|Level 1 - First contact]] - scouts and fighters",
        // followed by its credits and editor links.
        list += QStringLiteral("\n* %1 - %2 (%3, %4)")
                    .arg(link(file, QStringLiteral("Level %1 - %2").arg(number).arg(DemoLevels::levelTitle(number))),
                         QString::fromLatin1(levelStories[number - 1]),
                         link(file + QStringLiteral("?action=credits"), QStringLiteral("credits")),
                         link(file + QStringLiteral("?action=edit"), QStringLiteral("open in the editor")));
    }
    return list;
}

QString introduction()
{
    // The first line ties this page to its French counterpart, whose first line points back with
    // [[en:Homepage]]. Renaming either page means changing these lines too.
    return QStringLiteral("[[fr:Accueil]]\n==Welcome to Tavik==\n"
                          "Tavik is a wiki of vertically scrolling shoot-'em-up games. Every level, picture and "
                          "sound on this server is a page: you can play a level, read its credits, open it in the "
                          "level editor, improve it and save it for everybody. Every change is kept in the history "
                          "of its page.\n\n"
                          "==Play the demo==\n"
                          "Three levels follow one another: when you complete one, the \"Next level\" button takes "
                          "you to the next, and your score goes with you.")
           + levelList();
}

// A picture right after a heading would join the heading's line: a few words go first.
QString howToPlay()
{
    // The hits repeat the lifePoints set in demokinds.cpp (scout 1, fighter 3, bomber 8, asteroid
    // 4), as do the one point of a bullet and the two of a plasma ball. They are typed by hand, so
    // a change there has to be repeated here.
    return QStringLiteral("\n==How to play==\nThe ships of the demo are ")
           + shipImage("ship.png", "your ship,   ") + shipImage("scout.png", "scout, 1 hit,   ")
           + shipImage("fighter.png", "fighter, 3 hits,   ") + shipImage("bomber.png", "bomber, 8 hits,   ")
           + shipImage("asteroid.png", "asteroid, 4 hits.")
           + QStringLiteral("\n* Arrow keys - move your ship.\n"
                            "* Space or Z - fire; hold the key down to keep firing.\n"
                            "* The bar at the top right is your energy. An enemy bullet takes one point, a plasma "
                            "ball two, and ramming a ship costs as many points as it has left.\n"
                            "* A level is completed when it has scrolled to its end: you do not have to destroy "
                            "everything.");
}

QString makeYourOwnLevel()
{
    // The links without a slash lead into en/, where the template of new levels is; template.tvk
    // lies outside any language folder and needs the slash. The text ends with an empty line
    // because picturesAndSounds starts its heading without a line break.
    return QStringLiteral("\n==Make your own level==\n"
                          "Open a level with \"open in the editor\" to change it: place sprites, change their "
                          "parameters in the table, test the level with ")
           + builtInImage(QStringLiteral("run.png")) + QStringLiteral(" and save it with ")
           + builtInImage(QStringLiteral("save.png"))
           + QStringLiteral(". To start a new level, open a level page that does not exist yet with the editor, "
                            "for example ")
           + link(QStringLiteral("MyLevel.tvk?action=edit"), QStringLiteral("MyLevel.tvk"))
           + QStringLiteral(" (change the name in the address bar): it starts from ")
           + link(QStringLiteral("create.tvk"), QStringLiteral("the new level template"))
           + QStringLiteral(". On the credits page of a level, the edit button ")
           + builtInImage(QStringLiteral("edit.png"))
           + QStringLiteral(" offers to start from a template level instead, such as ")
           + link(QStringLiteral("/template.tvk"), QStringLiteral("template.tvk")) + QStringLiteral(".\n\n");
}

QString soundLinks()
{
    QStringList links;
    // One music link for each level, so the list grows with DemoLevels::count. Collecting the
    // links before joining them avoids a comma after the last one.
    for (int number = 1; number <= DemoLevels::count; ++number)
        links << link(QLatin1Char('/') + DemoSounds::musicName(number), QStringLiteral("music of level %1").arg(number));
    links << link(QLatin1Char('/') + DemoSounds::explosionName(), QStringLiteral("explosion"))
          << link(QLatin1Char('/') + DemoSounds::hitName(), QStringLiteral("hit"));
    return links.join(QStringLiteral(", "));
}

QString picturesAndSounds()
{
    const QStringList ships = {pictureLink("ship.png", "your ship"), pictureLink("scout.png", "scout"),
                               pictureLink("fighter.png", "fighter"), pictureLink("bomber.png", "bomber"),
                               pictureLink("mothership.png", "mothership"), pictureLink("pod.png", "gun pod")};
    const QStringList others = {pictureLink("laser.png", "laser"), pictureLink("bullet.png", "bullet"),
                                pictureLink("plasma.png", "plasma ball"), pictureLink("asteroid.png", "asteroid"),
                                pictureLink("star.png", "star"), pictureLink("planet.png", "planet"),
                                pictureLink("explosion4.png", "explosion")};
    // No line break comes before this heading: the section relies on makeYourOwnLevel ending with
    // one. Of the explosion's pictures, a single one is linked.
    return QStringLiteral("==Pictures and sounds==\n"
                          "The pictures and sounds of the demo were drawn and synthesised by our own program; "
                          "the Meta tab of each one gives its author and licence.")
           + QStringLiteral("\n* Ships - ") + ships.join(QStringLiteral(", "))
           + QStringLiteral("\n* Shots and scenery - ") + others.join(QStringLiteral(", "))
           + QStringLiteral("\n* Sounds - ") + soundLinks();
}

QString aroundTheWiki()
{
    // Homepage>talk is relative to en/ and leads to the page named by talkPageName. The /virtual/
    // pages are not among those that files() makes.
    return QStringLiteral("\n==Around the wiki==\n* ")
           + link(QStringLiteral("Homepage>talk"), QStringLiteral("Talk about this page"))
           + QStringLiteral("\n* ") + link(QStringLiteral("/virtual/recent>log"), QStringLiteral("Recent changes"))
           + QStringLiteral(", ") + link(QStringLiteral("/virtual/allpages"), QStringLiteral("all pages"))
           + QStringLiteral(", ") + link(QStringLiteral("/virtual/status"), QStringLiteral("server status"))
           + QStringLiteral("\n* ") + link(QStringLiteral("create.html"), QStringLiteral("The template of new pages"))
           + QStringLiteral("\n* ") + link(QStringLiteral("/fr/Accueil"), QStringLiteral("Page d'accueil en français"))
           + QStringLiteral("\n");
}

QString frenchLevelList()
{
    QString list;
    for (int number = 1; number <= DemoLevels::count; ++number) {
        // The French page is in fr/ while the levels are in en/, so the full name is needed:
        // /en/Level1.tvk. The shortened name from levelFile would point into fr/.
        const QString file = QLatin1Char('/') + DemoLevels::levelName(number);
        list += QStringLiteral("\n* %1 - %2 (%3)")
                    .arg(link(file, QStringLiteral("Niveau %1 - %2").arg(number).arg(QString::fromUtf8(frenchTitles[number - 1]))),
                         QString::fromUtf8(frenchStories[number - 1]),
                         link(file + QStringLiteral("?action=credits"), QStringLiteral("crédits")));
    }
    return list;
}

} // namespace

QString DemoPages::homePageName()
{
    return QStringLiteral("en/Homepage");
}

QString DemoPages::frenchHomePageName()
{
    return QStringLiteral("fr/Accueil");
}

QString DemoPages::talkPageName()
{
    // Built from the home page name, so that the two stay together: en/Homepage>talk.
    return homePageName() + QStringLiteral(">talk");
}

QString DemoPages::newPageTemplateName()
{
    return QStringLiteral("en/create.html");
}

QString DemoPages::languageNamesName()
{
    return QStringLiteral("lang/languageNames");
}

QList<DemoFile> DemoPages::files()
{
    // The home page comes last, and DemoContent adds this list after the pictures, sounds and
    // levels. Anyone who goes through the pages in order therefore meets the home page after the
    // demo pages it presents. The language names are already bytes; the other texts are encoded
    // here.
    return {
        {languageNamesName(), languageNames(), QStringLiteral("Names of the languages")},
        {newPageTemplateName(), newPageTemplate().toUtf8(), QStringLiteral("Template of new pages")},
        {talkPageName(), talkPage().toUtf8(), QStringLiteral("Talk page of the home page")},
        {frenchHomePageName(), frenchHomePage().toUtf8(), QStringLiteral("Page d'accueil")},
        {homePageName(), homePage().toUtf8(), QStringLiteral("Home page of the demo")},
    };
}

QString DemoPages::homePage()
{
    // The order matters for more than reading: some sections bring their leading line break and
    // others count on the one before, so moving a section can join a heading to the preceding
    // text.
    return introduction() + howToPlay() + makeYourOwnLevel() + picturesAndSounds() + aroundTheWiki();
}

QString DemoPages::frenchHomePage()
{
    // This is a separate, shorter text and not a translation made from homePage(), so a change to
    // the keys or the damage has to be made in both. As in howToPlay, a word stands between the
    // heading and the picture.
    return QStringLiteral("[[en:Homepage]]\n==Bienvenue sur Tavik==\n"
                          "Tavik est un wiki de jeux de tir à défilement vertical. Chaque niveau, chaque image et "
                          "chaque son de ce serveur est une page : vous pouvez jouer un niveau, lire ses crédits, "
                          "l'ouvrir dans l'éditeur de niveaux, l'améliorer et l'enregistrer pour tout le monde.\n\n"
                          "==Jouer à la démo==\n"
                          "Les trois niveaux s'enchaînent : le bouton « Niveau suivant » mène au suivant, "
                          "avec votre score.")
           + frenchLevelList()
           + QStringLiteral("\n==Comment jouer==\nVoici ")
           + image(DemoArtwork::pageName(QStringLiteral("ship.png"))) + QStringLiteral(" votre vaisseau.")
           + QStringLiteral("\n* Flèches - déplacer le vaisseau.\n"
                            "* Espace ou Z - tirer ; gardez la touche enfoncée pour tirer sans arrêt.\n"
                            "* La barre en haut à droite est votre énergie. Une balle ennemie coûte un point, une "
                            "boule de plasma deux.\n"
                            "* Un niveau est terminé quand il a défilé jusqu'au bout.")
           + QStringLiteral("\n==Plus==\n* ")
           + link(QStringLiteral("/en/Homepage"), QStringLiteral("La page d'accueil en anglais, avec l'aide de l'éditeur"))
           + QStringLiteral("\n");
}

QString DemoPages::talkPage()
{
    // The 60 and 15 hits are the lifePoints of Mothership and Pod in demokinds.cpp, and have to be
    // kept equal to them by hand.
    return QStringLiteral("==About the demo==\n"
                          "This is the talk page of the home page: the place to discuss the demo and the pages of "
                          "this server. Add your message at the end and sign it with your name.\n\n"
                          "==The third level==\n"
                          "The mothership of level 3 takes 60 hits and each of its gun pods 15. You do not have to "
                          "destroy it: the level is completed when it has scrolled to its end, so keep moving and "
                          "stay away from its plasma balls. -- The Tavik developers\n");
}

QString DemoPages::newPageTemplate()
{
    // The markup is described in words; only the picture and the closing link use real brackets.
    // Both have full names, so they still work when the template is copied to a page in another
    // folder.
    return QStringLiteral("==Title of the page==\n"
                          "Write the text of the page here.\n\n"
                          "The wiki markup is small: two equal signs on each side of a title make a heading, a star "
                          "at the start of a line makes a list item, a page name between double square brackets "
                          "makes a link (a bar and a label after the name give it a text of its own), and the word "
                          "Image, a colon and a file name between double square brackets show a picture, like this "
                          "one ")
           + image(DemoArtwork::pageName(QStringLiteral("ship.png")))
           + QStringLiteral(". An empty line starts a new paragraph.\n\n"
                            "Back to the ")
           + link(QStringLiteral("/en/Homepage"), QStringLiteral("home page")) + QStringLiteral(".\n");
}

QByteArray DemoPages::languageNames()
{
    // After the two opening lines, each line holds a language code, a space and the name of the
    // language in that language. The codes match the en/ and fr/ folders. UTF-8 is needed for the
    // ç.
    return QStringLiteral("[Tavik Language File]\n0\nen English\nfr Français\n").toUtf8();
}
