// BuildDrawList: what a frame draws, seen without a window — meshes and particles through the main
// camera, the overlay in pixels from the top left, and canvases placed in the scene at the size they
// are seen at, farthest first.
#include "engine/DrawList.h"

#include <memory>

#include <gtest/gtest.h>

#include "engine/Camera.h"
#include "engine/Canvas.h"
#include "engine/Engine.h"
#include "engine/Image.h"
#include "engine/MeshRenderer.h"
#include "engine/OpacityGroup.h"
#include "engine/ParticleSystem.h"
#include "engine/RectTransform.h"
#include "engine/Text.h"
#include "engine/headless/HeadlessBackend.h"

namespace engine {
namespace {

constexpr glm::ivec2 SCREEN{540, 960};

struct DrawListTest : ::testing::Test {
    Engine engine;
    HeadlessBackend backend{engine};
    Camera* camera = nullptr;
    DrawList list;

    DrawListTest() {
        SceneObject& eye = engine.CreateObject("Main Camera");
        eye.SetPosition({0.0f, 0.0f, -10.0f});  // looking along +Z at the origin
        camera = eye.AddBehaviour<Camera>();
    }

    SceneObject& Element(SceneObject& parent, const char* name, glm::vec2 at, glm::vec2 size) {
        SceneObject& o = parent.CreateChild(name);
        auto* r = o.AddBehaviour<RectTransform>();
        r->anchorMin = r->anchorMax = glm::vec2(0.0f);
        r->pivot = glm::vec2(0.0f);
        r->anchoredPosition = at;
        r->sizeDelta = size;
        return o;
    }

    // A world-space canvas of 100 x 20 units at `position`, turned like the camera.
    Canvas& WorldCanvas(const char* name, glm::vec3 position) {
        SceneObject& o = engine.CreateObject(name);
        o.SetPosition(position);
        auto* canvas = o.AddBehaviour<Canvas>();
        canvas->renderMode = Canvas::RenderMode::WorldSpace;
        canvas->worldSize = {100.0f, 20.0f};
        canvas->worldUnitsPerUnit = 0.01f;
        o.AddBehaviour<RectTransform>()->Stretch();
        o.AddBehaviour<Image>()->color = {0.1f, 0.1f, 0.1f, 1.0f};
        Element(o, "Fill", {0.0f, 0.0f}, {50.0f, 20.0f}).AddBehaviour<Image>();
        return *canvas;
    }

