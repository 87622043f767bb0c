#ifndef TAVIK_TEMPORARYHOME_H
#define TAVIK_TEMPORARYHOME_H

#include <QByteArray>
#include <QTemporaryDir>
#include <QtGlobal>

// Points HOME at a fresh temporary directory for as long as it lives, so that a test
// never sees or touches the real home directory.
class TemporaryHome
{
public:
    TemporaryHome() : previousHome(qgetenv("HOME"))
    {
        qputenv("HOME", directory.path().toLocal8Bit());
    }
    ~TemporaryHome() { qputenv("HOME", previousHome); }
    TemporaryHome(const TemporaryHome &) = delete;
    TemporaryHome &operator=(const TemporaryHome &) = delete;

    QString path() const { return directory.path(); }
    bool isValid() const { return directory.isValid(); }

private:
    QByteArray previousHome;
    QTemporaryDir directory;
};

#endif
