#pragma once
// Putting one camera frame into a slot of the published record.

#include <opencv2/core.hpp>
#include <rtm/idl/InterfaceDataTypesSkel.h>

namespace skyplan {

// The consumers read every slot as 8-bit BGR, so frames of one or four
// channels (or another depth) are converted first. Sets width, height and
// pixels (width x height x 3 bytes, rows top first, no padding). A frame
// without padding between its rows is not copied: the pixel sequence refers
// to its bytes, and `kept` holds the frame until the slot's next one (the
// sequence must not outlive it). A view with padding is copied into a buffer
// of the image's own, reused while it is large enough. False, with image and
// kept unchanged, for an empty frame or a channel count with no BGR conversion.
bool putFrameInImage(const cv::Mat& frame, RTC::CameraImage& image, cv::Mat& kept);

} // namespace skyplan
