// What reaches a running program through its interfaces, as a hostile
// client would send it: connections past the limit, records too large for
// the port or much larger than usual, configuration names nobody declared,
// values that do not convert, records of the wrong shape; and rtctl given
// absurd images, numbers and port pairs. Each row: the answer, the line, the state.
#include "BadInputPrograms.h"

#include "Composition.h"
#include "DataPort.hh"
#include "InterfaceDataTypes.hh"
#include "RTC.hh"
#include "SDOPackage.hh"

#include <filesystem>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>

using namespace bad_input;

namespace {

std::string firstLine(const std::string& text)
{
    return text.substr(0, text.find('\n'));
}

// Resident memory of a process, in MB.
long residentMegabytes(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.compare(0, 6, "VmRSS:") == 0)
            return std::stol(line.substr(6)) / 1024;
    return -1;
}

class PortAndConfigFaults : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* options[][2] = {{"giopMaxMsgSize", "67108864"}, {nullptr, nullptr}};
        int argc = 0;
        orb = CORBA::ORB_init(argc, nullptr, "omniORB4", options);
    }
    void TearDown() override { orb->destroy(); }

    // A composer whose component reference the test holds.
    std::unique_ptr<Program> startComposer(std::vector<std::string> options = {})
    {
        const std::string ior = inputs.file("ior" + std::to_string(++started));
        options.push_back("manager.ior_file:" + ior);
        auto composer =
            std::make_unique<Program>(ns, "SkyplanComposerComp", "SkyplanComposer0", options);
        CORBA::Object_var object = orb->string_to_object(firstLine(readFile(ior)).c_str());
        component = RTC::RTObject::_narrow(object);
        return composer;
    }

    RTC::PortService_ptr port(const std::string& name)
    {
        RTC::PortServiceList_var ports = component->get_ports();
        for (CORBA::ULong i = 0; i < ports->length(); ++i) {
            RTC::PortProfile_var profile = ports[i]->get_port_profile();
            if (std::string(profile->name.in()) == "SkyplanComposer0." + name)
                return RTC::PortService::_duplicate(ports[i]);
        }
        return RTC::PortService::_nil();
    }

    // notify_connect with a profile that names only the port itself, and
    // asks to be let in beside connections of the same ports.
    RTC::ReturnCode_t notifyConnect(RTC::PortService_ptr target, const std::string& id)
    {
        RTC::ConnectorProfile profile;
        profile.name = id.c_str();
        profile.connector_id = id.c_str();
        profile.ports.length(1);
        profile.ports[0] = RTC::PortService::_duplicate(target);
        profile.properties.length(1);
        profile.properties[0].name = "dataport.allow_dup_connection";
        profile.properties[0].value <<= "YES";
        return target->notify_connect(profile);
    }

    // The InPortCdr object the port offers for a new connection of the test's own.
    OpenRTM::InPortCdr_ptr connectWriter(RTC::PortService_ptr target, const std::string& id)
    {
        RTC::ConnectorProfile profile;
        profile.name = id.c_str();
        profile.connector_id = id.c_str();
        profile.ports.length(1);
        profile.ports[0] = RTC::PortService::_duplicate(target);
        const char* properties[][2] = {{"dataport.interface_type", "corba_cdr"},
                                       {"dataport.dataflow_type", "push"},
                                       {"dataport.subscription_type", "flush"},
                                       {"dataport.serializer.cdr.endian", "little"}};
        profile.properties.length(4);
        for (CORBA::ULong i = 0; i < 4; ++i) {
            profile.properties[i].name = properties[i][0];
            profile.properties[i].value <<= properties[i][1];
        }
        EXPECT_EQ(target->notify_connect(profile), RTC::RTC_OK);
        for (CORBA::ULong i = 0; i < profile.properties.length(); ++i) {
            const char* ior = nullptr;
            if (std::string(profile.properties[i].name.in()) == "dataport.corba_cdr.inport_ior" &&
                (profile.properties[i].value >>= ior)) {
                CORBA::Object_var object = orb->string_to_object(ior);
                return OpenRTM::InPortCdr::_narrow(object);
            }
        }
        ADD_FAILURE() << "the port offered no InPortCdr object";
        return OpenRTM::InPortCdr::_nil();
    }

    NamingService ns;
    TempDir inputs{"inputs"};
    CORBA::ORB_var orb;
    RTC::RTObject_var component;
    int started = 0;
};

