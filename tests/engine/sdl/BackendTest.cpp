// The desktop backend with the real engine: events pushed into SDL's queue reach the engine's
// dispatcher, the scene is drawn through the adapter (y flipped, opacity groups, materials), and
// captures requested in a frame are written after it is drawn.
#include "engine/sdl/SdlBackend.h"

#include <cstring>
#include <filesystem>
#include <vector>

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <glm/gtc/quaternion.hpp>

#include "engine/Camera.h"
#include "engine/Canvas.h"
#include "engine/Collider.h"
#include "engine/Engine.h"
#include "engine/Image.h"
#include "engine/Material.h"
#include "engine/MeshRenderer.h"
#include "engine/OpacityGroup.h"
#include "engine/RectTransform.h"
#include "engine/Text.h"
#include "engine/sdl/Capture.h"
#include "engine/sdl/Clipboard.h"

namespace {

using namespace engine;
using namespace engine::sdl;

constexpr float DT = 1.0f / 60.0f;

// Records the drag calls it receives and where they were.
class DragRecorder : public BehaviourOf<DragRecorder>,
                     public IBeginDragHandler,
                     public IDragHandler,
                     public IEndDragHandler {
  public:
    std::vector<std::string> calls;
    glm::vec2 last{0.0f};
    void OnBeginDrag(PointerEventData& e) override { Record("begin", e); }
    void OnDrag(PointerEventData& e) override { Record("drag", e); }
    void OnEndDrag(PointerEventData& e) override { Record("end", e); }

  private:
    // Merges repeated calls of one kind, so five moves in a row leave a single "drag" and the
    // tests can compare the order of phases without counting frames. The position is still updated
    // by every call.
    void Record(const char* what, PointerEventData& e) {
        if (calls.empty() || calls.back() != what) {
            calls.emplace_back(what);
        }
        last = e.position;
    }
};

class BackendTest : public ::testing::Test {
  protected:
    void SetUp() override {
        SdlBackend::Settings s;
        s.window.hidden = true;
        s.window.samples = 0;
        s.sound = false;
        backend = std::make_unique<SdlBackend>(s);
        // A fatal failure in SetUp keeps the test body from running, so the tests can rely on a
        // created backend.
        ASSERT_TRUE(backend->Create(engine));
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);  // the window's own start-up events
    }
    void TearDown() override { backend->Shutdown(); }

    // The camera stands at z -6 and sees objects around the origin, so a smaller z is nearer to
    // it. The black background lets tests work out blended colours by hand.
    Camera& AddCamera() {
        SceneObject& cam = engine.CreateObject("Main Camera");
        cam.SetPosition({0.0f, 0.0f, -6.0f});
        auto* camera = cam.AddBehaviour<Camera>();
        camera->backgroundColor = {0.0f, 0.0f, 0.0f, 1.0f};
        return *camera;
    }
    // SDL copies the event into its queue, so a local one is enough; nothing reaches the engine
    // until the next Frame. SDL_PushEvent returns 1 on success and 0 when a filter drops the
    // event.
    void Push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }
    // Takes window coordinates, with y growing downwards. SDL_Event is a union, so only the member
    // that belongs to the type may be filled in.
    void Mouse(Uint32 type, int x, int y) {
        SDL_Event e{};
        e.type = type;
        if (type == SDL_MOUSEMOTION) {
            e.motion.x = x;
            e.motion.y = y;
            e.motion.state = SDL_BUTTON_LMASK;
        } else {
            e.button.button = SDL_BUTTON_LEFT;
            e.button.x = x;
            e.button.y = y;
        }
        Push(e);
    }
    // Handles the queued events, steps the engine by a fixed time and returns false once the
    // window has been closed.
    bool Frame() { return engine.RunFrame(*backend, DT); }

    // Declared before the backend, so it is destroyed after it.
    Engine engine;
    std::unique_ptr<SdlBackend> backend;
};

