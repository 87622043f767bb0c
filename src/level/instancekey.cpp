/*
 * Compares strictly, so keys equal in both fields precede neither way.
 */
#include "level/instancekey.h"

bool operator<(const InstanceKey &left, const InstanceKey &right)
{
    if (left.sortY != right.sortY)
        return left.sortY < right.sortY;
    return left.x < right.x;
}
