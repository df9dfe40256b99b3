#include "ImageRecords.h"

#include "VerbTable.h"

#include <client/ImageHeader.h>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>

namespace rtctl {

RTC::CameraImage imageFromFile(const std::string& path)
{
    if (!std::ifstream(path))
        throw Error("cannot open the image " + path);
    // The size the header declares is checked before anything is decoded.
    ImageSize declared;
    std::string reason;
    if (!readImageSize(path, declared, reason))
        throw Error("cannot read " + path + " as an image: it " + reason);
    if (declared.width > 65535 || declared.height > 65535)
        throw Error(path + " is larger than an image record can hold (65535 x 65535)");
    if (declared.width * declared.height > kMaxImagePixels)
        throw Error(path + " declares " + std::to_string(declared.width) + " x " +
                    std::to_string(declared.height) + " pixels, more than the " +
                    std::to_string(kMaxImagePixels) + " rtctl reads");
    cv::Mat picture = cv::imread(path, cv::IMREAD_COLOR);
    if (picture.empty())
        throw Error("cannot read " + path + " as an image");
    if (picture.cols > 65535 || picture.rows > 65535)
        throw Error(path + " is larger than an image record can hold (65535 x 65535)");
    RTC::CameraImage image;
    image.tm.sec = 0;
    image.tm.nsec = 0;
    image.width = static_cast<CORBA::UShort>(picture.cols);
    image.height = static_cast<CORBA::UShort>(picture.rows);
    image.bpp = 24;
    image.format = "";
    image.fDiv = 0;
    const std::size_t row_bytes = std::size_t(picture.cols) * 3;
    image.pixels.length(static_cast<CORBA::ULong>(row_bytes * picture.rows));
    for (int row = 0; row < picture.rows; ++row)
        std::memcpy(image.pixels.get_buffer() + row * row_bytes, picture.ptr(row), row_bytes);
    return image;
}

namespace {

// Writes one image as the file its format calls for; false (with a line on
// standard error) when the record cannot be saved.
bool writeImage(const RTC::CameraImage& image, const std::string& path_stem, SavedKinds& kinds)
{
    ImageFile file = imageFile(image);
    if (!file.ok) {
        std::cerr << "rtctl: " << path_stem << " not written: " << file.error << std::endl;
        return false;
    }
    const std::string path = path_stem + file.extension;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(file.bytes.data()),
              static_cast<std::streamsize>(file.bytes.size()));
    out.close();
    if (!out) {
        std::cerr << "rtctl: cannot write " << path << std::endl;
        return false;
    }
    kinds.saved(path, image, file);
    return true;
}

// The file name of a record (or of one slot of it) without its extension.
std::string recordFile(const std::string& dir, unsigned long index, const char* slot_suffix)
{
    char name[64];
    std::snprintf(name, sizeof(name), "%06lu%s", index, slot_suffix);
    return dir + "/" + name;
}

} // namespace

void saveRecord(const RTC::CameraImage& image, const std::string& dir, unsigned long index,
                SavedKinds& kinds)
{
    if (image.width == 0 || image.height == 0)
        return;
    writeImage(image, recordFile(dir, index, ""), kinds);
}

void saveRecord(const RTC::MultiCameraImages& record, const std::string& dir, unsigned long index,
                SavedKinds& kinds)
{
    for (CORBA::ULong slot = 0; slot < record.images.length(); ++slot) {
        const RTC::CameraImage& image = record.images[slot];
        if (image.width == 0 || image.height == 0)
            continue; // an empty slot has no picture
        char suffix[16];
        if (slot < 26)
            std::snprintf(suffix, sizeof(suffix), "_%c", 'A' + static_cast<int>(slot));
        else
            std::snprintf(suffix, sizeof(suffix), "_%u", static_cast<unsigned>(slot));
        writeImage(image, recordFile(dir, index, suffix), kinds);
    }
}

} // namespace rtctl
