/*
 * Lets the user choose when the adjustable counters are cleared and translates that choice to and
 * from the single number DeleteDayCounter. The radio button ids are the values of Choice; the
 * first four are stored as they are, while a monthly choice is stored together with its day.
 * load() decodes the number and save() encodes it and also sets the next due day. explain()
 * redraws the description from the current controls after each change.
 */
#include "ui/settings/PageReset.h"

#include "common/DayNumber.h"
#include "engine/ChargeEngine.h"
#include "ui/AccessibleNames.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

namespace tallix {

namespace {
// Never to OnNewDay are both button ids and stored values, so they must not be renumbered. Monthly
// serves as a button id; save() stores day + 6 in its place.
enum Choice
{
    Never = 1,
    OnStart = 2,
    OnOnline = 3,
    OnNewDay = 4,
    Monthly = 5
};
}

PageReset::PageReset(ChargeEngine& engine, SettingsState& state, QWidget* parent)
    : SettingsPage(engine, state, parent)
{
    setObjectName(QStringLiteral("TSReset"));
    auto* layout = new QVBoxLayout(this);
    auto* box = new QGroupBox(QStringLiteral("Einstellbare Zähler: "), this);
    box->setObjectName(QStringLiteral("GReset"));
    auto* column = new QVBoxLayout(box);
    m_choice = new QButtonGroup(this);
    const std::pair<const char*, QString> radios[] = {
        {"RNever", QStringLiteral("&Nie löschen.")},
        {"ROnStart", QStringLiteral("Beim &Start von Tallix alle Zähler löschen.")},
        {"ROnOnline", QStringLiteral("&Vor jeder Online-Verbindung aktiven Zähler löschen.")},
        {"ROnNewDay", QStringLiteral("&Jeden Tag alle Zähler löschen.")},
        {"RMonth", QStringLiteral("Monatlich löschen und &zwar:")}};
    // Ids are handed out in array order, so the radios have to be listed in the order of Choice.
    int id = Never;
    for (const auto& [name, caption] : radios) {
        auto* radio = new QRadioButton(caption, box);
        radio->setObjectName(QLatin1String(name));
        m_choice->addButton(radio, id++);
        // id has already moved on to the next button here. It is still at most 5 after the first
        // four; after the fifth it is 6, and that radio gets a row of its own with the day list.
        if (id <= Monthly) {
            column->addWidget(radio);
            continue;
        }
        auto* row = new QHBoxLayout;
        row->addWidget(radio);
        m_day = new QComboBox(box);
        m_day->setObjectName(QStringLiteral("CDayOfMonth"));
        setAccessibleComboName(m_day, QStringLiteral("Tag des Monats"));
        for (int d = 1; d <= 31; ++d)
            m_day->addItem(QStringLiteral("%1. des Monats").arg(d, 2));
        row->addWidget(m_day);
        row->addStretch();
        column->addLayout(row);
    }
    layout->addWidget(box);
    m_explanation = new QLabel(this);
    m_explanation->setObjectName(QStringLiteral("LResetInfo"));
    m_explanation->setWordWrap(true);
    layout->addWidget(m_explanation);
    layout->addStretch();
    // Switching from one radio to another toggles two buttons, so explain() can run twice. That
    // does no harm, as it takes everything from the present state.
    connect(m_choice, &QButtonGroup::idToggled, this, [this] { explain(); });
    connect(m_day, &QComboBox::currentIndexChanged, this, [this] { explain(); });
}

void PageReset::explain()
{
    const int choice = m_choice->checkedId();
    m_day->setEnabled(choice == Monthly);
    switch (choice) {
    case OnStart:
        m_explanation->setText(QStringLiteral(
            "Alle einstellbaren Zähler werden bei jedem Start von Tallix automatisch gelöscht."));
        break;
    case OnOnline:
        m_explanation->setText(
            QStringLiteral("Der einstellbare Zähler des aktiven Benutzers wird, sobald eine "
                           "Internetverbindung aufgebaut wird, gelöscht."));
        break;
    case OnNewDay:
        m_explanation->setText(QStringLiteral(
            "Alle einstellbaren Zähler werden am Beginn eines neuen Tages gelöscht."));
        break;
    case Monthly:
        m_explanation->setText(QStringLiteral("Alle einstellbaren Zähler werden am ") +
                               QString::number(m_day->currentIndex() + 1) +
                               QStringLiteral(". des Monats gelöscht"));
        break;
    // Also reached with id -1, when no button is checked; save() treats that case as Never as
    // well.
    default:
        m_explanation->setText(
            QStringLiteral("Die einstellbaren Zähler werden nie automatisch gelöscht."));
    }
}

void PageReset::load()
{
    const int value = m_engine.settings.DeleteDayCounter;
    int choice = Never;
    int day = 1;
    if (value >= 1 && value <= 4) {
        choice = value;
        // Loading writes to the engine here: with daily clearing stored, ThisDay is set to the
        // current day even if the page is never saved.
        if (value == OnNewDay)
            m_engine.st.ThisDay = m_engine.Today();
    } else if (value == 5 || value == 6 || (value >= 7 && value <= 37)) {
        choice = Monthly;
        // 5 stands for the 1st, 6 for the 15th, and 7 to 37 for days 1 to 31. save() writes only
        // the last form, so a loaded 6 comes back as 21, which again means the 15th.
        day = value == 5 ? 1 : value == 6 ? 15 : value - 6;
    }
    m_day->setCurrentIndex(day - 1);
    m_choice->button(choice)->setChecked(true);
    explain();
    // Catches numbers outside 1 to 37, such as 0 or 40. The page already shows Never by then, and
    // the setting keeps its bad value until save() replaces it.
    if (choice == Never && value != Never) {
        m_engine.front().bringToFront();
        internalError(5500, QStringLiteral("DeleteDayCounter"), value, false, true);
    }
}

void PageReset::save()
{
    Settings& s = m_engine.settings;
    const int choice = m_choice->checkedId();
    if (choice != Monthly) {
        s.DeleteDayCounter = choice == -1 ? Never : choice;
        // No due day applies without a monthly choice, so one left from an earlier setting is
        // cleared.
        s.DelDay = 0;
        return;
    }
    const int day = m_day->currentIndex() + 1;
    s.DeleteDayCounter = day + 6;
    // The due day is worked out from today at each save, so it always belongs to the day just
    // stored.
    s.DelDay = dayNumberFrom(nextMonthlyDueDate(dateOf(m_engine.Today()), day));
}

} // namespace tallix
