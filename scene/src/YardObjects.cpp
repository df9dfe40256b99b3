// The objects that move about the yard, as functions of the frame index.
#include <cmath>
#include <opencv2/imgproc.hpp>

#include "scene/Yard.h"

namespace skyplan {

YardObjects::YardObjects(long frameIndex)
{
    const double f = double(frameIndex);
    auto wrap = [](double x, double period) { return x - period * std::floor(x / period); };
    // A red car on the road ahead, driving to the right.
    bodies_[0] = {{-220 + wrap(4.0 * f, 920), 42}, 1, 0, 24, 11, 0, {52, 52, 205}, {70, 50, 40}};
    // A blue van on the road behind, driving to the left.
    bodies_[1] = {
        {700 - wrap(3.0 * f + 400, 920), 452}, -1, 0, 28, 12, 0, {190, 120, 40}, {230, 230, 235}};
    // A yellow ball rolling in circles over the left tiles.
    const double a = 0.06 * f;
    bodies_[2] = {{80 + 48 * std::cos(a), 250 + 100 * std::sin(a)},
                  1,
                  0,
                  0,
                  0,
                  13,
                  {40, 225, 245},
                  {30, 120, 200}};
    // A white cart going up and down beside the right tiles.
    const double s = std::sin(0.045 * f);
    bodies_[3] = {{430, 250 + 115 * s}, 0, s >= 0 ? 1.0 : -1.0, 15, 12, 0, {228, 230, 226},
                  {40, 140, 240}};

    bounds_ = cv::Rect2d();
    for (int i = 0; i < kBodies; ++i) {
        const Body& b = bodies_[i];
        const double reach = b.radius > 0 ? b.radius : std::hypot(b.halfLength, b.halfWidth);
        boxes_[i] = cv::Rect2d(b.centre.x - reach, b.centre.y - reach, 2 * reach, 2 * reach);
        bounds_ = bounds_.area() > 0 ? (bounds_ | boxes_[i]) : boxes_[i];
    }
}

cv::Mat YardObjects::paths()
{
    cv::Mat mask(495, 471, CV_8U, cv::Scalar(0));
    // Each step moves an object by less than its own size, so the steps leave
    // no gaps; 4000 steps take every object round its whole path.
    for (long f = 0; f < 4000; ++f) {
        const YardObjects objects(f);
        for (const Body& b : objects.bodies_) {
            // The body grown by a pixel and a half, for the anti-aliased rim.
            if (b.radius > 0) {
                cv::circle(mask,
                           cv::Point(int(std::lround(b.centre.x)), int(std::lround(b.centre.y))),
                           int(std::ceil(b.radius + 1.5)), cv::Scalar(255), cv::FILLED);
                continue;
            }
            const double l = b.halfLength + 1.5, w = b.halfWidth + 1.5;
            cv::Point corners[4];
            const double sign[4][2] = {{1, 1}, {1, -1}, {-1, -1}, {-1, 1}};
            for (int k = 0; k < 4; ++k) {
                const double along = sign[k][0] * l, across = sign[k][1] * w;
                corners[k] =
                    cv::Point(int(std::lround(b.centre.x + along * b.cosA - across * b.sinA)),
                              int(std::lround(b.centre.y + along * b.sinA + across * b.cosA)));
            }
            cv::fillConvexPoly(mask, corners, 4, cv::Scalar(255));
        }
    }
    return mask;
}

bool YardObjects::colourAt(double u, double v, cv::Vec3f& colour) const
{
    if (!bounds_.contains(cv::Point2d(u, v)))
        return false;
    for (const Body& b : bodies_) {
        const double du = u - b.centre.x, dv = v - b.centre.y;
        if (b.radius > 0) {
            const double d2 = du * du + dv * dv;
            if (d2 > b.radius * b.radius)
                continue;
            colour = d2 < b.radius * b.radius * 0.16 ? b.trim : b.paint;
            return true;
        }
        // Into the body's own axes: along its heading and across it.
        const double along = du * b.cosA + dv * b.sinA;
        const double across = -du * b.sinA + dv * b.cosA;
        if (std::abs(along) > b.halfLength || std::abs(across) > b.halfWidth)
            continue;
        // The front quarter carries the marking (a windscreen, a stripe).
        const bool front = along > b.halfLength * 0.35 && along < b.halfLength * 0.75 &&
            std::abs(across) < b.halfWidth * 0.8;
        colour = front ? b.trim : b.paint;
        return true;
    }
    return false;
}

} // namespace skyplan
