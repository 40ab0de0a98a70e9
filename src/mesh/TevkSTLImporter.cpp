#include "TevkSTLImporter.h"

#include "TevkFileTypes.h"
#include "TevkLargeArray.h"
#include "TevkMeshInputRules.h"
#include "TevkModelData.h"
#include "TevkPageWarmer.h"

#include <QDebug>
#include <QSharedPointer>
#include <QVector3D>
#include <QVector>
#include <QtEndian>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr int kFacetsPerReport = 20480;
constexpr int kHeaderBytes = 84;
constexpr int kRecordBytes = 50;
constexpr int kRecordGeometryBytes = 48; // normal and three corners; the attribute word may be cut
constexpr int kTestWords = 50;
// The text test looks no further than this: a binary file may hold no white space for a long way,
// and 50 words of a real text header never come near it.
constexpr qint64 kTestBytes = 1 << 20;
// Longer words are cut here while reading, so that a broken file cannot grow one word without
// bound. A number may be written with hundreds of digits, and every one of them can count.
constexpr std::size_t kMaxWordBytes = 1 << 20;
// The most words of a facet after "facet": "normal" and three more, "outer loop", three times
// "vertex" and three numbers, "endloop", "endfacet".
constexpr std::size_t kMaxFacetWords = 20;

// Closes the input whichever way a test or reader ends.
struct CloseOnExit
{
    QIODevice* device;
    ~CloseOnExit()
    {
        if (device->isOpen())
            device->close();
    }
};

inline bool isSpace(char c)
{
    return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\v' || c == '\f';
}

// Keywords are compared without regard to case: some exporters write them in capitals.
bool isWord(std::string_view word, std::string_view keyword)
{
    if (word.size() != keyword.size())
        return false;
    for (std::size_t i = 0; i < word.size(); ++i) {
        const char c = word[i];
        if ((c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c) != keyword[i])
            return false;
    }
    return true;
}

bool isFacetWord(std::string_view word)
{
    return isWord(word, "facet");
}

// White-space separated words of a device, read in large blocks.
class WordReader
{
public:
    // The block is never larger than the input: a short input (a fuzzer's, a test's) must not pay
    // for a megabyte of memory it never fills.
    WordReader(QIODevice* device, qint64 byteLimit = -1)
        : m_device(device), m_left(byteLimit), m_size(blockSize(device, byteLimit)), m_block(new char[m_size])
    {
    }

    // The next word; false at the end of the text.
    bool next(std::string_view& word)
    {
        if (!m_pending.empty()) {
            Pending& back = m_pending.back();
            m_again = std::move(back.text);
            m_wordLine = back.line;
            m_cut = back.cut;
            m_pending.pop_back();
            word = m_again;
            return true;
        }
        for (;;) {
            while (m_pos < m_end && isSpace(m_block[m_pos]))
                passSpace(m_block[m_pos++]);
            if (m_pos < m_end)
                break;
            if (!fill())
                return false;
        }
        m_afterCR = false;
        m_cut = false;
        m_wordLine = m_line;
        const std::size_t start = m_pos;
        while (m_pos < m_end && !isSpace(m_block[m_pos]))
            ++m_pos;
        if (m_pos < m_end) {
            word = std::string_view(&m_block[start], m_pos - start);
            return true;
        }
        // The word runs on into the next block.
        m_cut = m_pos - start > kMaxWordBytes;
        m_long.assign(&m_block[start], std::min(m_pos - start, kMaxWordBytes));
        while (fill()) {
            const std::size_t from = m_pos;
            while (m_pos < m_end && !isSpace(m_block[m_pos]))
                ++m_pos;
            m_cut = m_cut || m_long.size() + (m_pos - from) > kMaxWordBytes;
            if (m_long.size() < kMaxWordBytes)
                m_long.append(&m_block[from], std::min(m_pos - from, kMaxWordBytes - m_long.size()));
            if (m_pos < m_end)
                break;
        }
        word = m_long;
        return true;
    }

