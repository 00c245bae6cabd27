// Camera: projection conventions, screen/world round trips and rays, main camera, safe area.
#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>

#include "engine/Camera.h"
#include "engine/Engine.h"
#include "engine/headless/HeadlessBackend.h"

namespace engine {
namespace {

// Checks how the camera maps world points to pixels and back on a 540 x 960 headless screen, how
// it casts rays, and when the engine reports it as main. The fixture puts one camera at the
// origin, and tests that need a tilted view move it before projecting. The last two tests use no
// camera: they cover screen size, safe area and the queue of capture requests.
void ExpectNear(glm::vec3 a, glm::vec3 b, float eps = 1e-3f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

struct CameraTest : ::testing::Test {
    Engine engine;
    HeadlessBackend backend{engine};
    SceneObject& cameraObject = engine.CreateObject("Main Camera");
    Camera* camera = cameraObject.AddBehaviour<Camera>();

    // Above and behind the board, looking at the origin.
    void LookAtOriginFrom(glm::vec3 position) {
        cameraObject.SetPosition(position);
        // Needs a position that is neither zero nor straight above or below the origin, where the
        // view direction would be parallel to the up vector.
        cameraObject.SetRotation(glm::quatLookAtLH(glm::normalize(-position), glm::vec3(0, 1, 0)));
    }
};

TEST_F(CameraTest, ForwardIsPlusZAndPlusXIsScreenRight) {
    glm::vec3 centre = camera->WorldToScreenPoint({0, 0, 5});
    ExpectNear(centre, {270, 480, 5});
    EXPECT_GT(camera->WorldToScreenPoint({1, 0, 5}).x, 270.0f);
    EXPECT_GT(camera->WorldToScreenPoint({0, 1, 5}).y, 480.0f);
    EXPECT_LT(camera->WorldToScreenPoint({0, 0, -5}).z, 0.0f) << "points behind have negative depth";
}

TEST_F(CameraTest, ScreenAndWorldRoundTrip) {
    LookAtOriginFrom({0, 10, -10});
    for (glm::vec3 world : {glm::vec3(0, 0, 0), glm::vec3(-1.25f, 0, -2.5f), glm::vec3(1, 0.5f, 1)}) {
        glm::vec3 screen = camera->WorldToScreenPoint(world);
        // The depth in z goes back in with the pixel; without it a pixel stands for a whole line
        // of world points.
        ExpectNear(camera->ScreenToWorldPoint(screen), world);
    }
    // The origin lies on the view axis, so it lands mid-screen at depth sqrt(200), about 14.14.
    ExpectNear(camera->WorldToScreenPoint({0, 0, 0}), {270, 480, glm::length(glm::vec3(0, 10, -10))});
}

TEST_F(CameraTest, RayStartsOnTheNearPlaneWithUnitDirection) {
    LookAtOriginFrom({0, 10, -10});
    glm::vec2 pixel(100, 700);
    Ray ray = camera->ScreenPointToRay(pixel);
    EXPECT_NEAR(glm::length(ray.direction), 1.0f, 1e-5f);
    EXPECT_NEAR(camera->WorldToScreenPoint(ray.origin).z, camera->nearClipPlane, 1e-4f);
    glm::vec3 further = camera->WorldToScreenPoint(ray.GetPoint(7.0f));
    EXPECT_NEAR(further.x, pixel.x, 1e-2f);
    EXPECT_NEAR(further.y, pixel.y, 1e-2f);
}

TEST_F(CameraTest, MainCameraIsTheFirstActiveMainOne) {
    EXPECT_EQ(engine.MainCamera(), camera);
    camera->isMain = false;
    EXPECT_EQ(engine.MainCamera(), nullptr);
    camera->isMain = true;
    cameraObject.SetActive(false);
    EXPECT_EQ(engine.MainCamera(), nullptr);
}

TEST(ScreenTest, HeadlessScreenAndSimulatedNotch) {
    Engine engine;
    HeadlessBackend::Settings settings;
    settings.safeTop = 80.0f;
    HeadlessBackend backend(engine, settings);
    EXPECT_EQ(engine.GetScreen().Width(), 540);
    EXPECT_EQ(engine.GetScreen().Height(), 960);
    // Screen y counts up from the bottom, so a notch at the top leaves y at 0 and cuts the height:
    // 960 - 80 = 880.
    EXPECT_EQ(engine.GetScreen().SafeArea(), (Rect{0, 0, 540, 880}));
    EXPECT_EQ(backend.ScreenSize(), glm::ivec2(540, 960));
}

TEST(ScreenTest, CaptureRequestsAreHandedToTheBackendAfterDrawing) {
    Engine engine;
    HeadlessBackend backend(engine);
    engine.RequestCapture("shot_0.png");
    engine.RequestCapture("shot_1.png");
    backend.Step();
    backend.Step();
    EXPECT_EQ(backend.Captures(), (std::vector<std::string>{"shot_0.png", "shot_1.png"}));
    EXPECT_TRUE(engine.PendingCaptures().empty());
    EXPECT_EQ(backend.FramesDrawn(), 2);
}

}  // namespace
}  // namespace engine
