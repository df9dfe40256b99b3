// Runs a test body in a child process with a small /dev/shm of its own: a
// tmpfs mounted in a mount namespace the child makes (this needs root). The
// body's standard error is kept for the test's messages.
#pragma once

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include <sched.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

struct SmallDevShmRun {
    bool namespaceMade = false;
    int exitCode = -1; // the body's result
    int signal = 0; // what ended the child, if a signal did
    std::string output; // its standard error
};

// `size` is a tmpfs size option such as "4m".
inline SmallDevShmRun runWithSmallDevShm(const std::string& size, const std::function<int()>& body)
{
    constexpr int kNoNamespace = 125;
    SmallDevShmRun run;
    char log_path[] = "small-dev-shm-XXXXXX";
    const int log = mkstemp(log_path);
    if (log < 0) {
        run.output = std::string("mkstemp: ") + std::strerror(errno);
        return run;
    }
    std::fflush(stderr);
    const pid_t child = fork();
    if (child == 0) {
        dup2(log, 2);
        const std::string options = "size=" + size;
        if (unshare(CLONE_NEWNS) != 0 ||
            mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount("tmpfs", "/dev/shm", "tmpfs", 0, options.c_str()) != 0)
            _exit(kNoNamespace);
        _exit(body());
    }
    close(log);
    int status = 0;
    if (child > 0 && waitpid(child, &status, 0) == child) {
        run.namespaceMade = !(WIFEXITED(status) && WEXITSTATUS(status) == kNoNamespace);
        run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        run.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    }
    std::stringstream text;
    text << std::ifstream(log_path).rdbuf();
    unlink(log_path);
    run.output = text.str();
    return run;
}
