#pragma once
// What the X11 tests share: the binary's server, a connection of the backend's
// own on the main thread, a test client, and a wait that keeps the Qt event
// loop turning.

#include "Platform/X11/X11Connection.h"

#include "X11Fixture.h"
#include "X11TestClient.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace x11test {

// Turns the event loop until `done` holds or `seconds` pass; whether it held.
bool waitUntil(const std::function<bool()>& done, double seconds = 5.0);
// Turns the event loop for `seconds`.
void spin(double seconds);

class X11Test : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    testsupport::X11Fixture* fixture = nullptr;
    std::unique_ptr<platform::x11::X11Connection> connection;
    std::unique_ptr<testsupport::TestClient> client;
};

} // namespace x11test
