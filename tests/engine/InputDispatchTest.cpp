// Input dispatch: 3D hits through the camera ray, interface first, drags, clicks, disabled dispatcher.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <glm/gtc/quaternion.hpp>

#include "engine/Camera.h"
#include "engine/Canvas.h"
#include "engine/Collider.h"
#include "engine/Engine.h"
#include "engine/Image.h"
#include "engine/OpacityGroup.h"
#include "engine/RectTransform.h"
#include "engine/headless/HeadlessBackend.h"

namespace engine {
namespace {

// Injects pointer and key input through the headless backend and checks which events reach a
// handler in the 3D scene. The fixture aims a camera at a unit whose recorder appends every event
// it gets to a shared log, and the tests compare that log with the expected sequence. Input takes
// effect when the backend steps a frame, so the order of injected events and Step calls is part of
// each case. Further tests cover interface elements in front of the unit, a disabled dispatcher or
// handler, and key presses.
struct Received {
    std::string kind;
    glm::vec2 position;
    SceneObject* dragged;
};

class PointerRecorder : public BehaviourOf<PointerRecorder>,
                        public IPointerClickHandler,
                        public IBeginDragHandler,
                        public IDragHandler,
                        public IEndDragHandler {
  public:
    // Not owned, and null until SetUp points it at the fixture's log; the handlers use it
    // unchecked, so no event may arrive earlier.
    std::vector<Received>* log = nullptr;
    void OnPointerClick(PointerEventData& e) override {
        log->push_back({"click", e.position, e.pointerDrag});
    }
    void OnBeginDrag(PointerEventData& e) override { log->push_back({"begin", e.position, e.pointerDrag}); }
    void OnDrag(PointerEventData& e) override { log->push_back({"drag", e.position, e.pointerDrag}); }
    void OnEndDrag(PointerEventData& e) override { log->push_back({"end", e.position, e.pointerDrag}); }
};

std::vector<std::string> Kinds(const std::vector<Received>& log) {
    std::vector<std::string> out;
    for (const auto& r : log)
        out.push_back(r.kind);
    return out;
}

struct InputDispatchTest : ::testing::Test {
    Engine engine;
    HeadlessBackend backend{engine};
    std::vector<Received> log;
    SceneObject& unit = engine.CreateObject("unit");
    PointerRecorder* recorder = unit.AddBehaviour<PointerRecorder>();
    Camera* camera = nullptr;
    glm::vec2 unitOnScreen{0.0f};

    void SetUp() override {
        SceneObject& cam = engine.CreateObject("Main Camera");
        cam.SetPosition({0, 10, -10});
        cam.SetRotation(glm::quatLookAtLH(glm::normalize(glm::vec3(0, -10, 10)), glm::vec3(0, 1, 0)));
        camera = cam.AddBehaviour<Camera>();
        recorder->log = &log;
        // The collider sits on a child part: the handler on the parent still receives the events.
        unit.CreateChild("Body").AddBehaviour<BoxCollider>()->size = glm::vec3(0.6f);
        // Taken once, after the camera has been placed. A test that moved the camera or the unit
        // would have to project again.
        unitOnScreen = glm::vec2(camera->WorldToScreenPoint(unit.Position()));
    }

