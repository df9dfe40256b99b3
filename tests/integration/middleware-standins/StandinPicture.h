// The picture the stand-in image writer sends and the dump test expects:
// a small pattern whose every pixel differs in each channel, so a channel
// swap or a lost channel shows.
#pragma once

#include <opencv2/core.hpp>

namespace standin {

// width x height, 8-bit, channels 1, 3 (blue, green, red) or 4 (with alpha).
inline cv::Mat testPicture(int width, int height, int channels)
{
    cv::Mat picture(height, width, CV_8UC(channels));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < channels; ++c)
                picture.ptr<unsigned char>(y)[x * channels + c] =
                    static_cast<unsigned char>(x * 11 + y * 3 + c * 70 + 5);
    return picture;
}

} // namespace standin
