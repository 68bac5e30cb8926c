#pragma once
// A hover button whose text and action are chosen by a named state.
#include <QString>
#include <QVariant>
#include <functional>
#include <map>
#include <optional>

#include "gui/widgets/hover_button_controller.h"

namespace veltmark {

class DynamicButtonController : public HoverButtonController {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString text READ text NOTIFY text_changed)
    Q_PROPERTY(QVariant state READ get_button_state NOTIFY state_changed)

  public:
    using Action = std::function<void()>;
    inline static const QString NO_TEXT = QStringLiteral("<no text>");

    explicit DynamicButtonController(QObject* parent = nullptr);

    QString text() const { return text_; }
    // Adds or replaces a state; an empty action makes a state without one.
    void bind_state(const QString& name, const QString& text, Action action);
    // A state for QML, whose press the triggered signal reports.
    Q_INVOKABLE void bind_state(const QString& name, const QString& text);
    Q_INVOKABLE void set_button_state(const QString& name);
    // The current state's name; null for the null state.
    Q_INVOKABLE QVariant get_button_state() const;
    // The button was released: runs the current state's action and reports the press.
    Q_INVOKABLE void release();

  signals:
    void text_changed();
    void state_changed();
    // The button was pressed in this state (a known one).
    void triggered(const QString& state);

  private:
    struct State {
        QString text;
        Action action;
    };
    void set_text(const QString& text);

    std::map<QString, State> states_;
    std::optional<QString> current_;
    QString text_;
};

}  // namespace veltmark
