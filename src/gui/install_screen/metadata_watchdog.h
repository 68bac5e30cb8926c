#pragma once
// Downloads the metadata again at the interval it asks for while the mods are
// seeded and the game is not running, and reports when it has changed, so the
// launcher checks and downloads the new mods by itself.
#include <QObject>
#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>

namespace veltmark {

class BackgroundTask;

struct MetadataWatchdogHooks {
    // Whether a check may run now (seeding, no game).
    std::function<bool()> may_check;
    // Starts a metadata download that changes nothing (a dry run).
    std::function<std::shared_ptr<BackgroundTask>()> download;
    // The metadata the launcher works with.
    std::function<nlohmann::json()> current;
    // The downloaded metadata differs from the current.
    std::function<void()> changed;
};

class MetadataWatchdog : public QObject {
    Q_OBJECT

  public:
    static constexpr std::chrono::seconds DEFAULT_INTERVAL{600};

    explicit MetadataWatchdog(MetadataWatchdogHooks hooks, QObject* parent = nullptr);
    ~MetadataWatchdog() override;

    // Checks every "refresh" seconds of the metadata when that is 10 or more,
    // else every DEFAULT_INTERVAL.
    void reschedule(const nlohmann::json& metadata);
    void stop() { timer_.stop(); }
    std::chrono::milliseconds interval() const { return timer_.intervalAsDuration(); }

  private:
    void check();
    // A fresh download against the document in use: a change restarts the check.
    void compare(const nlohmann::json& document);

    MetadataWatchdogHooks hooks_;
    QTimer timer_;
    std::shared_ptr<BackgroundTask> task_;
};

}  // namespace veltmark