    // Hands the word returned last (given back here) to the next call of next() once more.
    void unread(std::string_view word) { m_pending.push_back({std::string(word), m_wordLine, m_cut}); }

    // A word read ahead, with the line it began on and whether it was cut, given back to be read
    // again; the word given back last is read first.
    struct Pending
    {
        std::string text;
        qint64 line = 1;
        bool cut = false;
    };
    // The word returned last as it can be given back.
    Pending current(std::string_view word) const { return {std::string(word), m_wordLine, m_cut}; }
    void unread(Pending word) { m_pending.push_back(std::move(word)); }

    // Whether the last word returned was longer than kMaxWordBytes, and is cut there.
    bool cut() const { return m_cut; }

    // The line, from 1, on which the last word returned begins.
    qint64 line() const { return m_wordLine; }

private:
    static std::size_t blockSize(QIODevice* device, qint64 byteLimit)
    {
        qint64 size = 1 << 20;
        const qint64 left = device->size() - device->pos();
        if (left > 0)
            size = std::min(size, left);
        if (byteLimit > 0)
            size = std::min(size, byteLimit);
        return std::size_t(std::max<qint64>(size, 64));
    }

    static bool isLineEnd(char c) { return c == '\n' || c == '\r'; }

    // Lines end as the file's writer ended them: LF, CR LF or CR alone, mixed if need be. The LF
    // of a CR LF counts no line of its own, even when a block ends between the two.
    void passSpace(char c)
    {
        if (c == '\r' || (c == '\n' && !m_afterCR))
            ++m_line;
        m_afterCR = c == '\r';
    }

    bool fill()
    {
        if (m_left == 0)
            return false;
        qint64 want = qint64(m_size);
        if (m_left > 0)
            want = std::min(want, m_left);
        const qint64 got = m_device->read(m_block.get(), want);
        if (got <= 0)
            return false;
        if (m_left > 0)
            m_left -= got;
        m_pos = 0;
        m_end = std::size_t(got);
        return true;
    }

    QIODevice* m_device;
    qint64 m_left; // bytes still allowed; negative: no limit
    std::size_t m_size;
    std::unique_ptr<char[]> m_block;
    std::size_t m_pos = 0;
    std::size_t m_end = 0;
    std::string m_long;
    qint64 m_line = 1;
    qint64 m_wordLine = 1;
    bool m_afterCR = false; // the last byte passed ended a line with a CR
    bool m_cut = false;
    std::vector<Pending> m_pending; // words given back, the next one to read last
    std::string m_again;            // the word given back that next() returned last
};

// Records of floats hold control bytes (a 0.0, a small whole number, the attribute word); text
// holds none.
bool looksLikeText(const QByteArray& records)
{
    return !records.isEmpty() && std::all_of(records.begin(), records.end(), [](char c) {
        return isSpace(c) || (c >= 0x20 && c != 0x7F) || (c & 0x80);
    });
}

float readFloat(const char* bytes)
{
    const quint32 bits = qFromLittleEndian<quint32>(bytes);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Reads until the block is full or the input ends, so that records never split at a short read.
qint64 readFully(QIODevice* device, char* data, qint64 size)
{
    qint64 total = 0;
    while (total < size) {
        const qint64 got = device->read(data + total, size - total);
        if (got <= 0)
            break;
        total += got;
    }
    return total;
}

} // namespace

TevkSTLImporter::TevkSTLImporter() = default;

bool TevkSTLImporter::canRead(const QString& path) const
{
    return suffixOf(path) == QLatin1String(TevkFileTypes::kStl);
}

void TevkSTLImporter::internalReadFile(const QString& path, TevkModelData* model)
{
    m_buffer.close();
    m_buffer.setData(QByteArray());
    m_file.setFileName(path);
    m_input = &m_file;
    m_name = path;
    readInput(model);
}

