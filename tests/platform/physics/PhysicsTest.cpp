// Physics: trigger reports to both sides, ray casts against layers and lengths, bodies against static
// walls, colliders that follow code moves, velocity changes in the body's own frame, disabled colliders.
#include "platform/physics/Physics.h"
#include "platform/physics/PhysicsLayers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/scene/Fields.h"

namespace camp {
namespace {

std::vector<std::string> gEvents;

// Writes "object enter/stay/exit other" for every trigger report it hears.
class TriggerLog : public Component {
private:
    void Log(const char* what, Collider& other) {
        gEvents.push_back(gameObject().name + " " + what + " " + other.gameObject().name);
    }
    void OnTriggerEnter(Collider& other) override { Log("enter", other); }
    void OnTriggerStay(Collider& other) override { Log("stay", other); }
    void OnTriggerExit(Collider& other) override { Log("exit", other); }
};

// Drives its body the way the survivor's movement does: a velocity written every physics step.
class Walker : public Component {
public:
    vec3 speed{0, 0, 0};

private:
    void OnPhysicsStep() override {
        auto* body = gameObject().GetComponent<PhysicsBody>();
        body->SetVelocity({speed.x, body->velocity().y, speed.z});
    }
};

class PhysicsTest : public ::testing::Test {
protected:
    PhysicsTest() {
        gEvents.clear();
        engine.time().fixedDeltaTime = 0.02f;
        engine.fixedFrameTime = 0.02f;  // one physics step per frame
        engine.AddModule(&physics);
    }
    void StepPhysics(int steps) { engine.RunFrames(steps); }

    GameObject* Object(const char* name, vec3 position, int layer = 0, Transform* parent = nullptr) {
        GameObject* o = engine.scene().CreateObject(name, parent);
        o->transform.SetLocalPosition(position);
        o->SetLayer(layer);
        return o;
    }
    BoxCollider* Box(const char* name, vec3 position, vec3 size, int layer = 0) {
        auto* box = Object(name, position, layer)->AddComponent<BoxCollider>();
        box->size = size;
        return box;
    }
    PhysicsBody* Body(GameObject* o, bool kinematic = false, bool gravity = true) {
        auto* body = o->AddComponent<PhysicsBody>();
        body->isKinematic = kinematic;
        body->useGravity = gravity;
        return body;
    }
    std::vector<std::string> TakeEvents() { return std::exchange(gEvents, {}); }