TEST_F(PortAndConfigFaults, ConnectionsPastTheLimitAreRefusedWithBadParameter)
{
    struct Case {
        std::vector<std::string> options;
        int accepted;
    };
    const Case cases[] = {
        {{}, 32},
        {{"カメラ.SkyplanComposer.port.connection_limit:3"}, 3},
        {{"カメラ.SkyplanComposer.port.inport.MultiCaptureDataIn.connection_limit:1"}, 1},
    };
    for (const Case& c : cases) {
        auto composer = startComposer(c.options);
        RTC::PortService_var in = port("MultiCaptureDataIn");
        ASSERT_FALSE(CORBA::is_nil(in));
        int accepted = 0, refused = 0;
        for (int i = 0; i < 40; ++i) {
            const RTC::ReturnCode_t result = notifyConnect(in, "hostile-" + std::to_string(i));
            accepted += result == RTC::RTC_OK;
            refused += result == RTC::BAD_PARAMETER;
        }
        EXPECT_EQ(accepted, c.accepted);
        EXPECT_EQ(refused, 40 - c.accepted);
        RTC::ConnectorProfileList_var kept = in->get_connector_profiles();
        EXPECT_EQ(kept->length(), static_cast<CORBA::ULong>(c.accepted));
        // A connection the port has already is no new one.
        EXPECT_EQ(notifyConnect(in, "hostile-0"), RTC::RTC_OK);
        EXPECT_TRUE(composer->process().waitForOutput("connection refused: the port has its " +
                                                      std::to_string(c.accepted) +
                                                      " connections (connection_limit; "))
            << composer->process().describe();
        // Lines at the 1st, 2nd, 4th... refusal only.
        int expectedLines = 0;
        for (int n = 1; n <= 40 - c.accepted; n *= 2)
            ++expectedLines;
        EXPECT_EQ(composer->process().count("connection refused"), expectedLines)
            << composer->process().describe();
        EXPECT_EQ(composer->rtctl({"cat", composer->instance()}).exitCode, 0);
    }
}

