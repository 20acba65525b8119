#pragma once
// Shared helpers for the platform's tests: a clean application per test.

#include <gtest/gtest.h>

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
