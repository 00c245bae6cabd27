// Fences after presented frames, waited on when too many are unfinished.
#include "engine/sdl/FrameFences.h"

#include <cstdint>

namespace engine::sdl {

FrameFences::~FrameFences() {
    for (GLsync fence : fences) {
        glDeleteSync(fence);
    }
}

void FrameFences::EndFrame() {
    if (GLsync fence = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0)) {
        fences.push_back(fence);
    }
    while (static_cast<int>(fences.size()) > maxInFlight) {
        // A second at a time, flushing the first time, so that the wait ends even on a driver that
        // holds commands back until asked.
        constexpr uint64_t SECOND_NS = 1'000'000'000;
        GLenum status = glClientWaitSync(fences.front(), GL_SYNC_FLUSH_COMMANDS_BIT, SECOND_NS);
        while (status == GL_TIMEOUT_EXPIRED) {
            status = glClientWaitSync(fences.front(), 0, SECOND_NS);
        }
        glDeleteSync(fences.front());
        fences.pop_front();
    }
}

}  // namespace engine::sdl
