#pragma once

#include <QWidget>

class Ui_m_pWidgetMainStore;
class TitleUI;
class ModelView;
class ModelDetailWidget;

// The store page: the title bar above the model grid and the detail page, of which the reply
// dispatcher shows one at a time. The page wires the three to each other and to the dispatcher,
// shows the dispatcher's messages while it is on screen, and signs the remembered customer in
// while it is built when the settings ask for it.
class StoreWidget : public QWidget
{
    Q_OBJECT
public:
    explicit StoreWidget(QWidget* parent = nullptr);
    ~StoreWidget() override;

    TitleUI* titleUI() const { return m_pTitleUI; }
    ModelView* modelView() const { return m_pModelView; }
    ModelDetailWidget* modelDetail() const { return m_pModelDetail; }

    // The remembered sign-in: reads the store's settings group and, when its flag is set, signs
    // in with the user name and the keyring's password for it. A password still written in the
    // settings (an older version put it there) moves to the keyring and leaves the file.
    static void autoSignIn();

public slots:
    // Dropped unless the page is on screen and the text is not empty; nothing is kept for later.
    void error(QString errorMsg);
    void success(QString msg);

private:
    bool showsMessage(const QString& text) const;

    Ui_m_pWidgetMainStore* ui = nullptr;
    TitleUI* m_pTitleUI = nullptr;
    ModelView* m_pModelView = nullptr;
    ModelDetailWidget* m_pModelDetail = nullptr;
};
