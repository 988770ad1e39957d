#pragma once

#include <QByteArray>
#include <QString>

namespace tallix {

// A worksheet of the simplest kind Excel and its readers open: a BOF record
// with the code of BIFF5 on and version 0, a CODEPAGE record (Windows-1252),
// a fixed DIMENSIONS record, BIFF2 text and number cells in the order they
// were added, and EOF. Texts are Windows-1252, at most 255 bytes.
//
// Readers take a BOF of version 0 for BIFF2, whose sheets end after row
// 16,384: xlrd refuses a file with a cell below it (LibreOffice reads on to
// row 65,536, the most a 16-bit row number holds). A cell beyond kMaxRows
// or kMaxColumns is not written, and fits() tells that the sheet lost it.
class BiffWriter
{
public:
    enum Attribute
    {
        acCenter = 0x1,
        acLocked = 0x2,
    };

    static constexpr int kMaxRows = 16384;
    static constexpr int kMaxColumns = 256;

    // Columns and rows are counted from 1.
    void addStrCell(int column, int row, int attributes, const QString& text);
    void addDoubleCell(int column, int row, int attributes, double value);

    // False once a cell lay outside the sheet.
    bool fits() const { return m_fits; }
    QByteArray bytes() const;

private:
    bool cellHeader(quint16 code, quint16 length, int column, int row, int attributes);

    QByteArray m_cells;
    bool m_fits = true;
};

} // namespace tallix
