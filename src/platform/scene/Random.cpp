#include "platform/scene/Random.h"

#include "platform/scene/Engine.h"

namespace camp {

// PCG32: small, fast and the same on every platform (std distributions are not).
void Random::Seed(std::uint64_t seed) {
    state_ = 0;
    inc_ = (seed << 1u) | 1u;
    NextU32();
    state_ += seed ^ 0x853c49e6748fea9bULL;
    NextU32();
}

std::uint32_t Random::NextU32() {
    std::uint64_t old = state_;
    state_ = old * 6364136223846793005ULL + inc_;
    auto xorshifted = static_cast<std::uint32_t>(((old >> 18u) ^ old) >> 27u);
    auto rot = static_cast<std::uint32_t>(old >> 59u);
    return (xorshifted >> rot) | (xorshifted << ((32u - rot) & 31u));
}

int Random::Range(int a, int b) {
    if (b <= a) return a;
    auto span = static_cast<std::uint32_t>(static_cast<std::int64_t>(b) - a);
    // Rejection keeps every value equally likely.
    std::uint32_t limit = UINT32_MAX - UINT32_MAX % span;
    std::uint32_t r;
    do r = NextU32();
    while (r >= limit);
    return static_cast<int>(a + static_cast<std::int64_t>(r % span));
}

float Random::Range(float a, float b) {
    // 24 bits over [0, 2^24 - 1] divided by its top: both 0 and 1 are reachable.
    float u = static_cast<float>(NextU32() >> 8) / static_cast<float>((1u << 24) - 1);
    return a + (b - a) * u;
}

Random& Random::Global() {
    return Engine::Current().random();
}

}  // namespace camp
