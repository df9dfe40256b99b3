// rtctl print, inject, log and replay across processes, against a component
// with ports of several types that echoes what it takes in: typed records
// of every basic type and a selection of the extended and interface types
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
    // Waits until the component's port has at least `count` connections
    // (rtctl's ports being connected to it).
    bool connectedTo(const std::string& port, int count = 1)
    {
        for (int i = 0; i < 100; ++i) {
            std::string cat = rtctl({"cat", kComp}).out;
            std::size_t at = cat.find("Port: " + kComp + "." + port + " (");
            std::size_t next = cat.find("Port: ", at + 1);
            std::string section = at == std::string::npos
                ? ""
                : cat.substr(at, next == std::string::npos ? next : next - at);
            if (countIn(section, "Connection:") >= count)
                return true;
            std::this_thread::sleep_for(50ms);
        }
        return false;
    }
    static int countIn(const std::string& text, const std::string& word)
    {
        int n = 0;
        for (std::size_t at = text.find(word); at != std::string::npos;
             at = text.find(word, at + 1))
            ++n;
        return n;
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
        {{kComp + ":TimedFloatIn", "--value", "3.5e38"}, 2, "3.5e38 is out of range for float"},
        {{kComp + ":TimedOctetSeqIn", "--value", "1,256"},
         2,
         "256 is out of range for octet (0 to 255)"},
        {{kComp + ":TimedWCharIn", "--value", "\U0001F600"},
         2,
         "U+1F600 is beyond what a wchar carries (U+0000 to U+FFFF)"},
        {{kComp + ":TimedWStringIn", "--value", "\xff"}, 2, "the text is not UTF-8 (wstring)"},
        {{kComp + ":TimedStringIn", "--json", R"({"data":"a\u0000b"})"},
         2,
         "record.data: a string cannot hold a NUL character"},
        {{kComp + ":TimedPose2DIn", "--json", R"({"data":{"position":{"x":1},"heading":0}})"},
         2,
         "RTC::Point2D needs field y"},
        {{kComp + ":GPSFixTypeIn", "--value", "GPS_FIX_BEST"},
         2,
         "\"GPS_FIX_BEST\" is not one of RTC::GPSFixType (GPS_FIX_NONE, GPS_FIX_NORMAL, "
         "GPS_FIX_DIFF)"},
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
    EXPECT_EQ(standin->count("[standin] echo"), 0) << standin->describe();
    EXPECT_EQ(rtctl({"print", kComp + ":longIn"}).exitCode, 1);
}

std::map<std::string, std::vector<std::vector<unsigned char>>>
recordsByPort(const std::string& path);

// A record as inject takes it and as print --json shows it; "" when it
// shows as it was given.
struct Sent {
    const char* option;
    std::string text;
    std::string shown;
};

struct TypeCase {
    std::string type; // its ports are <type>In and <type>Echo
    std::vector<Sent> records;
};

// What print shows of a record given by --value: a zero stamp and the value.
std::string unstamped(const std::string& data)
{
    return R"({"tm":{"sec":0,"nsec":0},"data":)" + data + "}";
}

std::string geometry3D(int n)
{
    const std::string v = std::to_string(n);
    return R"({"pose":{"position":{"x":)" + v + R"(,"y":2,"z":3},"orientation":{"r":0.1,"p":0.2,)" +
        R"("y":0.3}},"size":{"l":4,"w":5,"h":)" + v + "}}";
}

