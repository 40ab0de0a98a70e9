#pragma once

#include <QList>
#include <QPoint>
#include <QString>
#include <QWidget>

class QComboBox;
class QLabel;
class QMenu;
class QPushButton;
class QSignalMapper;
class TevkTextButton;

// The 50-pixel header strip of the main window: logo, the Store, Library and Control page
// buttons, sign-in or account menu, help menu and the printer-model selector, which sets the
// current printer type for the whole program. The window can be dragged by it.
class TevkTitleWidget : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kHeight = 50;
    // A press on a maximised window ends once the pointer strays further than this.
    static constexpr int kMaximisedDragSlackPx = 20;

    explicit TevkTitleWidget(QWidget* parent = nullptr);
    ~TevkTitleWidget() override;

    // The printer types of the selector, in its order.
    static QStringList printerModels();

    QComboBox* printerModelCombo() const { return m_printerModel; }
    const QList<QPushButton*>& pageButtons() const { return m_pageButtons; }
    TevkTextButton* loginButton() const { return m_login; }
    QPushButton* accountButton() const { return m_account; }
    QPushButton* helpButton() const { return m_help; }
    QMenu* helpMenu() const { return m_helpMenu; }
    QMenu* accountMenu() const { return m_accountMenu; }
    bool isDragPressed() const { return m_pressed; }

public slots:
    void onChangedPassword();
    void onLogout();
    void onHelp();
    void onVersionNotes();
    void onHelpButtonPressed();
    void onAccountButtonPressed();
    void setPrinterModel(QString printerType);
    void setPrinterType(QString printerType);
    void changePrinterType(QString printerType);
    void turnPage(QString current_page);
    void onType_changed(int index);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void selectAndApply(int index);
    void runMenu(QPushButton* button, QMenu* menu);
    QWidget* movedWindow() const;

    QLabel* m_logo = nullptr;
    QLabel* m_logoText = nullptr;
    QComboBox* m_printerModel = nullptr;
    QPushButton* m_account = nullptr;
    TevkTextButton* m_login = nullptr;
    QPushButton* m_help = nullptr;
    QList<QPushButton*> m_pageButtons;
    QSignalMapper* m_pageMapper = nullptr;
    QMenu* m_accountMenu = nullptr; // no parent widget: deleted by the destructor
    QMenu* m_helpMenu = nullptr;    // likewise

    bool m_pressed = false;
    QPoint m_dragOffset; // pointer minus window position, screen pixels
    QPoint m_pressPos;   // inside the title bar
};
