/*
 * Shows a frameless dialog that asks for a whole number of seconds and hands it back as the
 * dialog's result code. The constructor builds the title row, prompt, input row and buttons, then
 * wires OK to confirm() and both Cancel and the close button to cancle(). confirm() either keeps
 * the dialog open, ends it with the number, or ends it as a cancel; an empty field also brings up
 * a warning. The window is translucent, so paintEvent() supplies the visible panel and its shadow.
 */
#include "tevkInputTime.h"

#include "TevkDialogPlacement.h"
#include "TevkLineEdit.h"
#include "TevkMessageBox.h"
#include "TevkPanelHost.h"
#include "TevkPushButton.h"
#include "TevkShadowPainter.h"
#include "TevkTextButton.h"
#include "TevkWindowDrag.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {
// A press this close to the top edge grabs the dialog.
constexpr int kDragStripBottomPx = 30;
} // namespace

tevkInputTime::tevkInputTime(QWidget* parent, QString title, QString prompt, QString emptyMessage)
    : QDialog(parent), m_title(std::move(title)), m_prompt(std::move(prompt)), m_emptyMessage(std::move(emptyMessage))
{
    // Without a system frame there is no title bar to drag or close by; the drag band at the top
    // and the close button in the title row take over both jobs.
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    TevkWindowDrag::install(this, TevkWindowDrag::topBand(kDragStripBottomPx));
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::StrongFocus);
    setFixedSize(440, 180);
    TevkDialogPlacement::placeOnShow(this);

    m_pTitleLabel = new QLabel(m_title, this);
    m_pTitleLabel->setObjectName("m_pLabelTitle");
    m_pTitleLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_pTitleLabel->setFixedHeight(23);
    m_pCloseButton = new TevkPushButton(this);
    m_pCloseButton->loadPixmap(":/image/logwin_close", false);
    auto* titleRow = new QHBoxLayout;
    titleRow->addWidget(m_pTitleLabel);
    titleRow->addStretch(1);
    titleRow->addWidget(m_pCloseButton);

    m_pPromptLabel = new QLabel(m_prompt, this);
    m_pPromptLabel->setObjectName("title_label");
    m_pPromptLabel->setWordWrap(false);
    m_pPromptLabel->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);

    m_pTimeLabel = new QLabel(tr("Time:"), this);
    m_pTimeLabel->setFixedWidth(120);
    m_pValueEdit = new TevkLineEdit(this);
    m_pValueEdit->setText(QStringLiteral("10"));
    // Whole seconds, 1 to 99, taken as typed or refused whole when the field is left ("7.25" is
    // refused, never 72).
    m_pValueEdit->setNumberRange(1, 99, 0);
    m_pValueEdit->setTextMargins(5, 0, 0, 0);
    m_pValueEdit->setN(1);
    m_pValueEdit->b_stepEnabled = true;
    m_pValueEdit->secondlabelshow();
    auto* inputRow = new QHBoxLayout;
    inputRow->addStretch(1);
    inputRow->addWidget(m_pTimeLabel);
    inputRow->addSpacing(10);
    inputRow->addWidget(m_pValueEdit);
    inputRow->addStretch(1);

    m_pOkButton = new TevkTextButton(this);
    m_pOkButton->setText(tr("OK"));
    // Pressing Enter in the dialog clicks the default button, so OK works from the keyboard.
    m_pOkButton->setDefault(true);
    m_pOkButton->setFixedSize(90, 23);
    m_pCancelButton = new TevkTextButton(this);
    m_pCancelButton->setText(tr("Cancel"));
    m_pCancelButton->setFixedSize(90, 23);
    auto* buttonRow = new QHBoxLayout;
    buttonRow->addStretch(1);
    buttonRow->addWidget(m_pOkButton);
    buttonRow->addWidget(m_pCancelButton);
    buttonRow->addStretch(1);

    auto* layout = new QVBoxLayout(this);
    // Inside the drawn shadow band.
    layout->setContentsMargins(20, 16, 20, 16);
    layout->addLayout(titleRow);
    layout->addStretch(1);
    layout->addWidget(m_pPromptLabel);
    layout->addSpacing(10);
    layout->addLayout(inputRow);
    layout->addSpacing(10);
    layout->addLayout(buttonRow);
    layout->addStretch(1);

    connect(m_pCloseButton, &QPushButton::clicked, this, &tevkInputTime::cancle);
    connect(m_pCancelButton, &QPushButton::clicked, this, &tevkInputTime::cancle);
    connect(m_pOkButton, &QPushButton::clicked, this, &tevkInputTime::confirm);
}

// The number itself becomes the result code: "25" ends in done(25). An empty field skips the range
// check, because it has its own ending with the warning box.
void tevkInputTime::confirm()
{
    const QString text = m_pValueEdit->text();
    // A refused time (judged as the click on OK left the field, or now) keeps the dialog open, its
    // word beside the field; the next OK takes the time shown.
    if (!text.isEmpty() && (!m_pValueEdit->takeTyped() || !m_pValueEdit->shownRefusal().isEmpty()))
        return;
    if (!text.isEmpty()) {
        bool ok = false;
        // Base 10 is given explicitly, so "08" reads as 8. Text that still is no integer ends as a
        // cancel.
        const int value = text.toInt(&ok, 10);
        if (ok) {
            m_value = value;
            // QDialog emits accepted() only for code 1 and rejected() only for 0, so callers must
            // use the exec() result or finished(int), not accepted().
            done(m_value);
        } else {
            done(QDialog::Rejected);
        }
        close();
        return;
    }
    // The dialog is hidden before the box appears, since this stay-on-top window could otherwise
    // cover it. With no panel host installed the box gets no parent.
    done(QDialog::Rejected);
    QWidget* boxParent = nullptr;
    if (TevkPanelHost* host = TevkPanelHost::installed())
        boxParent = host->workspacePage();
    TevkMessageBox::warning(boxParent, QPoint(), tr("Warning"), m_emptyMessage, tr("OK"), nullptr);
}

void tevkInputTime::cancle()
{
    // done() stores the 0 and hides the dialog first; close() then acts on a window that already
    // has its result.
    done(QDialog::Rejected);
    close();
}

void tevkInputTime::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    TevkShadowPainter::drawShadow(painter, width(), height());
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    // Leaves 12 pixels on each side for the shadow: at 440 by 180 the white panel is 416 by 156.
    painter.drawRect(rect().adjusted(12, 12, -12, -12));
}
