// What the data-port benchmarks share: one clock for every process of the
// host, the ORB on loopback, and reader processes that are the benchmark
// program started again with other arguments.
#ifndef SKYPLAN_BENCH_BENCHPROCESSES_H
#define SKYPLAN_BENCH_BENCHPROCESSES_H

#include <omniORB4/CORBA.h>
#include <rtm/SecureTransport.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

namespace bench {

// Monotonic nanoseconds, comparable between processes of one host.
inline std::uint64_t nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// An ORB listening on loopback that takes records of up to 64 MiB, its POA
// manager active; over TLS when $RTCTL_CONF names a file with the
// corba.ssl.* keys, as the tools take them.
inline CORBA::ORB_ptr initOrb(const char* program)
{
    std::vector<std::string> problems;
    bool fatal = false;
    RTC::tls::Settings tls = RTC::tls::toolSettings("", problems, fatal);
    std::string problem;
    if (fatal || !RTC::tls::prepareOrb(tls, problem)) {
        std::fprintf(stderr, "%s: %s\n", program,
                     problems.empty() ? problem.c_str() : problems.front().c_str());
        std::exit(1);
    }
    std::vector<std::string> args = RTC::tls::orbArguments(
        tls, {"-ORBendPoint", "giop:tcp:127.0.0.1:", "-ORBgiopMaxMsgSize", "67108864"});
    std::string name = program;
    std::vector<char*> argv{&name[0]};
    for (std::string& arg : args)
        argv.push_back(&arg[0]);
    int argc = static_cast<int>(argv.size());
    argv.push_back(nullptr);
    // The TLS transport's notice that a plain ORB has no TLS is left out.
    omniORB::setLogFunction([](const char* message) {
        if (message != nullptr && !RTC::tls::isPlainOrbNotice(message))
            std::fputs(message, stderr);
    });
    CORBA::ORB_ptr orb = CORBA::ORB_init(argc, argv.data());
    omniORB::setLogFunction(nullptr);
    CORBA::Object_var root = orb->resolve_initial_references("RootPOA");
    PortableServer::POA_var poa = PortableServer::POA::_narrow(root);
    PortableServer::POAManager_var manager = poa->the_POAManager();
    manager->activate();
    return orb;
}

inline PortableServer::POA_ptr rootPoa(CORBA::ORB_ptr orb)
{
    CORBA::Object_var root = orb->resolve_initial_references("RootPOA");
    return PortableServer::POA::_narrow(root);
}

// This program started again with `args`; its standard output is read line
// by line. Only this process is signalled and waited for.
class SelfProcess {
public:
    explicit SelfProcess(std::vector<std::string> args)
    {
        int fds[2];
        if (::pipe(fds) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        std::string self = "/proc/self/exe";
        std::vector<char*> argv = {&self[0]};
        for (std::string& arg : args)
            argv.push_back(&arg[0]);
        argv.push_back(nullptr);
        if (posix_spawn(&m_pid, "/proc/self/exe", &actions, nullptr, argv.data(), environ) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        m_output = ::fdopen(fds[0], "r");
    }
    ~SelfProcess() { wait(); }
    SelfProcess(const SelfProcess&) = delete;
    SelfProcess& operator=(const SelfProcess&) = delete;

    bool running() const { return m_pid > 0; }
    void signal(int number)
    {
        if (m_pid > 0)
            ::kill(m_pid, number);
    }

    // The next line of its output without the line end; "" at the end.
    std::string line()
    {
        char buffer[4096];
        if (!m_output || !std::fgets(buffer, sizeof(buffer), m_output))
            return std::string();
        std::string text(buffer);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
            text.pop_back();
        return text;
    }

    // Closes its output and waits for it to end.
    void wait()
    {
        if (m_output)
            std::fclose(m_output);
        m_output = nullptr;
        if (m_pid > 0) {
            int status = 0;
            ::waitpid(m_pid, &status, 0);
        }
        m_pid = -1;
    }

private:
    pid_t m_pid = -1;
    FILE* m_output = nullptr;
};

} // namespace bench

#endif // SKYPLAN_BENCH_BENCHPROCESSES_H
