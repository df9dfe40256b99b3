// The file rtctl save writes and restore reads, and which connection
// properties it keeps.
#include <client/SystemSnapshot.h>

#include <gtest/gtest.h>

#include <sstream>

namespace client {
namespace {

TEST(SystemSnapshot, RoundTripKeepsEveryFieldIncludingAwkwardCharacters)
{
    SystemSnapshot saved;
    saved.components.push_back(
        {"Comp0", "ACTIVE", "default", {{"label", "two\twords\nand \\ more"}, {"empty", ""}}});
    saved.components.push_back({"Other0", "INACTIVE", "", {}});
    saved.connections.push_back(
        {"a_b",
         "Comp0:out",
         "Other0:in",
         {{"dataport.subscription_type", "new"}, {"dataport.buffer.length", "8"}}});
    std::istringstream in(writeSnapshot(saved));
    SystemSnapshot read;
    std::string problem;
    ASSERT_TRUE(readSnapshot(in, read, problem)) << problem;
    ASSERT_EQ(read.components.size(), 2u);
    EXPECT_EQ(read.components[0].name, "Comp0");
    EXPECT_EQ(read.components[0].state, "ACTIVE");
    EXPECT_EQ(read.components[0].activeSet, "default");
    EXPECT_EQ(read.components[0].values, saved.components[0].values);
    EXPECT_EQ(read.components[1].activeSet, "");
    ASSERT_EQ(read.connections.size(), 1u);
    EXPECT_EQ(read.connections[0].from, "Comp0:out");
    EXPECT_EQ(read.connections[0].to, "Other0:in");
    EXPECT_EQ(read.connections[0].properties, saved.connections[0].properties);
}

TEST(SystemSnapshot, BadLinesNameTheirLine)
{
    struct Case {
        const char* text;
        const char* problem;
    };
    const Case cases[] = {
        {"component\tA\tACTIVE\n", "1: expected component"},
        {"# comment\n\nconf\tA\tx\t1\n", "3: conf for A does not follow"},
        {"property\tk\tv\n", "1: property before any connection"},
        {"component\tA\tACTIVE\tdefault\nconf\tA\tx\tbad\\q\n", "2: a backslash"},
        {"connect A:x B:y\n", "1: expected component"},
    };
    for (const Case& c : cases) {
        std::istringstream in(c.text);
        SystemSnapshot read;
        std::string problem;
        EXPECT_FALSE(readSnapshot(in, read, problem)) << c.text;
        EXPECT_EQ(problem.rfind(c.problem, 0), 0u) << c.text << " -> " << problem;
    }
}

TEST(SystemSnapshot, ConnectionPropertiesLeaveOutCountersAndReferences)
{
    for (const char* kept : {"dataport.subscription_type", "dataport.buffer.length",
                             "dataport.serializer.cdr.endian", "dataport.data_type", "my.own.key"})
        EXPECT_TRUE(isRestorableProperty(kept)) << kept;
    for (const char* left : {"status.written", "status.received", "dataport.corba_cdr.inport_ior",
                             "dataport.corba_cdr.inport_ref", "port.NM33::Control.ctl"})
        EXPECT_FALSE(isRestorableProperty(left)) << left;
    EXPECT_EQ(portSpecFromProfileName("Octograb0.MultiCaptureDataOut"),
              "Octograb0:MultiCaptureDataOut");
}

} // namespace
} // namespace client
