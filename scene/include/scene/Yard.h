// The yard that the eight cameras look at, in composite coordinates
// (column u, row v of the 471 x 495 overhead view): a painted ground that
// never changes and a few objects that move with the frame index.
// The ground goes on past the composite in every direction, so every
// camera pixel below the horizon has something to show.
#pragma once

#include <opencv2/core.hpp>

namespace skyplan {

// Colour of the painted ground at (u, v), anywhere on the plane.
// It is never pure black nor the composer's background grey.
cv::Vec3f yardGroundColour(double u, double v);

// The objects at frameIndex, cheap to evaluate per pixel.
class YardObjects {
public:
    explicit YardObjects(long frameIndex);

    // Colour of the object covering (u, v), if any.
    bool colourAt(double u, double v, cv::Vec3f& colour) const;

    // Composite-coordinate box holding every object (for quick rejection).
    cv::Rect2d bounds() const { return bounds_; }

    // Box holding object `i` (0 .. kBodies - 1): every position where
    // colourAt can answer with that object lies in it.
    static constexpr int kBodies = 4;
    cv::Rect2d bodyBox(int i) const { return boxes_[i]; }

    // Every composite pixel (CV_8U, 471x495, 255) that some object covers at
    // some frame index: where a picture of unknown time may differ.
    static cv::Mat paths();

private:
    struct Body {
        cv::Point2d centre;
        double cosA, sinA; // heading
        double halfLength, halfWidth;
        double radius; // > 0: a disc instead of a box
        cv::Vec3f paint, trim; // body and its marking (windscreen, stripe)
    };
    Body bodies_[kBodies];
    cv::Rect2d boxes_[kBodies];
    cv::Rect2d bounds_;
};

} // namespace skyplan
