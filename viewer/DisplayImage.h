#pragma once
// Turning a record's pixel bytes into an image OpenCV can show.

#include <cstddef>

#include <opencv2/core/mat.hpp>

namespace skyplan {

// A height x width CV_8UC3 image filled row by row, top row first, from
// blue-green-red bytes. Bytes beyond width x height x 3 are ignored; pixels
// that too few bytes leave uncovered stay black. With enough bytes the image
// is a view of them (valid while they are); with too few it is a copy. A
// size that is not positive gives an empty image.
cv::Mat makeDisplayImage(int width, int height, const unsigned char* bytes, std::size_t count);

} // namespace skyplan