void TevkSTLImporter::internalReadBuffer(const QByteArray& bytes, const QString& name, TevkModelData* model)
{
    m_buffer.close();
    m_buffer.setData(bytes);
    m_input = &m_buffer;
    m_name = name;
    try {
        readInput(model);
    } catch (...) {
        m_buffer.setData(QByteArray());
        throw;
    }
    m_buffer.setData(QByteArray());
}

void TevkSTLImporter::readInput(TevkModelData* model)
{
    // One line for an input that cannot be read at all, not one per test that tried.
    if (!m_input || !openInput()) {
        failOpen();
        throw BaseImporter::Failed;
    }
    const bool empty = m_input->size() == 0;
    m_input->close();
    if (empty) {
        qCritical().noquote() << "Loading Error:" << m_name << "the file is empty.";
        throw BaseImporter::Failed;
    }
    // The size rule decides first: a binary header may hold any text, "facet" included, while a
    // text file whose size happens to fit 84 + 50 bytes per facet exactly is vanishingly rare.
    if (isBinary()) {
        loadBinaryFile(model);
    } else if (const qint64 stray = strayBytes(); stray > 0) {
        // Some exporters pad the file or end it with a line end; the count says where the
        // records end, and what follows them is no facet.
        const qint64 records = qint64((m_fileSize - quint64(stray) - quint64(kHeaderBytes)) / quint64(kRecordBytes));
        qWarning().noquote() << "Loading:" << m_name
                             << QStringLiteral("- the header counts %1 facets; what follows them, %2 %3, is left "
                                               "unread.")
                                    .arg(records)
                                    .arg(stray)
                                    .arg(stray == 1 ? QStringLiteral("byte") : QStringLiteral("bytes"));
        readBinary(model, records);
    } else if (!startsAsText()) {
        // A header may begin with "solid" and name a facet, but the records after it hold bytes
        // that no text does (the zeros of a 0.0 or of the attribute word): content decides, and a
        // binary file whose size misses its count is said to be so rather than read as text.
        readMiscountedBinary(model);
    } else if (isASCII()) {
        loadASCIIFile(model);
    } else {
        readMiscountedBinary(model);
    }
}

bool TevkSTLImporter::startsAsText()
{
    if (!m_input || !openInput())
        return true;
    CloseOnExit closer{m_input};
    return looksLikeText(m_input->read(kTestBytes));
}

void TevkSTLImporter::readMiscountedBinary(TevkModelData* model)
{
    if (m_fileSize < quint64(kHeaderBytes)) {
        qCritical().noquote() << "Loading Error:" << m_name << " is not ASCII or Binary.";
        throw BaseImporter::Failed;
    }
    quint32 counted = 0;
    bool text = false;
    if (openInput()) {
        char count[4];
        if (m_input->seek(80) && m_input->read(count, 4) == 4)
            counted = qFromLittleEndian<quint32>(count);
        // A text that names no facet is no model at all.
        text = looksLikeText(m_input->read(kTestBytes));
        m_input->close();
    }
    if (text) {
        qCritical().noquote() << "Loading Error:" << m_name << " is not ASCII or Binary.";
        throw BaseImporter::Failed;
    }
    const quint64 records = (m_fileSize - quint64(kHeaderBytes)) / quint64(kRecordBytes);
    const quint64 rest = (m_fileSize - quint64(kHeaderBytes)) % quint64(kRecordBytes);
    const quint64 countedBytes = quint64(kHeaderBytes) + quint64(kRecordBytes) * counted;
    // What is wrong with the file, in the words a user can check against its size.
    const QString mismatch =
        m_fileSize < countedBytes
            ? QStringLiteral("is cut off: its header counts %1 facets (%2 bytes), the file ends after %3 bytes")
                  .arg(counted)
                  .arg(countedBytes)
                  .arg(m_fileSize)
            : QStringLiteral("has %1 bytes more than the %2 facets its header counts (%3 bytes)")
                  .arg(m_fileSize - countedBytes)
                  .arg(counted)
                  .arg(countedBytes);
    // Some exporters write the count before they know it, or never write it; whole records are
    // read for what they are. A record cut off means the file is not what was written.
    if (rest != 0) {
        qCritical().noquote() << "Loading Error:" << m_name
                              << QStringLiteral(" is a binary STL that %1; its facet %2 is cut off after %3 of %4 "
                                                "bytes.")
                                     .arg(mismatch)
                                     .arg(records + 1)
                                     .arg(rest)
                                     .arg(kRecordBytes);
        throw BaseImporter::Failed;
    }
    if (records == 0) {
        qCritical().noquote() << "Loading Error:" << m_name
                              << QStringLiteral(" is a binary STL that %1; it holds no facet.").arg(mismatch);
        throw BaseImporter::Failed;
    }
    qWarning().noquote()
        << "Loading:" << m_name
        << QStringLiteral("- a binary STL that %1; the %2 whole facets it holds are read.").arg(mismatch).arg(records);
    loadBinaryFile(model);
}

