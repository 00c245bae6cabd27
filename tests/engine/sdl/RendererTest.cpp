// Drawing tests on a real GL context (Mesa's software renderer through SDL's offscreen driver):
// pixels at known points of a fixed scene, the capture round trip, the ES dialect, the text cache.
#include "engine/sdl/Renderer.h"

#include <filesystem>

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>
#include <gtest/gtest.h>

#include "TestScene.h"
#include "engine/sdl/Capture.h"
#include "engine/sdl/Window.h"

namespace {

using namespace engine;
using namespace engine::sdl;

void ExpectColor(glm::u8vec4 actual, glm::vec3 expected, const char* what, int tolerance = 3) {
    for (int c = 0; c < 3; ++c) {
        EXPECT_NEAR(int(actual[c]), int(std::lround(expected[c] * 255.0f)), tolerance)
            << what << " channel " << c;
    }
}

// The bounding box {min x, min y, max x, max y} of the pixels whose red channel is above `threshold`
// in a frame of `item` alone on black ({10000, 10000, -1, -1} when there is none).
glm::ivec4 InkOf(Window& window, Renderer& renderer, const OverlayItem& item, int threshold = 100) {
    DrawList list;
    list.clearColor = {0, 0, 0, 1};
    list.overlay.push_back(item);
    renderer.Draw(list, window.DrawableSize());
    const Pixels p = ReadFramebuffer(window.DrawableSize());
    glm::ivec4 b(10000, 10000, -1, -1);
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) {
            if (p.At(x, y).r > threshold) {
                b = {std::min(b.x, x), std::min(b.y, y), std::max(b.z, x), std::max(b.w, y)};
            }
        }
    }
    return b;
}

class RendererTest : public ::testing::Test {
  protected:
    static WindowOptions Options(bool es = false) {
        WindowOptions o;
        o.hidden = true;
        o.samples = 0;  // single-sampled: every pixel checked has exactly one colour
        o.es = es;
        return o;
    }
    Pixels DrawScene(Window& window, Renderer& renderer) {
        renderer.Draw(scene.list, window.DrawableSize());
        return ReadFramebuffer(window.DrawableSize());
    }
    testscene::Scene scene;
};

TEST_F(RendererTest, PixelsAtKnownPoints) {
    Window window(Options());
    ASSERT_EQ(window.DrawableSize(), testscene::SIZE);
    Renderer renderer;
    const Pixels p = DrawScene(window, renderer);
    const std::filesystem::path shot = std::filesystem::current_path() / "renderer_test_scene.png";
    EXPECT_EQ(SavePng(p, shot), std::nullopt);

    ExpectColor(p.At(5, 5), glm::vec3(0.0f), "background");
    const glm::vec3 lit = glm::vec3(testscene::BOX_COLOR) * (testscene::LIGHT + testscene::AMBIENT);
    const glm::ivec2 left = scene.PixelOf(testscene::LEFT_BOX + glm::vec3(0, 0, 0.5f));
    const glm::ivec2 right = scene.PixelOf(testscene::RIGHT_BOX + glm::vec3(0, 0, 0.5f));
    ExpectColor(p.At(left.x, left.y), lit, "lit box");
    ExpectColor(p.At(right.x, right.y), lit * 2.0f, "box at brightness 2");

    const glm::vec3 panel(testscene::PANEL_COLOR);
    const auto& full = testscene::FULL_PANEL;
    const auto& half = testscene::HALF_PANEL;
    ExpectColor(p.At(int(full.x + 10), int(full.y + 10)), panel, "opaque panel");
    ExpectColor(p.At(int(half.x + 10), int(half.y + 10)), panel * 0.5f, "panel at half opacity");

    // Japanese glyphs are real: many white pixels inside the text's rectangle, spread over two lines
    // (the text wraps), and none beside it. A missing glyph would draw an empty box: far fewer pixels.
    const auto& r = testscene::JAPANESE_RECT;
    int firstLine = 0, secondLine = 0, outside = 0;
    for (int y = int(r.y); y < int(r.y + r.height); ++y) {
        for (int x = 0; x < p.width; ++x) {
            const glm::u8vec4 c = p.At(x, y);
            if (c.r < 200 || c.g < 200 || c.b < 200) {
                continue;
            }
            if (x < r.x || x >= r.x + r.width) {
                ++outside;
            } else {
                (y < r.y + 50 ? firstLine : secondLine)++;
            }
        }
    }
    EXPECT_GT(firstLine, 1500);
    EXPECT_GT(secondLine, 1000);
    EXPECT_EQ(outside, 0);
}

