// The scene composed by the composition library agrees with the scene's own
// overhead rendering, and the agreement bound catches a composite that puts
// a camera in the wrong slot, turns it wrong or places it wrong.
#include <gtest/gtest.h>

#include <array>
#include <opencv2/imgcodecs.hpp>
#include <string>
#include <utility>
#include <vector>

#include "Composition.h"
#include "GroundPlaneGeometry.h"
#include "scene/GroundAgreement.h"
#include "scene/SceneCamera.h"
#include "scene/SlotGeometry.h"
#include "scene/Yard.h"

namespace skyplan {
namespace {

cv::Mat compose(const std::array<cv::Mat, 8>& frames, const CompositionSettings& settings)
{
    Frames refs;
    for (int s = 0; s < 8; ++s) {
        const cv::Mat& f = frames[std::size_t(s)];
        refs[std::size_t(s)] = {f.cols, f.rows, f.data, f.total() * f.elemSize()};
    }
    cv::Mat out(kCompositeHeight, kCompositeWidth, CV_8UC3);
    std::string error;
    ReferenceComposition composition(1);
    EXPECT_TRUE(composition.compose(refs, settings, out.data, &error)) << error;
    return out;
}

std::array<cv::Mat, 8> sceneFrames(long frameIndex)
{
    std::array<cv::Mat, 8> frames;
    for (int s = 0; s < 8; ++s)
        renderSceneCamera(char('A' + s), frameIndex, frames[std::size_t(s)]);
    return frames;
}

class SceneComposition : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        std::array<cv::Mat, 8> shades;
        for (int s = 0; s < 8; ++s)
            shades[std::size_t(s)] = slotShadeFrame(s);
        owners_ = new cv::Mat(slotOwners(compose(shades, defaultCompositionSettings())));
    }
    static void TearDownTestSuite() { delete owners_; }
    static cv::Mat* owners_;
};
cv::Mat* SceneComposition::owners_ = nullptr;

TEST(SceneGeometry, MatchesTheComposersGeometry)
{
    const cv::Matx33d composer(groundPlaneMatrix());
    const cv::Matx33d scene = groundPlanePerspective();
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(scene.val[i], composer.val[i], 1e-9) << "element " << i;

    const CompositionSettings defaults = defaultCompositionSettings();
    for (int s = 0; s < 8; ++s) {
        SceneSlotView view;
        ASSERT_TRUE(defaultSlotView(char('A' + s), view));
        EXPECT_EQ(view.canvasX, defaults.x[std::size_t(s)]) << char('A' + s);
        EXPECT_EQ(view.canvasY, defaults.y[std::size_t(s)]) << char('A' + s);
        const SlotTurn turn = kSlotLayouts[std::size_t(s)].turn;
        const SceneTurn expected = turn == SlotTurn::Rotated ? SceneTurn::Rotate
            : turn == SlotTurn::QuarterClockwise             ? SceneTurn::QuarterClockwise
            : turn == SlotTurn::QuarterCounterClockwise      ? SceneTurn::QuarterCounterClockwise
                                                             : SceneTurn::None;
        EXPECT_EQ(view.turn, expected) << char('A' + s);
        if (turn == SlotTurn::Rotated) {
            EXPECT_EQ(view.angleDeg, defaults.angle[std::size_t(s)]) << char('A' + s);
        }
    }
}

TEST_F(SceneComposition, EverySlotAgreesWithTheGround)
{
    for (long f : {0L, 90L}) {
        const cv::Mat composite = compose(sceneFrames(f), defaultCompositionSettings());
        cv::Mat ground;
        renderGroundPlane(f, ground);
        const GroundAgreement a = compareWithGround(composite, ground, *owners_);
        EXPECT_GT(a.coveredFraction, 0.6);
        for (int s = 0; s < 8; ++s) {
            EXPECT_GT(a.pixels[std::size_t(s)], 2000) << char('A' + s);
            EXPECT_LT(a.meanAbsDiff[std::size_t(s)], kSceneAgreementBound)
                << char('A' + s) << ", frame " << f;
        }
        // A JPEG snapshot of it, compared away from the moving objects, too.
        std::vector<uchar> jpeg;
        ASSERT_TRUE(cv::imencode(".jpg", composite, jpeg));
        cv::Mat owners = owners_->clone();
        owners.setTo(cv::Scalar(kNoSlot), YardObjects::paths());
        renderGroundPlane(12345, ground);
        EXPECT_LT(compareWithGround(cv::imdecode(jpeg, cv::IMREAD_COLOR), ground, owners).worst,
                  kSceneAgreementBound);
    }
}

struct WrongSetup {
    const char* what;
    int slot; // the slot whose area must show the fault
    void (*apply)(std::array<cv::Mat, 8>& frames, CompositionSettings& settings);
};

const WrongSetup kWrongSetups[] = {
    {"A and B frames swapped", 0, [](auto& f, auto&) { std::swap(f[0], f[1]); }},
    {"C and G frames swapped", 2, [](auto& f, auto&) { std::swap(f[2], f[6]); }},
    {"D and E frames swapped", 4, [](auto& f, auto&) { std::swap(f[3], f[4]); }},
    {"F and H frames swapped", 7, [](auto& f, auto&) { std::swap(f[5], f[7]); }},
    {"Angle_B 10 degrees off", 1, [](auto&, auto& s) { s.angle[1] -= 10; }},
    {"Angle_D 10 degrees off", 3, [](auto&, auto& s) { s.angle[3] += 10; }},
    {"Angle_E 10 degrees off", 4, [](auto&, auto& s) { s.angle[4] += 10; }},
    {"Angle_F 10 degrees off", 5, [](auto&, auto& s) { s.angle[5] -= 10; }},
    {"Angle_H 10 degrees off", 7, [](auto&, auto& s) { s.angle[7] += 10; }},
    {"Coord_X_A 12 pixels off", 0, [](auto&, auto& s) { s.x[0] += 12; }},
    {"Coord_Y_B 12 pixels off", 1, [](auto&, auto& s) { s.y[1] += 12; }},
    {"Coord_X_C 12 pixels off", 2, [](auto&, auto& s) { s.x[2] -= 12; }},
    {"Coord_Y_D 12 pixels off", 3, [](auto&, auto& s) { s.y[3] -= 12; }},
    {"Coord_Y_E 12 pixels off", 4, [](auto&, auto& s) { s.y[4] -= 12; }},
    {"Coord_X_F 12 pixels off", 5, [](auto&, auto& s) { s.x[5] += 12; }},
    {"Coord_Y_G 12 pixels off", 6, [](auto&, auto& s) { s.y[6] += 12; }},
    {"Coord_X_H 12 pixels off", 7, [](auto&, auto& s) { s.x[7] -= 12; }},
};

TEST_F(SceneComposition, BoundCatchesWrongSlotAngleOrPosition)
{
    const long f = 40;
    cv::Mat ground;
    renderGroundPlane(f, ground);
    for (const WrongSetup& wrong : kWrongSetups) {
        std::array<cv::Mat, 8> frames = sceneFrames(f);
        CompositionSettings settings = defaultCompositionSettings();
        wrong.apply(frames, settings);
        const GroundAgreement a = compareWithGround(compose(frames, settings), ground, *owners_);
        EXPECT_GT(a.meanAbsDiff[std::size_t(wrong.slot)], kSceneAgreementBound) << wrong.what;
    }
}

} // namespace
} // namespace skyplan
