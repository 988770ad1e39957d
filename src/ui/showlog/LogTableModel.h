#pragma once

#include "evaluation/LogEditing.h"
#include "evaluation/LogTable.h"

#include <QAbstractTableModel>
#include <QHeaderView>

namespace tallix {

// The log table over the loaded records, with the empty row below the last
// entry that the table always has. Cell texts are made when shown.
class LogTableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit LogTableModel(EvaluationFormat format, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    void setTable(LogTable table);
    const LogTable& table() const { return m_table; }
    const EvaluationFormat& format() const { return m_format; }
    // The entries in reverse order; the empty row stays last.
    void reverse();
    // The texts of a row as shown; empty ones for the last row.
    LogTableCells cells(int row) const;
    // Removes the rows first..last but never the empty last row.
    void removeEntries(int first, int last);
    // Takes what deleting did off the totals.
    void subtract(int entries, double duration, double cost);

private:
    EvaluationFormat m_format;
    LogTable m_table;
};

// The header of the table: the "Datum" cell carries a small triangle that
// points down while the newest entry is first and up while the oldest is.
class LogTableHeader : public QHeaderView
{
    Q_OBJECT
public:
    explicit LogTableHeader(QWidget* parent = nullptr);
    void setReversed(bool reversed);
    bool reversed() const { return m_reversed; }
    // The triangle's corners in a section of the given size.
    static QPolygon triangle(QSize section, bool reversed);

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;

private:
    bool m_reversed = false;
};

} // namespace tallix
