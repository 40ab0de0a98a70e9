/*
 * Holds the plain values behind one store tile, plus the numbers that name model categories and
 * printer types. The constructor fills the fields once and setters may overwrite them later;
 * neither checks a value nor tells anyone of a change. Derived models hand their common values to
 * this base.
 */
#pragma once

#include <QString>

namespace TevkStore {

// A store model as a tile shows it. Made with new by the reply parsers and owned by the list
// that holds it, which deletes it through this base.
class TevkModel
{
public:
    // The numbers are set by hand and have gaps: after 1 comes 3, then 17 to 24. Counting up from
    // TypeAll would therefore meet values without a name, such as 2.
    enum ModelType
    {
        TypeAll = 1,
        TypeModels = 3,
        TypeArt = 17,
        TypeFashion = 18,
        TypeGadgets = 19,
        TypeHobby = 20,
        TypeTools = 21,
        TypeHousehold = 22,
        TypeLearning = 23,
        TypeToysAndGames = 24,
    };
    enum PrinterType
    {
        PrinterTorvu1 = 1,
        PrinterTorvu2 = 2
    };

    // The first five values are required; a caller that knows no more gets zero counts, a zero
    // score, no author image and licence 1.
    TevkModel(int entityId, const QString& name, const QString& sku, const QString& showImg, float price,
              int downloadNum = 0, int wishNum = 0, int reviewNum = 0, int score = 0,
              const QString& authorImg = QString(), int licenseContents = 1);
    virtual ~TevkModel();

    int entity_id() const { return m_entityId; }
    void setEntity_id(int id) { m_entityId = id; }
    QString name() const { return m_name; }
    void setName(const QString& name) { m_name = name; }
    QString sku() const { return m_sku; }
    void setSku(const QString& sku) { m_sku = sku; }
    QString showImg() const { return m_showImg; }
    void setShowImg(const QString& address) { m_showImg = address; }
    float price() const { return m_price; }
    void setPrice(float price) { m_price = price; }
    int getDownloadNum() const { return m_downloadNum; }
    void setDownloadNum(int n) { m_downloadNum = n; }
    int getWishNum() const { return m_wishNum; }
    void setWishNum(int n) { m_wishNum = n; }
    int getReviewNum() const { return m_reviewNum; }
    void setReviewNum(int n) { m_reviewNum = n; }
    int getScore() const { return m_score; }
    void setScore(int score) { m_score = score; }
    QString getAuthorImg() const { return m_authorImg; }
    void setAuthorImg(const QString& address) { m_authorImg = address; }
    int getLicenseContents() const { return m_licenseContents; }
    void setLicenstContents(int licence) { m_licenseContents = licence; }

private:
    int m_entityId;
    QString m_name;
    QString m_sku;
    QString m_showImg;
    // A float holds most cent amounts only nearly, 19.99 for example, so compare prices with a
    // tolerance.
    float m_price;
    int m_downloadNum;
    int m_wishNum;
    int m_reviewNum;
    int m_score;
    QString m_authorImg;
    int m_licenseContents;
};

} // namespace TevkStore
