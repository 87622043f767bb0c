#ifndef TAVIK_TAVIKWIDGET_H
#define TAVIK_TAVIKWIDGET_H

#include "mainwindow/navigationhistory.h"
#include "mainwindow/pagecommits.h"
#include "net/message.h"
#include "store/localstore.h"

#include <QByteArray>
#include <QList>
#include <QMainWindow>
#include <QString>
#include <QStringList>
#include <QUrl>

class BrowserWidget;
class ClientObject;
class GameWidget;
class PageLoad;
class QAction;
class QCloseEvent;
class QHBoxLayout;
class QKeySequence;
class QLineEdit;
class QPushButton;
class QTranslator;
class SoundEngine;
class TransferProgressBar;

// The client's main window: its layout, and the wiring between the address bar, the
// browser, the game and the server. It turns addresses into page loads (one at a time:
// a new navigation drops the load under way), decides from the downloaded files whether
// a page is shown, a level played or a level edited, moves along the navigation history,
// switches between reading, editing and level testing, and offers the page commits and
// the login dialog.
//
// At start it reads its settings from "tavikSettings.ini" in ~/.tavikData,
// downloads the translation and the language names from the default server, installs
// the translation, logs the remembered user in and opens the home page.
class TavikWidget : public QMainWindow
{
    Q_OBJECT

public:
    enum Mode {
        playing = 0,
        loadingPlay = 1,
        levelEditing = 2,
        loadingEdit = 3,
        loadingCredits = 4,
        levelTesting = 5,
        browsing = 6,
        pageEditing = 7
    };
    Q_ENUM(Mode)

    enum PendingDownload {
        noDownload = 0,
        startFiles = 1,
        pageFiles = 2,
        templateFile = 3,
        levelResources = 4,
        pageImages = 5
    };
    Q_ENUM(PendingDownload)

    // The page cache is in the user's home.
    explicit TavikWidget(QWidget *parent = nullptr);
    // The page cache is in dataDirectory.
    explicit TavikWidget(const QString &dataDirectory, QWidget *parent = nullptr);

    static QString versionText();
    // The server used at start and for the home page (see ClientSettings). A server on
    // another port is named "host:port".
    static QString defaultServerHost();
    static QString settingsFilePath();
    // The server an address names, with its port when it has one ("host:port").
    static QString serverName(const QUrl &url);
    // The first two letters of the locale's name ("en", "fr").
    static QString systemLanguage();
    static QString translationPageName();
    static QString languageNamesPageName();

    // Leaves edit mode (asking first when there are unsaved changes) or enters it;
    // false when the user cancelled.
    bool toggleEditMode(bool restoreView);
    // Asked before any navigation; false when the current mode may not be left.
    bool leaveCurrentMode();

