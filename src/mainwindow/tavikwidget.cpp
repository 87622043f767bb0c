/*
 * The main window: it moves between addresses, downloads what an address needs and shows it in the
 * browser or the game view. pageAsked or a step in the history leads to setUrl, which starts a
 * load; loadFinished passes the result to downloadEnd or connectionError, which may start a
 * further load before anything is shown. pendingDownload says what the running load is for, mode
 * what the window shows or prepares, and editing with saved whether changes could be lost. A move
 * to another address first asks leaveCurrentMode, which can refuse it.
 */
#include "mainwindow/tavikwidget.h"

#include "audio/soundengine.h"
#include "browser/browserwidget.h"
#include "browser/pagekinds.h"
#include "browser/relatedpages.h"
#include "browser/searchpages.h"
#include "client/clientobject.h"
#include "client/commitwidget.h"
#include "client/loginwidget.h"
#include "editor/editscene.h"
#include "editor/parameterwidget.h"
#include "editor/simpledialogwidget.h"
#include "game/gamewidget.h"
#include "mainwindow/clientsettings.h"
#include "mainwindow/installedtranslation.h"
#include "mainwindow/pagecommits.h"
#include "mainwindow/pageload.h"
#include "mainwindow/transferprogressbar.h"
#include "resources/resources.h"
#include "store/localstore.h"
#include "store/pagenames.h"

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeySequence>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QStatusBar>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTranslator>
#include <QUrlQuery>
#include <QVBoxLayout>

namespace {

const QString tvkAddress = QStringLiteral("tvk://%1/");
const QString levelSuffix = QStringLiteral(".tvk");
const QString actionItem = QStringLiteral("action");
const QString createFromItem = QStringLiteral("createFrom");
const QString revertItem = QStringLiteral("revert");
const QString diffWithItem = QStringLiteral("diffWith");
const QString englishLanguage = QStringLiteral("en");
// Milliseconds. A permanent message is shown without a timeout and stays until another one
// replaces it.
const int temporaryMessageTime = 1000;

// An old revision of a level is a page unless its address asks to play or edit it.
bool isLevelRevisionToOpen(const QUrl &url, const QString &path)
{
    const QString action = QUrlQuery(url).queryItemValue(actionItem);
    return isOldRevision(path) && basePageName(path).endsWith(levelSuffix)
           && (action == QLatin1String("play") || action == QLatin1String("edit"));
}

// A level opens in the game, but for the comparison of two of its revisions.
bool opensAsLevel(const QUrl &url, const QString &path)
{
    // A level asked with action=credits also counts as a level here: its files are listed by the
    // game view, and levelResourcesArrived then shows it as a page.
    if (path.endsWith(levelSuffix))
        return !QUrlQuery(url).hasQueryItem(diffWithItem);
    return isLevelRevisionToOpen(url, path);
}

QIcon image(const QString &name)
{
    return QIcon(QStringLiteral(":/images/") + name + QStringLiteral(".png"));
}

QPushButton *iconButton(const QString &iconName)
{
    auto *button = new QPushButton;
    button->setIcon(image(iconName));
    return button;
}

// Returns the pointer it was given, so that a child can be created and named in one expression of
// the constructor's initialiser list.
template <typename Child>
Child *named(Child *child, const char *name)
{
    child->setObjectName(QLatin1String(name));
    return child;
}

// Fully decoded, since the values serve as page names and not as parts of an address. A missing
// item gives an empty string, so callers can compare the result without asking first whether the
// item is there.
QString queryValue(const QUrl &url, const QString &item)
{
    return QUrlQuery(url).queryItemValue(item, QUrl::FullyDecoded);
}

bool hasQueryItem(const QUrl &url, const QString &item)
{
    return QUrlQuery(url).hasQueryItem(item);
}

// A page, not a level, asked with its editor open: the editor opens once it is shown,
// and the address it stays at is the page's own.
bool asksEditor(const QUrl &url)
{
    return queryValue(url, actionItem) == QLatin1String("edit") && !opensAsLevel(url, withoutLeadingSlash(url.path()));
}

// The page as the server stores it, so that the window shows, caches and asks the same
// name a commit of it goes to.
QUrl withStoredPageName(const QUrl &url)
{
    // An address without a space is returned as it came, with its own escapes untouched.
    const QString path = url.path(QUrl::FullyDecoded);
    if (!path.contains(QLatin1Char(' ')))
        return url;
    QUrl stored = url;
    // DecodedMode takes the name as plain text, so a "%" in it is not read as the start of an
    // escape.
    stored.setPath(storedPageName(path), QUrl::DecodedMode);
    return stored;
}

// Drops the whole query and not just its action item; a fragment stays.
QUrl withoutQuery(const QUrl &url)
{
    QUrl page = url;
    page.setQuery(QString());
    return page;
}

// Pages that have no meta page of their own.
bool hasNoMetaPage(const QString &path)
{
    return path.endsWith(QLatin1String(".html")) || path.endsWith(PageNames::logSuffix)
           || path.endsWith(PageNames::talkSuffix) || path.endsWith(PageNames::metaSuffix)
           || isOldRevision(path);
}

// The address as a person would type it: the page name unescaped
// ("tvk://host/en/Homepage>talk"), but for the characters that would end the path. A
// search page shows its terms so too ("tvk://host/virtual/search/flying saucers"), not
// the "%" escapes of its name.
QString displayedAddress(const QUrl &url)
{
    QString path = url.path(QUrl::FullyDecoded);
    if (isSearchPage(path))
        path = QLatin1Char('/') + PageNames::searchPrefix + searchTerms(path);
    // The "%" has to be replaced first: done last, it would also hit the escapes made for "?" and
    // "#". The decoded path "/a?b%" becomes "/a%3Fb%25"; in the other order it would end up as
    // "/a%253Fb%25".
    path.replace(QLatin1Char('%'), QLatin1String("%25"))
        .replace(QLatin1Char('?'), QLatin1String("%3F"))
        .replace(QLatin1Char('#'), QLatin1String("%23"));
    // What is left here is the scheme and the host, with a port if there is one. Path, query and
    // fragment follow in the order an address needs.
    QString text = url.toString(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment) + path;
    if (url.hasQuery())
        text += QLatin1Char('?') + url.query();
    if (url.hasFragment())
        text += QLatin1Char('#') + url.fragment();
    return text;
}

} // namespace

TavikWidget::TavikWidget(QWidget *parent)
    : TavikWidget(LocalStore::homeDataDirectory(StoreRole::Client), parent)
{
}