const std::vector<TypeCase>& typeCases()
{
    static const std::vector<TypeCase> cases = {
        {"TimedState",
         {{"--value", "-32768", unstamped("-32768")},
          {"--json", R"({"tm":{"sec":4294967295,"nsec":999999999},"data":32767})", ""}}},
        {"TimedShort",
         {{"--value", "-32768", unstamped("-32768")}, {"--value", "32767", unstamped("32767")}}},
        {"TimedLong",
         {{"--value", "-2147483648", unstamped("-2147483648")},
          {"--value", "2147483647", unstamped("2147483647")}}},
        {"TimedUShort",
         {{"--value", "0", unstamped("0")}, {"--value", "65535", unstamped("65535")}}},
        {"TimedULong", {{"--value", "4294967295", unstamped("4294967295")}}},
        {"TimedFloat",
         {{"--value", "0.1", unstamped("0.1")},
          {"--value", "3.4028235e38", unstamped("3.4028235e+38")},
          {"--value", "1e-45", unstamped("1e-45")},
          {"--value", "-0", unstamped("-0.0")}}},
        {"TimedDouble",
         {{"--value", "0.1", unstamped("0.1")},
          {"--value", "1.7976931348623157e308", unstamped("1.7976931348623157e+308")},
          {"--value", "5e-324", unstamped("5e-324")},
          {"--json", R"({"tm":{"sec":1,"nsec":2},"data":-0.0})", ""}}},
        {"TimedChar",
         {{"--value", "A", unstamped(R"("A")")},
          {"--json", R"({"tm":{"sec":0,"nsec":0},"data":"\u0000"})", ""}}},
        {"TimedWChar",
         {{"--value", "\u20ac", unstamped("\"\u20ac\"")}, {"--value", "a", unstamped(R"("a")")}}},
        {"TimedBoolean",
         {{"--value", "true", unstamped("true")}, {"--value", "0", unstamped("false")}}},
        {"TimedOctet", {{"--value", "0", unstamped("0")}, {"--value", "255", unstamped("255")}}},
        {"TimedString",
         {{"--value", "", unstamped(R"("")")},
          {"--value", "a, b \"q\" gr\u00fc\u00dfe",
           unstamped("\"a, b \\\"q\\\" gr\u00fc\u00dfe\"")}}},
        {"TimedWString",
         {{"--value", "gr\u00fc\u00dfe \u20ac", unstamped("\"gr\u00fc\u00dfe \u20ac\"")},
          {"--value", "", unstamped(R"("")")}}},
        {"TimedShortSeq",
         {{"--value", "-32768,0,32767", unstamped("[-32768,0,32767]")},
          {"--value", "", unstamped("[]")}}},
        {"TimedLongSeq",
         {{"--value", "-2147483648, 2147483647", unstamped("[-2147483648,2147483647]")}}},
        {"TimedUShortSeq", {{"--value", "65535,0", unstamped("[65535,0]")}}},
        {"TimedULongSeq", {{"--value", "4294967295,1", unstamped("[4294967295,1]")}}},
        {"TimedFloatSeq",
         {{"--value", "0.1,-0,3.4028235e38,1e-45", unstamped("[0.1,-0.0,3.4028235e+38,1e-45]")}}},
        {"TimedDoubleSeq",
         {{"--value", "0.1,-0,5e-324,1.7976931348623157e308",
           unstamped("[0.1,-0.0,5e-324,1.7976931348623157e+308]")}}},
        {"TimedCharSeq",
         {{"--value", "x,y,z", unstamped(R"(["x","y","z"])")},
          {"--value", R"([","," "])", unstamped(R"([","," "])")}}},
        {"TimedWCharSeq",
         {{"--value", "\u20ac,\u00fc,a", unstamped("[\"\u20ac\",\"\u00fc\",\"a\"]")}}},
        {"TimedBooleanSeq", {{"--value", "true,false,1", unstamped("[true,false,true]")}}},
        {"TimedOctetSeq",
         {{"--value", "0,255,7", unstamped("[0,255,7]")}, {"--value", "", unstamped("[]")}}},
        {"TimedStringSeq", {{"--value", R"(["a,b","","c"])", unstamped(R"(["a,b","","c"])")}}},
        {"TimedWStringSeq",
         {{"--value", "\u00fc,\u20ac\u20ac", unstamped("[\"\u00fc\",\"\u20ac\u20ac\"]")}}},
        // Nested structs, flat structs, a sequence field, a struct without a
        // stamp, an enum field and a lone enum, sequences of structs.
        {"TimedPose2D",
         {{"--value", R"({"position":{"x":1.5,"y":-2},"heading":0.25})",
           unstamped(R"({"position":{"x":1.5,"y":-2},"heading":0.25})")}}},
        {"TimedGeometry3D",
         {{"--json", R"({"tm":{"sec":5,"nsec":6},"data":)" + geometry3D(6) + "}", ""}}},
        {"TimedCovariance2D",
         {{"--value", R"({"xx":1,"xy":0,"xt":0,"yy":1e-9,"yt":0,"tt":0.5})",
           unstamped(R"({"xx":1,"xy":0,"xt":0,"yy":1e-09,"yt":0,"tt":0.5})")}}},
        {"ActArrayMultiActuatorPos",
         {{"--value", "0.5,-1.25", R"({"tm":{"sec":0,"nsec":0},"positions":[0.5,-1.25]})"}}},
        {"CameraInfo",
         {{"--json",
           R"({"focalLength":{"x":500,"y":501},"principlePoint":{"x":320,"y":240},"k1":0.1,)"
           R"("k2":-0.01,"p1":0,"p2":0})",
           ""}}},
        {"GPSData",
         {{"--json",
           R"({"tm":{"sec":7,"nsec":8},"timeFromGPS":{"sec":1,"msec":2},"latitude":35.6,)"
           R"("longitude":139.7,"altitude":40,"horizontalError":1.5,"verticalError":2.5,)"
           R"("heading":90,"horizontalSpeed":0,"verticalSpeed":0,"numSatellites":9,)"
           R"("fixType":"GPS_FIX_DIFF"})",
           ""}}},
        {"GPSFixType", {{"--value", "GPS_FIX_NORMAL", R"("GPS_FIX_NORMAL")"}}},
        {"RangeData",
         {{"--json",
           R"({"tm":{"sec":9,"nsec":10},"ranges":[1,2.5],"geometry":{"geometry":)" + geometry3D(1) +
               R"(,"elementGeometries":[)" + geometry3D(2) + "," + geometry3D(3) +
               R"(]},"config":{"minAngle":-1.5,"maxAngle":1.5,"angularRes":0.01,"minRange":0.1,)"
               R"("maxRange":30,"rangeRes":0.001,"frequency":10}})",
           ""}}},
        {"MultiCameraImages",
         {{"--json",
           R"({"tm":{"sec":1,"nsec":0},"images":[{"tm":{"sec":2,"nsec":3},"width":2,"height":1,)"
           R"("bpp":8,"format":"mono","fDiv":1,"pixels":[0,255]},{"tm":{"sec":4,"nsec":5},)"
           R"("width":0,"height":0,"bpp":24,"format":"","fDiv":0.5,"pixels":[]}]})",
           ""}}},
    };
    return cases;
}

