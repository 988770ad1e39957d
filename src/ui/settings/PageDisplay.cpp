/*
 * Builds the display page and moves its choices between the controls and the engine's settings.
 * Most choices wait in the controls until save(), but choosing another country acts at once:
 * countryChosen() remaps the holiday flags in the engine's tempConnections and records the country
 * in m_state. That record keeps the flags and the chosen country in step, so the remapping runs
 * once for each real change. The button groups' ids are the values stored in the settings, which
 * ties the order of the buttons to the saved data.
 */
#include "ui/settings/PageDisplay.h"

#include "engine/ChargeEngine.h"
#include "ui/TrayPictures.h"
#include "ui/settings/SettingsWidgets.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

namespace tallix {

// Country 1 has one more flag, at index 15, so the flags from there on sit one place higher than
// in the other list. The function cannot tell which layout the flags are in: calling it twice for
// the same country shifts them twice. Feiertag needs at least 20 elements.
void remapHolidayFlags(ConnectionList& list, int toCountry)
{
    for (int i = 0; i < list.count; ++i) {
        auto& flags = list.entries[static_cast<std::size_t>(i)].Feiertag;
        flags[13] = true;
        if (toCountry == 1) {
            // Runs from the top down so that each flag is read before it is overwritten. With 15
            // to 18 holding 1, 0, 1, 0, places 16 to 19 become 1, 0, 1, 0, and 15 is then set for
            // the added day.
            for (int k = 19; k >= 16; --k)
                flags[k] = flags[k - 1];
            flags[15] = true;
        } else {
            // The reverse shift runs upwards for the same reason. The flag at 15 is dropped, 16 to
            // 19 move to 15 to 18, and the place left over at 19 is cleared. From 1, 1, 0, 1, 0
            // this gives 1, 0, 1, 0, 0.
            for (int k = 15; k <= 18; ++k)
                flags[k] = flags[k + 1];
            flags[19] = false;
        }
    }
}

PageDisplay::PageDisplay(ChargeEngine& engine, SettingsState& state, QWidget* parent)
    : SettingsPage(engine, state, parent)
{
    setObjectName(QStringLiteral("TSDisplay"));
    auto* layout = new QVBoxLayout(this);

    auto* designBox = new QGroupBox(QStringLiteral("Symbol: "), this);
    designBox->setObjectName(QStringLiteral("GIcon"));
    auto* designRow = new QHBoxLayout(designBox);
    m_design = new QButtonGroup(this);
    for (int i = 0; i < 2; ++i) {
        auto* radio = new QRadioButton(designBox);
        radio->setObjectName(QStringLiteral("RIcon%1").arg(i + 1));
        radio->setAccessibleName(QStringLiteral("Symbol %1").arg(i + 1));
        m_design->addButton(radio, i);
        m_pictures[i] = new QLabel(designBox);
        m_pictures[i]->setObjectName(QStringLiteral("Icon%1").arg(i + 1));
        m_pictures[i]->setAccessibleName(QStringLiteral("Bild von Symbol %1").arg(i + 1));
        // A QLabel has no click signal, so eventFilter() lets the picture act like its radio
        // button.
        m_pictures[i]->installEventFilter(this);
        designRow->addWidget(radio);
        designRow->addWidget(m_pictures[i]);
        designRow->addSpacing(20);
    }
    designRow->addStretch();
    layout->addWidget(designBox);
    connect(m_design, &QButtonGroup::idToggled, this, [this] { showPictures(); });

    auto* hintBox = new QGroupBox(QStringLiteral("Hinweis über dem Tallix Symbol: "), this);
    hintBox->setObjectName(QStringLiteral("GTrayHint"));
    auto* hintColumn = new QVBoxLayout(hintBox);
    m_hint = new QButtonGroup(this);
    const std::pair<const char*, QString> hints[] = {
        {"RUserCounter", QStringLiteral("&Einstellbaren Zähler  des aktiven Benutzers anzeigen")},
        {"RUserCounterAll", QStringLiteral("&Gesamtzähler des aktiven Benutzers anzeigen")},
        {"RCounterAll", QStringLiteral("Gesamtzähler &für alle Benutzer anzeigen")}};
    // Ids count up in the order of the list and are stored as TrayHint, so reordering the entries
    // would change what saved values mean.
    int id = 0;
    for (const auto& [name, caption] : hints) {
        auto* radio = new QRadioButton(caption, hintBox);
        radio->setObjectName(QLatin1String(name));
        m_hint->addButton(radio, id++);
        hintColumn->addWidget(radio);
    }
    layout->addWidget(hintBox);

    auto* roundRow = new QHBoxLayout;
    m_round = new QLineEdit(this);
    m_round->setObjectName(QStringLiteral("ERound"));
    m_round->setMaxLength(1);
    m_round->setFixedWidth(m_round->fontMetrics().horizontalAdvance(QStringLiteral("00")) + 12);
    new KeyFilter(m_round, KeyFilter::Kind::Digit, 0, 5);
    zeroWhenEmptied(m_round);
    m_roundArrows = new UpDown(m_round, 0, 5, this);
    m_roundArrows->setObjectName(QStringLiteral("UDRound"));
    auto* roundLabel = new QLabel(QStringLiteral("Kosten &runden auf"), this);
    roundLabel->setBuddy(m_round);
    roundRow->addWidget(roundLabel);
    roundRow->addWidget(m_round);
    roundRow->addWidget(m_roundArrows);
    roundRow->addWidget(new QLabel(QStringLiteral("Stellen hinter dem Komma."), this));
    roundRow->addStretch();
    layout->addLayout(roundRow);

    m_endMessage = new QCheckBox(QStringLiteral("Verbindungs-Zusammenfassung anzeigen."), this);
    m_endMessage->setObjectName(QStringLiteral("CShowEndMessage"));
    layout->addWidget(m_endMessage);

    auto* countryBox = new QGroupBox(QStringLiteral("Feiertage: "), this);
    countryBox->setObjectName(QStringLiteral("GCountry"));
    auto* countryRow = new QHBoxLayout(countryBox);
    m_country = new QButtonGroup(this);
    auto* germany = new QRadioButton(QStringLiteral("Deutschland"), countryBox);
    germany->setObjectName(QStringLiteral("RGermany"));
    auto* austria = new QRadioButton(QStringLiteral("Österreich"), countryBox);
    austria->setObjectName(QStringLiteral("RAustria"));
    m_country->addButton(germany, 0);
    m_country->addButton(austria, 1);
    countryRow->addWidget(germany);
    countryRow->addWidget(austria);
    countryRow->addStretch();
    layout->addWidget(countryBox);
    layout->addStretch();
    // A switch toggles two buttons, one off and one on; the one switched on names the new country.
    connect(m_country, &QButtonGroup::idToggled, this, [this](int country, bool on) {
        if (on)
            countryChosen(country);
    });
}

// Both pictures depend on the choice, not just the chosen one, so both are set each time.
void PageDisplay::showPictures()
{
    const bool second = m_design->checkedId() == 1;
    m_pictures[0]->setPixmap(trayPicture(second ? 2 : 0));
    m_pictures[1]->setPixmap(trayPicture(second ? 3 : 5));
}

// An id without a button is ignored. Ticking the button that is ticked already emits nothing, so
// no remapping follows.
void PageDisplay::chooseCountry(int country)
{
    if (QAbstractButton* button = m_country->button(country))
        button->setChecked(true);
}

void PageDisplay::countryChosen(int country)
{
    // Both tests protect the flags: filling the controls must not count as a choice, and a country
    // already recorded must not shift them again.
    if (m_state.settingUp || country == m_state.country)
        return;
    remapHolidayFlags(m_engine.tempConnections, country);
    m_state.country = country;
}

bool PageDisplay::eventFilter(QObject* watched, QEvent* event)
{
    // The press is not consumed; it goes on to the base class after ticking the button. A disabled
    // button cannot be chosen through its picture either.
    if (event->type() == QEvent::MouseButtonPress) {
        for (int i = 0; i < 2; ++i) {
            if (watched == m_pictures[i] && m_design->button(i)->isEnabled())
                m_design->button(i)->setChecked(true);
        }
    }
    return SettingsPage::eventFilter(watched, event);
}

void PageDisplay::load()
{
    const Settings& s = m_engine.settings;
    m_design->button(s.TrayIconIndex == 1 ? 1 : 0)->setChecked(true);
    // Called directly because idToggled stays silent when the button was ticked before.
    showPictures();
    // A TrayHint without a button leaves the group as it was; if nothing is ticked, save() keeps
    // the stored value.
    if (QAbstractButton* hint = m_hint->button(s.TrayHint))
        hint->setChecked(true);
    m_roundArrows->setPosition(s.Round);
    m_endMessage->setChecked(s.ShowEndMessage);
    // Ticking a button here reaches countryChosen(), which leaves the holiday flags alone while
    // settingUp is set or when the country matches m_state.country. An unknown value is reported
    // and shown as country 0, which a later save() then stores.
    if (s.CountryInfo == 0 || s.CountryInfo == 1) {
        m_country->button(s.CountryInfo)->setChecked(true);
    } else {
        m_country->button(0)->setChecked(true);
        internalError(9720, QStringLiteral("CountryInfo"), s.CountryInfo);
    }
}

void PageDisplay::save()
{
    Settings& s = m_engine.settings;
    s.TrayIconIndex = m_design->checkedId() == 1 ? 1 : 0;
    if (m_hint->checkedId() != -1)
        s.TrayHint = m_hint->checkedId();
    s.Round = m_roundArrows->position();
    s.ShowEndMessage = m_endMessage->isChecked();
    s.CountryInfo = m_country->checkedId() == 1 ? 1 : 0;
}

} // namespace tallix