// Members are initialised in the order of their declaration, whatever the order of this list.
// cache and clientObject must therefore be declared before browser, gameWidget and commits, which
// are built with them.
TavikWidget::TavikWidget(const QString &dataDirectory, QWidget *parent)
    : QMainWindow(parent),
      cache(dataDirectory, StoreRole::Client),
      addressBar(named(new QLineEdit, "addressBar")),
      searchField(named(new QLineEdit, "searchField")),
      viewMetaAction(named(new QAction(this), "viewMetaAction")),
      saveCopyAction(named(new QAction(this), "saveCopyAction")),
      renameAction(named(new QAction(this), "renameAction")),
      deleteAction(named(new QAction(this), "deleteAction")),
      uploadAction(named(new QAction(this), "uploadAction")),
      backButton(named(iconButton(QStringLiteral("backwardarrow")), "backButton")),
      forwardButton(named(iconButton(QStringLiteral("forwardarrow")), "forwardButton")),
      toolButton(named(iconButton(QStringLiteral("tool")), "toolButton")),
      editButton(named(iconButton(QStringLiteral("edit")), "editButton")),
      saveButton(named(iconButton(QStringLiteral("save")), "saveButton")),
      userButton(named(iconButton(QStringLiteral("anonymous-user")), "userButton")),
      refreshButton(named(iconButton(QStringLiteral("refresh")), "refreshButton")),
      loginAction(named(new QAction(this), "loginAction")),
      personalPageAction(named(new QAction(this), "personalPageAction")),
      browser(named(new BrowserWidget(cache), "browser")),
      gameWidget(named(new GameWidget(cache), "gameWidget")),
      clientObject(named(new ClientObject(cache, this), "clientObject")),
      commits(named(new PageCommits(cache, *clientObject, this), "commits")),
      transferProgress(new TransferProgressBar)
{
    initResources();
    // The editor is built on the level of gameWidget, which takes over its ownership through the
    // unique_ptr.
    gameWidget->setEditor(std::make_unique<EditScene>(gameWidget->getLevel(), gameWidget));
    backButton->setEnabled(false);
    forwardButton->setEnabled(false);
    saveButton->setEnabled(false);
    personalPageAction->setEnabled(false);
    searchField->setClearButtonEnabled(true);
    // The address takes what the row has left; the search field stays small beside it.
    searchField->setMinimumWidth(90);
    searchField->setMaximumWidth(220);
    setUpMenus();
    setUpLayout();
    setUpConnections();
    setUpShortcuts();
    setWindowIcon(QIcon(QStringLiteral(":/images/tavik-24x32.png")));
    setWindowTitle(QStringLiteral("Tavik ") + versionText());

    setWidgetInitialStrings();
    statusBar()->clearMessage();
    // setUrl uses the sound engine without a check, so it has to exist before the first page is
    // opened.
    setUpSound();
    // The size for a start without stored geometry; otherwise readSettings replaces it in the next
    // step.
    resize(700, 650);
    readSettings();
    // Comes last because the end of this download, even a failed one, runs finishStartProcess,
    // which needs the remembered user name and the finished widgets.
    downloadInitFiles();
}

QString TavikWidget::versionText()
{
    return QStringLiteral("0.3");
}

QString TavikWidget::defaultServerHost()
{
    return ClientSettings::defaultServerHost();
}

QString TavikWidget::settingsFilePath()
{
    return ClientSettings::filePath();
}

QString TavikWidget::serverName(const QUrl &url)
{
    if (url.port() < 0)
        return url.host();
    return url.host() + QLatin1Char(':') + QString::number(url.port());
}

QString TavikWidget::systemLanguage()
{
    // The locale name has the form "de_DE", of which the language part is kept: "de".
    return QLocale().name().left(2);
}

QString TavikWidget::translationPageName()
{
    // The version is part of the name, so a change of versionText also changes the translation
    // asked for. On a German system the part after the prefix is "tavik0.3_de.qm".
    return PageNames::langPrefix + QStringLiteral("tavik") + versionText() + QLatin1Char('_')
           + systemLanguage() + QStringLiteral(".qm");
}

QString TavikWidget::languageNamesPageName()
{
    return PageNames::langPrefix + QStringLiteral("languageNames");
}

void TavikWidget::setUpMenus()
{
    auto *toolMenu = new QMenu(this);
    toolMenu->addAction(viewMetaAction);
    toolMenu->addAction(saveCopyAction);
    toolMenu->addSeparator();
    toolMenu->addAction(renameAction);
    toolMenu->addAction(deleteAction);
    toolMenu->addSeparator();
    toolMenu->addAction(uploadAction);
    toolButton->setMenu(toolMenu);

    auto *userMenu = new QMenu(this);
    userMenu->addAction(loginAction);
    userMenu->addAction(personalPageAction);
    userButton->setMenu(userMenu);
}

QHBoxLayout *TavikWidget::toolBarRow()
{
    const QList<QWidget *> widgets = {backButton, forwardButton, addressBar, refreshButton, searchField,
                                      editButton, saveButton,    toolButton, userButton};
    auto *row = new QHBoxLayout;
    for (QWidget *widget : widgets)
        row->addWidget(widget, widget == addressBar ? 3 : 0);
    return row;
}

void TavikWidget::setUpLayout()
{
    auto *gameRow = new QHBoxLayout;
    gameRow->addWidget(gameWidget);
    gameRow->addWidget(gameWidget->getParameterWidget());

    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(toolBarRow());
    layout->addWidget(browser);
    layout->addLayout(gameRow);
    setCentralWidget(central);
    // The browser and the game row share the column and take turns: showGameScene hides the
    // browser, setBrowserMode hides the game. Showing one without hiding the other would squeeze
    // both into the window.
    gameWidget->hide();
    // The progress bar was created without a parent; the status bar becomes its owner here.
    statusBar()->addPermanentWidget(transferProgress);
}

