/*
 * Holds the built-in resin table and the movement times, and turns both into the XML text of the
 * slicing defaults. write() walks generations, thicknesses, speeds and heights, asking
 * printTimeMs() for one number per combination, then lists the resins with their exposure items
 * and two preferences. printTimeMs() reads fixed rows for two of the generations and interpolates
 * between measured rows for the other two. The tables are tied to the key lists by position: a
 * row's place stands for a speed, a column for a height, and a thickness is passed as its index.
 * Key lists and tables therefore have to change together.
 */
#include "TevkSliceDefaultsWriter.h"

#include <QMap>
#include <QXmlStreamWriter>

#include <cmath>

namespace TevkSliceDefaultsWriter {

const QVector<Resin>& resins()
{
    // Built on the first call and kept, so the returned reference stays valid for later callers.
    // Rows are filled by position in the order of Resin's fields. Thicknesses and exposures are
    // text, so "15.0" reaches the file with its trailing zero. The preferences carry exposures of
    // their own, which are written as they stand and not looked up in the items.
    static const QVector<Resin> table = {
        {"kABS WHITE",
         3,
         0,
         "0",
         {{"0.01", "2.2", "15.0"},
          {"0.025", "2.2", "15.0"},
          {"0.05", "2.7", "15.0"},
          {"0.075", "3.2", "15.0"},
          {"0.1", "4.1", "15.0"},
          {"0.15", "6.4", "15.0"},
          {"0.2", "8.2", "15.0"},
          {"0.3", "12.3", "15.0"}},
         "0.1",
         {"15.0", 10, -1},
         {"4.1", -1, -1},
         250},
        {"kCLEAR ALIGNER", 16, 0, "0", {{"0.1", "6.4", "20.0"}}, "0.1", {"20.0", 10, -1}, {"6.4", 5, 8}, 250},
        {"kDENTAL CAST", 17, 0, "0", {{"0.05", "5.8", "10.0"}}, "0.05", {"10.0", 10, -1}, {"5.8", 5, 8}, 250},
        {"kDENTAL C&B",
         18,
         0,
         "0",
         {{"0.1", "5.8", "20.0"}, {"0.05", "3.8", "10.0"}},
         "0.1",
         {"20.0", 10, 8},
         {"5.8", 10, 8},
         250},
        {"kDENTAL DENTRUE BASE",
         19,
         0,
         "0",
         {{"0.1", "5.8", "20.0"}, {"0.05", "3.9", "10.0"}},
         "0.1",
         {"20.0", 10, -1},
         {"5.8", -1, -1},
         250},
        {"kDENTAL IDB", 20, 0, "0", {{"0.1", "6.0", "20.0"}}, "0.1", {"20.0", 10, 8}, {"6.0", 10, 8}, 250},
        {"kDENTAL MODEL GRAY",
         21,
         0,
         "0",
         {{"0.05", "2.2", "15.0"}, {"0.1", "4.0", "20.0"}},
         "0.1",
         {"20.0", 10, -1},
         {"4.0", -1, -1},
         300},
        {"kDENTAL MODEL SAND",
         14,
         0,
         "C",
         {{"0.025", "1.8", "20.0"}, {"0.05", "2.1", "20.0"}, {"0.1", "3.0", "20.0"}},
         "0.1",
         {"20.0", 10, -1},
         {"3.0", -1, -1},
         300},
        {"kDENTAL TRAY",
         22,
         0,
         "0",
         {{"0.05", "3.5", "15.0"}, {"0.1", "5.0", "20.0"}},
         "0.1",
         {"20.0", 10, -1},
         {"5.0", -1, -1},
         250},
        {"kTELM IVORY",
         23,
         0,
         "0",
         {{"0.05", "1.8", "12.0"}, {"0.075", "2.6", "15.0"}, {"0.1", "3.0", "15.0"}},
         "0.1",
         {"15.0", 10, -1},
         {"3.0", -1, -1},
         250},
        {"kTELM WHITE",
         24,
         0,
         "0",
         {{"0.05", "3.5", "15.0"}, {"0.1", "5.0", "20.0"}},
         "0.1",
         {"20.0", 10, -1},
         {"5.0", -1, -1},
         300},
        {"kMUD BEIGE",
         25,
         0,
         "C",
         {{"0.05", "3.5", "15.0"}, {"0.1", "5.5", "20.0"}},
         "0.1",
         {"20.0", 10, -1},
         {"5.0", -1, -1},
         300},
        {"kPMMA CLEAR",
         5,
         0,
         "0",
         {{"0.025", "12.0", "20.0"}, {"0.05", "13.0", "20.0"}, {"0.075", "14.0", "20.0"}, {"0.1", "15.0", "20.0"}},
         "0.1",
         {"20.0", 10, -1},
         {"15.0", -1, -1},
         250},
        {"kSG AMBER",
         11,
         0,
         "0",
         {{"0.025", "2.1", "20.0"}, {"0.05", "3.5", "20.0"}, {"0.1", "5.0", "20.0"}},
         "0.1",
         {"20.0", 10, -1},
         {"5.0", -1, -1},
         300},
        {"kJVX GRAY",
         6,
         1,
         "0",
         {{"0.01", "2.2", "12.0"},
          {"0.025", "2.4", "12.0"},
          {"0.05", "2.6", "12.0"},
          {"0.075", "3.0", "12.0"},
          {"0.1", "4.0", "12.0"},
          {"0.15", "6.0", "12.0"},
          {"0.2", "8.0", "12.0"},
          {"0.3", "12.0", "12.0"}},
         "0.1",
         {"12.0", 10, -1},
         {"4.0", -1, -1},
         250},
        {"kWAX AMBER",
         8,
         0,
         "0",
         {{"0.025", "4.0", "20.0"},
          {"0.05", "6.0", "20.0"},
          {"0.075", "7.0", "20.0"},
          {"0.1", "11.0", "20.0"},
          {"0.15", "14.0", "20.0"}},
         "0.1",
         {"20.0", 10, -1},
         {"11.0", -1, -1},
         250},
        {"kWAX PURPLE",
         13,
         0,
         "0",
         {{"0.025", "5.5", "15.0"}, {"0.05", "6.5", "15.0"}, {"0.1", "8.0", "15.0"}},
         "0.1",
         {"15.0", 10, -1},
         {"8.0", -1, -1},
         250},
    };
    return table;
}

namespace {

// The fast mode of "kJVX GRAY", the only resin that has one.
const int kJvxResinId = 6;
// These stand beside the resin's ordinary items and do not replace them: at 0.1 mm this list has
// 4.5 s where the ordinary item has 4.0 s.
const QVector<Item> kJvxItems = {{"0.05", "2.5", "12.0"}, {"0.075", "3.5", "12.0"}, {"0.1", "4.5", "12.0"}};

// Measured rows, by speed level (3, 5, 10), each for heights 0, 3, 8, 15.
using Row = QVector<QVector<int>>;

// The first and second generations were measured at 0.01, 0.1 and 0.3 mm; the thicknesses
// between lie on the straight line between the two nearest measured rows.
const QMap<QString, QMap<int, Row>> kMeasured = {
    {"1.0",
     {{0, {{274, 1252, 2844, 5080}, {274, 1575, 3731, 6763}, {274, 2018, 4930, 9020}}},
      {5, {{274, 1273, 2864, 5090}, {274, 1604, 3761, 6793}, {274, 2057, 4970, 9060}}},
      {8, {{274, 1302, 2894, 5130}, {274, 1635, 3791, 6834}, {274, 2109, 5020, 9106}}}}},
    {"2.0",
     {{0, {{274, 2590, 4200, 6430}, {274, 2910, 5080, 8120}, {274, 4800, 10160, 17660}}},
      {5, {{274, 2620, 4210, 6440}, {274, 2950, 5130, 8150}, {274, 4880, 10220, 17720}}},
      {8, {{274, 2640, 4220, 6450}, {274, 2970, 5150, 8180}, {274, 4950, 10320, 17810}}}}},
};

// The image-job series: only a long fast lift depends on the thickness (speed 10, heights 8, 15).
const QVector<QPair<int, int>> kSeriesCLongLift = {{13500, 24000}, {13500, 24000}, {13500, 24000},
                                                   {13500, 24000}, {13500, 24030}, {13520, 24050},
                                                   {13530, 24100}, {13540, 24150}, {13550, 24200}};

// Gives -1 for a value that is not in the list; printTimeMs() relies on that to reject unknown
// speeds and heights.
int indexOf(const QVector<int>& list, int value)
{
    return list.indexOf(value);
}

} // namespace

// A key added here also needs a branch or a kMeasured entry in printTimeMs(); without one, its
// times are written as 0.
QVector<QString> generations()
{
    return {"1.0", "2.0", "C", "5ELT+"};
}

QVector<QString> thicknesses()
{
    return {"0.01", "0.025", "0.037", "0.05", "0.075", "0.1", "0.15", "0.2", "0.3"};
}

// The position of a speed here selects the inner list of a Row, so speed 10 reads the third one.
QVector<int> speeds()
{
    return {3, 5, 10};
}

// The position of a height here selects the column within a speed's list, so height 8 reads the
// third number.
QVector<int> heights()
{
    return {0, 3, 8, 15};
}

// Looks for the most specific source first: the fixed generations, then the one single measured
// cell, then a measured row, and last the straight line between two rows. An unknown generation,
// speed or height, or an index out of range, gives 0 and no error.
int printTimeMs(const QString& generation, int thicknessIndex, int speed, int height)
{
    const int s = indexOf(speeds(), speed);
    const int h = indexOf(heights(), height);
    // This check has to come before the table reads below, since at() requires a valid index.
    if (s < 0 || h < 0 || thicknessIndex < 0 || thicknessIndex >= thicknesses().size())
        return 0;
    if (generation == QLatin1String("C")) {
        // The two zeros are placeholders: speed 10 with height 8 or 15 is answered from
        // kSeriesCLongLift before this row is read. At index 5 (0.1 mm) those answers are 13520
        // and 24050.
        static const Row row = {{274, 2600, 4200, 6400}, {274, 2900, 5100, 8200}, {274, 6200, 0, 0}};
        if (speed == 10 && height == 8)
            return kSeriesCLongLift.at(thicknessIndex).first;
        if (speed == 10 && height == 15)
            return kSeriesCLongLift.at(thicknessIndex).second;
        return row.at(s).at(h);
    }
    if (generation == QLatin1String("5ELT+")) {
        // One row serves all thicknesses of this generation, so thicknessIndex has no influence
        // beyond the range check.
        static const Row row = {{274, 3310, 4530, 6220}, {274, 3540, 5140, 7380}, {274, 4390, 7410, 11630}};
        return row.at(s).at(h);
    }
    const auto rows = kMeasured.constFind(generation);
    if (rows == kMeasured.cend())
        return 0;
    // Measured, as the first generation's slower lift at 0.025 mm shows.
    if (generation == QLatin1String("1.0") && thicknessIndex == 1 && speed == 5 && height == 3)
        return 1574;
    // Indices 0, 5 and 8 return here with the measured number itself; only the thicknesses between
    // them go on to the interpolation.
    if (rows->contains(thicknessIndex))
        return rows->value(thicknessIndex).at(s).at(h);
    // Indices 1 to 4 lie between the rows for 0.01 and 0.1 mm, indices 6 and 7 between those for
    // 0.1 and 0.3 mm. The numbers 0, 5 and 8 must stay the keys used in kMeasured, because value()
    // would give an empty row for another key and at() would then fail.
    const int lower = thicknessIndex < 5 ? 0 : 5;
    const int upper = thicknessIndex < 5 ? 5 : 8;
    const double t = thicknesses().at(thicknessIndex).toDouble();
    const double t0 = thicknesses().at(lower).toDouble();
    const double t1 = thicknesses().at(upper).toDouble();
    const double a = rows->value(lower).at(s).at(h);
    const double b = rows->value(upper).at(s).at(h);
    // Rounds to the nearest millisecond instead of cutting off. For "2.0" at 0.05 mm, speed 10 and
    // height 15, a is 17660, b is 17720 and the fraction is 0.04 / 0.09, which gives 17686.67 and
    // so 17687.
    return int(std::lround(a + (b - a) * (t - t0) / (t1 - t0)));
}

namespace {

// Used for a resin's ordinary items and for the fast-mode list, so both get the same element and
// attribute names.
void writeItems(QXmlStreamWriter& xml, const QVector<Item>& items)
{
    xml.writeStartElement("ThicknessSetting");
    for (const Item& item : items) {
        // An empty element takes the attributes written after it and closes itself, so the end
        // call after the loop belongs to ThicknessSetting.
        xml.writeEmptyElement("item");
        xml.writeAttribute("thickness", item.thickness);
        xml.writeAttribute("exposure", item.exposure);
        xml.writeAttribute("first_three_exposure", item.firstThree);
    }
    xml.writeEndElement();
}

// Thickness and LED power come from the resin and are the same in both preferences; exposure,
// speed and lift height come from the given layers. The other values are constants shared by all
// resins.
void writePreference(QXmlStreamWriter& xml, const char* type, const Resin& resin, const Layers& layers)
{
    xml.writeStartElement("Preference");
    xml.writeAttribute("type", type);
    xml.writeAttribute("name", "default");
    // From here on, attributes go to Parameter. Those of Preference have to be written before this
    // call.
    xml.writeEmptyElement("Parameter");
    xml.writeAttribute("name", "");
    xml.writeAttribute("thickness", resin.thickness);
    xml.writeAttribute("exposure", layers.exposure);
    xml.writeAttribute("cooldown", "-1");
    xml.writeAttribute("pixel_shrink", "0");
    xml.writeAttribute("flicker", "0");
    xml.writeAttribute("flicker_value", "1.0");
    xml.writeAttribute("flicker_ratio", "0");
    xml.writeAttribute("led_power", QString::number(resin.ledPower));
    // An automatic setting is written as the plain text -1, as is the lift height below.
    xml.writeAttribute("speed", QString::number(layers.speed));
    xml.writeAttribute("lift_height", QString::number(layers.liftHeight));
    xml.writeAttribute("infill", "10");
    xml.writeAttribute("jvx", "0");
    xml.writeEndElement();
}

} // namespace

// Start and end calls must pair up exactly, since an end call carries no name and closes whichever
// element is open. Nothing here depends on the clock or the machine, so repeated runs give the
// same bytes.
QByteArray write()
{
    QByteArray bytes;
    QXmlStreamWriter xml(&bytes);
    xml.setAutoFormatting(true);
    xml.setAutoFormattingIndent(4);
    xml.writeStartDocument("1.0");
    xml.writeStartElement("Slice");

    xml.writeStartElement("PrintTimeSettings");
    for (const QString& generation : generations()) {
        xml.writeStartElement("PrintTimeSetting");
        xml.writeAttribute("version", generation);
        for (int t = 0; t < thicknesses().size(); ++t) {
            xml.writeStartElement("Thickness");
            xml.writeAttribute("value", thicknesses().at(t));
            for (int speed : speeds()) {
                xml.writeStartElement("Speed");
                xml.writeAttribute("value", QString::number(speed));
                for (int height : heights()) {
                    xml.writeStartElement("Height");
                    xml.writeAttribute("value", QString::number(height));
                    // Each time is the text content of its Height element, not an attribute. The
                    // loops produce 4 x 9 x 3 x 4 = 432 of them.
                    xml.writeCharacters(QString::number(printTimeMs(generation, t, speed, height)));
                    xml.writeEndElement();
                }
                xml.writeEndElement();
            }
            xml.writeEndElement();
        }
        xml.writeEndElement();
    }
    xml.writeEndElement();

    xml.writeStartElement("ResinTypes");
    for (const Resin& resin : resins()) {
        xml.writeStartElement("ResinType");
        // The writer escapes special characters, so the ampersand in "kDENTAL C&B" can stay plain
        // in the table.
        xml.writeAttribute("name", resin.name);
        xml.writeAttribute("id", QString::number(resin.id));
        xml.writeAttribute("jvx", QString::number(resin.jvx));
        xml.writeAttribute("bindPrinter", resin.bindPrinter);
        xml.writeStartElement("Device");
        writeItems(xml, resin.items);
        xml.writeStartElement("Preferences");
        writePreference(xml, "firstThree", resin, resin.firstThree);
        writePreference(xml, "others", resin, resin.others);
        xml.writeEndElement();
        // The block is chosen by id and not by the jvx field: setting jvx to 1 on another resin
        // changes its attribute but adds no JVXSetting.
        if (resin.id == kJvxResinId) {
            xml.writeStartElement("JVXSetting");
            writeItems(xml, kJvxItems);
            xml.writeEmptyElement("DefaultParameter");
            xml.writeAttribute("cooldown", "0");
            xml.writeAttribute("lift_height", "0");
            xml.writeAttribute("speed", "3");
            xml.writeAttribute("led_power", "300");
            // Closes JVXSetting; DefaultParameter is an empty element and needs no end call.
            xml.writeEndElement();
        }
        xml.writeEndElement(); // Device
        xml.writeEndElement(); // ResinType
    }
    xml.writeEndElement();

    xml.writeEndElement(); // Slice
    xml.writeEndDocument();
    return bytes;
}

} // namespace TevkSliceDefaultsWriter
