#pragma once

#include <QLatin1String>
#include <QString>
#include <QXmlStreamReader>

#include <functional>

class QIODevice;
class TevkInflateGuard;

// The walk through an XML document that the 3MF, AMF and project readers share: element by
// element, as a stream. next(name) hands on the next start element inside the element name and
// ends at that element's end; an element the caller does not know is passed over while its
// children still come back to the enclosing walk. A document that breaks off or is not
// well-formed ends every open walk quietly: the caller keeps what it read and asks the reader.
//
// Every kStepsPerReport steps the step hook is told how far the walk is; it may throw to end the
// walk (the readers' cancel). When the document comes through an inflate guard, the exceeded hook
// is called at once when the guard's limit is passed, and must throw: nothing read from a part
// that expands past the limit is to be trusted.
class TevkXmlWalk
{
public:
    static constexpr int kStepsPerReport = 20480;

    struct Hooks
    {
        std::function<void(float fraction)> step; // fraction of the document read; 0 when its size is unknown
        std::function<void()> exceeded;
    };

    explicit TevkXmlWalk(QXmlStreamReader& reader) : m_reader(reader) {}

    // The walk reads device from here on. documentBytes: the document's size as far as it is
    // known, for the fraction; guard: the device itself when the document inflates through one.
    void start(QIODevice* device, qint64 documentBytes, const TevkInflateGuard* guard, Hooks hooks);
    // The reader lets the device go.
    void stop();

    bool next(QLatin1String element);
    bool next(const QString& element);

private:
    template <class Name> bool walk(const Name& element);
    void countStep();

    QXmlStreamReader& m_reader;
    const TevkInflateGuard* m_guard = nullptr;
    qint64 m_documentBytes = 0;
    int m_steps = 0;
    Hooks m_hooks;
};
