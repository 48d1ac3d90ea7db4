#include "platform/math/Math.h"

#include <cmath>

namespace camp::math {

quat FromEuler(vec3 d) {
    vec3 r = glm::radians(d);
    quat qx = glm::angleAxis(r.x, Right);
    quat qy = glm::angleAxis(r.y, Up);
    quat qz = glm::angleAxis(r.z, Forward);
    return qy * qx * qz;
}

static float Wrap360(float deg) {
    float w = std::fmod(deg, 360.0f);
    if (w < 0) w += 360.0f;
    if (w >= 360.0f) w -= 360.0f;
    return w;
}

vec3 ToEuler(quat q) {
    // Inverse of qy * qx * qz: read the angles off the rotation matrix.
    glm::mat3 m = glm::mat3_cast(glm::normalize(q));
    // m[col][row]; forward column is m[2], up column m[1].
    // Pitch from both its sine and its cosine: asin alone loses most of its digits near ±90.
    float sinPitch = -m[2][1];
    float cosPitch = std::sqrt(m[0][1] * m[0][1] + m[1][1] * m[1][1]);
    float pitch = std::atan2(sinPitch, cosPitch);
    float yaw, roll;
    // Only this close to ±90 do yaw and roll become one turn; a wider band would drop real roll.
    if (cosPitch > 1e-3f) {
        yaw = std::atan2(m[2][0], m[2][2]);
        roll = std::atan2(m[0][1], m[1][1]);
    } else {
        // Gimbal lock: fold the roll into the yaw.
        yaw = std::atan2(-m[0][2], m[0][0]);
        roll = 0;
    }
    return {Wrap360(glm::degrees(pitch)), Wrap360(glm::degrees(yaw)), Wrap360(glm::degrees(roll))};
}

quat LookRotation(vec3 forward, vec3 up) {
    float len = glm::length(forward);
    if (len < 1e-6f) return quat(1, 0, 0, 0);
    vec3 f = forward / len;
    vec3 r = glm::cross(up, f);
    if (glm::length(r) < 1e-6f) {
        // Looking straight along `up`: pick any right.
        r = glm::cross(std::abs(f.x) < 0.9f ? Right : Forward, f);
        r = glm::cross(f, r);
    }
    r = glm::normalize(r);
    vec3 u = glm::cross(f, r);
    glm::mat3 m(r, u, f);
    return glm::normalize(glm::quat_cast(m));
}

float Clamp01(float v) {
    return v < 0 ? 0 : (v > 1 ? 1 : v);
}
float Lerp(float a, float b, float t) {
    return a + (b - a) * t;
}
vec3 Lerp(vec3 a, vec3 b, float t) {
    return a + (b - a) * t;
}

float DeltaAngle(float current, float target) {
    float d = Wrap360(target - current);
    if (d > 180.0f) d -= 360.0f;
    return d;
}

bool NearlyEqual(quat a, quat b, float eps) {
    return std::abs(glm::dot(a, b)) > 1.0f - eps;
}

}  // namespace camp::math
