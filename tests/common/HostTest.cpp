#include "Commands.h"
#include "Process.h"

#include <gtest/gtest.h>

#include <csignal>

using namespace skyplan::test;

TEST(ComponentHost, FailedCreationPrintsOneLineAndAborts)
{
    // No naming service is needed to find out that nothing can be created.
    Process program(UNCREATABLE_PROGRAM, {"-o", "naming.enable:NO", "-o", "logger.enable:NO"});
    ASSERT_TRUE(program.waitExit()) << program.describe();
    EXPECT_EQ(program.termSignal(), SIGABRT) << program.describe();
    // The host's one line comes last; the middleware may explain its reason before it.
    const std::string err = program.stderrText();
    const std::string line = "Component create failed.\n";
    ASSERT_GE(err.size(), line.size()) << program.describe();
    EXPECT_EQ(err.substr(err.size() - line.size()), line) << program.describe();
    EXPECT_EQ(program.count("Component create failed."), 1);
    EXPECT_EQ(program.stdoutText(), "");
}
