// Files that cannot lie: configuration files that are endless, folders or
// too long, saved systems cut short or garbled, components that do not
// answer, an SDK that reports one serial twice. Each row: the one line and
// the state after.
#include "BadInputPrograms.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>

using namespace bad_input;

namespace {

class LyingFiles : public ::testing::Test {
protected:
    NamingService ns;
    TempDir inputs{"inputs"};
};

struct ConfigCase {
    const char* what;
    std::string options; // shell words after the program
    std::string expected; // in the one line
};

TEST_F(LyingFiles, ConfigurationFilesThatAreNoFileEndTheProgramWithOneLine)
{
    std::filesystem::create_directories(inputs.file("a-folder"));
    const std::string folder = inputs.file("a-folder");
    const ConfigCase cases[] = {
        {"an endless device as rtc.conf", "-f /dev/zero",
         "configuration file \"/dev/zero\" is a device; not started"},
        {"a folder as rtc.conf", "-f " + folder,
         "configuration file \"" + folder + "\" is a directory; not started"},
        {"an oversized pipe as rtc.conf", "-f <(head -c 1100000 /dev/zero | tr '\\0' '#')",
         "is larger than 1 MB; not started"},
        {"a folder as the component's file",
         "-o 'カメラ.SkyplanComposer.config_file:" + folder + "'",
         "SkyplanComposer0: config file \"" + folder + "\" is a directory; not started"},
    };
    for (const ConfigCase& c : cases) {
        SCOPED_TRACE(c.what);
        const CommandResult r = runProgram(
            "/bin/bash",
            {"-c",
             "exec " + binPath("SkyplanComposerComp") + " " + c.options +
                 " -o corba.nameservers:" + ns.address() + " -o corba.endpoints:127.0.0.1:"},
            15s);
        EXPECT_EQ(r.exitCode, 1) << r.describe();
        EXPECT_EQ(countLines(r.err), 1) << r.describe();
        EXPECT_NE(r.err.find(c.expected), std::string::npos) << r.describe();
    }
}

TEST_F(LyingFiles, ASmallPipeIsReadAsRtcConf)
{
    Process composer("/bin/bash",
                     {"-c",
                      "exec " + binPath("SkyplanComposerComp") +
                          " -f <(printf 'exec_cxt.periodic.rate: 20\\n"
                          "naming.formats: piped.host_cxt/%%n.rtc\\n') -o corba.nameservers:" +
                          ns.address() + " -o corba.endpoints:127.0.0.1:"});
    ASSERT_TRUE(composer.waitForOutput("[rtm] SkyplanComposer0 created")) << composer.describe();
    EXPECT_NE(composer.output().find("piped.host_cxt/SkyplanComposer0.rtc"), std::string::npos)
        << composer.describe();
    composer.signal(SIGTERM);
    ASSERT_TRUE(composer.waitExit(10s));
    EXPECT_EQ(composer.exitCode(), 0) << composer.describe();
}

struct RestoreCase {
    const char* what;
    std::string path;
    std::string expected;
};

std::string hostName()
{
    char host[256] = {};
    gethostname(host, sizeof host - 1);
    return host;
}

struct FileComponent {
    std::string path; // the pathUri
    std::string instance;
    std::vector<std::pair<std::string, std::string>> values; // of its default set
    bool required = true;
};

// A system file (RTSProfile) of components by path.
std::string systemXml(const std::vector<FileComponent>& components)
{
    std::string xml = "<?xml version=\"1.0\"?>\n"
                      "<rts:RtsProfile xmlns:rts=\"http://www.openrtp.org/namespaces/rts\" "
                      "xmlns:rtsExt=\"http://www.openrtp.org/namespaces/rts_ext\" rts:id=\"t\">\n";
    for (const FileComponent& c : components) {
        xml += "<rts:Components rts:pathUri=\"" + c.path + "\" rts:instanceName=\"" + c.instance +
            "\" rts:id=\"\" rts:activeConfigurationSet=\"default\" rts:isRequired=\"" +
            (c.required ? "true" : "false") + "\">\n<rts:ConfigurationSets rts:id=\"default\">";
        for (const auto& [name, value] : c.values)
            xml += "<rts:ConfigurationData rts:name=\"" + name + "\" rts:data=\"" + value + "\"/>";
        xml += "</rts:ConfigurationSets></rts:Components>\n";
    }
    return xml + "</rts:RtsProfile>\n";
}

// A host that takes connections and never answers, as one whose naming
// service is stopped.
class SilentHost {
public:
    SilentHost()
    {
        m_fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (bind(m_fd, reinterpret_cast<sockaddr*>(&address), size) != 0 || listen(m_fd, 16) != 0 ||
            getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &size) != 0)
            ADD_FAILURE() << "cannot listen on loopback";
        m_port = ntohs(address.sin_port);
    }
    ~SilentHost() { close(m_fd); }
    SilentHost(const SilentHost&) = delete;
    SilentHost& operator=(const SilentHost&) = delete;
    std::string address() const { return "127.0.0.1:" + std::to_string(m_port); }

private:
    int m_fd = -1;
    int m_port = 0;
};

