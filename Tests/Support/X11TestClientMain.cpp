// The test client as a process of its own: opens one window (arguments: display,
// title, class, and optionally its size increments as "WxH"), prints its id and
// waits to be stopped.
#include "X11TestClient.h"

#include <unistd.h>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 4 && argc != 5)
        return 2;
    auto client = testsupport::TestClient::connect(argv[1]);
    if (!client.ok())
        return 1;
    testsupport::TestWindow wanted;
    wanted.title = argv[2];
    wanted.windowClass = argv[3];
    wanted.pid = static_cast<std::uint32_t>(::getpid());
    if (argc == 5) {
        unsigned width = 0;
        unsigned height = 0;
        if (std::sscanf(argv[4], "%ux%u", &width, &height) != 2 || width == 0 || height == 0)
            return 2;
        wanted.resizeIncrement = std::pair(static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height));
    }
    const xcb_window_t window = client.value()->create(wanted);
    std::printf("0x%x\n", window);
    std::fflush(stdout);
    for (;;)
        ::pause();
}
