#include "XvfbServer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace skyplan::test {

namespace {
constexpr int kReadyTimeoutMs = 15000;
constexpr int kStopGraceMs = 2000;
} // namespace

XvfbServer::XvfbServer(int width, int height)
{
    // Xvfb writes the display number it chose to this pipe once it is ready.
    int ready[2];
    if (pipe(ready) != 0)
        return;
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    const std::string fd = std::to_string(ready[1]);
    pid_ = fork();
    if (pid_ == 0) {
        close(ready[0]);
        const int devnull = ::open("/dev/null", O_WRONLY);
        if (devnull >= 0) {
            dup2(devnull, STDOUT_FILENO);
            dup2(devnull, STDERR_FILENO);
        }
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(),
               "-nolisten", "tcp", "-noreset", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(ready[1]);
    if (pid_ < 0) {
        close(ready[0]);
        return;
    }
    std::string number;
    pollfd wait{ready[0], POLLIN, 0};
    while (poll(&wait, 1, kReadyTimeoutMs) > 0) {
        char c;
        if (read(ready[0], &c, 1) != 1 || c == '\n')
            break;
        number += c;
    }
    close(ready[0]);
    if (!number.empty())
        display_ = ":" + number;
}

XvfbServer::~XvfbServer()
{
    if (pid_ <= 0)
        return;
    // Xvfb can miss a SIGTERM that arrives just before it goes back to
    // waiting for clients, so it gets a grace period and then SIGKILL.
    kill(pid_, SIGTERM);
    int status = 0;
    for (int waited = 0; waited < kStopGraceMs; waited += 10) {
        if (waitpid(pid_, &status, WNOHANG) == pid_)
            return;
        usleep(10 * 1000);
    }
    kill(pid_, SIGKILL);
    waitpid(pid_, &status, 0);
}

} // namespace skyplan::test
