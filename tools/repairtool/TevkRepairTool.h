#pragma once

#include <QDialog>
#include <QPointer>
#include <QStringList>

class QLabel;
class QProgressBar;
class RepairImpl;

// A small frameless dialog with a caption and a progress bar around the file repair worker. The
// request signal runs the worker synchronously; its result is forwarded as sig_finished.
class TevkRepairTool : public QDialog
{
    Q_OBJECT
public:
    explicit TevkRepairTool(QWidget* parent = nullptr);
    ~TevkRepairTool() override;

    void initWidget();

    // The progress callback handed to every repair step. A value equal to the previous one is
    // ignored; otherwise the bar follows at most once per 100 ms, the clock starting at the first
    // new value. Always true: the repair is never asked to stop.
    static bool QCallBack(int pos, const char* text);

    // The bar and the caption of the newest dialog; shared by every dialog of the process.
    // Guarded, so a callback after that dialog is gone updates nothing.
    static QPointer<QProgressBar> qb;
    static QPointer<QLabel> m_text;

    RepairImpl* worker() const { return m_worker; }

signals:
    void sig_finished(QStringList);
    void sig_repairMesh(QStringList);
    void sig_setValue(int);

private:
    RepairImpl* m_worker = nullptr; // owned, no QObject parent
};
