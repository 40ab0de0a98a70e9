#pragma once

#include <QWidget>

class LibraryUI;
class StoreWidget;
class TevkDeviceInformationBar;
class TevkLayout;

// The area below the title bar: the store page, the library page, the workspace and the printer
// bar side by side. The main window decides which of them show; the container keeps the printers'
// floating panels anchored to its top-right corner, and while one is shown the pages give up its
// width, so that it covers nothing of them.
class TevkMainDisplayWidget : public QWidget
{
    Q_OBJECT
public:
    // Where the printer panels float: this far from the right edge and from the top.
    static constexpr int kPanelRightMargin = 50;
    static constexpr int kPanelTop = 40;

    explicit TevkMainDisplayWidget(QWidget* parent = nullptr);
    ~TevkMainDisplayWidget() override;

    // Creates the four parts and their wiring; once.
    void init();
    // The main window moved: the panels that follow it move too.
    void onMoving();

    StoreWidget* storeWidget() const { return m_store; }
    LibraryUI* libraryUI() const { return m_library; }
    TevkLayout* workspace() const { return m_workspace; }
    TevkDeviceInformationBar* deviceBar() const { return m_deviceBar; }

protected:
    void enterEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void placePanels();
    // The column left of the bar takes the width of the shown printer panel, none while none is.
    void reservePanelSpace();

    StoreWidget* m_store = nullptr;
    LibraryUI* m_library = nullptr;
    TevkLayout* m_workspace = nullptr;
    TevkDeviceInformationBar* m_deviceBar = nullptr;
    QWidget* m_panelSpace = nullptr; // the shown printer panel stands over it
};
