#include "SkyplanComposerProfile.h"
#include "composition/ComposerParameters.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

using Entries = std::vector<std::pair<std::string, std::string>>;

Entries profileEntries()
{
    Entries entries;
    for (int i = 0; skyplancomposer_spec[i][0] != '\0'; i += 2)
        entries.emplace_back(skyplancomposer_spec[i], skyplancomposer_spec[i + 1]);
    return entries;
}

} // namespace

TEST(ComposerProfile, ElevenKeysInOrderThenThreeGroupsOfTwentyNine)
{
    const Entries entries = profileEntries();
    ASSERT_EQ(entries.size(), 11u + 3 * 29);
    const Entries head = {{"implementation_id", "SkyplanComposer"},
                          {"type_name", "SkyplanComposer"},
                          {"description", entries[2].second},
                          {"version", "1.0"},
                          {"vendor", "Tessor"},
                          {"category", "カメラ"},
                          {"activity_type", "PERIODIC"},
                          {"kind", "DataFlowComponent"},
                          {"max_instance", "1"},
                          {"language", "C++"},
                          {"lang_type", "compile"}};
    EXPECT_EQ(Entries(entries.begin(), entries.begin() + 11), head);
    EXPECT_FALSE(entries[2].second.empty());

    // The groups follow the parameter table that the component binds from.
    const char* const groups[] = {"conf.default.", "conf.__widget__.", "conf.__constraints__."};
    for (int group = 0; group < 3; ++group) {
        for (int p = 0; p < skyplan::kParameterCount; ++p) {
            const skyplan::ParameterSpec& spec = skyplan::kComposerParameters[p];
            const auto& entry = entries[11 + group * 29 + p];
            EXPECT_EQ(entry.first, std::string(groups[group]) + spec.name);
            const char* expected = group == 0 ? spec.defaultText
                : group == 1                  ? spec.widget
                                              : spec.constraint;
            EXPECT_EQ(entry.second, expected) << entry.first;
        }
    }
}

TEST(ComposerProfile, ShippedConfigurationFileHoldsTheDefaults)
{
    std::ifstream in(SKYPLAN_SOURCE_DIR "/conf/SkyplanComposer.conf");
    ASSERT_TRUE(in) << "conf/SkyplanComposer.conf";
    std::map<std::string, std::string> values;
    std::string line;
    while (std::getline(in, line)) {
        const auto colon = line.find(':');
        if (line.empty() || line[0] == '#' || colon == std::string::npos)
            continue;
        const auto first = line.find_first_not_of(' ', colon + 1);
        values[line.substr(0, colon)] = first == std::string::npos ? "" : line.substr(first);
    }
    EXPECT_EQ(values.size(), 29u);
    for (const skyplan::ParameterSpec& spec : skyplan::kComposerParameters)
        EXPECT_EQ(values[std::string("conf.default.") + spec.name], spec.defaultText) << spec.name;
}
