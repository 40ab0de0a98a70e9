#pragma once

namespace TevkStore {

// A model's outer size in millimetres; -1 where the service gave none.
class ModelSize
{
public:
    ModelSize() = default;
    ModelSize(int height, int length, int width) : m_height(height), m_length(length), m_width(width) {}

    int getHeight() const { return m_height; }
    void setHeight(int mm) { m_height = mm; }
    int getLength() const { return m_length; }
    void setLength(int mm) { m_length = mm; }
    int getWidth() const { return m_width; }
    void setWidth(int mm) { m_width = mm; }

private:
    int m_height = -1;
    int m_length = -1;
    int m_width = -1;
};

} // namespace TevkStore
