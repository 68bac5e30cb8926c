#pragma once
// The install screen's status: the image beside it, the main line, the
// secondary line (a text, or the names being worked on) and the progress bar.
#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <QString>
#include <nlohmann/json.hpp>

#include "gui/typed_task.h"
#include "gui/widgets/status_image_controller.h"

namespace veltmark {

class StatusLine : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The install screen makes its status line")
    Q_PROPERTY(QString text READ text NOTIFY text_changed)
    Q_PROPERTY(QString secondary READ secondary NOTIFY text_changed)
    // 0 to 100.
    Q_PROPERTY(double progress READ progress NOTIFY progress_changed)
    Q_PROPERTY(StatusImageController* image READ image CONSTANT)

  public:
    // Some communities write their status in capitals.
    explicit StatusLine(bool capitalize, QObject* parent = nullptr);

    QString text() const { return text_; }
    QString secondary() const { return secondary_; }
    double progress() const { return progress_; }
    StatusImageController* image() { return &image_; }

    // The secondary line as secondary_status reads it.
    void set(const QString& main, const nlohmann::json& secondary = nullptr);
    void set_progress(double value);
    // The working image beside the line, or none.
    void working(bool shown);
    // The attention image, which stays until the next line that works.
    void attention();
    // A failed task's line, with the attention image or none.
    void failed(const TaskFailure& failure, bool attention);

  signals:
    void text_changed();
    void progress_changed();

  private:
    bool capitalize_;
    QString text_, secondary_;
    double progress_ = 0;
    StatusImageController image_;
};

}  // namespace veltmark
