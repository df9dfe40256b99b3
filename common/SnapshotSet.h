// The files of one snapshot, written whole or not at all: each file goes to
// a temporary name in its own folder, and only when every file of the set is
// written are they renamed to their names. A set that fails, or that is
// dropped without commit(), leaves no file of its own behind.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace skyplan {

class SnapshotSet {
public:
    SnapshotSet() = default;
    ~SnapshotSet();
    SnapshotSet(const SnapshotSet&) = delete;
    SnapshotSet& operator=(const SnapshotSet&) = delete;

    // Encodes height rows of width blue-green-red pixels as a JPEG (the
    // encoder's default settings) and writes it whole to a temporary file
    // beside fileName. False, leaving nothing behind, when the size is
    // empty, pixelBytes is not width * height * 3, or the file cannot be
    // written whole (a missing folder, a full disk).
    bool addBgrJpeg(const std::string& fileName, unsigned width, unsigned height,
                    const unsigned char* pixels, std::size_t pixelBytes);

    // Renames every temporary file to its name, replacing a file of that
    // name. False when a rename fails; then none of the set's files remains.
    bool commit();

    // Deletes the temporary files written so far.
    void abandon();

    std::size_t size() const { return m_pending.size(); }

private:
    struct Pending {
        std::string temporary;
        std::string name;
    };
    std::vector<Pending> m_pending;
};

// Writes bytes to a new file at path, whole: false (and no file) when any
// part cannot be written or flushed to the disk.
bool writeWholeFile(const std::string& path, const std::vector<unsigned char>& bytes);

} // namespace skyplan
