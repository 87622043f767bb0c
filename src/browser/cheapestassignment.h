#ifndef TAVIK_CHEAPESTASSIGNMENT_H
#define TAVIK_CHEAPESTASSIGNMENT_H

#include <vector>

// The pairing of the rows with the columns of a table of costs that costs least in all:
// as many pairs as the shorter side has entries, no row or column in two pairs. Found by
// the Hungarian method, in time growing with rows * rows * columns (rows <= columns; a
// table with more rows is solved turned over).
class CheapestAssignment
{
public:
    // costs[row][column], every row as long, every cost finite.
    explicit CheapestAssignment(const std::vector<std::vector<double>> &costs);

    // The column paired with the row, or -1 when the row is left out.
    int columnOf(int row) const { return columns.at(row); }

private:
    std::vector<int> columns;
};

#endif