// Connects what lives as long as the window. A PageLoad is missing here because each download has
// a new one, which startLoad connects.
void TavikWidget::setUpConnections()
{
    connect(backButton, &QPushButton::clicked, this, &TavikWidget::goToPreviousPage);
    connect(forwardButton, &QPushButton::clicked, this, &TavikWidget::goToNextPage);
    connect(addressBar, &QLineEdit::returnPressed, this, &TavikWidget::addressBarChanged);
    connect(addressBar, &QLineEdit::textEdited, this, &TavikWidget::addressBarTextEdited);
    connect(searchField, &QLineEdit::returnPressed, this, &TavikWidget::searchAsked);
    connect(refreshButton, &QPushButton::clicked, this, &TavikWidget::refreshButtonClicked);
    connect(editButton, &QPushButton::clicked, this, &TavikWidget::editButtonClicked);
    connect(saveButton, &QPushButton::clicked, this, &TavikWidget::saveCurrentFile);
    connect(viewMetaAction, &QAction::triggered, this, &TavikWidget::viewMeta);
    connect(saveCopyAction, &QAction::triggered, this, &TavikWidget::saveCopy);
    connect(renameAction, &QAction::triggered, this, &TavikWidget::renameCurrentPage);
    connect(deleteAction, &QAction::triggered, this, &TavikWidget::deleteCurrentPage);
    connect(uploadAction, &QAction::triggered, this, &TavikWidget::uploadFile);
    connect(loginAction, &QAction::triggered, this, &TavikWidget::userLogin);
    connect(personalPageAction, &QAction::triggered, this, &TavikWidget::userPersonalPage);

    connect(browser, &BrowserWidget::askPage, this, &TavikWidget::pageAsked);
    connect(browser, &BrowserWidget::textChanged, this, &TavikWidget::fileChanged);
    connect(browser, &BrowserWidget::statusMessage, this, &TavikWidget::setPermanentStatusMessage);
    connect(gameWidget, &GameWidget::sceneChanged, this, &TavikWidget::fileChanged);
    connect(gameWidget, &GameWidget::editsCleanChanged, this, &TavikWidget::levelCleanChanged);
    connect(gameWidget, &GameWidget::askPage, this, &TavikWidget::gamePageAsked);
    connect(gameWidget, &GameWidget::gameTestFinished, this, &TavikWidget::closeGameTestMode);

    connect(clientObject, &ClientObject::connectionError, this, &TavikWidget::loginConnectionFailed);
    connect(clientObject, &ClientObject::permanentStatusMessage, this,
            &TavikWidget::setPermanentStatusMessage);
    connect(clientObject, &ClientObject::temporaryStatusMessage, this,
            &TavikWidget::setTemporaryStatusMessage);
    connect(clientObject, &ClientObject::transferProgress, transferProgress, &TransferProgressBar::showProgress);
    connect(clientObject, &ClientObject::transferEnded, transferProgress, &TransferProgressBar::transferEnded);
    connect(commits, &PageCommits::permanentStatusMessage, this, &TavikWidget::setPermanentStatusMessage);
    connect(commits, &PageCommits::temporaryStatusMessage, this, &TavikWidget::setTemporaryStatusMessage);
    connect(commits, &PageCommits::transferProgress, transferProgress, &TransferProgressBar::showProgress);
    connect(commits, &PageCommits::transferEnded, transferProgress, &TransferProgressBar::transferEnded);
}

void TavikWidget::setUpShortcuts()
{
    addShortcut(QKeySequence(Qt::ALT | Qt::Key_Left), &TavikWidget::goToPreviousPage);
    addShortcut(QKeySequence(Qt::ALT | Qt::Key_Right), &TavikWidget::goToNextPage);
    addShortcut(QKeySequence(Qt::Key_F5), &TavikWidget::refreshButtonClicked);
    addShortcut(QKeySequence(Qt::CTRL | Qt::Key_L), &TavikWidget::focusAddressBar);
    addShortcut(QKeySequence(Qt::CTRL | Qt::Key_K), &TavikWidget::focusSearchField);
    addShortcut(QKeySequence(Qt::CTRL | Qt::Key_S), &TavikWidget::saveShortcutPressed);
}

void TavikWidget::addShortcut(const QKeySequence &keys, void (TavikWidget::*slot)())
{
    auto *action = new QAction(this);
    action->setShortcut(keys);
    action->setShortcutContext(Qt::WindowShortcut);
    connect(action, &QAction::triggered, this, slot);
    // The action sits in no menu and on no button, and a shortcut only works for an action that
    // belongs to a widget, so it is added to the window itself.
    addAction(action);
}

void TavikWidget::focusAddressBar()
{
    addressBar->setFocus(Qt::ShortcutFocusReason);
    addressBar->selectAll();
}

void TavikWidget::focusSearchField()
{
    searchField->setFocus(Qt::ShortcutFocusReason);
    searchField->selectAll();
}

// The results are a page of the current server, reached like any other.
void TavikWidget::searchAsked()
{
    pageAsked(pageUrl(searchPageName(searchField->text())));
}

void TavikWidget::saveShortcutPressed()
{
    if (editing)
        saveCurrentFile();
}

void TavikWidget::setUpSound()
{
    soundEngine = named(new SoundEngine(this), "soundEngine");
    gameWidget->soundEngine = soundEngine;
    browser->soundEngine = soundEngine;
}

// Navigation

void TavikWidget::addressBarChanged()
{
    pageAsked(typedAddress(addressBar->text(), currentUrl));
}

// textEdited comes from typing and not from setText, so an address written by setUrl does not get
// here. The changed icon tells that the button now opens the typed address. While editing, the
// same button is the preview or test button and keeps its icon.
void TavikWidget::addressBarTextEdited()
{
    if (!editing)
        refreshButton->setIcon(image(QStringLiteral("forwardarrow")));
}

// The common way to a new address, for links, typed addresses and the window's own actions. A
// revert address only opens a dialog; any other address leaves the current mode, becomes a history
// entry and is then loaded.
void TavikWidget::pageAsked(const QUrl &url)
{
    if (hasQueryItem(url, revertItem)) {
        // The dialog works on the page named by the address; if it is not accepted,
        // the window goes on with the page it shows.
        const QUrl shownUrl = currentUrl;
        const QString shownPath = currentPath;
        currentUrl = url;
        currentPath = withoutLeadingSlash(url.path());
        revertRevision = queryValue(url, revertItem).toInt();
        revertCurrentPage();
        // An accepted revert has called pageAsked again through showCommittedPage, with an address
        // that has no query, so currentUrl differs from url by now. If it is still url, the user
        // cancelled the dialog or stayed in the editor, and the shown page's address has to come
        // back.
        if (currentUrl == url) {
            currentUrl = shownUrl;
            currentPath = shownPath;
        }
        return;
    }
    // Asked before the history is touched, so that a refusal leaves both the entry and the shown
    // page as they are.
    if (!leaveCurrentMode())
        return;
    const bool startEditing = asksEditor(url);
    const QUrl page = withStoredPageName(startEditing ? withoutQuery(url) : url);
    pushOnHistory(page);
    setUrl(page);
    // Must follow setUrl, which clears the flag so that an earlier wish cannot open the editor on
    // another page.
    editWhenShown = startEditing;
}

