/*
 * Adapts a ProfileTable to Qt's table model. Table row 0 becomes the horizontal header, table
 * column 0 becomes the vertical header, and every other cell appears one row up and one column
 * left. Reads and edits go straight to the shared table. The owner calls refresh or rowChanged
 * after it changes the table itself.
 */
#include "profiles/ui/profile_table_model.h"

namespace hb::profiles {

int ProfileTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : table_.rowCount() - 1;
}

int ProfileTableModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kColumns - 1; }

QVariant ProfileTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole)) return {};
    // Model cell (0, 0) reads table cell (1, 1): the row goes through tableRow and the column is
    // shifted by one past the label column.
    const std::string& text = table_.cell(tableRow(index.row()), index.column() + 1);
    // A cell shows at most a screenful of its text, so a huge cell costs nothing
    // to paint; editing and saving use all of it.
    if (role == Qt::DisplayRole && text.size() > kShownCellBytes) {
        // Cutting at kShownCellBytes bytes can split a UTF-8 sequence. The decoder turns that
        // broken tail into a replacement character, which the next line drops before the ellipsis
        // marks the cut.
        QString shown = QString::fromUtf8(text.data(), static_cast<qsizetype>(kShownCellBytes));
        if (shown.endsWith(QChar::ReplacementCharacter)) shown.chop(1);  // a character cut in two
        return shown + QChar(0x2026);
    }
    return QString::fromStdString(text);
}

bool ProfileTableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || role != Qt::EditRole) return false;
    // Writes through to the shared table, so an edit is in the profile at once; flags makes every
    // valid cell editable.
    table_.setCell(tableRow(index.row()), index.column() + 1, value.toString().toStdString());
    emit dataChanged(index, index);
    return true;
}

QVariant ProfileTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) return {};
    if (orientation == Qt::Horizontal) return QString::fromStdString(table_.cell(0, section + 1));
    return QString::fromStdString(table_.cell(tableRow(section), 0));
}

Qt::ItemFlags ProfileTableModel::flags(const QModelIndex& index) const {
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable : Qt::NoItemFlags;
}

void ProfileTableModel::refresh() {
    beginResetModel();
    endResetModel();
}

void ProfileTableModel::rowChanged(int r) {
    // kColumns - 2 is the last model column, because the model shows kColumns - 1 columns.
    emit dataChanged(index(modelRow(r), 0), index(modelRow(r), kColumns - 2));
    emit headerDataChanged(Qt::Vertical, modelRow(r), modelRow(r));
}

}  // namespace hb::profiles
