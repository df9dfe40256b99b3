#include "InputCheck.h"

#include <sstream>

#include "Console.h"

namespace skyplan {

namespace {
constexpr int slotCount = 8; // slots A to H
}

InputCheck checkInputImages(const RTC::MultiCameraImages& record)
{
    InputCheck check;
    for (int slot = 0; slot < slotCount; ++slot) {
        if (static_cast<CORBA::ULong>(slot) >= record.images.length()) {
            check.result = InputCheck::TooFewImages;
            check.slot = slot;
            return check;
        }
        const RTC::CameraImage& image = record.images[slot];
        if (image.width == 0 || image.height == 0) {
            check.result = InputCheck::NoImageData;
            check.slot = slot;
            check.width = image.width;
            check.height = image.height;
            return check;
        }
    }
    return check;
}

std::string noInputImageLine(const InputCheck& check)
{
    std::ostringstream line;
    line << Console::messagePrefix() << "No Input Image Data!! = [" << check.slot << "]. ["
         << check.width << "]. [" << check.height << "]";
    return line.str();
}

std::string tooFewImagesLine(unsigned count)
{
    std::ostringstream line;
    line << Console::errorPrefix() << "Input Image Count Error!! = [" << count << "]";
    return line.str();
}

} // namespace skyplan