TEST_F(LyingFiles, SavedSystemsCutShortOrGarbledAreRefusedBeforeAnyChange)
{
    Program composer(ns, "SkyplanComposerComp", "SkyplanComposer0", {});
    const std::string whole = "component\tSkyplanComposer0\tINACTIVE\tdefault\n"
                              "conf\tSkyplanComposer0\tAngle_B\t-30\n"
                              "conf\tSkyplanComposer0\tAngle_D\t-45\n";
    const std::string xml = systemXml({{ns.address() + "/%h.host_cxt/SkyplanComposer0.rtc",
                                        "SkyplanComposer0",
                                        {{"Angle_B", "-30"}, {"Angle_D", "-45"}}}});
    std::filesystem::create_directories(inputs.file("a-folder"));
    const std::string before = composer.rtctl({"conf", composer.instance(), "get", "Angle_B"}).out;
    ASSERT_NE(before, "-30\n");
    const RestoreCase cases[] = {
        // Cut in the middle of the last value: "-4" would be restored for -45.
        {"cut mid-line", inputs.write("cut.txt", whole.substr(0, whole.size() - 2)),
         ": 3: the last line has no end"},
        {"garbled",
         inputs.write("garbled.txt", whole + std::string("conf\tSkyplan\0\x93\x11\n", 16)),
         ": 4: a NUL byte"},
        {"a line of 100 kB", inputs.write("long.txt", whole + std::string(100 * 1024, 'v') + "\n"),
         ": 4: longer than 65536 bytes"},
        {"a folder", inputs.file("a-folder"), "a-folder: is a directory"},
        {"an endless device", "/dev/zero", "/dev/zero: is a device"},
        {"emptied", inputs.write("empty.txt", ""), "empty.txt: empty"},
        {"a system file cut short", inputs.write("cut.xml", xml.substr(0, xml.size() - 30)),
         "cut.xml: line 4: not XML"},
        {"a system file with an external entity",
         inputs.write(
             "entity.xml",
             "<?xml version='1.0'?><!DOCTYPE r [<!ENTITY e SYSTEM "
             "'file:///etc/hostname'>]>\n" +
                 xml.substr(xml.find('\n') + 1, xml.rfind("</rts:R") - xml.find('\n') - 1) +
                 "<rtsExt:Properties rtsExt:name='x' rtsExt:value='&e;'/></rts:RtsProfile>"),
         "entity.xml: line 1: a document type declaration is not accepted"},
        {"a system file over 16 MB",
         inputs.write("large.xml", xml + std::string(16 * 1024 * 1024, ' ')),
         "large.xml: is larger than 16 MB"},
        {"a system file from an endless pipe", "<(yes '<!-- -->')", "is larger than 16 MB"},
    };
    for (const char* verb : {"restore", "up"}) {
        for (const RestoreCase& c : cases) {
            SCOPED_TRACE(std::string(verb) + ": " + c.what);
            const CommandResult r = c.path.rfind("<(", 0) == 0
                ? runProgram("/bin/bash",
                             {"-c",
                              "exec " + binPath("rtctl") + " --ns " + ns.address() + " " + verb +
                                  " " + c.path},
                             60s)
                : composer.rtctl({verb, c.path});
            EXPECT_NE(r.exitCode, 0) << r.describe();
            EXPECT_EQ(countLines(r.err), 1) << r.describe();
            EXPECT_NE(r.err.find(c.expected), std::string::npos) << r.describe();
            EXPECT_EQ(r.out, "") << r.describe();
            // Nothing was changed, not even the lines before the bad one.
            EXPECT_EQ(composer.rtctl({"conf", composer.instance(), "get", "Angle_B"}).out, before);
        }
    }
    const CommandResult r = composer.rtctl({"restore", inputs.write("whole.txt", whole)});
    EXPECT_EQ(r.exitCode, 0) << r.describe();
    EXPECT_EQ(composer.rtctl({"conf", composer.instance(), "get", "Angle_B"}).out, "-30\n");
    EXPECT_EQ(composer.rtctl({"conf", composer.instance(), "set", "Angle_B", "-20"}).exitCode, 0);
    const CommandResult up = composer.rtctl({"up", inputs.write("whole.xml", xml)});
    EXPECT_EQ(up.exitCode, 0) << up.describe();
    EXPECT_EQ(composer.rtctl({"conf", composer.instance(), "get", "Angle_B"}).out, "-30\n");
}

TEST_F(LyingFiles, AComponentThatDoesNotAnswerIsNamedAndSkippedTheRestRestored)
{
    Program composer(ns, "SkyplanComposerComp", "SkyplanComposer0", {});
    Program capture(ns, "OctograbComp", "Octograb0", {});
    const std::string file = inputs.write("system.txt",
                                          "component\tOctograb0\tINACTIVE\tdefault\n"
                                          "conf\tOctograb0\tSerialNo_A\tNM33-000001\n"
                                          "component\tSkyplanComposer0\tINACTIVE\tdefault\n"
                                          "conf\tSkyplanComposer0\tAngle_B\t-30\n");
    capture.process().signal(SIGSTOP);
    const auto asked = std::chrono::steady_clock::now();
    const CommandResult r = composer.rtctl({"restore", file});
    const double took =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - asked).count();
    capture.process().signal(SIGCONT);
    EXPECT_NE(r.exitCode, 0) << r.describe();
    EXPECT_NE(r.err.find("rtctl: restore: Octograb0: component Octograb0 does not answer "
                         "(TIMEOUT); its part is skipped"),
              std::string::npos)
        << r.describe();
    EXPECT_EQ(composer.rtctl({"conf", composer.instance(), "get", "Angle_B"}).out, "-30\n");
    EXPECT_LT(took, 10.0) << r.describe();
    std::printf("restore with one component stopped: %.3f s\n", took);
}

