#pragma once
// The game side's boxes and clock in the launcher window: messages queued in
// the popup chain, boxes that stay, plain popups, and the UI clock. The
// window's popup host listens to the signals.
#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <QString>
#include <map>

#include "game/game_ui.h"

namespace veltmark {

class WindowGameUi : public QObject, public GameUi {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The application makes the window's game UI")

  public:
    explicit WindowGameUi(QObject* parent = nullptr) : QObject(parent) {}

    void queue_message(const std::string& text, const std::string& title) override;
    void show_critical_box(const std::string& text, const std::string& title) override;
    void show_lasting_box(const std::string& text, const std::string& title) override;
    void show_box(const std::string& text, const std::string& title) override;
    int open_popup(const std::string& title, const std::string& text, int width,
                   int height) override;
    void close_popup(int popup) override;
    void call_soon(std::function<void()> function) override;
    void call_every(std::chrono::milliseconds interval, std::function<bool()> function) override;

  signals:
    void message_queued(const QString& text, const QString& title);
    void lasting_box_shown(const QString& text, const QString& title);
    void box_shown(const QString& text, const QString& title);
    void popup_opened(int id, const QString& title, const QString& text, int width, int height);
    void popup_closed(int id);

  private:
    int next_popup_ = 1;
};

}  // namespace veltmark
