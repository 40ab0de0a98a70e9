#pragma once

#include <QFont>
#include <QMutex>
#include <QString>
#include <QWidget>

#include <functional>

// The status line under the 3D view: a flat bar filled from the left with the progress of the
// current long task and a caption centred over it ("Loading: 43%", "Ready").
class TevkProgressBar : public QWidget
{
    Q_OBJECT
public:
    // Milliseconds from any fixed origin; only differences are used.
    using Clock = std::function<qint64()>;

    explicit TevkProgressBar(QWidget* parent = nullptr);
    // Clears probar_wid when it designates this bar, so that no later handler connects to a
    // destroyed bar (the workspace goes before the worker thread has stopped).
    ~TevkProgressBar() override;

    int getPercent() const { return m_percent; }
    QString getCaption() const { return m_caption; }
    // A word for the user that stands in the caption's place until it is cleared (set empty): in
    // place of the caption of an idle bar ("Ready", a job's figures), after a running task's.
    void setMessage(const QString& text);
    QString message() const { return m_message; }

    // The font the caption is painted in, for a word that must be fitted to the bar beforehand.
    static QFont captionFont();

    // Tests drive the refresh throttle with a clock of their own; the default is a monotonic one.
    void setClock(Clock clock);

public slots:
    // Offers a new caption and fill. Taken when a task starts (0), ends (100), or when the percent
    // changed and 200 ms passed since the last one taken; otherwise dropped, caption included.
    void setinfo(QString text, int percent);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void restartClock();
    qint64 elapsedMs() const;

    int m_percent = 100;
    QString m_caption = QStringLiteral("Ready");
    QString m_message;
    Clock m_clock;
    qint64 m_clockStartMs = 0;
    int m_lastRefreshMs = 0; // clock reading at the last update taken
};

// The application's one status bar. Set once by the workspace when it builds the bar, before any
// long task runs; progress handlers connect to it when they are made, on worker threads, while
// the bar is destroyed on the GUI thread: read, set and cleared only while holding probar_lock.
extern TevkProgressBar* probar_wid;
extern QMutex probar_lock;
