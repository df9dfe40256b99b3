#include "Console.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <thread>

using skyplan::Console;

namespace {

// Counts the flushes that reach the stream.
struct FlushCounter : std::stringbuf {
    int flushes = 0;
    int sync() override
    {
        ++flushes;
        return std::stringbuf::sync();
    }
};

} // namespace

TEST(Console, EachKindOfLineWithItsPrefix)
{
    struct Case {
        const char* what;
        void (*write)(Console&);
        const char* text;
    } const cases[] = {
        {"message", [](Console& c) { c.message() << "Camera Connect Num = " << 3; },
         "[MESSEGE]Camera Connect Num = 3\n"},
        {"error", [](Console& c) { c.error() << "Camera Open Error = " << 2; },
         "[ERROR MESSEGE]Camera Open Error = 2\n"},
        {"composed line",
         [](Console& c) { c.line(std::string(Console::messagePrefix()) + "29.97FPS"); },
         "[MESSEGE]29.97FPS\n"},
        {"empty error", [](Console& c) { c.error(); }, "[ERROR MESSEGE]\n"},
    };
    for (const Case& c : cases) {
        FlushCounter buffer;
        std::ostream out(&buffer);
        Console console(out);
        c.write(console);
        EXPECT_EQ(buffer.str(), c.text) << c.what;
        EXPECT_EQ(buffer.flushes, 1) << c.what;
    }
}

TEST(Console, NothingReachesTheStreamBeforeTheLineIsWhole)
{
    std::ostringstream out;
    Console console(out);
    std::string seenMidLine = "unset";
    console.error() << "Camera Capture Damage!! = [" << [&] {
        seenMidLine = out.str();
        return 4;
    }() << "]";
    EXPECT_EQ(seenMidLine, "");
    EXPECT_EQ(out.str(), "[ERROR MESSEGE]Camera Capture Damage!! = [4]\n");
}

TEST(Console, LinesFromTwoThreadsStayWhole)
{
    std::ostringstream out;
    Console console(out);
    constexpr int kLines = 500;
    auto writer = [&console](const char* word) {
        for (int i = 0; i < kLines; ++i)
            console.message() << word << " " << i;
    };
    std::thread first(writer, "first");
    std::thread second(writer, "second");
    first.join();
    second.join();
    std::istringstream in(out.str());
    int lines = 0;
    for (std::string line; std::getline(in, line); ++lines) {
        const bool whole =
            line.rfind("[MESSEGE]first ", 0) == 0 || line.rfind("[MESSEGE]second ", 0) == 0;
        EXPECT_TRUE(whole) << line;
    }
    EXPECT_EQ(lines, 2 * kLines);
}