// Faces towards the camera are drawn and faces away are not, for perspective and orthographic
// cameras and for mirrored models (the renderer leaves out back faces itself before the GL sees them).
TEST_F(RendererTest, OnlyFacesTowardsTheCameraAreDrawn) {
    Window window(Options());
    Renderer renderer;
    const engine::Mesh quad = engine::Mesh::Quad({1.0f, 1.0f});
    const glm::mat4 perspective = scene.list.projection;
    const glm::mat4 orthographic = glm::ortho(-3.0f, 3.0f, -5.33f, 5.33f, 0.1f, 100.0f);
    struct Case {
        const char* name;
        bool ortho;
        bool mirrored;
        float turn;  // about X: +90 turns the quad's face to the camera, -90 away from it
        bool drawn;
    };
    for (const Case& c : {Case{"perspective, towards", false, false, 90.0f, true},
                          Case{"perspective, away", false, false, -90.0f, false},
                          Case{"orthographic, towards", true, false, 90.0f, true},
                          Case{"orthographic, away", true, false, -90.0f, false},
                          Case{"mirrored, towards", false, true, 90.0f, true},
                          Case{"mirrored orthographic, away", true, true, -90.0f, false}}) {
        scene.list.projection = c.ortho ? orthographic : perspective;
        scene.list.overlay.clear();
        scene.list.particles.clear();
        glm::mat4 model = glm::rotate(glm::translate(glm::mat4(1.0f), testscene::LEFT_BOX),
                                      glm::radians(c.turn), glm::vec3(1, 0, 0));
        if (c.mirrored) {
            model = glm::scale(model, {-1.0f, 1.0f, 1.0f});
        }
        scene.list.meshes = {{&quad, model, glm::vec4(1.0f), 1.0f}};
        const Pixels p = DrawScene(window, renderer);
        const glm::ivec2 at = scene.PixelOf(testscene::LEFT_BOX);
        EXPECT_EQ(p.At(at.x, at.y).r > 100, c.drawn) << c.name;
    }
}

// A canvas placed in the scene is hidden where a nearer mesh stands, shows unlit over what is
// behind it, and hides the particles behind it.
TEST_F(RendererTest, CanvasesInTheSceneTakeTheirPlaceInDepth) {
    Window window(Options());
    Renderer renderer;
    DrawList& list = scene.list;
    list.overlay.clear();
    list.particles.clear();
    list.meshes.resize(2);  // the two boxes
    const glm::vec3 green{0.1f, 0.8f, 0.2f}, blue{0.1f, 0.2f, 0.9f};
    // 100 pixels of a canvas to a world unit; y runs down.
    const auto canvas = [](glm::vec3 topLeft, glm::vec2 size, glm::vec3 color) {
        WorldCanvasDraw draw;
        draw.toWorld = glm::scale(glm::translate(glm::mat4(1.0f), topLeft), {0.01f, -0.01f, 1.0f});
        draw.items.push_back({.kind = OverlayItem::Kind::Rect,
                              .rect = {0.0f, 0.0f, size.x * 100.0f, size.y * 100.0f},
                              .color = glm::vec4(color, 1.0f)});
        return draw;
    };
    // Behind the left box and wider than it; in front of the right one, with a particle between.
    list.worldCanvases.push_back(canvas({-3.0f, 1.5f, -2.0f}, {4.0f, 1.0f}, green));
    list.worldCanvases.push_back(canvas({0.75f, 1.25f, 1.5f}, {0.5f, 0.5f}, blue));
    list.particles.push_back(
        {testscene::RIGHT_BOX + glm::vec3(0.0f, 0.0f, 1.0f), 0.3f, glm::vec4(1.0f), false});
    const Pixels p = DrawScene(window, renderer);

    const glm::vec3 lit = glm::vec3(testscene::BOX_COLOR) * (testscene::LIGHT + testscene::AMBIENT);
    const glm::ivec2 box = scene.PixelOf(testscene::LEFT_BOX + glm::vec3(0, 0, 0.5f));
    const glm::ivec2 behind = scene.PixelOf({-2.4f, 1.0f, -2.0f});
    const glm::ivec2 front = scene.PixelOf(testscene::RIGHT_BOX + glm::vec3(0, 0, 1.5f));
    ExpectColor(p.At(box.x, box.y), lit, "the box in front of a canvas");
    ExpectColor(p.At(behind.x, behind.y), green, "a canvas beside the box");
    ExpectColor(p.At(front.x, front.y), blue, "a canvas in front of a box and a particle");
}

