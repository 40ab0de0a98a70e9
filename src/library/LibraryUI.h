#pragma once

#include <QWidget>

class QListWidget;

// The library page, in its least form: the example projects that come with the program. Opening
// one hands its path to the opener (the main window opens it in the workspace). The library work
// grows it into the online model library.
class LibraryUI : public QWidget
{
    Q_OBJECT
public:
    explicit LibraryUI(QWidget* parent = nullptr);
    ~LibraryUI() override;

    QListWidget* list() const { return m_list; }

signals:
    // A double click on an entry: the path of the file it stands for.
    void openFileRequested(const QString& path);

private:
    QListWidget* m_list = nullptr;
};
