/*
 * Checks the HTML that diffPage returns for two revisions of a page against expected strings put
 * together by small helpers. Each test passes local paths in a temporary client store and a tvk
 * URL to diffPage, then compares the whole page or looks for parts of it. init and cleanup give
 * every test a store of its own, so no revision is left over for the next one.
 */
#include "browser/diffpage.h"
#include "browser/pageframe.h"
#include "markup/metafields.h"
#include "store/localstore.h"
#include "temporaryhome.h"
#include "temporarystore.h"

#include <QtTest>

#include <memory>

namespace {

QString red(const QString &text)
{
    return "<FONT color=#FF0000>" + text + "</FONT>";
}

void writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    // A failed QVERIFY returns from this helper only, so the calling test goes on with the failure
    // recorded.
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

QString cells(const QString &first, const QString &second)
{
    return "<td width=\"50%\">" + first + "</td><td width=\"50%\">" + second + "</td>";
}

QString framedDiff(const QString &olderTitle, const QString &newerTitle, const QString &revert,
                   const QString &older, const QString &newer, const QString &url)
{
    QString page = "<table><tr>" + cells("<b>" + olderTitle + "</b><br />", "<b>" + newerTitle + "</b><br />")
                   + "</tr><tr>" + cells(revert + "<br />", " <br />") + "</tr><tr>" + cells(older, newer)
                   + "</tr></table>";
    // The expected page goes through framePage as well, so a whole comparison tests the table and
    // the arguments of the frame, not the frame's own wording.
    framePage(page, QString(), false, QUrl(url));
    return page;
}

} // namespace

class TestDiffPage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void diffPageOfText();
    void diffPageAgainstOldRevision();
    void diffPageOfPicture();
    void diffPageOfMissingFiles();

private:
    // The first star dereferences the pointer, the second the TemporaryStore, so call this only
    // between init and cleanup.
    LocalStore &cache() { return **store; }

    std::unique_ptr<TemporaryHome> home;
    std::unique_ptr<TemporaryStore> store;
};

void TestDiffPage::init()
{
    home = std::make_unique<TemporaryHome>();
    QVERIFY(home->isValid());
    store = std::make_unique<TemporaryStore>(StoreRole::Client);
    QVERIFY(store->isValid());
}

void TestDiffPage::cleanup()
{
    // Reverse order of init, so that the store never outlives the home it was made under.
    store.reset();
    home.reset();
}

void TestDiffPage::diffPageOfText()
{
    writeFile(cache().localPath("en/A>old1", CreatePath), "The cat sat.");
    writeFile(cache().localPath("en/A", CreatePath), "The dog sat.");
    const QString url = "tvk://server/en/A?diffWith=1";
    const QString page = diffPage(cache().localPath("en/A>old1"), cache().localPath("en/A"), QUrl(url),
                                  metaFieldKeys(), metaFieldLabels(), cache());
    // Only the differing word is red, but the exact markup also has an empty red run at each end.
    QCOMPARE(page, framedDiff("<a href=\"/en/A>old1\">Revision 1</a> of en/A",
                              "<a href=\"/en/A\">Latest Revision</a> of en/A",
                              "<a href=\"/en/A?revert=1\">Revert to this revision</a>",
                              red("") + "The " + red("cat") + " sat." + red(""),
                              red("") + "The " + red("dog") + " sat." + red(""), url));
    // Fixed words from the frame, which the comparison above cannot check because both sides were
    // framed by the same function.
    QVERIFY(page.contains("Text is available under CC BY-SA Licence."));
}

void TestDiffPage::diffPageAgainstOldRevision()
{
    writeFile(cache().localPath("en/A>old2", CreatePath), "same\n");
    writeFile(cache().localPath("en/A>old3", CreatePath), "same\n");
    // The newer side is itself revision 3, so its title gives that number, while the revert link
    // must drop the suffix and name en/A.
    const QString url = "tvk://server/en/A>old3?diffWith=2";
    const QString page = diffPage(cache().localPath("en/A>old2"), cache().localPath("en/A>old3"), QUrl(url),
                                  metaFieldKeys(), metaFieldLabels(), cache());
    QCOMPARE(page, framedDiff("<a href=\"/en/A>old2\">Revision 2</a> of en/A",
                              "<a href=\"/en/A>old3\">Revision 3</a> of en/A",
                              "<a href=\"/en/A?revert=2\">Revert to this revision</a>",
                              red("") + "same<br />" + red(""), red("") + "same<br />" + red(""), url));
}

void TestDiffPage::diffPageOfPicture()
{
    // Neither picture is written to the store: the expected page follows from the names alone.
    const QString url = "tvk://server/en/pic.png?diffWith=2";
    const QString page = diffPage(cache().localPath("en/pic.png>old2"), cache().localPath("en/pic.png"), QUrl(url),
                                  metaFieldKeys(), metaFieldLabels(), cache());
    const QString older = QString("<a href=\"/en/pic.png&gt;old2\"><img src=\"%1\"></a>\n")
                              .arg(cache().localPath("/en/pic.png>old2").toHtmlEscaped());
    const QString newer =
        QString("<a href=\"/en/pic.png\"><img src=\"%1\"></a>\n").arg(cache().localPath("/en/pic.png"));
    // The expected image sources come from localPath too, so this makes sure that a leading slash
    // still leads into the store.
    QVERIFY(cache().localPath("/en/pic.png").startsWith(store->path()));
    QCOMPARE(page, framedDiff("<a href=\"/en/pic.png>old2\">Revision 2</a> of en/pic.png",
                              "<a href=\"/en/pic.png\">Latest Revision</a> of en/pic.png",
                              "<a href=\"/en/pic.png?revert=2\">Revert to this revision</a>", older, newer, url));
}

void TestDiffPage::diffPageOfMissingFiles()
{
    const QString url = "tvk://server/en/Gone?diffWith=0";
    const QString page = diffPage(cache().localPath("en/Gone>old0"), cache().localPath("en/Gone"), QUrl(url),
                                  metaFieldKeys(), metaFieldLabels(), cache());
    // Missing files compare as empty texts, and each cell then holds a single empty red run, not
    // two.
    QVERIFY(page.contains(cells(red(""), red(""))));
    QVERIFY(page.contains("<a href=\"/en/Gone?revert=0\">Revert to this revision</a>"));
}

QTEST_GUILESS_MAIN(TestDiffPage)
#include "tst_diffpage.moc"
