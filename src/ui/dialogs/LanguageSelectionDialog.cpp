#include "LanguageSelectionDialog.h"

#include "DialogPanel.h"
#include "core/LanguageCatalogue.h"
#include "ui/Theme.h"
#include "ui/widgets/Icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace quenlith {

namespace {
constexpr int kCodeRole = Qt::UserRole + 1;
}

LanguageSelectionDialog::LanguageSelectionDialog(const QString &currentCode, const QStringList &recentCodes,
                                                 std::function<void(const Language &)> onLanguageSelected, QWidget *parent)
    : QWidget(parent), _current(currentCode), _recent(recentCodes), _onLanguageSelected(std::move(onLanguageSelected)),
      _search(new QLineEdit(this)), _list(new QListWidget(this))
{
    setObjectName(QStringLiteral("languageSelectionDialog"));
    setAccessibleName(QStringLiteral("Select Language"));
    setMinimumSize(420, 560);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *panel = new DialogPanel(this);
    outer->addWidget(panel);
    auto *column = new QVBoxLayout(panel);
    column->setContentsMargins(20, 16, 20, 16);
    auto *header = new QHBoxLayout;
    auto *title = new QLabel(QStringLiteral("Select Language"), panel);
    title->setFont(Theme::font(14, QFont::Bold));
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), panel);
    cancel->setObjectName(QStringLiteral("textButton"));
    header->addSpacing(cancel->sizeHint().width());
    header->addStretch(1);
    header->addWidget(title);
    header->addStretch(1);
    header->addWidget(cancel);
    _search->setPlaceholderText(QStringLiteral("Search"));
    _search->setAccessibleName(QStringLiteral("Search"));
    _search->setClearButtonEnabled(true);
    _search->addAction(Icons::icon(Icons::Glyph::Search, Theme::palette().mutedText), QLineEdit::LeadingPosition);
    _search->setMinimumHeight(36);
    _list->setObjectName(QStringLiteral("languageList"));
    _list->setAccessibleName(QStringLiteral("Languages"));
    _list->setFrameShape(QFrame::NoFrame);
    _list->setSpacing(2);
    column->addLayout(header);
    column->addWidget(_search);
    column->addWidget(_list, 1);
    connect(cancel, &QPushButton::clicked, this, [this] { emit closed(false); });
    connect(_search, &QLineEdit::textChanged, this, &LanguageSelectionDialog::rebuild);
    auto choose = [this](QListWidgetItem *item) {
        const QString code = item->data(kCodeRole).toString();
        if (code.isEmpty())
            return; // a caption
        if (const auto language = getLanguageByIsoCode(code)) {
            if (_onLanguageSelected)
                _onLanguageSelected(*language);
            emit closed(true);
        }
    };
    connect(_list, &QListWidget::itemClicked, this, choose);
    connect(_list, &QListWidget::itemActivated, this, choose);
    rebuild();
}

void LanguageSelectionDialog::addCaption(const QString &text)
{
    auto *item = new QListWidgetItem(text, _list);
    item->setFlags(Qt::NoItemFlags);
    QFont font = Theme::font(9, QFont::Bold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
    item->setFont(font);
    item->setForeground(Theme::palette().mutedText);
}

void LanguageSelectionDialog::addLanguage(const Language &language)
{
    const bool current = language.isoCode == _current;
    auto *item = new QListWidgetItem(QStringLiteral("%1   %2%3\n       %4")
                                         .arg(language.flag, language.name, current ? QStringLiteral("   ✓") : QString(),
                                              language.region),
                                     _list);
    item->setData(kCodeRole, language.isoCode);
    item->setData(Qt::AccessibleTextRole, language.name);
    item->setSizeHint(QSize(0, 52));
    item->setFont(Theme::font(11, current ? QFont::DemiBold : QFont::Normal));
    if (current) {
        QColor wash = Theme::palette().accent;
        wash.setAlphaF(0.12f);
        item->setBackground(wash);
        item->setForeground(Theme::palette().accent);
    }
}

void LanguageSelectionDialog::rebuild()
{
    _list->clear();
    const QString query = _search->text().toLower();
    if (query.isEmpty() && !_recent.isEmpty()) {
        addCaption(QStringLiteral("RECENTLY SELECTED"));
        int shown = 0;
        for (const QString &code : _recent) {
            if (shown == 5)
                break;
            if (const auto language = getLanguageByIsoCode(code)) {
                addLanguage(*language);
                ++shown;
            }
        }
    }
    addCaption(QStringLiteral("ALL LANGUAGES"));
    for (const Language &language : getSortedLanguages()) {
        if (query.isEmpty() || language.name.toLower().contains(query) || language.nativeName.toLower().contains(query) ||
            language.country.toLower().contains(query))
            addLanguage(language);
    }
}

QStringList LanguageSelectionDialog::rows() const
{
    QStringList texts;
    for (int i = 0; i < _list->count(); ++i) {
        const QListWidgetItem *item = _list->item(i);
        texts << (item->data(kCodeRole).isNull() ? item->text() : item->data(Qt::AccessibleTextRole).toString());
    }
    return texts;
}

} // namespace quenlith
