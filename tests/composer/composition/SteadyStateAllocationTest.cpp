// Once its maps are built, the fast composition allocates nothing per
// composite. Counted by replacing the global allocation functions.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "FrameSet.h"

// The replacements pair malloc with free on purpose.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {
std::atomic<bool> counting{false};
std::atomic<long> allocations{0};
} // namespace

void* operator new(std::size_t size)
{
    if (counting.load())
        ++allocations;
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}

namespace skyplan {
namespace {

TEST(FastComposition, AllocatesNothingPerCompositeInSteadyState)
{
    test::FrameSet set;
    set.randomise(21);
    FastComposition fast(4);
    auto out = test::composite();
    CompositionSettings settings = defaultCompositionSettings();
    ASSERT_TRUE(fast.compose(set.frames(), settings, out.data(), nullptr));
    counting = true;
    for (int i = 0; i < 20; ++i) {
        settings.x[i % kSlotCount] =
            (settings.x[i % kSlotCount] + 1) % 200; // positions move freely
        fast.compose(set.frames(), settings, out.data(), nullptr);
    }
    counting = false;
    EXPECT_EQ(allocations.load(), 0);
}

} // namespace
} // namespace skyplan
