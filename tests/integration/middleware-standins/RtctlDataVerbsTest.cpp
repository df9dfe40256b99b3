// rtctl print, inject, log and replay across processes, against a component
// with ports of several types that echoes what it takes in: typed records
// arrive exactly, what does not fit is refused before anything is sent, and
// a log replayed and logged again holds the same records, bit for bit, in
// order.
#include "NamingServiceFixture.h"
#include "RecordLog.h"
#include "StandinPicture.h"
#include "TempDir.h"

#include <opencv2/imgcodecs.hpp>

#include <map>
#include <regex>
#include <thread>
#include <memory>

namespace skyplan::test {
namespace {

const std::string kComp = "StandinBasicPorts0";

class RtctlDataVerbs : public NamingServiceTest {
protected:
    void SetUp() override
    {
        std::vector<std::string> args = ns.componentArgs();
        for (const char* option : {"corba.endpoints:127.0.0.1:", "exec_cxt.periodic.rate:100"})
            args.insert(args.end(), {"-o", option});
        standin = std::make_unique<Process>(binPath("StandinBasicPortsComp"), args);
        ASSERT_TRUE(standin->waitForOutput("[rtm] " + kComp + " created")) << standin->describe();
        ASSERT_EQ(rtctl({"activate", kComp}).exitCode, 0);
    }
    // rtctl running beside the test, for the verbs that wait for records.
    std::unique_ptr<Process> background(std::vector<std::string> args)
    {
        args.insert(args.begin(), {"--ns", ns.address()});
        return std::make_unique<Process>(binPath("rtctl"), args);
    }
    // Waits until rtctl's port is connected to the component's port.
    bool connectedTo(const std::string& port)
    {
        for (int i = 0; i < 100; ++i) {
            std::string cat = rtctl({"cat", kComp}).out;
            std::size_t at = cat.find("Port: " + kComp + "." + port);
            std::size_t next = cat.find("Port: ", at + 1);
            if (at != std::string::npos &&
                cat.substr(at, next == std::string::npos ? next : next - at).find("Connection:") !=
                    std::string::npos)
                return true;
            std::this_thread::sleep_for(50ms);
        }
        return false;
    }

