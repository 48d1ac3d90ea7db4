// The loading screen: the pause before the play scene, the slider's progress and the swap.
#include "core/GameFixture.h"
#include "platform/ui/Slider.h"

namespace camp::test {
namespace {

using SceneLoaderTest = GameFixture;

TEST_F(SceneLoaderTest, ThePlaySceneLoadsAfterASecondWithTheSliderFillingUp) {
    engine->LoadSceneNow("Loading");
    Slider* slider = engine->scene().Find("Slider")->GetComponent<Slider>();
    std::vector<float> seen;
    while (engine->activeSceneName() == "Loading" && Time::time() < 3) {
        engine->RunFrames(1);
        if (engine->activeSceneName() == "Loading" && (seen.empty() || seen.back() != slider->value()))
            seen.push_back(slider->value());
    }
    EXPECT_EQ(engine->activeSceneName(), "Battle Scene");
    EXPECT_GE(Time::timeSinceLevelLoad(), 0);
    // 0 while waiting, a reported 0.45 shows half, 0.9 already full.
    EXPECT_EQ(seen, (std::vector<float>{0, 0.5f, 1}));
    EXPECT_GE(Time::time(), 1.0);
}

TEST_F(SceneLoaderTest, AnotherSceneLoadsAtOnceWithoutASlider) {
    engine->LoadSceneNow("NoSlider");
    engine->RunFrames(4);
    EXPECT_EQ(engine->activeSceneName(), "Other");
    EXPECT_LT(Time::time(), 0.1);
}

}  // namespace
}  // namespace camp::test
