// copy_baseline: the CPU time of copying the bytes a program touches per
// record (memcpy from a working set larger than the caches), the baseline
// that bench/viewer_capture divides its per-record figures by.
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

double cpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2 || std::atol(argv[1]) <= 0) {
        std::fprintf(stderr, "usage: copy_baseline BYTES_PER_RECORD\n");
        return 2;
    }
    const std::size_t bytes = static_cast<std::size_t>(std::atol(argv[1]));
    // 64 MB of sources, so each copy starts from memory rather than cache.
    const std::size_t sources = std::max<std::size_t>(2, (64u << 20) / bytes);
    std::vector<std::vector<unsigned char>> from(sources, std::vector<unsigned char>(bytes, 1));
    std::vector<unsigned char> to(bytes);
    const int records = 400;
    const double start = cpuSeconds();
    for (int i = 0; i < records; ++i) {
        std::memcpy(to.data(), from[static_cast<std::size_t>(i) % sources].data(), bytes);
        asm volatile("" : : "r"(to.data()) : "memory");
    }
    std::printf("%.4f\n", (cpuSeconds() - start) * 1000.0 / records);
    return 0;
}
