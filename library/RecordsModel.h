#pragma once
// The table model over RecordsGrid, and the cell drawing of the library
// window's table.
#include <QAbstractTableModel>
#include <QStyledItemDelegate>

#include "library/RecordsGrid.h"

class RecordsModel : public QAbstractTableModel, public RecordsGrid::Listener {
    Q_OBJECT
public:
    explicit RecordsModel(RecordsGrid& grid, QObject* parent = nullptr);
    ~RecordsModel() override;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    static QString columnTitle(int column);
    // A cell's text on screen: channel and listened texts in the interface
    // language, every other cell as stored.
    static QString shownCell(int column, const QString& text);
    static int columnWidth(int column);

signals:
    // The grid's current cell moved (by a command, not by the view).
    void currentCellChanged(int row, int column);

private:
    void gridAboutToReset() override;
    void gridReset() override;
    void rowAboutToBeRemoved(int row) override;
    void rowRemoved(int row) override;
    void rowAboutToBeAppended(int row) override;
    void rowAppended(int row) override;
    void cellChanged(int row, int column) override;
    void currentChanged(int row, int column) override;

    RecordsGrid& grid_;
};

// Title row in the scroll-bar colour, the current row in the button
// highlight, other rows in the button face; black text 2 pixels in from the
// cell's top-left corner, clipped to the cell.
class RecordsCellDelegate : public QStyledItemDelegate {
public:
    RecordsCellDelegate(const RecordsGrid& grid, QObject* parent);
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

    static const QColor kTitleColor;    // clScrollBar
    static const QColor kCurrentColor;  // clBtnHighlight
    static const QColor kRowColor;      // clBtnFace

private:
    const RecordsGrid& grid_;
};
