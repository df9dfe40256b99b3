// The composition as defined: the named OpenCV warps and plain per-pixel loops
// of three bytes, every image made anew on every call.
#include <cstring>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "CompositionInput.h"
#include "GroundPlaneGeometry.h"
#include "SlotImages.h"

namespace skyplan {

namespace {

using Pixel = cv::Vec3b;

bool isEmpty(const Pixel& p)
{
    return (p[0] == kBackground && p[1] == kBackground && p[2] == kBackground) ||
        (p[0] == 0 && p[1] == 0 && p[2] == 0);
}

void composeImages(const Frames& frames, const CompositionSettings& settings, unsigned char* out)
{
    std::array<cv::Mat, kSlotCount> turned;
    for (int slot = 0; slot < kSlotCount; ++slot) {
        turned[slot] =
            turnSlotImage(slot, groundWarp(frameImage(frames[slot])), settings.angle[slot]);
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
