#include "LineTrace.h"

#include <algorithm>

namespace skyplan {

void LineTrace::touch(TracedData kind, const void* p, std::size_t bytes)
{
    if (bytes == 0)
        return;
    const std::uintptr_t first = reinterpret_cast<std::uintptr_t>(p) / kTracedLineBytes;
    const std::uintptr_t last =
        (reinterpret_cast<std::uintptr_t>(p) + bytes - 1) / kTracedLineBytes;
    for (std::uintptr_t line = first; line <= last; ++line)
        lines_[std::size_t(kind)].insert(line);
}

std::size_t LineTrace::lines() const
{
    std::size_t total = 0;
    for (const auto& kind : lines_)
        total += kind.size();
    return total;
}

void traceSample(LineTrace& trace, TracedData srcKind, const SourceImage& src, const SampleMap& map,
                 std::size_t index)
{
    trace.touch(TracedData::Tables, &map.packed[index], sizeof(std::uint32_t));
    const std::uint32_t e = map.packed[index];
    if (!(e & kPackedSpecial)) {
        // Two 16-byte loads, one per source row.
        const std::uint8_t* s0 = src.pixels + std::size_t(e & kPackedIndexMask) * 3;
        trace.touch(srcKind, s0, 16);
        trace.touch(srcKind, s0 + kPackedStride, 16);
        return;
    }
    if (e & kPackedOutside)
        return;
    // Near the edge: the full entry and the taps inside the source.
    trace.touch(TracedData::Tables, &map.xy[2 * index], 2 * sizeof(std::int16_t));
    trace.touch(TracedData::Tables, &map.table[index], sizeof(std::uint16_t));
    const int sx = map.xy[2 * index], sy = map.xy[2 * index + 1];
    for (int y = std::max(sy, 0); y <= std::min(sy + 1, src.height - 1); ++y)
        for (int x = std::max(sx, 0); x <= std::min(sx + 1, src.width - 1); ++x)
            trace.touch(srcKind, src.pixels + std::size_t(y) * src.stride + std::size_t(x) * 3, 3);
}

void traceSampleRow(LineTrace& trace, TracedData srcKind, const SourceImage& src,
                    const SampleMap& map, std::size_t first, int count)
{
    for (int i = 0; i < count; ++i)
        traceSample(trace, srcKind, src, map, first + std::size_t(i));
}

} // namespace skyplan
