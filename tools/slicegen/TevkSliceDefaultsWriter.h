#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>

// The slicing defaults that ship inside the program: the built-in resins and the movement
// times of the four printer generations, and the XML file made of them. The tables here are the
// source of resources/resources/configure/SliceConfig.xml; a test checks that the committed
// file is what they write.
namespace TevkSliceDefaultsWriter {

struct Item
{
    const char* thickness;  // mm
    const char* exposure;   // s
    const char* firstThree; // s, first three layers
};

// One of the two default preferences of a resin.
struct Layers
{
    const char* exposure; // s
    int speed;            // -1 automatic
    int liftHeight;       // mm, -1 automatic
};

struct Resin
{
    const char* name;
    int id;
    int jvx;
    const char* bindPrinter;
    QVector<Item> items;
    const char* thickness; // mm, of both preferences
    Layers firstThree;
    Layers others;
    int ledPower;
};

const QVector<Resin>& resins();

// The generation keys in file order, and the keys of every table.
QVector<QString> generations();
QVector<QString> thicknesses(); // mm, as written
QVector<int> speeds();
QVector<int> heights(); // mm

// Movement time of one layer in ms.
int printTimeMs(const QString& generation, int thicknessIndex, int speed, int height);

// The whole file, UTF-8, indented by four spaces.
QByteArray write();

} // namespace TevkSliceDefaultsWriter
