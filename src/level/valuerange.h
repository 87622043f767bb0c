#ifndef TAVIK_VALUERANGE_H
#define TAVIK_VALUERANGE_H

// Brings value into [low, high]; returns true if it had to be changed. A NaN is
// left as it is.
template <typename T>
bool clampToRange(T &value, T low, T high)
{
    if (value < low) {
        value = low;
        return true;
    }
    if (value > high) {
        value = high;
        return true;
    }
    return false;
}

#endif