// The font has real glyphs for the Japanese the game shows (kana, kanji, punctuation), not boxes; and
// two different texts of the same length draw differently (boxes would look alike).
TEST_F(RendererTest, JapaneseTextHasRealGlyphs) {
    Fonts fonts;
    TTF_Font* font = fonts.Get(32, false);
    for (char32_t c : std::u32string(U"日本語のテキストを表示します。折り返し確認「」ー")) {
        EXPECT_TRUE(TTF_GlyphIsProvided32(font, Uint32(c))) << "U+" << std::hex << uint32_t(c);
    }
    Window window(Options());
    Renderer renderer;
    const auto draw = [&](const char* text) {
        DrawList list;
        OverlayItem item{.kind = OverlayItem::Kind::Text, .rect = {0, 0, 300, 60}};
        item.text = text;
        item.fontSize = 32;
        list.overlay.push_back(item);
        renderer.Draw(list, window.DrawableSize());
        return ReadFramebuffer(window.DrawableSize()).rgba;
    };
    EXPECT_NE(draw("日本語"), draw("てすと"));
}

// Text sits in its rectangle as aligned: left and top hug those edges, right and bottom the others,
// centre and middle lie halfway between (the line box is centred, so two scripts line up alike).
TEST_F(RendererTest, TextIsAlignedInItsRectangle) {
    Window window(Options());
    Renderer renderer;
    const PixelRect box{100, 100, 300, 200};
    // The ink of "Align" drawn with this alignment.
    const auto ink = [&](HorizontalAlign h, VerticalAlign v) {
        OverlayItem item{.kind = OverlayItem::Kind::Text, .rect = box};
        item.text = "Align";
        item.fontSize = 40;
        item.horizontal = h;
        item.vertical = v;
        return InkOf(window, renderer, item);
    };
    const glm::ivec4 left = ink(HorizontalAlign::Left, VerticalAlign::Top);
    const glm::ivec4 center = ink(HorizontalAlign::Center, VerticalAlign::Middle);
    const glm::ivec4 right = ink(HorizontalAlign::Right, VerticalAlign::Bottom);
    for (const glm::ivec4& b : {left, center, right}) {
        EXPECT_GE(b.x, box.x);
        EXPECT_LE(b.z, box.x + box.width);
        EXPECT_GE(b.y, box.y);
        EXPECT_LE(b.w, box.y + box.height);
    }
    EXPECT_LT(left.x - box.x, 8.0f);
    EXPECT_LT(box.x + box.width - right.z, 8.0f);
    EXPECT_LT(left.y - box.y, 25.0f);
    EXPECT_LT(box.y + box.height - right.w, 25.0f);
    EXPECT_NEAR(center.x, (left.x + right.x) / 2, 1);
    EXPECT_NEAR(center.y, (left.y + right.y) / 2, 1);
}