void TavikWidget::pushOnHistory(const QUrl &url)
{
    // The scroll bar still belongs to the entry shown until now, so its position is stored before
    // push moves on. The -1 makes restoreScrollPosition leave the new page where it opens.
    rememberScrollPosition();
    scrollPositionToRestore = -1;
    history.push(url);
    updateHistoryButtons();
}

void TavikWidget::goToPreviousPage()
{
    // The history is asked first: at its end the button or key does nothing, and no game is
    // stopped and no edit given up for it.
    if (!history.canGoBack() || !leaveCurrentMode())
        return;
    // Has to precede goBack, since the position is written into whichever entry is current.
    rememberScrollPosition();
    history.goBack();
    updateHistoryButtons();
    setUrlFromHistory();
}

void TavikWidget::goToNextPage()
{
    if (!history.canGoForward() || !leaveCurrentMode())
        return;
    rememberScrollPosition();
    history.goForward();
    updateHistoryButtons();
    setUrlFromHistory();
}

void TavikWidget::updateHistoryButtons()
{
    backButton->setEnabled(history.canGoBack());
    forwardButton->setEnabled(history.canGoForward());
}

void TavikWidget::setUrlFromHistory()
{
    // The position is copied now and applied once the page has arrived. setUrl adds no entry, so
    // moving along the history does not change its list.
    scrollPositionToRestore = history.scrollPosition();
    setUrl(history.current());
}

// Where the page of the current history entry was scrolled to, for going back to it.
void TavikWidget::rememberScrollPosition()
{
    // In the other modes the viewer does not show the page of the current entry as it was read: in
    // a game it is hidden and still holds an earlier page.
    if (mode == browsing)
        history.setScrollPosition(browser->viewer->verticalScrollBar()->value());
}

void TavikWidget::restoreScrollPosition()
{
    // 0 is the top and -1 means that nothing waits to be restored. The value is reset after use,
    // so it serves for one showing only.
    if (scrollPositionToRestore <= 0)
        return;
    // The view lays a long page out bit by bit; the position exists once all of it is.
    browser->viewer->document()->documentLayout()->documentSize();
    browser->viewer->verticalScrollBar()->setValue(scrollPositionToRestore);
    scrollPositionToRestore = -1;
}

void TavikWidget::gamePageAsked(const QString &name)
{
    if (name.isEmpty()) {
        pageAsked(QUrl(homePageAddress()));
        return;
    }
    const QUrl base(addressBar->text());
    QUrl target = BrowserWidget::resolveLink(base, QUrl(name));
    // The target takes over the query of the address in the bar, so a level played with
    // "action=play" asks for the next one to be played too. It is copied fully encoded, so that
    // escaped characters in it keep their meaning.
    target.setQuery(base.query(QUrl::FullyEncoded));
    pageAsked(target);
}

QString TavikWidget::homePageAddress() const
{
    // The page name itself goes through tr, so a translation decides which language's home page
    // opens. It is a page of the default server, whichever server is shown at the moment.
    return tvkAddress.arg(defaultServerHost()) + tr("en/Homepage");
}

// The language of the home page, as the translation names it.
QString TavikWidget::newPageLanguage() const
{
    // The part before the first slash: "en/Homepage" gives "en".
    return tr("en/Homepage").section(QLatin1Char('/'), 0, 0);
}

// Makes url the current address and starts loading its page; the old view stays until the load has
// ended. It neither asks about unsaved changes nor adds to the history, so a caller has to settle
// both before.
void TavikWidget::setUrl(const QUrl &url)
{
    soundEngine->stopAllSounds();
    soundEngine->enableSound(false);
    editWhenShown = false;
    addressBar->setText(displayedAddress(url));
    // Later cache lookups take a page name without a server, so the cache has to be on the page's
    // server before the load starts.
    cache.setCurrentServer(serverName(url));
    currentUrl = url;
    currentPath = withoutLeadingSlash(url.path());
    viewMetaAction->setVisible(!hasNoMetaPage(currentPath));
    startLoad(pageFiles, {url.path()}, serverName(url));
}

QUrl TavikWidget::pageUrl(const QString &pageName) const
{
    // Keeps scheme, host and port of the current address. Query and fragment belong to the old
    // page and are dropped. The name may come with or without a leading slash: "en/a" and "/en/a"
    // both give the path "/en/a".
    QUrl url = currentUrl;
    url.setQuery(QString());
    url.setFragment(QString());
    url.setPath(QLatin1Char('/') + withoutLeadingSlash(pageName));
    return url;
}

// Downloads

// Whatever was still being fetched is dropped: only the newest load may change the window.
void TavikWidget::startLoad(PendingDownload purpose, const QStringList &names, const QString &server)
{
    dropLoad();
    // downloadEnd and connectionError choose the next step by this value, so it must describe the
    // new load before that load can end.
    pendingDownload = purpose;
    load = new PageLoad(cache, names, server, this);
    // A load talks to the server through a client of its own, so it has to be given the login held
    // by clientObject, and that before start.
    if (clientObject->isUserSet())
        load->setUser(clientObject->userName(), clientObject->password());
    connect(load, &PageLoad::finished, this, &TavikWidget::loadFinished);
    connect(load, &PageLoad::permanentStatusMessage, this, &TavikWidget::setPermanentStatusMessage);
    connect(load, &PageLoad::temporaryStatusMessage, this, &TavikWidget::setTemporaryStatusMessage);
    connect(load, &PageLoad::transferProgress, transferProgress, &TransferProgressBar::showProgress);
    connect(load, &PageLoad::transferEnded, transferProgress, &TransferProgressBar::transferEnded);
    load->start();
}

void TavikWidget::dropLoad()
{
    if (!load)
        return;
    // The signals are cut first, so that the cancel cannot call back into the window. The progress
    // bar is a receiver of its own and needs its own disconnect; as no signal will reach it any
    // more, it is told directly that the transfer is over.
    QObject::disconnect(load, nullptr, this, nullptr);
    QObject::disconnect(load, nullptr, transferProgress, nullptr);
    transferProgress->transferEnded();
    load->cancel();
    load->deleteLater();
    load = nullptr;
}

