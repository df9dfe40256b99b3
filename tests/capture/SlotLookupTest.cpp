// Slot lookup by serial number.
#include <gtest/gtest.h>

#include "SlotLookup.h"

namespace {

TEST(SlotLookup, ExactMatchInSlotOrder)
{
    const skyplan::SlotSerials serials = {"NM33-1", "NM33-2",  "",       "NM33-2",
                                          "nm33-5", "NM33-6 ", "NM33-7", "NM33-8"};
    const std::pair<const char*, int> cases[] = {
        {"NM33-1", 0},  {"NM33-8", 7},   {"NM33-2", 1}, // configured twice: the first slot
        {"", 2}, // an empty identifier matches an empty slot
        {"NM33-5", -1}, // case counts
        {"nm33-5", 4},  {"NM33-6", -1}, // no trimming of the configured value
        {"NM33-6 ", 5}, {"NM33-7 ", -1}, // nor of the identifier
        {"NM33-9", -1},
    };
    for (const auto& [serial, slot] : cases)
        EXPECT_EQ(skyplan::slotForSerial(serials, serial), slot) << '"' << serial << '"';
}

TEST(SlotLookup, EmbeddedNulBytesCount)
{
    skyplan::SlotSerials serials;
    serials[3] = std::string("AB\0C", 4);
    EXPECT_EQ(skyplan::slotForSerial(serials, std::string("AB\0C", 4)), 3);
    EXPECT_EQ(skyplan::slotForSerial(serials, "AB"), -1);
}

TEST(SlotLookup, DuplicateSerialNamesTheFirstTwoSlotsThatShareOne)
{
    struct Case {
        skyplan::SlotSerials serials;
        bool found;
        int first, second;
    };
    const Case cases[] = {
        {{"1", "2", "3", "4", "5", "6", "7", "8"}, false, 0, 0},
        {{"1", "2", "3", "4", "5", "6", "7", "1"}, true, 0, 7},
        {{"1", "2", "3", "3", "5", "5", "7", "8"}, true, 2, 3},
        {{"1", "", "3", "4", "", "6", "7", "8"}, true, 1, 4}, // empty counts as a serial too
        {{"a", "A", "a ", "4", "5", "6", "7", "8"}, false, 0, 0}, // case and blanks count
    };
    for (const Case& c : cases) {
        int first = -1, second = -1;
        EXPECT_EQ(skyplan::findDuplicateSerial(c.serials, first, second), c.found);
        if (c.found) {
            EXPECT_EQ(first, c.first);
            EXPECT_EQ(second, c.second);
        }
    }
}

} // namespace
