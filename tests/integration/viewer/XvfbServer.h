#pragma once
// A virtual X server of a chosen screen size, started for one test and
// ended by its process id.

#include <string>
#include <sys/types.h>

namespace skyplan::test {

class XvfbServer {
public:
    // Starts Xvfb with one screen of width x height x 24 and waits until it
    // accepts clients. Xvfb picks a free display number itself.
    XvfbServer(int width, int height);
    ~XvfbServer();
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    bool running() const { return pid_ > 0 && !display_.empty(); }
    // ":N", for DISPLAY.
    const std::string& display() const { return display_; }

private:
    pid_t pid_ = -1;
    std::string display_;
};

} // namespace skyplan::test
