#pragma once
// The server list's entries: one per server with its live player count, the
// entry for playing without a server last, one of them selected. A new
// answer or selection changes only its rows.
#include <QtQml/qqmlregistration.h>

#include <QAbstractListModel>
#include <QString>
#include <vector>

namespace veltmark {

struct ServerEntry {
    QString name;
    // The latest answer; empty before the first.
    QString players;
    bool no_server = false;
};

class ServerEntryModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the server list")
    Q_PROPERTY(int count READ rowCount NOTIFY count_changed)

  public:
    enum Role { NameRole = Qt::UserRole + 1, PlayersRole, SelectedRole, NoServerRole };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const std::vector<ServerEntry>& entries() const { return entries_; }
    const ServerEntry& selected_entry() const { return entries_[selected_]; }
    std::size_t selected() const { return selected_; }

    // selected must name an entry.
    void set_entries(std::vector<ServerEntry> entries, std::size_t selected);
    void set_players(std::size_t row, const QString& players);
    void select(std::size_t row);

  signals:
    void count_changed();

  private:
    void row_changed(std::size_t row, int role);

    std::vector<ServerEntry> entries_;
    std::size_t selected_ = 0;
};

}  // namespace veltmark
