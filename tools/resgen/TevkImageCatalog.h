#pragma once

#include <QSize>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

class QPainter;

// The table of every picture the resource bundles hold: where it goes, its size in pixels
// and how it is drawn. The sizes are the ones the widgets rely on (a strip's width is its frame
// width times its frame count, because the image buttons cut their frames by division).
// Pictures that two bundles share are listed once with both paths, so the files are identical.
class TevkImageCatalog
{
public:
    using Painter = std::function<void(QPainter& p, const QSize& size, int frame)>;

    struct Entry
    {
        QStringList paths; // relative to the resources folder, e.g. "resources/image/msg_info.png"
        QSize size;        // pixels
        int frames = 1;    // more than one only for GIF animations
        int frameDelayMs = 0;
        Painter paint;
    };

    TevkImageCatalog();

    const QVector<Entry>& entries() const { return m_entries; }

    // Renders every entry below resourcesRoot; returns the number of files written and appends
    // one line per failure to errors.
    int writeAll(const QString& resourcesRoot, QStringList* errors) const;

private:
    void add(const QStringList& paths, int width, int height, Painter paint);
    void addAnimation(const QStringList& paths, int width, int height, int frames, int delayMs, Painter paint);

    void addStore();
    void addLibrary();
    void addShared();
    void addPrinterSetting();
    void addResources();

    QVector<Entry> m_entries;
};
