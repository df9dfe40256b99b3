#include "TestPictures.h"

#include <opencv2/imgproc.hpp>

namespace skyplan::test {

namespace {
// Scaling by the window system and by OpenCV differ a little near edges;
// quadrant centres and the mean difference must still agree closely.
constexpr double kPatchTolerance = 12.0;
constexpr double kMeanTolerance = 16.0;
} // namespace

cv::Mat slotPicture(char slot, cv::Size size)
{
    const int k = slot - 'A';
    const cv::Scalar colours[4] = {
        cv::Scalar(40 + 25 * k, 30, 220 - 20 * k),
        cv::Scalar(230, 60 + 20 * k, 40),
        cv::Scalar(20, 200 - 15 * k, 60 + 20 * k),
        cv::Scalar(200 - 20 * k, 200, 30 * k),
    };
    cv::Mat picture(size, CV_8UC3);
    const int w = size.width / 2, h = size.height / 2;
    picture(cv::Rect(0, 0, w, h)).setTo(colours[0]);
    picture(cv::Rect(w, 0, size.width - w, h)).setTo(colours[1]);
    picture(cv::Rect(0, h, w, size.height - h)).setTo(colours[2]);
    picture(cv::Rect(w, h, size.width - w, size.height - h)).setTo(colours[3]);
    const std::string text(1, slot);
    const double scale = size.height / 80.0;
    int baseline = 0;
    const cv::Size textSize = cv::getTextSize(text, cv::FONT_HERSHEY_SIMPLEX, scale, 3, &baseline);
    cv::putText(picture, text,
                cv::Point((size.width - textSize.width) / 2, (size.height + textSize.height) / 2),
                cv::FONT_HERSHEY_SIMPLEX, scale, cv::Scalar(255, 255, 255), 3);
    return picture;
}

bool windowShows(const cv::Mat& screen, const XWindow& window, const cv::Mat& picture,
                 std::string* why)
{
    const cv::Rect area(window.x, window.y, window.width, window.height);
    if ((area & cv::Rect(0, 0, screen.cols, screen.rows)) != area) {
        *why = "window lies outside the screen";
        return false;
    }
    const cv::Mat shown = screen(area);
    cv::Mat expected;
    cv::resize(picture, expected, area.size(), 0, 0, cv::INTER_AREA);
    for (double fx : {0.25, 0.75}) {
        for (double fy : {0.25, 0.75}) {
            const cv::Rect patch(int(fx * area.width) - 2, int(fy * area.height) - 2, 5, 5);
            const cv::Scalar got = cv::mean(shown(patch));
            const cv::Scalar want = cv::mean(expected(patch));
            for (int c = 0; c < 3; ++c) {
                if (std::abs(got[c] - want[c]) > kPatchTolerance) {
                    *why = "quadrant at (" + std::to_string(fx) + ", " + std::to_string(fy) +
                        ") differs";
                    return false;
                }
            }
        }
    }
    cv::Mat difference;
    cv::absdiff(shown, expected, difference);
    const cv::Scalar mean = cv::mean(difference);
    if ((mean[0] + mean[1] + mean[2]) / 3 > kMeanTolerance) {
        *why = "mean difference " + std::to_string((mean[0] + mean[1] + mean[2]) / 3);
        return false;
    }
    return true;
}

} // namespace skyplan::test
