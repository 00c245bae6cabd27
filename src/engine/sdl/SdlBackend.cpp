// Event translation, the frame's drawing and capture for the desktop backend.
#include "engine/sdl/SdlBackend.h"

#include <SDL.h>
#include <spdlog/spdlog.h>

#include "engine/AudioSystem.h"
#include "engine/Engine.h"
#include "engine/RectTransform.h"
#include "engine/sdl/Clipboard.h"
#include "engine/sdl/Renderer.h"
#include "engine/sdl/SdlAudioDevice.h"

namespace engine::sdl {

namespace {

// Runs the desktop side of a frame: SDL events become engine input, the scene becomes a draw list,
// and the result is shown or saved. Create must succeed first; then a frame goes through
// BeginFrame, Draw and Present, with Capture relying on pixels that Draw read back. Pointer
// positions are handed to the engine in drawable pixels with y growing upwards, while SDL counts
// from the top. The window, renderer and images exist together between Create and Shutdown, and
// the text input and finger state carries over from one frame to the next.
Key ToKey(SDL_Keycode k) {
    switch (k) {
        case SDLK_SPACE:
            return Key::Space;
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            return Key::Return;
        case SDLK_ESCAPE:
        case SDLK_AC_BACK:  // a phone's back button
            return Key::Escape;
        case SDLK_BACKSPACE:
            return Key::Backspace;
        case SDLK_DELETE:
            return Key::Delete;
        case SDLK_TAB:
            return Key::Tab;
        case SDLK_LEFT:
            return Key::Left;
        case SDLK_RIGHT:
            return Key::Right;
        case SDLK_UP:
            return Key::Up;
        case SDLK_DOWN:
            return Key::Down;
        case SDLK_HOME:
            return Key::Home;
        case SDLK_END:
            return Key::End;
        case SDLK_F1:
            return Key::F1;
        case SDLK_F12:
            return Key::F12;
        default:
            return Key::Unknown;
    }
}

// Held keys repeat only where a repeat means something: deleting and moving in a text field.
bool Repeats(Key key) {
    return key == Key::Backspace || key == Key::Delete || key == Key::Left || key == Key::Right;
}

}  // namespace

SdlBackend::SdlBackend(Settings settings) : settings(std::move(settings)) {}

// Shutdown may already have run: it tests or resets what it releases, so a second pass does
// nothing.
SdlBackend::~SdlBackend() {
    Shutdown();
}

bool SdlBackend::Create(Engine& engine) {
    // Touches are handled as touches (the first finger is the pointer), and the mouse does not make
    // touches: each input reaches the engine exactly once.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    SDL_SetHint(SDL_HINT_IME_SHOW_UI, "1");
    try {
        window = std::make_unique<Window>(settings.window);
        renderer = std::make_unique<Renderer>(window->Dialect(), settings.imageDirectory);
        if (settings.boundFramesInFlight) {
            fences = std::make_unique<FrameFences>();
        }
    } catch (const std::exception& e) {
        spdlog::error("the desktop backend could not start: {}", e.what());
        renderer.reset();
        window.reset();
        return false;
    }
    if (settings.sound) {
        engine.GetSystem<AudioSystem>().SetDevice(std::make_unique<SdlAudioDevice>());
        audioEngine = &engine;
    }
    SDL_StopTextInput();  // on until a text field takes the focus
    textInput = false;
    UpdateScreen(engine);
    return true;
}

void SdlBackend::Shutdown() {
    if (audioEngine != nullptr) {
        audioEngine->GetSystem<AudioSystem>().SetDevice(nullptr);  // back to the silent device
        audioEngine = nullptr;
    }
    if (textInput) {
        SDL_StopTextInput();
        textInput = false;
    }
    captured.reset();
    redraw = true;
    fences.reset();
    renderer.reset();
    window.reset();
}

glm::ivec2 SdlBackend::ScreenSize() const {
    return window != nullptr ? window->DrawableSize() : glm::ivec2(0);
}

// Window units become drawable pixels, and y is flipped. With an 800×600 window on a 1600×1200
// drawable, (100, 50) becomes (200, 1100). A window side of 0 falls back to a scale of 1 instead
// of dividing by zero. The window must exist.
glm::vec2 SdlBackend::ToScreen(float windowX, float windowY) const {
    const glm::vec2 size = window->Size();
    const glm::vec2 pixels = window->DrawableSize();
    const glm::vec2 scale =
        glm::vec2(size.x > 0 ? pixels.x / size.x : 1.0f, size.y > 0 ? pixels.y / size.y : 1.0f);
    return {windowX * scale.x, pixels.y - windowY * scale.y};
}

void SdlBackend::UpdateScreen(Engine& engine) {
    const glm::ivec2 size = window->DrawableSize();
    Screen& screen = engine.GetScreen();
    if (screen.Width() != size.x || screen.Height() != size.y) {
        screen.SetSize(size.x, size.y);
    }
    screen.SetSafeAreaInsets(settings.leftInset, settings.rightInset, settings.notchInset,
                             settings.bottomInset);
}

void SdlBackend::UpdateTextInput(Engine& engine) {
    const bool wanted = engine.GetInput().WantsTextInput();
    if (wanted && !textInput) {
        SDL_StartTextInput();
    } else if (!wanted && textInput) {
        SDL_StopTextInput();
        // Input is off, so a composition left unfinished must be dropped here.
        composition.clear();
    }
    textInput = wanted;
    if (!wanted) {
        return;
    }
    // The IME's candidate window opens next to the focused field.
    if (SceneObject* focused = engine.GetEventSystem().Selected()) {
        if (const RectTransform* rt = focused->GetBehaviour<RectTransform>()) {
            const Rect r = rt->ScreenRect();
            const glm::vec2 size = window->Size();
            const glm::vec2 pixels = window->DrawableSize();
            const float sx = pixels.x > 0 ? size.x / pixels.x : 1.0f;
            const float sy = pixels.y > 0 ? size.y / pixels.y : 1.0f;
            // The inverse of ToScreen: SDL wants the top edge in window units. For a field at y
            // 100, 40 high, on a 1200 pixel drawable at half scale, that is (1200 - 100 - 40) ×
            // 0.5 = 530.
            SDL_Rect area{int(r.x * sx), int((pixels.y - r.y - r.height) * sy), int(r.width * sx),
                          int(r.height * sy)};
            SDL_SetTextInputRect(&area);
        }
    }
}

bool SdlBackend::HandleEvent(Engine& engine, const SDL_Event& e) {
    Input& input = engine.GetInput();
    const auto pointer = [&](InputEvent::Type type, glm::vec2 at) {
        input.PushEvent({type, at, Key::Unknown, {}});
    };
    switch (e.type) {
        case SDL_QUIT:
            return false;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
                return false;
            }
            if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                UpdateScreen(engine);
            }
            // The window system may have lost what was shown: the next frame is drawn in full.
            if (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SHOWN ||
                e.window.event == SDL_WINDOWEVENT_RESTORED ||
                e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                redraw = true;
            }
            break;
        case SDL_MOUSEBUTTONDOWN:
            if (e.button.button == SDL_BUTTON_LEFT && e.button.which != SDL_TOUCH_MOUSEID && !finger) {
                pointer(InputEvent::Type::PointerDown, ToScreen(float(e.button.x), float(e.button.y)));
            }
            break;
        case SDL_MOUSEMOTION:
            if (e.motion.which != SDL_TOUCH_MOUSEID && !finger) {
                pointer(InputEvent::Type::PointerMove, ToScreen(float(e.motion.x), float(e.motion.y)));
            }
            break;
        case SDL_MOUSEBUTTONUP:
            if (e.button.button == SDL_BUTTON_LEFT && e.button.which != SDL_TOUCH_MOUSEID && !finger) {
                pointer(InputEvent::Type::PointerUp, ToScreen(float(e.button.x), float(e.button.y)));
            }
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            // Touch coordinates are fractions of the window; only the first finger down is followed.
            const glm::vec2 pixels = window->DrawableSize();
            const glm::vec2 at{e.tfinger.x * pixels.x, (1.0f - e.tfinger.y) * pixels.y};
            if (e.type == SDL_FINGERDOWN && !finger) {
                finger = e.tfinger.fingerId;
                pointer(InputEvent::Type::PointerDown, at);
            } else if (finger && *finger == e.tfinger.fingerId) {
                pointer(e.type == SDL_FINGERUP ? InputEvent::Type::PointerUp : InputEvent::Type::PointerMove,
                        at);
                if (e.type == SDL_FINGERUP) {
                    finger.reset();
                }
            }
            break;
        }
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
#ifndef __EMSCRIPTEN__  // a page pastes into its own hidden text field
            // Ctrl+V (Cmd+V) in a text field types the clipboard's text, which the field checks as typed.
            if (e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_v &&
                (e.key.keysym.mod & (KMOD_CTRL | KMOD_GUI)) && input.WantsTextInput()) {
                if (std::string pasted = ClipboardText(); !pasted.empty()) {
                    input.PushEvent(
                        {InputEvent::Type::Text, glm::vec2(0.0f), Key::Unknown, std::move(pasted)});
                }
                break;
            }
