#include "ImageCheck.h"

#include "WindowLayout.h"

namespace skyplan {

bool checkImageSize(std::uint16_t width, std::uint16_t height, const std::string& title,
                    std::ostream& err)
{
    if (width == 0 || height == 0) {
        err << "[" << title << "]"
            << "input CameraImage data is empty!" << std::endl;
        return false;
    }
    if (width > kMaxImageSide || height > kMaxImageSide) {
        err << "[" << title << "]"
            << "input CameraImage data is oversized!" << std::endl;
        return false;
    }
    return true;
}

} // namespace skyplan
