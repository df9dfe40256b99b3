#include "scene/GroundAgreement.h"

#include <opencv2/imgproc.hpp>

namespace skyplan {
namespace {

// Grey levels 30, 60, ... 240: none is the background (205) or black.
int shadeOf(int slot)
{
    return 30 * (slot + 1);
}

} // namespace

cv::Mat slotShadeFrame(int slot)
{
    const int shade = shadeOf(slot);
    return cv::Mat(240, 320, CV_8UC3, cv::Scalar(shade, shade, shade));
}

cv::Mat slotOwners(const cv::Mat& shadeComposite, int margin)
{
    cv::Mat owners(shadeComposite.size(), CV_8U, cv::Scalar(kNoSlot));
    if (shadeComposite.type() != CV_8UC3)
        return owners;
    const cv::Mat shrink =
        cv::getStructuringElement(cv::MORPH_RECT, cv::Size(2 * margin + 1, 2 * margin + 1));
    for (int slot = 0; slot < 8; ++slot) {
        const int shade = shadeOf(slot);
        cv::Mat area;
        cv::inRange(shadeComposite, cv::Scalar(shade, shade, shade),
                    cv::Scalar(shade, shade, shade), area);
        if (margin > 0)
            cv::erode(area, area, shrink);
        owners.setTo(cv::Scalar(slot), area);
    }
    return owners;
}

GroundAgreement compareWithGround(const cv::Mat& composite, const cv::Mat& ground,
                                  const cv::Mat& owners)
{
    GroundAgreement result;
    if (composite.empty() || composite.size() != ground.size() ||
        composite.size() != owners.size() || composite.type() != CV_8UC3 ||
        ground.type() != CV_8UC3 || owners.type() != CV_8U)
        return result;
    std::array<double, 8> sum{};
    long covered = 0;
    for (int r = 0; r < composite.rows; ++r) {
        const cv::Vec3b* a = composite.ptr<cv::Vec3b>(r);
        const cv::Vec3b* b = ground.ptr<cv::Vec3b>(r);
        const uchar* o = owners.ptr<uchar>(r);
        for (int c = 0; c < composite.cols; ++c) {
            if (o[c] >= 8)
                continue;
            sum[o[c]] += (std::abs(a[c][0] - b[c][0]) + std::abs(a[c][1] - b[c][1]) +
                          std::abs(a[c][2] - b[c][2])) /
                3.0;
            ++result.pixels[o[c]];
            ++covered;
        }
    }
    result.coveredFraction = double(covered) / double(composite.total());
    result.worstSlot = 0;
    for (int s = 0; s < 8; ++s) {
        result.meanAbsDiff[s] = result.pixels[s] > 0 ? sum[s] / result.pixels[s] : 0.0;
        if (result.meanAbsDiff[s] > result.worst) {
            result.worst = result.meanAbsDiff[s];
            result.worstSlot = s;
        }
    }
    return result;
}

} // namespace skyplan
