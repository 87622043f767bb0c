#ifndef TAVIK_BROWSERWIDGET_H
#define TAVIK_BROWSERWIDGET_H

#include "browser/noticetextedit.h"
#include "markup/wikimarkup.h"
#include "net/message.h"

#include <QDateTime>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QWidget>

class LocalStore;
class QLabel;
class QTextBrowser;
class SoundEngine;

// The client's page view: a read-only rich-text view for rendered pages above a
// plain-text editor for page text. It shows what the main window downloaded into the
// local store (wiki pages, images, sounds, level credits, histories, diffs, error pages)
// and turns clicked and hovered links into page requests and status texts; it never
// talks to the network itself.
class BrowserWidget : public QWidget
{
    Q_OBJECT

public:
    // Pages are shown from cache, where the main window downloads them.
    explicit BrowserWidget(LocalStore &cache, QWidget *parent = nullptr);

    // The link's path read against the folder of base's path (a page in the trash
    // reads as if it were not), on base's server, with the link's query.
    static QUrl resolveLink(const QUrl &base, const QUrl &link);

    void setLevelFiles(const QStringList &files);
    // The files to download, besides the page itself, before the page can be shown: the
    // old revision a diff compares with, then the server images the page text shows.
    QStringList pageResourceFiles(const QUrl &url) const;
    // Adds the entries of the language-names file of that page in the local store.
    void loadLanguageNames(const QString &pageName);
    // The wiki text of a level's credits page, built from levelFiles and their meta pages.
    QString creditsText() const;

    // The markup, frame, history and diff builders, with this view's tables and address.
    QString extractLanguageLinks(QString &text) const;
    void wikiToHtml(QString &text, WrittenHtml writtenHtml = WrittenHtml::Escaped) const;
    void framePage(QString &text, const QString &languages, bool isMessagePage) const;
    QString historyPage(const QString &localFile, const QString &path) const;
    QString diffPage(const QString &olderLocalFile, const QString &newerLocalFile) const;

    // Not owned; set by the main window right after construction.
    SoundEngine *soundEngine = nullptr;
    // Above the page while it is a copy read from the cache because the server could not
    // be reached.
    QLabel *const offlineBar;
    QTextBrowser *const viewer;
    // While it holds a creation template, it says so above the text, as the rendered
    // page does inside its frame.
    NoticeTextEdit *const editor;
    QUrl currentUrl;
    const QStringList metaFieldKeys;
    const QStringList metaFieldLabels;
    QStringList levelFiles;
    QMap<QString, QString> languageNames;
    bool pageExists = false;
    // The page at currentUrl does not exist on its server: what was downloaded is the
    // server's creation template for it.
    bool pageFromTemplate = false;
    // The namespace of the pages the user creates ("en").
    QString newPageLanguage = QStringLiteral("en");

Q_SIGNALS:
    void askPage(const QUrl &url);
    void textChanged();
    void statusMessage(const QString &text);

public Q_SLOTS:
    void openLink(const QUrl &link);
    void downloadEnd(const QUrl &url);
    void connectionError(Message::errors errorCode, const QUrl &url, bool isEditable);
    // The copy of the page in the cache, saved at since, shown while its server is away.
    void showOfflineCopy(const QUrl &url, const QDateTime &since);
    void startEditing();
    void stopEditing();
    void startPreview();
    void saveTemporaryFile();
    void setContent(const QUrl &url, bool htmlActive);
    void setContentPreview(const QUrl &url);
    void highlightLink(const QUrl &link);

private:
    LocalStore &cache;

    void setUpWidgets();
    QString pageContent(const QUrl &url, bool htmlActive);
    QString pageText(const QUrl &url, const QString &kindPath, const QString &localFile);
    QString soundPageText(const QString &localFile);
    QString renderedPage(QString text) const;
    QString errorText(Message::errors errorCode, const QUrl &url, bool isEditable) const;
    QString templateNoticeHtml() const;
    QString templateNoticeText() const;
    void showHtml(const QString &html);
    void showPlainText(const QString &text);
};

#endif
