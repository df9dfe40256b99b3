#include "scene/SceneCamera.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <mutex>
#include <opencv2/imgproc.hpp>
#include <vector>

#include "scene/SlotGeometry.h"
#include "scene/Yard.h"

namespace skyplan {
namespace {

const cv::Vec3f kSkyTop(205, 150, 95);
const cv::Vec3f kHaze(226, 214, 202);

// Where one frame pixel looks: its ground position in composite coordinates
// and how much haze lies between it and the camera. Sky pixels have none.
struct PixelRay {
    bool ground = false;
    float u = 0, v = 0;
    float haze = 0;
};

// The ground pixels of a camera sorted into square cells of the composite,
// so that an object is looked for only in the pixels that see near it. Rays
// outside the grid go to its border cells, and a box reaching beyond the
// grid takes in those border cells: no pixel an object covers is missed.
class RayGrid {
public:
    static constexpr double kLeft = -300, kTop = -100, kCell = 16;
    static constexpr int kCols = 70, kRows = 45;

    void build(const std::vector<PixelRay>& rays)
    {
        std::vector<int> cellOf(rays.size(), -1);
        std::vector<int> counts(std::size_t(kCols) * kRows + 1, 0);
        for (std::size_t p = 0; p < rays.size(); ++p) {
            if (!rays[p].ground)
                continue;
            cellOf[p] = cell(column(rays[p].u), row(rays[p].v));
            ++counts[std::size_t(cellOf[p]) + 1];
        }
        for (std::size_t c = 1; c < counts.size(); ++c)
            counts[c] += counts[c - 1];
        start_ = counts;
        pixels_.assign(std::size_t(counts.back()), 0);
        for (std::size_t p = 0; p < rays.size(); ++p)
            if (cellOf[p] >= 0)
                pixels_[std::size_t(counts[std::size_t(cellOf[p])]++)] = int(p);
    }

    // Calls visit(pixel) once for every ground pixel whose cell meets one of the boxes.
    template <class Visit>
    void forPixelsNear(const cv::Rect2d* boxes, int count, Visit&& visit) const
    {
        bool seen[kCols * kRows] = {};
        for (int b = 0; b < count; ++b) {
            const int c0 = column(boxes[b].x), c1 = column(boxes[b].x + boxes[b].width);
            const int r0 = row(boxes[b].y), r1 = row(boxes[b].y + boxes[b].height);
            for (int r = r0; r <= r1; ++r)
                for (int c = c0; c <= c1; ++c) {
                    const int k = cell(c, r);
                    if (seen[k])
                        continue;
                    seen[k] = true;
                    for (int i = start_[std::size_t(k)]; i < start_[std::size_t(k) + 1]; ++i)
                        visit(pixels_[std::size_t(i)]);
                }
        }
    }

private:
    static int column(double u)
    {
        return std::clamp(int(std::floor((u - kLeft) / kCell)), 0, kCols - 1);
    }
    static int row(double v)
    {
        return std::clamp(int(std::floor((v - kTop) / kCell)), 0, kRows - 1);
    }
    static int cell(int c, int r) { return r * kCols + c; }