    Engine engine{CAMP_FIXTURES_DIR "/levels"};
    PhysicsModule physics;
};

using Events = std::vector<std::string>;

TEST_F(PhysicsTest, TriggerTellsBothObjectsEnterOnceStayEveryStepAndExitOnce) {
    BoxCollider* zone = Box("Zone", {0, 0, 0}, {2, 2, 2});
    zone->isTrigger = true;
    zone->gameObject().AddComponent<TriggerLog>();
    // Scenery inside the zone is never reported: neither side has a body.
    Box("Rock", {0.5f, 0, 0}, {1, 1, 1})->gameObject().AddComponent<TriggerLog>();

    GameObject* mover = Object("Mover", {-4, 0, 0});
    Body(mover, /*kinematic=*/true);
    mover->AddComponent<SphereCollider>();
    mover->AddComponent<TriggerLog>();

    StepPhysics(2);
    EXPECT_EQ(TakeEvents(), Events{});

    mover->transform.SetPosition({0, 0.5f, 0});  // moved by code; the world follows
    StepPhysics(1);
    EXPECT_EQ(TakeEvents(),
              (Events{"Zone enter Mover", "Mover enter Zone", "Zone stay Mover", "Mover stay Zone"}));
    StepPhysics(2);
    EXPECT_EQ(TakeEvents(),
              (Events{"Zone stay Mover", "Mover stay Zone", "Zone stay Mover", "Mover stay Zone"}));

    mover->transform.SetPosition({1.4f, 0, 0});  // only its edge still inside
    StepPhysics(1);
    EXPECT_EQ(TakeEvents(), (Events{"Zone stay Mover", "Mover stay Zone"}));

    mover->transform.SetPosition({4, 0, 0});
    StepPhysics(1);
    EXPECT_EQ(TakeEvents(), (Events{"Zone exit Mover", "Mover exit Zone"}));
    StepPhysics(2);
    EXPECT_EQ(TakeEvents(), Events{});
}

// A trigger carried by a walking body senses where the body is after the step, not a step behind.
TEST_F(PhysicsTest, ATriggerRidingOnAWalkingBodyFollowsItWithinTheStep) {
    Box("Ground", {0, -0.5f, 0}, {40, 1, 40});
    Box("Post", {3, 1, 0}, {0.2f, 2, 0.2f})->gameObject().AddComponent<TriggerLog>();
    GameObject* walker = Object("Walker", {0, 0, 0});
    PhysicsBody* body = Body(walker);
    body->freezeRotationX = body->freezeRotationY = body->freezeRotationZ = true;
    walker->AddComponent<CapsuleCollider>()->center = {0, 1, 0};
    walker->AddComponent<Walker>()->speed = {10, 0, 0};  // 0.2 m a step
    GameObject* reach = Object("Reach", {0, 1, 0}, 0, &walker->transform);
    auto* sense = reach->AddComponent<SphereCollider>();
    sense->isTrigger = true;
    sense->radius = 1;
    reach->AddComponent<TriggerLog>();

    float enteredAt = -1;
    for (int step = 0; step < 40 && enteredAt < 0; ++step) {
        StepPhysics(1);
        for (const std::string& e : TakeEvents())
            if (e == "Reach enter Post") enteredAt = walker->transform.position().x;
    }
    // The sphere meets the post's face at x = 2.9 when the walker stands at 1.9; a step behind would
    // only tell at 2.1 or later.
    EXPECT_GT(enteredAt, 1.6f);
    EXPECT_LT(enteredAt, 2.1f);
}

TEST_F(PhysicsTest, OverlapEndsWithOneExitWhenEitherSideStops) {
    struct Case {
        const char* name;
        std::function<void(GameObject& zone, GameObject& mover)> stop;
        // Only running components hear. Destruction waits for the frame's end, so that frame's step
        // still overlaps; the exit comes as the collider is deleted.
        Events heard;
    };
    const Case cases[] = {
        {"mover's collider disabled",
         [](GameObject&, GameObject& m) { m.GetComponent<Collider>()->SetEnabled(false); },
         {"Zone exit Mover", "Mover exit Zone"}},
        {"mover deactivated", [](GameObject&, GameObject& m) { m.SetActive(false); }, {"Zone exit Mover"}},
        {"mover destroyed",
         [](GameObject&, GameObject& m) { m.scene().Destroy(&m); },
         {"Zone stay Mover", "Zone exit Mover"}},
        {"zone's trigger disabled",
         [](GameObject& z, GameObject&) { z.GetComponent<Collider>()->SetEnabled(false); },
         {"Zone exit Mover", "Mover exit Zone"}},
        {"zone destroyed",
         [](GameObject& z, GameObject&) { z.scene().Destroy(&z); },
         {"Mover stay Zone", "Mover exit Zone"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BoxCollider* zone = Box("Zone", {0, 0, 0}, {2, 2, 2});
        zone->isTrigger = true;
        zone->gameObject().AddComponent<TriggerLog>();
        GameObject* mover = Object("Mover", {0, 0, 0});
        Body(mover, false, /*gravity=*/false);
        mover->AddComponent<CapsuleCollider>();
        mover->AddComponent<TriggerLog>();
        StepPhysics(1);
        TakeEvents();

        Ref<GameObject> zoneObject = &zone->gameObject(), moverObject = mover;
        c.stop(zone->gameObject(), *mover);
        StepPhysics(3);
        EXPECT_EQ(TakeEvents(), c.heard);
        for (Ref<GameObject> o : {zoneObject, moverObject})
            if (o) engine.scene().Destroy(o.Get());
        StepPhysics(1);
        TakeEvents();
    }
}

TEST_F(PhysicsTest, RayHitsTheNearestColliderOnItsMaskWithinItsLength) {
    constexpr std::uint32_t kZombies = 1u << 8;
    Box("Zombie", {0, 0, 5}, {1, 1, 1}, 8);
    Box("Wall", {0, 0, 10}, {1, 1, 1}, 0);
    Box("Zone", {0, 0, 2}, {1, 1, 1}, 8)->isTrigger = true;   // rays pass triggers
    Box("Dead", {0, 0, 3}, {1, 1, 1}, 8)->SetEnabled(false);  // and disabled colliders
    GameObject* arms = Object("Arms", {0, 0, 7});             // a body: its child is a part of it
    PhysicsBody* armsBody = Body(arms, /*kinematic=*/true);
    Object("Hand", {0, 3, 0}, 8, &arms->transform)->AddComponent<SphereCollider>();

    struct Case {
        const char* name;
        vec3 origin, direction;
        float maxDistance;
        std::uint32_t mask;
        const char* hitName;  // null: no hit
        float distance;
    };
    const Case cases[] = {
        {"all layers, unlimited", {0, 0, 0}, {0, 0, 1}, Unlimited, AllLayers, "Zombie", 4.5f},
        {"unnormalised direction", {0, 0, 0}, {0, 0, 10}, Unlimited, AllLayers, "Zombie", 4.5f},
        {"mask skips the zombie", {0, 0, 0}, {0, 0, 1}, Unlimited, 1u << 0, "Wall", 9.5f},
        {"too short", {0, 0, 0}, {0, 0, 1}, 4.4f, kZombies, nullptr, 0},
        {"just long enough", {0, 0, 0}, {0, 0, 1}, 4.6f, kZombies, "Zombie", 4.5f},
        {"layer with nothing on it", {0, 0, 0}, {0, 0, 1}, Unlimited, 1u << 3, nullptr, 0},
        {"starts inside the zombie", {0, 0, 5}, {0, 0, 1}, Unlimited, AllLayers, "Wall", 4.5f},
        {"pointing away", {0, 0, 0}, {0, 0, -1}, Unlimited, AllLayers, nullptr, 0},
        {"zero direction", {0, 0, 0}, {0, 0, 0}, Unlimited, AllLayers, nullptr, 0},
        {"a body's child collider", {0, 10, 7}, {0, -1, 0}, Unlimited, kZombies, "Hand", 6.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RaycastHit hit;
        bool any = Physics::Raycast(c.origin, c.direction, hit, c.maxDistance, c.mask);
        ASSERT_EQ(any, c.hitName != nullptr);
        if (!any) continue;
        EXPECT_EQ(hit.gameObject->name, c.hitName);
        EXPECT_NEAR(hit.distance, c.distance, 1e-3f);
        vec3 dir = glm::normalize(c.direction);
        vec3 expected = c.origin + dir * c.distance;
        EXPECT_NEAR(glm::distance(hit.point, expected), 0, 1e-3f);
        EXPECT_NEAR(glm::dot(hit.normal, -dir), 1, 1e-3f);
        EXPECT_EQ(hit.body, std::string(c.hitName) == "Hand" ? armsBody : nullptr);
    }

    auto all = Physics::RaycastAll({0, 0, 0}, {0, 0, 1});
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].gameObject->name, "Zombie");
    EXPECT_EQ(all[1].gameObject->name, "Wall");
}

// The nearest-hit ray stops looking once nothing nearer can come; its answer must be exactly the first of
// the all-hits answer: the same collider, point, normal and distance, ties going to the older collider.
TEST_F(PhysicsTest, TheNearestHitIsExactlyTheFirstOfAllHits) {
    // A row of upright capsules along z (a queue of zombies), one of them twice at the same spot, a wall of
    // boxes behind them meeting at x = 0 with one box twice, and a body with two parts side by side and a
    // third on the second.
    for (int i = 0; i < 8; ++i) {
        auto* c = Object(("Capsule" + std::to_string(i)).c_str(), {0.3f * (i % 3), 0, 3.0f + 1.5f * i}, 8)
                      ->AddComponent<CapsuleCollider>();
        c->radius = 0.4f;
    }
    Object("Twin", {0.3f, 0, 4.5f}, 8)->AddComponent<CapsuleCollider>()->radius = 0.4f;  // on Capsule1
    Box("WallLeft", {-1, 0, 20}, {2, 3, 1});
    Box("WallRight", {1, 0, 20}, {2, 3, 1});
    Box("WallAgain", {1, 0, 20}, {2, 3, 1});
    GameObject* cart = Object("Cart", {0, 0, -6});
    Body(cart, /*kinematic=*/true);
    Object("PartA", {-0.5f, 0, 0}, 8, &cart->transform)->AddComponent<BoxCollider>();
    Object("PartB", {0.5f, 0, 0}, 8, &cart->transform)->AddComponent<BoxCollider>();
    Object("PartC", {0.5f, 0, 0}, 8, &cart->transform)->AddComponent<BoxCollider>();

    struct Case {
        const char* name;
        vec3 origin, direction;
        float maxDistance;
        std::uint32_t mask;
    };
    const Case cases[] = {
        {"down the queue", {0, 0, 0}, {0, 0, 1}, Unlimited, AllLayers},
        {"down the queue, offset", {0.3f, 0.2f, 0}, {0, 0, 1}, Unlimited, AllLayers},
        {"onto the twins", {0.3f, 0, -10}, {0, 0, 1}, 40, 1u << 8},  // the cart's parts first, then the twins
        {"onto the twins from the side", {5, 0, 4.5f}, {-1, 0, 0}, Unlimited, AllLayers},
        {"slanting through", {-2, 1, 0}, {0.15f, -0.05f, 1}, Unlimited, AllLayers},
        {"grazing a capsule", {0.4f, 0, 0}, {0, 0, 1}, Unlimited, AllLayers},
        {"the walls' seam", {0, 0, 10}, {0, 0, 1}, Unlimited, 1u << 0},
        {"the cart's seam", {0, 0, -20}, {0, 0, 1}, 30, AllLayers},
        {"onto the doubled wall", {1, 0.5f, 10}, {0, 0, 1}, Unlimited, 1u << 0},
        {"onto the doubled part", {0.5f, 0, -20}, {0, 0, 1}, 30, AllLayers},
        {"from inside a capsule", {0, 0, 3}, {0, 0, 1}, Unlimited, AllLayers},
        {"back along the queue", {0.3f, 0, 30}, {0, 0, -1}, Unlimited, AllLayers},
        {"too short for all but the first", {0, 0, 0}, {0, 0, 1}, 2.7f, AllLayers},
        {"too short for any", {0, 0, 0}, {0, 0, 1}, 2.5f, AllLayers},
        {"past everything", {10, 0, 0}, {0, 0, 1}, Unlimited, AllLayers},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RaycastHit nearest;
        const bool any = Physics::Raycast(c.origin, c.direction, nearest, c.maxDistance, c.mask);
        const std::vector<RaycastHit> all = Physics::RaycastAll(c.origin, c.direction, c.maxDistance, c.mask);
        ASSERT_EQ(any, !all.empty());
        if (!any) continue;
        EXPECT_EQ(nearest.collider, all.front().collider) << nearest.gameObject->name << " against "
                                                          << all.front().gameObject->name;
        EXPECT_EQ(nearest.body, all.front().body);
        EXPECT_EQ(nearest.point, all.front().point);
        EXPECT_EQ(nearest.normal, all.front().normal);
        EXPECT_EQ(nearest.distance, all.front().distance);
    }
    // The ties are real: the twins, the doubled box and the doubled part are met at one distance, and the
    // older one answers.
    auto first = [](vec3 o, vec3 d, float length, std::uint32_t mask) {
        auto hits = Physics::RaycastAll(o, d, length, mask);
        EXPECT_GE(hits.size(), 2u);
        if (hits.size() < 2) return std::string();
        const bool tie = hits[0].distance == hits[1].distance;
        return hits[0].gameObject->name + (tie ? "=" + hits[1].gameObject->name : "");
    };
    EXPECT_EQ(first({5, 0, 4.5f}, {-1, 0, 0}, Unlimited, AllLayers), "Capsule1=Twin");
    EXPECT_EQ(first({1, 0.5f, 10}, {0, 0, 1}, Unlimited, 1u << 0), "WallRight=WallAgain");
    EXPECT_EQ(first({0.5f, 0, -20}, {0, 0, 1}, 30, AllLayers), "PartB=PartC");
}

TEST_F(PhysicsTest, RaysSeeCollidersWhereCodeMovedThemAndAsTheyAreSwitched) {
    BoxCollider* zombie = Box("Zombie", {0, 0, 5}, {1, 1, 1}, 8);
    GameObject* child = Object("Child", {0, 0, 0}, 8, &zombie->transform());
    child->AddComponent<SphereCollider>()->center = {0, 0, 2};
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit));
    EXPECT_NEAR(hit.distance, 4.5f, 1e-3f);

