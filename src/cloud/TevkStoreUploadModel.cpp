#include "TevkStoreUploadModel.h"

namespace TevkStore {

UploadModel::~UploadModel()
{
    qDeleteAll(m_suggestions);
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
    for (const auto& entry : kLevels) {
        if (text == QLatin1String(entry.text)) {
            m_level = entry.level;
            return;
        }
    }
}

} // namespace TevkStore
