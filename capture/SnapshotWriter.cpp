#include "SnapshotWriter.h"

#include "CameraSet.h"
#include "SnapshotFiles.h"

namespace skyplan {

bool SnapshotWriter::save(const RTC::MultiCameraImages& record, std::uint32_t slot)
{
    if (slot >= kMaxCameras || slot >= record.images.length()) {
        printOutOfRange(m_console);
        return false;
    }
    if (!ensureFolder(captureSnapshotFolder)) {
        m_console.error() << "Camera Capture Folder Create Error!!";
        return false;
    }
    const RTC::CameraImage& image = record.images[slot];
    const std::string fileName = captureSnapshotFileName(static_cast<int>(slot), m_stamp);
    if (!m_files.addBgrJpeg(fileName, image.width, image.height, image.pixels.get_buffer(),
                            image.pixels.length())) {
        m_console.error() << "Camera Capture File Create Error!!";
        m_console.error() << "Camera Capture Snapshot Discarded: slot "
                          << slotLetter(static_cast<int>(slot))
                          << " could not be written; no file of this snapshot was kept";
        return false;
    }
    return true;
}

bool SnapshotWriter::commit()
{
    if (m_files.commit())
        return true;
    m_console.error() << "Camera Capture File Create Error!!";
    m_console.error() << "Camera Capture Snapshot Discarded: its files could not be renamed; "
                         "no file of it was kept";
    return false;
}

} // namespace skyplan
