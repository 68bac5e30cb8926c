/*
 * Keeps the popups in a list of guarded pointers, with the one on screen at the front. Each
 * popup's closed() signal is connected to open_next, which drops the front entry and opens the
 * next popup that still exists.
 */
#include "gui/popups/popup_chain.h"

#include <QMetaObject>

namespace veltmark {

PopupChain::PopupChain(QObject* parent) : QObject(parent) {}

PopupChain* PopupChain::create(QQmlEngine*, QJSEngine*) {
    return new PopupChain(nullptr);
}

void PopupChain::append(QObject* popup) {
    if (!popup) return;
    // UniqueConnection stops a popup that is appended twice from calling open_next twice on one
    // close.
    connect(popup, SIGNAL(closed()), this, SLOT(open_next()), Qt::UniqueConnection);
    popups_.append(popup);
    emit count_changed();
}

void PopupChain::try_open() {
    // Opens only when the popup is alone in the queue; otherwise another one is showing and
    // open_next reaches this one later.
    if (popups_.size() == 1 && popups_.first()) QMetaObject::invokeMethod(popups_.first(), "open");
}

void PopupChain::chain_open(QObject* popup) {
    append(popup);
    try_open();
}

QObject* PopupChain::current() const {
    return popups_.isEmpty() ? nullptr : popups_.first().data();
}

void PopupChain::open_next() {
    if (popups_.isEmpty()) return;
    if (QObject* first = popups_.takeFirst()) disconnect(first, nullptr, this, nullptr);
    // A popup destroyed while waiting is passed over.
    while (!popups_.isEmpty() && !popups_.first()) popups_.removeFirst();
    emit count_changed();
    if (!popups_.isEmpty()) QMetaObject::invokeMethod(popups_.first(), "open");
}

}  // namespace veltmark
