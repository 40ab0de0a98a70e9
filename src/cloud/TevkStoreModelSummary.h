#pragma once

#include "TevkStoreModelSize.h"

#include <QString>

namespace TevkStore {

// The longer description of a store or purchased model. The text setters but the publication
// time keep the old value for an empty text, so a reply that leaves a field out does not wipe
// what an earlier one said.
class ModelSummary
{
public:
    QString glue_information() const { return m_glueInformation; }
    void setGlue_information(const QString& text) { keep(m_glueInformation, text); }
    QString glue_quantity() const { return m_glueQuantity; } // millilitres
    void setGlue_quantity(const QString& text) { keep(m_glueQuantity, text); }
    QString model_description() const { return m_modelDescription; }
    void setModel_description(const QString& text) { keep(m_modelDescription, text); }
    QString model_name() const { return m_modelName; }
    void setModel_name(const QString& text) { keep(m_modelName, text); }
    QString model_price() const { return m_modelPrice; }
    void setModel_price(const QString& text) { keep(m_modelPrice, text); }
    ModelSize model_size() const { return m_modelSize; }
    void setModel_size(const ModelSize& size) { m_modelSize = size; }
    QString model_print_time() const { return m_printTime; }
    void setModel_print_time(const QString& text) { keep(m_printTime, text); }
    QString model_slice_time() const { return m_sliceTime; }
    void setModel_slice_time(const QString& text) { keep(m_sliceTime, text); }
    QString user_information() const { return m_userInformation; }
    void setUser_information(const QString& text) { keep(m_userInformation, text); }
    QString publish_time() const { return m_publishTime; }
    void setPublish_time(const QString& text) { m_publishTime = text; }
    QString printer_type() const { return m_printerType; }
    void setPrinter_type(const QString& text) { keep(m_printerType, text); }

private:
    static void keep(QString& field, const QString& text)
    {
        if (!text.isEmpty())
            field = text;
    }

    QString m_glueInformation;
    QString m_glueQuantity;
    QString m_modelDescription;
    QString m_modelName;
    QString m_modelPrice;
    ModelSize m_modelSize;
    QString m_printTime;
    QString m_sliceTime;
    QString m_userInformation;
    QString m_publishTime;
    QString m_printerType;
};

} // namespace TevkStore
