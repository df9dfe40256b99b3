// What the data-port program tests share: relay components started against
// a private omniNames on loopback, rtctl, and readings of their output.
#pragma once

#include "Commands.h"
#include "NamingService.h"
#include "Process.h"
#include "RelayProcess.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace skyplan::test {

// The number after "key: " in rtctl cat's output (0 when absent).
inline unsigned long long statusCount(const std::string& cat_output, const std::string& key)
{
    std::size_t at = cat_output.find(key + ": ");
    return at == std::string::npos ? 0 : std::stoull(cat_output.substr(at + key.size() + 2));
}

// The names in a directory, sorted.
inline std::vector<std::string> filesIn(const std::string& dir)
{
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* entry = readdir(d)) {
            std::string name = entry->d_name;
            if (name != "." && name != "..")
                names.push_back(name);
        }
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Relay components of one test against a naming service of its own.
class RelayPrograms : public ::testing::Test {
protected:
    void SetUp() override { m_work = std::make_unique<TempDir>("programs"); }

    void TearDown() override
    {
        for (auto& relay : m_relays) {
            if (!relay->running())
                continue;
            relay->signal(SIGCONT);
            relay->signal(SIGTERM);
            EXPECT_TRUE(relay->waitExit()) << relay->describe();
        }
    }

    // A relay component named <name>.host_cxt/DataportRelay0.rtc; a source
    // writes one numbered image per cycle at `rate`.
    Process& startRelay(const std::string& mode, const std::string& name, int rate,
                        std::vector<std::string> extra = {})
    {
        return startRelayProcess(m_relays, m_ns.address(), m_work->path(), mode, name, rate, extra);
    }

    static std::string path(const std::string& name)
    {
        return name + ".host_cxt/DataportRelay0.rtc";
    }

    CommandResult rtctl(const std::vector<std::string>& args, int expected_exit = 0)
    {
        CommandResult result = runRtctl(m_ns.address(), args, 30s);
        EXPECT_EQ(expected_exit, result.exitCode) << result.describe();
        return result;
    }

    std::string cat(const std::string& name) { return rtctl({"cat", path(name)}).out; }

    // Waits until the named component's status counter passes `above`.
    bool waitForCount(const std::string& name, const std::string& key, unsigned long long above,
                      std::chrono::milliseconds timeout)
    {
        auto deadline = std::chrono::steady_clock::now() + timeout;
        do {
            if (statusCount(cat(name), key) > above)
                return true;
            std::this_thread::sleep_for(100ms);
        } while (std::chrono::steady_clock::now() < deadline);
        return false;
    }

    bool waitForNoConnection(const std::string& name, std::chrono::milliseconds timeout)
    {
        auto deadline = std::chrono::steady_clock::now() + timeout;
        do {
            if (cat(name).find("Connection:") == std::string::npos)
                return true;
            std::this_thread::sleep_for(200ms);
        } while (std::chrono::steady_clock::now() < deadline);
        return false;
    }

    NamingService m_ns;
    std::unique_ptr<TempDir> m_work;
    std::vector<std::unique_ptr<Process>> m_relays;
};

} // namespace skyplan::test