    std::vector<int> start_; // first entry of each cell in pixels_, and the end
    std::vector<int> pixels_; // pixel indices, cell by cell
};

// Everything about a camera that does not change from frame to frame.
struct CameraCache {
    cv::Mat still; // sky and painted ground, anti-aliased
    std::vector<PixelRay> rays; // one per pixel, row-major
    RayGrid grid;
};

// Distant ground fades into haze. The haze starts only outside the part of
// the warped image that the composer uses, so the composite stays clear.
float hazeAt(const cv::Point2d& warped)
{
    const double distance = std::hypot(warped.x - 160.0, warped.y - 240.0);
    return float(std::clamp((distance - 300.0) / 700.0, 0.0, 0.9));
}

cv::Vec3f skyAt(char slot, double x, double y, double horizon)
{
    const double t = std::clamp(y / horizon, 0.0, 1.0);
    cv::Vec3f sky = kSkyTop * float(1 - t * t) + kHaze * float(t * t);
    // A few soft clouds, different for every camera.
    const double phase = (slot - 'A') * 997.0;
    const double n = std::sin(x * 0.031 + phase) * std::cos(y * 0.09 + phase * 0.5) +
        0.5 * std::sin(x * 0.013 - y * 0.05 + phase);
    const float cloud = float(std::clamp((n - 0.6) * 1.5, 0.0, 0.7) * (1 - t));
    return sky * (1 - cloud) + cv::Vec3f(245, 245, 240) * cloud;
}

cv::Vec3f groundSeen(const cv::Matx33d& toComposite, const cv::Point2d& frame, char slot,
                     double horizon)
{
    cv::Point2d g, warped;
    if (!projectFramePoint(toComposite, frame, g))
        return skyAt(slot, frame.x, frame.y, horizon);
    projectFramePoint(groundPlanePerspective(), frame, warped);
    const float haze = hazeAt(warped);
    return yardGroundColour(g.x, g.y) * (1 - haze) + kHaze * haze;
}

// How many samples per pixel side a footprint of `extent` composite pixels needs.
int samplesFor(double extent)
{
    return std::clamp(int(std::ceil(extent * 1.5)), 1, 6);
}

void buildCamera(char slot, CameraCache& cache)
{
    SceneSlotView view;
    defaultSlotView(slot, view);
    const cv::Matx33d toComposite = frameToCompositeMatrix(view);
    const double horizon = horizonRow();
    cache.still.create(kSceneFrameHeight, kSceneFrameWidth, CV_8UC3);
    cache.rays.assign(std::size_t(kSceneFrameWidth) * kSceneFrameHeight, PixelRay());

    yardGroundColour(0, 0); // builds the yard once, before the rows share it
    // Rows are independent; the first frame of a camera comes sooner in parallel.
    cv::parallel_for_(cv::Range(0, kSceneFrameHeight), [&](const cv::Range& rows) {
        for (int y = rows.start; y < rows.end; ++y) {
            auto* row = cache.still.ptr<cv::Vec3b>(y);
            for (int x = 0; x < kSceneFrameWidth; ++x) {
                PixelRay& ray = cache.rays[std::size_t(y) * kSceneFrameWidth + x];
                cv::Point2d g, warped;
                if (projectFramePoint(toComposite, cv::Point2d(x, y), g)) {
                    projectFramePoint(groundPlanePerspective(), cv::Point2d(x, y), warped);
                    ray = {true, float(g.x), float(g.y), hazeAt(warped)};
                }
                // Sample the pixel's footprint on the ground; pixels at the horizon
                // see both sky and ground and take the most samples.
                int nx = 6, ny = 6;
                cv::Point2d l, r, t, b;
                if (projectFramePoint(toComposite, cv::Point2d(x - 0.5, y), l) &&
                    projectFramePoint(toComposite, cv::Point2d(x + 0.5, y), r) &&
                    projectFramePoint(toComposite, cv::Point2d(x, y - 0.5), t) &&
                    projectFramePoint(toComposite, cv::Point2d(x, y + 0.5), b)) {
                    nx = samplesFor(cv::norm(r - l));
                    ny = samplesFor(cv::norm(b - t));
                } else if (y + 1 < horizon - 1) {
                    nx = ny = 1; // plain sky
                }
                cv::Vec3f sum(0, 0, 0);
                for (int j = 0; j < ny; ++j)
                    for (int i = 0; i < nx; ++i)
                        sum += groundSeen(
                            toComposite,
                            cv::Point2d(x - 0.5 + (i + 0.5) / nx, y - 0.5 + (j + 0.5) / ny), slot,
                            horizon);
                sum *= 1.0f / float(nx * ny);
                row[x] =
                    cv::Vec3b(cv::saturate_cast<uchar>(sum[0]), cv::saturate_cast<uchar>(sum[1]),
                              cv::saturate_cast<uchar>(sum[2]));
            }
        }
    });
    // The camera's name in the sky, for whoever looks at its window.
    const std::string label = std::string("CAM ") + slot;
    cv::putText(cache.still, label, cv::Point(8, 22), cv::FONT_HERSHEY_SIMPLEX, 0.6,
                cv::Scalar(90, 60, 40), 2, cv::LINE_AA);
    cache.grid.build(cache.rays);
}

const CameraCache& cameraCache(int index)
{
    static std::array<CameraCache, 8> caches;
    static std::array<std::once_flag, 8> built;
    std::call_once(built[std::size_t(index)],
                   [index] { buildCamera(char('A' + index), caches[std::size_t(index)]); });
    return caches[std::size_t(index)];
}

// The painted ground as seen from straight above: each composite pixel is
// the mean of the ground over its own square.
const cv::Mat& groundStill()
{
    static const cv::Mat still = [] {
        cv::Mat img(kGroundPlaneHeight, kGroundPlaneWidth, CV_8UC3);
        for (int r = 0; r < img.rows; ++r)
            for (int c = 0; c < img.cols; ++c) {
                cv::Vec3f sum(0, 0, 0);
                for (double dv : {-0.25, 0.25})
                    for (double du : {-0.25, 0.25})
                        sum += yardGroundColour(c + du, r + dv);
                sum *= 0.25f;
                img.at<cv::Vec3b>(r, c) =
                    cv::Vec3b(cv::saturate_cast<uchar>(sum[0]), cv::saturate_cast<uchar>(sum[1]),
                              cv::saturate_cast<uchar>(sum[2]));
            }
        return img;
    }();
    return still;
}

cv::Vec3b toPixel(const cv::Vec3f& c)
{
    return cv::Vec3b(cv::saturate_cast<uchar>(c[0]), cv::saturate_cast<uchar>(c[1]),
                     cv::saturate_cast<uchar>(c[2]));
}

// Paints the objects at frameIndex over a frame that shows the still
// picture where they are, calling covered(pixel) for every pixel painted.
template <class Covered>
void drawObjects(const CameraCache& cache, long frameIndex, cv::Mat& frame, Covered&& covered)
{
    const YardObjects objects(frameIndex);
    const cv::Rect2d bounds = objects.bounds();
    cv::Rect2d boxes[YardObjects::kBodies];
    for (int i = 0; i < YardObjects::kBodies; ++i)
        boxes[i] = objects.bodyBox(i);
    auto* pixels = frame.ptr<cv::Vec3b>();
    cache.grid.forPixelsNear(boxes, YardObjects::kBodies, [&](int p) {
        const PixelRay& ray = cache.rays[std::size_t(p)];
        cv::Vec3f colour;
        if (!bounds.contains(cv::Point2d(ray.u, ray.v)) || !objects.colourAt(ray.u, ray.v, colour))
            return;
        pixels[p] = toPixel(colour * (1 - ray.haze) + kHaze * ray.haze);
        covered(p);
    });
}

} // namespace

bool renderSceneCamera(char slot, long frameIndex, cv::Mat& out)
{
    if (slot < 'A' || slot > 'H') {
        out.release();
        return false;
    }
    const CameraCache& cache = cameraCache(slot - 'A');
    cache.still.copyTo(out);
    drawObjects(cache, frameIndex, out, [](int) {});
    return true;
}

SceneCameraStream::SceneCameraStream(char slot)
    : slot_(slot >= 'A' && slot <= 'H' ? slot : 0)
{ }

const cv::Mat& SceneCameraStream::render(long frameIndex)
{
    if (!valid())
        return frame_;
    const CameraCache& cache = cameraCache(slot_ - 'A');
    if (frame_.empty()) {
        cache.still.copyTo(frame_);
    } else {
        // Back to the still picture where the objects were.
        const auto* still = cache.still.ptr<cv::Vec3b>();
        auto* pixels = frame_.ptr<cv::Vec3b>();
        for (int p : objectPixels_)
            pixels[p] = still[p];
    }
    objectPixels_.clear();
    drawObjects(cache, frameIndex, frame_, [this](int p) { objectPixels_.push_back(p); });
    return frame_;
}

void renderGroundPlane(long frameIndex, cv::Mat& out)
{
    groundStill().copyTo(out);
    const YardObjects objects(frameIndex);
    const cv::Rect2d bounds = objects.bounds();
    const int c0 = std::max(0, int(std::floor(bounds.x))),
              c1 = std::min(out.cols, int(std::ceil(bounds.br().x)) + 1);
    const int r0 = std::max(0, int(std::floor(bounds.y))),
              r1 = std::min(out.rows, int(std::ceil(bounds.br().y)) + 1);
    for (int r = r0; r < r1; ++r)
        for (int c = c0; c < c1; ++c) {
            // Objects are anti-aliased over the pixel's square like the ground.
            cv::Vec3f sum(0, 0, 0), colour;
            int hits = 0;
            for (double dv : {-0.25, 0.25})
                for (double du : {-0.25, 0.25}) {
                    if (objects.colourAt(c + du, r + dv, colour)) {
                        sum += colour;
                        ++hits;
                    }
                }
            if (hits == 0)
                continue;
            const cv::Vec3b under = out.at<cv::Vec3b>(r, c);
            sum += cv::Vec3f(under[0], under[1], under[2]) * float(4 - hits);
            out.at<cv::Vec3b>(r, c) = toPixel(sum * 0.25f);
        }
}

} // namespace skyplan