// A fitted line stays inside its rectangle, smaller or cut short; unfitted, the same line runs past.
TEST_F(RendererTest, AFittedLineStaysInItsRectangle) {
    Window window(Options());
    Renderer renderer;
    const PixelRect box{100, 100, 270, 40};
    // The ink's {min x, max x} of the text drawn in the box, bold at 26 pixels.
    const auto ink = [&](const char* text, bool fit, int minSize) {
        OverlayItem item{.kind = OverlayItem::Kind::Text, .rect = box};
        item.text = text;
        item.fontSize = 26;
        item.bold = true;
        item.wrap = false;
        item.fit = fit;
        item.minFontSize = minSize;
        item.vertical = VerticalAlign::Middle;
        const glm::ivec4 b = InkOf(window, renderer, item, 60);
        return glm::ivec2(b.x, b.z);
    };
    const char* wide = "WWWWWWWWWWWWWWWW";  // 16 of the widest letter: 403 pixels
    EXPECT_GT(ink(wide, false, 16).y, box.x + box.width) << "unfitted it runs past";
    for (const int minSize : {16, 22}) {  // shrunk whole; cut with "…"
        const glm::ivec2 b = ink(wide, true, minSize);
        EXPECT_GE(b.x, box.x) << minSize;
        EXPECT_LE(b.y, box.x + box.width) << minSize;
        EXPECT_GT(b.y, box.x + box.width * 0.8f) << minSize << ": it uses the room it has";
    }
}

// A text field's caret: a bar just after the last character, also where an empty text would begin.
TEST_F(RendererTest, ACaretStandsAfterTheText) {
    Window window(Options());
    Renderer renderer;
    const PixelRect box{100, 100, 300, 50};
    const auto ink = [&](const char* text, bool caret, HorizontalAlign h) {
        OverlayItem item{.kind = OverlayItem::Kind::Text, .rect = box};
        item.text = text;
        item.fontSize = 24;
        item.wrap = false;
        item.fit = true;
        item.caret = caret;
        item.horizontal = h;
        item.vertical = VerticalAlign::Middle;
        return InkOf(window, renderer, item);
    };
    const glm::ivec4 text = ink("Nick", false, HorizontalAlign::Left);
    const glm::ivec4 withCaret = ink("Nick", true, HorizontalAlign::Left);
    EXPECT_EQ(withCaret.x, text.x);
    EXPECT_GT(withCaret.z, text.z) << "the caret follows the last letter";
    EXPECT_LT(withCaret.z, text.z + 8);
    EXPECT_GT(withCaret.w - withCaret.y, 16) << "as tall as a line";
    const glm::ivec4 empty = ink("", true, HorizontalAlign::Left);
    ASSERT_GE(empty.z, 0) << "an empty field shows its caret";
    EXPECT_LT(empty.x - box.x, 6.0f);
    const glm::ivec4 centred = ink("", true, HorizontalAlign::Center);
    EXPECT_NEAR(centred.x, box.x + box.width / 2.0f, 4.0f);
}

TEST_F(RendererTest, CapturedPngReadsBackTheSameOpaquePixels) {
    Window window(Options());
    Renderer renderer;
    const Pixels p = DrawScene(window, renderer);
    const std::filesystem::path file = std::filesystem::temp_directory_path() / "tictactics_capture_test.png";
    ASSERT_EQ(SavePng(p, file), std::nullopt);
    SDL_Surface* loaded = IMG_Load(file.c_str());
    ASSERT_NE(loaded, nullptr) << IMG_GetError();
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    ASSERT_EQ(rgba->w, p.width);
    ASSERT_EQ(rgba->h, p.height);
    const auto* bytes = static_cast<const uint8_t*>(rgba->pixels);
    int differing = 0;
    int translucent = 0;
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) {
            const uint8_t* px = bytes + y * rgba->pitch + x * 4;
            const glm::u8vec4 expected = p.At(x, y);
            differing +=
                (px[0] != expected.r || px[1] != expected.g || px[2] != expected.b || px[3] != expected.a);
            translucent += px[3] != 255;
        }
    }
    SDL_FreeSurface(rgba);
    std::filesystem::remove(file);
    EXPECT_EQ(differing, 0);
    EXPECT_EQ(translucent, 0) << "blended pixels must stay opaque in a capture";
    // The top of the picture is the top of the screen: the title text is near the top.
    const glm::ivec2 title{270, 70};
    EXPECT_GT(p.At(title.x, title.y).r + p.At(title.x - 40, title.y).r + p.At(title.x + 40, title.y).r, 0);
}

