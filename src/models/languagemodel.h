#pragma once

#include <QAbstractItemModel>
#include <QList>
#include <QPair>
#include <QString>

// The languages the user may choose for the interface, with the chosen row. A
// stored choice takes effect at the next start.
class LanguageModel : public QAbstractItemModel {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    explicit LanguageModel(QObject* parent = nullptr);

    QModelIndex index(int row, int column,
                      const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    Q_INVOKABLE QVariant data(const QModelIndex& index, int role) const override;
    Q_INVOKABLE QVariant data(const QModelIndex& index) const;

    int count() const { return int(m_languages.size()); }

    Q_INVOKABLE void setCurrentLanguage(int index) { m_currentLanguageIndex = index; }
    Q_INVOKABLE int getCurrentLanguageIndex() const { return m_currentLanguageIndex; }
    Q_INVOKABLE void saveLanguage();

signals:
    void countChanged(int count);
    void languageSaved(QString dialogTitle, QString dialogText);

private:
    // The row of a language id; -2 (no row) when the list has none.
    int rowOfLanguage(int id) const;

    QList<QPair<QString, int>> m_languages;
    int m_currentLanguageIndex = -2;
};
