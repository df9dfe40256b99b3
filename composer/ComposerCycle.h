// The steps of one composer execute cycle after the control requests.
//
// The steps that need the ports, the composition or the file system come in
// as callbacks, so that the order of the steps and what each outcome means
// can be checked without a running component.
#pragma once

#include "CaptureAction.h"
#include "Console.h"

#include <rtm/idl/InterfaceDataTypesSkel.h>

#include <functional>
#include <string>

namespace skyplan {

struct ComposerCycleSteps {
    std::function<bool()> hasNewRecord; // the InPort's isNew
    // read, then the record; with newest, every record waiting is read and
    // the last one kept, so a snapshot shows the latest picture
    std::function<const RTC::MultiCameraImages&(bool newest)> readRecord;
    std::function<bool()> checkConfiguration; // prints its own line
    std::function<bool()> compose; // prints its own line
    std::function<bool()> saveSnapshot; // prints its own line
    std::function<void()> publish; // write and frame-rate report
};

enum class CycleResult {
    Completed, // RTC_OK, and the recovery budget is restored
    Skipped, // RTC_OK: a record without a picture in some slot; the budget stays
    Failed, // RTC_ERROR
};

// The input check's lines go to console.
CycleResult runComposerCycle(CaptureAction action, const ComposerCycleSteps& steps,
                             Console& console);

} // namespace skyplan
