// Frame timing and the benchmark's report.
#include "FrameTimes.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <thread>
#include <utility>

#include <fmt/core.h>

#include "engine/sdl/GlCheck.h"
#include "engine/sdl/Renderer.h"

namespace bench {

// Measures single frames and sums them up. The backend wrapper leaves the drawing and presenting
// times of the latest frame in its fields, and the two frame timers read them right after running
// a frame to split its total, taking the engine's step as what remains. The records collected that
// way feed the report and the CSV file. All times come from the steady clock, so a change of the
// system time can't distort them.
double MsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// The renderer's build counter runs on from frame to frame, so this frame's texts are the
// difference across the call: 40 before and 43 after gives 3. Without a renderer the count is 0.
// Present must come after Draw, which clears the presenting time.
bool TimedBackend::Draw(engine::Engine& engine) {
    const auto start = std::chrono::steady_clock::now();
    const uint64_t before = inner.GetRenderer() != nullptr ? inner.GetRenderer()->Texts().Builds() : 0;
    const bool drawn = inner.Draw(engine);
    drawMs = MsSince(start);
    textsRendered = inner.GetRenderer() != nullptr ? inner.GetRenderer()->Texts().Builds() - before : 0;
    presentMs = 0.0;  // stays 0 for a frame left out
    return drawn;
}

void TimedBackend::Present() {
    const auto start = std::chrono::steady_clock::now();
    inner.Present();
    presentMs = MsSince(start);
}

// The step isn't timed itself but is the rest of the total, so the four parts add up to it: 10 ms
// with 4 drawing, 1 presenting and 3 finishing leaves 2 for the step. glFinish needs the GL
// context current on the calling thread.
bool TimeFrame(const Frame& frame, TimedBackend& backend, FrameRecord& record) {
    const auto start = std::chrono::steady_clock::now();
    const bool running = frame();
    const auto submitted = std::chrono::steady_clock::now();
    glFinish();
    const double finish = MsSince(submitted);
    record.ms = MsSince(start);
    record.textsRendered = backend.textsRendered;
    record.parts = {record.ms - backend.drawMs - backend.presentMs - finish, backend.drawMs,
                    backend.presentMs, finish};
    return running;
}

// The deadline counts from the frame's start, so the sleep covers only what the work left over. 6
// ms of work gives a figure of about 16.7 ms; 20 ms of work is past the deadline, doesn't sleep
// and gives about 20. The step is taken from the work, not the total, so the parts leave the sleep
// out and don't add up to the figure.
bool TimePacedFrame(const Frame& frame, TimedBackend& backend, FrameRecord& record) {
    constexpr auto FRAME = std::chrono::microseconds(16'667);
    const auto start = std::chrono::steady_clock::now();
    const bool running = frame();
    const double work = MsSince(start);
    std::this_thread::sleep_until(start + FRAME);
    record.ms = MsSince(start);
    record.parts = {work - backend.drawMs - backend.presentMs, backend.drawMs, backend.presentMs, 0.0};
    record.textsRendered = backend.textsRendered;
    return running;
}

void PrintReport(const std::vector<FrameRecord>& frames, Target target) {
    // Prints the same keys as a full report's last line, and returns because front() and the
    // quantiles below need at least one frame.
    if (frames.empty()) {
        fmt::print("frames=0 median_ms=0 p99_ms=0\n");
        return;
    }
    std::vector<double> sorted;
    for (const FrameRecord& f : frames) {
        sorted.push_back(f.ms);
    }
    std::sort(sorted.begin(), sorted.end());
    // Picks an existing frame, without interpolation: of 5 frames the median is index 2, and of 50
    // the p99 is index 49. The clamp keeps a q of 1 inside the list.
    const auto at = [&](double q) {
        return sorted[std::min(sorted.size() - 1, size_t(q * double(sorted.size())))];
    };
    fmt::print("first frame {:.2f} ms, p90 {:.2f} ms, max {:.2f} ms\n", frames.front().ms, at(0.9),
               sorted.back());
    // The mean split of the frames after the first (shader compilation, text) and of the slowest 5%
    // of them: what makes slow frames slow.
    std::vector<size_t> order;
    // A lone frame is kept even though it is the first, so the order is never empty and the means
    // never divide by zero.
    for (size_t i = frames.size() > 1 ? 1 : 0; i < frames.size(); ++i) {
        order.push_back(i);
    }
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return frames[a].ms < frames[b].ms; });
    const auto meanOf = [&](size_t from) {
        FrameParts m;
        for (size_t i = from; i < order.size(); ++i) {
            const FrameParts& p = frames[order[i]].parts;
            m.step += p.step, m.draw += p.draw, m.present += p.present, m.finish += p.finish;
        }
        const double n = double(order.size() - from);
        return FrameParts{m.step / n, m.draw / n, m.present / n, m.finish / n};
    };
    // Order runs from fast to slow, so a mean from a later start covers the slowest frames. 599
    // entries give 29 slow ones, starting at 570; fewer than 20 still give one.
    for (const auto& [name, from] :
         {std::pair{"frames after the first", size_t(0)},
          std::pair{"slowest 5%", order.size() - std::max<size_t>(1, order.size() / 20)}}) {
        const FrameParts m = meanOf(from);
        fmt::print("{}: step {:.2f} ms, draw {:.2f} ms, present {:.2f} ms, finish {:.2f} ms\n", name, m.step,
                   m.draw, m.present, m.finish);
    }
    // An empty phase on the first frame means the run has no phases. Frame numbers are printed
    // from 1, as in the CSV.
    if (frames.front().phase[0] != '\0' && frames.size() > 1) {
        const size_t worst = order.back();
        fmt::print("worst frame {:.2f} ms at frame {} ({})\n", frames[worst].ms, worst + 1,
                   frames[worst].phase);
        // Each phase's frame count and its worst frame, with that frame's split.
        struct Phase {
            // Here worst is an index into the run's frames, not a time.
            size_t frames = 0, worst = 0;
            uint64_t mostTexts = 0;  // rendered in one frame
            std::vector<double> ms;
        };
        std::map<std::string, Phase> byPhase;
        for (size_t i = 1; i < frames.size(); ++i) {
            // A phase's first frame starts as its own worst, so the comparison below has something
            // valid to compare with; for a known phase try_emplace changes nothing.
            auto [it, added] = byPhase.try_emplace(frames[i].phase, Phase{0, i, 0, {}});
            Phase& p = it->second;
            ++p.frames;
            p.worst = frames[i].ms > frames[p.worst].ms ? i : p.worst;
            p.mostTexts = std::max(p.mostTexts, frames[i].textsRendered);
            p.ms.push_back(frames[i].ms);
        }
        // How many of the run's slowest 1% each phase holds: where the p99 comes from.
        const double p99 = at(0.99);
        for (auto& [name, p] : byPhase) {
            const FrameRecord& w = frames[p.worst];
            const auto slow = std::count_if(p.ms.begin(), p.ms.end(), [&](double ms) { return ms > p99; });
            fmt::print(
                "  {}: {} frames, {} over the p99, worst {:.2f} ms (step {:.2f}, draw {:.2f}, present "
                "{:.2f}, "
                "finish {:.2f}), at most {} texts rendered in a frame\n",
                name, p.frames, slow, w.ms, w.parts.step, w.parts.draw, w.parts.present, w.parts.finish,
                p.mostTexts);
        }
    }
    size_t over20 = 0, over33 = 0;
    double worstAfterFirst = 0.0;
    for (size_t i = 1; i < frames.size(); ++i) {
        over20 += frames[i].ms > 20.0;
        over33 += frames[i].ms > 33.0;
        worstAfterFirst = std::max(worstAfterFirst, frames[i].ms);
    }
    // The divisor is at least 1, so a run of one frame prints 0 %.
    fmt::print("frames after the first over 20 ms: {} ({:.1f} %), over 33 ms: {}\n", over20,
               100.0 * double(over20) / double(std::max<size_t>(1, frames.size() - 1)), over33);
    const auto verdict = [](bool met) { return met ? "met" : "NOT met"; };
    if (target == Target::Unpaced) {
        fmt::print("target p99 <= {:.0f} ms: {} ({:.2f} ms)\n", UNPACED_P99_TARGET_MS,
                   verdict(at(0.99) <= UNPACED_P99_TARGET_MS), at(0.99));
    } else {
        fmt::print("target no frame after the first over {:.0f} ms: {} (worst {:.2f} ms)\n",
                   PACED_WORST_TARGET_MS, verdict(worstAfterFirst <= PACED_WORST_TARGET_MS), worstAfterFirst);
    }
    fmt::print("frames={} median_ms={:.2f} p99_ms={:.2f}\n", frames.size(), at(0.5), at(0.99));
}

// An existing file is overwritten. Phases are written unquoted, so their names must stay free of
// commas.
bool WriteFramesCsv(const std::vector<FrameRecord>& frames, const std::string& path) {
    std::FILE* out = std::fopen(path.c_str(), "w");
    if (out == nullptr) {
        return false;
    }
    fmt::print(out, "frame,phase,ms,step,draw,present,finish,texts\n");
    for (size_t i = 0; i < frames.size(); ++i) {
        const FrameRecord& f = frames[i];
        fmt::print(out, "{},{},{:.3f},{:.3f},{:.3f},{:.3f},{:.3f},{}\n", i + 1, f.phase, f.ms, f.parts.step,
                   f.parts.draw, f.parts.present, f.parts.finish, f.textsRendered);
    }
    // Buffered lines may reach the disk only on closing, so a failure there counts as a failed
    // write.
    return std::fclose(out) == 0;
}

}  // namespace bench
