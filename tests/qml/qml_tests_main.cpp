// Qt Quick Test runner for the window's building blocks. The QML tests get
// a folder of their own with real pictures in it as "testDir".
#include <QColor>
#include <QDir>
#include <QImage>
#include <QQmlContext>
#include <QQmlEngine>
#include <QTemporaryDir>
#include <QtQuickTest>

#include "gui/qml_module.h"

class Setup : public QObject {
    Q_OBJECT
  public slots:
    void qmlEngineAvailable(QQmlEngine* engine) {
        veltmark::link_launcher_qml_module();
        engine->addImportPath(QStringLiteral("qrc:/"));
        const QDir dir(folder_.path());
        const QList<QPair<QString, QColor>> pictures = {
            {QStringLiteral("red.png"), Qt::red},
            {QStringLiteral("blue.png"), Qt::blue},
        };
        for (const auto& [name, color] : pictures) {
            QImage image(64, 48, QImage::Format_RGB32);
            image.fill(color);
            image.save(dir.filePath(name));
        }
        engine->rootContext()->setContextProperty(QStringLiteral("testDir"), folder_.path());
    }

  private:
    QTemporaryDir folder_;
};

QUICK_TEST_MAIN_WITH_SETUP(qml_tests, Setup)

#include "qml_tests_main.moc"
