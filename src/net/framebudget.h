#ifndef TAVIK_FRAMEBUDGET_H
#define TAVIK_FRAMEBUDGET_H

#include "net/message.h"

// What one frame can carry. A frame's length counts its status word and the message
// after it, and no peer accepts a length above Connection::maximumBlockSize, so an
// answer that does not fit would never arrive.
class FrameBudget
{
public:
    // The bytes the message takes after the frame status, as Message's writer writes it.
    static qint64 messageSize(const Message &message);
    // The largest message one frame carries.
    static qint64 largestMessage();
    static bool fits(const Message &message) { return messageSize(message) <= largestMessage(); }
    // The largest page the commit can carry: the content that fits in one frame beside its
    // names, user header and base hash, with whatever comment a server takes.
    static qint64 largestPage(Message commit);
};

#endif
