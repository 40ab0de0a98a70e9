#pragma once

#include <QObject>
#include <QString>

// The advanced settings: hollowing wall and fill, print reports and their folder, the print log
// switch and the manipulators of the 3D view. A write-through cache over the settings store:
// each setter keeps the value and writes its one key at once.
class TevkAdvanceSettingModel : public QObject
{
    Q_OBJECT
public:
    TevkAdvanceSettingModel();

    // Writes the missing keys with their defaults, then loads all six values.
    void init();

    int getWallThickness() const { return m_wallThickness; }
    int getFillStyle() const { return m_fillStyle; }
    bool getOutReports() const { return m_outReports; }
    QString getOutReportsDir() const { return m_outReportsDir; }
    bool getPrintLogStatus() const { return m_printLogStatus; }
    bool getTrackBallVisible() const { return m_trackBallVisible; }

    void setWallThickness(int value);
    void setFillStyle(int value);
    void setOutReports(bool value);
    void setOutReportsDir(const QString& value);
    void setPrintLogOn(bool value);
    // Writes and signals even when the value is unchanged.
    void setTrackBallVisible(bool value);

signals:
    void trackballVisbleChanged(bool visible);

private:
    bool m_printLogStatus = false;
    int m_wallThickness = 0; // mm left when hollowing
    int m_fillStyle = 0;     // 0 Triangular, 1 Grid, 2 Hexagon
    bool m_outReports = false;
    bool m_trackBallVisible = false;
    QString m_outReportsDir;
};
