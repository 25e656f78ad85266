// Two-component float vector: texture coordinates and ground-plane points.
#pragma once

class Q_Vec2 {
  public:
    float x;
    float y;

    Q_Vec2() : x(0.0f), y(0.0f) {}
    Q_Vec2(float x_, float y_) : x(x_), y(y_) {}

    void Set(float x_, float y_)
    {
        x = x_;
        y = y_;
    }
    // this = a + (b - a) t, t clamped to 0..1 (a t that is not at least 0 counts as 0).
    void Lerp(const Q_Vec2& a, const Q_Vec2& b, float t);
};
