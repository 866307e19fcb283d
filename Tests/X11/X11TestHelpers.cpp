#include "X11TestHelpers.h"

#include <QCoreApplication>

#include <chrono>
#include <thread>

namespace x11test {

bool waitUntil(const std::function<bool()>& done, double seconds)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (done())
            return true;
        if (std::chrono::steady_clock::now() >= until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void spin(double seconds)
{
    waitUntil([] { return false; }, seconds);
}

void X11Test::SetUp()
{
    fixture = testsupport::X11Fixture::shared();
    ASSERT_NE(fixture, nullptr);
    auto opened
        = platform::x11::X11Connection::open(fixture->display(), platform::x11::X11Connection::Events::dispatched);
    ASSERT_TRUE(opened.ok()) << opened.error();
    connection = std::move(opened).value();
    auto connected = testsupport::TestClient::connect(fixture->display());
    ASSERT_TRUE(connected.ok()) << connected.error();
    client = std::move(connected).value();
}

void X11Test::TearDown()
{
    client.reset();
    connection.reset();
}

} // namespace x11test
