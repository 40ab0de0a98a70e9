#pragma once

#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>

// The one set of support settings of the process. The support panels write it; generation, the
// support manager and the 3D view read a value whenever they need it, so a change applies to the
// next generation or edit without any hand-over. Setters with a notify flag tell the registered
// listeners when it is true (callers that change a value behind the panels' backs).
class TevkSupportParam : public QObject
{
    Q_OBJECT
public:
    // Fixed types: the settings and project files hand these in as numbers, which may name no
    // entry; each place that reads one has its fallback, which is defined only for a fixed type.
    enum SupportStructure : int
    {
        Tree = 0,
        Single = 1
    };
    enum SupportShape : int
    {
        Plus = 1,
        Octagon = 2
    };
    enum BaseStyle : int
    {
        Point = 1,
        Linear = 2,
        Triangular = 3,
        Full = 4
    };
    enum EditMode : int
    {
        Normal = 0,
        Advanced = 1
    };

    class TevkSupportParamDelegate
    {
    public:
        virtual ~TevkSupportParamDelegate() = default;
        virtual void supportParamValueChanged() = 0;
    };

    // Made on the first call, never destroyed.
    static TevkSupportParam* Instance();

    SupportStructure supportStyle() const { return m_supportStyle; }
    SupportShape supportShape() const { return m_supportShape; }
    BaseStyle baseStyle() const { return m_baseStyle; }
    EditMode editModeStyle() const { return m_editModeStyle; }
    float currentTouchHeadRate() const { return m_currentTouchHeadRate; }
    float supportPointSpace() const { return m_supportPointSpace; }
    float supportTouchPointRadius() const { return m_supportTouchPointRadius; }
    float supportHeadLength() const { return m_supportHeadLength; }
    float supportBodyRadius() const { return m_supportBodyRadius; }
    float tiltAngle() const { return m_tiltAngle; }
    float footHeight() const { return m_footHeight; }
    bool hasConn() const { return m_hasConn; }
    bool showAllSupport() const { return m_showAllSupport; }
    bool generateLittleSupport() const { return m_generateLittleSupport; }
    bool internalSupport() const { return m_internalSupport; }

    void setSupportStyle(const SupportStructure& style, bool notify);
    // A text that names no entry stores nothing.
    void setSupportStyle(const QString& text, bool notify);
    void setSupportShape(const SupportShape& shape);
    void setSupportShape(const QString& text);
    void setBaseStyle(const BaseStyle& style);
    void setBaseStyle(const QString& text, bool notify);
    void setEditModeStyle(const EditMode& mode);
    void setEditModeStyle(const QString& text);
    void setCurrentTouchHeadRate(float rate, bool notify);
    // The text read as a number; one that is not a number stores 0.
    void setCurrentTouchHeadRate(QString rate, bool notify);
    void setSupportTouchHeadTouchRate(float rate, bool notify);
    void setSupportPointSpace(float space, bool notify);
    // Negative sizes are ignored: nothing stored, nobody told.
    void setSupportTouchPointRadius(float radius, bool notify);
    void setSupportHeadLength(float length, bool notify);
    void setSupportBodyRadius(float radius, bool notify);
    void setTiltAngle(float angle, bool notify);
    void setFootHeight(float height, bool notify);
    void setHasConn(bool on) { m_hasConn = on; }
    void setShowAllSupport(bool on) { m_showAllSupport = on; }
    void setGenerateLittleSupport(bool on) { m_generateLittleSupport = on; }
    void setInternalSupport(bool on) { m_internalSupport = on; }

    QStringList supportStyleStringList() const { return m_structureNames.values(); }
    QStringList supportShapeNames() const { return m_shapeNames.values(); }
    QStringList trayStyleStringList() const { return m_baseStyleNames.values(); }
    QString supportStyleString(const SupportStructure& style) const { return m_structureNames.value(style); }
    QString trayStyleString(const BaseStyle& style) const { return m_baseStyleNames.value(style); }
    QString currentSupportShapeText() const { return m_shapeNames.value(m_supportShape); }
    QMap<EditMode, QString> modelStyleMap() const { return m_editModeNames; }
    QMap<QString, QString> supportTouchHeadTouchRate() const { return m_rateNames; }

    void registerParamDelegate(TevkSupportParamDelegate* delegate) { m_delegates.append(delegate); }
    void unRegisterParamDelegate(TevkSupportParamDelegate* delegate) { m_delegates.removeOne(delegate); }
    void notifyUI();

private:
    TevkSupportParam();
    void notifyIf(bool notify)
    {
        if (notify)
            notifyUI();
    }

    SupportStructure m_supportStyle = Tree;
    SupportShape m_supportShape = Plus;
    BaseStyle m_baseStyle = Linear;
    EditMode m_editModeStyle = Normal;
    float m_currentTouchHeadRate = 0.5f;    // tip radius / touch radius
    float m_supportPointSpace = 4.8f;       // mm between sampled points
    float m_supportTouchPointRadius = 0.3f; // mm
    float m_supportHeadLength = 1.8f;       // mm
    float m_supportBodyRadius = 1.0f;       // mm
    float m_tiltAngle = 0.0f;               // degrees
    float m_footHeight = 1.0f;              // mm
    bool m_hasConn = true;
    bool m_showAllSupport = true;
    bool m_generateLittleSupport = false;
    bool m_internalSupport = true;

    QMap<SupportStructure, QString> m_structureNames;
    QMap<SupportShape, QString> m_shapeNames;
    QMap<BaseStyle, QString> m_baseStyleNames;
    QMap<EditMode, QString> m_editModeNames;
    QMap<QString, QString> m_rateNames;           // rate text -> percentage text
    QList<TevkSupportParamDelegate*> m_delegates; // not owned
};
