// Q_Light: one light source of the scene, as the light manager hands it out.
// Types 1 to 3 are Direct3D's point, spot and directional lights; type 4 is an
// ambient light, whose ambient colour times its intensity (kept in the range
// field) becomes the device's ambient light.  Positions and directions are in
// world coordinates (right-handed, z up); the driver mirrors z for the device.
#pragma once

#include "Q_Color.h"
#include "Q_Vec3.h"

#include <cstdint>

enum Q_LightType : uint32_t {
    Q_LIGHT_POINT = 1,
    Q_LIGHT_SPOT = 2,
    Q_LIGHT_DIRECTIONAL = 3,
    Q_LIGHT_AMBIENT = 4,
};

class Q_Light {
  public:
    uint32_t type = Q_LIGHT_POINT;
    uint32_t index = 0; // the device light index, given at creation
    Q_Color diffuse{1.0f, 1.0f, 1.0f, 1.0f};
    Q_Color specular{0.0f, 0.0f, 0.0f, 0.0f};
    Q_Color ambient{0.0f, 0.0f, 0.0f, 0.0f}; // type 4: the ambient colour
    Q_Vec3 position{0.0f, 0.0f, 0.0f};
    Q_Vec3 direction{0.0f, 0.0f, -1.0f};
    float range = 1.0f; // type 4: the intensity that scales the ambient colour
    float attenuation0 = 1.0f;
    float attenuation1 = 0.0f;
    float attenuation2 = 0.0f;
    float theta = 0.0f; // spot inner cone angle (radians)
    float phi = 0.0f;   // spot outer cone angle (radians)
};
