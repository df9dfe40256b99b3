#include "SkyplanImageViewerProfile.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using Entries = std::vector<std::pair<std::string, std::string>>;

// The parameters in binding order: show modes A..G, show sizes A..I, then
// show modes H and I.
Entries parameterDefaults()
{
    Entries parameters;
    for (char slot = 'A'; slot <= 'G'; ++slot)
        parameters.push_back({slot + std::string("_showmode"), "1"});
    for (char slot = 'A'; slot <= 'I'; ++slot)
        parameters.push_back({slot + std::string("_showsize"), slot == 'I' ? "2" : "0"});
    parameters.push_back({"H_showmode", "1"});
    parameters.push_back({"I_showmode", "1"});
    return parameters;
}

Entries profileEntries()
{
    Entries entries;
    for (int i = 0; skyplanimageviewer_spec[i][0] != '\0'; i += 2)
        entries.push_back({skyplanimageviewer_spec[i], skyplanimageviewer_spec[i + 1]});
    return entries;
}

TEST(ViewerProfile, StandardKeysThenDefaultsWidgetsAndConstraintsInBindingOrder)
{
    Entries expected = {
        {"implementation_id", "SkyplanImageViewer"},
        {"type_name", "SkyplanImageViewer"},
        {"description", "Skyplan Image Viewer component"},
        {"version", "1.0.0"},
        {"vendor", "Tessor"},
        {"category", "Viewer"},
        {"activity_type", "PERIODIC"},
        {"kind", "DataFlowComponent"},
        {"max_instance", "1"},
        {"language", "C++"},
        {"lang_type", "compile"},
    };
    const Entries parameters = parameterDefaults();
    for (const auto& [name, value] : parameters)
        expected.push_back({"conf.default." + name, value});
    for (const auto& [name, value] : parameters)
        expected.push_back({"conf.__widget__." + name, "radio"});
    for (const auto& [name, value] : parameters) {
        const bool mode = name.find("showmode") != std::string::npos;
        expected.push_back({"conf.__constraints__." + name, mode ? "(0,1)" : "(0,1,2,3)"});
    }
    EXPECT_EQ(profileEntries(), expected);
}

TEST(ViewerProfile, ConfigurationFileGivesTheProfilesDefaults)
{
    std::ifstream file(SKYPLAN_SOURCE_DIR "/conf/SkyplanImageViewer.conf");
    ASSERT_TRUE(file) << "conf/SkyplanImageViewer.conf";
    Entries fromFile;
    const std::string prefix = "conf.default.";
    for (std::string line; std::getline(file, line);) {
        if (line.rfind(prefix, 0) != 0)
            continue;
        const std::size_t colon = line.find(':');
        ASSERT_NE(colon, std::string::npos) << line;
        const std::size_t value = line.find_first_not_of(' ', colon + 1);
        fromFile.push_back({line.substr(prefix.size(), colon - prefix.size()),
                            value == std::string::npos ? "" : line.substr(value)});
    }
    EXPECT_EQ(fromFile, parameterDefaults());
}

} // namespace
