#pragma once

#include "TevkStateAttribute.h"
#include "Uniform.h"

#include <QMap>
#include <QPair>
#include <QSharedPointer>
#include <QString>
#include <QVector>

// The OpenGL state a node asks for: modes, attributes, textures per unit and named uniforms.
// Each entry carries value bits that steer how the render traversal resolves it along a path.
class TevkStateSet
{
public:
    enum Values : unsigned int
    {
        OFF = 0x0,
        ON = 0x1,
        OVERRIDE = 0x2,
        PROTECTED = 0x4,
        INHERIT = 0x8
    };

    using ModeList = QMap<unsigned int, unsigned int>;
    using AttributeKey = QPair<TevkStateAttribute::Type, unsigned int>;
    using RefAttributePair = QPair<QSharedPointer<TevkStateAttribute>, unsigned int>;
    using AttributeList = QMap<AttributeKey, RefAttributePair>;
    using TextureAttributeList = QVector<AttributeList>;
    using RefUniformPair = QPair<QSharedPointer<Uniform>, unsigned int>;
    using UniformList = QMap<QString, RefUniformPair>;

    TevkStateSet() = default;
    // A copy is another set: it gets its own revision.
    TevkStateSet(const TevkStateSet& other);
    TevkStateSet& operator=(const TevkStateSet& other);

    void setMode(unsigned int mode, unsigned int value);
    void removeMode(unsigned int mode);
    unsigned int getMode(unsigned int mode) const;

    template <typename T> void setAttribute(const QSharedPointer<T>& attribute, unsigned int value = OFF)
    {
        if (attribute)
            setAttribute(m_attributeList, attribute.template staticCast<TevkStateAttribute>(), value);
    }

    template <typename T>
    void setTextureAttribute(unsigned int unit, const QSharedPointer<T>& attribute, unsigned int value = OFF)
    {
        if (!attribute)
            return;
        if (unit >= static_cast<unsigned int>(m_textureAttributeList.size())) {
            m_textureAttributeList.resize(int(unit) + 1);
            m_revision = nextRevision();
        }
        setAttribute(m_textureAttributeList[int(unit)], attribute.template staticCast<TevkStateAttribute>(), value);
    }

    TevkStateAttribute* getAttribute(TevkStateAttribute::Type type, unsigned int member = 0);
    const TevkStateAttribute* getAttribute(TevkStateAttribute::Type type, unsigned int member = 0) const;
    void removeAttribute(TevkStateAttribute::Type type, unsigned int member = 0);
    void removeAttribute(TevkStateAttribute* attribute);
    void removeTextureAttribute(unsigned int unit, TevkStateAttribute::Type type);
    void removeTextureAttribute(unsigned int unit, TevkStateAttribute* attribute);

    void addUniform(const QSharedPointer<Uniform>& uniform, unsigned int value = OFF);
    void removeUniform(const QString& name);
    void removeUniform(Uniform* uniform);
    void removeUniform(const QSharedPointer<Uniform>& uniform);
    QSharedPointer<Uniform> getUniform(const QString& name) const;

    // Takes over the other set's uniforms, without their value bits.
    void changeUniform(const QSharedPointer<TevkStateSet>& other);

    const ModeList& getModeList() const { return m_modeList; }
    const AttributeList& getAttributeList() const { return m_attributeList; }
    const TextureAttributeList& getTextureAttributeList() const { return m_textureAttributeList; }
    const UniformList& getUniformList() const { return m_uniformList; }

    // Changes with every change of the lists above (not with a uniform's value, which carries its
    // own revision), so that a renderer can tell that what it took from the set still holds. No
    // two sets ever share one, not even a new set at the address of a destroyed one.
    quint64 getRevision() const { return m_revision; }

protected:
    void setAttribute(AttributeList& list, const QSharedPointer<TevkStateAttribute>& attribute, unsigned int value);

private:
    ModeList m_modeList;
    AttributeList m_attributeList;
    TextureAttributeList m_textureAttributeList;
    UniformList m_uniformList;
    static quint64 nextRevision();

    quint64 m_revision = nextRevision();
};
