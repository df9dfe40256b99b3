// The viewer's conversion of a received record into the images it shows:
// an RTC::CameraImage of any width, height and pixel length (backed by a
// buffer of exactly that length), and a camera record of any image count.
//
// Input, read from the front: width (16 bits), height (16 bits), pixel
// length (32 bits, bounded), a pixel seed, an image count and a slot index.
// An image is shown at exactly its size, filled from its bytes and black
// beyond them, or refused with one line; a slot past the record's end and an
// accepted image without bytes raise the ORB's index error, which ends the
// cycle as a failure; nothing else may happen.
#include "DisplayImage.h"
#include "ImageShow.h"
#include "WindowSystem.h"

#include <omniORB4/CORBA.h>
#include <opencv2/core/mat.hpp>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>

#include "ByteReader.h"
#include "FuzzCheck.h"

using skyplan::fuzz::ByteReader;
using skyplan::fuzz::require;

namespace {

// Four times the largest image the viewer shows: enough for short, exact and
// long pixel sequences without slowing every run.
constexpr std::uint32_t kLongestPixels = 4u * 640 * 640 * 3;

// Keeps the last image shown, so its contents can be checked.
class LastImageWindows : public skyplan::WindowSystem {
public:
    void namedWindow(const std::string&) override { ++opened; }
    void resizeWindow(const std::string&, int, int) override { }
    void moveWindow(const std::string&, int, int) override { }
    void imshow(const std::string& title, const cv::Mat& image) override
    {
        shownTitle = title;
        shown = image;
    }
    void waitKey(int) override { }
    void destroyAllWindows() override { }

    int opened = 0;
    std::string shownTitle;
    cv::Mat shown;
};

void checkShownImage(const cv::Mat& shown, const RTC::CameraImage& image)
{
    require(shown.type() == CV_8UC3 && shown.isContinuous(), "the image is continuous BGR");
    require(shown.cols == image.width && shown.rows == image.height,
            "the image has the record's size");
    const std::size_t capacity = shown.total() * shown.elemSize();
    const std::size_t copied = std::min<std::size_t>(capacity, image.pixels.length());
    require(std::memcmp(shown.data, image.pixels.get_buffer(), copied) == 0,
            "the image holds the record's bytes in order");
    for (std::size_t i = copied; i < capacity; ++i)
        require(shown.data[i] == 0, "pixels the bytes do not reach stay black");
}

void showOne(const RTC::CameraImage& image)
{
    LastImageWindows windows;
    std::ostringstream err;
    try {
        skyplan::showImage(windows, "A", image, err);
    } catch (const CORBA::BAD_PARAM&) {
        require(image.pixels.length() == 0, "only an image without bytes is an index error");
        require(windows.opened == 0 && windows.shown.empty(), "an index error touches no window");
        return;
    }
    if (windows.shown.empty()) {
        const std::string line = err.str();
        require(line.rfind("[A]", 0) == 0 && line.find('\n') == line.size() - 1,
                "a refusal is one line beginning with the window title");
        return;
    }
    require(windows.opened == 1 && windows.shownTitle == "A" && err.str().empty(),
            "a shown image opens its window and prints nothing");
    checkShownImage(windows.shown, image);
}

void pickSlot(const RTC::MultiCameraImages& record, CORBA::ULong slot)
{
    try {
        const RTC::CameraImage& image = skyplan::cameraImageAt(record, slot);
        require(slot < record.images.length() && &image == &record.images[slot],
                "a slot inside the record is its entry");
    } catch (const CORBA::BAD_PARAM&) {
        require(slot >= record.images.length(),
                "only a slot past the record's end is an index error");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    ByteReader in(data, size);
    RTC::CameraImage image;
    image.width = in.u16();
    image.height = in.u16();
    const CORBA::ULong length = in.u32() % (kLongestPixels + 1);
    const std::uint8_t seed = in.byte();
    // The sequence owns a buffer of exactly `length` bytes.
    CORBA::Octet* pixels = RTC::CameraImage::_pixels_seq::allocbuf(length);
    for (CORBA::ULong i = 0; i < length; ++i)
        pixels[i] = static_cast<CORBA::Octet>(i * 7u + seed);
    image.pixels.replace(length, length, pixels, true);
    showOne(image);

    RTC::MultiCameraImages record;
    record.images.length(in.byte() % 12);
    pickSlot(record, in.byte());
    return 0;
}