TEST_F(BackendTest, ScreenFollowsTheDrawable) {
    // The default window is 540 by 960. The tests below use the 960 to turn y over and to work out
    // expected positions.
    EXPECT_EQ(backend->ScreenSize(), glm::ivec2(540, 960));
    EXPECT_EQ(engine.GetScreen().Width(), 540);
    EXPECT_EQ(engine.GetScreen().Height(), 960);
    SDL_SetWindowSize(backend->GetWindow()->Handle(), 300, 500);
    Frame();
    EXPECT_EQ(engine.GetScreen().Width(), 300);
    EXPECT_EQ(engine.GetScreen().Height(), 500);
}

TEST(BackendSafeAreaTest, SafeAreaIsTheWindowUnlessANotchIsSimulated) {
    for (float notch : {0.0f, 80.0f}) {
        Engine engine;
        SdlBackend::Settings s;
        s.window.hidden = true;
        s.sound = false;
        s.notchInset = notch;
        SdlBackend backend(s);
        ASSERT_TRUE(backend.Create(engine));
        // The inset comes off the top: the origin is at the bottom left, so y stays 0 and the
        // height falls from 960 to 880 for an inset of 80.
        EXPECT_EQ(engine.GetScreen().SafeArea(), (Rect{0.0f, 0.0f, 540.0f, 960.0f - notch})) << notch;
        backend.Shutdown();
    }
}

TEST_F(BackendTest, MouseDragThroughSdlEventsReachesThe3DObject) {
    Camera& camera = AddCamera();
    SceneObject& piece = engine.CreateObject("Piece");
    piece.AddBehaviour<SphereCollider>()->radius = 0.5f;
    auto* recorder = piece.AddBehaviour<DragRecorder>();
    Frame();
    // SDL's window coordinates have their origin at the top left, the engine's at the bottom left.
    const glm::vec3 at = camera.WorldToScreenPoint(piece.Position());
    const int x = int(at.x);
    const int y = 960 - int(at.y);
    Mouse(SDL_MOUSEBUTTONDOWN, x, y);
    Frame();
    // Each move gets a frame of its own. SDL's y falls by 10 a step, which is upwards for the
    // engine, so after five steps the pointer is 100 to the right and 50 higher.
    for (int i = 1; i <= 5; ++i) {
        Mouse(SDL_MOUSEMOTION, x + 20 * i, y - 10 * i);
        Frame();
    }
    Mouse(SDL_MOUSEBUTTONUP, x + 100, y - 50);
    Frame();
    // One "drag" stands for all the moves, because the recorder merges repeats.
    EXPECT_EQ(recorder->calls, (std::vector<std::string>{"begin", "drag", "end"}));
    EXPECT_NEAR(recorder->last.x, float(x + 100), 0.01f);
    EXPECT_NEAR(recorder->last.y, float(960 - (y - 50)), 0.01f);
}

// The first finger down is the pointer (touch coordinates are fractions of the window); a second
// finger is ignored, and the mouse waits while a finger is down.
TEST_F(BackendTest, TouchDrivesTheOnePointer) {
    // Fingers are told apart by id: 7 is the first one down and so the pointer, 8 the one that has
    // to be ignored.
    const auto finger = [&](Uint32 type, SDL_FingerID id, float fx, float fy) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.fingerId = id;
        e.tfinger.x = fx;
        e.tfinger.y = fy;
        Push(e);
    };
    const Input& input = engine.GetInput();
    finger(SDL_FINGERDOWN, 7, 0.25f, 0.25f);
    Frame();
    EXPECT_TRUE(input.PrimaryPointerWentDown());
    // A quarter of 540 is 135; a quarter of 960 is 240 from the top, which is 720 from the bottom.
    EXPECT_EQ(input.PointerPosition(), glm::vec2(135.0f, 720.0f));
    // Three sources speak within one frame, and only finger 7 counts: half of 540 by 960 is (270,
    // 480).
    finger(SDL_FINGERDOWN, 8, 0.9f, 0.9f);
    Mouse(SDL_MOUSEMOTION, 10, 10);
    finger(SDL_FINGERMOTION, 7, 0.5f, 0.5f);
    Frame();
    EXPECT_EQ(input.PointerPosition(), glm::vec2(270.0f, 480.0f));
    finger(SDL_FINGERUP, 8, 0.9f, 0.9f);
    Frame();
    EXPECT_TRUE(input.PrimaryPointerPressed()) << "the second finger's release is not the pointer's";
    finger(SDL_FINGERUP, 7, 0.5f, 0.5f);
    Frame();
    EXPECT_TRUE(input.PrimaryPointerWentUp());
    // With the fingers up the mouse moves the pointer again: 96 from the top is 960 - 96 = 864
    // from the bottom.
    Mouse(SDL_MOUSEMOTION, 54, 96);
    Frame();
    EXPECT_EQ(input.PointerPosition(), glm::vec2(54.0f, 864.0f));
}

