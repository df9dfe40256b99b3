#include "ImageShow.h"

#include <omniORB4/minorCode.h>

#include "DisplayImage.h"
#include "ImageCheck.h"

namespace skyplan {

namespace {
// Checked explicitly rather than trusting the sequence's own operator[]:
// whatever the ORB's build options, nothing is read past a sequence's end.
void requireIndex(CORBA::ULong index, CORBA::ULong length)
{
    if (index >= length)
        throw CORBA::BAD_PARAM(omni::BAD_PARAM_IndexOutOfRange, CORBA::COMPLETED_NO);
}
} // namespace

const RTC::CameraImage& cameraImageAt(const RTC::MultiCameraImages& record, CORBA::ULong index)
{
    requireIndex(index, record.images.length());
    return record.images[index];
}

void showImage(WindowSystem& windows, const std::string& title, const RTC::CameraImage& image,
               std::ostream& err)
{
    if (!checkImageSize(image.width, image.height, title, err))
        return;
    // The copy starts at the first pixel byte, so an empty sequence is an
    // index error here, before any window call.
    requireIndex(0, image.pixels.length());
    const cv::Mat display = makeDisplayImage(image.width, image.height, image.pixels.get_buffer(),
                                             image.pixels.length());
    windows.namedWindow(title);
    windows.imshow(title, display);
}

} // namespace skyplan
