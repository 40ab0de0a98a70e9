#pragma once

#include <QVector4D>
#include <QVector>

// Numbers triangles 0, 1, 2, ... in index order and gives every corner of triangle f the colour
// that encodes f in its red, green and blue bytes, so that a pixel read back names the triangle.
class TevkGeneratePickColorFunctor
{
public:
    TevkGeneratePickColorFunctor() = default;

    void setColorArray(QVector<QVector4D>* colors) { m_colors = colors; }
    QVector<QVector4D>* getColorArray() const { return m_colors; }
    int getCounter() const { return m_counter; }

    // Called once per triangle with its three vertex indices, which do not matter here.
    void operator()(unsigned int, unsigned int, unsigned int);

    static QVector4D colorOf(int triangle);

private:
    QVector<QVector4D>* m_colors = nullptr; // filled, not owned
    int m_counter = 0;
};
