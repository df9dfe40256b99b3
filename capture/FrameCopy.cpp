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
  case 3: bgr = eightBit; return true;
  case 1: cv::cvtColor(eightBit, bgr, cv::COLOR_GRAY2BGR); return true;
  case 4: cv::cvtColor(eightBit, bgr, cv::COLOR_BGRA2BGR); return true;
  default: return false;
  }
}

}  // namespace

bool copyFrameToImage(const cv::Mat& frame, RTC::CameraImage& image)
{
  if (frame.empty() || frame.dims != 2)
    return false;
  cv::Mat bgr;
  if (!toBgr(frame, bgr))
    return false;
  const std::size_t rowBytes = static_cast<std::size_t>(bgr.cols) * 3;
  const std::size_t length = rowBytes * static_cast<std::size_t>(bgr.rows);
  image.width = static_cast<CORBA::UShort>(bgr.cols);
  image.height = static_cast<CORBA::UShort>(bgr.rows);
  // Pixels the image referred to belong to a frame: never written here.
  if (!image.pixels.release())
    image.pixels.replace(0, 0, nullptr, true);
  image.pixels.length(static_cast<CORBA::ULong>(length));
  unsigned char* out = image.pixels.get_buffer();
  // Row by row, since a frame may be a view with padding between its rows.
  for (int row = 0; row < bgr.rows; ++row)
    std::memcpy(out + rowBytes * static_cast<std::size_t>(row), bgr.ptr(row), rowBytes);
  return true;
}

bool putFrameInImage(const cv::Mat& frame, RTC::CameraImage& image, cv::Mat& keep)
{
  if (frame.empty() || frame.dims != 2 || frame.type() != CV_8UC3 || !frame.isContinuous()) {
    const bool copied = copyFrameToImage(frame, image);
    if (copied)
      keep.release();
    return copied;
  }
  keep = frame;
  const auto length = static_cast<CORBA::ULong>(keep.total() * 3);
  image.width = static_cast<CORBA::UShort>(keep.cols);
  image.height = static_cast<CORBA::UShort>(keep.rows);
  image.pixels.replace(length, length, keep.data, false);
  return true;
}

}  // namespace skyplan
