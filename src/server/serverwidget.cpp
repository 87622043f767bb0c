/*
 * Builds the dialog and launches the server from its constructor, with the server as a child of
 * the window, so both end together.
 */
#include "server/serverwidget.h"

#include "server/serverobject.h"
#include "store/localstore.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

ServerWidget::ServerWidget(bool master, QWidget *parent) : QDialog(parent)
{
    setWindowTitle(tr("Main Server"));
    label = new QLabel(this);
    auto *quitButton = new QPushButton(tr("Quit"), this);
    // In a dialog a push button is an auto-default one, which Enter would press; turned off, a
    // stray Enter does not close the window.
    quitButton->setAutoDefault(false);
    quitButton->setDefault(false);
    connect(quitButton, &QPushButton::clicked, this, &QWidget::close);

    auto *buttonRow = new QHBoxLayout;
    buttonRow->addStretch();
    buttonRow->addWidget(quitButton);
    buttonRow->addStretch();
    auto *layout = new QGridLayout(this);
    layout->addWidget(label, 0, 0);
    layout->addLayout(buttonRow, 1, 0);

    serverObject = new ServerObject(master, LocalStore::homeDataDirectory(StoreRole::Server), this);
    // Connected before the launch, so that a status emitted during launchServer() already reaches
    // the label.
    connect(serverObject, &ServerObject::statusChanged, label, &QLabel::setText);
    serverObject->launchServer();
}
