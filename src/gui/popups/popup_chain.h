#pragma once
// The application's queue of chained popups: they show one at a time, in the
// order they were asked for; dismissing the one on screen opens the next.
#include <QtQml/qqmlregistration.h>

#include <QList>
#include <QObject>
#include <QPointer>

class QQmlEngine;
class QJSEngine;

namespace veltmark {

class PopupChain : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(int count READ count NOTIFY count_changed)

  public:
    // No default constructor: the engine makes its one instance through create().
    explicit PopupChain(QObject* parent);
    static PopupChain* create(QQmlEngine*, QJSEngine*);

    int count() const { return static_cast<int>(popups_.size()); }
    // Any object with an open() method and a closed() signal (a Popup).
    Q_INVOKABLE void append(QObject* popup);
    Q_INVOKABLE void try_open();
    Q_INVOKABLE void chain_open(QObject* popup);
    Q_INVOKABLE QObject* current() const;

  public slots:
    void open_next();

  signals:
    void count_changed();

  private:
    QList<QPointer<QObject>> popups_;
};

}  // namespace veltmark
