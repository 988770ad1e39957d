#pragma once

#include <QByteArray>
#include <QString>

namespace tallix {

// A worksheet of the simplest kind Excel and its readers open: a BOF record
// with the code of BIFF5 on and version 0, a fixed DIMENSIONS record, BIFF2
// text and number cells in the order they were added, and EOF. Texts are
// Windows-1252, at most 255 bytes.
class BiffWriter
{
public:
    enum Attribute
    {
        acCenter = 0x1,
        acLocked = 0x2,
    };

    // Columns and rows are counted from 1.
    void addStrCell(int column, int row, int attributes, const QString& text);
    void addDoubleCell(int column, int row, int attributes, double value);

    QByteArray bytes() const;

private:
    void cellHeader(quint16 code, quint16 length, int column, int row, int attributes);

    QByteArray m_cells;
};

} // namespace tallix