TEST_F(BackendTest, KeysTextAndImeComposition) {
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.keysym.sym = SDLK_SPACE;
    Push(key);
    key.key.repeat = 1;  // a held space does not press again
    Push(key);
    // IME text arrives in pieces of at most 32 bytes; they are appended in order.
    SDL_Event edit{};
    edit.type = SDL_TEXTEDITING;
    // SDL's text arrays hold 32 bytes with the closing zero, so a string copied in must be
    // shorter. These two characters take 6 bytes in UTF-8.
    std::strcpy(edit.edit.text, "にほ");
    Push(edit);
    for (const char* piece : {"日本", "語"}) {
        SDL_Event text{};
        text.type = SDL_TEXTINPUT;
        std::strcpy(text.text.text, piece);
        Push(text);
    }
    Frame();
    EXPECT_TRUE(engine.GetInput().KeyWentDown(Key::Space));
    EXPECT_EQ(engine.GetInput().TextThisFrame(), "日本語");
    EXPECT_EQ(backend->Composition(), "");  // the composition ended with the committed text
    // Sent again after the commit, the same event opens a new composition.
    Push(edit);
    Frame();
    EXPECT_EQ(backend->Composition(), "にほ");

    // A key pressed while a text field has the focus is typed, not a command.
    SDL_Event up = key;
    // Lets go of the space first, so that the press further down is a new one and not a key still
    // held.
    up.type = SDL_KEYUP;
    up.key.repeat = 0;
    Push(up);
    Frame();
    // Must be set before the press is handled. The press then still shows in KeyWentDown, while
    // HotkeyWentDown, the question for commands, says no.
    engine.GetInput().SetWantsTextInput(true);
    key.key.repeat = 0;
    Push(key);
    Frame();
    EXPECT_TRUE(engine.GetInput().KeyWentDown(Key::Space));
    EXPECT_FALSE(engine.GetInput().HotkeyWentDown(Key::Space));
}

TEST_F(BackendTest, CtrlVPastesTheClipboardIntoATextFieldOnly) {
    ASSERT_TRUE(engine::sdl::SetClipboardText("AB2C"));
    SDL_Event paste{};
    paste.type = SDL_KEYDOWN;
    paste.key.keysym.sym = SDLK_v;
    paste.key.keysym.mod = KMOD_LCTRL;
    Push(paste);
    Frame();
    EXPECT_EQ(engine.GetInput().TextThisFrame(), "") << "no field has the focus";

    // The same key event now pastes: the focus is what decides, and the clipboard arrives as this
    // frame's text just as typed characters do.
    engine.GetInput().SetWantsTextInput(true);
    Push(paste);
    Frame();
    EXPECT_EQ(engine.GetInput().TextThisFrame(), "AB2C");
    paste.key.keysym.mod = KMOD_NONE;  // a plain v is a key, as ever
    Push(paste);
    Frame();
    // The frame's text is empty again: the earlier paste has not carried over, and a key event
    // alone brings no text, since SDL sends characters as separate text events.
    EXPECT_EQ(engine.GetInput().TextThisFrame(), "");
}

