// The engine's maths constants: angles in single precision and their 16.16
// fixed-point forms.  Every engine source includes this header.
//
// Each angle is the float product of Q_DEG_TO_RAD and its whole number of
// degrees (so Q_RAD_180 is the float nearest to pi).  Each 16.16 value is the
// float value times 65536 plus 0.5, truncated toward zero.
#pragma once

#include <cstdint>

constexpr float Q_PI_FLOAT = 3.1415927f;
constexpr float Q_RAD_TO_DEG = 57.29578f;

constexpr float Q_TWO_PI = Q_PI_FLOAT * 2.0f;
constexpr float Q_DEG_TO_RAD = 0.017453292f;

constexpr float Q_RAD_5 = Q_DEG_TO_RAD * 5.0f;
constexpr float Q_RAD_10 = Q_DEG_TO_RAD * 10.0f;
constexpr float Q_RAD_15 = Q_DEG_TO_RAD * 15.0f;
constexpr float Q_RAD_25 = Q_DEG_TO_RAD * 25.0f;
constexpr float Q_RAD_30 = Q_DEG_TO_RAD * 30.0f;
constexpr float Q_RAD_45 = Q_DEG_TO_RAD * 45.0f;
constexpr float Q_RAD_60 = Q_DEG_TO_RAD * 60.0f;
constexpr float Q_RAD_90 = Q_DEG_TO_RAD * 90.0f;
constexpr float Q_RAD_135 = Q_DEG_TO_RAD * 135.0f;
constexpr float Q_RAD_180 = Q_DEG_TO_RAD * 180.0f;
constexpr float Q_RAD_225 = Q_DEG_TO_RAD * 225.0f;
constexpr float Q_RAD_270 = Q_DEG_TO_RAD * 270.0f;
constexpr float Q_RAD_315 = Q_DEG_TO_RAD * 315.0f;
constexpr float Q_RAD_360 = Q_DEG_TO_RAD * 360.0f;

constexpr float Q_INV_65536 = 1.0f / 65536.0f;

// value x 65536 + 0.5, truncated: the nearest 16.16 step for positive values.
constexpr int32_t Q_ToFixed16(float value)
{
    return static_cast<int32_t>(value * 65536.0f + 0.5f);
}

constexpr int32_t Q_FX_HALF = Q_ToFixed16(0.5f);
constexpr int32_t Q_FX_PI = Q_ToFixed16(Q_PI_FLOAT);
constexpr int32_t Q_FX_TWO_PI = Q_ToFixed16(Q_TWO_PI);
constexpr int32_t Q_FX_HALF_PI = Q_ToFixed16(Q_PI_FLOAT / 2.0f);
constexpr int32_t Q_FX_QUARTER_PI = Q_ToFixed16(Q_PI_FLOAT / 4.0f);
constexpr int32_t Q_FX_DEG_TO_RAD = Q_ToFixed16(Q_DEG_TO_RAD);
constexpr int32_t Q_FX_RAD_TO_DEG = Q_ToFixed16(Q_RAD_TO_DEG);

// The stored values depend on these; a change here is a format change.
static_assert(Q_RAD_180 == Q_PI_FLOAT && Q_RAD_360 == Q_TWO_PI);
static_assert(Q_FX_HALF == 32768 && Q_FX_PI == 205887 && Q_FX_TWO_PI == 411775 && Q_FX_HALF_PI == 102944 &&
              Q_FX_QUARTER_PI == 51472 && Q_FX_DEG_TO_RAD == 1144 && Q_FX_RAD_TO_DEG == 3754936);
