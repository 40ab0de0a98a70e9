/*
 * Builds the XML description of a job and puts it at the target path in one step. Both public
 * overloads run the same sequence: open a QSaveFile, start the document, write the device, fill a
 * Profile element, write the job's facts, then finish. They differ only in the profile: one writes
 * a Segment record per range and derives the Slice summary from the first and last, the other
 * fills the summary from a single layer record. The helpers share one stream writer and append in
 * call order, so their order is the order of the elements in the file.
 */
#include "TevkSliceInfoWriter.h"

#include "TevkPrinterProperty.h"

#include <QSaveFile>
#include <QXmlStreamWriter>

namespace {
// QString::number ignores the system locale, so the decimal separator is a point everywhere, and
// 'f' keeps small values out of exponent notation. With 3 decimals 0.05 becomes "0.050"; with 0
// decimals the value is rounded to a whole number.
QString fixed(double v, int decimals)
{
    return QString::number(v, 'f', decimals);
}

// Values of the summary profile taken from one range and one layer record.
struct ProfileValues
{
    // Times are held in seconds here and turned into milliseconds only when writeSlice puts them
    // out. The zero defaults matter: a job without ranges writes them as they are.
    float exposureS = 0.0f;
    double thicknessMm = 0.0;
    int ledPower = 0;
    bool flicker = false;
    float cooldownS = 0.0f;
    float liftHeight = 0.0f;
    float liftSpeed = 0.0f;
};

// Mixes two sources: exposure, thickness, light power and flicker come from the range, while
// cooldown and lift come from a layer record, where automatic values are already resolved. The
// flag picks the end of the layer list, so it has to match the end of the range list the caller
// took the segment from.
ProfileValues valuesOf(const TevkJobSegment& segment, const QVector<TevkSliceLayerInfo>& layers, bool last)
{
    ProfileValues v;
    v.exposureS = segment.exposureS;
    v.thicknessMm = segment.thicknessMm;
    v.ledPower = segment.ledPower;
    v.flicker = segment.flicker;
    if (!layers.isEmpty()) {
        const TevkSliceLayerInfo& layer = last ? layers.last() : layers.first();
        v.cooldownS = layer.cooldown;
        v.liftHeight = static_cast<float>(layer.liftHeight);
        v.liftSpeed = static_cast<float>(layer.liftSpeed);
    } else {
        // No layer to read the resolved values from: the range's own values stand in.
        v.cooldownS = static_cast<float>(segment.cooldownS);
        v.liftHeight = static_cast<float>(segment.liftHeightMm);
        v.liftSpeed = static_cast<float>(segment.liftSpeed);
    }
    return v;
}

void writeDevice(QXmlStreamWriter& xml, const QString& printerType, const TevkPrinterProperty& property)
{
    // An empty element stays open for attributes until the next element is written, so its
    // attributes must follow directly, before any other element.
    xml.writeEmptyElement(QStringLiteral("Device"));
    xml.writeAttribute(QStringLiteral("type"), printerType);
    xml.writeAttribute(QStringLiteral("width"), QString::number(property.resolutionX()));
    xml.writeAttribute(QStringLiteral("height"), QString::number(property.resolutionY()));
    xml.writeAttribute(QStringLiteral("z"), QString::number(property.resolutionZ()));
    xml.writeAttribute(QStringLiteral("pixel_size"), fixed(property.pixelSize(), 3));
}

// Cooldown, exposure and lift appear twice: the plain attributes come from the first profile, the
// "_bottom" ones from the last. Thickness, light power and flicker appear once and come from the
// last. For example, 2.5 s in the first and 20 s in the last give exposure="2500" and
// exposure_bottom="20000". The bottom layer count and the anti-aliasing level are constants,
// whatever the job holds.
void writeSlice(QXmlStreamWriter& xml, const ProfileValues& first, const ProfileValues& last)
{
    xml.writeEmptyElement(QStringLiteral("Slice"));
    xml.writeAttribute(QStringLiteral("thickness"), fixed(last.thicknessMm, 3));
    xml.writeAttribute(QStringLiteral("bottom_layers"), QStringLiteral("3"));
    xml.writeAttribute(QStringLiteral("exposure"), fixed(first.exposureS * 1000.0f, 0));
    xml.writeAttribute(QStringLiteral("cooldown"), fixed(first.cooldownS * 1000.0f, 0));
    xml.writeAttribute(QStringLiteral("height"), fixed(first.liftHeight, 3));
    xml.writeAttribute(QStringLiteral("speed"), fixed(first.liftSpeed, 3));
    xml.writeAttribute(QStringLiteral("exposure_bottom"), fixed(last.exposureS * 1000.0f, 0));
    xml.writeAttribute(QStringLiteral("cooldown_bottom"), fixed(last.cooldownS * 1000.0f, 0));
    xml.writeAttribute(QStringLiteral("height_bottom"), fixed(last.liftHeight, 3));
    xml.writeAttribute(QStringLiteral("speed_bottom"), fixed(last.liftSpeed, 3));
    xml.writeAttribute(QStringLiteral("led_power"), QString::number(last.ledPower));
    xml.writeAttribute(QStringLiteral("flicker"), QString::number(last.flicker ? 1 : 0));
    xml.writeAttribute(QStringLiteral("anti_aliasing"), QStringLiteral("4"));
}

void writeJob(QXmlStreamWriter& xml, const TevkJobSummary& summary, float density, float price)
{
    xml.writeStartElement(QStringLiteral("Job"));
    xml.writeTextElement(QStringLiteral("name"), summary.fileName);
    xml.writeTextElement(QStringLiteral("previewImage"), QStringLiteral("preview.png"));
    xml.writeTextElement(QStringLiteral("layers"), QString::number(summary.layerCount));
    xml.writeTextElement(QStringLiteral("time"), QString::number(summary.printTimeS));
    xml.writeTextElement(QStringLiteral("volumn"), fixed(summary.volumeMl, 3));
    // Price and density are both taken per millilitre: at a density of 1.1, a volume of 20 ml
    // gives a weight of "22.000".
    xml.writeTextElement(QStringLiteral("price"), fixed(price * summary.volumeMl, 3));
    xml.writeTextElement(QStringLiteral("weight"), fixed(density * summary.volumeMl, 3));
    xml.writeTextElement(QStringLiteral("height"), fixed(summary.modelHeightMm, 3));
    xml.writeEndElement(); // Job
}

// Ends the document and puts the file in place, or leaves nothing.
bool finish(QXmlStreamWriter& xml, QSaveFile& file)
{
    // Closes the innermost open element, which is the root only if the caller has already closed
    // Profile and Job.
    xml.writeEndElement(); // Print
    xml.writeEndDocument();
    // The stream writer remembers a failed write to its device, so one check here covers
    // everything written before it. Cancelling discards the temporary file, and a file already at
    // the path stays as it was.
    if (xml.hasError()) {
        file.cancelWriting();
        return false;
    }
    // Only the commit moves the temporary file to its final name; it returns false if that or an
    // earlier write to the file failed.
    return file.commit();
}

void startDocument(QXmlStreamWriter& xml)
{
    // Formatting is set before the first write so that it applies to the whole document. The root
    // element is left open for finish() to close.
    xml.setAutoFormatting(true);
    xml.setAutoFormattingIndent(4);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("Print"));
}
} // namespace