void TavikWidget::loadFinished()
{
    // Only the load that is still the current one may go on; the end of any other is ignored.
    PageLoad *const finished = load;
    if (!finished || sender() != finished)
        return;
    // Cleared before the result is handled, because the next step may call startLoad, whose
    // dropLoad would otherwise cancel the load being read here. The object itself stays valid
    // until control is back in the event loop.
    load = nullptr;
    finished->deleteLater();
    transferProgress->transferEnded();
    if (finished->reachedServer()) {
        // An answer ends the offline state even when some of the names are missing.
        setOffline(false);
        downloadEnd(finished->missingNames());
    }
    else
        connectionError(finished->error());
}

// Takes the step that follows the finished load. Missing names matter only for a page or a
// template; missing start files, images or level resources do not keep the window from going on.
void TavikWidget::downloadEnd(const QStringList &failed)
{
    // Taken while the window still has the size of a page, since showGameScene will fit it to the
    // level. setBrowserMode returns to this size.
    if (mode == browsing || mode == pageEditing)
        rememberBrowserGeometry();
    switch (pendingDownload) {
    case startFiles:
        pendingDownload = noDownload;
        finishStartProcess();
        break;
    // pendingDownload is left as it is for these two, because the methods called here still have
    // to tell the page's load from the template's.
    case pageFiles:
    case templateFile:
        if (!failed.isEmpty())
            pageFilesMissing();
        else if (opensAsLevel(currentUrl, currentPath))
            levelPageArrived();
        else
            pageArrived();
        break;
    case levelResources:
        levelResourcesArrived();
        break;
    case pageImages:
        pageImagesArrived();
        break;
    default:
        break;
    }
}

void TavikWidget::rememberBrowserGeometry()
{
    // Width and height serve the return from a game to the pages; the saved geometry goes into the
    // settings file.
    browserWidth = width();
    browserHeight = height();
    windowGeometry = saveGeometry();
}

void TavikWidget::levelPageArrived()
{
    const bool fromTemplate = hasQueryItem(currentUrl, createFromItem);
    // The level to open from a template is the template: when the new level's own page
    // came (a creation template of the server, or a page that exists after all), the
    // template still has to be fetched before it can be read.
    if (fromTemplate && pendingDownload == pageFiles) {
        startLoad(templateFile, {queryValue(currentUrl, createFromItem)}, serverName(currentUrl));
        return;
    }
    // For "new.tvk?createFrom=template.tvk" the content opened is that of template.tvk, while
    // currentPath stays new.tvk. A save is therefore committed under the new name and leaves the
    // template alone.
    gameWidget->openLevel(fromTemplate ? queryValue(currentUrl, createFromItem) : currentPath);
    const QString action = queryValue(currentUrl, actionItem);
    // A level made from a template opens in the editor whatever its action says. Without an
    // action, or with an unknown one, the level is played.
    if (action == QLatin1String("edit") || fromTemplate)
        mode = loadingEdit;
    else if (action == QLatin1String("credits"))
        mode = loadingCredits;
    else
        mode = loadingPlay;
    const bool withMeta = mode == loadingCredits;
    // Asked after openLevel, since the list describes the level that is open.
    QStringList files = gameWidget->getLevelFiles(withMeta);
    if (withMeta)
        browser->setLevelFiles(files);
    // An old revision saved from the editor replaces the level's current revision,
    // which the commit names as its base.
    if (mode == loadingEdit && isOldRevision(currentPath))
        files.append(basePageName(currentPath));
    startLoad(levelResources, files, serverName(currentUrl));
}

// Pictures and sounds are replaced by an upload, never edited as text.
bool TavikWidget::mayBeEditedAsText(const QString &path)
{
    return isEditablePage(path) && !isBinaryPage(path);
}

void TavikWidget::pageArrived()
{
    editButton->setEnabled(mayBeEditedAsText(currentPath));
    // The page's text is in the cache by now. The files it uses are fetched before it is shown, so
    // that it appears in one step; when it uses none, no second load is started.
    const QStringList files = browser->pageResourceFiles(currentUrl);
    if (files.isEmpty()) {
        pendingDownload = noDownload;
        showPageFromCurrentUrl();
        return;
    }
    startLoad(pageImages, files, serverName(currentUrl));
}

void TavikWidget::pageFilesMissing()
{
    const bool fromTemplate = currentPath.endsWith(levelSuffix) && hasQueryItem(currentUrl, createFromItem);
    // A level about to be created is usually missing on the server, which is no error as long as
    // its template can be had. If the template is missing too, pendingDownload is templateFile by
    // then, and the page is reported as not found instead of being asked for again.
    if (pendingDownload == pageFiles && fromTemplate) {
        startLoad(templateFile, {queryValue(currentUrl, createFromItem)}, serverName(currentUrl));
        return;
    }
    connectionError(Message::pageNotFound);
}

void TavikWidget::levelResourcesArrived()
{
    pendingDownload = noDownload;
    if (mode == loadingCredits) {
        // The credits page is a page: it may be edited, which opens the template prompt.
        editButton->setEnabled(mayBeEditedAsText(currentPath));
        showPageFromCurrentUrl();
        return;
    }
    // The loading modes turn into the active ones only here. Until then leaveCurrentMode refuses
    // to leave, so the level is not abandoned half loaded.
    if (mode == loadingEdit) {
        mode = levelEditing;
    } else if (mode == loadingPlay) {
        mode = playing;
        editButton->setEnabled(false);
    } else {
        return;
    }
    showGameScene();
    if (mode == levelEditing) {
        // mode has to be levelEditing already: toggleEditMode then leaves the text editor closed
        // and turns the refresh button into the test button.
        toggleEditMode(true);
        gameWidget->startEdit();
        resize(sizeHint().width(), height());
    } else {
        gameWidget->startGame();
    }
}

void TavikWidget::showGameScene()
{
    browser->hide();
    gameWidget->show();
    resize(sizeHint());
    gameWidget->setFocus();
}

void TavikWidget::pageImagesArrived()
{
    pendingDownload = noDownload;
    showPageFromCurrentUrl();
}

void TavikWidget::showPageFromCurrentUrl()
{
    // The order counts. A running game or level editor is closed first, then the browser shows the
    // page, the scroll position needs that page's document, and the editor can only be opened in
    // browsing mode.
    setBrowserMode();
    browser->downloadEnd(currentUrl);
    restoreScrollPosition();
    openEditorIfAsked();
}