    Mode getMode() const { return mode; }
    PendingDownload getPendingDownload() const { return pendingDownload; }
    // The download under way, if any; it is dropped when another one starts.
    PageLoad *currentLoad() const { return load; }
    bool isEditing() const { return editing; }
    bool isSaved() const { return saved; }
    bool isLoggedIn() const { return loggedIn; }
    // The page shown is the cached copy: its server could not be reached.
    bool isOffline() const { return offline; }
    QString getCurrentPath() const { return currentPath; }
    QUrl getCurrentUrl() const { return currentUrl; }
    int getRevertRevision() const { return revertRevision; }
    QList<QUrl> getHistory() const { return history.urls(); }
    int getHistoryIndex() const { return history.currentIndex(); }
    QString getUserName() const { return userName; }
    QTranslator *getTranslator() const { return translator; }
    LocalStore &pageCache() { return cache; }

public Q_SLOTS:
    void pageAsked(const QUrl &url);
    void setUrl(const QUrl &url);
    void saveCurrentFile();

private Q_SLOTS:
    void addressBarChanged();
    void addressBarTextEdited();
    void gamePageAsked(const QString &name);
    void editButtonClicked();
    void refreshButtonClicked();
    void fileChanged();
    void levelCleanChanged(bool clean);
    void goToPreviousPage();
    void goToNextPage();
    void setPermanentStatusMessage(const QString &text);
    void setTemporaryStatusMessage(const QString &text);
    void closeGameTestMode();
    void viewMeta();
    void saveCopy();
    void renameCurrentPage();
    void deleteCurrentPage();
    void uploadFile();
    void userLogin();
    void userPersonalPage();
    void focusAddressBar();
    void focusSearchField();
    void searchAsked();
    void saveShortcutPressed();
    void loadFinished();
    void loginConnectionFailed();
    void sendAccountMessage(const Message &message);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    // Before the widgets that read from it.
    LocalStore cache;
    // The window's children, found by their object names (the same as here).
    QLineEdit *const addressBar;
    QLineEdit *const searchField;
    QAction *const viewMetaAction;
    QAction *const saveCopyAction;
    QAction *const renameAction;
    QAction *const deleteAction;
    QAction *const uploadAction;
    QPushButton *const backButton;
    QPushButton *const forwardButton;
    QPushButton *const toolButton;
    QPushButton *const editButton;
    QPushButton *const saveButton;
    QPushButton *const userButton;
    QPushButton *const refreshButton;
    QAction *const loginAction;
    QAction *const personalPageAction;
    BrowserWidget *const browser;
    GameWidget *const gameWidget;
    // For commits and logins; each download has a client of its own.
    ClientObject *const clientObject;
    PageCommits *const commits;
    // Shown in the status bar while a long download or upload is under way.
    TransferProgressBar *const transferProgress;
    SoundEngine *soundEngine = nullptr;

    void setUpMenus();
    void setUpLayout();
    QHBoxLayout *toolBarRow();
    void setUpConnections();
    void setUpShortcuts();
    void addShortcut(const QKeySequence &keys, void (TavikWidget::*slot)());
    void setUpSound();

    void startLoad(PendingDownload purpose, const QStringList &names, const QString &server);
    void dropLoad();
    void downloadEnd(const QStringList &failed);
    void connectionError(Message::errors code);
    bool showOfflineCopy(Message::errors code);
    void setOffline(bool value);

    void pushOnHistory(const QUrl &url);
    void setUrlFromHistory();
    void updateHistoryButtons();
    void rememberScrollPosition();
    void restoreScrollPosition();
    static bool mayBeEditedAsText(const QString &path);
    bool unsavedChangesMayBeLost();
    void rememberBrowserGeometry();
    void levelPageArrived();
    void pageArrived();
    void pageFilesMissing();
    void levelResourcesArrived();
    void pageImagesArrived();
    void showGameScene();
    void showPageFromCurrentUrl();
    void openEditorIfAsked();
    void setRefreshButton(const QString &iconName, const QString &toolTip);
    void setEditButton(const QString &iconName, const QString &toolTip);
    QUrl pageUrl(const QString &pageName) const;
    QString homePageAddress() const;
    QString newPageLanguage() const;
    bool leaveEditModeForAction();
    PageCommits::Page committedPage() const;
    void showCommittedPage(const QString &pageName);
    void revertCurrentPage();
    void createLevelFile();
    void previewAsked();
    void setBrowserMode();
    void loadTranslation();
    void setWidgetInitialStrings();
    void downloadInitFiles();
    void finishStartProcess();
    void readSettings();
    void writeSettings();
    void logIn(const QString &name, const QString &password, bool creation);
    void logOut();

    Mode mode = browsing;
    bool editing = false;
    bool saved = true;
    bool loggedIn = false;
    bool offline = false;
    // The page was asked with the editor open ("?action=edit"), as a link to create it does.
    bool editWhenShown = false;
    QTranslator *translator = nullptr;
    PendingDownload pendingDownload = noDownload;
    PageLoad *load = nullptr;
    QString currentPath;
    QUrl currentUrl;
    int revertRevision = 0;
    NavigationHistory history;
    int scrollPositionToRestore = -1;
    QString userName;
    int browserWidth = -1;
    int browserHeight = -1;
    QByteArray windowGeometry;
};

#endif
