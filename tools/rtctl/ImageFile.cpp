#include "ImageFile.h"

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cctype>
#include <cstring>

namespace rtctl {

namespace {

std::string lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    return text;
}

bool startsWith(const RTC::CameraImage& image, const std::vector<unsigned char>& signature)
{
    return image.pixels.length() >= signature.size() &&
        std::memcmp(image.pixels.get_buffer(), signature.data(), signature.size()) == 0;
}

ImageFile refuse(const std::string& why)
{
    ImageFile file;
    file.error = why;
    return file;
}

ImageFile encodedAsItCame(const RTC::CameraImage& image, const std::string& kind)
{
    // A file's own signature: a payload that lacks it is not what the field says.
    static const std::vector<unsigned char> jpeg = {0xFF, 0xD8, 0xFF};
    static const std::vector<unsigned char> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (!startsWith(image, kind == "jpeg" ? jpeg : png))
        return refuse("the image says format \"" + std::string(image.format.in()) + "\" but its " +
                      std::to_string(image.pixels.length()) + " bytes are no " + kind + " file");
    ImageFile file;
    file.ok = true;
    file.kind = kind;
    file.extension = kind == "jpeg" ? ".jpg" : ".png";
    file.bytes.assign(image.pixels.get_buffer(), image.pixels.get_buffer() + image.pixels.length());
    return file;
}

} // namespace

ImageFile imageFile(const RTC::CameraImage& image)
{
    const std::string format = lower(image.format.in());
    if (format == "jpeg" || format == "jpg")
        return encodedAsItCame(image, "jpeg");
    if (format == "png")
        return encodedAsItCame(image, "png");

    const bool blue_first = format.empty() || format == "bitmap" || format == "bgr";
    const bool red_first = format == "rgb";
    const bool grey = format == "gray" || format == "grey" || format == "mono";
    if (!blue_first && !red_first && !grey)
        return refuse("the image's format \"" + std::string(image.format.in()) +
                      "\" is none dump can save (bgr, rgb, gray, mono, jpeg, png)");

    const std::size_t pixels = std::size_t(image.width) * image.height;
    const std::size_t bytes = image.pixels.length();
    const std::size_t channels = pixels == 0 ? 0 : bytes / pixels;
    const bool fits = pixels > 0 && bytes % pixels == 0;
    const bool usable = grey ? channels == 1
        : blue_first         ? (channels == 1 || channels == 3 || channels == 4)
                             : (channels == 3 || channels == 4);
    const std::string shape = "the image is " + std::to_string(image.width) + " x " +
        std::to_string(image.height) + " with " + std::to_string(bytes) + " bytes";
    if (!fits)
        return refuse(shape + ", no whole number of bytes per pixel");
    if (!usable)
        return refuse(shape + ", " + std::to_string(channels) + " per pixel, where format \"" +
                      std::string(image.format.in()) + "\" takes " +
                      (grey             ? "1"
                           : blue_first ? "1, 3 or 4"
                                        : "3 or 4"));

    cv::Mat picture(image.height, image.width, CV_8UC(static_cast<int>(channels)),
                    const_cast<CORBA::Octet*>(image.pixels.get_buffer()));
    cv::Mat stored = picture;
    ImageFile file;
    if (channels == 1) {
        file.kind = "gray";
    } else if (red_first) {
        cv::cvtColor(picture, stored, channels == 4 ? cv::COLOR_RGBA2BGRA : cv::COLOR_RGB2BGR);
        file.kind = channels == 4 ? "rgba" : "rgb";
    } else {
        file.kind = channels == 4 ? "bgra" : "bgr";
    }
    if (!cv::imencode(".png", stored, file.bytes))
        return refuse("cannot encode the image as PNG");
    file.ok = true;
    file.extension = ".png";
    return file;
}

} // namespace rtctl
