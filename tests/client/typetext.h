#ifndef TAVIK_TYPETEXT_H
#define TAVIK_TYPETEXT_H

#include <QString>
#include <QWidget>
#include <QtTest>

// Types text key by key like QTest::keyClicks, which only knows ASCII characters.
inline void typeText(QWidget *widget, const QString &text)
{
    for (const QChar character : text) {
        if (character.unicode() < 0x80)
            QTest::keyClick(widget, character.toLatin1());
        else
            QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(character),
                                Qt::NoModifier);
    }
}

#endif
