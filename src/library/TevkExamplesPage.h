#pragma once

#include "TevkLibraryPage.h"

#include <QList>
#include <QObject>
#include <QString>

class ExampleItem;
class LibraryUI;
class QTableWidget;

// The example projects carried in the library bundle, by printing mode. A double click opens the
// project in the workspace after the JVX check and after a changed scene was offered for saving;
// when the user saves first, the project opens once that save is done.
class TevkExamplesPage : public QObject, public TevkLibraryPage
{
    Q_OBJECT
public:
    static const char* const kNormalFolder;
    static const char* const kJvxFolder;

    explicit TevkExamplesPage(LibraryUI* library);
    ~TevkExamplesPage() override;

    void activate(int type) override;

    // Lists the projects of one resource folder and shows them.
    void loadExampleMode(const QString& folder);
    const QList<ExampleItem*>& items() const { return m_items; }

public slots:
    void on_m_exampleTableWidget_cellDoubleClicked(int row, int column);

private:
    void onUpdateExampleTableWidget();
    bool jvxShown() const;
    void openExample(const QString& path);

    LibraryUI* m_library = nullptr;
    QTableWidget* m_table = nullptr;
    QList<ExampleItem*> m_items;
    QString m_exampleAfterSave; // the project to open when the save the user chose is done
    quint64 m_exampleSave = 0;  // that save's ticket: other saves end too, the close's or a print's
};
