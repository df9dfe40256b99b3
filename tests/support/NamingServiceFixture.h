// A GoogleTest fixture with a private omniNames for each test, and rtctl
// pointed at it.
#pragma once

#include "Commands.h"
#include "NamingService.h"

#include <gtest/gtest.h>

namespace skyplan::test {

class NamingServiceTest : public ::testing::Test {
protected:
    CommandResult rtctl(const std::vector<std::string>& args)
    {
        return runRtctl(ns.address(), args);
    }

    NamingService ns;
};

} // namespace skyplan::test
