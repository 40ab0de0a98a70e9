/*
 * Builds a small modal dialog with a progress bar and a Cancel button, and shows the figures its
 * caller feeds in. It runs no task itself: Cancel only rejects the dialog, so stopping the work is
 * up to the caller. Both constructors run SetupUI() first, because it creates the widgets that the
 * other methods use without a null test.
 */
#include "TevkLoadingBar.h"

#include <QHBoxLayout>
#include <QProgressBar>
#include <QPushButton>

#include <climits>

TevkLoadingBar::TevkLoadingBar(QWidget* parent) : QDialog(parent)
{
    SetupUI(false);
    connect(m_cancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

TevkLoadingBar::TevkLoadingBar(int min, int max, bool, QWidget* parent) : QDialog(parent)
{
    setModal(true);
    SetupUI(false);
    m_bar->setMaximum(max);
    m_bar->setMinimum(min);
    connect(m_cancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

TevkLoadingBar::~TevkLoadingBar() = default;

void TevkLoadingBar::SetupUI(bool)
{
    // CustomizeWindowHint turns off the default title bar hints, so the title shows without a
    // close button; Escape still rejects, as in other QDialogs.
    setWindowFlags(Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    resize(364, 42);
    setMaximumHeight(42);
    setMaximumWidth(364);
    m_layout = new QHBoxLayout(this);
    m_layout->setObjectName(QStringLiteral("horizontalLayout"));
    m_bar = new QProgressBar(this);
    m_bar->setObjectName(QStringLiteral("progressBar"));
    m_bar->setValue(0);
    m_layout->addWidget(m_bar);
    m_cancelButton = new QPushButton(tr("Cancel"), this);
    m_cancelButton->setObjectName(QStringLiteral("pushButton"));
    m_layout->addWidget(m_cancelButton);
    setModal(true);
}

void TevkLoadingBar::SetupConnections()
{
    connect(m_cancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

void TevkLoadingBar::setMax(int max)
{
    m_bar->setMaximum(max);
}

void TevkLoadingBar::setMin(int min)
{
    m_bar->setMinimum(min);
}

void TevkLoadingBar::setValue(int val)
{
    m_bar->setValue(val);
}

void TevkLoadingBar::setDescription(QString str)
{
    setWindowTitle(str);
}

void TevkLoadingBar::setProgress(qlonglong fraction, qlonglong total)
{
    // Narrowing a large count to int would keep only its low 32 bits and show nonsense.
    qlonglong divisor = 1;
    // Both counts share one power of two, which keeps their ratio. For 3000000000 of 6000000000
    // the divisor ends at 4, giving 750000000 of 1500000000.
    while (total / divisor > INT_MAX || fraction / divisor > INT_MAX || total / divisor < INT_MIN ||
           fraction / divisor < INT_MIN)
        divisor *= 2;
    // The maximum goes first, since QProgressBar ignores a value outside its current range.
    m_bar->setMaximum(static_cast<int>(total / divisor));
    m_bar->setValue(static_cast<int>(fraction / divisor));
}

void TevkLoadingBar::useCancelButton(bool use)
{
    if (use) {
        m_layout->addWidget(m_cancelButton);
        m_cancelButton->show();
    } else {
        // The button remains a child of the dialog, so it must also be hidden, and it can be put
        // back later.
        m_layout->removeWidget(m_cancelButton);
        m_cancelButton->hide();
    }
}

int TevkLoadingBar::GetValue()
{
    return m_bar->value();
}
