// Door looks: dropped planks lie on the ground until the door is restored, and a broken door's leaf lies
// flat so the doorway reads as open.
#include "presentation/DoorLooks.h"

#include "platform/scene/MeshRenderer.h"
#include "zombies/ZombieFixture.h"

namespace camp::test {
namespace {

class DoorLooksTest : public ZombieFixture {
protected:
    void SetUp() override {
        ZombieFixture::SetUp();
        leaf = engine->scene().CreateObject("Leaf", &door->doorHolder->transform);
        leaf->transform.SetLocalPosition({3, 1.4f, 0});
        leaf->AddComponent<MeshRenderer>()->size = {5.8f, 2.8f, 0.15f};
        for (auto& plank : door->fencePlanks)
            if (!plank->gameObject().GetComponent<MeshRenderer>())
                plank->gameObject().AddComponent<MeshRenderer>()->size = {5.6f, 0.3f, 0.12f};
        looks = engine->scene().CreateObject("Door Looks")->AddComponent<DoorLooks>();
        engine->RunFrames(1);
    }
    GameObject* leaf = nullptr;
    DoorLooks* looks = nullptr;
};

TEST_F(DoorLooksTest, DroppedPlanksStayDownAndTheBrokenLeafLiesFlatUntilTheDoorIsRestored) {
    door->DoorState(false);
    for (int strike = 1; strike <= 10; ++strike) {
        door->StartGettingDamage();
        RunFor(0.55);
        EXPECT_EQ(looks->FallenPlanks(*door), strike / 2) << strike;
    }
    RunFor(1);
    EXPECT_EQ(looks->LeafFall(*door), 1);
    // Lying on its face, the leaf's top edge has come down to the ground.
    EXPECT_LT(leaf->transform.TransformPoint({0, 0.5f, 0}).y, 0.2f);
    for (GameObject* o : engine->scene().objects())
        if (o->name == "Fallen Plank" && o->activeSelf()) {
            EXPECT_LT(o->transform.position().y, 0.2f);
        }

    door->DoorState(true);
    RunFor(0.1);
    EXPECT_EQ(looks->FallenPlanks(*door), 0);
    EXPECT_EQ(looks->LeafFall(*door), 0);
    EXPECT_NEAR(leaf->transform.localPosition().y, 1.4f, 1e-4f);

    // The next break drops the same look-alikes again rather than making more.
    door->DoorState(false);
    for (int strike = 1; strike <= 10; ++strike) {
        door->StartGettingDamage();
        RunFor(0.55);
    }
    EXPECT_EQ(looks->FallenPlanks(*door), 5);
    EXPECT_EQ(CountNamed("Fallen Plank"), 5);
}

}  // namespace
}  // namespace camp::test