    std::unique_ptr<Process> standin;
};

TEST_F(RtctlDataVerbs, InjectedRecordsArriveExactlyAndPrintByType)
{
    const std::vector<std::pair<std::vector<std::string>, std::string>> records = {
        {{"--value", "42"}, "{\"tm\":{\"sec\":0,\"nsec\":0},\"data\":42}"},
        {{"--value", "-2147483648"}, "{\"tm\":{\"sec\":0,\"nsec\":0},\"data\":-2147483648}"},
        {{"--json", "{\"tm\":{\"sec\":4294967295,\"nsec\":999999999},\"data\":2147483647}"},
         "{\"tm\":{\"sec\":4294967295,\"nsec\":999999999},\"data\":2147483647}"},
        {{"--json", "{\"data\":0}"}, "{\"tm\":{\"sec\":0,\"nsec\":0},\"data\":0}"},
    };
    auto print = background({"print", kComp + ":longEcho", "--json", "--count",
                             std::to_string(records.size()), "--timeout", "30"});
    ASSERT_TRUE(connectedTo("longEcho"));
    for (const auto& [args, json] : records) {
        std::vector<std::string> inject = {"inject", kComp + ":longIn", "--linger", "0"};
        inject.insert(inject.end(), args.begin(), args.end());
        CommandResult r = rtctl(inject);
        ASSERT_EQ(r.exitCode, 0) << r.describe();
        ASSERT_TRUE(standin->waitForOutput("[standin] longIn")) << standin->describe();
    }
    ASSERT_TRUE(print->waitExit(30s)) << print->describe();
    EXPECT_EQ(print->exitCode(), 0) << print->describe();
    std::string expected;
    for (const auto& record : records)
        expected += record.second + "\n";
    EXPECT_EQ(print->stdoutText(), expected);

    CommandResult text = rtctl({"print", kComp + ":countOut", "--count", "1"});
    EXPECT_EQ(text.exitCode, 0) << text.describe();
    EXPECT_TRUE(std::regex_match(text.out, std::regex("([0-9]+)\\.0*([0-9]+) data=\\1\n")))
        << text.out;
}

TEST_F(RtctlDataVerbs, WhatDoesNotFitIsRefusedBeforeAnythingIsSent)
{
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* message;
    } cases[] = {
        {{kComp + ":longIn", "--value", "2147483648"}, 2, "out of range for long"},
        {{kComp + ":longIn", "--value", "4.5"}, 2, "\"4.5\" is not an integer (long)"},
        {{kComp + ":longIn", "--json", "{\"data\":1,\"extra\":2}"},
         2,
         "RTC::TimedLong has no field extra"},
        {{kComp + ":longIn", "--json", "{\"tm\":{\"sec\":-1,\"nsec\":0},\"data\":1}"},
         2,
         "record.tm.sec: -1 is out of range for unsigned long"},
        {{kComp + ":longIn", "--json", "[1"}, 2, "--json is not JSON"},
        {{kComp + ":imageIn", "--value", "1"},
         2,
         "RTC::CameraImage has 6 fields besides its stamp; give the record with --json"},
        {{kComp + ":countOut", "--value", "1"}, 1, "is not an InPort"},
        {{kComp + ":longIn", "--value", "1", "--json", "{}"}, 2, "inject takes one of"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"inject"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        CommandResult r = rtctl(args);
        EXPECT_EQ(r.exitCode, c.status) << r.describe();
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.describe();
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.describe();
    }
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(standin->count("[standin] longIn"), 0) << standin->describe();
    EXPECT_EQ(rtctl({"print", kComp + ":longIn"}).exitCode, 1);
}

std::map<std::string, std::vector<std::vector<unsigned char>>>
recordsByPort(const std::string& path)
{
    rtctl::RecordLogReader reader;
    std::string problem;
    EXPECT_TRUE(reader.open(path, problem)) << problem;
    std::map<std::string, std::vector<std::vector<unsigned char>>> out;
    rtctl::LogRecord record;
    while (reader.next(record)) {
        for (const auto& stream : reader.streams())
            if (stream.id == record.stream)
                out[stream.label].push_back(record.cdr);
    }
    EXPECT_EQ(reader.stopped(), "");
    return out;
}

TEST_F(RtctlDataVerbs, ALogReplayedAndLoggedAgainHoldsTheSameRecordsBitForBit)
{
    TempDir dir("data-verbs");
    const std::string picture = dir.file("picture.png");
    ASSERT_TRUE(cv::imwrite(picture, standin::testPicture(31, 17, 3)));
    const std::vector<std::string> echoes = {kComp + ":longEcho", kComp + ":imageEcho"};
    auto logVerb = [&](const std::string& file, int count) {
        std::vector<std::string> args = {"log"};
        args.insert(args.end(), echoes.begin(), echoes.end());
        args.insert(args.end(), {"--out", file, "--count", std::to_string(count)});
        return background(args);
    };

    auto first = logVerb(dir.file("first.log"), 7);
    ASSERT_TRUE(connectedTo("longEcho") && connectedTo("imageEcho"));
    for (const char* value : {"1", "-5", "2147483647", "0", "77"}) {
        ASSERT_EQ(rtctl({"inject", kComp + ":longIn", "--value", value, "--timestamps", "--linger",
                         "0.2"})
                      .exitCode,
                  0);
    }
    ASSERT_EQ(
        rtctl({"inject", kComp + ":imageIn", "--image", picture, "--count", "2", "--timestamps"})
            .exitCode,
        0);
    ASSERT_TRUE(first->waitExit(30s)) << first->describe();
    ASSERT_EQ(first->exitCode(), 0) << first->describe();
    EXPECT_EQ(first->stdoutText(),
              "5 records of " + echoes[0] + " written to " + dir.file("first.log") +
                  "\n2 records of " + echoes[1] + " written to " + dir.file("first.log") + "\n");

    auto second = logVerb(dir.file("second.log"), 7);
    ASSERT_TRUE(connectedTo("longEcho") && connectedTo("imageEcho"));
    CommandResult replay =
        rtctl({"replay", dir.file("first.log"), kComp + ":longIn", kComp + ":imageIn"});
    EXPECT_EQ(replay.exitCode, 0) << replay.describe();
    ASSERT_TRUE(second->waitExit(30s)) << second->describe();

    auto before = recordsByPort(dir.file("first.log"));
    auto after = recordsByPort(dir.file("second.log"));
    ASSERT_EQ(before.size(), 2u);
    for (const std::string& port : echoes) {
        ASSERT_EQ(before[port].size(), after[port].size()) << port;
        for (std::size_t i = 0; i < before[port].size(); ++i)
            EXPECT_TRUE(before[port][i] == after[port][i]) << port << " record " << i;
    }

    CommandResult wrong =
        rtctl({"replay", dir.file("first.log"), kComp + ":imageIn", kComp + ":longIn"});
    EXPECT_EQ(wrong.exitCode, 1);
    EXPECT_NE(wrong.err.find("takes IDL:RTC/CameraImage:1.0, not IDL:RTC/TimedLong:1.0"),
              std::string::npos)
        << wrong.describe();
    CommandResult shown = rtctl({"print", "--from", dir.file("first.log")});
    EXPECT_EQ(shown.exitCode, 0) << shown.describe();
    EXPECT_NE(shown.out.find("data=2147483647"), std::string::npos) << shown.out;
    EXPECT_NE(shown.out.find("width=31 height=17"), std::string::npos) << shown.out;
    EXPECT_NE(shown.out.find("pixels=<1581 octets>"), std::string::npos) << shown.out;
}

} // namespace
} // namespace skyplan::test
