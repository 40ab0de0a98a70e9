#pragma once

#include <QDoubleSpinBox>
#include <QString>

class QBoxLayout;
class QGridLayout;
class QLabel;
class QWidget;

// The pieces the three transform panels share: number fields that report only finished values,
// centred axis captions, the title row and the grid of X, Y and Z rows.
class TevkPanelFields
{
public:
    static QDoubleSpinBox* numberField(QWidget* parent, double minimum, double maximum, double step, int decimals,
                                       const QString& suffix, double value);
    static QLabel* caption(QWidget* parent, const QString& text);
    // The title label ("title_label", which the style sheet addresses) alone in a row.
    static QLabel* addTitle(QBoxLayout* layout, QWidget* parent, const QString& text);
    // Rows X, Y, Z: caption in column 0, field in column 1.
    static QGridLayout* axisGrid(QLabel* const captions[3], QDoubleSpinBox* const fields[3]);

    // Makes or undoes the value connections of the three axis fields; a panel shows a value with
    // them undone so that showing never sends an edit back.
    template <typename Panel>
    static void connectValues(bool on, QDoubleSpinBox* const (&fields)[3], Panel* panel,
                              void (Panel::*const (&receivers)[3])(double))
    {
        const auto signal = QOverload<double>::of(&QDoubleSpinBox::valueChanged);
        for (int i = 0; i < 3; ++i) {
            if (on)
                QObject::connect(fields[i], signal, panel, receivers[i]);
            else
                QObject::disconnect(fields[i], signal, panel, receivers[i]);
        }
    }
};
