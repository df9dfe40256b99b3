// The fast composition and its sampling maps against the definition: OpenCV's
// warps and the straightforward composition, byte for byte.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "BilinearSampling.h"
#include "ComposerParameters.h"
#include "FrameSet.h"
#include "GroundPlaneGeometry.h"

namespace skyplan {
namespace {

// Random content with bright border rows and columns, where the border
// handling of the samplers shows.
cv::Mat testImage(std::uint32_t seed)
{
    cv::Mat image(kFrameHeight, kFrameWidth, CV_8UC3);
    cv::RNG rng(seed);
    rng.fill(image, cv::RNG::UNIFORM, 0, 256);
    image.row(0).setTo(cv::Scalar(255, 250, 245));
    image.row(kFrameHeight - 1).setTo(cv::Scalar(251, 255, 247));
    image.col(0).setTo(cv::Scalar(255, 255, 255));
    image.col(kFrameWidth - 1).setTo(cv::Scalar(249, 253, 255));
    return image;
}

cv::Mat warpThrough(const SampleMap& map, const cv::Mat& src)
{
    cv::Mat dst(map.height, map.width, CV_8UC3, cv::Scalar(1, 2, 3));
    const SourceImage source{src.data, src.cols, src.rows, src.step};
    warpRect(source, map, cv::Rect(0, 0, map.width, map.height), dst.data, dst.step);
    return dst;
}

// The kernels this CPU runs; each must give OpenCV's bytes. Selecting one
// for a scope and restoring the fastest afterwards.
std::vector<SamplingKernel> runnableKernels()
{
    std::vector<SamplingKernel> kernels = {SamplingKernel::Portable};
    if (avx2SamplingKernels())
        kernels.push_back(SamplingKernel::Avx2);
    return kernels;
}

const char* kernelName(SamplingKernel k)
{
    return k == SamplingKernel::Avx2 ? "avx2" : "portable";
}

struct KernelScope {
    explicit KernelScope(SamplingKernel k)
        : previous(selectedSamplingKernel())
    {
        EXPECT_TRUE(selectSamplingKernel(k));
    }
    ~KernelScope() { selectSamplingKernel(previous); }
    SamplingKernel previous;
};

int differingPixels(const cv::Mat& a, const cv::Mat& b)
{
    cv::Mat diff;
    cv::absdiff(a, b, diff);
    return cv::countNonZero(diff.reshape(1));
}

TEST(SamplingMap, GroundPlaneWarpMatchesWarpPerspective)
{
    SampleMap map;
    cv::Matx33d ground;
    groundPlaneMatrix().copyTo(ground);
    buildPerspectiveMap(ground, {kFrameWidth, kFrameHeight}, &map);
    for (SamplingKernel kernel : runnableKernels()) {
        KernelScope scope(kernel);
        for (std::uint32_t seed : {1u, 2u, 3u}) {
            const cv::Mat src = testImage(seed);
            cv::Mat expected;
            cv::warpPerspective(src, expected, groundPlaneMatrix(), src.size(), cv::INTER_LINEAR,
                                cv::BORDER_CONSTANT, cv::Scalar(0, 0, 0));
            EXPECT_EQ(differingPixels(warpThrough(map, src), expected), 0)
                << kernelName(kernel) << " seed " << seed;
        }
    }
}

TEST(SamplingMap, RotationMatchesWarpAffineForEveryAngleInRange)
{
    const cv::Point2f centre(kFrameWidth * 0.5f, kFrameHeight * 0.5f);
    SampleMap map;
    const cv::Mat src = testImage(7);
    int failures = 0;
    for (int angle = -360; angle <= 360; ++angle) {
        const cv::Mat rotation = cv::getRotationMatrix2D(centre, angle, 1.0);
        buildAffineMap(cv::Matx23d(rotation), src.size(), &map);
        cv::Mat expected;
        cv::warpAffine(src, expected, rotation, src.size(), cv::INTER_LINEAR, cv::BORDER_CONSTANT,
                       cv::Scalar(0, 0, 0));
        for (SamplingKernel kernel : runnableKernels()) {
            KernelScope scope(kernel);
            const int differing = differingPixels(warpThrough(map, src), expected);
            if (differing != 0 && ++failures <= 5)
                ADD_FAILURE() << kernelName(kernel) << " angle " << angle << ": " << differing;
        }
    }
    EXPECT_EQ(failures, 0);
}

CompositionSettings randomSettings(std::mt19937& rng)
{
    ComposerParameters p;
    for (int i = 0; i < kIntegerParameterCount; ++i) {
        const ParameterSpec& spec = kComposerParameters[i];
        std::uniform_int_distribution<int> value(spec.min, spec.max);
        // Bounds of the ranges come up often: they put slots against the edges.
        switch (rng() % 4) {
        case 0:
            integerParameter(p, i) = spec.min;
            break;
        case 1:
            integerParameter(p, i) = spec.max;
            break;
        default:
            integerParameter(p, i) = value(rng);
        }
    }
    for (int slot = 0; slot < kSlotCount; ++slot)
        displayParameter(p, slot) = rng() % 5 ? "On" : "Off";
    CompositionSettings settings;
    EXPECT_TRUE(checkConfiguration(p, &settings));
    return settings;
}

// Frames with regions of the two empty colours, where layer 2 fills in.
void paintEmptyPatches(test::FrameSet& set, std::mt19937& rng)
{
    for (int slot = 0; slot < kSlotCount; ++slot) {
        for (int patch = 0; patch < 3; ++patch) {
            const std::uint8_t value = patch % 2 ? 0 : kBackground;
            const int x0 = int(rng() % kFrameWidth), y0 = int(rng() % kFrameHeight);
            for (int y = y0; y < std::min(kFrameHeight, y0 + 60); ++y)
                for (int x = x0; x < std::min(kFrameWidth, x0 + 80); ++x) {
                    std::uint8_t* p = set.pixel(slot, x, y);
                    p[0] = p[1] = p[2] = value;
                }
        }
    }
}

// Bright first and last rows and columns, where the samplers meet the border.
void brightenBorders(test::FrameSet& set)
{
    for (int slot = 0; slot < kSlotCount; ++slot) {
        for (int x = 0; x < kFrameWidth; ++x)
            for (int y : {0, kFrameHeight - 1})
                std::memset(set.pixel(slot, x, y), 255, 3);
        for (int y = 0; y < kFrameHeight; ++y)
            for (int x : {0, kFrameWidth - 1})
                std::memset(set.pixel(slot, x, y), 250, 3);
    }
}

void expectSameAsReference(FastComposition& fast, const test::FrameSet& set,
                           const CompositionSettings& settings, const std::string& what)
{
    ReferenceComposition reference(1);
    auto expected = test::composite();
    auto actual = test::composite();
    std::string error;
    ASSERT_TRUE(reference.compose(set.frames(), settings, expected.data(), &error)) << error;
    ASSERT_TRUE(fast.compose(set.frames(), settings, actual.data(), &error)) << error;
    std::size_t first = 0;
    while (first < expected.size() && expected[first] == actual[first])
        ++first;
    EXPECT_EQ(first, expected.size())
        << what << ": first differing byte " << first << " (pixel " << first / 3 % kCompositeWidth
        << ", " << first / 3 / kCompositeWidth << ")";
}

// One composition object through many composites, so that cached maps meet
// angle and position changes, on one thread and on several.
TEST(FastComposition, MatchesReferenceOnRandomFramesAndConfigurations)
{
    for (int threads : {1, 4}) {
        FastComposition fast(threads);
        std::mt19937 rng(1234 + threads);
        test::FrameSet set;
        for (int run = 0; run < 12; ++run) {
            set.randomise(std::uint32_t(rng()));
            if (run % 3 == 1)
                paintEmptyPatches(set, rng);
            if (run % 3 == 2)
                brightenBorders(set);
            const CompositionSettings settings =
                run == 0 ? defaultCompositionSettings() : randomSettings(rng);
            // Prepared for these settings, for others, or not at all.
            if (run % 4 == 1)
                fast.prepare(settings);
            if (run % 4 == 2)
                fast.prepare(randomSettings(rng));
            expectSameAsReference(fast, set, settings,
                                  "threads " + std::to_string(threads) + " run " +
                                      std::to_string(run));
        }
    }
}

// The same through whole composites with every kernel the CPU runs.
TEST(FastComposition, MatchesReferenceWithEveryKernel)
{
    for (SamplingKernel kernel : runnableKernels()) {
        KernelScope scope(kernel);
        FastComposition fast(2);
        std::mt19937 rng(77);
        test::FrameSet set;
        for (int run = 0; run < 4; ++run) {
            set.randomise(std::uint32_t(rng()));
            if (run % 2)
                paintEmptyPatches(set, rng);
            const CompositionSettings settings =
                run == 0 ? defaultCompositionSettings() : randomSettings(rng);
            expectSameAsReference(fast, set, settings,
                                  std::string(kernelName(kernel)) + " run " + std::to_string(run));
        }
    }
}

// Rotations by whole quarter turns move whole pixels, and such slots are
// sampled straight from their frames; angles next to them are not. One
// object goes back and forth between the two kinds for every rotated slot.
TEST(FastComposition, MatchesReferenceAtAndNextToQuarterTurns)
{
    FastComposition fast(3);
    test::FrameSet set;
    set.randomise(5);
    brightenBorders(set);
    for (int angle : {0, 90, 91, -90, 180, -180, -179, 270, -270, 360, -360, 1, 0}) {
        CompositionSettings settings = defaultCompositionSettings();
        for (int slot : kLayer2Slots)
            settings.angle[slot] = angle;
        settings.angle[4] = angle; // E, the rotated slot of layer 1
        expectSameAsReference(fast, set, settings, "angle " + std::to_string(angle));
    }
}

// Display switches and positions change between composites of one object:
// nothing of the previous composite's layout may linger.
TEST(FastComposition, MatchesReferenceAsSwitchesAndPositionsChange)
{
    FastComposition fast(2);
    test::FrameSet set;
    set.randomise(11);
    std::mt19937 rng(3);
    paintEmptyPatches(set, rng);
    CompositionSettings settings = defaultCompositionSettings();
    expectSameAsReference(fast, set, settings, "defaults");
    for (int slot = 0; slot < kSlotCount; ++slot) {
        settings.display[slot] = false;
        expectSameAsReference(fast, set, settings,
                              std::string("off up to slot ") + char('A' + slot));
    }
    settings = defaultCompositionSettings();
    for (int slot = 0; slot < kSlotCount; ++slot) {
        settings.x[slot] = (settings.x[slot] + 37 * (slot + 1)) % 200;
        settings.y[slot] = (settings.y[slot] + 23 * (slot + 1)) % 300;
        expectSameAsReference(fast, set, settings,
                              std::string("moved up to slot ") + char('A' + slot));
    }
}

TEST(SamplingMap, QuarterTurnRotationsMoveWholePixels)
{
    const cv::Point2f centre(kFrameWidth * 0.5f, kFrameHeight * 0.5f);
    SampleMap map;
    for (int angle : {0, 90, -90, 180, -180, 270, 360}) {
        buildAffineMap(cv::getRotationMatrix2D(centre, angle, 1.0), {kFrameWidth, kFrameHeight},
                       &map);
        EXPECT_TRUE(movesWholePixels(map)) << "angle " << angle;
    }
    buildAffineMap(cv::getRotationMatrix2D(centre, 24, 1.0), {kFrameWidth, kFrameHeight}, &map);
    EXPECT_FALSE(movesWholePixels(map));
}

// Frames of one colour leave most samples empty: the next composite then
// warps whole images, whatever its own frames and settings are.
TEST(FastComposition, MatchesReferenceOnUniformFramesAndAfterThem)
{
    FastComposition fast(2);
    test::FrameSet set;
    std::mt19937 rng(9);
    const std::array<std::array<std::uint8_t, 3>, 4> colours = {
        {{0, 0, 0}, {kBackground, kBackground, kBackground}, {255, 255, 255}, {205, 205, 204}}};
    for (const auto& c : colours) {
        const std::string colour = std::to_string(c[0]) + "," + std::to_string(c[2]);
        set.fillAll(c[0], c[1], c[2]);
        expectSameAsReference(fast, set, defaultCompositionSettings(), "colour " + colour);
        set.randomise(std::uint32_t(rng()));
        paintEmptyPatches(set, rng);
        expectSameAsReference(fast, set, randomSettings(rng),
                              "random frames after colour " + colour);
    }
}

// The shipped sample frames: photo-like content with smooth areas and edges.
TEST(FastComposition, MatchesReferenceOnSampleFrames)
{
    test::FrameSet set;
    for (int slot = 0; slot < kSlotCount; ++slot) {
        const std::string path =
            std::string(SKYPLAN_SOURCE_DIR) + "/samples/frames/" + char('A' + slot) + ".png";
        const cv::Mat image = cv::imread(path, cv::IMREAD_COLOR);
        ASSERT_EQ(image.size(), cv::Size(kFrameWidth, kFrameHeight)) << path;
        std::memcpy(set.bytes[slot].data(), image.data, set.bytes[slot].size());
    }
    FastComposition fast(3);
    expectSameAsReference(fast, set, defaultCompositionSettings(), "samples, defaults");
    // Every range bound at once, both ways.
    for (bool upper : {false, true}) {
        ComposerParameters p;
        for (int i = 0; i < kIntegerParameterCount; ++i)
            integerParameter(p, i) =
                upper ? kComposerParameters[i].max : kComposerParameters[i].min;
        CompositionSettings s;
        ASSERT_TRUE(checkConfiguration(p, &s));
        expectSameAsReference(fast, set, s,
                              upper ? "samples, upper bounds" : "samples, lower bounds");
    }
}

TEST(FastComposition, RejectsBadFramesWithoutWriting)
{
    FastComposition fast(1);
    test::FrameSet set;
    set.resize(5, 640, 480);
    auto out = test::composite();
    std::string error;
    EXPECT_FALSE(fast.compose(set.frames(), defaultCompositionSettings(), out.data(), &error));
    EXPECT_NE(error.find("slot F"), std::string::npos) << error;
    EXPECT_EQ(std::count(out.begin(), out.end(), 0x5a), std::ptrdiff_t(out.size()));
}

} // namespace
} // namespace skyplan
