#pragma once
// One run of the native file or folder chooser. A chosen path that the
// caller refuses, or a file where a folder is wanted, is reported to the
// player and the chooser opens again.
#include <QtQml/qqmlregistration.h>

#include <QJSValue>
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
    // For QML callers: function(path) returning null to accept or a message.
    Q_PROPERTY(
        QJSValue on_success READ js_on_success WRITE set_js_on_success NOTIFY options_changed)
    Q_PROPERTY(
        QJSValue on_canceled READ js_on_canceled WRITE set_js_on_canceled NOTIFY options_changed)

  public:
    // Null accepts the path; a message refuses it.
    using SuccessHandler = std::function<std::optional<QString>(const QString& path)>;

    explicit FileChooserController(QObject* parent = nullptr);

    void set_handlers(SuccessHandler on_success, std::function<void()> on_canceled);
    QJSValue js_on_success() const { return js_on_success_; }
    void set_js_on_success(const QJSValue& f) {
        js_on_success_ = f;
        emit options_changed();
    }
    QJSValue js_on_canceled() const { return js_on_canceled_; }
    void set_js_on_canceled(const QJSValue& f) {
        js_on_canceled_ = f;
        emit options_changed();
    }
    QStringList name_filters() const;
    // The folder the chooser opens in: path's own folder when path is a file,
    // else its nearest existing folder; the home folder when nothing of it exists.
    QUrl start_folder() const;

    // Opens the native dialog.
    Q_INVOKABLE void start();
    // The dialog's result: a path or file URL; empty when cancelled.
    Q_INVOKABLE void chosen(const QString& result);

  signals:
    void options_changed();
    void open_dialog();
    // The view shows the message in a box titled "Error", then calls start().
    void refused(const QString& message);
    // The modal view closes.
    void finished();

  private:
    QString path_;
    QString title_;
    bool select_dir_ = false;
    QVariantList filetypes_;
    QJSValue js_on_success_;
    QJSValue js_on_canceled_;
    SuccessHandler on_success_;
    std::function<void()> on_canceled_;
};

}  // namespace veltmark
