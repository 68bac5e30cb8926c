#pragma once
// A list model's rows as the view reads them: one map per row, by role name.
#include <QAbstractItemModel>
#include <QVariantList>
#include <QVariantMap>

namespace veltmark::test {

inline QVariantMap model_row(const QAbstractItemModel& model, int row) {
    QVariantMap map;
    const QHash<int, QByteArray> roles = model.roleNames();
    for (auto it = roles.begin(); it != roles.end(); ++it)
        map.insert(QString::fromLatin1(it.value()), model.data(model.index(row, 0), it.key()));
    return map;
}

inline QVariantList model_rows(const QAbstractItemModel& model) {
    QVariantList rows;
    for (int row = 0; row < model.rowCount(); ++row) rows.push_back(model_row(model, row));
    return rows;
}

}  // namespace veltmark::test
