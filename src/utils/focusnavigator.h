#pragma once

#include <QPointer>
#include <QQuickItem>

// An invisible item in the Tab focus chain that passes the focus on when Tab or
// Backtab reaches it: to the item named in tabItem / backtabItem, or, without
// one, to the next / previous item of the chain.
class FocusNavigator : public QQuickItem {
    Q_OBJECT
    Q_PROPERTY(QQuickItem* tabItem READ tabItem WRITE setTabItem NOTIFY tabItemChanged)
    Q_PROPERTY(
        QQuickItem* backtabItem READ backtabItem WRITE setBacktabItem NOTIFY backtabItemChanged)
public:
    explicit FocusNavigator(QQuickItem* parent = nullptr);

    QQuickItem* tabItem() const;
    QQuickItem* backtabItem() const;

public slots:
    void setTabItem(QQuickItem* item);
    void setBacktabItem(QQuickItem* item);

signals:
    void tabItemChanged(QQuickItem* tabItem);
    void backtabItemChanged(QQuickItem* backtabItem);

protected:
    void focusInEvent(QFocusEvent* event) override;

private:
    // Gives the focus to target, or along the chain when target cannot take it.
    void passFocus(QQuickItem* target, bool forward, Qt::FocusReason reason);

    QPointer<QQuickItem> m_tabItem;
    QPointer<QQuickItem> m_backtabItem;
};
