#pragma once

#include "TevkStoreUploadModel.h"

#include <QWidget>

class QLabel;

// The review-state cell of an uploaded model's row: a short text and an icon.
class UploadModelStateUI : public QWidget
{
    Q_OBJECT
public:
    explicit UploadModelStateUI(TevkStore::UploadModel::ModelLevel level, QWidget* parent = nullptr);

    // A level above 4 changes nothing.
    void setModelType(TevkStore::UploadModel::ModelLevel level);
    QString text() const;
    QString picturePath() const { return m_picture; }

private:
    QLabel* m_pStateText = nullptr;
    QLabel* m_pLabelStatePic = nullptr;
    QString m_picture;
};
