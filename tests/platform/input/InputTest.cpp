// Keys as the game reads them: a tap is down for exactly one frame, however often it comes.
#include "platform/input/Input.h"

#include <gtest/gtest.h>

#include <string>

namespace camp {
namespace {

std::string Read(const Input& in, const char* key) {
    return std::string(in.GetKeyDown(key) ? "down" : "") + (in.GetKey(key) ? " held" : "") +
           (in.GetKeyUp(key) ? " up" : "");
}

TEST(InputTest, ATapIsDownForOneFrameEveryTime) {
    Input in;
    for (int tap = 0; tap < 2; ++tap) {
        in.TapKey("M");
        in.BeginFrame();
        EXPECT_EQ(Read(in, "M"), "down held") << "tap " << tap;
        in.BeginFrame();
        EXPECT_EQ(Read(in, "M"), " up") << "tap " << tap;
        in.BeginFrame();
        EXPECT_EQ(Read(in, "M"), "") << "tap " << tap;
    }
}

TEST(InputTest, APressedKeyStaysDownUntilReleased) {
    Input in;
    in.PressKey("Space");
    in.BeginFrame();
    EXPECT_EQ(Read(in, "Space"), "down held");
    in.BeginFrame();
    EXPECT_EQ(Read(in, "Space"), " held");
    in.ReleaseKey("Space");
    in.BeginFrame();
    EXPECT_EQ(Read(in, "Space"), " up");
}

}  // namespace
}  // namespace camp