qint64 TevkSTLImporter::strayBytes()
{
    if (!m_input || !openInput())
        return 0;
    CloseOnExit closer{m_input};
    m_fileSize = quint64(m_input->size());
    char count[4];
    if (m_fileSize <= quint64(kHeaderBytes) || !m_input->seek(80) || m_input->read(count, 4) != 4)
        return 0;
    const quint64 counted = quint64(kHeaderBytes) + quint64(kRecordBytes) * qFromLittleEndian<quint32>(count);
    if (counted >= m_fileSize || m_fileSize - counted >= quint64(kRecordBytes))
        return 0;
    // Text whose size falls within a record of what the bytes at 80 would count is rare, but
    // a text file is no binary one whatever its size.
    if (looksLikeText(m_input->read(std::min<qint64>(kTestBytes, qint64(counted) - kHeaderBytes))))
        return 0;
    return qint64(m_fileSize - counted);
}

bool TevkSTLImporter::openInput()
{
    if (m_input->isOpen())
        m_input->close();
    return m_input->open(QIODevice::ReadOnly);
}

void TevkSTLImporter::failOpen() const
{
    qCritical().noquote() << "Loading Error:" << m_name << "  cannot be opened.";
}

void TevkSTLImporter::fail(const char* reason)
{
    if (m_input && m_input->isOpen())
        m_input->close();
    qCritical().noquote() << "Loading Error:" << m_name << reason;
    throw BaseImporter::Failed;
}

void TevkSTLImporter::failAt(qint64 line, const QString& reason)
{
    if (m_input && m_input->isOpen())
        m_input->close();
    qCritical().noquote() << "Loading Error:" << m_name << QStringLiteral("line %1: %2.").arg(line).arg(reason);
    throw BaseImporter::Failed;
}

qint64 TevkSTLImporter::maxFacets() const
{
    const TevkReadControl limits = readControl();
    return std::min(limits.maxVertices, limits.maxIndices) / 3;
}

bool TevkSTLImporter::isASCII()
{
    if (!m_input || !openInput()) {
        failOpen();
        return false;
    }
    CloseOnExit closer{m_input};
    m_fileSize = quint64(m_input->size());
    WordReader words(m_input, kTestBytes);
    std::string_view word;
    // Words past the end are empty and count too: a short file has fewer than 50 to look at.
    for (int i = 0; i < kTestWords && words.next(word); ++i) {
        if (isFacetWord(word))
            return true;
    }
    return false;
}

bool TevkSTLImporter::isBinary()
{
    if (!m_input || !openInput()) {
        failOpen();
        return false;
    }
    CloseOnExit closer{m_input};
    m_fileSize = quint64(m_input->size());
    if (m_fileSize < quint64(kHeaderBytes))
        return false;
    char count[4];
    if (!m_input->seek(80) || m_input->read(count, 4) != 4)
        return false;
    // In 64 bits: the facet count of a broken header must not wrap round to a match.
    const quint64 facets = qFromLittleEndian<quint32>(count);
    return quint64(kHeaderBytes) + quint64(kRecordBytes) * facets == m_fileSize;
}

