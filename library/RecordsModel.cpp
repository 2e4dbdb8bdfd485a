/*
 * Adapts RecordsGrid to Qt's table model. The model registers itself as the grid's listener, turns
 * each grid notification into the matching begin/end call or signal, and reads cells straight from
 * the grid when asked. Stored bytes are decoded only for display, and the channel and listened
 * columns are also translated then. The delegate paints rows from the grid's current row, not from
 * the view's selection.
 */
#include "library/RecordsModel.h"

#include <QPainter>

namespace {

// Titles are marked for extraction here and translated at each lookup in columnTitle.
const char* const kTitles[RecordsGrid::kColumns] = {
    QT_TRANSLATE_NOOP("RecordsModel", "文件"), QT_TRANSLATE_NOOP("RecordsModel", "日期"),
    QT_TRANSLATE_NOOP("RecordsModel", "时间"), QT_TRANSLATE_NOOP("RecordsModel", "声道"),
    QT_TRANSLATE_NOOP("RecordsModel", "长度"), QT_TRANSLATE_NOOP("RecordsModel", "监听"),
    QT_TRANSLATE_NOOP("RecordsModel", "标记"), QT_TRANSLATE_NOOP("RecordsModel", "注释")};

// The library's channel and listened texts as the table shows them. The
// library keeps its own texts; only the cell on screen is translated.
struct ShownValue {
    const char* source;
    const char* comment;  // the column: "channel" or "listened"
};
// Each pair is a stored text and its column. The column name doubles as the translation's
// disambiguation, so a word used in both columns can be translated differently in each.
const ShownValue kShownValues[] = {QT_TRANSLATE_NOOP3("RecordsModel", "左", "channel"),
                                   QT_TRANSLATE_NOOP3("RecordsModel", "右", "channel"),
                                   QT_TRANSLATE_NOOP3("RecordsModel", "单声", "channel"),
                                   QT_TRANSLATE_NOOP3("RecordsModel", "否", "listened"),
                                   QT_TRANSLATE_NOOP3("RecordsModel", "部分", "listened"),
                                   QT_TRANSLATE_NOOP3("RecordsModel", "是", "listened")};
// One width per column in grid order, returned unchanged by columnWidth.
constexpr int kWidths[RecordsGrid::kColumns] = {101, 61, 46, 48, 47, 60, 29, 142};

}  // namespace

const QColor RecordsCellDelegate::kTitleColor(0xC8, 0xC8, 0xC8);
const QColor RecordsCellDelegate::kCurrentColor(0xFF, 0xFF, 0xFF);
const QColor RecordsCellDelegate::kRowColor(0xF0, 0xF0, 0xF0);

RecordsModel::RecordsModel(RecordsGrid& grid, QObject* parent)
    : QAbstractTableModel(parent), grid_(grid) {
    // From here on every grid change reaches this model; the grid holds a single listener, so this
    // replaces any earlier one.
    grid_.setListener(this);
}

RecordsModel::~RecordsModel() {
    // Detached so the grid never calls into a destroyed model.
    grid_.setListener(nullptr);
}

QString RecordsModel::columnTitle(int column) {
    return tr(kTitles[column]);
}

QString RecordsModel::shownCell(int column, const QString& text) {
    // Only the channel and listened columns are looked up; any other column returns its text
    // untouched.
    const char* comment = column == RecordsGrid::kChannelColumn    ? "channel"
                          : column == RecordsGrid::kListenedColumn ? "listened"
                                                                   : nullptr;
    if (!comment) {
        return text;
    }
    for (const ShownValue& v : kShownValues) {
        // Both the column and the exact stored text must match, compared against the source text
        // decoded as UTF-8.
        if (qstrcmp(v.comment, comment) == 0 && text == QString::fromUtf8(v.source)) {
            return tr(v.source, v.comment);
        }
    }
    return text;  // a text of another install stays as stored
}

int RecordsModel::columnWidth(int column) {
    return kWidths[column];
}

int RecordsModel::rowCount(const QModelIndex& parent) const {
    // A flat table: a valid parent has no children.
    return parent.isValid() ? 0 : grid_.rowCount();
}

int RecordsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : RecordsGrid::kColumns;
}

QVariant RecordsModel::data(const QModelIndex& index, int role) const {
    // Only the display role carries text; other roles fall back to the view's defaults.
    if (!index.isValid() || role != Qt::DisplayRole) {
        return {};
    }
    // Decoded only for the cells drawn: a large library stays cheap.
    return shownCell(index.column(), Library::decode(grid_.cell(index.row(), index.column())));
}

QVariant RecordsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Only horizontal display titles for real columns come from here; everything else goes to the
    // base class.
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
        section < RecordsGrid::kColumns) {
        return columnTitle(section);
    }
    return QAbstractTableModel::headerData(section, orientation, role);
}

// Each grid notification maps onto Qt's begin/end pair, which the grid sends around its change.
void RecordsModel::gridAboutToReset() {
    beginResetModel();
}
void RecordsModel::gridReset() {
    endResetModel();
}
// Single-row removals and appends; the closing calls do not need the row again.
void RecordsModel::rowAboutToBeRemoved(int row) {
    beginRemoveRows({}, row, row);
}
void RecordsModel::rowRemoved(int) {
    endRemoveRows();
}
void RecordsModel::rowAboutToBeAppended(int row) {
    beginInsertRows({}, row, row);
}
void RecordsModel::rowAppended(int) {
    endInsertRows();
}

void RecordsModel::cellChanged(int row, int column) {
    // A one-cell range and the display role only, so views repaint just that cell.
    const QModelIndex i = index(row, column);
    emit dataChanged(i, i, {Qt::DisplayRole});
}

void RecordsModel::currentChanged(int row, int column) {
    emit currentCellChanged(row, column);
}

RecordsCellDelegate::RecordsCellDelegate(const RecordsGrid& grid, QObject* parent)
    : QStyledItemDelegate(parent), grid_(grid) {}

void RecordsCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                const QModelIndex& index) const {
    painter->save();
    const QRect cell = option.rect;
    // Every cell of the grid's current row is filled with the highlight, whatever the view has
    // selected.
    painter->fillRect(cell, index.row() == grid_.currentRow() ? kCurrentColor : kRowColor);
    // Clipped so a long text stops at the cell's edge instead of running into the next column.
    painter->setClipRect(cell);
    painter->setPen(Qt::black);
    painter->setFont(option.font);
    // 2 pixels in from the left and top; TextSingleLine keeps a newline in a text from wrapping.
    const QRect text = cell.adjusted(2, 2, 0, 0);
    painter->drawText(text, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                      index.data(Qt::DisplayRole).toString());
    painter->restore();
}
