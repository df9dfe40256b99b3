// The profile table the factory is registered with.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "OctograbProfile.h"

namespace {

TEST(OctograbProfile, ElevenKeysThenDefaultsThenWidgets)
{
    std::vector<std::pair<std::string, std::string>> entries;
    for (int i = 0; octograb_spec[i][0] != '\0'; i += 2)
        entries.push_back({octograb_spec[i], octograb_spec[i + 1]});
    ASSERT_EQ(entries.size(), 11u + 16u);
    const char* keys[] = {
        "implementation_id", "type_name", "description",  "version",  "vendor",   "category",
        "activity_type",     "kind",      "max_instance", "language", "lang_type"};
    for (int i = 0; i < 11; ++i)
        EXPECT_EQ(entries[i].first, keys[i]);
    EXPECT_EQ(entries[0].second, "Octograb");
    EXPECT_EQ(entries[1].second, "Octograb");
    EXPECT_EQ(entries[3].second, "1.0");
    EXPECT_EQ(entries[4].second, "Tessor");
    EXPECT_EQ(entries[5].second, "\xE3\x82\xAB\xE3\x83\xA1\xE3\x83\xA9"); // カメラ in UTF-8
    EXPECT_EQ(entries[6].second, "PERIODIC");
    EXPECT_EQ(entries[7].second, "DataFlowComponent");
    EXPECT_EQ(entries[8].second, "1");
    EXPECT_EQ(entries[10].second, "compile");
    const char* serials[] = {"NM33-036233", "NM33-036235", "NM33-036236", "NM33-036240",
                             "NM33-036279", "NM33-036280", "NM33-036284", "NM33-036286"};
    for (int k = 0; k < 8; ++k) {
        const std::string name = std::string("SerialNo_") + static_cast<char>('A' + k);
        EXPECT_EQ(entries[11 + k], std::make_pair("conf.default." + name, std::string(serials[k])));
        EXPECT_EQ(entries[19 + k], std::make_pair("conf.__widget__." + name, std::string("text")));
    }
}

} // namespace
