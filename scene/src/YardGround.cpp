// The painted ground of the yard: a texture made once, grass beyond it.
#include <cmath>
#include <cstdint>
#include <opencv2/imgproc.hpp>

#include "scene/Yard.h"

namespace skyplan {
namespace {

// The painted part of the yard is a texture of kScale texels per composite
// pixel covering composite columns and rows -kMargin .. size + kMargin;
// beyond it lies grass.
constexpr int kScale = 2;
constexpr int kMargin = 300;
constexpr int kTextureCols = (471 + 2 * kMargin) * kScale;
constexpr int kTextureRows = (495 + 2 * kMargin) * kScale;

// Colours (BGR). None is pure black or the composer's background grey.
const cv::Scalar kAsphalt(74, 78, 84);
const cv::Scalar kRoad(58, 61, 66);
const cv::Scalar kGridLine(98, 103, 110);
const cv::Scalar kWhitePaint(222, 236, 244);
const cv::Scalar kYellowPaint(40, 190, 232);
const cv::Scalar kKerbRed(50, 50, 190);
const cv::Scalar kTargetDark(36, 38, 42);
const cv::Scalar kTilePalette[8] = {{60, 60, 210},  {40, 140, 240}, {50, 210, 230},
                                    {70, 170, 60},  {170, 160, 40}, {200, 110, 40},
                                    {160, 60, 140}, {150, 110, 230}};

// Smooth value noise in [0, 1] with features about `period` pixels across.
double hash01(long x, long y)
{
    std::uint64_t h =
        std::uint64_t(x) * 0x9E3779B97F4A7C15ull ^ std::uint64_t(y) * 0xC2B2AE3D27D4EB4Full;
    h ^= h >> 29;
    h *= 0xBF58476D1CE4E5B9ull;
    h ^= h >> 32;
    return double(h & 0xFFFFFF) / double(0xFFFFFF);
}

double valueNoise(double u, double v, double period)
{
    const double x = u / period, y = v / period;
    const double fx = std::floor(x), fy = std::floor(y);
    const long ix = long(fx), iy = long(fy);
    double tx = x - fx, ty = y - fy;
    tx = tx * tx * (3 - 2 * tx);
    ty = ty * ty * (3 - 2 * ty);
    const double top = hash01(ix, iy) * (1 - tx) + hash01(ix + 1, iy) * tx;
    const double bottom = hash01(ix, iy + 1) * (1 - tx) + hash01(ix + 1, iy + 1) * tx;
    return top * (1 - ty) + bottom * ty;
}

cv::Vec3f grassColour(double u, double v)
{
    const double n = 0.6 * valueNoise(u, v, 37.0) + 0.4 * valueNoise(u + 500, v - 300, 11.0);
    return cv::Vec3f(float(40 + 30 * n), float(110 + 50 * n), float(60 + 30 * n));
}

// Composite coordinates -> texel coordinates.
int tx(double u)
{
    return int(std::lround((u + kMargin) * kScale));
}
int ty(double v)
{
    return int(std::lround((v + kMargin) * kScale));
}

void fillBox(cv::Mat& tex, double u0, double v0, double u1, double v1, const cv::Scalar& colour)
{
    const cv::Rect box = cv::Rect(cv::Point(tx(u0), ty(v0)), cv::Point(tx(u1), ty(v1))) &
        cv::Rect(0, 0, tex.cols, tex.rows);
    if (box.area() > 0)
        tex(box).setTo(colour);
}

void paintText(cv::Mat& tex, const char* text, double centreU, double baselineV, double height,
               const cv::Scalar& colour)
{
    const int font = cv::FONT_HERSHEY_DUPLEX;
    const double scale = height * kScale / 22.0; // the font's capitals are about 22 units high
    const int thickness = int(std::lround(3.0 * scale));
    int base = 0;
    const cv::Size size = cv::getTextSize(text, font, scale, thickness, &base);
    cv::putText(tex, text, cv::Point(tx(centreU) - size.width / 2, ty(baselineV)), font, scale,
                colour, thickness, cv::LINE_AA);
}

// A road across the yard: dark surface, white edges, dashed yellow centre.
void paintRoad(cv::Mat& tex, bool horizontal, double from, double to, double start, double end)
{
    const double centre = (from + to) / 2;
    auto band = [&](double a0, double a1, double b0, double b1, const cv::Scalar& c) {
        if (horizontal)
            fillBox(tex, b0, a0, b1, a1, c);
        else
            fillBox(tex, a0, b0, a1, b1, c);
    };
    band(from, to, start, end, kRoad);
    band(from, from + 4, start, end, kWhitePaint);
    band(to - 4, to, start, end, kWhitePaint);
    for (double d = start; d < end; d += 60)
        band(centre - 2, centre + 2, d, d + 36, kYellowPaint);
}

// A block of coloured tiles; the colour order differs per block.
void paintTiles(cv::Mat& tex, double u0, double v0, int cols, int rows, double size, int shift)
{
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            const double u = u0 + c * size, v = v0 + r * size;
            fillBox(tex, u + 2, v + 2, u + size - 2, v + size - 2,
                    kTilePalette[(r * 3 + c * 5 + shift) % 8]);
        }
}

cv::Mat buildTexture()
{
    cv::Mat tex(kTextureRows, kTextureCols, CV_8UC3);
    // Grass everywhere first, continuous with the grass beyond the texture.
    for (int r = 0; r < tex.rows; ++r) {
        auto* row = tex.ptr<cv::Vec3b>(r);
        for (int c = 0; c < tex.cols; ++c) {
            const cv::Vec3f g =
                grassColour((c + 0.5) / kScale - kMargin, (r + 0.5) / kScale - kMargin);
            row[c] = cv::Vec3b(cv::saturate_cast<uchar>(g[0]), cv::saturate_cast<uchar>(g[1]),
                               cv::saturate_cast<uchar>(g[2]));
        }
    }
    // The paved yard with a kerb of red and white blocks.
    const double yu0 = -230, yv0 = -230, yu1 = 701, yv1 = 725;
    for (double u = yu0 - 10; u < yu1 + 10; u += 20) {
        const cv::Scalar c = (long(std::lround((u - yu0) / 20)) % 2) ? kWhitePaint : kKerbRed;
        fillBox(tex, u, yv0 - 10, u + 20, yv0, c);
        fillBox(tex, u, yv1, u + 20, yv1 + 10, c);
    }
    for (double v = yv0; v < yv1; v += 20) {
        const cv::Scalar c = (long(std::lround((v - yv0) / 20)) % 2) ? kKerbRed : kWhitePaint;
        fillBox(tex, yu0 - 10, v, yu0, v + 20, c);
        fillBox(tex, yu1, v, yu1 + 10, v + 20, c);
    }
    fillBox(tex, yu0, yv0, yu1, yv1, kAsphalt);
    // Gentle stains so the asphalt does not look flat.
    for (int r = ty(yv0); r < ty(yv1); ++r) {
        auto* row = tex.ptr<cv::Vec3b>(r);
        for (int c = tx(yu0); c < tx(yu1); ++c) {
            const double n = valueNoise(double(c) / kScale, double(r) / kScale, 53.0) - 0.5;
            const int d = int(std::lround(14 * n));
            row[c] = cv::Vec3b(cv::saturate_cast<uchar>(row[c][0] + d),
                               cv::saturate_cast<uchar>(row[c][1] + d),
                               cv::saturate_cast<uchar>(row[c][2] + d));
        }
    }
    // A grid of thin lines every 40 pixels.
    for (double u = yu0 + 10; u < yu1; u += 40)
        fillBox(tex, u, yv0, u + 1, yv1, kGridLine);
    for (double v = yv0 + 15; v < yv1; v += 40)
        fillBox(tex, yu0, v, yu1, v + 1, kGridLine);

    // Roads ahead of and behind the vehicle, and one on either side of the yard.
    paintRoad(tex, true, -12, 62, yu0, yu1);
    paintRoad(tex, true, 432, 506, yu0, yu1);
    paintRoad(tex, false, -150, -76, yv0, yv1);
    paintRoad(tex, false, 548, 622, yv0, yv1);
    // Zebra crossings ahead and behind, right in front of the cameras.
    for (double u = 196; u < 300; u += 22) {
        fillBox(tex, u, -4, u + 11, 54, kWhitePaint);
        fillBox(tex, u, 440, u + 11, 498, kWhitePaint);
    }
    // Big painted boxes at the corners: the diagonal cameras see these from
    // afar, where fine stripes would only shimmer.
    const cv::Scalar cornerPaint[4] = {kTilePalette[5], kTilePalette[3], kTilePalette[0],
                                       kTilePalette[2]};
    int corner = 0;
    for (double u0 : {8.0, 383.0})
        for (double v0 : {-6.0, 442.0}) {
            fillBox(tex, u0, v0, u0 + 80, v0 + 64, kWhitePaint);
            fillBox(tex, u0 + 5, v0 + 5, u0 + 75, v0 + 59, cornerPaint[corner++]);
        }

    // The bay the vehicle stands in, with a stop line at the front.
    fillBox(tex, 144, 100, 149, 394, kWhitePaint);
    fillBox(tex, 356, 100, 361, 394, kWhitePaint);
    fillBox(tex, 144, 100, 361, 106, kWhitePaint);
    fillBox(tex, 144, 388, 361, 394, kYellowPaint);
    // Calibration targets in the bay's corners, where the diagonal cameras see.
    for (double u0 : {151.0, 314.0})
        for (double v0 : {108.0, 346.0})
            for (int r = 0; r < 4; ++r)
                for (int c = 0; c < 4; ++c)
                    fillBox(tex, u0 + 10 * c, v0 + 10 * r, u0 + 10 * c + 10, v0 + 10 * r + 10,
                            (r + c) % 2 ? kWhitePaint : kTargetDark);

    // Coloured tiles left and right of the bay.
    paintTiles(tex, 18, 108, 4, 9, 31, 0);
    paintTiles(tex, 369, 108, 4, 9, 31, 3);

    // Text painted on the ground, read from above with the vehicle facing up.
    paintText(tex, "SKYPLAN", 252, 96, 24, kWhitePaint);
    paintText(tex, "YARD 8", 252, 426, 24, kYellowPaint);
    paintText(tex, "IN", -40, 40, 22, kWhitePaint);
    paintText(tex, "OUT", 520, 480, 22, kWhitePaint);
    return tex;
}

const cv::Mat& yardTexture()
{
    static const cv::Mat texture = buildTexture();
    return texture;
}

cv::Vec3f textureAt(const cv::Mat& tex, double x, double y)
{
    const int x0 = int(std::floor(x)), y0 = int(std::floor(y));
    const float fx = float(x - x0), fy = float(y - y0);
    const cv::Vec3b& a = tex.at<cv::Vec3b>(y0, x0);
    const cv::Vec3b& b = tex.at<cv::Vec3b>(y0, x0 + 1);
    const cv::Vec3b& c = tex.at<cv::Vec3b>(y0 + 1, x0);
    const cv::Vec3b& d = tex.at<cv::Vec3b>(y0 + 1, x0 + 1);
    cv::Vec3f out;
    for (int k = 0; k < 3; ++k)
        out[k] = (a[k] * (1 - fx) + b[k] * fx) * (1 - fy) + (c[k] * (1 - fx) + d[k] * fx) * fy;
    return out;
}

} // namespace

cv::Vec3f yardGroundColour(double u, double v)
{
    const cv::Mat& tex = yardTexture();
    // Texel centres sit at half-texel offsets from the composite grid.
    const double x = (u + kMargin) * kScale - 0.5, y = (v + kMargin) * kScale - 0.5;
    if (x >= 0 && y >= 0 && x < tex.cols - 1 && y < tex.rows - 1)
        return textureAt(tex, x, y);
    return grassColour(u, v);
}

} // namespace skyplan