TEST_F(RendererTest, CaptureToAnUnwritablePathReportsAnError) {
    const Pixels p{2, 2, std::vector<uint8_t>(16, 255)};
    const auto error = SavePng(p, "/nonexistent-dir/shot.png");
    ASSERT_TRUE(error.has_value());
    EXPECT_NE(error->find("/nonexistent-dir/shot.png"), std::string::npos);
}

// The same shader sources compile as GLSL ES 3.00 and draw the same picture.
TEST_F(RendererTest, EsDialectDrawsTheSameScene) {
    Pixels core;
    {
        Window window(Options());
        Renderer renderer;
        core = DrawScene(window, renderer);
    }
    Window window(Options(true));
    ASSERT_EQ(window.Dialect(), GlslDialect::Es300);
    Renderer renderer(window.Dialect());
    const Pixels es = DrawScene(window, renderer);
    const glm::ivec2 left = scene.PixelOf(testscene::LEFT_BOX + glm::vec3(0, 0, 0.5f));
    EXPECT_EQ(es.At(left.x, left.y), core.At(left.x, left.y));
    EXPECT_EQ(es.At(30, 880), core.At(30, 880));
}

// Hidden texts are rendered ahead, a few a frame, and kept while hidden: the frame that shows them
// renders nothing new.
TEST_F(RendererTest, HiddenTextsAreRenderedAheadAndKept) {
    Window window(Options());
    Renderer renderer;
    DrawList list;
    for (int i = 0; i < 40; ++i) {
        OverlayItem text{.kind = OverlayItem::Kind::Text, .rect = {0, 0, 300, 100}};
        text.text = "Hidden label " + std::to_string(i);
        list.hiddenTexts.push_back(text);
    }
    for (int frame = 0; frame < 300; ++frame) {
        renderer.Draw(list, window.DrawableSize());
    }
    EXPECT_EQ(renderer.Texts().Builds(), 40u);
    list.overlay = list.hiddenTexts;
    list.hiddenTexts.clear();
    renderer.Draw(list, window.DrawableSize());
    EXPECT_EQ(renderer.Texts().Builds(), 40u);
}

// A text texture is built once and reused while the text stays; a colour or opacity change does not
// rebuild it, a text change does; texts no longer drawn are dropped after a while.
TEST_F(RendererTest, TextTexturesAreRebuiltOnlyWhenTheTextChanges) {
    Window window(Options());
    Renderer renderer;
    DrawList list;
    OverlayItem text{.kind = OverlayItem::Kind::Text, .rect = {0, 0, 300, 100}};
    text.text = "Score";
    list.overlay.push_back(text);
    renderer.Draw(list, window.DrawableSize());
    renderer.Draw(list, window.DrawableSize());
    EXPECT_EQ(renderer.Texts().Builds(), 1u);
    list.overlay[0].color = {1.0f, 0.0f, 0.0f, 1.0f};
    list.overlay[0].alpha = 0.3f;
    renderer.Draw(list, window.DrawableSize());
    EXPECT_EQ(renderer.Texts().Builds(), 1u);
    list.overlay[0].text = "Score 2";
    renderer.Draw(list, window.DrawableSize());
    EXPECT_EQ(renderer.Texts().Builds(), 2u);
    list.overlay[0].fontSize = 30;
    renderer.Draw(list, window.DrawableSize());
    EXPECT_EQ(renderer.Texts().Builds(), 3u);
    list.overlay.clear();
    for (int i = 0; i < 200; ++i) {
        renderer.Draw(list, window.DrawableSize());
    }
    EXPECT_EQ(renderer.Texts().Size(), 0u);
}