// Hosts that take a connection and never answer, named in a system file by
// path: each costs the 3 s bound once, all asked side by side, each named,
// and the rest of the file is applied.
TEST_F(LyingFiles, HostsThatDoNotAnswerCostOneBoundSideBySide)
{
    Program composer(ns, "SkyplanComposerComp", "SkyplanComposer0", {});
    const SilentHost silent[3];
    std::vector<FileComponent> components;
    for (const SilentHost& host : silent)
        components.push_back({host.address() + "/far.host_cxt/SkyplanComposer0.rtc",
                              "SkyplanComposer0",
                              {{"Angle_B", "-10"}},
                              false});
    components.push_back({ns.address() + "/" + hostName() + ".host_cxt/SkyplanComposer0.rtc",
                          "SkyplanComposer0",
                          {{"Angle_B", "-30"}},
                          true});
    const std::string file = inputs.write("far.xml", systemXml(components));
    struct Row {
        const char* verb;
        std::vector<std::string> args;
        int exitCode;
        const char* named; // after the silent host's path
    };
    const Row rows[] = {
        {"restore", {"restore", file}, 1, ": cannot reach the naming service at "},
        {"up", {"up", file, "--timeout", "1"}, 0, ": not registered (not required)"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.verb);
        ASSERT_EQ(composer.rtctl({"conf", composer.instance(), "set", "Angle_B", "-20"}).exitCode,
                  0);
        const auto asked = std::chrono::steady_clock::now();
        const CommandResult r = composer.rtctl(row.args);
        const double took =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - asked).count();
        EXPECT_EQ(r.exitCode, row.exitCode) << r.describe();
        for (const SilentHost& host : silent)
            EXPECT_NE(
                (r.out + r.err)
                    .find("/" + host.address() + "/far.host_cxt/SkyplanComposer0.rtc" + row.named),
                std::string::npos)
                << r.describe();
        EXPECT_EQ(composer.rtctl({"conf", composer.instance(), "get", "Angle_B"}).out, "-30\n");
        // One after the other they would take 9 s.
        EXPECT_LT(took, 8.0) << r.describe();
        std::printf("%s with three hosts that do not answer: %.3f s\n", row.verb, took);
    }
}

TEST_F(LyingFiles, TwoCamerasReportingOneSerialFailThePassWithTheirNumbers)
{
    const Frames frames(inputs, "cam", 3);
    std::vector<std::string> serials(kSerials, kSerials + 8);
    serials[4] = serials[1]; // SDK cameras 2 and 5
    const std::string rig = writeRig(inputs, frames, serials);
    Program capture(ns, "OctograbComp", "Octograb0",
                    {"camera.sdk.rig:" + rig, "camera.source.loop:YES"});
    ASSERT_EQ(capture.rtctl({"activate", capture.instance()}).exitCode, 0);
    ASSERT_TRUE(capture.waitForState("ACTIVE"));
    ASSERT_EQ(
        capture.call("NM33CameraControlServ", "NM33CaptureTrigger", "ReqNM33CaptureTrigger", "1")
            .exitCode,
        0);
    EXPECT_TRUE(capture.waitForState("ERROR")) << capture.process().describe();
    EXPECT_TRUE(capture.process().waitForOutput(
        "[ERROR MESSEGE]Camera Serial Duplicate Error!! = [2], [5]: cameras 2 and 5 both report "
        "\"NM33-036235\"\n"))
        << capture.process().describe();
}

TEST_F(LyingFiles, TheTunerSavesOnlyToARegularFile)
{
    std::filesystem::create_directories(inputs.file("a-folder"));
    const std::string folder = inputs.file("a-folder");
    const ConfigCase cases[] = {
        {"a device", "/dev/full", "--save /dev/full is a device; only a regular file is written"},
        {"a folder", folder, "--save " + folder + " is a directory"},
    };
    for (const ConfigCase& c : cases) {
        SCOPED_TRACE(c.what);
        const CommandResult r =
            runProgram(binPath("skyplan-tune"), {"--save", c.options, "--ns", ns.address()}, 15s);
        EXPECT_EQ(r.exitCode, 2) << r.describe();
        EXPECT_EQ(countLines(r.err), 1) << r.describe();
        EXPECT_NE(r.err.find(c.expected), std::string::npos) << r.describe();
    }
    struct stat info { };
    ASSERT_EQ(stat("/dev/full", &info), 0);
    EXPECT_TRUE(S_ISCHR(info.st_mode));
}

} // namespace
