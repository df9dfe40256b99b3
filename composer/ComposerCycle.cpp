#include "ComposerCycle.h"

#include "InputCheck.h"

namespace skyplan {

CycleResult runComposerCycle(CaptureAction action, const ComposerCycleSteps& steps,
                             Console& console)
{
    // Cycles that compose nothing, or find no new record, complete at once.
    if (!capturesImages(action) || !steps.hasNewRecord())
        return CycleResult::Completed;

    // A snapshot is of the newest picture; older waiting records are dropped.
    const RTC::MultiCameraImages& record = steps.readRecord(action == CaptureAction::Snapshot);
    const InputCheck input = checkInputImages(record);
    if (input.result == InputCheck::TooFewImages) {
        console.line(tooFewImagesLine(record.images.length()));
        return CycleResult::Failed;
    }
    if (input.result == InputCheck::NoImageData) {
        console.line(noInputImageLine(input));
        return CycleResult::Skipped;
    }
    if (!steps.checkConfiguration() || !steps.compose())
        return CycleResult::Failed;
    // The file is written before the composite is published.
    if (action == CaptureAction::Snapshot && !steps.saveSnapshot())
        return CycleResult::Failed;
    steps.publish();
    return CycleResult::Completed;
}

} // namespace skyplan
