#pragma once

#include <QPolygonF>
#include <QSizeF>

#include <functional>
#include <vector>

// Places flat outlines on the build plate by no-fit-polygon nesting. The core works on plain
// outlines in millimetres (plate coordinates, origin at the plate centre) and never touches a
// scene node; its coordinates are integers of 0.0001 mm held in 64 bits.
class TevkPlaceStrategy
{
public:
    enum class Fate
    {
        Nested,    // placed; on the plate when bin is 0, beyond it in +X otherwise
        TooLarge,  // wider or deeper than the plate: put 1 mm beyond its +Y edge, X kept
        Dropped,   // the nester could not place it even alone; it keeps its place
        NotPlaced, // the nesting was cancelled, or only the first bin was asked for
        NoOutline  // fewer than three points; it keeps its place
    };

    struct Placement
    {
        Fate fate = Fate::NotPlaced;
        double xMm = 0.0; // new X of the outline's origin (Nested only)
        double yMm = 0.0; // new Y of the outline's origin (Nested and TooLarge)
        int bin = -1;
    };

    struct Outcome
    {
        std::vector<Placement> placements; // one per outline, in input order
        int bins = 0;                      // bins the nester opened
        bool cancelled = false;
        // Outlines that did not land on the plate: too large, dropped or in a further bin.
        int outside() const;
    };

    using Progress = std::function<void(unsigned remaining)>;
    using Stop = std::function<bool()>;

    // Outlines around each part's origin, counter-clockwise seen from above; plate is the build
    // area's width and depth in millimetres; spacing is the gap kept between parts.
    static Outcome arrangeOutlines(const std::vector<QPolygonF>& outlines, const QSizeF& plateMm, double spacingMm,
                                   bool firstBinOnly, const Progress& progress, const Stop& stop);

    // Nest units per millimetre.
    static constexpr double unitsPerMm = 10000.0;
};
