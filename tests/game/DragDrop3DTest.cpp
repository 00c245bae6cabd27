// 3D dragging: the plane and depth modes' positions, the handlers' order, and a real drag of a unit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BoardFixture.h"
#include "game/DragDrop3D.h"
#include "game/GridCtrl.h"
#include "game/IUnitDragReceiver.h"
#include "rules/Const.h"

namespace game::test {
namespace {

// Records every 3D drag report it gets, with its own name.
class Recorder : public engine::BehaviourOf<Recorder>,
                 public IBeginDragHandler3D,
                 public IDragHandler3D,
                 public IEndDragHandler3D {
  public:
    // The log is borrowed, not owned: both recorders of a test write to the fixture's one list,
    // which is what makes their relative order visible.
    Recorder(std::string name, std::vector<std::string>* log) : name(std::move(name)), log(log) {}
    void OnBeginDrag3D(engine::PointerEventData&, glm::vec3 p) override { Note("begin", p); }
    void OnDrag3D(engine::PointerEventData&, glm::vec3 p) override { Note("drag", p); }
    void OnEndDrag3D(engine::PointerEventData&, glm::vec3 p) override { Note("end", p); }
    glm::vec3 last{0.0f};

  private:
    // Keeps the latest point and appends the name and the step, so a recorder called "first" logs
    // "first begin".
    void Note(const char* what, glm::vec3 p) {
        last = p;
        log->push_back(name + " " + what);
    }
    std::string name;
    std::vector<std::string>* log;
};

class DragDrop3DTest : public BoardFixture {
  protected:
    // Builds the dragged object while it is inactive, so its position and the drag settings are in
    // place before it is activated and the frame is stepped. One recorder is added before the drag
    // behaviour and one after it, so a test can tell whether handlers on both sides of it are
    // reached.
    DragDrop3D& Make(bool plane, float fixedY, glm::vec3 at) {
        engine::SceneObject& object = engine.CreateObject("Dragged");
        object.SetActive(false);
        object.SetPosition(at);
        object.AddBehaviour<Recorder>("first", &log);
        auto drag = std::make_unique<DragDrop3D>();
        drag->useFixedYAxis = plane;
        drag->FixedY = fixedY;
        auto* behaviour = object.AddBehaviour(std::move(drag));
        object.AddBehaviour<Recorder>("second", &log);
        object.SetActive(true);
        backend.Step();
        return *behaviour;
    }
    // Only the position is filled in; the tests call the handlers directly with this data, without
    // going through the backend's pointer events.
    engine::PointerEventData At(glm::vec2 screen) {
        engine::PointerEventData data;
        data.position = screen;
        return data;
    }
    // Drops the depth that WorldToScreenPoint returns in z; the depth test calls the camera itself
    // because it needs that value.
    glm::vec2 Screen(glm::vec3 world) { return glm::vec2(camera->WorldToScreenPoint(world)); }
    std::vector<std::string> log;
};

TEST_F(DragDrop3DTest, PlaneModeFollowsThePointOfThePlaneUnderThePointer) {
    DragDrop3D& drag = Make(true, 0.5f, {-1.25f, 0.0f, -2.5f});
    EXPECT_EQ(drag.plane.normal, glm::vec3(0, 1, 0));
    // The distance has the opposite sign to the height: points of the plane satisfy dot(normal, p)
    // + distance = 0, and y = 0.5 gives 0.5 - 0.5 = 0.
    EXPECT_EQ(drag.plane.distance, -0.5f);
    const glm::vec3 targets[] = {{0.0f, 0.5f, 0.0f}, {1.0f, 0.5f, 1.0f}, {-1.3f, 0.5f, -0.7f}};
    auto begin = At(Screen({-1.25f, 0.3f, -2.5f}));  // grabbed anywhere on the unit
    drag.OnBeginDrag(begin);
    EXPECT_EQ(drag.Object().Position(), glm::vec3(-1.25f, 0.0f, -2.5f)) << "not moved at drag start";
    for (const glm::vec3 target : targets) {
        auto step = At(Screen(target));
        // No grab offset is kept in this mode: the object lands on the target itself, although it
        // was grabbed 0.3 above its origin.
        drag.OnDrag(step);
        EXPECT_NEAR(glm::distance(drag.Object().Position(), target), 0.0f, 1e-3f);
        EXPECT_NEAR(drag.Object().Position().y, 0.5f, 1e-5f);
    }
    const glm::vec3 before = drag.Object().Position();
    // Released over a point well away from the last target, so a move made by the end handler
    // would show.
    auto end = At(Screen({0.0f, 0.5f, -2.5f}));
    drag.OnEndDrag(end);
    EXPECT_EQ(drag.Object().Position(), before) << "the end of a drag does not move the object";
}

TEST_F(DragDrop3DTest, ARayParallelToThePlaneGivesItsOwnOrigin) {
    // The camera stands at the plane's own height and looks level, so the ray through the screen
    // centre never crosses the plane at a single point.
    LookFrom({0.0f, 0.5f, -5.0f}, {0.0f, 0.5f, 0.0f});
    DragDrop3D& drag = Make(true, 0.5f, glm::vec3{0.0f});
    const glm::vec2 centre{270.0f, 480.0f};
    const engine::Ray ray = camera->ScreenPointToRay(centre);
    EXPECT_EQ(drag.GetPosition3D(centre), ray.origin);
}

TEST_F(DragDrop3DTest, DepthModeKeepsTheGrabOffsetAndTheDepth) {
    DragDrop3D& drag = Make(false, 0.0f, {0.5f, 0.5f, 0.0f});
    const glm::vec3 start = camera->WorldToScreenPoint(drag.Object().Position());
    // The depth is already stored before any drag begins.
    EXPECT_NEAR(drag.defaultZ, start.z, 1e-4f);
    // Without a kept offset the object's centre would jump by (12, -7) pixels on the first drag
    // step.
    const glm::vec2 grab = glm::vec2(start) + glm::vec2{12.0f, -7.0f};  // off the object's centre
    auto begin = At(grab);
    drag.OnBeginDrag(begin);
    // Each move is measured from the grab point, not from the previous step: after the second one
    // the centre is expected at start + (-55, 80).
    const glm::vec2 moves[] = {{30.0f, 0.0f}, {-55.0f, 80.0f}, {0.0f, -140.0f}};
    for (const glm::vec2 move : moves) {
        auto step = At(grab + move);
        drag.OnDrag(step);
        const glm::vec3 now = camera->WorldToScreenPoint(drag.Object().Position());
        EXPECT_NEAR(now.x - start.x, move.x, 1e-2f);
        EXPECT_NEAR(now.y - start.y, move.y, 1e-2f);
        EXPECT_NEAR(now.z, start.z, 1e-3f);
    }
}

TEST_F(DragDrop3DTest, EveryHandlerOnTheObjectHearsEachStepInOrder) {
    DragDrop3D& drag = Make(true, 0.0f, glm::vec3{0.0f});
    // The same data serves all four calls, so the pointer never moves and each report comes from
    // the call alone.
    auto data = At({270.0f, 480.0f});
    drag.OnBeginDrag(data);
    drag.OnDrag(data);
    drag.OnDrag(data);
    drag.OnEndDrag(data);
    // Steps come in call order, and within a step the handlers come in the order they were added.
    const std::vector<std::string> expected{"first begin", "second begin", "first drag", "second drag",
                                            "first drag",  "second drag",  "first end",  "second end"};
    EXPECT_EQ(log, expected);
}

// Stands in for the main scene as the receiver of unit drags; `drop` stays empty until a drag has
// ended, which tells "no drop" from a drop at the origin.
struct Drops : IUnitDragReceiver {
    int begins = 0, drags = 0;
    std::optional<glm::vec3> drop;
    void OnBeginUnitDrag(engine::PointerEventData&, glm::vec3) override { ++begins; }
    void OnUnitDrag(engine::PointerEventData&, glm::vec3) override { ++drags; }
    void OnEndUnitDrag(engine::PointerEventData&, glm::vec3 p) override { drop = p; }
};

TEST_F(DragDrop3DTest, APlayersUnitDraggedOntoACellIsDroppedWithinReachOfIt) {
    MakeViews({rules::Player(TEAM::PLAYER, TYPE::MAGE), rules::Player(TEAM::ENEMY, TYPE::MAGE)});
    Drops drops;
    roster->mainSceneCtrl = &drops;
    grid->InitGrids(3, 3);
    backend.Step();
    const glm::vec2 unit = Screen(View(0).Object().Position() + glm::vec3{0.0f, 0.2f, 0.0f});
    const glm::vec3 cell = grid->GetGridCtrl({0, 1})->Object().Position();
    // Aims at the point above the cell at the drag plane's height, because the drop is where the
    // pointer's ray meets that plane. Aiming at the cell itself would generally meet the plane
    // somewhere else.
    backend.Drag(unit, Screen(cell + glm::vec3{0.0f, scene::DRAG_PLANE_HEIGHT, 0.0f}), 6);
    EXPECT_EQ(drops.begins, 1);
    EXPECT_GE(drops.drags, 1);
    // Must stop the test on failure, since the lines below dereference the drop.
    ASSERT_TRUE(drops.drop);
    EXPECT_EQ(grid->GetNearestGrid(*drops.drop, rules::Const::PLAYER_GRID_COLLIDE_THRESHOLD),
              grid->GetGridCtrl({0, 1}));
    // The drop is judged on the plane, while the unit is held above it, over the placed units' heads.
    EXPECT_NEAR(drops.drop->y, scene::DRAG_PLANE_HEIGHT, 1e-4f);
    EXPECT_NEAR(View(0).Object().Position().y, scene::DRAG_PLANE_HEIGHT + scene::DRAG_LIFT, 1e-4f);

    // The opponent's units carry no drag behaviour at all.
    EXPECT_EQ(View(1).Object().GetBehaviour<DragDrop3D>(), nullptr);
    // Reset in place, so the roster's pointer to it still holds and the counts start from zero for
    // the second drag.
    drops = Drops{};
    backend.Drag(Screen(View(1).Object().Position() + glm::vec3{0.0f, 0.2f, 0.0f}), Screen(cell), 6);
    EXPECT_EQ(drops.begins, 0);
    EXPECT_FALSE(drops.drop);
}

// A unit still gliding from its last placement is under the pointer from the first drag step on.
TEST_F(DragDrop3DTest, AUnitGrabbedWhileItGlidesFollowsThePointerAtOnce) {
    MakeViews({rules::Player(TEAM::PLAYER, TYPE::MAGE)});
    Drops drops;
    roster->mainSceneCtrl = &drops;
    PlayerCtrl& view = View(0);
    const auto* drag = view.Object().GetBehaviour<DragDrop3D>();
    view.SetPosition(view.Object().Position() + glm::vec3{2.0f, 0.0f, 1.0f}, 0.5f);
    backend.StepFrames(3);  // under way
    // Taken after the three frames, from where the unit is now rather than from the glide's goal,
    // so the press lands on it.
    glm::vec2 pointer = Screen(view.Object().Position() + glm::vec3{0.0f, 0.2f, 0.0f});
    backend.PointerDown(pointer);
    backend.Step();
    int checked = 0;
    for (int frame = 0; frame < 12; ++frame) {
        pointer += glm::vec2(-9.0f, 5.0f);
        backend.PointerMove(pointer);
        // Remembered before the frame so that only frames which reported a drag are compared; the
        // unit need not follow the pointer before its drag has begun.
        const int drags = drops.drags;
        backend.Step();
        if (drops.drags > drags) {
            // The expected place is the plane's point under the pointer, raised by the lift. A
            // glide still writing the position would pull the unit away from it.
            EXPECT_LT(glm::distance(view.Object().Position(),
                                    drag->GetPosition3D(pointer) + glm::vec3(0.0f, drag->lift, 0.0f)),
                      1e-3f)
                << "frame " << frame;
            ++checked;
        }
    }
    backend.PointerUp(pointer);
    backend.Step();
    EXPECT_EQ(drops.begins, 1);
    // Keeps the test from passing with few or no comparisons: at least 6 of the 12 frames must
    // have been checked.
    EXPECT_GT(checked, 5);
}

}  // namespace
}  // namespace game::test
