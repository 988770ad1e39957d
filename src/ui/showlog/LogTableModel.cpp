/*
 * Serves the loaded log to the table view and draws the header that shows its order. The model
 * keeps one LogTable in memory and turns a record into text only when a cell is asked for, so
 * loading, reversing and deleting change the records and then tell the views. The row count is one
 * more than the records, and the code that reads or removes rows checks against the record count
 * for that reason.
 */
#include "ui/showlog/LogTableModel.h"

#include <QPainter>

namespace tallix {

LogTableModel::LogTableModel(EvaluationFormat format, QObject* parent)
    : QAbstractTableModel(parent), m_format(std::move(format))
{
}

int LogTableModel::rowCount(const QModelIndex& parent) const
{
    // Three records give four rows, 0 to 3; row 3 has no record behind it. Table items have no
    // children, so a valid parent gives none.
    return parent.isValid() ? 0 : int(m_table.rows.size()) + 1;
}

int LogTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : LogColumnCount;
}

QVariant LogTableModel::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid())
        return {};
    const size_t row = size_t(index.row());
    if (row >= m_table.rows.size())
        return QString();
    return logTableCell(m_table.rows[row], index.column(), m_format);
}

QVariant LogTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= LogColumnCount)
        return {};
    if (role == Qt::DisplayRole)
        return logTableHeaders()[size_t(section)];
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    return {};
}

void LogTableModel::setTable(LogTable table)
{
    beginResetModel();
    m_table = std::move(table);
    endResetModel();
}

void LogTableModel::reverse()
{
    // With fewer than two records the order cannot change.
    if (m_table.rows.size() < 2)
        return;
    m_table.reverse();
    emit dataChanged(index(0, 0), index(int(m_table.rows.size()) - 1, LogColumnCount - 1));
}

LogTableCells LogTableModel::cells(int row) const
{
    LogTableCells cells;
    if (row < 0 || size_t(row) >= m_table.rows.size())
        return cells;
    for (int c = 0; c < LogColumnCount; ++c)
        cells[size_t(c)] = logTableCell(m_table.rows[size_t(row)], c, m_format);
    return cells;
}

void LogTableModel::removeEntries(int first, int last)
{
    first = qMax(first, 0);
    // Asked for rows 2 to 5 of five records, it removes 2 to 4; row 5 is the empty one and stays.
    last = qMin(last, int(m_table.rows.size()) - 1);
    if (first > last)
        return;
    beginRemoveRows({}, first, last);
    m_table.rows.erase(m_table.rows.begin() + first, m_table.rows.begin() + last + 1);
    endRemoveRows();
}

void LogTableModel::subtract(int entries, double duration, double cost)
{
    m_table.entryCount -= entries;
    m_table.totalDuration -= duration;
    m_table.totalCost -= cost;
}

LogTableHeader::LogTableHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent)
{
    setSectionsClickable(true);
    setSortIndicatorShown(false);
    setHighlightSections(false);
}

void LogTableHeader::setReversed(bool reversed)
{
    if (m_reversed == reversed)
        return;
    m_reversed = reversed;
    viewport()->update();
}

QPolygon LogTableHeader::triangle(QSize section, bool reversed)
{
    // A section 100 wide and 20 high gives y = 8: the downward triangle has its corners at (91,8),
    // (99,8) and (95,12).
    const int w = section.width();
    const int y = (section.height() - 4) / 2;
    if (!reversed)
        return QPolygon({QPoint(w - 9, y), QPoint(w - 1, y), QPoint(w - 5, y + 4)});
    return QPolygon({QPoint(w - 5, y), QPoint(w - 1, y + 4), QPoint(w - 9, y + 4)});
}

void LogTableHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const
{
    // The style leaves its own clip behind.
    painter->save();
    QHeaderView::paintSection(painter, rect, logicalIndex);
    painter->restore();
    if (logicalIndex != 0)
        return;
    painter->save();
    painter->setClipRect(rect);
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->setPen(Qt::black);
    painter->setBrush(Qt::black);
    painter->drawPolygon(triangle(rect.size(), m_reversed).translated(rect.topLeft()));
    painter->restore();
}

} // namespace tallix
