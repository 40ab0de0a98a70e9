/*
 * Keeps what is known of one uploaded model: its description, files, pictures, price, review state
 * and the reviewers' remarks. Apart from the remarks and the level, the values are stored as
 * given, without checks or links between them. The model owns its remarks, which is why plain
 * copying is forbidden and clone() is the way to duplicate one. Setters notify nobody, so a view
 * has to read the values again after a change.
 */
#pragma once

#include "TevkStoreModelSize.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

namespace TevkStore {

// One model the signed-in user uploaded to the store, with the state of the store's review.
class UploadModel
{
public:
    // A remark of the store's reviewers.
    class Suggestion
    {
    public:
        // Time and content are kept as plain text; nothing here parses or orders them.
        QString getTime() const { return m_time; }
        void setTime(const QString& time) { m_time = time; }
        QString getContent() const { return m_content; }
        void setContent(const QString& content) { m_content = content; }

    private:
        QString m_time;
        QString m_content;
    };

    // setLevel() assigns these from the service's wording, not from a number, so its table has to
    // grow with this list.
    enum ModelLevel
    {
        Passed = 0,
        NotPassed = 1,
        WaitingToReview = 2,
        InReviewing = 3,
        InRevise = 4
    };

    UploadModel() = default;
    // Deletes the remaining remarks, so pointers got from suggestions() must not be used after the
    // model is gone.
    ~UploadModel();
    // A member-wise copy would leave two models owning the same remarks, and the second destructor
    // would delete them again.
    UploadModel(const UploadModel&) = delete;
    UploadModel& operator=(const UploadModel&) = delete;

    // A copy of its own, remarks included, for a holder that must outlive this one (the list
    // deletes its models on every reload).
    std::unique_ptr<UploadModel> clone() const;

    int id() const { return m_id; }
    void setId(const int& id) { m_id = id; }
    QString printerID() const { return m_printerId; }
    void setPrinterID(const QString& id) { m_printerId = id; }
    int initiatived() const { return m_initiatived; }
    void setInitiatived(const int& value) { m_initiatived = value; }
    QString printerType() const { return m_printerType; }
    void setPrinterType(const QString& type) { m_printerType = type; }
    QString resinType() const { return m_resinType; }
    void setResinType(const QString& type) { m_resinType = type; }
    // Text, unlike the numeric price, so any unit or format is whatever the caller stored.
    QString resionConsumption() const { return m_resinConsumption; }
    void setResionConsumption(const QString& text) { m_resinConsumption = text; }
    QString modelCategory() const { return m_category; }
    void setModelCategory(const QString& text) { m_category = text; }
    QString modelName() const { return m_name; }
    void setModelName(const QString& text) { m_name = text; }
    QString modelSku() const { return m_sku; }
    void setModelSku(const QString& text) { m_sku = text; }
    // A stored number, not the length of imglist(): setting a list of three pictures leaves it
    // unchanged until setModelImgNum(3) is called.
    int modelImgNum() const { return m_imgNum; }
    void setModelImgNum(const int& n) { m_imgNum = n; }
    float modelPrice() const { return m_price; }
    void setModelPrice(const float& price) { m_price = price; }
    // Returned by value, so changing the result does not touch the model; pass the changed size
    // back through setModelSize().
    ModelSize modelSize() const { return m_size; }
    void setModelSize(const ModelSize& size) { m_size = size; }
    QString modelDesc() const { return m_desc; }
    void setModelDesc(const QString& text) { m_desc = text; }
    QString printerTime() const { return m_printTime; }
    void setPrinterTime(const QString& text) { m_printTime = text; }
    QString sliceTime() const { return m_sliceTime; }
    void setSliceTime(const QString& text) { m_sliceTime = text; }
    QString autorName() const { return m_authorName; }
    void setAutorName(const QString& text) { m_authorName = text; }
    QString downloadPath() const { return m_downloadPath; }
    void setDownloadPath(const QString& text) { m_downloadPath = text; }
    QString tevkPath() const { return m_tevkPath; }
    void setTevkPath(const QString& text) { m_tevkPath = text; }
    // This text and imglist() are separate fields. Setting one does not update the other, so code
    // that changes the pictures has to set both where both are read.
    QString imgs() const { return m_imgs; }
    void setImgs(const QString& text) { m_imgs = text; }
    QStringList imglist() const { return m_imglist; }
    void setImglist(const QStringList& list) { m_imglist = list; }
    QString coverImg() const { return m_coverImg; }
    void setCoverImg(const QString& text) { m_coverImg = text; }
    QString createTime() const { return m_createTime; }
    void setCreateTime(const QString& text) { m_createTime = text; }
    QString updateTime() const { return m_updateTime; }
    void setUpdateTime(const QString& text) { m_updateTime = text; }
    QString question() const { return m_question; }
    void setQuestion(const QString& text) { m_question = text; }
    QString rejectReson() const { return m_rejectReason; }
    void setRejectReson(const QString& text) { m_rejectReason = text; }
    // The returned list is a copy, but its pointers still belong to the model: do not delete them,
    // and do not keep them past cleanSuggestions() or the model's end.
    QList<Suggestion*> suggestions() const { return m_suggestions; }
    // Takes ownership. The remark must come from new, must not be null and must not be added twice
    // or to a second model, because it is deleted with the list.
    void addSuggestion(Suggestion* suggestion) { m_suggestions.append(suggestion); }
    void cleanSuggestions();
    // Independent of Level(): setting either one leaves the other as it was.
    int status() const { return m_status; }
    void setStatus(const int& status) { m_status = status; }
    int rlId() const { return m_rlId; }
    void setRlId(const int& id) { m_rlId = id; }
    ModelLevel Level() const { return m_level; }
    // From the service's wording, exact and case-sensitive; other texts change nothing.
    void setLevel(const QString& text);
    int getLicenseContents() const { return m_licence; }
    void setLicenstContents(int licence) { m_licence = licence; }

private:
    // -1 marks a model that has not been given an id yet.
    int m_id = -1;
    QString m_printerId;
    int m_initiatived = -1;
    QString m_printerType;
    QString m_resinType;
    QString m_resinConsumption;
    QString m_category;
    QString m_name;
    QString m_sku;
    int m_imgNum = 0;
    float m_price = 0.0f;
    // Starts with -1 in each dimension, the mark for a size the service did not give.
    ModelSize m_size;
    QString m_desc;
    QString m_printTime;
    QString m_sliceTime;
    QString m_authorName;
    QString m_downloadPath;
    QString m_tevkPath;
    QString m_imgs;
    QStringList m_imglist;
    QString m_coverImg;
    QString m_createTime;
    QString m_updateTime;
    QString m_question;
    QString m_rejectReason;
    // Owning raw pointers, freed by cleanSuggestions() and the destructor and duplicated by
    // clone().
    QList<Suggestion*> m_suggestions;
    int m_status = 0;
    int m_rlId = 0;
    ModelLevel m_level = Passed;
    // The same default licence as in TevkModel's constructor.
    int m_licence = 1;
};

} // namespace TevkStore
