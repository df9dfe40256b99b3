#pragma once
// A simulated rig built from rig-file text, for tests of the SDK layer.

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "camerasdk/RigFile.h"
#include "camerasdk/SimulatedRig.h"

inline skyplan::SimulatedRig rigFromText(const std::string& text)
{
    std::istringstream in(text);
    skyplan::RigDescription rig;
    std::string error;
    EXPECT_TRUE(skyplan::parseRig(in, "test-rig", rig, &error)) << error;
    return skyplan::SimulatedRig(rig);
}

// Number of lines in text that start with prefix.
inline int countLines(const std::string& text, const std::string& prefix)
{
    std::istringstream in(text);
    int count = 0;
    for (std::string line; std::getline(in, line);)
        count += line.rfind(prefix, 0) == 0 ? 1 : 0;
    return count;
}
