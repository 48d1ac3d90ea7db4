// Thrown debris (a spent cartridge): it arcs, bounces on the ground beneath its throw, rolls a little and
// lies still, the same way at any frame rate; with no ground beneath it, it falls on.
#include "presentation/Debris.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/scene/Engine.h"

namespace camp {
namespace {

// Drives Debris in a bare engine that holds a physics module and one ground slab. SetUp rebuilds
// both for each test, and Thrown places an object, picks the layers it may land on and throws it.
// The tests then step frames and read back the position and the lying flag.
constexpr int kGround = 6;

class DebrisTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine = std::make_unique<Engine>(CAMP_FIXTURES_DIR "/levels");
        engine->AddModule(&physics);
        GameObject* ground = engine->scene().CreateObject("Ground");
        ground->SetLayer(kGround);
        // One unit thick and centred at -0.5, the slab has its top at y = 0, so resting debris
        // sits at exactly its radius. It reaches 20 units each way in x and z.
        ground->transform.SetPosition({0, -0.5f, 0});
        ground->AddComponent<BoxCollider>()->size = {40, 1, 40};
        engine->RunFrames(1);
    }
    // The layers argument is a bit mask: the default sets only bit 6, and 0 matches no ground at
    // all.
    Debris* Thrown(vec3 from, vec3 velocity, std::uint32_t layers = 1u << kGround) {
        GameObject* o = engine->scene().CreateObject("Cartridge");
        o->transform.SetPosition(from);
        auto* d = o->AddComponent<Debris>();
        d->groundLayers = layers;
        d->Throw(velocity);
        return d;
    }
    PhysicsModule physics;  // before the engine, so it outlives it
    std::unique_ptr<Engine> engine;
};

TEST_F(DebrisTest, ThrownItBouncesRollsAndLiesStillOnTheGroundTheSameWayAtAnyFrameRate) {
    float firstX = 0;
    for (float frame : {1 / 30.0f, 1 / 60.0f, 1 / 144.0f}) {
        SCOPED_TRACE(frame);
        engine->fixedFrameTime = frame;
        Debris* d = Thrown({0, 1.2f, 0}, {2, 1.5f, 0});
        float highest = 0;
        bool bounced = false, wasDown = false;
        for (int f = 0; f * frame < 3; ++f) {
            engine->RunFrames(1);
            const float y = d->transform().position().y;
            EXPECT_GE(y, d->radius - 1e-4f) << "never below the ground";
            // This reads wasDown from the frame before, so it must run before the next line
            // updates it; otherwise no rise could ever count as a bounce.
            if (wasDown && y > d->radius + 0.01f) bounced = true;
            wasDown = y <= d->radius + 1e-4f;
            highest = std::max(highest, y);
        }
        const vec3 at = d->transform().position();
        EXPECT_GT(highest, 1.2f) << "it arcs up first";
        EXPECT_TRUE(bounced);
        EXPECT_TRUE(d->lying());
        EXPECT_FALSE(d->enabled()) << "lying still, it leaves the frame";
        EXPECT_NEAR(at.y, d->radius, 1e-4f);
        // Gravity alone brings it down after about 0.67 s, near x = 1.34; the rest is bounce and
        // roll.
        EXPECT_GT(at.x, 1) << "flung sideways";
        EXPECT_LT(at.x, 3.5f) << "and stopped within a metre or so of its landing";
        EXPECT_NEAR(at.z, 0, 1e-4f);
        // Zero means no throw has finished yet, so the 30 fps run becomes the reference for the
        // other two.
        if (firstX == 0) firstX = at.x;
        EXPECT_NEAR(at.x, firstX, 0.15f);
        d->gameObject().scene().Destroy(&d->gameObject());
    }
}

TEST_F(DebrisTest, WithNoGroundBeneathItOrNoneItLandsOnItFallsOn) {
    engine->fixedFrameTime = 1 / 60.0f;
    Debris* beyond = Thrown({100, 1, 0}, {0, 0, 0});  // past the ground's edge
    Debris* blind = Thrown({0, 1, 0}, {0, 0, 0}, 0);  // lands on no layer
    engine->RunFor(1);
    for (Debris* d : {beyond, blind}) {
        // A fall from rest covers 9.81 / 2 = 4.905 in one second, ending near y = -3.9; the
        // tolerance absorbs the frame steps.
        EXPECT_NEAR(d->transform().position().y, 1 - 9.81f / 2, 0.05f);
        EXPECT_FALSE(d->lying());
    }
}

}  // namespace
}  // namespace camp
