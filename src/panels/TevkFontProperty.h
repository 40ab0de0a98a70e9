#pragma once

#include <QString>

// What the 3D text panel announces: the font file to use, the text and its dimensions. Passed by
// value over direct connections only.
struct TevkFontProperty
{
    QString fontFileName; // e.g. "arialbd.ttf"
    QString content;
    float size = 0.0f;
    float thicknessMm = 0.0f;
    float depthMm = 0.0f;
};
