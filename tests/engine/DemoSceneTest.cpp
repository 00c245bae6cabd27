// A small scene end to end: a board, a draggable piece that follows the pointer on a plane and snaps
// to the nearest cell with a tween when dropped, and a button that resets it.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include <glm/gtc/quaternion.hpp>

#include "engine/Button.h"
#include "engine/Camera.h"
#include "engine/Canvas.h"
#include "engine/Collider.h"
#include "engine/Engine.h"
#include "engine/Image.h"
#include "engine/RectTransform.h"
#include "engine/Tween.h"
#include "engine/headless/HeadlessBackend.h"

namespace engine {
namespace {

// Follows the pointer on the plane y = height; on release glides to the nearest cell in 0.5 s.
class PlaneDrag : public BehaviourOf<PlaneDrag>,
                  public IBeginDragHandler,
                  public IDragHandler,
                  public IEndDragHandler {
  public:
    float height = 0.5f;
    std::vector<glm::vec3> cells;
    int drops = 0;

    void OnBeginDrag(PointerEventData&) override {}
    void OnDrag(PointerEventData& e) override { Object().SetPosition(OnPlane(e.position)); }
    void OnEndDrag(PointerEventData& e) override {
        glm::vec3 p = OnPlane(e.position);
        glm::vec3 best = cells.front();
        for (glm::vec3 c : cells)
            if (glm::distance(c, p) < glm::distance(best, p))
                best = c;
        DoMove(Object(), best + glm::vec3(0, height, 0), 0.5f).OnComplete([this] { ++drops; });
    }

  private:
    glm::vec3 OnPlane(glm::vec2 screen) const {
        Ray ray = GetEngine().MainCamera()->ScreenPointToRay(screen);
        float t = (height - ray.origin.y) / ray.direction.y;
        return ray.GetPoint(t);
    }
};

TEST(DemoSceneTest, DraggedPieceEndsOnTheCellItWasDroppedNear) {
    Engine engine;
    HeadlessBackend backend(engine);

    // Build under an inactive root, wire the fields, then activate: Awake sees the wiring.
    SceneObject& scene = engine.CreateObject("Scene");
    scene.SetActive(false);
    SceneObject& cam = scene.CreateChild("Main Camera");
    cam.SetPosition({0, 10, -10});
    cam.SetRotation(glm::quatLookAtLH(glm::normalize(glm::vec3(0, -10, 10)), glm::vec3(0, 1, 0)));
    Camera* camera = cam.AddBehaviour<Camera>();

    SceneObject& board = scene.CreateChild("Board");
    std::vector<glm::vec3> cells;
    for (int x = 0; x < 3; ++x)
        for (int z = 0; z < 3; ++z) {
            SceneObject& cell = board.CreateChild("Cell");
            cell.SetPosition({x - 1.0f, 0.0f, z - 1.0f});
            cells.push_back(cell.Position());
        }

    SceneObject& piece = scene.CreateChild("Piece");
    piece.SetPosition({-1.0f, 0.5f, -1.0f});
    piece.AddBehaviour<SphereCollider>()->radius = 0.4f;
    auto* drag = piece.AddBehaviour<PlaneDrag>();
    drag->cells = cells;

    SceneObject& canvas = scene.CreateChild("Canvas");
    canvas.AddBehaviour<Canvas>();
    SceneObject& reset = canvas.CreateChild("Reset");
    auto* resetRect = reset.AddBehaviour<RectTransform>();
    resetRect->anchorMin = resetRect->anchorMax = glm::vec2(0.5f, 0.0f);
    resetRect->anchoredPosition = {0, 60};
    resetRect->sizeDelta = {200, 80};
    reset.AddBehaviour<Image>();
    reset.AddBehaviour<Button>()->onClick.AddPersistentListener([&piece] {
        piece.SetPosition({-1.0f, 0.5f, -1.0f});
    });
    scene.SetActive(true);
    backend.Step();

    // Drag from the piece to a point a little off the far-right cell (1, 0, 1).
    glm::vec2 from(camera->WorldToScreenPoint(piece.Position()));
    glm::vec2 to(camera->WorldToScreenPoint({1.2f, 0.5f, 0.9f}));
    backend.PointerDown(from);
    backend.Step();
    for (int i = 1; i <= 8; ++i) {
        backend.PointerMove(from + (to - from) * (static_cast<float>(i) / 8.0f));
        backend.Step();
    }
    glm::vec3 released = piece.Position();
    backend.PointerUp(to);
    backend.Step();
    EXPECT_NEAR(released.x, 1.2f, 1e-3f) << "during the drag the piece follows the pointer on its plane";
    EXPECT_NEAR(released.z, 0.9f, 1e-3f);

    backend.StepSeconds(0.6);
    EXPECT_EQ(drag->drops, 1);
    glm::vec3 end = piece.Position();
    EXPECT_NEAR(end.x, 1.0f, 1e-5f);
    EXPECT_NEAR(end.y, 0.5f, 1e-5f);
    EXPECT_NEAR(end.z, 1.0f, 1e-5f);

    // The button is in front of the board: a click on it resets the piece.
    backend.Click({270, 60});
    EXPECT_EQ(piece.Position(), glm::vec3(-1.0f, 0.5f, -1.0f));
}

}  // namespace
}  // namespace engine
