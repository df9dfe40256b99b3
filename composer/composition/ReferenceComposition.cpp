// The composition as defined: the named OpenCV warps and plain per-pixel loops
// of three bytes, every image made anew on every call.
#include <cstring>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "CompositionInput.h"
#include "GroundPlaneGeometry.h"

namespace skyplan {

namespace {

using Pixel = cv::Vec3b;

bool isEmpty(const Pixel& p)
{
    return (p[0] == kBackground && p[1] == kBackground && p[2] == kBackground) ||
        (p[0] == 0 && p[1] == 0 && p[2] == 0);
}

cv::Mat frameToImage(const FrameRef& frame)
{
    cv::Mat image(frame.height, frame.width, CV_8UC3);
    const std::size_t rowBytes = std::size_t(frame.width) * 3;
    for (int r = 0; r < frame.height; ++r) {
        std::memcpy(image.ptr(r), frame.pixels + r * rowBytes, rowBytes);
    }
    return image;
}

cv::Mat turnSlot(int slot, const cv::Mat& warped, int angle)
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
        cv::Mat turned(warped.cols, warped.rows, CV_8UC3);
        for (int r = 0; r < warped.rows; ++r)
            for (int c = 0; c < warped.cols; ++c)
                turned.at<Pixel>(c, warped.rows - 1 - r) = warped.at<Pixel>(r, c);
        return turned;
    }
    case SlotTurn::QuarterCounterClockwise: {
        cv::Mat turned(warped.cols, warped.rows, CV_8UC3);
        for (int r = 0; r < warped.rows; ++r)
            for (int c = 0; c < warped.cols; ++c)
                turned.at<Pixel>(warped.cols - 1 - c, r) = warped.at<Pixel>(r, c);
        return turned;
    }
    }
    return warped;
}

void composeImages(const Frames& frames, const CompositionSettings& settings, unsigned char* out)
{
    const cv::Mat ground = groundPlaneMatrix();
    std::array<cv::Mat, kSlotCount> turned;
    for (int slot = 0; slot < kSlotCount; ++slot) {
        const cv::Mat image = frameToImage(frames[slot]);
        cv::Mat warped;
        cv::warpPerspective(image, warped, ground, image.size(), cv::INTER_LINEAR,
                            cv::BORDER_CONSTANT, cv::Scalar(0, 0, 0));
        turned[slot] = turnSlot(slot, warped, settings.angle[slot]);
    }

    cv::Mat canvas(kCanvasHeight, kCanvasWidth, CV_8UC3,
                   cv::Scalar(kBackground, kBackground, kBackground));
    for (int slot : kLayer1Slots) {
        if (!settings.display[slot])
            continue;
        const cv::Mat& image = turned[slot];
        for (int r = 0; r < image.rows; ++r)
            for (int c = 0; c < image.cols; ++c)
                canvas.at<Pixel>(settings.y[slot] + r, settings.x[slot] + c) =
                    image.at<Pixel>(r, c);
    }
    for (int slot : kLayer2Slots) {
        if (!settings.display[slot])
            continue;
        const cv::Mat& image = turned[slot];
        for (int r = 0; r < image.rows; ++r)
            for (int c = 0; c < image.cols; ++c) {
                Pixel& target = canvas.at<Pixel>(settings.y[slot] + r, settings.x[slot] + c);
                if (isEmpty(target))
                    target = image.at<Pixel>(r, c);
            }
    }
    for (int r = 0; r < canvas.rows; ++r)
        for (int c = 0; c < canvas.cols; ++c) {
            Pixel& p = canvas.at<Pixel>(r, c);
            if (p[0] == 0 && p[1] == 0 && p[2] == 0)
                p = Pixel(kBackground, kBackground, kBackground);
        }

    cv::Mat composite(kCompositeHeight, kCompositeWidth, CV_8UC3);
    for (int r = 0; r < composite.rows; ++r)
        for (int c = 0; c < composite.cols; ++c)
            composite.at<Pixel>(r, c) = canvas.at<Pixel>(r + kWindowTop, c + kWindowLeft);
    std::memcpy(out, composite.data, kCompositeBytes);
}

} // namespace

ReferenceComposition::ReferenceComposition(int threads)
    : threads_(threads)
{ }

bool ReferenceComposition::compose(const Frames& frames, const CompositionSettings& settings,
                                   unsigned char* out, std::string* error)
{
    const std::string problem = checkInput(frames, settings);
    if (!problem.empty()) {
        if (error)
            *error = problem;
        return false;
    }
    if (threads_ == 1) {
        // OpenCV runs calls nested in a parallel region on the calling thread.
        cv::parallel_for_(cv::Range(0, 1),
                          [&](const cv::Range&) { composeImages(frames, settings, out); });
    } else {
        composeImages(frames, settings, out);
    }
    return true;
}

} // namespace skyplan