// Meshes, particles and overlay quads of one kind in a row share their draw calls however many there
// are, and a mesh changed between frames draws its new content.
TEST_F(RendererTest, FewDrawCallsAndMeshesFollowTheirContent) {
    Window window(Options());
    Renderer renderer;
    renderer.Draw(scene.list, window.DrawableSize());
    const int calls = renderer.DrawCalls();
    DrawList more = scene.list;
    for (int i = 0; i < 10; ++i) {
        more.meshes.insert(more.meshes.end(), scene.list.meshes.begin(), scene.list.meshes.end());
        more.particles.insert(more.particles.end(), scene.list.particles.begin(), scene.list.particles.end());
        more.overlay.insert(more.overlay.begin(), scene.list.overlay.front());  // more panels
    }
    renderer.Draw(more, window.DrawableSize());
    EXPECT_EQ(renderer.DrawCalls(), calls);
    scene.box = engine::Mesh::Box({1.0f, 1.0f, 1.0f}, {1.0f, 0.0f, 0.0f, 1.0f});
    const Pixels p = DrawScene(window, renderer);
    const glm::ivec2 left = scene.PixelOf(testscene::LEFT_BOX + glm::vec3(0, 0, 0.5f));
    EXPECT_EQ(p.At(left.x, left.y).g, 0);
    EXPECT_NEAR(p.At(left.x, left.y).r, 76, 3);  // red times the material colour 0.4, lit at 0.75
}

// What lies wholly behind an opaque panel of the overlay is left out, and the picture is the same: the
// panel over the upper half hides both boxes and some particles, while the same panel in two strips,
// each holding only part of a box, hides nothing wholly.
TEST_F(RendererTest, WhatAnOpaquePanelHidesWhollyIsLeftOutAndThePictureStaysTheSame) {
    Window window(Options());
    Renderer renderer;
    const auto draw = [&](std::vector<PixelRect> panels, float alpha = 1.0f) {
        DrawList list = scene.list;
        for (const PixelRect& rect : panels) {
            list.overlay.push_back({.kind = OverlayItem::Kind::Rect,
                                    .rect = rect,
                                    .color = {0.1f, 0.2f, 0.3f, 1.0f},
                                    .alpha = alpha});
        }
        renderer.Draw(list, window.DrawableSize());
        return std::tuple{ReadFramebuffer(window.DrawableSize()), renderer.Triangles(), renderer.Particles()};
    };
    const int split = scene.PixelOf(testscene::LEFT_BOX).y;  // through both boxes
    const auto [none, allTriangles, allParticles] = draw({});
    const auto [whole, wholeTriangles, wholeParticles] = draw({{0, 0, 540, 480}});
    const auto [strips, stripTriangles, stripParticles] =
        draw({{0, 0, 540, float(split)}, {0, float(split), 540, 480.0f - float(split)}});
    const auto [seeThrough, seeThroughTriangles, seeThroughParticles] = draw({{0, 0, 540, 480}}, 0.99f);

    EXPECT_EQ(stripTriangles, allTriangles);
    EXPECT_EQ(seeThroughTriangles, allTriangles);
    EXPECT_EQ(seeThroughParticles, allParticles);
    DrawList boxes = scene.list;
    boxes.meshes.resize(2);  // the two boxes alone
    boxes.particles.clear();
    renderer.Draw(boxes, window.DrawableSize());
    ASSERT_GT(renderer.Triangles(), 0u);
    EXPECT_EQ(wholeTriangles, allTriangles - renderer.Triangles());
    EXPECT_LT(wholeParticles, allParticles);
    EXPECT_GT(wholeParticles, 0u);
    ASSERT_EQ(whole.rgba.size(), strips.rgba.size());
    EXPECT_TRUE(whole.rgba == strips.rgba) << "the picture changed where the scene was left out";
}

}  // namespace
