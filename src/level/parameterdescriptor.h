#ifndef TAVIK_PARAMETERDESCRIPTOR_H
#define TAVIK_PARAMETERDESCRIPTOR_H

#include <QList>
#include <QString>
#include <QtGlobal>

enum class ParameterType : qint32 { boolean = 0, integer = 1, real = 2, string = 3 };

// What the parameter table shows for one value of a record's parameter text.
struct ParameterDescriptor
{
    ParameterType type = ParameterType::integer;
    QString name;          // label of the first column
    QString description;   // tool tip of the value cell
    bool editable = true;
};

// The descriptor lists, in the order of the values in the records' parameter texts.
QList<ParameterDescriptor> spriteParameterDescriptors(bool positionEditable);
QList<ParameterDescriptor> spriteKindDescriptors();
QList<ParameterDescriptor> levelParameterDescriptors();

#endif
