#include "DisplayImage.h"

#include <algorithm>
#include <cstring>

namespace skyplan {

cv::Mat makeDisplayImage(int width, int height, const unsigned char* bytes, std::size_t count)
{
    if (width <= 0 || height <= 0)
        return cv::Mat();
    const std::size_t needed = std::size_t(width) * std::size_t(height) * 3;
    // Enough bytes: the image is a view of them, nothing is copied.
    if (bytes != nullptr && count >= needed)
        return cv::Mat(height, width, CV_8UC3, const_cast<unsigned char*>(bytes));
    cv::Mat image(height, width, CV_8UC3, cv::Scalar::all(0));
    const std::size_t capacity = image.total() * image.elemSize();
    if (bytes != nullptr)
        std::memcpy(image.data, bytes, std::min(count, capacity));
    return image;
}

} // namespace skyplan
