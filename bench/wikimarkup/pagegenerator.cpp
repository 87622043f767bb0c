/*
 * Writes one random article into two strings at once, as wiki markup and as Markdown. Both texts
 * are fed from the same random draws, so their words and structure match. generatePage() gives
 * both the same first line, then adds whole sections until the wiki text is long enough. All draws
 * come from one engine, so adding, removing or reordering a draw changes the text that follows it.
 */
#include "pagegenerator.h"

#include <QStringList>

#include <random>

namespace {

const QStringList words = {
    "ship",   "level",  "enemy",   "wave",    "boss",    "shot",   "laser", "score",
    "the",    "a",      "of",      "and",     "to",      "in",     "with",  "from",
    "sprite", "scroll", "speed",   "energy",  "bar",     "player", "fires", "moves",
    "slowly", "fast",   "when",    "each",    "bullet",  "pattern", "screen", "explodes",
    "sound",  "music",  "editor",  "page",    "revision", "server", "client", "left",
    "right",  "upward", "downward", "frame",  "timer",   "kind",   "parameter", "table"};

class Writer
{
public:
    explicit Writer(unsigned seed) : random(seed) {}

    void section(GeneratedPage &page)
    {
        const QString title = phrase(2, 4);
        const bool sub = chance(30);
        page.wiki += sub ? "\n===" + title + "===\n" : "\n==" + title + "==\n";
        page.markdown += sub ? "\n### " + title + "\n\n" : "\n## " + title + "\n\n";
        const int paragraphs = between(2, 5);
        for (int i = 0; i < paragraphs; ++i) {
            // The image chance is drawn only when the list chance failed: of 100 blocks about 25
            // are lists, 75 * 0.08 = 6 are images and 69 are paragraphs.
            if (chance(25))
                list(page);
            else if (chance(8))
                image(page);
            else
                paragraph(page);
        }
    }

private:
    int between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); }
    // There are 100 equally likely values, 0 to 99: for 25 percent, 0 to 24 count as a hit.
    bool chance(int percent) { return between(0, 99) < percent; }
    QString word() { return words.at(between(0, int(words.size()) - 1)); }

    QString phrase(int low, int high)
    {
        QStringList parts;
        const int count = between(low, high);
        for (int i = 0; i < count; ++i)
            parts << word();
        return parts.join(QLatin1Char(' '));
    }

    // One sentence with the same decorations in both syntaxes.
    void sentence(QString &wiki, QString &markdown)
    {
        const int count = between(6, 16);
        for (int i = 0; i < count; ++i) {
            const QString w = word();
            const int kind = between(0, 99);
            // One draw picks the form of the word: 0-3 a bare link, 4-6 a link with a label, 7-9
            // bold, 10-12 italic, and 13-99, so 87 in 100, plain.
            if (kind < 4) {
                const QString target = "en/" + w + "_" + word();
                wiki += "[[" + target + "]]";
                // The target doubles as the label, so that the same text is visible in both:
                // en/ship_level becomes [en/ship_level](en/ship_level).
                markdown += "[" + target + "](" + target + ")";
            } else if (kind < 7) {
                const QString target = "en/" + w;
                const QString label = phrase(1, 3);
                wiki += "[[" + target + "|" + label + "]]";
                markdown += "[" + label + "](" + target + ")";
            } else if (kind < 10) {
                wiki += "<b>" + w + "</b>";
                markdown += "**" + w + "**";
            } else if (kind < 13) {
                wiki += "<i>" + w + "</i>";
                markdown += "*" + w + "*";
            } else {
                wiki += w;
                markdown += w;
            }
            if (i + 1 < count) {
                wiki += QLatin1Char(' ');
                markdown += QLatin1Char(' ');
            }
        }
        wiki += ". ";
        markdown += ". ";
    }

    void paragraph(GeneratedPage &page)
    {
        const int sentences = between(2, 6);
        for (int i = 0; i < sentences; ++i) {
            sentence(page.wiki, page.markdown);
            // A single line break stays inside the paragraph; the blank line after the loop ends
            // it.
            if (chance(20)) {
                page.wiki += QLatin1Char('\n');
                page.markdown += QLatin1Char('\n');
            }
        }
        page.wiki += "\n\n";
        page.markdown += "\n\n";
    }

    void list(GeneratedPage &page)
    {
        const int items = between(2, 6);
        for (int i = 0; i < items; ++i) {
            QString wikiItem, markdownItem;
            sentence(wikiItem, markdownItem);
            // The wiki item brings its line break in front and the Markdown item behind, hence the
            // different endings after the loop.
            page.wiki += "\n* " + wikiItem;
            page.markdown += "* " + markdownItem + "\n";
        }
        page.wiki += "\n\n";
        page.markdown += "\n";
    }

    void image(GeneratedPage &page)
    {
        const QString name = "/en/" + word() + ".png";
        const bool apart = chance(50);
        page.wiki += "[[Image:" + name + (apart ? "|none" : "") + "]]\n\n";
        page.markdown += "![" + name + "](" + name + ")\n\n";
    }

    // The standard fixes this engine's sequence for a seed, but not how uniform_int_distribution
    // uses it: another standard library may produce another page from the same seed.
    std::mt19937 random;
};

} // namespace

GeneratedPage generatePage(int wikiCharacters, unsigned seed)
{
    Writer writer(seed);
    GeneratedPage page;
    page.wiki = "Generated article about ships and levels.\n";
    page.markdown = "Generated article about ships and levels.\n";
    // The size is tested between sections, so the text can run past the limit by part of a
    // section. With a limit of 0 only the first line is written.
    while (page.wiki.size() < wikiCharacters)
        writer.section(page);
    return page;
}