void TavikWidget::openEditorIfAsked()
{
    // The wish is cleared before it is tested, so it is used up even if the editor cannot open.
    // The test of mode matters because toggleEditMode would close an editor that is already open.
    const bool asked = editWhenShown;
    editWhenShown = false;
    if (asked && mode == browsing && !offline && editButton->isEnabled() && mayBeEditedAsText(currentPath))
        toggleEditMode(true);
}

void TavikWidget::connectionError(Message::errors code)
{
    // The start files are optional: without them the window goes on with what is cached or
    // installed and still tries the home page.
    if (pendingDownload == startFiles) {
        pendingDownload = noDownload;
        finishStartProcess();
        return;
    }
    if (showOfflineCopy(code))
        return;
    setOffline(false);
    // Only a page the server reported as missing may be created by editing it. After any other
    // error nobody knows whether the page exists, so the edit button stays off.
    const bool editable = code == Message::pageNotFound && mayBeEditedAsText(currentPath);
    editButton->setEnabled(editable);
    setBrowserMode();
    pendingDownload = noDownload;
    browser->connectionError(code, currentUrl, editable);
    openEditorIfAsked();
}

// A page the cache holds is read from it while its server cannot be reached; nothing
// may be committed from it until the server answers again.
bool TavikWidget::showOfflineCopy(Message::errors code)
{
    // pageNotFound is an answer of the server and not a lost connection, so no copy stands in for
    // it. A template copy does not count as the page, and an address that opens as a level is not
    // read this way.
    const bool cachedPage = pendingDownload == pageFiles && code != Message::pageNotFound
                            && cache.hasLocalCopy(currentPath) && !cache.isTemplateCopy(currentPath)
                            && !opensAsLevel(currentUrl, currentPath);
    if (!cachedPage)
        return false;
    pendingDownload = noDownload;
    setBrowserMode();
    setOffline(true);
    browser->showOfflineCopy(currentUrl, QFileInfo(cache.localPath(currentPath, PathOnly)).lastModified());
    restoreScrollPosition();
    return true;
}

void TavikWidget::setOffline(bool value)
{
    offline = value;
    for (QAction *commit : {renameAction, deleteAction, uploadAction})
        commit->setEnabled(!offline);
    // Only switching off is done here. Back online, the edit button depends on the page and the
    // save button on the edits, so pageArrived and fileChanged enable them.
    if (offline) {
        editButton->setEnabled(false);
        saveButton->setEnabled(false);
    }
}

// The failed conversation carried a login, whose dialog is still open.
// What is shown or edited stays as it is.
void TavikWidget::loginConnectionFailed()
{
    setTemporaryStatusMessage(tr("The server could not be reached."));
}

// Modes

void TavikWidget::setBrowserMode()
{
    switch (mode) {
    case playing:
        gameWidget->stopGame();
        break;
    case levelTesting:
        // A test runs on top of the level editor, so it is ended first and the editor closed after
        // it.
        gameWidget->toggleTestPlay();
        gameWidget->closeEditMode();
        break;
    case levelEditing:
        gameWidget->closeEditMode();
        break;
    case browsing:
        return;
    default:
        break;
    }
    mode = browsing;
    gameWidget->hide();
    browser->show();
    // showGameScene fitted the window to the level; this brings back the size the pages had.
    if (browserWidth > 0 && browserHeight > 0)
        resize(browserWidth, browserHeight);
}

// Switches editing on or off. It returns false only when the user chooses to keep unsaved changes,
// and then nothing has changed. restoreView is false after a save, where the page is loaded again
// anyway and the browser need not put its old view back.
bool TavikWidget::toggleEditMode(bool restoreView)
{
    if (editing) {
        if (!saved) {
            if (!unsavedChangesMayBeLost())
                return false;
            saveButton->setEnabled(false);
            // The changes are given up here. fileChanged reacts only while saved is true, so
            // without this the next page edit would not enable the save button.
            saved = true;
        }
        editing = false;
        setEditButton(QStringLiteral("edit"), tr("Start edition"));
        setRefreshButton(QStringLiteral("refresh"), QStringLiteral("Refresh"));
        if (mode == levelEditing || mode == levelTesting) {
            setBrowserMode();
        } else {
            if (restoreView)
                browser->stopEditing();
            mode = browsing;
        }
        return true;
    }
    // A level has its editor in the game view, started by levelResourcesArrived, so for it only
    // the flag and the buttons change below.
    if (mode == browsing) {
        browser->startEditing();
        mode = pageEditing;
    }
    editing = true;
    editButton->setEnabled(true);
    setEditButton(QStringLiteral("exit"), tr("Stop edition"));
    if (mode == levelEditing)
        setRefreshButton(QStringLiteral("run"), QStringLiteral("Test the level"));
    else
        setRefreshButton(QStringLiteral("preview"), QStringLiteral("Preview"));
    return true;
}

bool TavikWidget::unsavedChangesMayBeLost()
{
    QMessageBox question(QMessageBox::Question, tr("Confirmation"),
                         tr("Your changes have not been saved.\n"
                            "Do you really want to quit the edit mode ?"),
                         QMessageBox::NoButton, this);
    question.addButton(tr("Quit edit mode"), QMessageBox::AcceptRole);
    QPushButton *cancel = question.addButton(tr("Cancel"), QMessageBox::RejectRole);
    // Cancel is both the default and the escape button, so Enter, Escape and closing the box all
    // keep the changes.
    question.setDefaultButton(cancel);
    question.setEscapeButton(cancel);
    question.exec();
    return question.clickedButton() != cancel;
}

// Prepares the window for another address; false means it has to stay where it is. That happens
// while a level is loading and when the user keeps unsaved changes. A stopped game leaves mode at
// playing, and the next page shown changes it through setBrowserMode.
bool TavikWidget::leaveCurrentMode()
{
    switch (mode) {
    case playing:
        gameWidget->stopGame();
        break;
    case loadingPlay:
    case loadingEdit:
        return false;
    case levelEditing:
    case levelTesting:
    case pageEditing:
        if (editing && !toggleEditMode(true))
            return false;
        break;
    default:
        break;
    }
    // The button may still carry the arrow of a typed address or the icon of another mode.
    setRefreshButton(QStringLiteral("refresh"), QStringLiteral("Refresh"));
    return true;
}

void TavikWidget::setRefreshButton(const QString &iconName, const QString &toolTip)
{
    refreshButton->setIcon(image(iconName));
    refreshButton->setToolTip(toolTip);
}

void TavikWidget::setEditButton(const QString &iconName, const QString &toolTip)
{
    editButton->setIcon(image(iconName));
    editButton->setToolTip(toolTip);
}