    zombie->transform().SetPosition({3, 0, 0});  // no step in between: the parent and its child moved
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {1, 0, 0}, hit));
    EXPECT_EQ(hit.collider, zombie);
    EXPECT_NEAR(hit.distance, 2.5f, 1e-3f);
    ASSERT_TRUE(Physics::Raycast({3, 0, -3}, {0, 0, 1}, hit));
    EXPECT_EQ(hit.collider, zombie);
    ASSERT_TRUE(Physics::Raycast({3, 3, 2}, {0, -1, 0}, hit));
    EXPECT_EQ(hit.gameObject, child);
    EXPECT_NEAR(hit.distance, 2.5f, 1e-3f);

    // A dying zombie: collider off, layer 0; back alive: collider on, layer 8.
    zombie->SetEnabled(false);
    zombie->gameObject().SetLayer(0);
    EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {1, 0, 0}, Unlimited, 1u << 8));
    EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {1, 0, 0}));
    zombie->SetEnabled(true);
    EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {1, 0, 0}, Unlimited, 1u << 8));
    zombie->gameObject().SetLayer(8);
    EXPECT_TRUE(Physics::Raycast({0, 0, 0}, {1, 0, 0}, Unlimited, 1u << 8));

    zombie->transform().SetLocalScale({4, 1, 1});  // sizes follow the scale
    ASSERT_TRUE(Physics::Raycast({-3, 0, 0}, {1, 0, 0}, hit));
    EXPECT_NEAR(hit.distance, 4.0f, 1e-3f);
}

