// What dump saves for one image record, by its `format` field: raw pixels
// ("" or "bitmap" and "bgr" in blue, green, red order, "rgb", "gray" or
// "mono"; any letter case) become a lossless PNG, their channel count taken
// from the payload's size rather than `bpp`, which writers leave unset;
// "jpeg" and "png" payloads are files already and are saved as they came.
#pragma once

#include <rtm/idl/InterfaceDataTypesSkel.h>

#include <string>
#include <vector>

namespace rtctl {

struct ImageFile {
    bool ok = false;
    std::string error; // why not, when !ok: one line
    std::string extension; // ".png" or ".jpg"
    std::string kind; // what was saved: "bgr", "rgb", "gray", "bgra", "rgba", "jpeg", "png"
    std::vector<unsigned char> bytes;
};

ImageFile imageFile(const RTC::CameraImage& image);

} // namespace rtctl
