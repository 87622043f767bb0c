#ifndef TAVIK_MESSAGECAPTURE_H
#define TAVIK_MESSAGECAPTURE_H

#include <QString>
#include <QStringList>
#include <QtGlobal>

// Collects the messages sent through qDebug, qWarning and the like, one line each, for
// as long as it lives; they no longer reach the test log meanwhile.
class MessageCapture
{
public:
    MessageCapture() : previousHandler(qInstallMessageHandler(&MessageCapture::collect))
    {
        previousCapture = active;
        active = this;
    }
    ~MessageCapture()
    {
        active = previousCapture;
        qInstallMessageHandler(previousHandler);
    }
    MessageCapture(const MessageCapture &) = delete;
    MessageCapture &operator=(const MessageCapture &) = delete;

    QString text() const { return collected; }
    QStringList lines() const { return collected.split(QLatin1Char('\n'), Qt::SkipEmptyParts); }

private:
    static void collect(QtMsgType, const QMessageLogContext &, const QString &message)
    {
        active->collected += message + QLatin1Char('\n');
    }

    // The handler is a plain function: it reaches the capture through the latest one made.
    static inline MessageCapture *active = nullptr;
    MessageCapture *previousCapture;
    QtMessageHandler previousHandler;
    QString collected;
};

#endif
