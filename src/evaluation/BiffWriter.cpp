#include "evaluation/BiffWriter.h"

#include "common/Windows1252.h"

#include <QtEndian>
#include <cstring>

namespace tallix {

namespace {

void put16(QByteArray& out, quint16 value)
{
    char bytes[2];
    qToLittleEndian(value, bytes);
    out.append(bytes, 2);
}

void record(QByteArray& out, quint16 code, std::initializer_list<quint16> words)
{
    put16(out, code);
    put16(out, quint16(2 * words.size()));
    for (const quint16 word : words)
        put16(out, word);
}

constexpr quint16 kCodePageWindows1252 = 0x8001;

} // namespace

bool BiffWriter::cellHeader(quint16 code, quint16 length, int column, int row, int attributes)
{
    if (row < 1 || row > kMaxRows || column < 1 || column > kMaxColumns) {
        m_fits = false;
        return false;
    }
    put16(m_cells, code);
    put16(m_cells, length);
    put16(m_cells, quint16(row - 1));
    put16(m_cells, quint16(column - 1));
    // Locked and hidden; nothing; alignment, borders and shading.
    m_cells.append(char((attributes & acLocked) ? 0x40 : 0x00));
    m_cells.append(char(0x00));
    m_cells.append(char((attributes & acCenter) ? 0x02 : 0x00));
    return true;
}

void BiffWriter::addStrCell(int column, int row, int attributes, const QString& text)
{
    QByteArray encoded = toWindows1252(text);
    if (encoded.size() > 255)
        encoded.truncate(255);
    if (!cellHeader(0x0004, quint16(8 + encoded.size()), column, row, attributes))
        return;
    m_cells.append(char(quint8(encoded.size())));
    m_cells.append(encoded);
}

void BiffWriter::addDoubleCell(int column, int row, int attributes, double value)
{
    if (!cellHeader(0x0003, 15, column, row, attributes))
        return;
    quint64 bits;
    std::memcpy(&bits, &value, sizeof bits);
    char bytes[8];
    qToLittleEndian(bits, bytes);
    m_cells.append(bytes, 8);
}

QByteArray BiffWriter::bytes() const
{
    QByteArray out;
    record(out, 0x0809, {0x0000, 0x0010, 0x0000});
    // CODEPAGE: the texts' code page, 0x8001 for Windows-1252 in BIFF2.
    // Without it readers guess (Latin-1, ASCII) and names with umlauts or
    // a euro sign come back wrong or not at all.
    record(out, 0x0042, {kCodePageWindows1252});
    record(out, 0x0000, {0, 1000, 0, 100});
    out.append(m_cells);
    record(out, 0x000A, {});
    return out;
}

} // namespace tallix
