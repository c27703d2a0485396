#include "focusnavigator.h"

namespace {
bool canTakeFocus(const QQuickItem* item) {
    return item && item->isVisible() && item->isEnabled();
}
} // namespace

FocusNavigator::FocusNavigator(QQuickItem* parent)
    : QQuickItem(parent) {
    setActiveFocusOnTab(true);
}

QQuickItem* FocusNavigator::tabItem() const {
    return m_tabItem;
}

QQuickItem* FocusNavigator::backtabItem() const {
    return m_backtabItem;
}

void FocusNavigator::setTabItem(QQuickItem* item) {
    if (m_tabItem == item)
        return;
    m_tabItem = item;
    emit tabItemChanged(item);
}

void FocusNavigator::setBacktabItem(QQuickItem* item) {
    if (m_backtabItem == item)
        return;
    m_backtabItem = item;
    emit backtabItemChanged(item);
}

void FocusNavigator::focusInEvent(QFocusEvent* event) {
    if (event->reason() == Qt::TabFocusReason)
        passFocus(m_tabItem, true, Qt::TabFocusReason);
    else if (event->reason() == Qt::BacktabFocusReason)
        passFocus(m_backtabItem, false, Qt::BacktabFocusReason);
    QQuickItem::focusInEvent(event);
}

void FocusNavigator::passFocus(QQuickItem* target, bool forward, Qt::FocusReason reason) {
    // The window finishes its own focus change after this event and would take
    // a focus handed on from inside it back to the navigator, so the hand-over
    // follows at once from the event loop.
    QPointer<QQuickItem> requested(target);
    QMetaObject::invokeMethod(
        this,
        [this, requested, forward, reason]() {
            if (!hasActiveFocus())
                return;
            // A hidden or disabled target cannot hold the focus; the chain goes
            // on, so that the keyboard user is never left on this invisible item.
            QQuickItem* next = requested.data();
            if (!canTakeFocus(next))
                next = nextItemInFocusChain(forward);
            if (next && next != this)
                next->forceActiveFocus(reason);
        },
        Qt::QueuedConnection);
}
