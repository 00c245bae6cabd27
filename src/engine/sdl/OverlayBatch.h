// Groups the overlay's quads into as few draws as their painting order allows. A software renderer
// pays for every draw call and program change, and a panel alternates programs (the rounded corner
// bands, the flat middle, its text), so painting in strict order costs a draw per part. A quad may
// join an earlier run of its own kind when nothing painted between that run and it overlaps it: the
// pixels then come out exactly as in painting order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace engine::sdl {

struct BatchQuad {
    uint64_t kind = 0;  // quads of one kind can share a draw (program and texture)
    int group = 0;      // quads move only within their group (a canvas of its own, for one)
    float x0 = 0.0f, y0 = 0.0f, x1 = 0.0f, y1 = 0.0f;  // its extent, in its group's pixels
};

struct BatchRun {
    uint64_t kind = 0;
    uint32_t first = 0;  // into the order
    uint32_t count = 0;
};

class OverlayBatch {
  public:
    // Puts `quads` into runs; `Order()` then lists the quads' indices run by run, each run's in their
    // painting order.
    void Build(const std::vector<BatchQuad>& quads);
    const std::vector<BatchRun>& Runs() const { return runs; }
    const std::vector<uint32_t>& Order() const { return order; }

  private:
    struct Pending {
        uint64_t kind;
        int group;
        std::vector<uint32_t> quads;
    };
    std::vector<Pending> pending;  // kept between frames for their storage
    size_t used = 0;
    std::vector<BatchRun> runs;
    std::vector<uint32_t> order;
};

}  // namespace engine::sdl