#endif
            const Key key = ToKey(e.key.keysym.sym);
            if (key == Key::Unknown || (e.key.repeat != 0 && !Repeats(key))) {
                break;
            }
            input.PushEvent({e.type == SDL_KEYDOWN ? InputEvent::Type::KeyDown : InputEvent::Type::KeyUp,
                             glm::vec2(0.0f),
                             key,
                             {}});
            break;
        }
        case SDL_TEXTINPUT:
            // Long IME input arrives in several events of at most 32 bytes: each is appended in order.
            composition.clear();
            input.PushEvent({InputEvent::Type::Text, glm::vec2(0.0f), Key::Unknown, e.text.text});
            break;
        case SDL_TEXTEDITING:
            composition = e.edit.text;
            break;
        default:
            break;
    }
    return true;
}

bool SdlBackend::BeginFrame(Engine& engine) {
    if (window == nullptr) {
        return false;
    }
    // Runs before polling, so a focus change from the previous frame decides whether the coming
    // key presses produce text.
    UpdateTextInput(engine);
    bool running = true;
    SDL_Event e;
    while (SDL_PollEvent(&e) != 0) {
        // HandleEvent stands on the left of && so that it is called even after a quit request; the
        // rest of the queue is still translated.
        running = HandleEvent(engine, e) && running;
    }
    UpdateScreen(engine);
    return running;
}