TEST_F(BackendTest, ClosingTheWindowEndsTheLoop) {
    EXPECT_TRUE(Frame());
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    Push(quit);
    // The frame that handles the quit event already reports the end of the loop.
    EXPECT_FALSE(Frame());
}

// The adapter: a box lit at brightness 1 and 2, a panel at full and half opacity at the bottom of the
// screen (engine y up becomes image rows from the top), captured to PNG after the frame.
TEST_F(BackendTest, SceneIsDrawnAndCapturedThroughTheAdapter) {
    Camera& camera = AddCamera();
    // Both boxes share one mesh and differ only in position and material.
    const auto box = std::make_shared<const Mesh>(Mesh::Box({1.0f, 1.0f, 1.0f}));
    for (float x : {-1.0f, 1.0f}) {
        SceneObject& o = engine.CreateObject("Box");
        o.SetPosition({x, 1.5f, 0.0f});
        Material m;
        // Dark on purpose of the comparison: 0.3 doubled is 0.6, which leaves room below 1, where
        // a channel would clip and no longer be twice the other.
        m.color = {0.3f, 0.2f, 0.1f, 1.0f};
        m.SetFloat(Material::BRIGHTNESS, x < 0.0f ? 1.0f : 2.0f);
        o.AddBehaviour<MeshRenderer>(box, m);
    }
    SceneObject& canvas = engine.CreateObject("Canvas");
    canvas.AddBehaviour<Canvas>();
    for (float alpha : {1.0f, 0.5f}) {
        SceneObject& panel = canvas.CreateChild("Panel");
        auto* rt = panel.AddBehaviour<RectTransform>();
        // Anchors and pivot at the bottom left make the position the panel's lower left corner.
        // The opaque panel covers x 20 to 220, the half-transparent one x 280 to 480, both y 20 to
        // 120.
        rt->anchorMin = rt->anchorMax = {0.0f, 0.0f};
        rt->pivot = {0.0f, 0.0f};
        rt->anchoredPosition = {alpha == 1.0f ? 20.0f : 280.0f, 20.0f};
        rt->sizeDelta = {200.0f, 100.0f};
        panel.AddBehaviour<Image>()->color = {0.8f, 0.6f, 0.2f, 1.0f};
        panel.AddBehaviour<OpacityGroup>()->alpha = alpha;
    }
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / "tictactics_backend_capture.png";
    // A file left by an earlier run would make the existence check below pass without a capture.
    std::filesystem::remove(file);
    Frame();
    // Only asks for the picture; the next frame is drawn and then written to the file.
    engine.RequestCapture(file.string());
    Frame();
    ASSERT_TRUE(std::filesystem::exists(file));
    SDL_Surface* loaded = IMG_Load(file.c_str());
    ASSERT_NE(loaded, nullptr);
    // RGBA32 has the bytes in the order r, g, b, a in memory on every platform, which the reads
    // below depend on.
    SDL_Surface* png = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    const auto at = [&](int x, int y) {
        // Rows are found by pitch, because a surface may pad them beyond four bytes a pixel.
        const uint8_t* p = static_cast<const uint8_t*>(png->pixels) + y * png->pitch + x * 4;
        return glm::ivec4(p[0], p[1], p[2], p[3]);
    };
    EXPECT_EQ(at(5, 5), glm::ivec4(0, 0, 0, 255)) << "background";
    // Height 60 lies inside the panels' 20 to 120 and becomes image row 900.
    const glm::ivec4 full = at(100, 960 - 60);
    const glm::ivec4 half = at(360, 960 - 60);
    // Full opacity gives 0.8 * 255 = 204. At half opacity over black red is 102 and green 0.6 *
    // 255 / 2 = 76.5; the margin of 2 absorbs rounding.
    EXPECT_NEAR(full.r, 204, 2);
    EXPECT_NEAR(half.r, 102, 2);
    EXPECT_NEAR(half.g, 77, 2);
    // Aims at z -0.5, in front of the box centres and on the side towards the camera.
    const glm::vec3 left = camera.WorldToScreenPoint({-1.0f, 1.5f, -0.5f});
    const glm::vec3 right = camera.WorldToScreenPoint({1.0f, 1.5f, -0.5f});
    const glm::ivec4 dim = at(int(left.x), 960 - int(left.y));
    const glm::ivec4 bright = at(int(right.x), 960 - int(right.y));
    EXPECT_GT(dim.r, 20) << "the box facing the camera is drawn (not culled) and lit";
    // Both boxes have the same base colour, so the ratio shows the brightness alone, whatever the
    // lighting gives. Doubling also doubles the rounding error of the dim value, hence the wider
    // margin.
    EXPECT_NEAR(bright.r, 2 * dim.r, 3);
    EXPECT_NEAR(bright.g, 2 * dim.g, 3);
    SDL_FreeSurface(png);
    std::filesystem::remove(file);
}