    void Build() { BuildDrawList(engine, SCREEN, list); }
};

TEST_F(DrawListTest, MeshesAndParticlesOfActiveObjectsThroughTheMainCamera) {
    auto box = std::make_shared<Mesh>(Mesh::Box(glm::vec3(1.0f)));
    SceneObject& shown = engine.CreateObject("Shown");
    shown.SetPosition({1.0f, 2.0f, 3.0f});
    shown.AddBehaviour<MeshRenderer>(box)->material.color = {1.0f, 0.0f, 0.0f, 0.5f};
    SceneObject& hidden = engine.CreateObject("Hidden");
    hidden.AddBehaviour<MeshRenderer>(box);
    hidden.SetActive(false);
    auto* sparks = engine.CreateObject("Sparks").AddBehaviour<ParticleSystem>();
    sparks->emissionRate = 0.0f;
    sparks->burstCount = 4;
    backend.Step();
    camera->backgroundColor = {0.5f, 0.5f, 0.5f, 1.0f};
    Build();

    ASSERT_EQ(list.meshes.size(), 1u);
    EXPECT_EQ(list.meshes[0].mesh, box.get());
    EXPECT_EQ(glm::vec3(list.meshes[0].model[3]), glm::vec3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(list.meshes[0].color.a, 0.5f);
    EXPECT_EQ(list.particles.size(), 4u);
    EXPECT_EQ(list.view, camera->ViewMatrix());
    EXPECT_EQ(list.clearColor, camera->backgroundColor);
    EXPECT_TRUE(list.leftHanded);

    camera->Object().SetActive(false);  // no camera: only the overlay
    Build();
    EXPECT_TRUE(list.meshes.empty());
    EXPECT_TRUE(list.particles.empty());
}

TEST_F(DrawListTest, TheOverlayInPaintingOrderInPixelsFromTheTopLeft) {
    SceneObject& root = engine.CreateObject("Canvas");
    auto* canvas = root.AddBehaviour<Canvas>();
    canvas->referenceResolution = glm::vec2(1080.0f, 1920.0f);  // half size on this screen
    SceneObject& panel = Element(root, "Panel", {100.0f, 200.0f}, {400.0f, 300.0f});
    auto* image = panel.AddBehaviour<Image>();
    image->texture = "panel.png";
    image->cornerRadius = 20.0f;
    auto* label = Element(panel, "Label", {0.0f, 0.0f}, {400.0f, 100.0f}).AddBehaviour<Text>();
    label->text = "Hello";
    label->fontSize = 40.0f;
    Element(panel, "Empty", {0.0f, 0.0f}, {10.0f, 10.0f}).AddBehaviour<Text>();  // no text: nothing
    SceneObject& faded = Element(root, "Faded", {0.0f, 0.0f}, {10.0f, 10.0f});
    faded.AddBehaviour<OpacityGroup>()->alpha = 0.0f;
    faded.AddBehaviour<Image>();
    Build();

    ASSERT_EQ(list.overlay.size(), 2u);
    const OverlayItem& back = list.overlay[0];
    EXPECT_EQ(back.kind, OverlayItem::Kind::Image);
    EXPECT_EQ(back.image, "panel.png");
    EXPECT_FLOAT_EQ(back.cornerRadius, 10.0f);
    // 100, 200 up from the bottom left in canvas units, 400 x 300: 50, 960 - 250 in pixels.
    EXPECT_FLOAT_EQ(back.rect.x, 50.0f);
    EXPECT_FLOAT_EQ(back.rect.y, 960.0f - 250.0f);
    EXPECT_FLOAT_EQ(back.rect.width, 200.0f);
    EXPECT_FLOAT_EQ(back.rect.height, 150.0f);
    const OverlayItem& text = list.overlay[1];
    EXPECT_EQ(text.kind, OverlayItem::Kind::Text);
    EXPECT_EQ(text.text, "Hello");
    EXPECT_EQ(text.fontSize, 20);
    EXPECT_FALSE(text.caret);
    EXPECT_TRUE(list.worldCanvases.empty());

    // An empty text with a caret (a focused, empty field) is drawn: its caret shows.
    panel.FindChild("Empty")->GetBehaviour<Text>()->caret = true;
    Build();
    ASSERT_EQ(list.overlay.size(), 3u);
    EXPECT_TRUE(list.overlay[2].caret);
    EXPECT_EQ(list.overlay[2].text, "");
}

// Texts that may be shown next (an inactive panel, a panel faded out) are listed, laid out as they
// would be drawn, so a backend can render them ahead; shown texts and other graphics are not.
TEST_F(DrawListTest, HiddenTextsAreListedAsTheyWouldBeDrawn) {
    SceneObject& root = engine.CreateObject("Canvas");
    root.AddBehaviour<Canvas>()->referenceResolution = glm::vec2(1080.0f, 1920.0f);
    const auto label = [&](SceneObject& parent, const char* text) {
        SceneObject& o = Element(parent, text, {0.0f, 0.0f}, {400.0f, 100.0f});
        auto* t = o.AddBehaviour<Text>();
        t->text = text;
        t->fontSize = 40.0f;
        return &o;
    };
    label(root, "Shown");
    SceneObject& result = Element(root, "Result", {100.0f, 200.0f}, {400.0f, 300.0f});
    result.AddBehaviour<Image>();
    label(result, "Next game");
    result.SetActive(false);
    SceneObject& fading = Element(root, "Fading", {0.0f, 0.0f}, {400.0f, 300.0f});
    fading.AddBehaviour<OpacityGroup>()->alpha = 0.0f;
    label(fading, "Title")->SetActive(false);  // inactive below a transparent group: listed once
    Build();

    ASSERT_EQ(list.overlay.size(), 1u);
    EXPECT_EQ(list.overlay[0].text, "Shown");
    ASSERT_EQ(list.hiddenTexts.size(), 2u);
    EXPECT_EQ(list.hiddenTexts[0].text, "Next game");
    EXPECT_EQ(list.hiddenTexts[0].fontSize, 20);
    EXPECT_FLOAT_EQ(list.hiddenTexts[0].rect.x, 50.0f);
    EXPECT_FLOAT_EQ(list.hiddenTexts[0].rect.width, 200.0f);
    EXPECT_EQ(list.hiddenTexts[1].text, "Title");
}

TEST_F(DrawListTest, CanvasesInTheSceneAreSeenAtTheirSizeFarthestFirstAndNotBehindTheCamera) {
    WorldCanvas("Near", {0.0f, 0.0f, 0.0f});
    WorldCanvas("Far", {1.0f, 0.0f, 10.0f});
    WorldCanvas("Behind", {0.0f, 0.0f, -20.0f});
    Build();

    EXPECT_TRUE(list.overlay.empty()) << "a canvas in the scene is not part of the overlay";
    ASSERT_EQ(list.worldCanvases.size(), 2u);
    const WorldCanvasDraw& far = list.worldCanvases[0];
    const WorldCanvasDraw& near = list.worldCanvases[1];
    EXPECT_FLOAT_EQ(far.depth, 20.0f);
    EXPECT_FLOAT_EQ(near.depth, 10.0f);
    for (const WorldCanvasDraw* draw : {&far, &near}) {
        ASSERT_EQ(draw->items.size(), 2u);
        const PixelRect& frame = draw->items[0].rect;
        const PixelRect& fill = draw->items[1].rect;
        // The frame's corners land on the canvas's corners: 1 x 0.2 world units around its object,
        // the top-left one at -0.5, +0.1 from it.
        const glm::vec3 topLeft = draw->toWorld * glm::vec4(frame.x, frame.y, 0.0f, 1.0f);
        const glm::vec3 bottomRight =
            draw->toWorld * glm::vec4(frame.x + frame.width, frame.y + frame.height, 0.0f, 1.0f);
        const glm::vec3 centre = draw == &far ? glm::vec3(1.0f, 0.0f, 10.0f) : glm::vec3(0.0f);
        EXPECT_NEAR(glm::distance(topLeft, centre + glm::vec3(-0.5f, 0.1f, 0.0f)), 0.0f, 1e-4f);
        EXPECT_NEAR(glm::distance(bottomRight, centre + glm::vec3(0.5f, -0.1f, 0.0f)), 0.0f, 1e-4f);
        // In pixels as wide as the canvas appears on the screen; the fill is its left half.
        const float seen = camera->WorldToScreenPoint(centre + glm::vec3(0.5f, 0.0f, 0.0f)).x -
                           camera->WorldToScreenPoint(centre - glm::vec3(0.5f, 0.0f, 0.0f)).x;
        EXPECT_NEAR(frame.width, seen, 0.01f);
        EXPECT_NEAR(fill.width, seen / 2.0f, 0.01f);
        EXPECT_FLOAT_EQ(fill.x, frame.x);
    }
    EXPECT_NEAR(near.items[0].rect.width, 2.0f * far.items[0].rect.width, 0.01f);
}

}  // namespace
}  // namespace engine
