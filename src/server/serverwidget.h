#ifndef TAVIK_SERVERWIDGET_H
#define TAVIK_SERVERWIDGET_H

#include <QDialog>

class QLabel;
class ServerObject;

// A small window that runs a server and shows its status until "Quit".
class ServerWidget : public QDialog
{
    Q_OBJECT

public:
    explicit ServerWidget(bool master, QWidget *parent = nullptr);

    ServerObject *server() const { return serverObject; }
    QLabel *statusLabel() const { return label; }

private:
    QLabel *label = nullptr;
    ServerObject *serverObject = nullptr;
};

#endif