TEST_F(PhysicsTest, WalkingBodyStopsAtAStaticOrKinematicWallUnlessTheWallIsDisabled) {
    struct Case {
        const char* name;
        bool wallOn, kinematic;  // a kinematic wall is a door's plank: a body that only code moves
    };
    for (Case c : {Case{"static wall", true, false}, Case{"kinematic wall", true, true},
                   Case{"wall off", false, false}}) {
        SCOPED_TRACE(c.name);
        const bool wallOn = c.wallOn;
        GameObject* level = Object("Level", {0, 0, 0});
        GameObject* ground = Object("Ground", {0, -0.5f, 0}, 0, &level->transform);
        ground->AddComponent<BoxCollider>()->size = {40, 1, 40};
        GameObject* wall = Object("Wall", {3, 1, 0}, 0, &level->transform);
        if (c.kinematic) Body(wall, /*kinematic=*/true);
        wall->AddComponent<BoxCollider>()->size = {1, 4, 10};
        wall->GetComponent<BoxCollider>()->SetEnabled(wallOn);

        GameObject* survivor = Object("Survivor", {0, 0, 0}, 0, nullptr);
        PhysicsBody* body = Body(survivor);
        body->freezeRotationX = body->freezeRotationY = body->freezeRotationZ = true;
        survivor->AddComponent<CapsuleCollider>()->center = {0, 1, 0};
        survivor->AddComponent<Walker>()->speed = {4, 0, 0};

        engine.RunFor(1.5);
        vec3 p = survivor->transform.position();
        if (wallOn) {
            EXPECT_NEAR(p.x, 2.0f, 0.05f);  // the capsule's side against the wall's face at x = 2.5
        } else {
            EXPECT_NEAR(p.x, 6.0f, 0.1f);
        }
        EXPECT_NEAR(p.y, 0, 0.05f);  // standing on the ground
        EXPECT_TRUE(math::NearlyEqual(survivor->transform.rotation(), quat(1, 0, 0, 0)));
        EXPECT_NEAR(body->velocity().y, 0, 0.05f);

        survivor->transform.SetPosition({-5, 0, 0});  // placed by code: the body goes along, still walking
        StepPhysics(1);
        EXPECT_NEAR(survivor->transform.position().x, -5 + 4 * 0.02f, 0.01f);
        engine.scene().Destroy(level);
        engine.scene().Destroy(survivor);
        StepPhysics(1);
    }
}

