/*
 * Stacks three buttons over a hand-painted percentage disc and keeps a hidden white cover with a
 * movie in it. The constructor builds everything, the show methods swap which button is visible,
 * and paintEvent reads m_percent and m_colorType afresh at each repaint. Code that writes those
 * two public fields has to call update() for the change to appear. The animation methods only run
 * the movie; showing or hiding m_pShineWidget is a separate step.
 */
#include "TevkCircleWid.h"

#include "TevkButton.h"

#include <QLabel>
#include <QMovie>
#include <QPainter>

TevkCircleWid::TevkCircleWid(QWidget* parent) : QWidget(parent)
{
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint | Qt::WindowSystemMenuHint);

    const QString white = QStringLiteral("background-color:rgb(255, 255, 255);");
    // Created before the buttons, so it starts beneath them in the stacking order and needs
    // raise() to lie over a visible one.
    m_pShineWidget = new QWidget(this);
    m_pShineWidget->setFixedSize(180, 180);
    m_pShineWidget->setStyleSheet(white);
    m_pShineWidget->hide();
    m_pMovieLabel = new QLabel(m_pShineWidget);
    m_pMovieLabel->setFixedSize(180, 180);
    m_pMovieLabel->setStyleSheet(white);
    m_pMovieLabel->move(0, 0);
    m_pMovie = new QMovie(QStringLiteral(":/image/connect.gif"));
    // Reads the label's size, so the label must have its fixed size by now.
    m_pMovie->setScaledSize(m_pMovieLabel->size());
    m_pMovieLabel->setMovie(m_pMovie);

    m_pStartBtn = new TevkButton(this);
    m_pStartBtn->move(10, 10);
    m_pStartBtn->setEnabled(false);
    m_pStartBtn->setToolTip(tr("Start"));
    m_pResumeBtn = new TevkButton(this);
    m_pResumeBtn->move(10, 10);
    m_pResumeBtn->hide();
    m_pResumeBtn->setEnabled(false);
    m_pResumeBtn->setToolTip(tr("Resume"));
    m_pPauseBtn = new TevkButton(this);
    m_pPauseBtn->move(10, 10);
    m_pPauseBtn->hide();
    m_pPauseBtn->setEnabled(false);
    m_pPauseBtn->setToolTip(tr("Reminder: It is NOT recommended to use the PAUSE function unless you have to. "
                               "Pause printing may leave traces on the surface of the model or even cause a "
                               "print failure."));
    m_pResumeBtn->loadPixmap(QStringLiteral(":/image/printprocess_resume.png"));
    m_pStartBtn->loadPixmap(QStringLiteral(":/image/printprocess_start.png"));
    m_pPauseBtn->loadPixmap(QStringLiteral(":/image/printprocess_stop.png"));
    m_pStartBtn->setFixedSize(160, 160);
}

TevkCircleWid::~TevkCircleWid()
{
    // QLabel::setMovie takes no ownership and the movie was created without a parent, so it is
    // deleted by hand.
    delete m_pMovie;
}

// Changes visibility only; the enabled state, false from the constructor on, is left as it is.
void TevkCircleWid::showStartBtn()
{
    m_pStartBtn->show();
    m_pResumeBtn->hide();
    m_pPauseBtn->hide();
}

void TevkCircleWid::showResumeBtn()
{
    m_pResumeBtn->show();
    m_pStartBtn->hide();
    m_pPauseBtn->hide();
}

void TevkCircleWid::showPauseBtn()
{
    m_pPauseBtn->show();
    m_pStartBtn->hide();
    m_pResumeBtn->hide();
}

void TevkCircleWid::animationStart()
{
    m_pMovie->start();
}

void TevkCircleWid::animationStop()
{
    m_pMovie->stop();
}

void TevkCircleWid::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(Qt::black, 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(QRect(5, 5, 170, 170));

    if (m_colorType == 0)
        painter.setBrush(QColor(0, 255, 0, 255));
    else if (m_colorType == 1)
        painter.setBrush(QColor(70, 70, 250, 255));
    pen.setWidth(0);
    painter.setPen(pen);
    // Angles in sixteenths of a degree; 1440 is twelve o'clock and negative spans run clockwise.
    const float angle = float(m_percent * 3.6 * 16);
    const QRectF disc(5.0, 5.0, 170.0, 170.0);
    // At 25 percent the angle is 25 * 3.6 * 16 = 1440, a quarter turn clockwise from twelve to
    // three o'clock.
    painter.drawPie(disc, 1440, int(-angle));

    pen.setWidth(1);
    painter.setPen(pen);
    painter.setBrush(QColor(41, 41, 41, 255));
    pen.setWidth(0);
    painter.setPen(pen);
    // The dark remainder starts where the filled sector ends: at 25 percent it starts at 1440 -
    // 1440 = 0 (three o'clock) and spans -(5760 - 1440) = -4320, three quarters of the circle.
    painter.drawPie(disc, int(1440 - angle), int(-(5760 - angle)));
    pen.setWidth(1);
    painter.setPen(pen);
}
