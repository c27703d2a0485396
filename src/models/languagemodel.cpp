#include "languagemodel.h"

#include "core/appsettings.h"
#include "core/translation.h"

LanguageModel::LanguageModel(QObject* parent)
    : QAbstractItemModel(parent)
    , m_languages(Translation::getLanguageModel()) {
    m_currentLanguageIndex = rowOfLanguage(AppSettings::value(AppSettings::langId, -1).toInt());
    if (m_currentLanguageIndex < 0)
        qInfo() << "----- Error, unable to find language on list...";
}

int LanguageModel::rowOfLanguage(int id) const {
    for (int row = 0; row < count(); ++row)
        if (m_languages.at(row).second == id)
            return row;
    return -2;
}

QModelIndex LanguageModel::index(int row, int column, const QModelIndex& parent) const {
    return hasIndex(row, column, parent) ? createIndex(row, column) : QModelIndex();
}

QModelIndex LanguageModel::parent(const QModelIndex&) const {
    return {};
}

int LanguageModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : count();
}

int LanguageModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : 1;
}

QVariant LanguageModel::data(const QModelIndex& index, int role) const {
    // Every text role gives the name, so that the views' display role reads it;
    // roles that want another type (size, font, colour...) give nothing.
    static const QList<int> textRoles{Qt::DisplayRole, Qt::EditRole, Qt::ToolTipRole,
                                      Qt::StatusTipRole, Qt::WhatsThisRole};
    if (!textRoles.contains(role) && role < Qt::UserRole)
        return {};
    if (!index.isValid() || index.row() < 0 || index.row() >= count())
        return {};
    return m_languages.at(index.row()).first;
}

QVariant LanguageModel::data(const QModelIndex& index) const {
    return data(index, Qt::DisplayRole);
}

void LanguageModel::saveLanguage() {
    // An index that names no row (the unmatched stored language, or one set from
    // outside the list) saves nothing.
    if (m_currentLanguageIndex < 0 || m_currentLanguageIndex >= count()) {
        qInfo() << "No language chosen, not saving...";
        return;
    }
    const auto& [name, id] = m_languages.at(m_currentLanguageIndex);
    const int stored = AppSettings::value(AppSettings::langId, -1).toInt();
    if (Translation::langMapFromLangId(stored) == Translation::langMapFromLangId(id)) {
        qInfo() << "Language is same as old one, not saving...";
        return;
    }
    if (!Translation::saveLanguage(id)) {
        // Nothing changes at the next start, so nothing is announced and the
        // list shows the stored language again.
        m_currentLanguageIndex = rowOfLanguage(stored);
        return;
    }
    const bool show = !AppSettings::isLanguageFrench();
    AppSettings::setValue(AppSettings::ShowDnaChart, show);
    AppSettings::setValue(AppSettings::ShowAnimationGifs, show);
    emit languageSaved(tr("Language"),
                       tr("Language will be changed to <b>%1</b> with next application restart")
                           .arg(name.toHtmlEscaped()));
}
