#pragma once

// One key of an animated value: the value at a time of the animation's local clock.
template <typename T> class TemplateKeyframe
{
public:
    TemplateKeyframe() : m_time(0.0), m_value() {}
    TemplateKeyframe(double time, const T& value) : m_time(time), m_value(value) {}

    double getTime() const { return m_time; }
    void setTime(double time) { m_time = time; }
    const T& getValue() const { return m_value; }
    void setValue(const T& value) { m_value = value; }

private:
    double m_time; // seconds of the animation's local time
    T m_value;
};
