#pragma once
// What the window's views ask of the application: the UI sounds, opening
// links, the clipboard, the default error text and errors to show.
#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

class QQmlEngine;
class QJSEngine;

namespace veltmark {

// The message of an error popup that has none of its own, in label markup.
QString default_error_text(const QString& troubleshooting_url, const QString& bugtracker_url);

class UiServices : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString default_error_text READ default_error_text CONSTANT)

  public:
    struct Hooks {
        std::function<void(const QString&)> play_sound;
        std::function<void(const QString&)> open_hyperlink;
        QString troubleshooting_url;
        QString bugtracker_url;
    };

    UiServices(Hooks hooks, QObject* parent);
    // The instance given to use(), else a new one without sounds that opens
    // links with the system's opener.
    static UiServices* create(QQmlEngine*, QJSEngine*);
    // The application's instance, handed to every engine made after this.
    static void use(UiServices* services);

    QString default_error_text() const;
    Q_INVOKABLE void play_sound(const QString& name);
    Q_INVOKABLE void open_hyperlink(const QString& target);
    Q_INVOKABLE void copy_to_clipboard(const QString& text);
    Q_INVOKABLE QString clipboard_text() const;
    // Asks the window to show details in an error popup through the chain;
    // kept until a window listens when none does yet.
    Q_INVOKABLE void report_error(const QString& details);
    // The errors reported while no window listened, oldest first; forgets them.
    Q_INVOKABLE QStringList take_pending_errors();

  signals:
    void error_reported(const QString& details);

  private:
    Hooks hooks_;
    QStringList pending_;
};

}  // namespace veltmark
