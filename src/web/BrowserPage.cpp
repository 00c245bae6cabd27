// The page's side of the web build, as small JavaScript functions.
#include "BrowserPage.h"

#include <memory>
#include <mutex>

#include <emscripten.h>
#include <emscripten/html5.h>
#include <spdlog/sinks/base_sink.h>
#include <spdlog/spdlog.h>

namespace web {

namespace {

// The JavaScript below is kept as written (the formatter would split its operators).
// clang-format off

// JavaScript allocates the returned string with malloc; the caller frees it. Null when absent.
EM_JS(char*, QueryParameterJs, (const char* name), {
    const value = new URLSearchParams(window.location.search).get(UTF8ToString(name));
    return value == null ? 0 : stringToNewUTF8(value);
});

// The relay of the page's own origin: the server that served the page speaks WebSocket at "/relay".
EM_JS(char*, OriginRelayAddressJs, (), {
    const scheme = window.location.protocol == "https:" ? "wss://" : "ws://";
    return stringToNewUTF8(scheme + window.location.host + "/relay");
});

EM_JS(void, MountSaveFolderJs, (const char* folder), {
    const dir = UTF8ToString(folder);
    FS.mkdirTree(dir);
    FS.mount(IDBFS, {}, dir);
    Module.saveFolder = {dir : dir, state : 0, copying : false, again : false};
    FS.syncfs(
        true, function(error) {
            // A failure also ends the wait: state 2 reads as Unavailable, and PersistSaveFolderJs
            // then does nothing.
            if (error) {
                console.warn("The browser's storage cannot be read; this visit's records will not be kept: " +
                             error);
            }
            Module.saveFolder.state = error ? 2 : 1;
        });
});

// Also 0 before the folder is mounted, so the state stays Loading until MountSaveFolder has been
// called.
EM_JS(int, SaveFolderStateJs, (), { return Module.saveFolder ? Module.saveFolder.state : 0; });

EM_JS(void, PersistSaveFolderJs, (), {
    const folder = Module.saveFolder;
    if (!folder || folder.state != 1) {
        // No copy out before the first copy in has succeeded: syncfs makes the storage match the
        // folder, so a folder still being filled could wipe stored records.
        return;
    }
    if (folder.copying) {
        // The running copy may have passed a file that was saved since. Three calls during one
        // copy set this flag three times and give one more copy.
        folder.again = true;
        return;
    }
    folder.copying = true;
    const copy = function() {
        // false copies from memory to IndexedDB; the true at mounting is the other direction.
        FS.syncfs(
            false, function(error) {
                // An error is only logged, and the code below still runs, so copying cannot stay
                // set and block later saves.
                if (error) {
                    console.error("The records could not be written to the browser's storage: " + error);
                }
                if (folder.again) {
                    // Cleared before the new copy starts, so that a save during that copy can ask
                    // for another.
                    folder.again = false;
                    copy();
                } else {
                    folder.copying = false;
                }
            });
    };
    copy();
});

// copying stays true between a copy and its repeat, so there is no gap in which a due copy reads
// as finished.
EM_JS(int, SavePersistingJs, (), { return Module.saveFolder && Module.saveFolder.copying ? 1 : 0; });

EM_JS(int, SoftwareWebGlJs, (), {
    const gl = document.createElement("canvas").getContext("webgl2");
    if (!gl) {
        // No WebGL 2 at all counts as not software.
        return 0;
    }
    const info = gl.getExtension("WEBGL_debug_renderer_info");
    const renderer = String(gl.getParameter(info ? info.UNMASKED_RENDERER_WEBGL : gl.RENDERER));
    const lose = gl.getExtension("WEBGL_lose_context");
    if (lose) {
        // Browsers limit the number of live contexts, so this trial one is given up at once; the
        // renderer's name has to be read before.
        lose.loseContext();
    }
    return /swiftshader|llvmpipe|softpipe|software/i.test(renderer) ? 1 : 0;
});

// The page's style puts env(safe-area-inset-*) on the element "#safe-area" as its padding.
EM_JS(void, SafeAreaInsetsJs, (float* out), {
    const probe = document.getElementById("safe-area");
    const style = probe ? getComputedStyle(probe) : null;
    const px = function(v) {
        // parseFloat turns "12.5px" into 12.5; a missing element or a value that is no number
        // gives 0.
        return style ? parseFloat(style[v]) || 0 : 0;
    };
    HEAPF32[(out >> 2) + 0] = px("paddingLeft");
    HEAPF32[(out >> 2) + 1] = px("paddingRight");
    HEAPF32[(out >> 2) + 2] = px("paddingTop");
    HEAPF32[(out >> 2) + 3] = px("paddingBottom");
});

// The numbers are spdlog's levels: 2 is info, 3 warning, 4 error and 5 critical.
EM_JS(void, ConsoleJs, (int level, const char* text), {
    const message = UTF8ToString(text);
    if (level >= 4) {
        console.error(message);
    } else if (level == 3) {
        console.warn(message);
    } else if (level == 2) {
        console.info(message);
    } else {
        console.debug(message);
    }
});

// Browsers refuse a vibration before the page was touched; that refusal is not an error.
EM_JS(void, VibrateJs, (int milliseconds), {
    if (navigator.vibrate) {
        try {
            navigator.vibrate(milliseconds);
        } catch (e) {
        }
    }
});

// clang-format on

class ConsoleSink : public spdlog::sinks::base_sink<std::mutex> {
  protected:
    // base_sink calls this with its mutex held, so the formatter is used by one thread at a time.
    void sink_it_(const spdlog::details::log_msg& message) override {
        spdlog::memory_buf_t text;
        formatter_->format(message, text);
        // The formatter ends each message with a line break, which the console would show as an
        // extra one.
        if (text.size() > 0 && text[text.size() - 1] == '\n') {
            text.resize(text.size() - 1);
        }
        // The buffer has no terminator of its own, and UTF8ToString reads up to a zero byte.
        text.push_back('\0');
        ConsoleJs(static_cast<int>(message.level), text.data());
    }
    void flush_() override {}
};

}  // namespace

// A parameter present without a value ("?lang=") gives an empty text, not none; of a repeated one
// the first counts.
std::optional<std::string> QueryParameter(const std::string& name) {
    char* value = QueryParameterJs(name.c_str());
    if (value == nullptr) {
        return std::nullopt;
    }
    std::string text(value);
    free(value);
    return text;
}

std::string RelayAddress() {
    char* origin = OriginRelayAddressJs();
    std::string address(origin);
    free(origin);
    return address;
}

void MountSaveFolder(const std::string& folder) {
    // The pointer is needed only during the call: the script copies the name before its storage
    // callback runs.
    MountSaveFolderJs(folder.c_str());
}

SaveFolderState GetSaveFolderState() {
    switch (SaveFolderStateJs()) {
        case 1:
            return SaveFolderState::Ready;
        case 2:
            return SaveFolderState::Unavailable;
        default:
            return SaveFolderState::Loading;
    }
}

void PersistSaveFolder() {
    PersistSaveFolderJs();
}

bool SavePersisting() {
    return SavePersistingJs() != 0;
}

bool SoftwareWebGl() {
    return SoftwareWebGlJs() != 0;
}

// SyncTextInputs divides this width by the screen's to place its inputs: 400 CSS pixels for a
// screen 800 wide gives a factor of 0.5.
glm::vec2 CanvasCssSize() {
    double width = 0.0;
    double height = 0.0;
    emscripten_get_element_css_size("#canvas", &width, &height);
    return {static_cast<float>(width), static_cast<float>(height)};
}

glm::vec4 SafeAreaInsets() {
    // The script writes four floats through this pointer in the order left, right, top, bottom, so
    // the array must not be shorter.
    float insets[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    SafeAreaInsetsJs(insets);
    return {insets[0], insets[1], insets[2], insets[3]};
}

void Vibrate(int milliseconds) {
    VibrateJs(milliseconds);
}

void LogToBrowserConsole() {
    auto logger = std::make_shared<spdlog::logger>("tictactics", std::make_shared<ConsoleSink>());
    // The message alone, since the console call already carries the level. A new logger starts at
    // level info, so debug messages need a lower level set.
    logger->set_pattern("%v");
    spdlog::set_default_logger(std::move(logger));
}

}  // namespace web