void TavikWidget::editButtonClicked()
{
    if (mode == levelEditing || mode == levelTesting) {
        // Closing a level's editor uncovers the browser, while the current address is still the
        // level's. One step back in the history brings a matching address; if the user keeps the
        // changes, the editor stays open and no step is taken.
        if (toggleEditMode(true))
            goToPreviousPage();
        return;
    }
    // A ".tvk" address shown as a page is a level that could not be found, its credits or a
    // comparison. A level is not edited as text, so the button offers to create it from a
    // template.
    if (mode == browsing && currentPath.endsWith(levelSuffix)) {
        createLevelFile();
        return;
    }
    toggleEditMode(true);
}

void TavikWidget::refreshButtonClicked()
{
    switch (mode) {
    case playing:
    case loadingPlay:
    case loadingEdit:
    case browsing:
        // Opens what the address bar holds, so the same button reloads the shown page and goes to
        // a typed one.
        addressBarChanged();
        break;
    case levelEditing:
        mode = levelTesting;
        refreshButton->setIcon(image(QStringLiteral("stop")));
        gameWidget->toggleTestPlay();
        break;
    case levelTesting:
        // mode changes before toggleTestPlay, so that closeGameTestMode, should the game report
        // the end of the test during the call, finds the test already over and returns.
        mode = levelEditing;
        refreshButton->setIcon(image(QStringLiteral("run")));
        gameWidget->toggleTestPlay();
        break;
    case pageEditing:
        previewAsked();
        break;
    default:
        break;
    }
}

void TavikWidget::previewAsked()
{
    browser->startPreview();
    mode = pageEditing;
}

void TavikWidget::closeGameTestMode()
{
    // Here the test has ended by itself, so only mode and icon follow. Calling toggleTestPlay as
    // the button does would switch once more.
    if (mode != levelTesting)
        return;
    mode = levelEditing;
    refreshButton->setIcon(image(QStringLiteral("run")));
}

void TavikWidget::fileChanged()
{
    // Only the first change after a save or a start matters. Changes reported while nothing is
    // edited are ignored, so showing a page does not enable the save button.
    if (editing && saved) {
        saveButton->setEnabled(true);
        saved = false;
    }
}

// Undoing the edits back to the saved level leaves nothing to save.
void TavikWidget::levelCleanChanged(bool clean)
{
    if (!editing || (mode != levelEditing && mode != levelTesting))
        return;
    saved = clean;
    saveButton->setEnabled(!clean);
}

// Status bar

void TavikWidget::setPermanentStatusMessage(const QString &text)
{
    statusBar()->showMessage(text);
}

void TavikWidget::setTemporaryStatusMessage(const QString &text)
{
    statusBar()->showMessage(text, temporaryMessageTime);
}

// Tool functions

bool TavikWidget::leaveEditModeForAction()
{
    // True when nothing is edited or the editor could be closed; when the user keeps the changes,
    // the action that asked is given up.
    return !editing || toggleEditMode(true);
}

void TavikWidget::viewMeta()
{
    if (!leaveEditModeForAction())
        return;
    pageAsked(pageUrl(currentUrl.path() + PageNames::metaSuffix));
}

void TavikWidget::userPersonalPage()
{
    if (!leaveEditModeForAction())
        return;
    pageAsked(pageUrl(QDir::cleanPath(PageNames::userPrefix + userName)));
}

void TavikWidget::createLevelFile()
{
    SimpleDialogWidget dialog(this);
    dialog.setTexts(tr("Create a new level from a template"), tr("Name of the template level:"));
    dialog.setText(QStringLiteral("template.tvk"));
    if (dialog.exec() != QDialog::Accepted)
        return;
    QUrl url = currentUrl;
    QUrlQuery query;
    query.addQueryItem(createFromItem, dialog.text());
    // The window goes to the same path with a new query: "en/new.tvk" and the text "template.tvk"
    // give "en/new.tvk?createFrom=template.tvk". The template is fetched by levelPageArrived or
    // pageFilesMissing, depending on whether the server sends a page for the new name. An action
    // in the old query is dropped.
    url.setQuery(query);
    pageAsked(url);
}

void TavikWidget::saveCopy()
{
    const QString target = QFileDialog::getSaveFileName(this, tr("Save a copy of the current page as..."),
                                                        QDir::homePath());
    QFile::remove(target);
    QFile::copy(cache.localPath(currentUrl.path(), PathOnly), target);
}

PageCommits::Page TavikWidget::committedPage() const
{
    // Only a level in the editor is committed under its base name, where it becomes the newest
    // revision. Any other commit names the page exactly as it is shown.
    const bool levelRevisionEdited = (mode == levelEditing || mode == levelTesting) && isOldRevision(currentPath);
    const QString path = levelRevisionEdited ? basePageName(currentPath) : currentPath;
    return PageCommits::Page{path, serverName(currentUrl), userName, loggedIn};
}

void TavikWidget::saveCurrentFile()
{
    if (saved) {
        saveButton->setEnabled(false);
        return;
    }
    const bool level = mode == levelEditing || mode == levelTesting;
    // The commit takes the edited copy from the cache's temporary file, so that file must be
    // written before the dialog runs.
    if (level)
        gameWidget->saveTemporaryFile();
    else if (mode == pageEditing)
        browser->saveTemporaryFile();
    // After a cancelled dialog saved stays false, so the changes still count as unsaved and
    // leaving the editor asks about them.
    if (!commits->save(committedPage(), level))
        return;
    saveButton->setEnabled(false);
    saved = true;
    // Makes the saved state the one that later undo steps are compared with; see
    // levelCleanChanged.
    if (level)
        gameWidget->markLevelSaved();
    // A level stays open for further edits, while a page leaves its editor. saved is true by now,
    // so toggleEditMode asks nothing, and setUrl fetches the page again without a new history
    // entry.
    if (!level && mode == pageEditing) {
        toggleEditMode(false);
        setUrl(currentUrl);
    }
}

void TavikWidget::renameCurrentPage()
{
    // The editor is closed first, because committedPage depends on mode. An accepted dialog
    // returns the name of the page to open next.
    if (leaveEditModeForAction())
        showCommittedPage(commits->rename(committedPage()));
}

void TavikWidget::deleteCurrentPage()
{
    if (leaveEditModeForAction())
        showCommittedPage(commits->remove(committedPage()));
}

