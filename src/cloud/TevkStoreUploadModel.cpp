/*
 * Manages the parts of an uploaded model that need more than a plain setter: freeing its remarks,
 * copying it whole and turning the review wording into a level. The remarks are raw pointers owned
 * by the model, so each operation here either deletes them or duplicates them.
 */
#include "TevkStoreUploadModel.h"

namespace TevkStore {

UploadModel::~UploadModel()
{
    qDeleteAll(m_suggestions);
}

std::unique_ptr<UploadModel> UploadModel::clone() const
{
    // Copied field by field because the copy constructor is deleted. A member added to the class
    // must be added here too, or the clone silently keeps its default.
    auto copy = std::make_unique<UploadModel>();
    copy->m_id = m_id;
    copy->m_printerId = m_printerId;
    copy->m_initiatived = m_initiatived;
    copy->m_printerType = m_printerType;
    copy->m_resinType = m_resinType;
    copy->m_resinConsumption = m_resinConsumption;
    copy->m_category = m_category;
    copy->m_name = m_name;
    copy->m_sku = m_sku;
    copy->m_imgNum = m_imgNum;
    copy->m_price = m_price;
    copy->m_size = m_size;
    copy->m_desc = m_desc;
    copy->m_printTime = m_printTime;
    copy->m_sliceTime = m_sliceTime;
    copy->m_authorName = m_authorName;
    copy->m_downloadPath = m_downloadPath;
    copy->m_tevkPath = m_tevkPath;
    copy->m_imgs = m_imgs;
    copy->m_imglist = m_imglist;
    copy->m_coverImg = m_coverImg;
    copy->m_createTime = m_createTime;
    copy->m_updateTime = m_updateTime;
    copy->m_question = m_question;
    copy->m_rejectReason = m_rejectReason;
    copy->m_status = m_status;
    copy->m_rlId = m_rlId;
    copy->m_level = m_level;
    copy->m_licence = m_licence;
    // Each remark is duplicated, since sharing the pointers would make both destructors delete the
    // same objects. A null remark must not be in the list, as it is dereferenced here.
    for (const Suggestion* s : m_suggestions)
        copy->m_suggestions.append(new Suggestion(*s));
    return copy;
}

void UploadModel::cleanSuggestions()
{
    const QList<Suggestion*> old = m_suggestions;
    m_suggestions.clear();
    qDeleteAll(old);
}

void UploadModel::setLevel(const QString& text)
{
    static const struct
    {
        const char* text;
        ModelLevel level;
    } kLevels[] = {{"pass", Passed},
                   {"not passed", NotPassed},
                   {"waiting to review", WaitingToReview},
                   {"in reviewing", InReviewing},
                   {"in revise", InRevise}};
    // Compares the whole text with each entry and stops at the first match: "in revise" matches
    // the fifth entry and stores InRevise, while "In revise" matches none and keeps the earlier
    // level.
    for (const auto& entry : kLevels) {
        if (text == QLatin1String(entry.text)) {
            m_level = entry.level;
            return;
        }
    }
}

} // namespace TevkStore
