// cmake --install into a temporary prefix: the programs, conf files and
// units land where they should, a component of one's own builds against the
// installed package out of tree, runs from another folder with the
// installed rtc.conf beside its own files, and the installed rtctl sees it.
#include "Commands.h"
#include "NamingService.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <sstream>
#include <thread>

#include <unistd.h>

namespace skyplan::test {
namespace {

namespace fs = std::filesystem;

TEST(Install, OwnComponentBuildsAgainstTheInstalledRuntimeAndRunsFromAnotherFolder)
{
    TempDir top("install");
    const std::string prefix = top.file("prefix");
    CommandResult install =
        runProgram(SKYPLAN_CMAKE, {"--install", SKYPLAN_BUILD_DIR, "--prefix", prefix}, 120s);
    ASSERT_EQ(install.exitCode, 0) << install.describe();

    for (const char* file :
         {"bin/OctograbComp", "bin/SkyplanComposerComp", "bin/SkyplanImageViewerComp", "bin/rtctl",
          "share/skyplan/rtc.conf", "share/skyplan/SkyplanComposer.conf",
          "share/skyplan/Octograb.conf", "share/skyplan/SkyplanImageViewer.conf",
          "share/skyplan/demo/rig-scene.txt", "share/skyplan/default-skyplan",
          "include/skyplan/rtm/Manager.h", "lib/cmake/SkyplanRuntime/SkyplanRuntimeConfig.cmake",
          "lib/systemd/system/skyplan-capture.service",
          "lib/systemd/system/skyplan-composer.service",
          "lib/systemd/system/skyplan-system.service",
          "lib/systemd/system/omniorb-nameserver.service.d/skyplan-loopback.conf",
          "lib/systemd/user/skyplan-viewer.service", "share/skyplan/omniorb-nameserver-tls.conf",
          "share/skyplan/omninames-tls.cfg"})
        EXPECT_TRUE(fs::exists(prefix + "/" + file)) << file;
    // The units name this prefix and keep to the service conventions.
    const std::string capture = readFile(prefix + "/lib/systemd/system/skyplan-capture.service");
    for (const std::string& line :
         {"ExecStart=" + prefix + "/bin/OctograbComp -f " + prefix + "/share/skyplan/rtc.conf",
          std::string("Restart=on-failure"), std::string("After=omniorb-nameserver.service"),
          std::string("Wants=omniorb-nameserver.service"), std::string("User="),
          std::string("WorkingDirectory=")})
        EXPECT_NE(capture.find(line), std::string::npos) << line << "\n" << capture;
    EXPECT_NE(
        readFile(prefix + "/lib/systemd/system/omniorb-nameserver.service.d/skyplan-loopback.conf")
            .find("-always -ORBendPoint giop:tcp:127.0.0.1:2809"),
        std::string::npos);

    // The naming service's TLS variant preloads the transport and serves TLS only.
    const std::string tls_dropin = readFile(prefix + "/share/skyplan/omniorb-nameserver-tls.conf");
    for (const char* line : {"Environment=LD_PRELOAD=/usr/lib/", "-ORBendPoint giop:ssl::2809",
                             "Environment=OMNIORB_CONFIG="})
        EXPECT_NE(tls_dropin.find(line), std::string::npos) << line << "\n" << tls_dropin;

    // A component of one's own, built out of tree with find_package.
    const std::string build = top.file("tiny-build");
    CommandResult configure =
        runProgram(SKYPLAN_CMAKE,
                   {"-S", SKYPLAN_SOURCE_DIR "/tests/integration/install/tiny-component", "-B",
                    build, "-DCMAKE_PREFIX_PATH=" + prefix, "-DCMAKE_BUILD_TYPE=Release"},
                   120s);
    ASSERT_EQ(configure.exitCode, 0) << configure.describe();
    CommandResult make = runProgram(SKYPLAN_CMAKE, {"--build", build, "-j2"}, 300s);
    ASSERT_EQ(make.exitCode, 0) << make.describe();

    // Its own rtc.conf and parameter file in one folder, the program started
    // in another.
    TempDir conf("install-conf");
    const std::string rtc_conf = conf.write("rtc.conf",
                                            readFile(prefix + "/share/skyplan/rtc.conf") +
                                                "Example.Tiny.config_file: tiny.conf\n");
    conf.write("tiny.conf", "conf.default.greeting: from-beside-rtc.conf\n");
    TempDir elsewhere("install-elsewhere");
    NamingService ns;
    ProcessOptions options;
    options.workDir = elsewhere.path();
    Process tiny(build + "/TinyComp", {"-f", rtc_conf, "-o", "corba.nameservers:" + ns.address()},
                 options);

    const std::string rtctl = prefix + "/bin/rtctl";
    CommandResult state;
    for (int i = 0; i < 100; ++i) {
        state = runProgram(rtctl, {"--ns", ns.address(), "state", "Tiny0"});
        if (state.exitCode == 0)
            break;
        std::this_thread::sleep_for(100ms);
    }
    ASSERT_EQ(state.exitCode, 0) << state.describe() << tiny.describe();
    EXPECT_EQ(state.out, "INACTIVE\n") << state.describe();
    CommandResult greeting =
        runProgram(rtctl, {"--ns", ns.address(), "conf", "Tiny0", "get", "greeting"});
    EXPECT_EQ(greeting.out, "from-beside-rtc.conf\n") << greeting.describe() << tiny.describe();
    CommandResult activate = runProgram(rtctl, {"--ns", ns.address(), "activate", "Tiny0"});
    EXPECT_EQ(activate.exitCode, 0) << activate.describe();
    CommandResult cat = runProgram(rtctl, {"--ns", ns.address(), "cat", "Tiny0"});
    EXPECT_NE(cat.out.find("count"), std::string::npos) << cat.describe();
    // A client built from the installed headers and libraries alone.
    char host[256] = {};
    ::gethostname(host, sizeof(host) - 1);
    CommandResult client = runProgram(build + "/TinyClient",
                                      {ns.address(), std::string(host) + ".host_cxt/Tiny0.rtc"});
    EXPECT_EQ(client.exitCode, 0) << client.describe();
    EXPECT_NE(client.out.find("Tiny0.count RTC/TimedLong"), std::string::npos) << client.describe();
    // The installed rtc.conf keeps the component on loopback and quiet: no
    // line about a key it does not know.
    EXPECT_EQ(tiny.stderrText().find("unknown key"), std::string::npos) << tiny.describe();
    tiny.signal(SIGTERM);
    EXPECT_TRUE(tiny.waitExit()) << tiny.describe();
    EXPECT_EQ(tiny.exitCode(), 0) << tiny.describe();
}

// The systemd-analyze of the machine, or "" when there is none.
std::string systemdAnalyze()
{
    for (const char* path : {"/usr/bin/systemd-analyze", "/bin/systemd-analyze"})
        if (fs::exists(path))
            return path;
    return "";
}

// Lines of a unit that set something (comments and blank lines left out).
std::vector<std::string> settingLines(const std::string& unit)
{
    std::vector<std::string> lines;
    std::istringstream in(unit);
    std::string line;
    while (std::getline(in, line))
        if (!line.empty() && line[0] != '#')
            lines.push_back(line);
    return lines;
}

TEST(Install, UnitsVerifyAndConfineThePrograms)
{
    const std::string analyze = systemdAnalyze();
    if (analyze.empty())
        GTEST_SKIP() << "systemd-analyze is not installed (Debian package systemd)";
    TempDir top("install-units");
    const std::string prefix = top.file("prefix");
    CommandResult install =
        runProgram(SKYPLAN_CMAKE, {"--install", SKYPLAN_BUILD_DIR, "--prefix", prefix}, 120s);
    ASSERT_EQ(install.exitCode, 0) << install.describe();
    const std::string units = prefix + "/lib/systemd/";

    // A user manager's paths need a runtime directory of their own.
    TempDir runtime_dir("install-xdg");
    fs::permissions(runtime_dir.path(), fs::perms::owner_all, fs::perm_options::replace);
    ProcessOptions user;
    user.env.push_back({"XDG_RUNTIME_DIR", runtime_dir.path()});
    struct Unit {
        std::string file;
        bool user;
        bool rated; // its exposure must be OK or better
    };
    for (const Unit& unit : {Unit{"system/skyplan-capture.service", false, true},
                             Unit{"system/skyplan-composer.service", false, true},
                             Unit{"system/skyplan-system.service", false, true},
                             Unit{"user/skyplan-viewer.service", true, false}}) {
        SCOPED_TRACE(unit.file);
        std::vector<std::string> verify_args{"verify"};
        if (unit.user)
            verify_args.push_back("--user");
        verify_args.push_back(units + unit.file);
        CommandResult verify =
            runProgram(analyze, verify_args, 60s, unit.user ? user : ProcessOptions{});
        EXPECT_EQ(verify.exitCode, 0) << verify.describe();
        EXPECT_EQ(verify.err, "") << verify.describe();
        if (!unit.rated)
            continue;
        CommandResult security =
            runProgram(analyze, {"security", "--offline=true", units + unit.file}, 60s);
        std::smatch level;
        ASSERT_TRUE(std::regex_search(security.out, level,
                                      std::regex("Overall exposure level for [^:]+: ([0-9.]+)")))
            << security.describe();
        EXPECT_LE(std::stod(level[1].str()), 4.0) << security.out;
    }

    // Capture and composer share /dev/shm: nothing in their sandbox may give
    // either one a private /dev or remove the other's segments; the capture
    // reaches the cameras.
    for (const std::string unit : {"skyplan-capture.service", "skyplan-composer.service"}) {
        SCOPED_TRACE(unit);
        for (const std::string& line : settingLines(readFile(units + "system/" + unit)))
            for (const char* hiding :
                 {"PrivateIPC=yes", "RemoveIPC=yes", "PrivateDevices=yes", "DynamicUser=yes"})
                EXPECT_NE(line, hiding);
    }
    const std::vector<std::string> capture =
        settingLines(readFile(units + "system/skyplan-capture.service"));
    EXPECT_NE(std::find(capture.begin(), capture.end(), "DeviceAllow=char-video4linux rw"),
              capture.end());
}

} // namespace
} // namespace skyplan::test
