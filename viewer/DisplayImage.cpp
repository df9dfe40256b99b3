#include "DisplayImage.h"

#include <algorithm>
#include <cstring>

namespace skyplan {

cv::Mat makeDisplayImage(int width, int height, const unsigned char* bytes, std::size_t count) {
  if (width <= 0 || height <= 0) return cv::Mat();
  cv::Mat image(height, width, CV_8UC3, cv::Scalar::all(0));
  const std::size_t capacity = image.total() * image.elemSize();
  if (bytes != nullptr) std::memcpy(image.data, bytes, std::min(count, capacity));
  return image;
}

}  // namespace skyplan