bool TevkSliceInfoWriter::saveSliceInfo(const QString& path, const QString& printerType,
                                        const TevkPrinterProperty& property, const QVector<TevkJobSegment>& segments,
                                        const QVector<TevkSliceLayerInfo>& layers, const TevkJobSummary& summary,
                                        float density, float price, const std::function<void(float)>& progress)
{
    // The data goes to a temporary file until commit, so returning early leaves the path
    // untouched.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        return false;

    QXmlStreamWriter xml(&file);
    startDocument(xml);
    writeDevice(xml, printerType, property);

    xml.writeStartElement(QStringLiteral("Profile"));
    const int n = segments.size();
    // The index attribute is the position in the list, counted from 0. With no ranges the loop is
    // skipped, which also keeps the division by n below from being reached with zero.
    for (int i = 0; i < n; ++i) {
        const TevkJobSegment& s = segments[i];
        xml.writeEmptyElement(QStringLiteral("Segment"));
        xml.writeAttribute(QStringLiteral("index"), QString::number(i));
        xml.writeAttribute(QStringLiteral("thickness"), fixed(s.thicknessMm, 3));
        xml.writeAttribute(QStringLiteral("downratio"), fixed(s.downRatio, 3));
        xml.writeAttribute(QStringLiteral("upratio"), fixed(s.upRatio, 3));
        xml.writeAttribute(QStringLiteral("exposure"), fixed(s.exposureS * 1000.0f, 0));
        xml.writeAttribute(QStringLiteral("cooldown"), fixed(s.cooldownS * 1000, 0));
        xml.writeAttribute(QStringLiteral("height"), fixed(static_cast<float>(s.liftHeightMm), 3));
        xml.writeAttribute(QStringLiteral("speed"), fixed(static_cast<float>(s.liftSpeed), 3));
        xml.writeAttribute(QStringLiteral("led_power"), QString::number(s.ledPower));
        xml.writeAttribute(QStringLiteral("flicker"), QString::number(s.flicker ? 1 : 0));
        xml.writeAttribute(QStringLiteral("shrink"), fixed(s.pixelShrink, 3));
        xml.writeAttribute(QStringLiteral("offsetX"), fixed(s.offsetX, 4));
        xml.writeAttribute(QStringLiteral("offsetY"), fixed(s.offsetY, 4));
        // An empty std::function throws when called, hence the test. The fraction uses i, not i +
        // 1: four ranges report 0.9, 0.905, 0.91 and 0.915, so the end of the span is not reported
        // here.
        if (progress)
            progress(0.9f + 0.02f * static_cast<float>(i) / static_cast<float>(n));
    }

    ProfileValues first;
    ProfileValues last;
    // first() and last() need a non-empty list. Without ranges both profiles keep their zeros and
    // the Slice element is still written.
    if (n > 0) {
        first = valuesOf(segments.first(), layers, false);
        last = valuesOf(segments.last(), layers, true);
    }
    writeSlice(xml, first, last);
    xml.writeEndElement(); // Profile
    writeJob(xml, summary, density, price);
    return finish(xml, file);
}

bool TevkSliceInfoWriter::saveSliceInfo(const QString& path, const QString& printerType,
                                        const TevkPrinterProperty& property, const TevkJobSummary& summary,
                                        const TevkSliceLayerInfo& layer, float density, float price)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        return false;
    QXmlStreamWriter xml(&file);
    startDocument(xml);
    writeDevice(xml, printerType, property);
    xml.writeStartElement(QStringLiteral("Profile"));
    // No Segment records are written in this form, so Slice is the only child of Profile. Every
    // field is set from the layer record except the light power.
    ProfileValues values;
    values.exposureS = layer.exposure;
    values.thicknessMm = layer.thickness;
    values.ledPower = 300; // the converter always exposes at this power
    values.flicker = layer.flicker;
    values.cooldownS = layer.cooldown;
    values.liftHeight = static_cast<float>(layer.liftHeight);
    values.liftSpeed = static_cast<float>(layer.liftSpeed);
    // Passing the same values twice makes the plain and the "_bottom" attributes equal: an
    // exposure of 8 s gives "8000" in both.
    writeSlice(xml, values, values);
    xml.writeEndElement(); // Profile
    writeJob(xml, summary, density, price);
    return finish(xml, file);
}
