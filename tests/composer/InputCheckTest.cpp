#include "InputCheck.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A record of the given slot sizes (width, height); pixels are not looked at.
RTC::MultiCameraImages record(const std::vector<std::pair<int, int>>& sizes)
{
    RTC::MultiCameraImages r;
    r.images.length(static_cast<CORBA::ULong>(sizes.size()));
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        r.images[i].width = static_cast<CORBA::UShort>(sizes[i].first);
        r.images[i].height = static_cast<CORBA::UShort>(sizes[i].second);
    }
    return r;
}

const std::pair<int, int> full{320, 240};

} // namespace

TEST(InputCheck, FirstEmptySlotIsNamedWithItsSize)
{
    struct Case {
        std::vector<std::pair<int, int>> sizes;
        const char* line;
    };
    const Case cases[] = {
        {{full, full, full, {320, 0}, full, full, full, full},
         "[MESSEGE]No Input Image Data!! = [3]. [320]. [0]"},
        {{full, full, full, {0, 240}, full, full, full, full},
         "[MESSEGE]No Input Image Data!! = [3]. [0]. [240]"},
        {{{0, 0}, full, full, full, full, full, full, {0, 0}},
         "[MESSEGE]No Input Image Data!! = [0]. [0]. [0]"},
        {{full, full, full, full, full, full, full, {0, 0}},
         "[MESSEGE]No Input Image Data!! = [7]. [0]. [0]"},
    };
    for (const Case& c : cases) {
        const auto check = skyplan::checkInputImages(record(c.sizes));
        ASSERT_EQ(check.result, skyplan::InputCheck::NoImageData);
        EXPECT_EQ(skyplan::noInputImageLine(check), c.line);
    }
}

TEST(InputCheck, TooFewImagesAndCompleteRecords)
{
    EXPECT_EQ(skyplan::checkInputImages(record({})).result, skyplan::InputCheck::TooFewImages);
    // A missing entry counts before a later empty one.
    const auto seven =
        skyplan::checkInputImages(record({full, full, full, full, full, full, full}));
    EXPECT_EQ(seven.result, skyplan::InputCheck::TooFewImages);
    EXPECT_EQ(seven.slot, 7);
    // Extra entries and sizes other than 320 x 240 are left to the composition.
    const auto nine = record({full, full, full, full, full, full, full, {640, 480}, {0, 0}});
    EXPECT_EQ(skyplan::checkInputImages(nine).result, skyplan::InputCheck::Complete);
}
