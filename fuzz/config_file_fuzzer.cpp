// The middleware's configuration files: rtc.conf (-f FILE) and the component
// config files it names, read into coil::Properties and then taken apart the
// way a starting manager and component do.
//
// Input: the file's text; its lines also serve as a command line. Keys and
// values come out trimmed and keys non-empty; every derived setting (ORB
// arguments, naming paths, preconnections, bound parameters of each type)
// must come out without a crash, whatever the text.
#include "manager/ConfigKeys.h"
#include "manager/ManagerConfig.h"

#include <coil/Properties.h>
#include <coil/stringutil.h>
#include <rtm/ConfigAdmin.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "FuzzCheck.h"

using skyplan::fuzz::require;

namespace {

// The white space the file format trims (form feeds and vertical tabs are
// kept as characters).
bool isTrimmedSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool trimmed(const std::string& text)
{
    return text.empty() || (!isTrimmedSpace(text.front()) && !isTrimmedSpace(text.back()));
}

void checkEntries(const coil::Properties& properties)
{
    for (const std::string& key : properties.propertyNames()) {
        require(!key.empty(), "no entry has an empty key");
        require(trimmed(key) && trimmed(properties.getProperty(key)),
                "keys and values are trimmed");
    }
}

// The manager's side: what it derives from rtc.conf before and while it
// creates a component.
void deriveManagerSettings(const coil::Properties& file)
{
    coil::Properties config = RTC::managerDefaults();
    config.merge(file);
    RTC::orbArguments(config);
    RTC::nameServiceLocations(config);
    for (const std::string& path :
         RTC::namingPaths(config.getProperty("naming.formats"), file, "host", 42, "manager"))
        RTC::splitNamingPath(path);
    std::vector<std::string> problems;
    RTC::parsePreConnections(config.getProperty("manager.components.preconnect"), problems);
    RTC::parseNameList(config.getProperty("manager.components.preactivation"));
    coil::toBool(config.getProperty("naming.enable"), "YES", "NO", true);

    coil::Properties profile;
    profile.setProperty("type_name", "SkyplanComposer");
    profile.setProperty("category", "カメラ");
    RTC::componentConfigFile(profile, config, "SkyplanComposer0");
    RTC::mergeComponentProperties(profile, file, config, "SkyplanComposer0");
}

// The component's side: the file's conf.<set>.<name> entries applied to
// bound variables of every type the components use.
void bindParameters(const coil::Properties& file)
{
    int Angle_B = 0;
    short A_showmode = 0;
    unsigned long count = 0;
    double rate = 0.0;
    bool enabled = false;
    std::string SerialNo_A;
    std::vector<int> list;

    RTC::ConfigAdmin admin("fuzz");
    admin.loadSets(file);
    admin.bindParameter("Angle_B", Angle_B, "-24");
    admin.bindParameter("A_showmode", A_showmode, "1");
    admin.bindParameter("count", count, "0");
    admin.bindParameter("rate", rate, "1000");
    admin.bindParameter("enabled", enabled, "NO");
    admin.bindParameter("SerialNo_A", SerialNo_A, "NM33-036233");
    admin.bindParameter("list", list, "1,2");
    admin.update();
    for (const std::string& id : admin.setIds()) {
        admin.activateSet(id);
        admin.update();
    }
}

std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> result;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line) && result.size() < 64)
        result.push_back(line);
    return result;
}

void parseAsCommandLine(const std::string& text)
{
    std::vector<std::string> words = lines(text);
    std::vector<const char*> argv{"program"};
    for (const std::string& word : words)
        argv.push_back(word.c_str());
    RTC::CommandLine commandLine =
        RTC::parseCommandLine(static_cast<int>(argv.size()), argv.data());
    coil::Properties config = RTC::managerDefaults();
    for (const auto& entry : commandLine.overrides) {
        require(!entry.first.empty(), "an override has a key");
        config.setProperty(entry.first, entry.second);
    }
    RTC::orbArguments(config);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::istringstream in(text);
    coil::Properties file;
    require(file.load(in), "a file in memory always reads");
    checkEntries(file);
    std::vector<RTC::KeyOrigin> origins;
    for (const auto& key : file.propertyNames())
        origins.push_back({key, file.getProperty(key), "fuzz"});
    require(RTC::checkKeys(origins).size() <= origins.size(), "at most one line per key");
    deriveManagerSettings(file);
    bindParameters(file);
    parseAsCommandLine(text);
    return 0;
}
