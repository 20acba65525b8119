#pragma once
// Shared helpers for the tests: a clean headless application per test, and
// a whole file read at once.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/Application.h"
#include "platform/backend/Headless.h"

namespace platform::testing {

inline THeadlessWindowSystem& Headless() {
    return dynamic_cast<THeadlessWindowSystem&>(Application->WindowSystem());
}

class AppTest : public ::testing::Test {
protected:
    void SetUp() override {
        Application->SetWindowSystem(std::make_unique<THeadlessWindowSystem>());
        Application->Reset();
    }
    void TearDown() override {
        Application->ProcessMessages();
        Application->Reset();
    }
};

} // namespace platform::testing

namespace testing_support {

// The file's bytes; "" when it cannot be read.
inline std::string ReadFile(const std::filesystem::path& P) {
    std::ifstream In(P, std::ios::binary);
    return {std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>()};
}

} // namespace testing_support
