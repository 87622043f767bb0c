#include "browser/cheapestassignment.h"

#include <cstddef>
#include <limits>

namespace {

using Table = std::vector<std::vector<double>>;

constexpr double unreached = std::numeric_limits<double>::infinity();

Table turnedOver(const Table &costs)
{
    Table turned(costs.front().size(), std::vector<double>(costs.size()));
    for (std::size_t row = 0; row < costs.size(); ++row)
        for (std::size_t column = 0; column < costs[row].size(); ++column)
            turned[column][row] = costs[row][column];
    return turned;
}

// The Hungarian method for rows <= columns, with potentials on both sides. Rows and
// columns are counted from 1 inside, column 0 standing for the row being added.
class HungarianMethod
{
public:
    explicit HungarianMethod(const Table &costs)
        : costs(costs), rows(int(costs.size())), columns(int(costs.front().size())), rowPotential(rows + 1),
          columnPotential(columns + 1), rowOfColumn(columns + 1), previousColumn(columns + 1)
    {
        for (int row = 1; row <= rows; ++row)
            addRow(row);
    }

    // The column of each row, counted from 0.
    std::vector<int> columnsOfRows() const
    {
        std::vector<int> result(rows, -1);
        for (int column = 1; column <= columns; ++column)
            if (rowOfColumn[column] != 0)
                result[rowOfColumn[column] - 1] = column - 1;
        return result;
    }

private:
    double reducedCost(int row, int column) const
    {
        return costs[row - 1][column - 1] - rowPotential[row] - columnPotential[column];
    }

    // Grows a tree of tight edges from the new row until it reaches a free column, then
    // turns the pairs along the path to that column.
    void addRow(int row)
    {
        rowOfColumn[0] = row;
        std::vector<double> slack(columns + 1, unreached);
        std::vector<bool> inTree(columns + 1, false);
        int column = 0;
        do {
            inTree[column] = true;
            column = nearestColumn(column, slack, inTree);
        } while (rowOfColumn[column] != 0);
        turnPath(column);
    }

    // Updates the slack of the columns outside the tree from the row paired with the
    // column just reached, and shifts the potentials by the least slack, whose column
    // it returns.
    int nearestColumn(int reached, std::vector<double> &slack, const std::vector<bool> &inTree)
    {
        const int row = rowOfColumn[reached];
        double least = unreached;
        int nearest = 0;
        for (int column = 1; column <= columns; ++column) {
            if (inTree[column])
                continue;
            const double cost = reducedCost(row, column);
            if (cost < slack[column]) {
                slack[column] = cost;
                previousColumn[column] = reached;
            }
            if (slack[column] < least) {
                least = slack[column];
                nearest = column;
            }
        }
        for (int column = 0; column <= columns; ++column) {
            if (inTree[column]) {
                rowPotential[rowOfColumn[column]] += least;
                columnPotential[column] -= least;
            } else {
                slack[column] -= least;
            }
        }
        return nearest;
    }

    void turnPath(int column)
    {
        while (column != 0) {
            const int previous = previousColumn[column];
            rowOfColumn[column] = rowOfColumn[previous];
            column = previous;
        }
    }

    const Table &costs;
    const int rows;
    const int columns;
    std::vector<double> rowPotential;
    std::vector<double> columnPotential;
    std::vector<int> rowOfColumn;
    std::vector<int> previousColumn;
};

} // namespace

CheapestAssignment::CheapestAssignment(const Table &costs)
{
    columns.assign(costs.size(), -1);
    if (costs.empty() || costs.front().empty())
        return;
    if (costs.size() <= costs.front().size()) {
        columns = HungarianMethod(costs).columnsOfRows();
        return;
    }
    const std::vector<int> rowsOfColumns = HungarianMethod(turnedOver(costs)).columnsOfRows();
    for (std::size_t column = 0; column < rowsOfColumns.size(); ++column)
        columns[rowsOfColumns[column]] = int(column);
}
