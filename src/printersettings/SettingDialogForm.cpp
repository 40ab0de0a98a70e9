/*
 * Builds the printer settings dialog's widgets in code and stores them in the form's public
 * pointers, which are null until setupUi has run. Two local lambdas in setupUi each build one kind
 * of row from the helper functions, add it to the vertical layout and close it with a separator.
 * The order of the calls is therefore the order of the rows on screen. The widgets are children of
 * the dialog, which deletes them; the form itself frees nothing.
 */
#include "SettingDialogForm.h"

#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QSlider>
#include <QVBoxLayout>
#include <QWidget>

namespace {

// A free function has no translation context of its own, so it names the dialog's class and shares
// that class's translations.
QString tr(const char* text)
{
    return QCoreApplication::translate("SettingDialog", text);
}

QLabel* textLabel(QWidget* parent, const char* name, const char* text)
{
    auto* label = new QLabel(tr(text), parent);
    label->setObjectName(QLatin1String(name));
    label->setWordWrap(true);
    label->setFrameShape(QFrame::NoFrame);
    return label;
}

// A width of zero or less leaves the size to the layout, and h is then ignored.
QLabel* iconLabel(QWidget* parent, const char* name, int w, int h)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setAlignment(Qt::AlignCenter);
    if (w > 0)
        label->setFixedSize(w, h);
    return label;
}

QFrame* separator(QWidget* parent, const char* name)
{
    auto* line = new QFrame(parent);
    line->setObjectName(QLatin1String(name));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

// The layout has no parent yet; it gets one when the caller adds it to the form's main layout.
QHBoxLayout* rowLayout(int rightMargin)
{
    auto* row = new QHBoxLayout;
    row->setSpacing(0);
    row->setContentsMargins(0, 0, rightMargin, 0);
    return row;
}

} // namespace

// Expects a widget without a layout, because the QVBoxLayout constructor below installs itself on
// dialog.
void SettingDialogForm::setupUi(QWidget* dialog)
{
    dialog->setObjectName(QStringLiteral("SettingDialog"));
    dialog->setWindowTitle(tr("Printer Settings"));
    dialog->resize(177, 382);
    dialog->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    layout = new QVBoxLayout(dialog);
    layout->setSpacing(5);
    layout->setContentsMargins(5, 2, 2, 2);

    // The widget parameters are references to pointers, so each call fills the form's own members.
    // The object names repeat the member names, which lets style sheets and findChild reach the
    // same widgets.
    auto simpleRow = [&](QLabel*& text, const char* textName, const char* caption, QLabel*& icon, const char* iconName,
                         int w, int h, QFrame*& line, const char* lineName, int margin) {
        QHBoxLayout* row = rowLayout(margin);
        text = textLabel(dialog, textName, caption);
        icon = iconLabel(dialog, iconName, w, h);
        row->addWidget(text);
        row->addWidget(icon);
        layout->addLayout(row);
        line = separator(dialog, lineName);
        layout->addWidget(line);
    };
    // The numbers in the separator names are not row positions: from top to bottom the lines are
    // 2, 5, 3 and 4.
    simpleRow(m_pLabelSetWifi, "m_pLabelSetWifi", "setwifi", m_pLabelSetwifiImg, "m_pLabelSetwifiImg", 16, 16,
              m_pLineSettingDialog2, "m_pLineSettingDialog2", 6);
    simpleRow(m_pLabelFixedIP, "m_pLabelFixedIP", "Fixed IP", m_pLabelFixedIPImage, "m_pLabelFixedIPImage", 16, 16,
              m_pLineSettingDialog5, "m_pLineSettingDialog5", 6);
    simpleRow(m_pLabelUpdate, "m_pLabelUpdate", "update", m_pLabelUpdateImg, "m_pLabelUpdateImg", 16, 16,
              m_pLineSettingDialog3, "m_pLineSettingDialog3", 6);
    // The switch is 31 by 16, the same size that setB_remoteMonitored fixes before it scales its
    // image.
    simpleRow(m_pLabelRemoteMonitor, "m_pLabelRemoteMonitor", "Remote Monitoring", m_pLabelRemoteMonitorSwitch,
              "m_pLabelRemoteMonitorSwitch", 31, 16, m_pLineSettingDialog4, "m_pLineSettingDialog4", 1);

    // The caption sits above its slider in a column, with the icon to the right of both.
    auto accessoryRow = [&](QLabel*& text, const char* textName, const char* caption, QSlider*& slider,
                            const char* sliderName, QLabel*& icon, const char* iconName, QFrame*& line,
                            const char* lineName) {
        QHBoxLayout* row = rowLayout(6);
        auto* column = new QVBoxLayout;
        column->setSpacing(2);
        text = textLabel(dialog, textName, caption);
        slider = new QSlider(Qt::Horizontal, dialog);
        slider->setObjectName(QLatin1String(sliderName));
        slider->setMaximumHeight(5);
        column->addWidget(text);
        column->addWidget(slider);
        row->addLayout(column);
        icon = iconLabel(dialog, iconName, 16, 15);
        // The pixmap is stretched to the fixed 16 by 15 label, whatever its own size.
        icon->setScaledContents(true);
        row->addWidget(icon);
        layout->addLayout(row);
        line = separator(dialog, lineName);
        layout->addWidget(line);
    };
    accessoryRow(mLabel_LED, "mLabel_LED", "LED Panel", horizontalSlider_LED, "horizontalSlider_LED", mLabel_LED_Img,
                 "mLabel_LED_Img", m_pLineLED, "m_pLineLED");
    accessoryRow(mLabel_LCD, "mLabel_LCD", "LCD Screen", horizontalSlider_LCD, "horizontalSlider_LCD", mLabel_LCD_Img,
                 "mLabel_LCD_Img", m_pLineLCD, "m_pLineLCD");
    accessoryRow(mLabel_AirPump, "mLabel_AirPump", "Air Pump", horizontalSlider_AirPump, "horizontalSlider_AirPump",
                 mLabel_AirPump_Img, "mLabel_AirPump_Img", m_pLineAirpump, "m_pLineAirpump");
    accessoryRow(mLabel_WaterPump, "mLabel_WaterPump", "Water Pump", horizontalSlider_WaterPump,
                 "horizontalSlider_WaterPump", mLabel_WaterPump_Img, "mLabel_WaterPump_Img", m_pLineWaterpump,
                 "m_pLineWaterpump");
    accessoryRow(mLabel_ResinPump, "mLabel_ResinPump", "Resin Pump Tube", horizontalSlider_ResinPump,
                 "horizontalSlider_ResinPump", mLabel_ResinPump_Img, "mLabel_ResinPump_Img", m_pLineResinpump,
                 "m_pLineResinpump");
}
