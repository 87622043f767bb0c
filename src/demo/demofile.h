#ifndef TAVIK_DEMOFILE_H
#define TAVIK_DEMOFILE_H

#include <QByteArray>
#include <QString>

// One page of the demo content: its name on the server, its bytes, and the comment
// of the commit that creates it.
struct DemoFile
{
    QString name;
    QByteArray content;
    QString comment;
};

#endif
