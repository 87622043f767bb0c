#ifndef TAVIK_WARNINGCAPTURE_H
#define TAVIK_WARNINGCAPTURE_H

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QtGlobal>

// Collects the warnings the process reports through Qt for as long as it lives, one line
// each; other messages go on to the handler that was installed before.
class WarningCapture
{
public:
    WarningCapture() : previous(qInstallMessageHandler(&WarningCapture::handle))
    {
        current() = this;
    }
    ~WarningCapture()
    {
        current() = nullptr;
        qInstallMessageHandler(previous);
    }
    WarningCapture(const WarningCapture &) = delete;
    WarningCapture &operator=(const WarningCapture &) = delete;

    QString text() const { return collected; }
    QStringList lines() const { return collected.split(QLatin1Char('\n'), Qt::SkipEmptyParts); }

private:
    static WarningCapture *&current()
    {
        static WarningCapture *capture = nullptr;
        return capture;
    }

    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        WarningCapture *capture = current();
        if (capture && type == QtWarningMsg) {
            capture->collected += message + QLatin1Char('\n');
            return;
        }
        if (capture && capture->previous)
            capture->previous(type, context, message);
    }

    QtMessageHandler previous;
    QString collected;
};

#endif
