#pragma once

#include <QWidget>

class QLabel;
class QMovie;
class TevkButton;

// The round control of a printer panel: Start, Resume and Pause stacked at one place in front of
// a progress ring, and a white animated cover while the resin pump runs. The panel decides which
// button shows and writes the ring's percentage and colour directly.
class TevkCircleWid : public QWidget
{
    Q_OBJECT
public:
    explicit TevkCircleWid(QWidget* parent);
    ~TevkCircleWid() override;

    void showStartBtn();
    void showResumeBtn();
    void showPauseBtn();
    void animationStart();
    void animationStop();

    TevkButton* m_pStartBtn = nullptr;
    TevkButton* m_pResumeBtn = nullptr;
    TevkButton* m_pPauseBtn = nullptr;
    int m_percent = 0;   // 0 to 100
    int m_colorType = 0; // 0 green (printing), 1 blue (job transfer); others leave the sector unfilled
    QWidget* m_pShineWidget = nullptr;
    QLabel* m_pMovieLabel = nullptr;
    QMovie* m_pMovie = nullptr;

protected:
    void paintEvent(QPaintEvent* event) override;
};
