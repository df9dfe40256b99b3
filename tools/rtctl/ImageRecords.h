// Image records to and from files: inject reads a picture into a record,
// dump saves a record's pictures as the files their formats call for.
#pragma once

#include "ImageFile.h"

#include <rtm/idl/InterfaceDataTypesSkel.h>

#include <iostream>
#include <string>

namespace rtctl {

// The picture in the file as a BGR image record; throws Error naming the
// file when it is missing, not an image or larger than a record holds.
RTC::CameraImage imageFromFile(const std::string& path);

// Says, on standard output, what kind of image the file holds, once for
// each run of files of the same kind.
class SavedKinds {
public:
    void saved(const std::string& path, const RTC::CameraImage& image, const ImageFile& file)
    {
        const bool as_it_came = file.kind == "jpeg" || file.kind == "png";
        std::string kind = file.kind + (as_it_came ? " file as it came" : " pixels as PNG");
        if (kind == m_last)
            return;
        m_last = kind;
        std::cout << path << ": " << image.width << " x " << image.height << " image, format \""
                  << image.format.in() << "\", saved " << kind << std::endl;
    }

private:
    std::string m_last;
};

// Saves the record's picture (each slot's, "_A" to "_H" after the index) in
// dir; a record that cannot be saved gets a line on standard error.
void saveRecord(const RTC::CameraImage& image, const std::string& dir, unsigned long index,
                SavedKinds& kinds);
void saveRecord(const RTC::MultiCameraImages& record, const std::string& dir, unsigned long index,
                SavedKinds& kinds);

} // namespace rtctl
