// The composer's check that a received record has a picture in every slot.
#pragma once

#include <rtm/idl/InterfaceDataTypesSkel.h>

#include <string>

namespace skyplan {

struct InputCheck {
    enum Result { Complete, TooFewImages, NoImageData };
    Result result = Complete;
    int slot = 0; // the first slot without a picture
    unsigned width = 0;
    unsigned height = 0;
};

// Slots A to H in order: the first missing entry or zero-sized image decides.
InputCheck checkInputImages(const RTC::MultiCameraImages& record);

// "[MESSEGE]No Input Image Data!! = [slot]. [width]. [height]"
std::string noInputImageLine(const InputCheck& check);

// "[ERROR MESSEGE]Input Image Count Error!! = [count]"
std::string tooFewImagesLine(unsigned count);

} // namespace skyplan
