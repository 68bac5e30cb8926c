#pragma once
// One image at a time, chosen by name from a map; hiding it spares the
// "attention" image unless asked to hide even that.
#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <QString>
#include <QVariantMap>

namespace veltmark {

class StatusImageController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(
        QVariantMap source_map READ source_map WRITE set_source_map NOTIFY source_map_changed)
    Q_PROPERTY(bool hidden READ hidden WRITE set_hidden NOTIFY hidden_changed)
    Q_PROPERTY(QString image_name READ image_name NOTIFY image_changed)
    Q_PROPERTY(QString source READ source NOTIFY image_changed)
    // Whether the image child exists and is on show.
    Q_PROPERTY(bool image_shown READ image_shown NOTIFY shown_changed)

  public:
    inline static const QString DEFAULT = QStringLiteral("default");
    inline static const QString ATTENTION = QStringLiteral("attention");

    explicit StatusImageController(QObject* parent = nullptr);

    QVariantMap source_map() const { return source_map_; }
    void set_source_map(const QVariantMap& map);
    bool hidden() const { return hidden_; }
    void set_hidden(bool hidden);
    QString image_name() const { return image_name_; }
    QString source() const { return source_; }
    bool image_shown() const { return has_image_ && !hidden_; }

    Q_INVOKABLE void set_image(const QString& name);
    Q_INVOKABLE void set_default_image() { set_image(DEFAULT); }
    Q_INVOKABLE void hide(bool even_attention = false);
    Q_INVOKABLE void show() { set_hidden(false); }

  signals:
    void source_map_changed();
    void hidden_changed();
    void image_changed();
    void shown_changed();

  private:
    QVariantMap source_map_;
    bool hidden_ = false;
    bool has_image_ = false;
    QString image_name_;
    QString source_;
};

}  // namespace veltmark
