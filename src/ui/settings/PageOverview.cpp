/*
 * Shows twelve checkboxes for the overview window, each bound to one boolean of the engine's
 * settings. A single table supplies object name, caption and setting, and its index is also the
 * index into m_boxes, so the constructor, load() and save() all walk the same order. The layout
 * depends on that order too: the constructor places boxes by fixed positions.
 */
#include "ui/settings/PageOverview.h"

#include "engine/ChargeEngine.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

namespace tallix {

namespace {

// Ties a checkbox to its setting through a pointer to member, which lets load() and save() be
// plain loops with no branch per setting.
struct Switch
{
    const char* name;
    const char* caption;
    bool Settings::*setting;
};

// Order matters: 0 and 1 stand above the group, 2 to 9 are pairs of cost and duration, one pair
// per counter row, and 10 and 11 fill a whole row each. Moving an entry moves its checkbox to
// another place.
const Switch kSwitches[12] = {
    {"CSmallOnTop", "Übersichts-Fenster immer im &Vordergrund", &Settings::OnTop},
    {"CSmallOnOnline", "Übersichts-Fenster bei Onl&ine-Verbindung automatisch anzeigen.",
     &Settings::OnOnline},
    {"CSmallActualCost", "Kosten", &Settings::OvActualCost},
    {"CSmallActualDuration", "Dauer", &Settings::OvActualDuration},
    {"CSmallActualAllCost", "Kosten", &Settings::OvActualAllCost},
    {"CSmallActualAllDuration", "Dauer", &Settings::OvActualAllDuration},
    {"CSmallAllCost", "Kosten", &Settings::OvAllCost},
    {"CSmallAllDuration", "Dauer", &Settings::OvAllDuration},
    {"CSmallLastCost", "Kosten", &Settings::OvLastCost},
    {"CSmallLastDuration", "Dauer", &Settings::OvLastDuration},
    {"CSmallConnect", "In&formationen zur Verbindung", &Settings::OvConnect},
    {"CSmallForecast", "&Prognose bis zum nächsten Löschen der Zähler", &Settings::OvForecast},
};

} // namespace

PageOverview::PageOverview(ChargeEngine& engine, SettingsState& state, QWidget* parent)
    : SettingsPage(engine, state, parent)
{
    setObjectName(QStringLiteral("TSOverview"));
    auto* layout = new QVBoxLayout(this);
    for (int i = 0; i < 12; ++i) {
        // The captions contain umlauts and are decoded as UTF-8; the object names are plain ASCII,
        // for which Latin-1 is enough.
        m_boxes[i] = new QCheckBox(QString::fromUtf8(kSwitches[i].caption), this);
        m_boxes[i]->setObjectName(QLatin1String(kSwitches[i].name));
    }
    layout->addWidget(m_boxes[0]);
    layout->addWidget(m_boxes[1]);
    auto* shown = new QGroupBox(QStringLiteral("Anzeigen: "), this);
    shown->setObjectName(QStringLiteral("GShown"));
    auto* grid = new QGridLayout(shown);
    const QString rows[] = {
        QStringLiteral("Einstellbarer Zähler:"), QStringLiteral("Gesamtzähler des Benutzers:"),
        QStringLiteral("Gesamtzähler aller Benutzer:"), QStringLiteral("Letzte Verbindung:")};
    for (int r = 0; r < 4; ++r) {
        grid->addWidget(new QLabel(rows[r], shown), r, 0);
        // "Kosten" and "Dauer" alone do not say which counter they show.
        const QString counter = rows[r].chopped(1);
        m_boxes[2 + 2 * r]->setAccessibleName(counter + QStringLiteral(": Kosten"));
        m_boxes[3 + 2 * r]->setAccessibleName(counter + QStringLiteral(": Dauer"));
        // Row r takes boxes 2 + 2r and 3 + 2r. Row 2, for example, gets 6 and 7, the cost and
        // duration of all users. Adding them here also makes the group box their parent instead of
        // the page.
        grid->addWidget(m_boxes[2 + 2 * r], r, 1);
        grid->addWidget(m_boxes[3 + 2 * r], r, 2);
    }
    grid->addWidget(m_boxes[10], 4, 0, 1, 3);
    grid->addWidget(m_boxes[11], 5, 0, 1, 3);
    grid->setColumnStretch(3, 1);
    layout->addWidget(shown);
    layout->addStretch();
}

void PageOverview::load()
{
    for (int i = 0; i < 12; ++i)
        m_boxes[i]->setChecked(m_engine.settings.*kSwitches[i].setting);
}

void PageOverview::save()
{
    for (int i = 0; i < 12; ++i)
        m_engine.settings.*kSwitches[i].setting = m_boxes[i]->isChecked();
}

} // namespace tallix