void TevkSTLImporter::loadASCIIFile(TevkModelData* model)
{
    if (!m_input || !openInput()) {
        failOpen();
        throw BaseImporter::Failed;
    }
    CloseOnExit closer{m_input};
    const qint64 limit = maxFacets();
    QVector<QVector3D> vertices;
    QVector<unsigned int> indices;
    // A text facet takes about 250 bytes; a guess only, to spare most of the regrowing.
    const qint64 guess = std::min<qint64>(qint64(m_fileSize / 250), limit);
    TevkLargeArray::reserve(vertices, int(3 * guess));
    TevkLargeArray::reserve(indices, int(3 * guess));

    WordReader words(m_input);
    std::string_view word;
    int sinceReport = 0;
    qint64 facets = 0;
    qint64 facetLine = 0;
    const auto next = [&] {
        if (!words.next(word))
            failAt(facetLine, QStringLiteral("the file ends inside the facet that begins here"));
    };
    const auto expect = [&](std::string_view keyword) {
        next();
        if (!isWord(word, keyword))
            failAt(words.line(), QStringLiteral("%1 where \"%2\" should be")
                                     .arg(TevkMeshInputRules::quoted(word),
                                          QString::fromLatin1(keyword.data(), int(keyword.size()))));
    };
    // Whether the word "facet" just read begins a facet: the words after it, on whatever lines,
    // have a facet's shape through its "endfacet" ("normal" and up to three words, "outer loop",
    // three times "vertex" and three words, "endloop"). The words read to tell are given back.
    const auto facetFollows = [&]() -> bool {
        std::vector<WordReader::Pending> ahead;
        std::size_t at = 0;
        // The next word after "facet" is word; false past the end of the text or of a facet.
        const auto take = [&]() -> bool {
            if (at == ahead.size()) {
                if (ahead.size() == kMaxFacetWords || !words.next(word))
                    return false;
                ahead.push_back(words.current(word));
            }
            word = ahead[at++].text;
            return true;
        };
        const auto shaped = [&]() -> bool {
            if (!take())
                return false;
            if (isWord(word, "normal")) {
                for (int i = 0; i < 4; ++i) {
                    if (!take())
                        return false;
                    if (isWord(word, "outer") || isWord(word, "outerloop"))
                        break;
                }
            }
            if (isWord(word, "outer")) {
                if (!take() || !isWord(word, "loop"))
                    return false;
            } else if (!isWord(word, "outerloop")) {
                return false;
            }
            for (int k = 0; k < 3; ++k) {
                if (!take() || !isWord(word, "vertex"))
                    return false;
                for (int i = 0; i < 3; ++i) {
                    if (!take())
                        return false;
                }
            }
            return take() && isWord(word, "endloop") && take() && isWord(word, "endfacet");
        };
        const bool facet = shaped();
        for (auto it = ahead.rbegin(); it != ahead.rend(); ++it)
            words.unread(std::move(*it));
        return facet;
    };
    // The name of a solid runs to the end of its line, whatever words it holds ("facet normal"
    // included). A solid written on one line, or with its first facet begun on the name's line,
    // has no end there: its name ends where a facet begins on that line. Answers the line of that
    // facet, or 0 when the name ended with its line or the text.
    const auto passName = [&]() -> qint64 {
        const qint64 nameLine = words.line();
        while (words.next(word)) {
            if (words.line() != nameLine) {
                words.unread(word);
                return 0;
            }
            if (isFacetWord(word) && facetFollows())
                return nameLine;
        }
        return 0;
    };
    // A facet is read keyword by keyword: "facet normal" and three words, "outer loop", three
    // times "vertex" and three numbers, "endloop", "endfacet". Between facets only the lines that
    // open and close a solid may stand.
    bool first = true;
    qint64 named = 0; // the line of a facet whose word "facet" ended a solid's name, or 0
    for (;;) {
        if (named > 0) {
            facetLine = named;
            named = 0;
        } else {
            if (!words.next(word))
                break;
            // A byte order mark before the first word, as some editors save text.
            if (first && word.substr(0, 3) == "\xEF\xBB\xBF")
                word.remove_prefix(3);
            first = false;
            if (isWord(word, "solid") || isWord(word, "endsolid")) {
                named = passName();
                continue;
            }
            if (!isFacetWord(word))
                failAt(words.line(), QStringLiteral("%1 where a facet or the end of a solid should be")
                                         .arg(TevkMeshInputRules::quoted(word)));
            facetLine = words.line();
        }
        if (isCanceled()) {
            qDebug() << "task is canceled";
            throw BaseImporter::Canceled;
        }
        // The normal is never used (the loader derives its own), so what stands there is passed
        // over: exporters write "nan" or fewer numbers when they had none.
        next();
        if (isWord(word, "normal")) {
            for (int i = 0; i < 4; ++i) {
                next();
                if (isWord(word, "outer") || isWord(word, "outerloop"))
                    break;
            }
        }
        if (isWord(word, "outer"))
            expect("loop");
        else if (!isWord(word, "outerloop"))
            failAt(words.line(),
                   QStringLiteral("%1 where \"outer loop\" should be").arg(TevkMeshInputRules::quoted(word)));
        QVector3D corner[3];
        for (int k = 0; k < 3; ++k) {
            next();
            if (!isWord(word, "vertex"))
                failAt(words.line(),
                       isWord(word, "endloop")
                           ? QStringLiteral("a facet with %1 vertices instead of three").arg(k)
                           : QStringLiteral("%1 where a vertex should be").arg(TevkMeshInputRules::quoted(word)));
            float xyz[3];
            for (float& value : xyz) {
                next();
                if (words.cut())
                    failAt(words.line(), QStringLiteral("the vertex coordinate %1 runs past %2 characters")
                                             .arg(TevkMeshInputRules::quoted(word))
                                             .arg(kMaxWordBytes));
                if (!TevkMeshInputRules::readCoordinate(word, &value))
                    failAt(words.line(), QStringLiteral("the vertex coordinate %1 is not a number")
                                             .arg(TevkMeshInputRules::quoted(word)));
                if (!std::isfinite(value))
                    failAt(words.line(),
                           QStringLiteral("the vertex coordinate %1 %2")
                               .arg(TevkMeshInputRules::quoted(word), TevkMeshInputRules::whyNotFinite(value, word)));
            }
            corner[k] = QVector3D(xyz[0], xyz[1], xyz[2]);
        }
        next();
        // Slicing the first three corners of a larger polygon would make a shape the file never held.
        if (isWord(word, "vertex"))
            failAt(words.line(), QStringLiteral("a facet with more than three vertices"));
        if (!isWord(word, "endloop"))
            failAt(words.line(),
                   QStringLiteral("%1 where \"endloop\" should be").arg(TevkMeshInputRules::quoted(word)));
        expect("endfacet");
        if (++sinceReport > kFacetsPerReport) {
            sinceReport = 0;
            reportProgress(m_fileSize ? float(m_input->pos()) / float(m_fileSize) : 1.0f);
        }
        if (++facets > limit)
            fail("  is too large.");
        for (const QVector3D& v : corner) {
            indices.append(unsigned(vertices.size()));
            vertices.append(v);
        }
    }
    store(vertices, indices, model);
}

