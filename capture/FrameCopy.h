#pragma once
// Putting one camera frame into a slot of the published record.

#include <opencv2/core.hpp>
#include <rtm/idl/InterfaceDataTypesSkel.h>

namespace skyplan {

// The consumers read every slot as 8-bit BGR, so frames of one or four
// channels (or another depth) are converted first. Sets width, height and
// pixels (width x height x 3 bytes, rows top first, no padding); the pixel
// buffer is reused and only grows. False, with the image unchanged, for an
// empty frame or a channel count that has no BGR conversion.
bool copyFrameToImage(const cv::Mat& frame, RTC::CameraImage& image);

// As copyFrameToImage, except that a frame already in the slot's form (8-bit
// BGR, rows without padding) is not copied: the image refers to the frame's
// pixels and `keep` holds them. The frame must stay unchanged until the
// record has been written; a camera's next frame is read in the next pass.
bool putFrameInImage(const cv::Mat& frame, RTC::CameraImage& image, cv::Mat& keep);

}  // namespace skyplan
