#include "SlotImages.h"

#include <cstring>

#include <opencv2/imgproc.hpp>

#include "GroundPlaneGeometry.h"

namespace skyplan {

namespace {
using Pixel = cv::Vec3b;
} // namespace

cv::Mat frameImage(const FrameRef& frame)
{
    cv::Mat image(frame.height, frame.width, CV_8UC3);
    const std::size_t rowBytes = std::size_t(frame.width) * 3;
    for (int r = 0; r < frame.height; ++r) {
        std::memcpy(image.ptr(r), frame.pixels + r * rowBytes, rowBytes);
    }
    return image;
}

cv::Mat groundWarp(const cv::Mat& frame)
{
    cv::Mat warped;
    cv::warpPerspective(frame, warped, groundPlaneMatrix(), frame.size(), cv::INTER_LINEAR,
                        cv::BORDER_CONSTANT, cv::Scalar(0, 0, 0));
    return warped;
}

cv::Mat turnSlotImage(int slot, const cv::Mat& warped, int angle)
{
    const cv::Size size(warped.cols, warped.rows);
    switch (kSlotLayouts[slot].turn) {
    case SlotTurn::Unchanged:
        return warped;
    case SlotTurn::Rotated: {
        const cv::Point2f centre(warped.cols * 0.5f, warped.rows * 0.5f);
        const cv::Mat rotation = cv::getRotationMatrix2D(centre, angle, 1.0);
        cv::Mat turned;
        cv::warpAffine(warped, turned, rotation, size, cv::INTER_LINEAR, cv::BORDER_CONSTANT,
                       cv::Scalar(0, 0, 0));
        return turned;
    }
    case SlotTurn::QuarterClockwise: {
        cv::Mat turned(warped.cols, warped.rows, warped.type());
        for (int r = 0; r < warped.rows; ++r)
            for (int c = 0; c < warped.cols; ++c)
                turned.at<Pixel>(c, warped.rows - 1 - r) = warped.at<Pixel>(r, c);
        return turned;
    }
    case SlotTurn::QuarterCounterClockwise: {
        cv::Mat turned(warped.cols, warped.rows, warped.type());
        for (int r = 0; r < warped.rows; ++r)
            for (int c = 0; c < warped.cols; ++c)
                turned.at<Pixel>(warped.cols - 1 - c, r) = warped.at<Pixel>(r, c);
        return turned;
    }
    }
    return warped;
}

} // namespace skyplan
