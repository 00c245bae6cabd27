// The rule tables: the cycle of advantage, the winning lines and the grid symmetries.
#include "rules/Const.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace {

using rules::Const;
using rules::Point;
using TYPE = rules::Player::TYPE;

// Checks the constant rule tables by counting and by spot checks of known entries. The tests share
// no state and read Const directly, so they can run in any order. In the advantage test a bool
// from Beats is added as 0 or 1: for SLIME the sum over the three types is 1, from MAGE alone.
TEST(ConstTest, EachTypeBeatsExactlyOneOtherAndIsBeatenByOne) {
    const TYPE types[] = {TYPE::SLIME, TYPE::SKELTON, TYPE::MAGE};
    std::set<TYPE> keys;
    for (const auto& entry : Const::THREE_WAY_DEADLOCK) {
        keys.insert(entry.first);
    }
    EXPECT_EQ(keys.size(), 3u);
    for (TYPE a : types) {
        int beats = 0, beatenBy = 0;
        for (TYPE b : types) {
            beats += Const::Beats(a, b);
            beatenBy += Const::Beats(b, a);
        }
        EXPECT_EQ(beats, 1);
        EXPECT_EQ(beatenBy, 1);
        EXPECT_FALSE(Const::Beats(a, a));
    }
    EXPECT_TRUE(Const::Beats(TYPE::SLIME, TYPE::MAGE));
    EXPECT_TRUE(Const::Beats(TYPE::MAGE, TYPE::SKELTON));
    EXPECT_TRUE(Const::Beats(TYPE::SKELTON, TYPE::SLIME));
}

// Eight lines of three cells give 24 marks, which the counts below split as 4 for the centre, 4 x
// 3 for the corners and 4 x 2 for the edges.
TEST(ConstTest, LinesAreDistinctAndCoverCellsAsExpected) {
    std::set<std::set<std::pair<int, int>>> lines;
    std::map<std::pair<int, int>, int> onLines;
    for (const auto& line : Const::THREE_MARKS_MATRIX) {
        std::set<std::pair<int, int>> cells;
        for (Point p : line) {
            cells.insert({p.X, p.Y});
            ++onLines[{p.X, p.Y}];
        }
        EXPECT_EQ(cells.size(), 3u);
        lines.insert(cells);
    }
    EXPECT_EQ(lines.size(), 8u);
    // Must come before the lookups below, because operator[] on a map adds a missing key with a
    // count of 0.
    EXPECT_EQ(onLines.size(), 9u);
    EXPECT_EQ((onLines[{1, 1}]), 4);
    for (auto corner : {std::pair{0, 0}, {2, 0}, {0, 2}, {2, 2}}) {
        EXPECT_EQ(onLines[corner], 3);
    }
    for (auto edge : {std::pair{1, 0}, {0, 1}, {2, 1}, {1, 2}}) {
        EXPECT_EQ(onLines[edge], 2);
    }
}

TEST(ConstTest, SymmetriesPermuteTheCellsAndTheHalfTurnIsAnInvolution) {
    for (const auto& m : Const::SYMMETRY_MATRIX) {
        std::set<std::pair<int, int>> images;
        for (int x = 0; x < 3; ++x) {
            for (int y = 0; y < 3; ++y) {
                images.insert({m[x][y].X, m[x][y].Y});
            }
        }
        EXPECT_EQ(images.size(), 9u);
    }
    const auto& half = Const::SYMMETRY_MATRIX[Const::SYMMETRY_MATRIX_REVERSE_INDEX];
    for (int x = 0; x < 3; ++x) {
        for (int y = 0; y < 3; ++y) {
            const Point once = half[x][y];
            // The image of a cell serves as the next index, so two half turns must lead back to
            // the start.
            EXPECT_EQ(half[once.X][once.Y], (Point{x, y}));
            EXPECT_EQ(Const::SYMMETRY_MATRIX[0][x][y], (Point{x, y}));
        }
    }
    // Pins the index order, symmetry then x then y: symmetry 5 sends the cell (0, y) to (2 - y,
    // 0).
    const auto& row = Const::SYMMETRY_MATRIX[5][0];
    EXPECT_EQ(row[0], (Point{2, 0}));
    EXPECT_EQ(row[1], (Point{1, 0}));
    EXPECT_EQ(row[2], (Point{0, 0}));
}

}  // namespace