TEST_F(PortAndConfigFaults, ConfigurationFromOutsideOnlyForDeclaredParametersWithValuesThatConvert)
{
    auto composer = startComposer();
    SDOPackage::Configuration_var config = component->get_configuration();
    auto set = [](const char* id,
                  std::initializer_list<std::pair<const char*, const char*>> values) {
        SDOPackage::ConfigurationSet s;
        s.id = id;
        s.description = "";
        s.configuration_data.length(static_cast<CORBA::ULong>(values.size()));
        CORBA::ULong i = 0;
        for (const auto& value : values) {
            s.configuration_data[i].name = value.first;
            s.configuration_data[i].value <<= value.second;
            ++i;
        }
        return s;
    };
    struct Case {
        const char* what;
        SDOPackage::ConfigurationSet set;
        const char* refusal; // "" accepted
    };
    const Case cases[] = {
        {"an undeclared name", set("evil", {{"Bogus", "1"}}),
         "no configuration parameter is named \"Bogus\""},
        {"a value that does not convert", set("evil", {{"Coord_X_A", "abc"}}),
         "configuration parameter \"Coord_X_A\" cannot take \"abc\""},
        {"declared names, out of range", set("wide", {{"Coord_X_A", "300"}, {"Display_B", "on"}}),
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string refusal;
        try {
            EXPECT_TRUE(config->add_configuration_set(c.set));
        } catch (const SDOPackage::InvalidParameter& e) {
            refusal = e.description.in();
        }
        EXPECT_NE(refusal.find(c.refusal), std::string::npos) << refusal;
        EXPECT_EQ(refusal.empty(), std::string(c.refusal).empty()) << refusal;
    }
    EXPECT_THROW(config->set_configuration_parameter("Bogus", CORBA::Any()),
                 SDOPackage::InvalidParameter);
    // The accepted set is kept; the refused ones left nothing behind.
    SDOPackage::ConfigurationSetList_var sets = config->get_configuration_sets();
    EXPECT_EQ(sets->length(), 2u);

    // rtctl: a value that does not convert is refused, and conf get shows the value in effect.
    const CommandResult bad =
        composer->rtctl({"conf", composer->instance(), "set", "Coord_Y_A", "x"});
    EXPECT_EQ(bad.exitCode, 1) << bad.describe();
    EXPECT_EQ(countLines(bad.err), 1) << bad.describe();
    EXPECT_EQ(composer->rtctl({"conf", composer->instance(), "get", "Coord_Y_A"}).out, "0\n");
}

TEST_F(PortAndConfigFaults, OutOfRangeConfigurationAndWrongRecordShapesFailTheComposingCycle)
{
    const Frames usual(inputs, "usual", 5);
    const Frames small(inputs, "small", 6, {100, 100});
    struct Case {
        const char* what;
        std::vector<std::string> conf; // NAME VALUE pairs set before streaming
        std::vector<std::string> images;
        const char* line;
    };
    std::vector<std::string> seven(usual.files.begin(), usual.files.begin() + 7);
    std::vector<std::string> mixed = usual.files;
    mixed[3] = small.files[3];
    const Case cases[] = {
        {"Coord_X_A 258",
         {"Coord_X_A", "258"},
         usual.files,
         "[ERROR MESSEGE]Configuration Set Error!!"},
        {"Display_B on",
         {"Display_B", "on"},
         usual.files,
         "[ERROR MESSEGE]Configuration Set Error!!"},
        {"seven images", {}, seven, "[ERROR MESSEGE]Input Image Count Error!! = [7]"},
        {"a 100 x 100 frame",
         {},
         mixed,
         "[ERROR MESSEGE]Skyplan Compose Error!! slot D: frame is 100x100"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto composer = startComposer();
        for (std::size_t i = 0; i + 1 < c.conf.size(); i += 2)
            EXPECT_EQ(composer
                          ->rtctl({"conf", composer->instance(), "set", "--force", c.conf[i],
                                   c.conf[i + 1]})
                          .exitCode,
                      0);
        composer->call("SkyplanControlServ", "SkyplanComposeMode", "SetSkyplanComposeMode", "1");
        composer->call("SkyplanControlServ", "SkyplanCaptureTrigger", "ReqSkyplanCaptureTrigger",
                       "1");
        ASSERT_EQ(composer->rtctl({"activate", composer->instance()}).exitCode, 0);
        std::vector<std::string> inject = {"inject", composer->port("MultiCaptureDataIn"),
                                           "--images"};
        inject.insert(inject.end(), c.images.begin(), c.images.end());
        composer->rtctl(inject);
        EXPECT_TRUE(composer->waitForState("ERROR")) << composer->process().describe();
        EXPECT_TRUE(composer->process().waitForOutput(c.line)) << composer->process().describe();
    }
}

// The composite the composition library makes of frames with the default configuration.
cv::Mat referenceComposite(const Frames& frames)
{
    skyplan::Frames refs;
    for (int slot = 0; slot < 8; ++slot)
        refs[slot] = {frames.images[slot].cols, frames.images[slot].rows, frames.images[slot].data,
                      frames.images[slot].total() * 3};
    cv::Mat out(skyplan::kCompositeHeight, skyplan::kCompositeWidth, CV_8UC3);
    std::string error;
    skyplan::ReferenceComposition composition(1);
    EXPECT_TRUE(composition.compose(refs, skyplan::defaultCompositionSettings(), out.data, &error))
        << error;
    return out;
}

TEST_F(PortAndConfigFaults, ASnapshotInCaptureModeZeroComposesTheNewestWaitingRecord)
{
    const Frames oldest(inputs, "oldest", 11), middle(inputs, "middle", 12),
        newest(inputs, "newest", 13);
    auto composer = startComposer();
    composer->call("SkyplanControlServ", "SkyplanComposeMode", "SetSkyplanComposeMode", "1");
    composer->call("SkyplanControlServ", "SkyplanCaptureMode", "SetSkyplanCaptureMode", "0");
    ASSERT_EQ(composer->rtctl({"activate", composer->instance()}).exitCode, 0);
    // Three records wait: capture mode 0 with the trigger at 0 reads none.
    for (const Frames* frames : {&oldest, &middle, &newest}) {
        std::vector<std::string> inject = {"inject", composer->port("MultiCaptureDataIn"),
                                           "--images"};
        inject.insert(inject.end(), frames->files.begin(), frames->files.end());
        ASSERT_EQ(composer->rtctl(inject).exitCode, 0);
    }
    composer->call("SkyplanControlServ", "SkyplanCaptureTrigger", "ReqSkyplanCaptureTrigger", "1");
    const std::string folder = composer->dir().file("SkyplanOutPut");
    std::vector<std::string> files;
    for (int attempt = 0; attempt < 100 && files.empty(); ++attempt) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (std::filesystem::is_directory(folder))
            for (const auto& entry : std::filesystem::directory_iterator(folder))
                files.push_back(entry.path().string());
    }
    ASSERT_EQ(files.size(), 1u) << composer->process().describe();
    const cv::Mat snapshot = cv::imread(files[0]);
    ASSERT_FALSE(snapshot.empty());
    const double toNewest = cv::norm(snapshot, referenceComposite(newest), cv::NORM_L1);
    const double toOldest = cv::norm(snapshot, referenceComposite(oldest), cv::NORM_L1);
    EXPECT_LT(toNewest * 2, toOldest)
        << "distance to the newest " << toNewest << ", to the oldest " << toOldest;
    // The older records were dropped, not left for later cycles.
    EXPECT_EQ(composer->state(), "ACTIVE");
}

TEST_F(PortAndConfigFaults, RecordsAboveThePortsLimitAreRefusedAndLargeOnesAreNotKept)
{
    const Frames usual(inputs, "usual", 7);
    {
        auto composer = startComposer(
            {"カメラ.SkyplanComposer.port.inport.MultiCaptureDataIn.max_record_size:100000"});
        std::vector<std::string> inject = {"inject", composer->port("MultiCaptureDataIn"),
                                           "--images"};
        inject.insert(inject.end(), usual.files.begin(), usual.files.end());
        const CommandResult r = composer->rtctl(inject);
        EXPECT_EQ(r.exitCode, 1) << r.describe();
        EXPECT_TRUE(
            composer->process().waitForOutput("InPort MultiCaptureDataIn: refused a record of "
                                              "1843")) // eight 320 x 240 frames and their headers
            << composer->process().describe();
        EXPECT_NE(composer->process().stderrText().find("more than its max_record_size of 100000"),
                  std::string::npos);
    }

    // Ten records of 61 MB, then ordinary ones, into a composer that does not
    // compose, put by the test as a writer of its own (no stall bound on its
    // side): what the large ones took must not stay taken.
    auto record = [](unsigned short width, unsigned short height) {
        RTC::MultiCameraImages images;
        images.tm.sec = images.tm.nsec = 0;
        images.images.length(8);
        for (CORBA::ULong slot = 0; slot < 8; ++slot) {
            RTC::CameraImage& image = images.images[slot];
            image.tm.sec = image.tm.nsec = 0;
            image.width = width;
            image.height = height;
            image.bpp = 24;
            image.format = "";
            image.fDiv = 0;
            image.pixels.length(std::size_t(width) * height * 3);
            std::memset(image.pixels.get_buffer(), int(slot * 30), image.pixels.length());
        }
        cdrMemoryStream cdr(0, true);
        cdr.setByteSwapFlag(true);
        images >>= cdr;
        return std::vector<CORBA::Octet>(static_cast<const CORBA::Octet*>(cdr.bufPtr()),
                                         static_cast<const CORBA::Octet*>(cdr.bufPtr()) +
                                             cdr.bufSize());
    };
    auto composer = startComposer();
    RTC::PortService_var in = port("MultiCaptureDataIn");
    OpenRTM::InPortCdr_var writer = connectWriter(in, "large-writer");
    ASSERT_FALSE(CORBA::is_nil(writer));
    auto put = [&](std::vector<CORBA::Octet>& bytes, int count) {
        OpenRTM::CdrData data(static_cast<CORBA::ULong>(bytes.size()),
                              static_cast<CORBA::ULong>(bytes.size()), bytes.data(), false);
        for (int i = 0; i < count; ++i)
            EXPECT_EQ(writer->put(data), OpenRTM::PORT_OK);
    };
    const long before = residentMegabytes(composer->process().pid());
    std::vector<CORBA::Octet> large = record(1600, 1600);
    put(large, 10);
    large.clear();
    large.shrink_to_fit();
    const long loaded = residentMegabytes(composer->process().pid());
    std::vector<CORBA::Octet> ordinary = record(320, 240);
    put(ordinary, 10);
    const long after = residentMegabytes(composer->process().pid());
    std::cout << "composer resident memory: " << before << " MB, after the large records " << loaded
              << " MB, after the usual ones " << after << " MB\n";
    // The ring holds eight records; with large ones it takes about 490 MB.
    EXPECT_GT(loaded, before + 300) << before << " -> " << loaded << " -> " << after;
    EXPECT_LT(after, before + 100) << before << " -> " << loaded << " -> " << after;
}

TEST_F(PortAndConfigFaults, RtctlRefusesAbsurdImagesAndNumbersAndDisconnectsOnlyThePairNamed)
{
    // A PNG that declares 15000 x 15000 pixels in a few hundred bytes.
    auto be = [](unsigned v) {
        return std::string{char(v >> 24), char((v >> 16) & 255), char((v >> 8) & 255),
                           char(v & 255)};
    };
    const std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + be(13) + "IHDR" + be(15000) +
        be(15000) + std::string("\x08\x02\x00\x00\x00", 5) + be(0);
    const std::string huge = inputs.write("huge.png", png);
    auto composer = startComposer();
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* line;
    };
    const Case cases[] = {
        {{"inject", composer->port("MultiCaptureDataIn"), "--image", huge},
         1,
         "declares 15000 x 15000 pixels"},
        {{"dump", composer->port("SkyplanDataOut"), "--out", inputs.file("d"), "--timeout",
          "1e308"},
         2,
         "--timeout takes a number from 0 to 86400"},
        {{"dump", composer->port("SkyplanDataOut"), "--out", inputs.file("d"), "--count", "1e30"},
         2,
         "--count takes a whole number from 1 to 100000000"},
        {{"inject", composer->port("MultiCaptureDataIn"), "--image", huge, "--rate", "nan"},
         2,
         "--rate takes"},
    };
    for (const Case& c : cases) {
        const CommandResult r = composer->rtctl(c.args);
        EXPECT_EQ(r.exitCode, c.status) << r.describe();
        EXPECT_EQ(countLines(r.err), 1) << r.describe();
        EXPECT_NE(r.err.find(c.line), std::string::npos) << r.describe();
    }

    // Two connections of one port; naming that port twice removes neither.
    Program capture(ns, "OctograbComp", "Octograb0", {});
    const std::string out = capture.port("MultiCaptureDataOut");
    const std::string in = composer->port("MultiCaptureDataIn");
    ASSERT_EQ(composer->rtctl({"connect", out, in}).exitCode, 0);
    Process dump(
        binPath("rtctl"),
        {"--ns", ns.address(), "dump", out, "--out", inputs.file("dump"), "--timeout", "30"});
    auto connections = [&] {
        const std::string cat = composer->rtctl({"cat", capture.instance()}).out;
        int count = 0;
        for (std::size_t at = cat.find("Connection:"); at != std::string::npos;
             at = cat.find("Connection:", at + 1))
            ++count;
        return count;
    };
    for (int attempt = 0; attempt < 100 && connections() < 2; ++attempt)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_EQ(connections(), 2);
    const CommandResult same = composer->rtctl({"disconnect", out, out});
    EXPECT_EQ(same.exitCode, 1) << same.describe();
    EXPECT_NE(same.err.find("are not connected"), std::string::npos) << same.describe();
    EXPECT_EQ(connections(), 2);
    EXPECT_EQ(composer->rtctl({"disconnect", out, in}).exitCode, 0);
    EXPECT_EQ(connections(), 1);
}

} // namespace
