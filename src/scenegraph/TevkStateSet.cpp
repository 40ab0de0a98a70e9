/*
 * Keeps four keyed lists of render state, where a second entry under the same key replaces the
 * first. Attributes and uniforms are held by shared pointer, so copied sets refer to the same
 * objects. The mutators draw a new revision from one process-wide counter, even when the call ends
 * up changing nothing; a reader that caches by revision may therefore refresh needlessly but does
 * not miss a change.
 */
#include "TevkStateSet.h"

#include <atomic>

namespace {
// Only the override and protected bits mean anything for attributes and uniforms.
constexpr unsigned int kEntryBits = TevkStateSet::OVERRIDE | TevkStateSet::PROTECTED;
} // namespace

// Incrementing before returning makes 1 the first revision, which leaves 0 unused; the atomic
// keeps numbers distinct across threads.
quint64 TevkStateSet::nextRevision()
{
    static std::atomic<quint64> counter{0};
    return ++counter;
}

// m_revision is left out of the list on purpose: its default initializer then draws a fresh
// number.
TevkStateSet::TevkStateSet(const TevkStateSet& other)
    : m_modeList(other.m_modeList), m_attributeList(other.m_attributeList),
      m_textureAttributeList(other.m_textureAttributeList), m_uniformList(other.m_uniformList)
{
}

TevkStateSet& TevkStateSet::operator=(const TevkStateSet& other)
{
    m_modeList = other.m_modeList;
    m_attributeList = other.m_attributeList;
    m_textureAttributeList = other.m_textureAttributeList;
    m_uniformList = other.m_uniformList;
    // The other set's revision must not be copied, or two sets would share one.
    m_revision = nextRevision();
    return *this;
}

void TevkStateSet::setMode(unsigned int mode, unsigned int value)
{
    m_revision = nextRevision();
    // Stored unmasked, unlike attribute and uniform values, because ON, OFF and INHERIT matter for
    // modes.
    m_modeList.insert(mode, value);
}

void TevkStateSet::removeMode(unsigned int mode)
{
    m_revision = nextRevision();
    m_modeList.remove(mode);
}

unsigned int TevkStateSet::getMode(unsigned int mode) const
{
    // A mode that was never set reads the same as one stored as INHERIT.
    return m_modeList.value(mode, INHERIT);
}

void TevkStateSet::setAttribute(AttributeList& list, const QSharedPointer<TevkStateAttribute>& attribute,
                                unsigned int value)
{
    m_revision = nextRevision();
    // The attribute must not be null here; both public templates filter that out first.
    const AttributeKey key(attribute->getType(), attribute->getMember());
    auto it = list.find(key);
    if (it == list.end()) {
        // ON | OVERRIDE (0x3) is stored as OVERRIDE (0x2).
        list.insert(key, RefAttributePair(attribute, value & kEntryBits));
        return;
    }
    if (it->first != attribute)
        it->first = attribute;
    it->second = value & kEntryBits;
}

TevkStateAttribute* TevkStateSet::getAttribute(TevkStateAttribute::Type type, unsigned int member)
{
    const auto it = m_attributeList.constFind(AttributeKey(type, member));
    return it == m_attributeList.constEnd() ? nullptr : it->first.data();
}

const TevkStateAttribute* TevkStateSet::getAttribute(TevkStateAttribute::Type type, unsigned int member) const
{
    const auto it = m_attributeList.constFind(AttributeKey(type, member));
    return it == m_attributeList.constEnd() ? nullptr : it->first.data();
}

void TevkStateSet::removeAttribute(TevkStateAttribute::Type type, unsigned int member)
{
    m_revision = nextRevision();
    m_attributeList.remove(AttributeKey(type, member));
}

// Removes by type and member, not by identity: a different object stored under the same key goes
// too.
void TevkStateSet::removeAttribute(TevkStateAttribute* attribute)
{
    m_revision = nextRevision();
    if (attribute)
        m_attributeList.remove(AttributeKey(attribute->getType(), attribute->getMember()));
}

void TevkStateSet::removeTextureAttribute(unsigned int unit, TevkStateAttribute::Type type)
{
    m_revision = nextRevision();
    // The unit's list stays in place even when emptied, so the higher units keep their indexes.
    if (unit < static_cast<unsigned int>(m_textureAttributeList.size()))
        m_textureAttributeList[int(unit)].remove(AttributeKey(type, 0));
}

void TevkStateSet::removeTextureAttribute(unsigned int unit, TevkStateAttribute* attribute)
{
    m_revision = nextRevision();
    if (attribute && unit < static_cast<unsigned int>(m_textureAttributeList.size()))
        m_textureAttributeList[int(unit)].remove(AttributeKey(attribute->getType(), attribute->getMember()));
}

void TevkStateSet::addUniform(const QSharedPointer<Uniform>& uniform, unsigned int value)
{
    m_revision = nextRevision();
    if (!uniform)
        return;
    auto it = m_uniformList.find(uniform->getName());
    if (it == m_uniformList.end()) {
        m_uniformList.insert(uniform->getName(), RefUniformPair(uniform, value & kEntryBits));
        return;
    }
    if (it->first != uniform)
        it->first = uniform;
    it->second = value & kEntryBits;
}

void TevkStateSet::removeUniform(const QString& name)
{
    m_revision = nextRevision();
    m_uniformList.remove(name);
}

// Only the name counts, so another uniform object of that name is removed as well.
void TevkStateSet::removeUniform(Uniform* uniform)
{
    m_revision = nextRevision();
    if (uniform)
        m_uniformList.remove(uniform->getName());
}

void TevkStateSet::removeUniform(const QSharedPointer<Uniform>& uniform)
{
    removeUniform(uniform.data());
}

QSharedPointer<Uniform> TevkStateSet::getUniform(const QString& name) const
{
    // An unknown name yields a default pair and so a null pointer.
    return m_uniformList.value(name).first;
}

// Merges by name: uniforms found only in this set stay, and the objects become shared between both
// sets.
void TevkStateSet::changeUniform(const QSharedPointer<TevkStateSet>& other)
{
    if (!other || other.data() == this)
        return;
    const UniformList uniforms = other->m_uniformList;
    // ON has none of the kept bits (0x1 & 0x6 is 0), so each entry taken over ends with no
    // override or protection.
    for (const RefUniformPair& entry : uniforms)
        addUniform(entry.first, ON);
}
