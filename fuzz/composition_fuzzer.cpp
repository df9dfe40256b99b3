// The composer's input check and composition, differentially: frames of any
// size and byte length (each backed by a buffer of exactly that length) and
// any parameters; when checkConfiguration accepts the parameters, the
// reference and the fast composition must agree on accepting the frames, and
// when they accept, write byte-identical composites. A refusal writes nothing.
//
// Input, read from the front (see ByteReader): one flag byte; per slot a
// shape byte (below 200: a well-formed 320 x 240 frame), with width, height
// and length fields for the other shapes, and a pixel seed; per integer
// parameter a mode byte and its value (in range, as text, or raw); per
// Display_X a mode byte and its text.
#include "ComposerParameters.h"
#include "Composition.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ByteReader.h"
#include "FuzzCheck.h"

using skyplan::fuzz::ByteReader;
using skyplan::fuzz::require;

namespace {

constexpr std::size_t kWellFormedLength =
    std::size_t(skyplan::kFrameWidth) * skyplan::kFrameHeight * 3;
// Larger frames say nothing new and slow every run.
constexpr int kLargestSide = 700;

struct FrameBuffers {
    std::array<std::unique_ptr<unsigned char[]>, skyplan::kSlotCount> storage;
    skyplan::Frames frames;
};

// Bytes from a small generator: smooth ramps with noise, so sampling sees
// both edges and gradients.
void fillPixels(unsigned char* pixels, std::size_t length, std::uint8_t seed)
{
    std::uint32_t state = 0x9e3779b9u ^ (std::uint32_t(seed) * 0x01000193u);
    for (std::size_t i = 0; i < length; ++i) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        const std::uint32_t ramp = static_cast<std::uint32_t>(i / 3 % 320);
        pixels[i] = static_cast<unsigned char>((seed & 1) ? state : ramp + (state & 15));
    }
}

std::size_t lengthFor(ByteReader& in, int width, int height)
{
    const std::size_t exact = std::size_t(width) * height * 3;
    switch (in.byte() % 5) {
    case 0:
        return exact;
    case 1:
        return exact > 0 ? exact - 1 : 0;
    case 2:
        return exact + 1;
    case 3:
        return 0;
    default:
        return in.u32() % (2 * kWellFormedLength);
    }
}

void readFrames(ByteReader& in, FrameBuffers& buffers)
{
    for (int slot = 0; slot < skyplan::kSlotCount; ++slot) {
        skyplan::FrameRef& frame = buffers.frames[slot];
        const std::uint8_t shape = in.byte();
        std::size_t length = kWellFormedLength;
        frame.width = skyplan::kFrameWidth;
        frame.height = skyplan::kFrameHeight;
        if (shape >= 200) {
            frame.width = in.u16() % (kLargestSide + 1);
            frame.height = in.u16() % (kLargestSide + 1);
            length = lengthFor(in, frame.width, frame.height);
        }
        // A null view stands for a slot whose record carried no bytes at all.
        if (shape == 255) {
            frame.pixels = nullptr;
            frame.length = length;
            continue;
        }
        buffers.storage[slot].reset(new unsigned char[length]);
        fillPixels(buffers.storage[slot].get(), length, in.byte());
        frame.pixels = buffers.storage[slot].get();
        frame.length = length;
    }
}

skyplan::ComposerParameters readParameters(ByteReader& in)
{
    skyplan::ComposerParameters parameters;
    for (int i = 0; i < skyplan::kIntegerParameterCount; ++i) {
        const skyplan::ParameterSpec& parameter = skyplan::kComposerParameters[i];
        const std::uint8_t mode = in.byte();
        if (mode < 200) {
            const std::uint32_t span = std::uint32_t(parameter.max - parameter.min) + 1;
            skyplan::integerParameter(parameters, i) =
                parameter.min + static_cast<int>(in.u16() % span);
        } else if (mode < 230) {
            skyplan::setParameter(parameters, parameter.name, in.text(), nullptr);
        } else {
            skyplan::integerParameter(parameters, i) = static_cast<int>(in.u32());
        }
    }
    for (int slot = 0; slot < skyplan::kSlotCount; ++slot) {
        const std::uint8_t mode = in.byte();
        std::string& display = skyplan::displayParameter(parameters, slot);
        if (mode < 200)
            display = (mode & 1) ? "Off" : "On";
        else
            display = in.text();
    }
    return parameters;
}

bool untouched(const std::vector<unsigned char>& out, unsigned char fill)
{
    for (unsigned char byte : out)
        if (byte != fill)
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Worker threads of the fast composition live as long as its object; one
    // object per thread count serves the whole run, as in the composer.
    static skyplan::ReferenceComposition reference(1);
    static skyplan::FastComposition fastSingle(1);
    static skyplan::FastComposition fastStriped(3);

    ByteReader in(data, size);
    const std::uint8_t flags = in.byte();
    FrameBuffers buffers;
    readFrames(in, buffers);
    const skyplan::ComposerParameters parameters = readParameters(in);

    skyplan::CompositionSettings settings;
    if (!skyplan::checkConfiguration(parameters, &settings))
        return 0;

    skyplan::FastComposition& fast = (flags & 1) ? fastStriped : fastSingle;
    std::vector<unsigned char> expected(skyplan::kCompositeBytes, 0xa5);
    std::vector<unsigned char> actual(skyplan::kCompositeBytes, 0x5a);
    // Composing the default layout first makes the fast composition change its
    // cached sampling maps within this one input.
    if (flags & 2)
        fast.compose(buffers.frames, skyplan::defaultCompositionSettings(), actual.data(), nullptr);
    std::fill(actual.begin(), actual.end(), 0x5a);

    std::string referenceError, fastError;
    const bool referenceOk =
        reference.compose(buffers.frames, settings, expected.data(), &referenceError);
    const bool fastOk = fast.compose(buffers.frames, settings, actual.data(), &fastError);
    require(referenceOk == fastOk, "both compositions accept the same input");
    if (!referenceOk) {
        require(!referenceError.empty() && referenceError == fastError,
                "both refuse with the same message");
        require(untouched(expected, 0xa5) && untouched(actual, 0x5a), "a refusal writes nothing");
        return 0;
    }
    require(std::memcmp(expected.data(), actual.data(), expected.size()) == 0,
            "the fast composite is byte-identical to the reference");
    return 0;
}
