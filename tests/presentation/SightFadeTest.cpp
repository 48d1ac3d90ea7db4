// Sight fade: tall scenery between the camera and the one it follows turns see-through while it is in
// the way and solid again once it is not; low, see-through and moving shapes are left alone.
#include "presentation/SightFade.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/physics/PhysicsBody.h"
#include "platform/scene/Camera.h"
#include "platform/scene/Engine.h"
#include "platform/scene/MeshRenderer.h"

namespace camp {
namespace {

class SightFadeTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine = std::make_unique<Engine>(CAMP_FIXTURES_DIR "/levels");
        GameObject* cam = engine->scene().CreateObject("Camera");
        cam->SetTag("MainCamera");
        cam->transform.SetPosition({0, 6, -14});
        cam->transform.LookAt({0, 0, 0});
        cam->AddComponent<Camera>();
        survivor = engine->scene().CreateObject("Survivor");
        wall = Shape("Wall", {0, 1.5f, -3}, {8, 3, 0.4f});          // between the camera and the survivor
        behind = Shape("Behind", {0, 1.5f, 3}, {8, 3, 0.4f});       // beyond the survivor
        low = Shape("Low", {0, 0.6f, -0.5f}, {8, 1.2f, 0.4f});      // in the way of the legs, but low
        glass = Shape("Glass", {0, 1.5f, -5}, {8, 3, 0.4f}, 0.5f);  // see-through already
        plank = Shape("Plank", {0, 2, -6}, {8, 4, 0.4f});           // loose: it moves
        plank->gameObject().AddComponent<PhysicsBody>()->isKinematic = true;
        fade = engine->scene().CreateObject("Sight Fade")->AddComponent<SightFade>();
        fade->target = survivor;
        engine->RunFrames(1);
    }
    MeshRenderer* Shape(const char* name, vec3 at, vec3 size, float alpha = 1) {
        GameObject* o = engine->scene().CreateObject(name);
        o->transform.SetPosition(at);
        auto* r = o->AddComponent<MeshRenderer>();
        r->size = size;
        r->color = {0.5f, 0.4f, 0.3f, alpha};
        return r;
    }
    std::unique_ptr<Engine> engine;
    GameObject* survivor = nullptr;
    MeshRenderer *wall = nullptr, *behind = nullptr, *low = nullptr, *glass = nullptr, *plank = nullptr;
    SightFade* fade = nullptr;
};

TEST_F(SightFadeTest, ShapesInTheWayFadeAndComeBackOnceTheViewIsClearAtAnyFrameRate) {
    for (float frame : {1 / 30.0f, 1 / 144.0f}) {
        SCOPED_TRACE(frame);
        engine->fixedFrameTime = frame;
        survivor->transform.SetPosition({0, 0, 0});
        engine->RunFor(fade->fadeTime * 0.5);
        EXPECT_GT(wall->color.w, fade->fadedAlpha + 0.2f) << "halfway, not at once";
        EXPECT_LT(wall->color.w, 0.9f);
        engine->RunFor(fade->fadeTime * 0.6);
        EXPECT_FLOAT_EQ(wall->color.w, fade->fadedAlpha);
        EXPECT_EQ(behind->color.w, 1);
        EXPECT_EQ(low->color.w, 1);
        EXPECT_EQ(glass->color.w, 0.5f);
        EXPECT_EQ(plank->color.w, 1);

        survivor->transform.SetPosition({20, 0, 0});  // off to the side: nothing in the way
        engine->RunFor(fade->fadeTime * 1.1);
        EXPECT_EQ(wall->color.w, 1);
    }
}

}  // namespace
}  // namespace camp
