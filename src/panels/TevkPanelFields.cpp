/*
 * Creates the spin boxes, labels and layouts of the transform panels with one common look and
 * behaviour. Widgets belong to the parent passed in, while the axis grid is returned for the
 * caller to place.
 */
#include "TevkPanelFields.h"

#include <QBoxLayout>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QLabel>

QDoubleSpinBox* TevkPanelFields::numberField(QWidget* parent, double minimum, double maximum, double step, int decimals,
                                             const QString& suffix, double value)
{
    auto* field = new QDoubleSpinBox(parent);
    field->setRange(minimum, maximum);
    field->setSingleStep(step);
    field->setDecimals(decimals);
    field->setSuffix(suffix);
    // Set after range and decimals, because the value is rounded and clamped by them: with one
    // decimal and a minimum of 0.5, a value of 0.2 becomes 0.5. No receiver can be connected yet,
    // so nobody hears it.
    field->setValue(value);
    // A value goes out on Enter, on leaving the field or on a step, not at every key.
    field->setKeyboardTracking(false);
    field->setAlignment(Qt::AlignCenter);
    field->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return field;
}

QLabel* TevkPanelFields::caption(QWidget* parent, const QString& text)
{
    auto* label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignCenter);
    label->setLayoutDirection(Qt::LeftToRight);
    label->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
    return label;
}

QLabel* TevkPanelFields::addTitle(QBoxLayout* layout, QWidget* parent, const QString& text)
{
    auto* title = new QLabel(text, parent);
    title->setObjectName(QStringLiteral("title_label"));
    auto* row = new QHBoxLayout;
    row->addWidget(title, 0, Qt::AlignLeft);
    layout->addLayout(row);
    return title;
}

// The grid has no parent; the caller must add it to a layout, which then owns it.
QGridLayout* TevkPanelFields::axisGrid(QLabel* const captions[3], QDoubleSpinBox* const fields[3])
{
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(0);
    grid->setVerticalSpacing(3);
    for (int row = 0; row < 3; ++row) {
        grid->addWidget(captions[row], row, 0);
        grid->addWidget(fields[row], row, 1);
    }
    return grid;
}
