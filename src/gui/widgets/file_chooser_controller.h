#pragma once
// One run of the native file or folder chooser. A chosen path that the
// caller refuses, or a file where a folder is wanted, is reported to the
// player and the chooser opens again.
#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantList>
#include <functional>
#include <optional>

namespace veltmark {

class FileChooserController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString path MEMBER path_ NOTIFY options_changed)
    Q_PROPERTY(QString title MEMBER title_ NOTIFY options_changed)
    Q_PROPERTY(bool select_dir MEMBER select_dir_ NOTIFY options_changed)
    // Pairs of label and pattern.
    Q_PROPERTY(QVariantList filetypes MEMBER filetypes_ NOTIFY options_changed)
    Q_PROPERTY(QStringList name_filters READ name_filters NOTIFY options_changed)
    Q_PROPERTY(QUrl start_folder READ start_folder NOTIFY options_changed)

  public:
    // Null accepts the path; a message refuses it.
    using SuccessHandler = std::function<std::optional<QString>(const QString& path)>;

    explicit FileChooserController(QObject* parent = nullptr);

    void set_handlers(SuccessHandler on_success, std::function<void()> on_canceled);
    QStringList name_filters() const;
    // The folder the chooser opens in: path's own folder when path is a file,
    // else its nearest existing folder; the home folder when nothing of it exists.
    QUrl start_folder() const;

    // Opens the native dialog.
    Q_INVOKABLE void start();
    // The dialog's result: a path or file URL; empty when cancelled.
    Q_INVOKABLE void chosen(const QString& result);
    // Called from a path_chosen handler: the path is refused with the message.
    Q_INVOKABLE void refuse(const QString& message);

  signals:
    void options_changed();
    void open_dialog();
    // The view shows the message in a box titled "Error", then calls start().
    void refused(const QString& message);
    // The modal view closes.
    void finished();
    // A path was chosen; a handler that refuses it calls refuse() before returning.
    void path_chosen(const QString& path);
    void canceled();

  private:
    QString path_;
    QString title_;
    bool select_dir_ = false;
    QVariantList filetypes_;
    std::optional<QString> refusal_;
    SuccessHandler on_success_;
    std::function<void()> on_canceled_;
};

}  // namespace veltmark
