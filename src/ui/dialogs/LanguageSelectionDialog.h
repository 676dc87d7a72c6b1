#pragma once

#include "core/Language.h"

#include <QWidget>
#include <functional>

class QLineEdit;
class QListWidget;

namespace quenlith {

// The searchable list of the thirteen transcription languages, the recently
// chosen ones on top. Choosing one calls `onLanguageSelected` and then asks
// its overlay to close (closed()).
class LanguageSelectionDialog : public QWidget {
    Q_OBJECT
public:
    LanguageSelectionDialog(const QString &currentCode, const QStringList &recentCodes,
                            std::function<void(const Language &)> onLanguageSelected, QWidget *parent = nullptr);

    QLineEdit *searchField() const { return _search; }
    QListWidget *list() const { return _list; }
    // The texts of the list's rows (captions and language names), as shown.
    QStringList rows() const;

signals:
    void closed(bool chosen);

private:
    void rebuild();
    void addCaption(const QString &text);
    void addLanguage(const Language &language);

    QString _current;
    QStringList _recent;
    std::function<void(const Language &)> _onLanguageSelected;
    QLineEdit *_search;
    QListWidget *_list;
};

} // namespace quenlith
