#include "SnapshotFiles.h"

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

namespace skyplan {

bool writeBgrJpeg(const std::string& fileName, unsigned width, unsigned height,
                  const unsigned char* pixels, std::size_t pixelBytes)
{
    if (width == 0 || height == 0 || pixels == nullptr ||
        pixelBytes != static_cast<std::size_t>(width) * height * 3)
        return false;
    // The matrix only wraps the caller's bytes; imwrite does not change them.
    const cv::Mat image(static_cast<int>(height), static_cast<int>(width), CV_8UC3,
                        const_cast<unsigned char*>(pixels));
    try {
        return cv::imwrite(fileName, image);
    } catch (const cv::Exception&) {
        return false;
    }
}

} // namespace skyplan
