// Small fixtures for composition tests: eight owned frames and views on them.
#pragma once

#include <array>
#include <cstdint>
#include <random>
#include <vector>

#include "Composition.h"

namespace skyplan::test {

struct FrameSet {
    std::array<std::vector<std::uint8_t>, kSlotCount> bytes;
    std::array<int, kSlotCount> width{};
    std::array<int, kSlotCount> height{};

    FrameSet()
    {
        for (int s = 0; s < kSlotCount; ++s)
            resize(s, kFrameWidth, kFrameHeight);
    }

    void resize(int slot, int w, int h)
    {
        width[slot] = w;
        height[slot] = h;
        bytes[slot].assign(std::size_t(w) * h * 3, 0);
    }

    std::uint8_t* pixel(int slot, int x, int y)
    {
        return bytes[slot].data() + (std::size_t(y) * width[slot] + x) * 3;
    }

    void fill(int slot, std::uint8_t b, std::uint8_t g, std::uint8_t r)
    {
        for (std::size_t i = 0; i + 2 < bytes[slot].size(); i += 3) {
            bytes[slot][i] = b;
            bytes[slot][i + 1] = g;
            bytes[slot][i + 2] = r;
        }
    }

    void fillAll(std::uint8_t b, std::uint8_t g, std::uint8_t r)
    {
        for (int s = 0; s < kSlotCount; ++s)
            fill(s, b, g, r);
    }

    void randomise(std::uint32_t seed)
    {
        std::mt19937 rng(seed);
        for (auto& frame : bytes)
            for (auto& byte : frame)
                byte = std::uint8_t(rng());
    }

    Frames frames() const
    {
        Frames f;
        for (int s = 0; s < kSlotCount; ++s) {
            f[s] = {width[s], height[s], bytes[s].data(), bytes[s].size()};
        }
        return f;
    }
};

inline std::vector<std::uint8_t> composite()
{
    return std::vector<std::uint8_t>(kCompositeBytes, 0x5a);
}

} // namespace skyplan::test