    // Covers the screen with an image that has no handler of its own. Returns the canvas, not the
    // panel, so that a test can add a group above the panel.
    SceneObject& AddCanvasCover() {
        SceneObject& canvas = engine.CreateObject("Canvas");
        canvas.AddBehaviour<Canvas>();
        canvas.AddBehaviour<RectTransform>();
        SceneObject& panel = canvas.CreateChild("Panel");
        panel.AddBehaviour<RectTransform>()->Stretch();
        panel.AddBehaviour<Image>();
        return canvas;
    }
};

TEST_F(InputDispatchTest, DragThroughTheCameraRayReachesTheHandlers) {
    glm::vec2 to = unitOnScreen + glm::vec2(120, 40);
    backend.Drag(unitOnScreen, to, 4);
    // Four steps of (30, 10) each: the first passes the threshold and gives both begin and drag,
    // the other three give a drag each. No click follows, because the press became a drag.
    ASSERT_EQ(Kinds(log), (std::vector<std::string>{"begin", "drag", "drag", "drag", "drag", "end"}));
    EXPECT_EQ(log.front().position, unitOnScreen + glm::vec2(30, 10))
        << "begins on the first move past the threshold";
    EXPECT_EQ(log.back().position, to);
    // The dragged object is the one with the handler, not the child whose collider was hit.
    for (const auto& r : log)
        EXPECT_EQ(r.dragged, &unit);
}

TEST_F(InputDispatchTest, SmallMovementIsAClickAndMissesHitNothing) {
    backend.PointerDown(unitOnScreen);
    // About 4.2 pixels from the press, which has to stay below the drag threshold.
    backend.PointerMove(unitOnScreen + glm::vec2(3, 3));
    backend.PointerUp(unitOnScreen + glm::vec2(3, 3));
    backend.Step();
    EXPECT_EQ(Kinds(log), (std::vector<std::string>{"click"}));
    log.clear();
    backend.Click({5, 5});  // a corner of the screen: nothing there
    backend.Drag({5, 5}, {200, 200});
    EXPECT_TRUE(log.empty());
}

TEST_F(InputDispatchTest, InterfaceElementsAreHitBeforeTheScene) {
    SceneObject& canvas = AddCanvasCover();
    backend.Click(unitOnScreen);
    EXPECT_TRUE(log.empty()) << "the panel covers the unit";
    // The group sits on the canvas but governs the panel below it, so the click now passes through
    // to the unit.
    canvas.AddBehaviour<OpacityGroup>()->blocksRaycasts = false;
    backend.Click(unitOnScreen);
    EXPECT_EQ(Kinds(log), (std::vector<std::string>{"click"}));
}

TEST_F(InputDispatchTest, DisabledDispatcherDeliversNothingButRawInputStillCounts) {
    engine.GetEventSystem().SetEnabled(false);
    backend.PointerDown(unitOnScreen);
    backend.Step();
    EXPECT_TRUE(engine.GetInput().PrimaryPointerWentDown());
    backend.Step();
    EXPECT_FALSE(engine.GetInput().PrimaryPointerWentDown()) << "only in the frame it happened";
    backend.PointerUp(unitOnScreen);
    backend.Step();
    backend.Drag(unitOnScreen, unitOnScreen + glm::vec2(100, 0));
    EXPECT_TRUE(log.empty());

    // Nothing is replayed from the disabled period: the log holds just the new click.
    engine.GetEventSystem().SetEnabled(true);
    backend.Click(unitOnScreen);
    EXPECT_EQ(Kinds(log), (std::vector<std::string>{"click"}));
}

TEST_F(InputDispatchTest, DisablingDuringADragDropsIt) {
    backend.PointerDown(unitOnScreen);
    backend.PointerMove(unitOnScreen + glm::vec2(50, 0));
    backend.Step();
    // No Step runs between the two calls, yet the drag is not resumed. The later move and release
    // add no drag, end or click, so a handler cannot count on an end for every begin.
    engine.GetEventSystem().SetEnabled(false);
    engine.GetEventSystem().SetEnabled(true);
    backend.PointerMove(unitOnScreen + glm::vec2(80, 0));
    backend.PointerUp(unitOnScreen + glm::vec2(80, 0));
    backend.Step();
    EXPECT_EQ(Kinds(log), (std::vector<std::string>{"begin", "drag"}));
}

TEST_F(InputDispatchTest, DisabledHandlerReceivesNothing) {
    recorder->SetEnabled(false);
    backend.Drag(unitOnScreen, unitOnScreen + glm::vec2(100, 0));
    backend.Click(unitOnScreen);
    EXPECT_TRUE(log.empty());
}

TEST_F(InputDispatchTest, KeyWentDownOnlyInItsFrame) {
    backend.PressKey(Key::Space);
    backend.Step();
    EXPECT_TRUE(engine.GetInput().KeyWentDown(Key::Space));
    EXPECT_FALSE(engine.GetInput().KeyWentDown(Key::Return));
    // The test injects no key release, so this shows that the flag marks the moment of pressing.
    backend.Step();
    EXPECT_FALSE(engine.GetInput().KeyWentDown(Key::Space));
}

}  // namespace
}  // namespace engine
