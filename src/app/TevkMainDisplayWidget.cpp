#include "TevkMainDisplayWidget.h"

#include "LibraryUI.h"
#include "StoreWidget.h"
#include "TevkDeviceInformationBar.h"
#include "TevkLayout.h"
#include "TevkOverrideCursor.h"
#include "TevkPrintProcessWid.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPointer>

TevkMainDisplayWidget::TevkMainDisplayWidget(QWidget* parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

TevkMainDisplayWidget::~TevkMainDisplayWidget() = default;

void TevkMainDisplayWidget::init()
{
    if (m_store)
        return;
    m_store = new StoreWidget(this);
    m_store->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_library = new LibraryUI(this);
    m_workspace = new TevkLayout(this);
    m_deviceBar = new TevkDeviceInformationBar(this);
    // The library prints on the printer whose panel the bar shows.
    m_library->setPrinterBar(m_deviceBar);

    auto* layout = new QHBoxLayout;
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_store);
    layout->addWidget(m_library);
    layout->addWidget(m_workspace);
    m_panelSpace = new QWidget(this);
    m_panelSpace->setObjectName(QStringLiteral("printerPanelSpace"));
    m_panelSpace->hide();
    layout->addWidget(m_panelSpace);
    layout->addWidget(m_deviceBar);
    setLayout(layout);

    m_store->hide();
    m_library->hide();
    m_workspace->hide();
    m_deviceBar->hide();
    m_workspace->setMouseTracking(true);
    m_library->setMouseTracking(true);
    // A printer listed after the last resize floats at its anchor too.
    connect(m_deviceBar, &TevkDeviceInformationBar::deviceListChanged, this, &TevkMainDisplayWidget::placePanels);
    // A finished job goes to the panels of its printer type; a print request to an idle printer.
    connect(m_workspace, &TevkLayout::sliceFileNameChanged, m_deviceBar,
            &TevkDeviceInformationBar::onSliceFileNameChanged);
    connect(m_workspace, &TevkLayout::startPrint, m_deviceBar, &TevkDeviceInformationBar::onStartPrint);
    // A one-click print searches the network first, so that its print request finds a network
    // printer that nobody had searched for yet.
    m_workspace->setFindPrintersHook([bar = QPointer<TevkDeviceInformationBar>(m_deviceBar)] {
        if (bar)
            bar->onFindPrinters();
    });
}

void TevkMainDisplayWidget::onMoving()
{
    if (!m_deviceBar)
        return;
    for (TevkPrintProcessWid* panel : m_deviceBar->printerPanels())
        panel->onMoving();
}

void TevkMainDisplayWidget::placePanels()
{
    for (TevkPrintProcessWid* panel : m_deviceBar->printerPanels()) {
        panel->move(width() - kPanelRightMargin - panel->width(), kPanelTop);
        panel->installEventFilter(this); // once: installing it again replaces it
    }
    reservePanelSpace();
}

void TevkMainDisplayWidget::reservePanelSpace()
{
    if (!m_panelSpace || !m_deviceBar)
        return;
    int shown = 0;
    for (TevkPrintProcessWid* panel : m_deviceBar->printerPanels())
        if (panel->isVisibleTo(this))
            shown = qMax(shown, panel->width());
    m_panelSpace->setFixedWidth(shown);
    m_panelSpace->setVisible(shown > 0);
}

bool TevkMainDisplayWidget::eventFilter(QObject* watched, QEvent* event)
{
    if ((event->type() == QEvent::Show || event->type() == QEvent::Hide) && qobject_cast<TevkPrintProcessWid*>(watched))
        reservePanelSpace();
    return QWidget::eventFilter(watched, event);
}

void TevkMainDisplayWidget::resizeEvent(QResizeEvent* event)
{
    if (m_store && m_library && m_workspace && m_deviceBar)
        placePanels();
    QWidget::resizeEvent(event);
}

void TevkMainDisplayWidget::enterEvent(QEvent* event)
{
    // The frame's resize cursors end where the pages begin.
    TevkOverrideCursor::set(Qt::ArrowCursor);
    QWidget::enterEvent(event);
}
