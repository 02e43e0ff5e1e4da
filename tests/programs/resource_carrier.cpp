// A small program that carries the application's resources and built-in
// window icon, so that tests can read them back from a real executable (also
// once it is stripped) and check that it still runs. It prints what it finds
// of its own icons: for each size, the status, the number of pixels, the
// number of opaque ones and a checksum of them all.
#include "storage/ResourcesOwnIcon.h"

#include <cstdio>
#include <vector>

int main()
{
    for (int size : platform::kOwnIconSizes) {
        std::vector<uint32> argb;
        status_t status = platform::LoadOwnIcon(argb, size);
        int opaque = 0;
        uint32 checksum = 2166136261u; // FNV-1a over the pixel values
        for (uint32 pixel : argb) {
            opaque += (pixel >> 24) == 0xff;
            checksum = (checksum ^ pixel) * 16777619u;
        }
        std::printf("icon %d: status %d, %zu pixels, %d opaque, checksum %08x\n", size, int(status),
            argb.size(), opaque, checksum);
    }
    return 0;
}
