// The test client as a process of its own: opens one window (arguments: display,
// title, class), prints its id and waits to be stopped.
#include "X11TestClient.h"

#include <unistd.h>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 4)
        return 2;
    auto client = testsupport::TestClient::connect(argv[1]);
    if (!client.ok())
        return 1;
    testsupport::TestWindow wanted;
    wanted.title = argv[2];
    wanted.windowClass = argv[3];
    wanted.pid = static_cast<std::uint32_t>(::getpid());
    const xcb_window_t window = client.value()->create(wanted);
    std::printf("0x%x\n", window);
    std::fflush(stdout);
    for (;;)
        ::pause();
}
