#pragma once

class QPainter;

// The nine-piece border of the house cards and frameless dialogs. Several classes carry their own
// drawShadow(QPainter&); they all draw exactly this border, so they share the drawing here.
class TevkShadowPainter
{
public:
    // Draws the border of a widget of the given size in pixels into painter.
    static void drawShadow(QPainter& painter, int width, int height);

    // The width of the border band (the width of the soft corner image), 0 when it is missing.
    static double bandWidth();
};
