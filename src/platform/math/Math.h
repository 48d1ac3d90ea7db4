// Vector helpers the whole game shares. Axes: +x right, +y up, +z forward. Euler angles are degrees,
// applied as roll (z), then pitch (x), then yaw (y); a positive yaw turns +z toward +x.
#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace camp {

using glm::quat;
using glm::vec2;
using glm::vec3;
using glm::vec4;

namespace math {

constexpr vec3 Forward{0, 0, 1};
constexpr vec3 Right{1, 0, 0};
constexpr vec3 Up{0, 1, 0};

quat FromEuler(vec3 degrees);
vec3 ToEuler(quat q);  // each angle in [0, 360)
// A rotation whose forward is `forward` and whose up leans toward `up`; identity for a zero forward.
quat LookRotation(vec3 forward, vec3 up = Up);
float Clamp01(float v);
float Lerp(float a, float b, float t);
vec3 Lerp(vec3 a, vec3 b, float t);
// The short way from `current` to `target` in degrees, in (-180, 180].
float DeltaAngle(float current, float target);
// The largest |component| of a quaternion difference, for tests that compare rotations.
bool NearlyEqual(quat a, quat b, float eps = 1e-4f);

}  // namespace math
}  // namespace camp