TEST_F(RtctlDataVerbs, EveryBasicTypeAndAWideSelectionRoundTripBitForBitInOrder)
{
    TempDir dir("data-types");
    std::vector<std::string> echoes;
    std::size_t total = 0;
    for (const TypeCase& c : typeCases()) {
        echoes.push_back(kComp + ":" + c.type + "Echo");
        total += c.records.size();
    }
    auto logVerb = [&](const std::string& file) {
        std::vector<std::string> args = {"log"};
        args.insert(args.end(), echoes.begin(), echoes.end());
        args.insert(args.end(), {"--out", file, "--count", std::to_string(total)});
        return background(args);
    };
    auto first = logVerb(dir.file("first.log"));
    std::vector<std::unique_ptr<Process>> prints;
    for (const TypeCase& c : typeCases())
        prints.push_back(background({"print", kComp + ":" + c.type + "Echo", "--json", "--count",
                                     std::to_string(c.records.size()), "--timeout", "60"}));
    for (const TypeCase& c : typeCases())
        ASSERT_TRUE(connectedTo(c.type + "Echo", 2)) << c.type;

    for (const TypeCase& c : typeCases()) {
        int sent = 0;
        for (const Sent& record : c.records) {
            CommandResult r = rtctl({"inject", kComp + ":" + c.type + "In", record.option,
                                     record.text, "--linger", "0"});
            ASSERT_EQ(r.exitCode, 0) << c.type << " " << record.text << "\n" << r.describe();
            ASSERT_TRUE(standin->waitForCount("[standin] echo " + c.type + "\n", ++sent))
                << c.type << "\n"
                << standin->describe();
        }
    }
    for (std::size_t i = 0; i < prints.size(); ++i) {
        const TypeCase& c = typeCases()[i];
        ASSERT_TRUE(prints[i]->waitExit(30s)) << prints[i]->describe();
        EXPECT_EQ(prints[i]->exitCode(), 0) << prints[i]->describe();
        std::string expected;
        for (const Sent& record : c.records)
            expected += (record.shown.empty() ? record.text : record.shown) + "\n";
        EXPECT_EQ(prints[i]->stdoutText(), expected) << c.type;
    }
    ASSERT_TRUE(first->waitExit(30s)) << first->describe();
    ASSERT_EQ(first->exitCode(), 0) << first->describe();

    auto second = logVerb(dir.file("second.log"));
    for (const TypeCase& c : typeCases())
        ASSERT_TRUE(connectedTo(c.type + "Echo", 1)) << c.type;
    std::vector<std::string> replay = {"replay", dir.file("first.log")};
    for (const TypeCase& c : typeCases())
        replay.push_back(kComp + ":" + c.type + "In");
    replay.insert(replay.end(), {"--rate", "50"});
    CommandResult replayed = rtctl(replay);
    EXPECT_EQ(replayed.exitCode, 0) << replayed.describe();
    ASSERT_TRUE(second->waitExit(30s)) << second->describe();

    auto before = recordsByPort(dir.file("first.log"));
    auto after = recordsByPort(dir.file("second.log"));
    for (std::size_t i = 0; i < echoes.size(); ++i) {
        const std::string& port = echoes[i];
        ASSERT_EQ(before[port].size(), typeCases()[i].records.size()) << port;
        ASSERT_EQ(after[port].size(), before[port].size()) << port;
        for (std::size_t k = 0; k < before[port].size(); ++k)
            EXPECT_TRUE(before[port][k] == after[port][k]) << port << " record " << k;
    }
    CommandResult shown = rtctl({"print", "--from", dir.file("second.log")});
    EXPECT_EQ(shown.exitCode, 0) << shown.describe();
    for (const char* field : {"data=gr\u00fc\u00dfe \u20ac\n", "data=\u20ac\n", "data=-0\n",
                              "fixType=GPS_FIX_DIFF\n", "GPS_FIX_NORMAL\n"})
        EXPECT_NE(shown.out.find(field), std::string::npos) << field << "\n" << shown.out;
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
