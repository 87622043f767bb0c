#ifndef TAVIK_INSTANCEKEY_H
#define TAVIK_INSTANCEKEY_H

// Orders a level's instances as scrolling towards -y reveals them: sortY is
// -(y + height of the kind), the bottom edge turned upwards, so a smaller sortY
// comes into view first. Equal sortY are ordered by x.
struct InstanceKey
{
    double x = 0.0;
    double sortY = 0.0;
};

bool operator<(const InstanceKey &left, const InstanceKey &right);

#endif
