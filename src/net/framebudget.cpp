#include "net/framebudget.h"

#include "net/connection.h"

#include <QDataStream>
#include <QIODevice>

namespace {

// A write-only device that keeps nothing but the number of bytes written to it, so that
// measuring a large answer costs no second copy of it.
class ByteCounter : public QIODevice
{
public:
    ByteCounter() { open(QIODevice::WriteOnly); }
    qint64 count() const { return written; }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *, qint64 length) override
    {
        written += length;
        return length;
    }

private:
    qint64 written = 0;
};

} // namespace

qint64 FrameBudget::messageSize(const Message &message)
{
    ByteCounter counter;
    QDataStream out(&counter);
    out.setVersion(QDataStream::Qt_4_0);
    out << message;
    return counter.count();
}

qint64 FrameBudget::largestMessage()
{
    return qint64(Connection::maximumBlockSize) - qint64(sizeof(qint16));
}

// Measured with the longest comment, so that the largest page does not grow or shrink
// with the comment typed.
qint64 FrameBudget::largestPage(Message commit)
{
    commit.type = Message::fileData;
    commit.fileContent.clear();
    commit.fileBytes.clear();
    if (commit.comment.size() < Message::maximumCommentLength)
        commit.comment = QString(Message::maximumCommentLength, QLatin1Char(' '));
    return largestMessage() - messageSize(commit);
}
