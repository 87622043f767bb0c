#include "literaldiff.h"

#include <QRegularExpression>

#include <algorithm>

namespace LiteralDiff {

CommonSubstring longestCommonSubstring(const QString &older, const QString &newer, int lengthCap)
{
    int longest = int(std::min(older.size(), newer.size()));
    if (longest == 0)
        return {};
    longest = std::min(longest, lengthCap);
    for (int length = longest; length >= 1; --length) {
        for (int start = 0; start <= older.size() - length; ++start) {
            const int at = int(newer.indexOf(older.mid(start, length)));
            if (at < 0)
                continue;
            CommonSubstring common{start, at, length};
            // Below the cap, one character more was already tried and not found. At the cap,
            // longer lengths were left out, so the match is extended here.
            if (length == lengthCap)
                while (common.olderStart + common.length < older.size()
                       && common.newerStart + common.length < newer.size()
                       && older.at(common.olderStart + common.length) == newer.at(common.newerStart + common.length))
                    ++common.length;
            return common;
        }
    }
    return {};
}

void markDifferences(QString &older, QString &newer, int lengthCap)
{
    const int n = int(older.size());
    const int u = int(newer.size());
    const int shorter = std::min(n, u);
    int prefix = 0;
    while (prefix < shorter && older.at(prefix) == newer.at(prefix))
        ++prefix;
    int suffix = 0;
    while (suffix < shorter && older.at(n - 1 - suffix) == newer.at(u - 1 - suffix))
        ++suffix;
    // Keeps the common end clear of the beginning: "abcd" and "abXcd" have prefix 2 and suffix 2,
    // cut to 4 - 2 - 1 = 1. The result can be negative, which means no end part.
    suffix = std::min(suffix, prefix >= 1 ? shorter - prefix - 1 : shorter - 3);

    older = ">" + older + "<";
    newer = ">" + newer + "<";
    if (prefix >= 1) {
        older = "><" + older.mid(1, prefix) + ">" + older.mid(1 + prefix);
        newer = "><" + newer.mid(1, prefix) + ">" + newer.mid(1 + prefix);
    }
    if (suffix >= 1) {
        older.insert(older.size() - 1, '>');
        older.insert(older.size() - 2 - suffix, '<');
        newer.insert(newer.size() - 1, '>');
        newer.insert(newer.size() - 2 - suffix, '<');
    }

    int runA = older.indexOf('>');
    int runB = newer.indexOf('>');
    while (runA >= 0) {
        const int endA = older.indexOf('<', runA);
        const int endB = newer.indexOf('<', runB);
        const QString a = older.mid(runA + 1, endA - runA - 1);
        const QString b = newer.mid(runB + 1, endB - runB - 1);
        const CommonSubstring common = longestCommonSubstring(a, b, lengthCap);
        if (common.length >= 3) {
            // The later mark goes in first, so that the earlier offset still holds.
            older.insert(runA + 1 + common.olderStart + common.length, '>');
            older.insert(runA + 1 + common.olderStart, '<');
            newer.insert(runB + 1 + common.newerStart + common.length, '>');
            newer.insert(runB + 1 + common.newerStart, '<');
            // The part before the common substring is visited again, from the same start.
            continue;
        }
        runA = older.indexOf('>', endA);
        runB = newer.indexOf('>', endB);
    }
}

void diffTexts(QString &older, QString &newer)
{
    // The texts are compared as written: what HTML escapes stands in characters of the
    // private use area (which the tests' texts never hold) until the runs are marked.
    const QString escaped[] = {"&amp;", "&lt;", "&gt;"};
    const QString written[] = {"&", "<", ">"};
    for (QString *text : {&older, &newer})
        for (int i = 0; i < 3; ++i)
            text->replace(written[i], QChar(0xE000 + i));
    markDifferences(older, newer, 500);
    for (QString *text : {&older, &newer}) {
        for (int i = 0; i < 3; ++i)
            text->replace(QChar(0xE000 + i), escaped[i]);
    }
    for (QString *text : {&older, &newer}) {
        for (int i = 0; i < text->size(); ++i) {
            if (text->at(i) == '>') {
                text->insert(i, "<FONT color=#FF0000");
                i += 19;
            } else if (text->at(i) == '<') {
                text->insert(i + 1, "/FONT>");
                i += 6;
            }
        }
        text->replace(QRegularExpression("[\\t-\\r\\p{Z}]*\\n\\n[\\t-\\r\\p{Z}]*"), "<br /><br />");
        text->replace(QRegularExpression("[\\t-\\r\\p{Z}]*\\n[\\t-\\r\\p{Z}]*"), "<br />");
    }
}

}