// Scenery moved by code is paired only with what physics pushes, and is never filed among the moving:
// a crowd that walks into a body standing still, whose box has not moved for many steps, still shoves it.
TEST_F(PhysicsTest, ACrowdMovedByCodeShovesABodyStandingStill) {
    Object("Ground", {0, -0.5f, 0})->AddComponent<BoxCollider>()->size = {40, 1, 40};
    GameObject* survivor = Object("Survivor", {0, 0, 0});
    PhysicsBody* body = Body(survivor);
    body->freezeRotationX = body->freezeRotationY = body->freezeRotationZ = true;
    survivor->AddComponent<CapsuleCollider>()->center = {0, 1, 0};
    std::vector<BoxCollider*> crowd;
    for (int i = 0; i < 6; ++i) crowd.push_back(Box("Zombie", {-3.0f + 0.2f * i, 1, 0}, {1, 2, 1}, 8));
    StepPhysics(10);
    EXPECT_NEAR(survivor->transform.position().x, 0, 0.01f);
    for (int step = 0; step < 60; ++step) {  // the crowd walks on through the survivor's place
        for (BoxCollider* z : crowd)
            z->transform().SetPosition(z->transform().position() + vec3(0.05f, 0, 0));
        StepPhysics(1);
    }
    EXPECT_GT(survivor->transform.position().x, 0.5f);  // shoved ahead of the front zombie
}

// Scenery that code moves far from every body rests in the physics world where it was; whatever then
// comes near it (a ray, a body walked or put there, a trigger riding on a body) meets it where it is now.
TEST_F(PhysicsTest, MovedSceneryFarFromEveryBodyIsMetWhereItIsNow) {
    Object("Ground", {0, -0.5f, 0})->AddComponent<BoxCollider>()->size = {200, 1, 200};
    GameObject* survivor = Object("Survivor", {0, 0, 0});
    PhysicsBody* body = Body(survivor);
    body->freezeRotationX = body->freezeRotationY = body->freezeRotationZ = true;
    survivor->AddComponent<CapsuleCollider>()->center = {0, 1, 0};
    auto* walker = survivor->AddComponent<Walker>();
    GameObject* sensor = Object("Sensor", {1.5f, 1, 0}, 0, &survivor->transform);
    sensor->AddComponent<BoxCollider>()->isTrigger = true;
    sensor->AddComponent<TriggerLog>();
    BoxCollider* wall = Box("Wall", {40, 1, 0}, {1, 2, 6}, 8);
    StepPhysics(5);
    // The wall creeps 1.5 m toward the survivor, a step at a time, and then jumps 4 m nearer.
    for (int i = 0; i < 30; ++i) {
        wall->transform().SetPosition(wall->transform().position() - vec3(0.05f, 0, 0));
        StepPhysics(1);
    }
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({30, 1, 0}, {1, 0, 0}, hit, 20, 1u << 8));
    EXPECT_NEAR(hit.distance, 8.0f, 1e-3f);
    EXPECT_FALSE(Physics::Raycast({39.6f, 1, -10}, {0, 0, 1}, 20, 1u << 8));  // where it was
    wall->transform().SetPosition({34.5f, 1, 0});
    ASSERT_TRUE(Physics::Raycast({30, 1, 0}, {1, 0, 0}, hit, 20, 1u << 8));
    EXPECT_NEAR(hit.distance, 4.0f, 1e-3f);
    wall->transform().SetPosition({38.5f, 1, 0});
    StepPhysics(5);
    for (int i = 0; i < 30; ++i) {  // and creeps back 1.5 m
        wall->transform().SetPosition(wall->transform().position() + vec3(0.05f, 0, 0));
        StepPhysics(1);
    }
    EXPECT_TRUE(TakeEvents().empty());

    // Put down near it and walked into it, the survivor and its sensor meet it where it stands.
    survivor->transform.SetPosition({33, 0, 0});
    walker->speed = {3, 0, 0};
    StepPhysics(100);
    EXPECT_LT(survivor->transform.position().x, 39.1f);
    EXPECT_GT(survivor->transform.position().x, 38.4f);
    Events events = TakeEvents();
    EXPECT_NE(std::find(events.begin(), events.end(), "Sensor enter Wall"), events.end());

    // Carried off and put under a body, it becomes part of that body.
    walker->speed = {0, 0, 0};
    wall->transform().SetPosition({-40, 1, 0});
    StepPhysics(5);
    GameObject* cart = Object("Cart", {-40, 3, 10});
    Body(cart, false, false);
    cart->AddComponent<SphereCollider>();
    StepPhysics(1);
    wall->transform().SetParent(&cart->transform);
    StepPhysics(1);
    EXPECT_EQ(wall->attachedBody(), cart->GetComponent<PhysicsBody>());
}

