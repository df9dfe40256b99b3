// The distinct 64-byte cache lines one composite touches, by kind of data, as
// the fast composition records them while it follows its own plan and map
// entries (FastComposition::composeTraced). For benchmarks only: recording
// costs far more than composing, and the composition without a trace has none
// of it.
#pragma once

#include "BilinearSampling.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <unordered_set>

namespace skyplan {

enum class TracedData { Tables, Frames, Scratch, Output, Count };

constexpr std::size_t kTracedLineBytes = 64;

class LineTrace {
public:
    void touch(TracedData kind, const void* p, std::size_t bytes);
    std::size_t lines(TracedData kind) const { return lines_[std::size_t(kind)].size(); }
    std::size_t lines() const;

private:
    std::array<std::unordered_set<std::uintptr_t>, std::size_t(TracedData::Count)> lines_;
};

// The lines samplePackedValue(src, map, index) reads, with the AVX2 kernel's
// loads; srcKind says what src is.
void traceSample(LineTrace& trace, TracedData srcKind, const SourceImage& src, const SampleMap& map,
                 std::size_t index);
// The same for sampleRow(src, map, first, count, ...).
void traceSampleRow(LineTrace& trace, TracedData srcKind, const SourceImage& src,
                    const SampleMap& map, std::size_t first, int count);

} // namespace skyplan
