#include "FrameCopy.h"

#include <cstring>

#include <opencv2/imgproc.hpp>

namespace skyplan {

namespace {

bool toBgr(const cv::Mat& frame, cv::Mat& bgr)
{
    cv::Mat eightBit = frame;
    if (frame.depth() != CV_8U)
        frame.convertTo(eightBit, CV_8U);
    switch (eightBit.channels()) {
    case 3:
        bgr = eightBit;
        return true;
    case 1:
        cv::cvtColor(eightBit, bgr, cv::COLOR_GRAY2BGR);
        return true;
    case 4:
        cv::cvtColor(eightBit, bgr, cv::COLOR_BGRA2BGR);
        return true;
    default:
        return false;
    }
}

} // namespace

bool putFrameInImage(const cv::Mat& frame, RTC::CameraImage& image, cv::Mat& kept)
{
    if (frame.empty() || frame.dims != 2)
        return false;
    cv::Mat bgr;
    if (!toBgr(frame, bgr))
        return false;
    const std::size_t rowBytes = static_cast<std::size_t>(bgr.cols) * 3;
    const auto length = static_cast<CORBA::ULong>(rowBytes * static_cast<std::size_t>(bgr.rows));
    image.width = static_cast<CORBA::UShort>(bgr.cols);
    image.height = static_cast<CORBA::UShort>(bgr.rows);
    if (bgr.isContinuous()) {
        kept = bgr;
        image.pixels.replace(length, length, kept.data, false);
        return true;
    }
    // The sequence may still refer to a kept frame: never write into that.
    if (!image.pixels.release())
        image.pixels.replace(0, 0, nullptr, false);
    image.pixels.length(length);
    unsigned char* out = image.pixels.get_buffer();
    // Row by row, since a frame may be a view with padding between its rows.
    for (int row = 0; row < bgr.rows; ++row)
        std::memcpy(out + rowBytes * static_cast<std::size_t>(row), bgr.ptr(row), rowBytes);
    kept.release();
    return true;
}

} // namespace skyplan