void TevkSTLImporter::loadBinaryFile(TevkModelData* model)
{
    readBinary(model, -1);
}

void TevkSTLImporter::readBinary(TevkModelData* model, qint64 records)
{
    if (!m_input || !openInput()) {
        failOpen();
        throw BaseImporter::Failed;
    }
    CloseOnExit closer{m_input};
    if (!m_input->seek(kHeaderBytes))
        fail("  format is wrong.");
    const qint64 whole = m_fileSize > quint64(kHeaderBytes) ? qint64((m_fileSize - kHeaderBytes) / kRecordBytes) : 0;
    const qint64 expected = records >= 0 ? std::min(records, whole) : whole;
    const qint64 limit = maxFacets();
    if (expected > limit)
        fail("  is too large.");
    QVector<QVector3D> vertices;
    QVector<unsigned int> indices;
    // The vertices with room: the loader hands their memory on to the normals, which a repair
    // grows in place.
    TevkLargeArray::reserve(vertices, TevkLargeArray::withRoom(int(3 * expected)));
    TevkLargeArray::reserve(indices, int(3 * expected));
    // Their pages are faulted in on helper threads while this one reads and converts the records.
    TevkPageWarmer warmer;
    warmer.add(vertices.constData(), std::size_t(3 * expected) * sizeof(QVector3D));
    warmer.add(indices.constData(), std::size_t(3 * expected) * sizeof(unsigned int));
    warmer.start();

    // Whole records in each block, so that only the last block can end inside one; no larger than
    // the records there are, so that a short input costs no more than it holds.
    const int blockRecords = int(std::max<qint64>(1, std::min<qint64>(20480, expected + 1)));
    const qint64 blockBytes = qint64(blockRecords) * kRecordBytes;
    std::unique_ptr<char[]> block(new char[std::size_t(blockBytes)]);
    qint64 position = kHeaderBytes;
    qint64 facets = 0;
    int sinceReport = 0;
    // Bytes still to read: to the end of the input, or of the records counted.
    qint64 left = records >= 0 ? expected * kRecordBytes : std::numeric_limits<qint64>::max();
    for (;;) {
        const qint64 got = readFully(m_input, block.get(), std::min(blockBytes, left));
        if (got <= 0)
            break;
        for (qint64 at = 0; at < got; at += kRecordBytes) {
            if (isCanceled()) {
                qDebug() << "task is canceled";
                throw BaseImporter::Canceled;
            }
            if (++sinceReport > kFacetsPerReport) {
                sinceReport = 0;
                reportProgress(m_fileSize ? float(position) / float(m_fileSize) : 1.0f);
            }
            if (got - at < kRecordGeometryBytes)
                fail(qPrintable(QStringLiteral("  format is wrong: facet %1 is cut off.").arg(facets + 1)));
            const char* record = block.get() + at + 12; // past the facet normal
            position += std::min<qint64>(kRecordBytes, got - at);
            if (++facets > limit)
                fail("  is too large.");
            const unsigned int first = unsigned(vertices.size());
            for (int k = 0; k < 3; ++k) {
                const float xyz[3] = {readFloat(record + 12 * k), readFloat(record + 12 * k + 4),
                                      readFloat(record + 12 * k + 8)};
                for (const float value : xyz) {
                    if (!std::isfinite(value))
                        fail(qPrintable(QStringLiteral("facet %1: a corner's coordinate %2.")
                                            .arg(facets)
                                            .arg(TevkMeshInputRules::whyNotFinite(value, std::string_view("inf")))));
                }
                vertices.append(QVector3D(xyz[0], xyz[1], xyz[2]));
            }
            indices.append(first);
            indices.append(first + 1);
            indices.append(first + 2);
        }
        left -= got;
        if (got < blockBytes || left == 0)
            break;
    }
    warmer.stop(); // the records are all written
    store(vertices, indices, model);
}

void TevkSTLImporter::store(QVector<QVector3D>& vertices, QVector<unsigned int>& indices, TevkModelData* model) const
{
    model->setVertexArray(QSharedPointer<QVector<QVector3D>>::create(std::move(vertices)));
    model->setIndiceArray(QSharedPointer<QVector<unsigned int>>::create(std::move(indices)));
}
