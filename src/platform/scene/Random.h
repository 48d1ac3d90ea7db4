// The game's one random generator, seeded from the command line: the same seed gives the same run.
#pragma once

#include <cstdint>

namespace camp {

class Random {
public:
    explicit Random(std::uint64_t seed = 1) { Seed(seed); }
    void Seed(std::uint64_t seed);
    std::uint32_t NextU32();
    // Integer draw in [a, b): b is never drawn; a when b <= a.
    int Range(int a, int b);
    // Float draw in [a, b]: both ends can be drawn.
    float Range(float a, float b);
    float Value() { return Range(0.0f, 1.0f); }

    // The running engine's generator.
    static Random& Global();

private:
    std::uint64_t state_ = 0;
    std::uint64_t inc_ = 0;
};

}  // namespace camp
