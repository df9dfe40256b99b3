// A fresh directory below the current one (the test's working directory),
// removed with everything in it when the object goes.
#pragma once

#include <string>

namespace skyplan::test {

class TempDir {
public:
    explicit TempDir(const std::string& prefix = "tmp");
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    // Absolute path of the directory.
    const std::string& path() const { return m_path; }
    // Absolute path of name inside it.
    std::string file(const std::string& name) const { return m_path + "/" + name; }
    // Writes text to name inside it and returns the file's path.
    std::string write(const std::string& name, const std::string& text) const;

private:
    std::string m_path;
};

// Whole contents of a file ("" when it cannot be read).
std::string readFile(const std::string& path);

} // namespace skyplan::test
