// rtctl against stand-ins for the middleware's 2.x components, each its own
// process beside a private omniNames: a service port that gives its
// reference only at connect, a configuration that applies only on
// activation (set by conf and by restore), a reader that loses its buffer with the connection, and
// image records of every format.
#include "NamingServiceFixture.h"
#include "StandinPicture.h"
#include "TempDir.h"

#include <opencv2/imgcodecs.hpp>

#include <csignal>

#include <filesystem>
#include <memory>

namespace skyplan::test {
namespace {

class RtctlAgainstStandins : public NamingServiceTest {
protected:
    std::unique_ptr<Process> startStandin(const std::string& program, const std::string& instance,
                                          const std::vector<std::string>& extra = {},
                                          const ProcessOptions& options = {})
    {
        std::vector<std::string> args = ns.componentArgs();
        for (const char* option : {"corba.endpoints:127.0.0.1:", "exec_cxt.periodic.rate:10"}) {
            args.push_back("-o");
            args.push_back(option);
        }
        args.insert(args.end(), extra.begin(), extra.end());
        auto standin = std::make_unique<Process>(binPath(program), args, options);
        EXPECT_TRUE(standin->waitForOutput("[rtm] " + instance + " created"))
            << standin->describe();
        return standin;
    }
};

TEST_F(RtctlAgainstStandins, CallFindsAReferenceGivenOnlyAtConnect)
{
    for (const char* keys : {"both", "qualified", "older"}) {
        SCOPED_TRACE(keys);
        ProcessOptions options;
        options.env = {{"STANDIN_SERVICE_KEYS", keys}};
        options.logName = std::string("service_") + keys;
        auto standin = startStandin("StandinServiceComp", "StandinService0", {}, options);
        const std::string port = "StandinService0:CounterServ";
        const std::string idl = std::string(SKYPLAN_SOURCE_DIR) +
            "/tests/integration/middleware-standins/StandinService.idl";
        CommandResult set = rtctl({"call", port, "counter", "SetCount", "42", "--idl", idl});
        EXPECT_EQ(set.exitCode, 0) << set.describe();
        CommandResult get = rtctl({"call", port, "counter", "GetCount", "--idl", idl});
        EXPECT_EQ(get.exitCode, 0) << get.describe();
        EXPECT_EQ(get.out, "42\n");
        // Each call connected the port alone and left no connection behind.
        EXPECT_EQ(standin->count("published " + std::string(keys) + " at connect"), 2)
            << standin->describe();
        EXPECT_TRUE(standin->waitForCount("disconnected", 2)) << standin->describe();
        CommandResult cat = rtctl({"cat", "StandinService0"});
        EXPECT_EQ(cat.out.find("Connection:"), std::string::npos) << cat.out;
        ASSERT_TRUE(standin->signal(SIGTERM));
        ASSERT_TRUE(standin->waitExit()) << standin->describe();
    }
}

TEST_F(RtctlAgainstStandins, ConfSetAppliesOnAComponentThatWaitsForActivation)
{
    auto standin = startStandin("StandinConfigComp", "StandinConfig0");
    ASSERT_EQ(rtctl({"activate", "StandinConfig0"}).exitCode, 0);
    ASSERT_TRUE(standin->waitForOutput("gain=1")) << standin->describe();
    CommandResult set = rtctl({"conf", "StandinConfig0", "set", "gain", "7"});
    EXPECT_EQ(set.exitCode, 0) << set.describe();
    EXPECT_TRUE(standin->waitForOutput("gain=7")) << standin->describe();
    // The configuration stays readable: nothing is left waiting.
    CommandResult get = rtctl({"conf", "StandinConfig0", "get", "gain"});
    EXPECT_EQ(get.exitCode, 0) << get.describe();
    EXPECT_EQ(get.out, "7\n");
}

TEST_F(RtctlAgainstStandins, RestoreAppliesSavedValuesOnAComponentThatWaitsForActivation)
{
    TempDir dir("restore");
    auto standin = startStandin("StandinConfigComp", "StandinConfig0");
    ASSERT_EQ(rtctl({"activate", "StandinConfig0"}).exitCode, 0);
    ASSERT_EQ(rtctl({"conf", "StandinConfig0", "set", "gain", "999"}).exitCode, 0);
    ASSERT_TRUE(standin->waitForOutput("gain=999")) << standin->describe();
    const std::string file = dir.file("system.xml");
    CommandResult save = rtctl({"save", file});
    ASSERT_EQ(save.exitCode, 0) << save.describe();
    ASSERT_EQ(rtctl({"conf", "StandinConfig0", "set", "gain", "111"}).exitCode, 0);
    ASSERT_TRUE(standin->waitForOutput("gain=111")) << standin->describe();

    CommandResult restore = rtctl({"restore", file});
    EXPECT_EQ(restore.exitCode, 0) << restore.describe();
    EXPECT_NE(restore.out.find("configuration set default activated"), std::string::npos)
        << restore.out;
    EXPECT_TRUE(standin->waitForCount("gain=999", 2)) << standin->describe();
    CommandResult get = rtctl({"conf", "StandinConfig0", "get", "gain"});
    EXPECT_EQ(get.exitCode, 0) << get.describe();
    EXPECT_EQ(get.out, "999\n");
}

TEST_F(RtctlAgainstStandins, InjectLingersUntilTheReaderHasReadTheLastRecord)
{
    TempDir dir("inject");
    const std::string picture = dir.file("picture.png");
    ASSERT_TRUE(cv::imwrite(picture, standin::testPicture(7, 5, 3)));
    auto standin = startStandin("StandinInPortComp", "StandinInPort0");
    ASSERT_EQ(rtctl({"activate", "StandinInPort0"}).exitCode, 0);
    const std::string port = "StandinInPort0:imageIn";

    for (const char* bad : {"-1", "inf", "nan", "1e9", "soon"}) {
        CommandResult r = rtctl({"inject", port, "--image", picture, "--linger", bad});
        EXPECT_EQ(r.exitCode, 2) << bad << "\n" << r.describe();
        EXPECT_NE(r.err.find("--linger takes"), std::string::npos) << bad << "\n" << r.describe();
    }
    EXPECT_EQ(standin->count("connector destroyed"), 0);

    // Without the linger the connection, and the record with it, is gone
    // before the reader's next cycle.
    CommandResult hasty = rtctl({"inject", port, "--image", picture, "--linger", "0"});
    EXPECT_EQ(hasty.exitCode, 0) << hasty.describe();
    ASSERT_TRUE(standin->waitForCount("connector destroyed", 1)) << standin->describe();
    EXPECT_EQ(standin->count("] read "), 0) << standin->describe();

    struct Case {
        const char* count;
        const char* total;
    } cases[] = {{"1", "read 1 records"}, {"3", "read 4 records"}};
    int connections = 1;
    for (const auto& c : cases) {
        CommandResult r = rtctl({"inject", port, "--image", picture, "--count", c.count});
        EXPECT_EQ(r.exitCode, 0) << r.describe();
        ASSERT_TRUE(standin->waitForCount("connector destroyed", ++connections))
            << standin->describe();
        EXPECT_NE(standin->stdoutText().find(c.total), std::string::npos) << c.count << "\n"
                                                                          << standin->describe();
    }
}

TEST_F(RtctlAgainstStandins, DumpSavesEachImageFormat)
{
    auto standin = startStandin("StandinImageWriterComp", "StandinImageWriter0");
    ASSERT_EQ(rtctl({"activate", "StandinImageWriter0"}).exitCode, 0);
    auto encoded = [](const char* extension) {
        std::vector<unsigned char> bytes;
        cv::imencode(extension, standin::testPicture(7, 5, 3), bytes);
        return std::string(bytes.begin(), bytes.end());
    };
    struct Case {
        const char* format;
        const char* channels;
        const char* file; // "" when dump refuses the image
        int savedChannels; // raw cases: the picture the PNG must hold
        const char* said; // on standard output, or standard error when refused
    } cases[] = {
        {"", "3", "000000.png", 3, "saved bgr pixels as PNG"},
        {"BGR", "3", "000000.png", 3, "saved bgr pixels as PNG"},
        {"rgb", "3", "000000.png", 3, "saved rgb pixels as PNG"},
        {"Rgb", "4", "000000.png", 4, "saved rgba pixels as PNG"},
        {"", "1", "000000.png", 1, "saved gray pixels as PNG"},
        {"gray", "1", "000000.png", 1, "saved gray pixels as PNG"},
        {"MONO", "1", "000000.png", 1, "saved gray pixels as PNG"},
        {"jpeg", "3", "000000.jpg", 0, "saved jpeg file as it came"},
        {"PNG", "3", "000000.png", 0, "saved png file as it came"},
        {"gray", "3", "", 0, "105 bytes, 3 per pixel, where format \"gray\" takes 1"},
        {"yuv422", "3", "", 0, "format \"yuv422\" is none dump can save"},
    };
    for (const auto& c : cases) {
        const std::string trace = std::string(c.format) + "/" + c.channels;
        ASSERT_EQ(rtctl({"conf", "StandinImageWriter0", "set", "format", c.format}).exitCode, 0)
            << trace;
        ASSERT_EQ(rtctl({"conf", "StandinImageWriter0", "set", "channels", c.channels}).exitCode, 0)
            << trace;
        TempDir out("dump");
        CommandResult r =
            rtctl({"dump", "StandinImageWriter0:imageOut", "--out", out.path(), "--count", "1"});
        EXPECT_EQ(r.exitCode, 0) << trace << "\n" << r.describe();
        std::vector<std::string> files;
        for (const auto& entry : std::filesystem::directory_iterator(out.path()))
            files.push_back(entry.path().filename().string());
        if (std::string(c.file).empty()) {
            EXPECT_TRUE(files.empty()) << trace;
            EXPECT_NE(r.err.find(c.said), std::string::npos) << trace << "\n" << r.describe();
            continue;
        }
        ASSERT_EQ(files, std::vector<std::string>{c.file}) << trace << "\n" << r.describe();
        EXPECT_NE(r.out.find(c.said), std::string::npos) << trace << "\n" << r.describe();
        const std::string path = out.file(c.file);
        if (c.savedChannels > 0) {
            cv::Mat saved = cv::imread(path, cv::IMREAD_UNCHANGED);
            cv::Mat expected = standin::testPicture(7, 5, c.savedChannels);
            ASSERT_EQ(saved.type(), expected.type()) << trace;
            EXPECT_EQ(cv::norm(saved, expected, cv::NORM_INF), 0) << trace;
        } else {
            EXPECT_EQ(readFile(path), encoded(std::string(c.file).substr(6).c_str())) << trace;
        }
    }
}

} // namespace
} // namespace skyplan::test
