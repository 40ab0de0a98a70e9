#pragma once

#include <QList>
#include <QWidget>

namespace TevkStore {
class DetailModel;
class Comment;
} // namespace TevkStore

// The store's detail page of one model. The operations the reply dispatcher calls are virtual so
// that a test can watch them.
class ModelDetailWidget : public QWidget
{
    Q_OBJECT
public:
    explicit ModelDetailWidget(QWidget* parent = nullptr);
    ~ModelDetailWidget() override;

    // Takes ownership of the record, destroying the previous one.
    virtual void displayModel(TevkStore::DetailModel* model, bool favourite);
    virtual void setCommitTotal(int total);
    virtual void displayComment(QList<TevkStore::Comment*> comments);

    TevkStore::DetailModel* model() const { return m_model; }
    int commitTotal() const { return m_commitTotal; }

public slots:
    void addFavorite(bool ok);

protected:
    TevkStore::DetailModel* m_model = nullptr;
    int m_commitTotal = 0;
};
