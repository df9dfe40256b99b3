// The straightforward composition against the rules of the composite: layers,
// the empty-pixel rule, background, output window, and input rejection (for
// both compositions).
#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include "FrameSet.h"
#include "GroundPlaneGeometry.h"

namespace skyplan {
namespace {

using Pixel = cv::Vec3b;
const Pixel kGrey(kBackground, kBackground, kBackground);

// Slot images as the definition builds them, straight from the OpenCV calls.
cv::Mat turnedImage(const test::FrameSet& set, int slot, int angle)
{
    const cv::Mat frame(kFrameHeight, kFrameWidth, CV_8UC3,
                        const_cast<std::uint8_t*>(set.bytes[slot].data()));
    cv::Mat warped;
    cv::warpPerspective(frame, warped, groundPlaneMatrix(), frame.size(), cv::INTER_LINEAR,
                        cv::BORDER_CONSTANT, cv::Scalar());
    switch (kSlotLayouts[slot].turn) {
    case SlotTurn::Unchanged:
        return warped;
    case SlotTurn::Rotated: {
        cv::Mat turned;
        cv::warpAffine(warped, turned, cv::getRotationMatrix2D({160.f, 120.f}, angle, 1.0),
                       frame.size(), cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar());
        return turned;
    }
    case SlotTurn::QuarterClockwise: {
        cv::Mat turned;
        cv::rotate(warped, turned, cv::ROTATE_90_CLOCKWISE);
        return turned;
    }
    case SlotTurn::QuarterCounterClockwise: {
        cv::Mat turned;
        cv::rotate(warped, turned, cv::ROTATE_90_COUNTERCLOCKWISE);
        return turned;
    }
    }
    return warped;
}

bool empty(const Pixel& p)
{
    return p == Pixel(0, 0, 0) || p == kGrey;
}
Pixel shown(const Pixel& p)
{
    return p == Pixel(0, 0, 0) ? kGrey : p;
}

struct Composite {
    std::vector<std::uint8_t> bytes;
    Pixel at(int canvasX, int canvasY) const
    {
        const std::size_t i =
            (std::size_t(canvasY - kWindowTop) * kCompositeWidth + (canvasX - kWindowLeft)) * 3;
        return Pixel(bytes[i], bytes[i + 1], bytes[i + 2]);
    }
};

Composite compose(const test::FrameSet& set, const CompositionSettings& settings)
{
    Composite c{test::composite()};
    ReferenceComposition reference(1);
    std::string error;
    EXPECT_TRUE(reference.compose(set.frames(), settings, c.bytes.data(), &error)) << error;
    return c;
}

CompositionSettings only(std::initializer_list<int> slots)
{
    CompositionSettings s = defaultCompositionSettings();
    s.display.fill(false);
    for (int slot : slots)
        s.display[slot] = true;
    return s;
}

cv::Rect windowRect()
{
    return cv::Rect(kWindowLeft, kWindowTop, kCompositeWidth, kCompositeHeight);
}

cv::Rect placed(const CompositionSettings& s, int slot)
{
    return cv::Rect(s.x[slot], s.y[slot], kSlotLayouts[slot].width, kSlotLayouts[slot].height);
}

template <typename Check>
void forEachCanvasPixel(cv::Rect area, Check check)
{
    const cv::Rect r = area & windowRect();
    for (int y = r.y; y < r.br().y; ++y)
        for (int x = r.x; x < r.br().x; ++x)
            check(x, y);
}

TEST(ReferenceComposition, AllSwitchesOffGiveOnlyBackground)
{
    test::FrameSet set;
    set.randomise(1);
    const Composite c = compose(set, only({}));
    EXPECT_EQ(std::count(c.bytes.begin(), c.bytes.end(), kBackground),
              std::ptrdiff_t(kCompositeBytes));
}

TEST(ReferenceComposition, BlackEverywhereBecomesBackground)
{
    test::FrameSet set;
    set.fillAll(0, 0, 0);
    const Composite c = compose(set, defaultCompositionSettings());
    EXPECT_EQ(std::count(c.bytes.begin(), c.bytes.end(), kBackground),
              std::ptrdiff_t(kCompositeBytes));
}

// Slot A alone at (135, 0): composite rows 0..168, columns 100..419 show its
// rows 71..239; everything else is background.
TEST(ReferenceComposition, OnlySlotAShowsItsWarpedImageInTheWindow)
{
    test::FrameSet set;
    set.randomise(2);
    const CompositionSettings s = only({0});
    const Composite c = compose(set, s);
    const cv::Mat a = turnedImage(set, 0, 0);
    int mismatches = 0;
    forEachCanvasPixel(windowRect(), [&](int x, int y) {
        const bool inA = placed(s, 0).contains({x, y});
        const Pixel expected = inA ? shown(a.at<Pixel>(y - s.y[0], x - s.x[0])) : kGrey;
        mismatches += c.at(x, y) != expected;
    });
    EXPECT_EQ(mismatches, 0);
    EXPECT_EQ(placed(s, 0) & windowRect(), cv::Rect(135, 71, 320, 169));
}

// A (third in layer 1) covers C (first) with all its pixels, the black band
// its warp leaves included.
TEST(ReferenceComposition, LaterLayer1SlotCoversEarlierOneBlackIncluded)
{
    test::FrameSet set;
    set.fill(2, 10, 20, 30);
    set.fill(0, 40, 50, 60);
    const CompositionSettings s = only({2, 0});
    const Composite c = compose(set, s);
    const cv::Mat a = turnedImage(set, 0, 0);
    const cv::Rect overlap = placed(s, 0) & placed(s, 2);
    ASSERT_EQ(overlap, cv::Rect(337, 160, 118, 80));
    int blackOfA = 0, mismatches = 0;
    forEachCanvasPixel(overlap, [&](int x, int y) {
        const Pixel pa = a.at<Pixel>(y - s.y[0], x - s.x[0]);
        blackOfA += pa == Pixel(0, 0, 0);
        mismatches += c.at(x, y) != shown(pa);
    });
    EXPECT_EQ(mismatches, 0);
    EXPECT_GT(blackOfA, 0) << "the overlap should hold some of A's black band";
}

// B (layer 2) writes only where A left the canvas empty: A's black band and
// A's pixels that are exactly background grey, never A's other pixels.
TEST(ReferenceComposition, Layer2FillsOnlyEmptyPixels)
{
    struct Case {
        const char* what;
        Pixel frameA;
    } cases[] = {{"ordinary A", Pixel(40, 50, 60)}, {"A exactly grey", kGrey}};
    for (const Case& k : cases) {
        test::FrameSet set;
        set.fill(0, k.frameA[0], k.frameA[1], k.frameA[2]);
        set.fill(1, 70, 80, 90);
        const CompositionSettings s = only({0, 1});
        const Composite c = compose(set, s);
        const cv::Mat a = turnedImage(set, 0, 0);
        const cv::Mat b = turnedImage(set, 1, s.angle[1]);
        int filledByB = 0, mismatches = 0;
        forEachCanvasPixel(placed(s, 0) & placed(s, 1), [&](int x, int y) {
            const Pixel pa = a.at<Pixel>(y - s.y[0], x - s.x[0]);
            const Pixel pb = b.at<Pixel>(y - s.y[1], x - s.x[1]);
            const Pixel expected = empty(pa) ? shown(pb) : pa;
            filledByB += empty(pa) && !empty(pb);
            mismatches += c.at(x, y) != expected;
        });
        EXPECT_EQ(mismatches, 0) << k.what;
        EXPECT_GT(filledByB, 1000) << k.what;
    }
}

// H is first in layer 2: where H wrote a non-empty pixel, B (second) cannot.
TEST(ReferenceComposition, EarlierLayer2SlotKeepsItsPixels)
{
    test::FrameSet set;
    set.fill(7, 11, 22, 33);
    set.fill(1, 70, 80, 90);
    const CompositionSettings s = only({7, 1});
    const Composite c = compose(set, s);
    const cv::Mat h = turnedImage(set, 7, s.angle[7]);
    const cv::Mat b = turnedImage(set, 1, s.angle[1]);
    int mismatches = 0;
    forEachCanvasPixel(placed(s, 7) & placed(s, 1), [&](int x, int y) {
        const Pixel ph = h.at<Pixel>(y - s.y[7], x - s.x[7]);
        const Pixel pb = b.at<Pixel>(y - s.y[1], x - s.x[1]);
        mismatches += c.at(x, y) != (empty(ph) ? shown(pb) : ph);
    });
    EXPECT_EQ(mismatches, 0);
}

TEST(ReferenceComposition, EquivalentAnglesGiveTheSameComposite)
{
    struct Case {
        int slot;
        int angle;
        int same;
    } cases[] = {{1, -24, 336}, {4, -180, 180}, {7, 0, 360}, {7, -360, 0}, {3, 90, -270}};
    test::FrameSet set;
    set.randomise(3);
    for (const Case& k : cases) {
        CompositionSettings s = defaultCompositionSettings();
        s.angle[k.slot] = k.angle;
        const Composite first = compose(set, s);
        s.angle[k.slot] = k.same;
        EXPECT_EQ(first.bytes, compose(set, s).bytes)
            << "slot " << k.slot << ": " << k.angle << " vs " << k.same;
    }
}

// C at column 337 reaches the canvas's right edge; the window shows its
// columns up to canvas column 505.
TEST(ReferenceComposition, SlotCAgainstTheRightEdge)
{
    test::FrameSet set;
    set.randomise(4);
    CompositionSettings s = only({2});
    s.x[2] = 337;
    s.y[2] = 320;
    const Composite c = compose(set, s);
    const cv::Mat turned = turnedImage(set, 2, 0);
    ASSERT_EQ(placed(s, 2).br(), cv::Point(kCanvasWidth, kCanvasHeight));
    int mismatches = 0;
    forEachCanvasPixel(placed(s, 2), [&](int x, int y) {
        mismatches += c.at(x, y) != shown(turned.at<Pixel>(y - s.y[2], x - s.x[2]));
    });
    EXPECT_EQ(mismatches, 0);
    EXPECT_EQ(c.at(505, 565), shown(turned.at<Pixel>(565 - 320, 505 - 337)));
}

// Frames outside the definition are refused by both compositions, with the
// slot and its size named, and the output left as it was.
TEST(Composition, RejectsFramesOutsideTheDefinition)
{
    struct Case {
        int slot;
        int width, height;
        std::ptrdiff_t extraBytes;
        bool nullPixels;
        const char* named;
    } cases[] = {
        {0, 319, 240, 0, false, "slot A: frame is 319x240"},
        {3, 320, 0, 0, false, "slot D: frame is 320x0"},
        {7, 640, 480, 0, false, "slot H: frame is 640x480"},
        {2, 320, 240, -1, false, "slot C: frame is 320x240 with 230399"},
        {5, 320, 240, 3, false, "slot F: frame is 320x240 with 230403"},
        {6, 320, 240, 0, true, "slot G: frame is 320x240 with 0"},
        {1, 240, 320, 0, false, "slot B: frame is 240x320"},
    };
    for (const Case& k : cases) {
        test::FrameSet set;
        set.randomise(5);
        set.resize(k.slot, k.width, k.height);
        Frames frames = set.frames();
        frames[k.slot].length = std::size_t(std::ptrdiff_t(frames[k.slot].length) + k.extraBytes);
        if (k.extraBytes > 0)
            set.bytes[k.slot].resize(frames[k.slot].length);
        frames[k.slot].pixels = k.nullPixels ? nullptr : set.bytes[k.slot].data();
        EXPECT_NE(checkFrames(frames).find(k.named), std::string::npos) << checkFrames(frames);

        ReferenceComposition reference(1);
        FastComposition fast(2);
        for (int which = 0; which < 2; ++which) {
            auto out = test::composite();
            std::string error;
            const bool ok = which == 0
                ? reference.compose(frames, defaultCompositionSettings(), out.data(), &error)
                : fast.compose(frames, defaultCompositionSettings(), out.data(), &error);
            EXPECT_FALSE(ok) << k.named;
            EXPECT_NE(error.find(k.named), std::string::npos) << error;
            EXPECT_EQ(std::count(out.begin(), out.end(), 0x5a), std::ptrdiff_t(kCompositeBytes))
                << k.named;
        }
    }
}

TEST(Composition, RejectsPositionsOffTheCanvas)
{
    test::FrameSet set;
    CompositionSettings s = defaultCompositionSettings();
    s.x[0] = 258; // 258 + 320 > 577
    auto out = test::composite();
    std::string error;
    EXPECT_FALSE(ReferenceComposition(1).compose(set.frames(), s, out.data(), &error));
    EXPECT_NE(error.find("slot A"), std::string::npos) << error;
    EXPECT_FALSE(FastComposition(1).compose(set.frames(), s, out.data(), &error));
    EXPECT_EQ(std::count(out.begin(), out.end(), 0x5a), std::ptrdiff_t(kCompositeBytes));
}

TEST(Composition, FramesAreValidWhenExactlyAsDefined)
{
    test::FrameSet set;
    EXPECT_EQ(checkFrames(set.frames()), "");
}

} // namespace
} // namespace skyplan
