// Idle motion without animation data: a triangle-wave bob along chosen local axes and a steady spin.
#pragma once

#include "platform/scene/Component.h"
#include "platform/scene/Fields.h"

namespace camp {

class ObjectAnimation : public Component {
public:
    bool isMoving = false;
    bool isRotating = false;
    Ref<GameObject> target;  // what spins; empty means this object
    bool isRandomMovement = false;
    float movingSpeed = 0;  // one full back-and-forth takes 2 / movingSpeed seconds
    bool isMovingX = false, isMovingY = false, isMovingZ = false;
    float movingLengthX = 0, movingLengthY = 0, movingLengthZ = 0;
    float roatatingSpeed = 50;  // degrees per second
    vec3 rotatingDirection{0, 1, 0};

    void MovementAnimation();
    void RotationMovement();

    static void Describe(Fields<ObjectAnimation>& f) {
        using O = ObjectAnimation;
        f("isMoving", &O::isMoving)("isRotating", &O::isRotating)("target", &O::target)(
            "isRandomMovement", &O::isRandomMovement)("movingSpeed", &O::movingSpeed)(
            "isMovingX", &O::isMovingX)("isMovingY", &O::isMovingY)("isMovingZ", &O::isMovingZ)(
            "movingLengthX", &O::movingLengthX)("movingLengthY", &O::movingLengthY)(
            "movingLengthZ", &O::movingLengthZ)("roatatingSpeed", &O::roatatingSpeed)("rotatingDirection",
                                                                                      &O::rotatingDirection);
    }

protected:
    void OnStart() override;
    void OnFrame() override;
};

}  // namespace camp
