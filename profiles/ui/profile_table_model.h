// Shows the profile table in a table view: row 0 as the column headers, column 0
// as the row labels, the other cells as editable text.
#pragma once

#include <QAbstractTableModel>

#include "profiles/profile_table.h"

namespace hb::profiles {

class ProfileTableModel : public QAbstractTableModel {
public:
    // The most of a cell's text (in bytes) the table paints.
    static constexpr size_t kShownCellBytes = 256;

    ProfileTableModel(ProfileTable& table, QObject* parent) : QAbstractTableModel(parent), table_(table) {}

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // The table changed behind the model.
    void refresh();
    void rowChanged(int tableRow);
    // Table row (1-based, under the header) ↔ model row.
    static int modelRow(int tableRow) { return tableRow - 1; }
    static int tableRow(int modelRow) { return modelRow + 1; }

private:
    ProfileTable& table_;
};

}  // namespace hb::profiles
