#pragma once

#include <QDialog>
#include <QPoint>
#include <QString>

class QPainter;
class TevkPrintProcessWid;
class TevkWindowDrag;

// The look shared by the printer's calibration dialogs and the factory panel: frameless, a thin
// picture border, a white body and a blue title band, moved with the left mouse button. The small
// step-by-step dialogs move from anywhere on their surface; the larger ones, whose body is full of
// fields, only from the top of the title band.
class TevkCalibrationFrame : public QDialog
{
    Q_OBJECT
public:
    enum class DragRule
    {
        Anywhere,
        TitleBand // a press within the top kTitleDragPx pixels
    };
    static constexpr int kTitleDragPx = 30;
    static constexpr int kTitleBandPx = 50;

    TevkCalibrationFrame(QWidget* parent, DragRule rule);

    void drawShadow(QPainter& painter);
    bool isDragging() const;

    // The style sheet of every push button of the step-by-step dialogs but the close button.
    static QString buttonStyle();

    // Where the dialogs' message boxes go: the workspace page of the shell, and its window.
    static QWidget* workspace();
    static QWidget* mainWindow();
    // The print panel showing the printer of that serial number, null when none does. The
    // application installs the lookup (the printer bar); without one nothing is found.
    using PanelFinder = TevkPrintProcessWid* (*)(const QString& serialNumber);
    static void setPanelFinder(PanelFinder finder);
    static TevkPrintProcessWid* findPanel(const QString& serialNumber);
    // The box of a dialog that found no panel for its printer.
    static void showNoPrinter(const QString& serialNumber);

    // What Calibrate makes of a low and a high threshold field. The fields show reading minus
    // reference, which may lie outside an int: such a value, or one at the limit, is no threshold
    // the printer can take.
    enum class Thresholds
    {
        Ok, // low and high are set, low below high
        Empty,
        Invalid,
        NotAscending
    };
    static Thresholds readThresholds(const QString& lowText, const QString& highText, int* low, int* high);

protected slots:
    // The close button of the forms' title row, connected by its object name.
    void on_m_pBtnAboutusClose_clicked() { close(); }

protected:
    // Frameless application-modal top-level window with the system menu.
    void applyWindowSetup();

    void paintEvent(QPaintEvent* event) override;

private:
    DragRule m_rule;
    TevkWindowDrag* m_drag; // owned by the frame as its child
};