bool SdlBackend::Draw(Engine& engine) {
    if (renderer == nullptr) {
        return false;
    }
    const glm::ivec2 size = window->DrawableSize();
    BuildDrawList(engine, size, next);
    // Everything a frame shows is in its draw list: the same list on the same drawable shows the same
    // picture, so the frame is left out (an idle screen then costs the step and this comparison only).
    // Any change draws this very frame, so nothing waits for it; so do fonts that arrived since.
    if (!settings.drawEveryFrame && !redraw && engine.PendingCaptures().empty() && size == shownSize &&
        Fonts::LateFontsGeneration() == shownLateFonts && next == list) {
        renderer->PrepareAhead(list);
        return false;
    }
    std::swap(list, next);
    shownSize = size;
    shownLateFonts = Fonts::LateFontsGeneration();
    redraw = false;
    renderer->Draw(list, size);
    // The back buffer is undefined once presented: read it now if a capture will be asked for.
    captured.reset();
    if (!engine.PendingCaptures().empty()) {
        captured = ReadFramebuffer(size);
    }
    return true;
}

void SdlBackend::Present() {
    if (window != nullptr) {
        window->Swap();
        if (fences != nullptr) {
            fences->EndFrame();
        }
    }
}

bool SdlBackend::Capture(const std::string& path) {
    // Needs a Draw made while a capture was pending. Draw clears the pixels of the frame before,
    // so an old picture is never written under a new name.
    if (!captured) {
        spdlog::error("capture {} failed: no frame was drawn", path);
        return false;
    }
    // SavePng returns an error text on failure and nothing on success.
    if (auto error = SavePng(*captured, path)) {
        spdlog::error("capture failed: {}", *error);
        return false;
    }
    return true;
}

}  // namespace engine::sdl
