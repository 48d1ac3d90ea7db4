// The run's trace lines: events and the state snapshot reach whoever listens, and nobody listening
// means the game's events are not even gathered.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/StateSnapshot.h"
#include "platform/io/Trace.h"
#include "platform/scene/Engine.h"

namespace camp {
namespace {

TEST(TraceLinesTest, ListensOnlyWhileASinkOrAHookHearsAndEachGetsWhatItAskedFor) {
    Engine engine{CAMP_FIXTURES_DIR "/levels"};  // the snapshot reads the game's time
    double clock = 0.25;
    std::vector<std::string> lines, heard;
    {
        TraceLines trace([&] { return clock; });
        EXPECT_FALSE(Trace::HasSink());  // nobody hears: callers may skip gathering fields
        Trace::Event("unheard", {{"n", 1}});
        clock = 1.5;
        trace.AfterFrame();  // a new second, but no snapshot for nobody

        trace.SetEventHook(
            [&](const std::string& name, const Trace::Json& f) { heard.push_back(name + f.dump()); });
        ASSERT_TRUE(Trace::HasSink());
        Trace::Event("hooked", {{"n", 2}});
        EXPECT_TRUE(lines.empty());

        trace.SetSink([&](const std::string& line) { lines.push_back(line); });
        Trace::Event("both", {{"n", 3}});
        trace.AfterFrame();  // still second 1: told already, though nobody read it
        clock = 2.0;
        trace.AfterFrame();

        trace.SetEventHook(nullptr);
        Trace::Event("lined", {{"n", 4}});
        trace.SetSink(nullptr);
        EXPECT_FALSE(Trace::HasSink());
        Trace::Event("unheard");
    }
    EXPECT_FALSE(Trace::HasSink());
    EXPECT_EQ(heard, (std::vector<std::string>{"hooked{\"n\":2}", "both{\"n\":3}"}));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "{\"t\":1.5,\"event\":\"both\",\"n\":3}");
    EXPECT_EQ(lines[1].rfind("{\"t\":2.0,\"state\":{", 0), 0u) << lines[1];
    EXPECT_EQ(lines[2], "{\"t\":2.0,\"event\":\"lined\",\"n\":4}");
}

}  // namespace
}  // namespace camp
