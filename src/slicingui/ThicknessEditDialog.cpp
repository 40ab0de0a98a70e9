/*
 * Takes one layer thickness and two exposure times from the user and closes as accepted only when
 * the thickness passes its checks. Callers fill the fields through the setters, giving the known
 * thicknesses before OK is pressed, since duplicates are looked for only in that list. The getters
 * read the fields live; no entered value is kept apart from them.
 */
#include "ThicknessEditDialog.h"

#include "TevkMessageBox.h"
#include "TevkNumberField.h"
#include "ui_ThicknessEditDialog.h"

#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRegularExpression>

ThicknessEditDialog::ThicknessEditDialog(QWidget* parent)
    : TevkFramedSettingsDialog(parent), m_ui(new Ui_ThicknessEditDialog)
{
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    m_ui->setupUi(this);

    // The unit sits inside the field, at its right end.
    auto* unitLayout = new QHBoxLayout(m_ui->thicknessLineEdit);
    unitLayout->setContentsMargins(0, 0, 5, 0);
    auto* unit = new QLabel(m_ui->thicknessLineEdit);
    unit->setPixmap(QPixmap(QStringLiteral(":/image/unit_mm")));
    unit->setStyleSheet(QStringLiteral("border:0px"));
    unitLayout->addStretch();
    unitLayout->addWidget(unit, 0, Qt::AlignRight);

    // Each field takes a number as a whole when it is left, or refuses it whole with a word: the
    // thickness 0.010 to 0.500 mm in steps of 0.005, the times with the decimal their boxes show.
    TevkNumberField::attach(m_ui->thicknessLineEdit, 0.01, 0.5, 3)->setStep(0.005);
    // Limits and decimals come from the form's own boxes, so changing them there changes what is
    // accepted here too.
    for (QDoubleSpinBox* time : {m_ui->exposureSpinBox, m_ui->firstThreeExposure})
        TevkNumberField::attach(time, time->minimum(), time->maximum(), time->decimals());
    connect(m_ui->m_pBtnAboutusClose, &QPushButton::clicked, this, &QDialog::reject);
}

// Defined here because the unique_ptr needs the complete Ui class to delete it, and the header
// only declares that class.
ThicknessEditDialog::~ThicknessEditDialog() = default;

// Three branches cover 0.01 to 0.095, 0.1 to 0.495 and 0.5 itself: "0.125" and "0.50" match, while
// "0.005", "0.123" and "0.505" do not.
QString ThicknessEditDialog::thicknessPattern()
{
    return QStringLiteral("0\\.(0[1-9][05]?|[1-4][0-9]?[05]?|50?0?)");
}

// Pads to the field's form, so 0.05 is shown as "0.050".
void ThicknessEditDialog::setThickness(double thickness)
{
    m_ui->thicknessLineEdit->setText(QString::number(thickness, 'f', 3));
}

void ThicknessEditDialog::setExposure(double exposure)
{
    m_ui->exposureSpinBox->setValue(exposure);
}

void ThicknessEditDialog::setFirstThreeExposure(double exposure)
{
    m_ui->firstThreeExposure->setValue(exposure);
}

void ThicknessEditDialog::setExistedThickness(const QVector<double>& thicknesses)
{
    m_existedThickness = thicknesses;
}

double ThicknessEditDialog::getThickness() const
{
    return m_ui->thicknessLineEdit->text().toDouble();
}

double ThicknessEditDialog::getExposure() const
{
    return m_ui->exposureSpinBox->value();
}

double ThicknessEditDialog::getFirstThreeExposure() const
{
    return m_ui->firstThreeExposure->value();
}

bool ThicknessEditDialog::isThicknessEmpty() const
{
    return m_ui->thicknessLineEdit->text().isEmpty();
}

bool ThicknessEditDialog::isThicknessValid() const
{
    static const QRegularExpression whole(QRegularExpression::anchoredPattern(thicknessPattern()));
    return whole.match(m_ui->thicknessLineEdit->text()).hasMatch();
}

// Compares numbers, not texts: "0.05" and "0.050" are the same thickness.
bool ThicknessEditDialog::isThicknessUnique() const
{
    return !m_existedThickness.contains(getThickness());
}

void ThicknessEditDialog::on_ok_clicked()
{
    // OK by its key leaves no field: a refused typing stays shown with its word.
    if (!TevkNumberField::judgeFocused())
        return;
    // Form is checked before uniqueness because text that is no number reads as 0.0 and would pass
    // as unique.
    QString message;
    if (isThicknessEmpty())
        message = tr("Layer Thickness is Null or empty. Please try again.");
    else if (!isThicknessValid())
        message = tr("Please enter a valid Layer Thickness.");
    else if (!isThicknessUnique())
        message = tr("Layer Thickness already exists. Please enter a different Layer Thickness.");
    if (!message.isEmpty()) {
        TevkMessageBox::warning(nullptr, QPoint(0, 0), tr("Warning"), message, tr("OK"), this);
        return;
    }
    accept();
}

void ThicknessEditDialog::on_cancel_clicked()
{
    reject();
}