// Many colliders switched off and on in a shuffled order, then every one moved: each is seen where it
// went, none where it was (the world finds a moved collider by its transform, among thousands).
TEST_F(PhysicsTest, EveryOneOfManyCollidersSwitchedOffAndOnIsSeenWhereItWasMoved) {
    std::vector<BoxCollider*> boxes;
    for (int i = 0; i < 400; ++i) boxes.push_back(Box("Crate", {4.0f * (i % 20), 0, 4.0f * (i / 20)}, {1, 1, 1}, 8));
    StepPhysics(1);
    std::uint32_t draw = 12345;
    auto next = [&draw] { return (draw = draw * 1664525u + 1013904223u) >> 8; };
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 300; ++i) {
            BoxCollider* b = boxes[next() % boxes.size()];
            b->SetEnabled(!b->enabled());
        }
        StepPhysics(1);
    }
    for (BoxCollider* b : boxes) {
        b->SetEnabled(true);
        b->transform().SetPosition(b->transform().position() + vec3(0, 10, 0));
    }
    StepPhysics(1);
    int seen = 0, stale = 0;
    for (BoxCollider* b : boxes) {
        vec3 at = b->transform().position();
        RaycastHit hit;
        if (Physics::Raycast(at + vec3(0, 0, -1.5f), {0, 0, 1}, hit, 2, 1u << 8) && hit.collider == b) ++seen;
        if (Physics::Raycast(at + vec3(0, -10, -1.5f), {0, 0, 1}, 2, 1u << 8)) ++stale;
    }
    EXPECT_EQ(seen, 400);
    EXPECT_EQ(stale, 0);
}

// Crates and bodies switched off and on, and some destroyed, in a shuffled order while balls fall among
// them: every ball left still falls, lands on the ground and is seen there, every post still stands where
// it was put, and every crate left is seen where it is.
TEST_F(PhysicsTest, BodiesFallAndLandWhileSceneryAndOtherBodiesAroundThemComeAndGo) {
    Box("Ground", {0, -0.5f, 0}, {200, 1, 200});
    std::vector<BoxCollider*> crates;
    for (int i = 0; i < 200; ++i)
        crates.push_back(Box("Crate", {4.0f * (i % 20) - 40, 0.5f, 4.0f * (i / 20) + 10}, {1, 1, 1}, 8));
    std::vector<PhysicsBody*> bodies;  // balls that fall, and posts that code alone moves
    for (int i = 0; i < 16; ++i) {
        bool post = i % 4 == 3;
        GameObject* o = Object(post ? "Post" : "Ball", {3.0f * i - 24, post ? 1.0f : 6.0f, -10});
        bodies.push_back(Body(o, post));
        o->AddComponent<SphereCollider>()->radius = 0.5f;
    }
    std::uint32_t draw = 777;
    auto next = [&draw] { return (draw = draw * 1664525u + 1013904223u) >> 8; };
    for (int round = 0; round < 8; ++round) {
        for (int i = 0; i < 60; ++i) {
            BoxCollider* c = crates[next() % crates.size()];
            c->SetEnabled(!c->enabled());
        }
        for (int i = 0; i < 4; ++i) {  // a body switched off leaves its collider behind as scenery
            PhysicsBody* b = bodies[next() % bodies.size()];
            b->SetEnabled(!b->enabled());
        }
        if (round % 3 == 1) {
            size_t c = next() % crates.size(), b = next() % bodies.size();
            engine.scene().Destroy(&crates[c]->gameObject());
            engine.scene().Destroy(&bodies[b]->gameObject());
            crates.erase(crates.begin() + static_cast<std::ptrdiff_t>(c));
            bodies.erase(bodies.begin() + static_cast<std::ptrdiff_t>(b));
        }
        StepPhysics(1);
    }
    for (BoxCollider* c : crates) c->SetEnabled(true);
    for (PhysicsBody* b : bodies) b->SetEnabled(true);
    StepPhysics(150);
    for (PhysicsBody* b : bodies) {
        SCOPED_TRACE(b->gameObject().name);
        vec3 at = b->transform().position();
        EXPECT_NEAR(at.y, b->isKinematic ? 1.0f : 0.5f, 0.05f);
        RaycastHit hit;
        ASSERT_TRUE(Physics::Raycast(at + vec3(0, 5, 0), {0, -1, 0}, hit, 10));
        EXPECT_EQ(hit.body, b);
    }
    int seen = 0;
    for (BoxCollider* c : crates) {
        RaycastHit hit;
        vec3 at = c->transform().position();
        if (Physics::Raycast(at + vec3(0, 0, -1.5f), {0, 0, 1}, hit, 2, 1u << 8) && hit.collider == c) ++seen;
    }
    EXPECT_EQ(seen, static_cast<int>(crates.size()));
}

