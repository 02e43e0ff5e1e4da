// A small program that carries the application's resources, so that tests can
// read them back from a real executable and check that it still runs. It
// prints what it finds in its own resources.
#include "storage/ResourcesOwnIcon.h"

#include <cstdio>
#include <vector>

int main()
{
    for (int size : { 32, 16 }) {
        std::vector<uint32> argb;
        status_t status = platform::LoadOwnIcon(argb, size);
        int opaque = 0;
        for (uint32 pixel : argb)
            opaque += (pixel >> 24) == 0xff;
        std::printf(
            "icon %d: status %d, %zu pixels, %d opaque\n", size, int(status), argb.size(), opaque);
    }
    return 0;
}