void TavikWidget::uploadFile()
{
    if (leaveEditModeForAction())
        showCommittedPage(commits->upload(committedPage()));
}

void TavikWidget::revertCurrentPage()
{
    // The other commits are switched off through their actions while offline, but a revert comes
    // from an address and has to check for itself.
    if (offline) {
        setTemporaryStatusMessage(tr("The server could not be reached."));
        return;
    }
    if (leaveEditModeForAction())
        showCommittedPage(commits->revert(committedPage(), revertRevision));
}

// Nothing to show when the dialog was cancelled.
void TavikWidget::showCommittedPage(const QString &pageName)
{
    if (!pageName.isEmpty())
        pageAsked(pageUrl(pageName));
}

void TavikWidget::sendAccountMessage(const Message &message)
{
    Message account = message;
    account.fileName = storedPageName(account.fileName);
    // Goes to the server of the current address and not to the default one, so an account belongs
    // to the server being visited.
    clientObject->addMessageAndConnect(account, serverName(currentUrl));
}

// Users

void TavikWidget::userLogin()
{
    // One menu entry serves for both directions: logged in, it is labelled as logout and opens no
    // dialog.
    if (loggedIn) {
        logOut();
        return;
    }
    LoginWidget dialog(this);
    connect(&dialog, &LoginWidget::askCommit, this, &TavikWidget::sendAccountMessage);
    // The dialog is a local object, and Qt removes both connections when it is destroyed, so an
    // answer that comes later cannot reach it.
    connect(clientObject, &ClientObject::networkMessage, &dialog, &LoginWidget::networkMessage);
    if (!userName.isEmpty())
        dialog.promptUserName(userName);
    // A cancelled login also forgets the name offered in the dialog, which keeps writeSettings
    // from storing it again.
    if (dialog.exec() == QDialog::Accepted)
        logIn(dialog.userName(), dialog.password(), dialog.isCreationMode());
    else
        userName.clear();
}

void TavikWidget::logIn(const QString &name, const QString &password, bool creation)
{
    userName = name;
    // Loads and commits take the user from clientObject when they start, so those started from now
    // on carry the new login.
    clientObject->setUser(userName, password);
    userButton->setIcon(image(QStringLiteral("identified-user")));
    loginAction->setText(tr("Logout"));
    personalPageAction->setEnabled(true);
    setWindowTitle(QStringLiteral("Tavik ") + versionText() + QStringLiteral("  -  ")
                   + tr("Logged as user: %1").arg(userName));
    loggedIn = true;
    if (creation)
        userPersonalPage();
}

void TavikWidget::logOut()
{
    // finishStartProcess opens the login dialog for a remembered name; with the name cleared, the
    // next start goes straight to the home page.
    userName.clear();
    clientObject->userLogout();
    userButton->setIcon(image(QStringLiteral("anonymous-user")));
    loginAction->setText(tr("Login..."));
    personalPageAction->setEnabled(false);
    setWindowTitle(QStringLiteral("Tavik ") + versionText());
    loggedIn = false;
}

// Start-up, settings and translations

void TavikWidget::loadTranslation()
{
    // The texts in the code are English already and need no translator.
    if (systemLanguage() == englishLanguage)
        return;
    // Destroying a translator also removes it from the application, so two of them are not
    // installed at once.
    delete translator;
    translator = new QTranslator(this);
    // The server's copy first: a server may carry a newer translation than the one
    // installed with the client.
    const QString fileName = QFileInfo(translationPageName()).fileName();
    // If neither copy loads, no translator is installed and the texts stay English.
    if (translator->load(cache.localPath(translationPageName(), PathOnly))
        || translator->load(InstalledTranslation::filePath(fileName)))
        QCoreApplication::installTranslator(translator);
}

// Runs twice: in the constructor with the texts of the code, and again from finishStartProcess,
// when tr can give translated ones. It labels the login entry as logged out, so it must run before
// a login and not after it.
void TavikWidget::setWidgetInitialStrings()
{
    loginAction->setText(tr("Login..."));
    personalPageAction->setText(tr("Personal page"));
    userButton->setToolTip(tr("User login"));
    editButton->setToolTip(tr("Start edition"));
    saveButton->setToolTip(tr("Save the changes"));
    viewMetaAction->setText(tr("View Meta information"));
    saveCopyAction->setText(tr("Save a copy in a local file..."));
    renameAction->setText(tr("Rename current page..."));
    deleteAction->setText(tr("Delete current page..."));
    uploadAction->setText(tr("Upload a file..."));
    toolButton->setToolTip(tr("Tool functions"));
    refreshButton->setToolTip(tr("Refresh Page"));
    searchField->setPlaceholderText(tr("Search"));
}

void TavikWidget::downloadInitFiles()
{
    const QUrl start(tvkAddress.arg(defaultServerHost()));
    cache.setCurrentServer(serverName(start));
    // No page is shown yet, but the login dialog may open before the home page does, and
    // sendAccountMessage takes its server from currentUrl.
    currentUrl = start;
    QStringList files;
    if (systemLanguage() != englishLanguage)
        files << translationPageName();
    files << languageNamesPageName();
    startLoad(startFiles, files, serverName(start));
}

void TavikWidget::finishStartProcess()
{
    // The translation comes first, since the button texts, the language of new pages and the
    // address of the home page all go through tr.
    loadTranslation();
    setWidgetInitialStrings();
    browser->loadLanguageNames(languageNamesPageName());
    browser->newPageLanguage = newPageLanguage();
    // The dialog blocks here, so the home page is asked for after the login and its load already
    // carries the user.
    if (!userName.isEmpty())
        userLogin();
    browser->openLink(QUrl(homePageAddress()));
}

void TavikWidget::readSettings()
{
    const ClientSettings settings = ClientSettings::read();
    userName = settings.userName;
    windowGeometry = settings.windowGeometry;
    if (!windowGeometry.isEmpty())
        restoreGeometry(windowGeometry);
}

void TavikWidget::writeSettings()
{
    // In a game the window has the size of the level, so the geometry remembered from the last
    // page is written instead of the present one.
    if (mode == browsing)
        rememberBrowserGeometry();
    ClientSettings{userName, windowGeometry}.write();
}

void TavikWidget::closeEvent(QCloseEvent *event)
{
    // The question comes only when something would be lost. A refused close returns before the
    // settings are written, so they are stored only when the window really closes.
    if (editing && !saved && !unsavedChangesMayBeLost()) {
        event->ignore();
        return;
    }
    writeSettings();
    event->accept();
}
