#pragma once
// Showing a received image record in its window.

#include <ostream>
#include <string>

#include <rtm/idl/InterfaceDataTypesSkel.h>

#include "WindowSystem.h"

namespace skyplan {

// Entry `index` of a camera record's image list. A list too short for the
// index raises the ORB's index error (CORBA::BAD_PARAM, IndexOutOfRange),
// which ends the execute cycle as a failure.
const RTC::CameraImage& cameraImageAt(const RTC::MultiCameraImages& record, CORBA::ULong index);

// Shows `image` in the window `title`, opening the window if it does not
// exist. An image refused by the size check leaves the window as it is, with
// one line on `err`. An image that passes the check but carries no pixel
// bytes raises the ORB's index error, like any access past a sequence's end.
void showImage(WindowSystem& windows, const std::string& title, const RTC::CameraImage& image,
               std::ostream& err);

} // namespace skyplan
