/*
 * Edits the names of the three user accounts and keeps the engine's account data consistent with
 * them. load() fills the fields from the engine's users, and each text change is passed on as
 * nameEdited() without touching the engine. Only save() writes back: it normalises the names,
 * stores them, moves the active user off a nameless account and clears the counters of accounts
 * without a name.
 */
#include "ui/settings/PageAccounts.h"

#include "engine/ChargeEngine.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tallix {

PageAccounts::PageAccounts(ChargeEngine& engine, SettingsState& state, QWidget* parent)
    : SettingsPage(engine, state, parent)
{
    setObjectName(QStringLiteral("TSAccounts"));
    auto* layout = new QVBoxLayout(this);
    auto* explanation = new QLabel(
        QStringLiteral("Hier können bis zu 3 verschiedene Konten für verschiedene Benutzer "
                       "eingerichtet werden. Man kann jederzeit zwischen den  Benutzern wechseln. "
                       "Falls Sie ein Benutzer-Konto nicht brauchen, lassen Sie das entsprechende "
                       "Namensfeld einfach frei."),
        this);
    explanation->setObjectName(QStringLiteral("LAccountInfo"));
    explanation->setWordWrap(true);
    layout->addWidget(explanation);
    auto* grid = new QGridLayout;
    const QString buttonCaptions[] = {QStringLiteral("Konto 1 l&öschen"),
                                      QStringLiteral("Konto 2 lö&schen"),
                                      QStringLiteral("Konto 3 lös&chen")};
    for (int i = 0; i < 3; ++i) {
        m_names[i] = new QLineEdit(this);
        m_names[i]->setObjectName(QStringLiteral("Account%1").arg(i + 1));
        auto* label = new QLabel(QStringLiteral("Konto &%1:").arg(i + 1), this);
        label->setObjectName(QStringLiteral("LAccount%1").arg(i + 1));
        label->setBuddy(m_names[i]);
        auto* clear = new QPushButton(buttonCaptions[i], this);
        clear->setObjectName(QStringLiteral("BAccount%1").arg(i + 1));
        // Clearing only empties the field, which also emits nameEdited(). The account's counters
        // are kept until save().
        connect(clear, &QPushButton::clicked, m_names[i], &QLineEdit::clear);
        // `i` is captured by value because the loop variable is gone when the signal fires. The
        // signal counts accounts from 0, while captions and object names count from 1.
        connect(m_names[i], &QLineEdit::textChanged, this,
                [this, i](const QString& name) { emit nameEdited(i, name); });
        grid->addWidget(label, i, 0);
        grid->addWidget(m_names[i], i, 1);
        grid->addWidget(clear, i, 2);
    }
    layout->addLayout(grid);
    layout->addStretch();
}

void PageAccounts::load()
{
    for (int i = 0; i < 3; ++i)
        m_names[i]->setText(m_engine.users[static_cast<std::size_t>(i)].Name);
}

void PageAccounts::save()
{
    std::array<QString, 3> names;
    bool allEmpty = true;
    for (int i = 0; i < 3; ++i) {
        names[i] = m_names[i]->text();
        // A single space counts as empty here, so three fields holding nothing or one space each
        // lead to the fallback name for account 1.
        allEmpty &= names[i].isEmpty() || names[i] == QLatin1String(" ");
    }
    if (allEmpty)
        names[0] = QStringLiteral("Standardnutzer");
    // Names of one or two spaces become truly empty, because the steps below recognise an unused
    // account by isEmpty() alone.
    for (QString& name : names) {
        if (name == QLatin1String(" ") || name == QLatin1String("  "))
            name.clear();
    }
    for (int i = 0; i < 3; ++i)
        m_engine.users[static_cast<std::size_t>(i)].Name = names[i];
    // Runs after the names are stored, since it looks at the new name of the active account. With
    // the names "", "Büro" and "" and account 0 active, ActualUser becomes 1, the first account
    // that has a name.
    if (m_engine.users[static_cast<std::size_t>(m_engine.activeIndex())].Name.isEmpty()) {
        for (int i = 0; i < 3; ++i) {
            if (!names[i].isEmpty()) {
                m_engine.st.ActualUser = i;
                break;
            }
        }
    }
    // An account without a name is unused, so its costs and times and their base values are
    // zeroed. A name given to it later starts from zero instead of taking over old totals.
    for (UserAccount& account : m_engine.users) {
        if (!account.Name.isEmpty())
            continue;
        account.ActualCost = account.ActualTime = account.AllCost = account.AllTime = 0;
        account.ActualCostBase = account.ActualTimeBase = 0;
        account.AllCostBase = account.AllTimeBase = 0;
    }
}

} // namespace tallix