TEST_F(PhysicsTest, GravityPullsOnlyDynamicBodiesThatUseIt) {
    struct Case {
        const char* name;
        bool kinematic, gravity;
        float fallenAfterOneSecond;
    };
    // One explicit Euler step after another: v = g t, and y sums v over the steps.
    const float g = 9.81f, fallen = g * 0.02f * 0.02f * (50 * 51 / 2);
    const Case cases[] = {
        {"dynamic", false, true, fallen},
        {"no gravity", false, false, 0},
        {"kinematic", true, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject* o = Object("Ball", {0, 100, 0});
        PhysicsBody* body = Body(o, c.kinematic, c.gravity);
        o->AddComponent<SphereCollider>();
        StepPhysics(50);
        EXPECT_NEAR(100 - o->transform.position().y, c.fallenAfterOneSecond, 1e-2f);
        EXPECT_NEAR(body->velocity().y, c.fallenAfterOneSecond > 0 ? -g : 0, 1e-3f);
        engine.scene().Destroy(o);
        StepPhysics(1);
    }
}

// A body that may sleep stops costing anything once it lies still: it no longer notices its floor going.
// A velocity, a force or a move by code wakes it; a body that may not sleep always falls.
TEST_F(PhysicsTest, ABodyThatMaySleepRestsUntilGivenAVelocityAForceOrAMove) {
    struct Case {
        const char* name;
        bool canSleep;
        std::function<void(PhysicsBody&)> wake;  // null: the floor is taken away instead
        bool movesAfter;
    };
    const Case cases[] = {
        {"awake body, floor taken away", false, nullptr, true},
        {"sleeping body, floor taken away", true, nullptr, false},
        {"sleeping body given a velocity", true, [](PhysicsBody& b) { b.SetVelocity({1, 0, 0}); }, true},
        {"sleeping body given a force", true,
         [](PhysicsBody& b) { b.AddForce({0, 5, 0}, ForceMode::VelocityChange); }, true},
        {"sleeping body moved by code", true, [](PhysicsBody& b) { b.MovePosition({0, 3, 0}); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BoxCollider* floor = Box("Floor", {0, -0.5f, 0}, {10, 1, 10});
        GameObject* shell = Object("Shell", {0, 0.5f, 0});
        PhysicsBody* body = Body(shell);
        body->canSleep = c.canSleep;
        shell->AddComponent<SphereCollider>()->radius = 0.05f;
        StepPhysics(100);  // two seconds: landed and still
        EXPECT_NEAR(shell->transform.position().y, 0.05f, 0.02f);
        vec3 rest = shell->transform.position();
        if (c.wake) {
            c.wake(*body);
            StepPhysics(1);  // the wake-up step itself: a move by code lands on it
            rest = shell->transform.position();
        }
        floor->SetEnabled(false);
        StepPhysics(10);
        EXPECT_EQ(glm::distance(shell->transform.position(), rest) > 0.01f, c.movesAfter);
        engine.scene().Destroy(&floor->gameObject());
        engine.scene().Destroy(shell);
        StepPhysics(1);
    }
}

TEST_F(PhysicsTest, RollingFrictionStopsABallThatWouldRollOn) {
    for (float rolling : {0.0f, 0.1f}) {
        SCOPED_TRACE(rolling);
        BoxCollider* floor = Box("Floor", {0, -0.5f, 0}, {200, 1, 200});
        GameObject* ball = Object("Ball", {0, 0.05f, 0});
        PhysicsBody* body = Body(ball);
        body->rollingFriction = rolling;
        ball->AddComponent<SphereCollider>()->radius = 0.05f;
        body->SetVelocity({2, 0, 0});
        StepPhysics(150);  // three seconds
        float speed = glm::length(body->velocity());
        if (rolling > 0) {
            EXPECT_LT(speed, 0.05f);
            EXPECT_LT(ball->transform.position().x, 3.0f);
        } else {
            EXPECT_GT(speed, 0.5f);  // rolls on, as Bullet does without it
        }
        engine.scene().Destroy(&floor->gameObject());
        engine.scene().Destroy(ball);
        StepPhysics(1);
    }
}

TEST_F(PhysicsTest, VelocityChangeInTheBodysOwnFrameIgnoresMass) {
    for (float mass : {0.2f, 1.0f, 50.0f}) {
        SCOPED_TRACE(mass);
        GameObject* shell = Object("Shell", {0, 0, 0});
        shell->transform.SetEulerAngles({0, 90, 0});  // its forward is world +x, its right world -z
        PhysicsBody* body = Body(shell, false, /*gravity=*/false);
        body->mass = mass;
        shell->AddComponent<BoxCollider>()->size = {0.1f, 0.1f, 0.3f};
        StepPhysics(1);

        body->AddRelativeForce({1, 0, 2}, ForceMode::VelocityChange);
        EXPECT_NEAR(glm::distance(body->velocity(), vec3(2, 0, -1)), 0, 1e-5f);
        StepPhysics(10);
        EXPECT_NEAR(glm::distance(shell->transform.position(), vec3(0.4f, 0, -0.2f)), 0, 1e-4f);
        engine.scene().Destroy(shell);
        StepPhysics(1);
    }
}

// The level's matrix: a body on a layer listed with the wall's walks through it; the wall still stops a
// body on another layer; once the matrix leaves with its scene, every layer collides again.
TEST_F(PhysicsTest, LevelLayerMatrixLetsListedLayersPassThroughUntilItLeaves) {
    struct NoRefs : JsonReadContext {
        GameObject* ResolveObject(const std::string& id) override { throw FieldError("unknown " + id); }
        GameObject* ResolveTemplate(const std::string& n) override { throw FieldError("unknown " + n); }
        Json LoadDataFile(const std::string& n) override { throw FieldError("unknown " + n); }
    } ctx;
    RegisterPhysicsComponents();
    const ComponentType* type = ComponentType::Find("PhysicsLayers");
    ASSERT_NE(type, nullptr);
    GameObject* settings = Object("Physics Layers", {0, 0, 0});
    settings->SetActive(false);
    auto* layers = static_cast<PhysicsLayers*>(settings->AddComponent(*type));
    type->readFields(*layers, Json::parse(R"({"ignoredCollisions": [[8, 8], [3, 9]]})"), ctx);
    EXPECT_EQ(layers->ignoredCollisions, (std::vector<LayerPair>{{8, 8}, {3, 9}}));
    for (const char* bad : {R"([[8]])", R"([[8, 32]])", R"([[-1, 0]])", R"([[8.5, 8]])", R"(["8, 8"])"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(
            type->readFields(*layers, Json::parse(std::string(R"({"ignoredCollisions": )") + bad + "}"), ctx),
            FieldError);
    }
    settings->SetActive(true);
    EXPECT_TRUE(Physics::GetIgnoreLayerCollision(9, 3));
    EXPECT_FALSE(Physics::GetIgnoreLayerCollision(8, 0));

    Box("Ground", {0, -0.5f, 0}, {40, 1, 40});
    Box("Wall", {3, 1, 0}, {1, 4, 10}, 8);
    auto walker = [&](const char* name, int layer, float lane) {
        GameObject* o = Object(name, {0, 0, lane}, layer);
        PhysicsBody* body = Body(o);
        body->freezeRotationX = body->freezeRotationY = body->freezeRotationZ = true;
        o->AddComponent<CapsuleCollider>()->center = {0, 1, 0};
        o->AddComponent<Walker>()->speed = {4, 0, 0};
        return o;
    };
    GameObject* zombie = walker("Zombie", 8, -2);
    GameObject* survivor = walker("Survivor", 1, 2);
    engine.RunFor(1.5);
    EXPECT_NEAR(zombie->transform.position().x, 6.0f, 0.1f);
    EXPECT_NEAR(survivor->transform.position().x, 2.0f, 0.05f);

    engine.scene().Destroy(settings);
    StepPhysics(1);
    EXPECT_FALSE(Physics::GetIgnoreLayerCollision(8, 8));
    EXPECT_FALSE(Physics::GetIgnoreLayerCollision(3, 9));
}

TEST_F(PhysicsTest, LevelFilesNameEveryPhysicsComponentAndItsFields) {
    struct NoRefs : JsonReadContext {
        GameObject* ResolveObject(const std::string& id) override { throw FieldError("unknown " + id); }
        GameObject* ResolveTemplate(const std::string& n) override { throw FieldError("unknown " + n); }
        Json LoadDataFile(const std::string& n) override { throw FieldError("unknown " + n); }
    } ctx;
    RegisterPhysicsComponents();
    const ComponentType* type = ComponentType::Find("CapsuleCollider");
    ASSERT_NE(type, nullptr);
    GameObject* o = Object("Survivor", {0, 0, 0});
    auto* capsule = static_cast<CapsuleCollider*>(o->AddComponent(*type));
    type->readFields(*capsule, Json::parse(R"({"center": [0, 1, 0], "isTrigger": true, "radius": 0.3,
                                              "height": 1.8, "direction": 2})"),
                     ctx);
    EXPECT_EQ(capsule->center, vec3(0, 1, 0));
    EXPECT_TRUE(capsule->isTrigger);
    EXPECT_FLOAT_EQ(capsule->radius, 0.3f);
    EXPECT_FLOAT_EQ(capsule->height, 1.8f);
    EXPECT_EQ(capsule->direction, 2);
    EXPECT_THROW(type->readFields(*capsule, Json::parse(R"({"radious": 1})"), ctx), FieldError);
    for (const char* name : {"PhysicsBody", "BoxCollider", "SphereCollider"})
        EXPECT_NE(ComponentType::Find(name), nullptr) << name;
}

}  // namespace
}  // namespace camp
