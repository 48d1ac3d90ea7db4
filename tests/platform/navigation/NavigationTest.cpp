#include "platform/navigation/Navigation.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/scene/Engine.h"

namespace camp {
namespace {

// A 20 x 20 floor whose top is at y = 0, with walls added per test.
class NavigationTest : public ::testing::Test {
protected:
    Engine engine{CAMP_FIXTURES_DIR};
    NavigationModule nav{engine};

    NavigationTest() {
        auto* floor = engine.scene().CreateObject("Floor")->AddComponent<NavMeshSurface>();
        floor->center = {0, -0.5f, 0};
        floor->size = {20, 1, 20};
    }

    NavMeshObstacle* Wall(vec3 position, vec3 size, float yaw = 0) {
        GameObject* o = engine.scene().CreateObject("Wall");
        o->transform.SetPosition(position);
        o->transform.SetEulerAngles({0, yaw, 0});
        auto* w = o->AddComponent<NavMeshObstacle>();
        w->center = {0, size.y / 2, 0};
        w->size = size;
        return w;
    }

    NavMeshAgent* Agent(vec3 position) {
        GameObject* o = engine.scene().CreateObject("Walker");
        o->transform.SetPosition(position);
        return o->AddComponent<NavMeshAgent>();
    }

    // Runs frame by frame, calling `each` after every frame.
    template <class F>
    void Run(double seconds, F each) {
        int frames = static_cast<int>(seconds / engine.fixedFrameTime + 0.5);
        for (int i = 0; i < frames; ++i) {
            engine.RunFrames(1);
            each();
        }
    }
};

TEST_F(NavigationTest, AgentWalksAroundAWallToItsDestinationAndFacesItsWay) {
    // A wall across the middle, open past |x| = 6; the straight line from start to goal crosses it.
    Wall({0, 0, 0}, {12, 2, 1});
    NavMeshAgent* agent = Agent({0, 0, -5});
    agent->speed = 4;
    agent->SetDestination({0, 0, 5});
    Transform& t = agent->transform();

    float topSpeed = 0;
    bool crossed = false;
    Run(8, [&] {
        vec3 p = t.position();
        if (std::abs(p.x) < 6 && std::abs(p.z) < 0.5f) crossed = true;
        topSpeed = std::max(topSpeed, glm::length(agent->velocity()));
        EXPECT_NEAR(p.y, 0, 1e-4f);
    });
    EXPECT_FALSE(crossed) << "walked through the wall";
    EXPECT_NEAR(glm::distance(t.position(), vec3(0, 0, 5)), 0, 0.05f);
    EXPECT_LE(topSpeed, 4 * 1.01f);
    EXPECT_GT(topSpeed, 4 * 0.9f);
    EXPECT_TRUE(agent->hasPath());
    EXPECT_NEAR(agent->remainingDistance(), 0, 0.05f);
    EXPECT_EQ(agent->velocity(), vec3(0));
    // Its last stretch runs from the wall's end back in toward the goal, so it faces roughly +z and
    // toward the middle.
    EXPECT_GT(t.forward().z, 0.3f);
}

TEST_F(NavigationTest, AgentStopsAtItsStoppingDistance) {
    NavMeshAgent* agent = Agent({0, 0, -5});
    agent->stoppingDistance = 2;
    agent->SetDestination({0, 0, 5});
    engine.RunFor(6);
    EXPECT_NEAR(glm::distance(agent->transform().position(), vec3(0, 0, 5)), 2, 0.1f);
    EXPECT_NEAR(agent->remainingDistance(), 2, 0.1f);
}

TEST_F(NavigationTest, DisabledOrStillAgentStaysPut) {
    struct Case {
        const char* name;
        bool enabled;
        float speed;
        bool stopped;
    };
    const Case cases[] = {
        {"disabled", false, 3.5f, false}, {"speed 0", true, 0, false}, {"stopped", true, 3.5f, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        vec3 start(3, 0.2f, -5);  // a little above the ground: even the height is left alone
        NavMeshAgent* agent = Agent(start);
        agent->SetDestination({3, 0, 5});
        agent->speed = c.speed;
        agent->SetStopped(c.stopped);
        agent->SetEnabled(c.enabled);
        // Another agent walks right through its spot; it must not be pushed aside.
        NavMeshAgent* other = Agent({3, 0, -8});
        other->SetDestination({3, 0, 0});
        engine.RunFor(3);
        EXPECT_EQ(agent->transform().position(), start);
        EXPECT_EQ(agent->velocity(), vec3(0));
        if (c.enabled) {
            EXPECT_TRUE(agent->hasPath());  // still knows where it would go
        }
        engine.scene().Destroy(&agent->gameObject());
        engine.scene().Destroy(&other->gameObject());
        engine.RunFrames(1);
    }
}

TEST_F(NavigationTest, ReleasedAgentWalksOn) {
    NavMeshAgent* agent = Agent({0, 0, -5});
    agent->speed = 0;
    agent->SetDestination({0, 0, 5});
    engine.RunFor(1);
    agent->speed = 3.5f;
    engine.RunFor(4);
    EXPECT_NEAR(glm::distance(agent->transform().position(), vec3(0, 0, 5)), 0, 0.05f);
}

std::vector<vec3> CrowdRun() {
    Engine engine(CAMP_FIXTURES_DIR);
    NavigationModule nav(engine);
    auto* floor = engine.scene().CreateObject("Floor")->AddComponent<NavMeshSurface>();
    floor->size = {20, 1, 20};
    auto* wall = engine.scene().CreateObject("Wall")->AddComponent<NavMeshObstacle>();
    wall->size = {8, 2, 1};
    std::vector<NavMeshAgent*> agents;
    for (int i = 0; i < 6; ++i) {
        GameObject* o = engine.scene().CreateObject("Walker");
        o->transform.SetPosition({-5.0f + 2 * i, 0.5f, i % 2 ? -6.0f : 6.0f});
        auto* a = o->AddComponent<NavMeshAgent>();
        a->SetDestination(
            {5.0f - 2 * i, 0.5f, i % 2 ? 6.0f : -6.0f});  // through each other and round the wall
        agents.push_back(a);
    }
    std::vector<vec3> trace;
    for (int f = 0; f < 240; ++f) {
        engine.RunFrames(1);
        for (auto* a : agents) trace.push_back(a->transform().position());
    }
    return trace;
}

TEST(NavigationDeterminism, SameInputsGiveTheSamePositions) {
    std::vector<vec3> first = CrowdRun(), second = CrowdRun();
    ASSERT_EQ(first.size(), second.size());
    for (size_t i = 0; i < first.size(); ++i) ASSERT_EQ(first[i], second[i]) << "at sample " << i;
    EXPECT_NE(first.front(), first.back());  // they did move
}

TEST_F(NavigationTest, OpeningAFenceLetsTheAgentThrough) {
    enum class Open { DisableObstacle, DeactivateObject };
    for (Open how : {Open::DisableObstacle, Open::DeactivateObject}) {
        SCOPED_TRACE(how == Open::DisableObstacle ? "obstacle disabled" : "object deactivated");
        // Wall to wall: the far side cannot be reached while the fence stands.
        NavMeshObstacle* fence = Wall({0, 0, 0}, {20, 1, 1});
        NavMeshAgent* agent = Agent({0, 0, -5});
        agent->SetDestination({0, 0, 5});
        engine.RunFor(3);
        EXPECT_LT(agent->transform().position().z, -0.5f);
        EXPECT_EQ(Navigation::CalculatePath({0, 0, -5}, {0, 0, 5}).status, NavPathStatus::Partial);

        if (how == Open::DisableObstacle) {
            fence->SetEnabled(false);
        } else {
            fence->gameObject().SetActive(false);
        }
        engine.RunFor(5);
        EXPECT_NEAR(glm::distance(agent->transform().position(), vec3(0, 0, 5)), 0, 0.05f);
        EXPECT_EQ(Navigation::CalculatePath({0, 0, -5}, {0, 0, 5}).status, NavPathStatus::Complete);
        engine.scene().Destroy(&fence->gameObject());
        engine.scene().Destroy(&agent->gameObject());
        engine.RunFrames(1);
    }
}

TEST_F(NavigationTest, MovingTheObjectByCodePlacesTheAgentThere) {
    NavMeshAgent* agent = Agent({-5, 0, -5});
    agent->SetDestination({5, 0, -5});
    engine.RunFor(0.5);
    // A respawn moves the object; the agent walks on to its destination from the new spot.
    agent->transform().SetPosition({5, 0, 5});
    engine.RunFor(0.1);
    EXPECT_GT(agent->transform().position().z, 4);
    engine.RunFor(5);
    EXPECT_NEAR(glm::distance(agent->transform().position(), vec3(5, 0, -5)), 0, 0.05f);

    agent->Warp({-3, 0, 3});  // drops the destination
    EXPECT_EQ(agent->transform().position(), vec3(-3, 0, 3));
    EXPECT_FALSE(agent->hasPath());
    engine.RunFor(1);
    EXPECT_NEAR(glm::distance(agent->transform().position(), vec3(-3, 0, 3)), 0, 1e-3f);
}

TEST_F(NavigationTest, SamplePositionFindsTheNearestWalkablePoint) {
    Wall({0, 0, 0}, {4, 2, 2}, 45);
    // Inside the turned wall: the nearest mesh point is outside its footprint, kept off by the clearance.
    auto inWall = Navigation::SamplePosition({0, 0, 0}, 3);
    ASSERT_TRUE(inWall.has_value());
    float along = std::abs(glm::dot(*inWall, glm::normalize(vec3(1, 0, -1))));
    float across = std::abs(glm::dot(*inWall, glm::normalize(vec3(1, 0, 1))));
    EXPECT_TRUE(along > 2 || across > 1) << inWall->x << ", " << inWall->z;
    EXPECT_NEAR(inWall->y, 0, 1e-4f);

    auto onFloor = Navigation::SamplePosition({6, 1, 6}, 2);
    ASSERT_TRUE(onFloor.has_value());
    EXPECT_NEAR(glm::distance(*onFloor, vec3(6, 0, 6)), 0, 1e-3f);
    EXPECT_FALSE(Navigation::SamplePosition({30, 0, 30}, 2).has_value());  // off the floor
}

}  // namespace
}  // namespace camp
