// A GoogleTest fixture that runs each test in a fresh folder, so the
// ./rtc.conf a test reads is its own.
#pragma once

#include "TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

class FreshWorkingDirectory : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_previous = std::filesystem::current_path();
        m_dir.reset(new skyplan::test::TempDir("working-directory"));
        std::filesystem::current_path(m_dir->path());
    }
    void TearDown() override
    {
        std::filesystem::current_path(m_previous);
        m_dir.reset();
    }
    std::unique_ptr<skyplan::test::TempDir> m_dir;

private:
    std::filesystem::path m_previous;
};
