/*
 * Assigns each quad, in painting order, to an earlier run or a new one, then flattens the runs
 * into one index list that they address by offset.
 */
#include "engine/sdl/OverlayBatch.h"

namespace engine::sdl {

namespace {

bool Overlap(const BatchQuad& a, const BatchQuad& b) {
    // Strict comparisons: quads that only share an edge, say x 0 to 10 and 10 to 20, do not
    // overlap.
    return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;
}

}  // namespace

void OverlayBatch::Build(const std::vector<BatchQuad>& quads) {
    used = 0;
    for (uint32_t q = 0; q < quads.size(); ++q) {
        const BatchQuad& quad = quads[q];
        // Back through the runs so far: the latest run of this kind that nothing after it covers.
        size_t target = used;
        for (size_t r = used; r-- > 0;) {
            const Pending& run = pending[r];
            if (run.group != quad.group) {
                break;
            }
            // Tested before overlap because the quad is appended last and so still paints over its
            // own run.
            if (run.kind == quad.kind) {
                target = r;
                break;
            }
            bool covered = false;
            for (uint32_t other : run.quads) {
                if (Overlap(quads[other], quad)) {
                    covered = true;
                    break;
                }
            }
            // Joining any run before this one would paint the quad beneath what it must cover.
            if (covered) {
                break;
            }
        }
        if (target == used) {
            if (used == pending.size()) {
                pending.push_back({});
            }
            pending[used].kind = quad.kind;
            pending[used].group = quad.group;
            pending[used].quads.clear();
            ++used;
        }
        pending[target].quads.push_back(q);
    }
    runs.clear();
    order.clear();
    for (size_t r = 0; r < used; ++r) {
        // The size before the insert is the run's start: runs of 2 and 3 quads start at 0 and 2.
        runs.push_back({pending[r].kind, uint32_t(order.size()), uint32_t(pending[r].quads.size())});
        order.insert(order.end(), pending[r].quads.begin(), pending[r].quads.end());
    }
}

}  // namespace engine::sdl
