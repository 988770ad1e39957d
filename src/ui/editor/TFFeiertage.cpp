/*
 * Lets the user tick which of a country's holidays count for the connection entry at EditConnect.
 * Row i of the list stands for holiday i, and this shared numbering ties the date, the default
 * selection and the entry's flag together. The constructor fills the list from the stored flags; a
 * country button refills it from that country's defaults. The flags change only on OK, while a
 * country choice goes to the request's callback on the click.
 */
#include "ui/editor/TFFeiertage.h"

#include "common/DayNumber.h"
#include "engine/ChargeEngine.h"
#include "engine/Holidays.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

namespace tallix {

TFFeiertage::TFFeiertage(ChargeEngine& engine, EditorRequest request, QWidget* parent)
    : QDialog(parent), m_engine(engine), m_request(std::move(request))
{
    setObjectName(QStringLiteral("TFFeiertage"));
    setWindowTitle(QStringLiteral("Tallix - Feiertage"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setModal(true);
    // The request's callback, where set, takes precedence over the engine's setting; fillList
    // below needs the result.
    m_country = m_request.country ? m_request.country() : engine.settings.CountryInfo;

    m_body = new QWidget(this);
    auto* bodyLayout = new QVBoxLayout(m_body);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    auto* box = new QGroupBox(QStringLiteral("Folgende Feiertage berücksichtigen: "), m_body);
    box->setObjectName(QStringLiteral("GFeiertage"));
    auto* grid = new QGridLayout(box);
    m_list = new QListWidget(box);
    m_list->setObjectName(QStringLiteral("LFeiertage"));
    m_list->setAccessibleName(QStringLiteral("Berücksichtigte Feiertage"));
    grid->addWidget(m_list, 0, 0, 1, 2);
    auto* germany = new QPushButton(QStringLiteral("&Deutschland (Standard)"), box);
    germany->setObjectName(QStringLiteral("BGermany"));
    auto* austria = new QPushButton(QStringLiteral("&Österreich (Standard)"), box);
    austria->setObjectName(QStringLiteral("BAustria"));
    grid->addWidget(germany, 1, 0);
    grid->addWidget(austria, 1, 1);
    bodyLayout->addWidget(box);

    m_ok = new QPushButton(QStringLiteral("&OK"), this);
    m_ok->setObjectName(QStringLiteral("BOK"));
    m_ok->setDefault(true);
    m_cancel = new QPushButton(QStringLiteral("&Abbrechen"), this);
    m_cancel->setObjectName(QStringLiteral("BCancel"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_body);
    layout->addLayout(buttons);

    connect(germany, &QPushButton::clicked, this, [this] { BCountryClick(0); });
    connect(austria, &QPushButton::clicked, this, [this] { BCountryClick(1); });
    connect(m_ok, &QPushButton::clicked, this, &TFFeiertage::BOKClick);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);

    // Filled before the size hints are taken, because they measure the rows themselves.
    fillList(false);
    // Every line in sight without scrolling.
    m_list->setMinimumWidth(m_list->sizeHintForColumn(0) + 2 * m_list->frameWidth() + 24);
    // Room for 20 rows as high as the first one, plus the frame above and below.
    m_list->setMinimumHeight(m_list->sizeHintForRow(0) * 20 + 2 * m_list->frameWidth());
}

TFFeiertage::~TFFeiertage() = default;

ConnectEntry& TFFeiertage::entry()
{
    // A negative EditConnect turns into a huge index in the cast, so at() throws instead of
    // reading outside the entries.
    return m_engine.tempConnections.entries.at(static_cast<std::size_t>(m_engine.st.EditConnect));
}

int TFFeiertage::country() const
{
    // 1 is Austria; any other value, such as 2, falls back to 0, Germany.
    return m_country == 1 ? 1 : 0;
}

QString TFFeiertage::holidayLine(ChargeEngine& engine, int number, int country)
{
    // The program speaks German whatever the desktop's language.
    static const char* const kDays[] = {"Mo", "Di", "Mi", "Do", "Fr", "Sa", "So"};
    static const QLocale german(QLocale::German, QLocale::Germany);
    const double day = engine.GetHolidayDate(number, country);
    const QDate date = dateOf(day);
    // dayOfWeek runs from 1 for Monday to 7 for Sunday, so a Thursday, 4, takes kDays[3], "Do". An
    // invalid date would give 0 and an index of -1, so the engine must return a real day.
    const QString shown = QLatin1String(kDays[date.dayOfWeek() - 1]) + QStringLiteral(", ") +
                          QString::number(date.day()) + QStringLiteral(". ") +
                          german.monthName(date.month(), QLocale::LongFormat) + QLatin1Char(' ') +
                          QString::number(date.year()) + QLatin1Char(' ');
    // The name is looked up through the date, not through number.
    return shown + engine.GetHolidayName(engine.GetHolidayIndex(country, day), country);
}

void TFFeiertage::fillList(bool defaults)
{
    m_list->clear();
    const int c = country();
    const ConnectEntry& e = entry();
    for (int i = 0; i < holidayCount(c); ++i) {
        auto* line = new QListWidgetItem(holidayLine(m_engine, i, c), m_list);
        line->setFlags(line->flags() | Qt::ItemIsUserCheckable);
        const bool ticked =
            defaults ? m_engine.IsDefaultHoliday(i, c) : e.Feiertag[static_cast<std::size_t>(i)];
        line->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
    }
}

void TFFeiertage::setBusy(bool busy)
{
    m_body->setEnabled(!busy);
    m_ok->setEnabled(!busy);
    m_cancel->setEnabled(!busy);
    if (busy)
        setCursor(Qt::WaitCursor);
    else
        unsetCursor();
}

void TFFeiertage::BCountryClick(int country)
{
    setBusy(true);
    if (m_request.chooseCountry)
        m_request.chooseCountry(country);
    // Set before the refill, which reads it through country(). Ticks made by hand are replaced by
    // the defaults.
    m_country = country;
    fillList(true);
    setBusy(false);
}

void TFFeiertage::BOKClick()
{
    ConnectEntry& e = entry();
    // Rows were added in holiday order, so the row number is the flag's index. Flags past the last
    // row keep their values.
    for (int i = 0; i < m_list->count(); ++i)
        e.Feiertag[static_cast<std::size_t>(i)] = m_list->item(i)->checkState() == Qt::Checked;
    accept();
}

} // namespace tallix
