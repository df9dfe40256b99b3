// The overhead composition: eight camera frames in, one overhead composite out.
// Plain C++ on OpenCV; no middleware.
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <string>

namespace skyplan {

class LineTrace;

constexpr int kSlotCount = 8;
constexpr int kFrameWidth = 320;
constexpr int kFrameHeight = 240;
constexpr int kCompositeWidth = 471;
constexpr int kCompositeHeight = 495;
constexpr std::size_t kCompositeBytes = std::size_t(kCompositeWidth) * kCompositeHeight * 3;
static_assert(kCompositeBytes == 699435, "composite is 471 x 495 BGR");

// A view on one slot's pixel bytes (row-major BGR, no padding); nothing is copied.
struct FrameRef {
    int width = 0;
    int height = 0;
    const unsigned char* pixels = nullptr;
    std::size_t length = 0;
};

// Slot A at index 0 to slot H at index 7.
using Frames = std::array<FrameRef, kSlotCount>;

// Validated configuration, indexed by slot. Only B, D, E, F and H use their angle.
struct CompositionSettings {
    std::array<int, kSlotCount> angle{};
    std::array<int, kSlotCount> x{};
    std::array<int, kSlotCount> y{};
    std::array<bool, kSlotCount> display{};
};

// The default configuration (every slot on, default angles and positions).
CompositionSettings defaultCompositionSettings();

// "" when every frame is 320 x 240 with exactly width*height*3 bytes;
// otherwise one line naming the first bad slot and its size and length.
std::string checkFrames(const Frames& frames);

// The straightforward composition: the OpenCV warps as named and per-pixel
// canvas loops, everything made anew on every call. It is the definition the
// fast composition is checked against.
class ReferenceComposition {
public:
    // threads: 1 keeps every OpenCV call on the calling thread; any other value
    // lets OpenCV use its own pool (all cores).
    explicit ReferenceComposition(int threads = 0);

    // Checks the frames first: on bad input returns false with the message in
    // *error (when given) and writes nothing. Otherwise writes kCompositeBytes
    // row-major BGR bytes into out.
    bool compose(const Frames& frames, const CompositionSettings& settings, unsigned char* out,
                 std::string* error);

private:
    int threads_;
};

// The thread count the composer runs the fast composition on: one. A composite
// takes about 0.6 ms on one thread back to back and 1.5 ms paced at 30 a
// second (its data gone from the caches in between); a second thread saves
// a few tenths of a millisecond of wall time for as much CPU time in wake-ups
// and data moved between caches.
int defaultCompositionThreads();

// Byte-identical to ReferenceComposition on every input, much faster: sampling
// maps and the slot each output pixel comes from are worked out once per
// configuration, so a composite samples each pixel once, from its frame or
// from the few warped pixels it needs; no allocation per composite in steady
// state. One compose at a time per object; its worker threads live as long as it.
class FastComposition {
public:
    // threads: number of worker stripes; 0 = all cores.
    explicit FastComposition(int threads = 0);
    ~FastComposition();
    FastComposition(const FastComposition&) = delete;
    FastComposition& operator=(const FastComposition&) = delete;

    bool compose(const Frames& frames, const CompositionSettings& settings, unsigned char* out,
                 std::string* error);

    // Works out the maps and the plan for settings ahead of the first compose
    // with them, which otherwise takes tens of milliseconds longer.
    void prepare(const CompositionSettings& settings);

    // compose, recording in trace the distinct cache lines the composite
    // touches, from the plan and map entries the kernels follow. Far slower;
    // for benchmarks. Only on a one-thread composition.
    bool composeTraced(const Frames& frames, const CompositionSettings& settings,
                       unsigned char* out, LineTrace& trace, std::string* error);

    // CPU time the worker threads have used so far; the calling thread's share
    // is the caller's to measure.
    double workerCpuSeconds() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace skyplan