// An image element shows its file's pixels; a missing file draws its flat colour instead.
TEST_F(BackendTest, ImagesShowTheirFile) {
    const std::filesystem::path file = std::filesystem::temp_directory_path() / "tictactics_image_test.png";
    Pixels red{2, 2, {}};
    for (int i = 0; i < 4; ++i) {
        red.rgba.insert(red.rgba.end(), {255, 0, 0, 255});
    }
    // SavePng returns an optional that is empty on success.
    ASSERT_EQ(SavePng(red, file), std::nullopt);
    SceneObject& canvas = engine.CreateObject("Canvas");
    canvas.AddBehaviour<Canvas>();
    for (const std::string& texture : {file.string(), std::string("no-such-image.png")}) {
        SceneObject& o = canvas.CreateChild("Image");
        auto* rt = o.AddBehaviour<RectTransform>();
        // Anchored at the top left, so the elements cover image rows 0 to 50 without turning y
        // over: columns 0 to 50 for the file, 100 to 150 for the missing one. The samples at x 25
        // and 125 are their centres.
        rt->anchorMin = rt->anchorMax = rt->pivot = {0.0f, 1.0f};
        rt->anchoredPosition = {texture == file.string() ? 0.0f : 100.0f, 0.0f};
        rt->sizeDelta = {50.0f, 50.0f};
        auto* image = o.AddBehaviour<Image>();
        image->texture = texture;
        // White serves both cases: it leaves the file's red as it is and is the flat colour
        // expected where the file is missing.
        image->color = {1.0f, 1.0f, 1.0f, 1.0f};
    }
    const std::filesystem::path shot = std::filesystem::temp_directory_path() / "tictactics_image_shot.png";
    engine.RequestCapture(shot.string());
    Frame();
    SDL_Surface* loaded = IMG_Load(shot.c_str());
    ASSERT_NE(loaded, nullptr);
    SDL_Surface* png = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    const auto at = [&](int x, int y) {
        const uint8_t* p = static_cast<const uint8_t*>(png->pixels) + y * png->pitch + x * 4;
        return glm::ivec3(p[0], p[1], p[2]);
    };
    EXPECT_EQ(at(25, 25), glm::ivec3(255, 0, 0));
    EXPECT_EQ(at(125, 25), glm::ivec3(255, 255, 255));
    SDL_FreeSurface(png);
    std::filesystem::remove(file);
    std::filesystem::remove(shot);
}

TEST_F(BackendTest, CaptureWithoutAFrameFailsCleanly) {
    // No frame has run since SetUp, so there is no drawn picture to save and the call has to
    // report false.
    EXPECT_FALSE(backend->Capture("/tmp/never.png"));
}

}  // namespace
