// The board: tile checkerboard and cell placement, the nearest cell, and the drag highlights.
#include <gtest/gtest.h>

#include <string>

#include "BoardFixture.h"
#include "game/GridCtrl.h"
#include "rules/Const.h"
#include "rules/GameState.h"

namespace game::test {
namespace {

using rules::Point;

class GridGroupCtrlTest : public BoardFixture {
  protected:
    // Builds the board before each test body and runs a frame, so cells can be looked up straight
    // away.
    GridGroupCtrlTest() {
        grid->InitGrids(rules::Const::NUM_OF_GRID_COLUMNS, rules::Const::NUM_OF_GRID_ROWS);
        backend.Step();
    }
    // Gives an empty string for a cell without a highlight. The tests compare the start of the
    // name, which tells both the size (Simple or Middle) and the kind: Poison for a move, Cyber
    // for an attack.
    std::string EffectName(Point p) {
        engine::SceneObject* effect = grid->GetGridCtrl(p)->effectObj.Get();
        return effect ? effect->Name() : "";
    }
    engine::SceneObject* Effect(Point p) { return grid->GetGridCtrl(p)->effectObj.Get(); }
};

TEST_F(GridGroupCtrlTest, CellsFormACheckerboardAtTheirWorldPositions) {
    for (int x = 0; x < 3; ++x) {
        for (int y = 0; y < 3; ++y) {
            SCOPED_TRACE(testing::Message() << "cell " << x << "," << y);
            GridCtrl* cell = grid->GetGridCtrl({x, y});
            EXPECT_EQ(cell->Pos(), (Point{x, y}));
            EXPECT_EQ(cell->Object().Parent(), &grid->Object());
            EXPECT_TRUE(cell->Object().ActiveInHierarchy());
            const glm::vec3 at = cell->Object().Position();
            // Cells are one unit apart and centred on the world origin: column 0 is at x = -1,
            // column 1 at 0 and column 2 at 1. Rows follow the same rule along z.
            EXPECT_NEAR(at.x, x - 1.0f, 1e-5f);
            EXPECT_NEAR(at.y, 0.0f, 1e-5f);
            EXPECT_NEAR(at.z, y - 1.0f, 1e-5f);
            // Neighbours along a row or column differ in the parity of x + y: (0,0) and (1,1) give
            // 0 and 2, hence Tile0, while (0,1) gives 1, hence Tile1.
            const bool corner_or_centre = (x + y) % 2 == 0;
            EXPECT_TRUE(cell->Object().Name().starts_with(corner_or_centre ? "Tile0" : "Tile1"));
        }
    }
}

TEST_F(GridGroupCtrlTest, NearestCellWithinAnInclusiveThresholdAndTiesToLowerXThenY) {
    // An empty `expected` means that no cell is near enough and the lookup returns null.
    struct Case {
        const char* name;
        glm::vec3 position;
        float threshold;
        std::optional<Point> expected;
    };
    const float t = rules::Const::PLAYER_GRID_COLLIDE_THRESHOLD;
    // The ties are exact. (-0.5, 0, -0.5) is about 0.707 from the cells (0,0), (0,1), (1,0) and
    // (1,1), so the lowest x and then the lowest y decide. (1, 0, 0.5) is 0.5 from both (2,1) and
    // (2,2), and the lower y wins. The last case is 1.5 from its nearest cell, (1,0).
    const Case cases[] = {
        {"exactly at the threshold above a cell", {1.0f, t, 1.0f}, t, Point{2, 2}},
        {"a hair beyond it", {1.0f, t * 1.0001f, 1.0f}, t, std::nullopt},
        {"height counts: the drag plane over a cell", {0.0f, 0.5f, -1.0f}, t, Point{1, 0}},
        {"between four cells, all equally near", {-0.5f, 0.0f, -0.5f}, 1.0f, Point{0, 0}},
        {"between two cells of one column", {1.0f, 0.0f, 0.5f}, 1.0f, Point{2, 1}},
        {"between two cells of one row", {0.5f, 0.0f, 1.0f}, 1.0f, Point{1, 2}},
        {"far off the board", {0.0f, 0.0f, -2.5f}, t, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GridCtrl* nearest = grid->GetNearestGrid(c.position, c.threshold);
        // Stops here on a mismatch, so that `*c.expected` below is read only when it holds a
        // value.
        ASSERT_EQ(nearest != nullptr, c.expected.has_value());
        if (nearest) {
            EXPECT_EQ(nearest->Pos(), *c.expected);
        }
    }
}

// A unit on the centre with an enemy beside it: every empty cell is a move, the enemy an attack.
class GridSelectionTest : public GridGroupCtrlTest {
  protected:
    GridSelectionTest()
        : state({rules::Player(TEAM::PLAYER, TYPE::SLIME, {1, 1}, rules::Player::STATUS::ACTIVE),
                 rules::Player(TEAM::ENEMY, TYPE::MAGE, {1, 2}, rules::Player::STATUS::ACTIVE),
                 rules::Player(TEAM::ENEMY, TYPE::MAGE, {2, 2}, rules::Player::STATUS::ACTIVE)},
                TEAM::PLAYER),
          dragged(state.Players.front()) {}
    rules::GameState state;
    // Refers to the unit inside `state`, so `state` must be declared first, and its `Players` must
    // not be reallocated while a test uses this.
    const rules::Player& dragged;
};

// The slime at (1,1) may step diagonally, to (0,0) for example, yet the enemy diagonal to it at
// (2,2) is no target. Only the enemy straight beside it, at (1,2), is marked for attack.
TEST_F(GridSelectionTest, WithoutAHoveredCellOnlyCandidatesAreShown) {
    grid->SetSelection(state, dragged, std::nullopt);
    EXPECT_TRUE(EffectName({1, 2}).starts_with("SimpleQuadCyber"));
    EXPECT_TRUE(EffectName({0, 0}).starts_with("SimpleQuadPoison"));
    EXPECT_EQ(EffectName({1, 1}), "") << "its own cell is neither a move nor an attack";
    EXPECT_EQ(EffectName({2, 2}), "") << "an enemy out of reach";
    for (const Point p : {Point{0, 0}, Point{2, 0}, Point{0, 1}, Point{2, 1}, Point{0, 2}}) {
        EXPECT_TRUE(EffectName(p).starts_with("SimpleQuadPoison")) << p.X << "," << p.Y;
        EXPECT_TRUE(Effect(p)->ActiveInHierarchy());
        // The highlight hangs under its cell, so it takes its place from the tile.
        EXPECT_EQ(Effect(p)->Parent(), &grid->GetGridCtrl(p)->Object());
    }
}

TEST_F(GridSelectionTest, HoveringSwitchesOnlyTheCellsWhoseKindChanges) {
    // Counted before any highlight exists, to show later that making instances neither adds to nor
    // takes from the template.
    const size_t templateParts = grid->Object().Find("Effects/SimpleQuadCyber")->ChildCount();
    grid->SetSelection(state, dragged, std::nullopt);
    engine::SceneObject* corner = Effect({0, 0});
    engine::SceneObject* enemy = Effect({1, 2});

    grid->SetSelection(state, dragged, Point{0, 0});
    EXPECT_TRUE(EffectName({0, 0}).starts_with("MiddleQuadPoison"));
    EXPECT_EQ(Effect({1, 2}), enemy) << "an unchanged highlight keeps its instance";

    grid->SetSelection(state, dragged, Point{1, 2});
    EXPECT_TRUE(EffectName({1, 2}).starts_with("MiddleQuadCyber"));
    EXPECT_TRUE(EffectName({0, 0}).starts_with("SimpleQuadPoison")) << "the cell left behind goes back";
    // Going from Simple to Middle and back yields a different instance. Only the addresses are
    // compared; `corner` must not be dereferenced here, as its object may have been destroyed.
    EXPECT_NE(Effect({0, 0}), corner);

    engine::SceneObject* chosen = Effect({1, 2});
    grid->SetSelection(state, dragged, Point{1, 2});
    EXPECT_EQ(Effect({1, 2}), chosen) << "repeating the same call changes nothing";
    backend.Step();
    EXPECT_EQ(grid->Object().Find("Effects/SimpleQuadCyber")->ChildCount(), templateParts)
        << "templates stay untouched";
}

TEST_F(GridSelectionTest, ResetClearsEveryCellAndIsHarmlessOnAPlainBoard) {
    // No highlight has been set yet, so this first reset has nothing to remove and must cope with
    // empty cells.
    grid->ResetSelection();
    grid->SetSelection(state, dragged, Point{0, 1});
    grid->ResetSelection();
    // Runs a frame so that pending removals are finished before the children are counted.
    backend.Step();
    for (int x = 0; x < 3; ++x) {
        for (int y = 0; y < 3; ++y) {
            EXPECT_EQ(Effect({x, y}), nullptr);
            // A highlight is a child of its cell, so one left behind would make the count 4.
            EXPECT_EQ(grid->GetGridCtrl({x, y})->Object().ChildCount(), 3u)
                << "only the tile's own parts are left";
        }
    }
}

}  // namespace
}  // namespace game::test
