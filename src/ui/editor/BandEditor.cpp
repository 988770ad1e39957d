/*
 * Edits one TariffTable, either as a single rate for the whole day or as up to five bands that
 * each end on a full hour. load fills the controls from a table and writeBack stores them into
 * one. In between, a change of a band's end runs rowChanged, which rebuilds the choices of the
 * next row and empties the rows after it, and applyRowEnabling then opens just the rows that can
 * be used. m_filling keeps the combo boxes' signals out while code refills them. writeBack does
 * not check that the bands reach midnight; coversDay answers that separately.
 */
#include "ui/editor/BandEditor.h"

#include "common/Formatting.h"
#include "common/Messages.h"
#include "engine/ChargeEngine.h"
#include "engine/SettingRanges.h"
#include "ui/AccessibleNames.h"
#include "ui/settings/SettingsWidgets.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

namespace tallix {

namespace {

// Must stay the same text as endText(24), because the end of the day is recognised by comparing
// strings.
const QString kWholeDay = QStringLiteral("24.00");

// No leading zero: 7 gives "7.00". load looks hours up by this exact text, so the boxes must be
// filled with it too.
QString endText(int hour)
{
    return QString::number(hour) + QStringLiteral(".00");
}

// The hour of an end time such as "18.00".
int hourOf(const QString& end)
{
    // "18.00" gives 18; text without a number before the dot gives 0.
    return end.section(QLatin1Char('.'), 0, 0).toInt();
}

// Appends only, so the caller empties the box first. After an end of 23.00 the next row gets first
// = 24 and offers "24.00" alone.
void fillHours(QComboBox* box, int first)
{
    for (int hour = first; hour <= 24; ++hour)
        box->addItem(endText(hour));
}

} // namespace

BandEditor::BandEditor(ChargeEngine& engine, Kind kind, QWidget* parent)
    : QWidget(parent), m_engine(engine), m_kind(kind)
{
    setObjectName(QStringLiteral("BandEditor"));

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    m_noChange = new QRadioButton(QStringLiteral("Den ganzen Tag &gleiche Gebühren:"), this);
    m_noChange->setObjectName(QStringLiteral("RNoChange"));
    m_change = new QRadioButton(QStringLiteral("V&erschiedene Gebühren am Tag:"), this);
    m_change->setObjectName(QStringLiteral("RChange"));
    auto* choice = new QButtonGroup(this);
    choice->addButton(m_noChange);
    choice->addButton(m_change);
    m_noChangeCost = rateField(this, QStringLiteral("CNoChange"));
    m_noChangeCost->setAccessibleName(QStringLiteral("Gebühr für den ganzen Tag"));
    const QString unit = engine.settings.KleineEinheit + QStringLiteral("/Min.");
    // Labels 0 to 4 belong to the band rows, label 5 to the whole-day rate.
    for (int i = 0; i < 6; ++i) {
        m_unit[static_cast<std::size_t>(i)] = new QLabel(unit, this);
        m_unit[static_cast<std::size_t>(i)]->setObjectName(
            QStringLiteral("LCostUnit%1").arg(i + 1));
    }
    grid->addWidget(m_noChange, 0, 0, 1, 2);
    grid->addWidget(m_noChangeCost, 0, 2);
    grid->addWidget(m_unit[5], 0, 3);
    grid->addWidget(m_change, 1, 0, 1, 4);
    for (int r = 0; r < 5; ++r) {
        const auto i = static_cast<std::size_t>(r);
        m_from[i] = new QLabel(this);
        m_from[i]->setObjectName(QStringLiteral("LFrom%1").arg(r + 1));
        // Wide enough for "Von 23.00 Uhr bis" whichever row shows it.
        m_from[i]->setMinimumWidth(
            m_from[i]->fontMetrics().horizontalAdvance(QStringLiteral("Von 23.00 Uhr bis")) + 4);
        m_to[i] = new QComboBox(this);
        m_to[i]->setObjectName(QStringLiteral("CTo%1").arg(r + 1));
        m_to[i]->setMinimumContentsLength(5);
        m_cost[i] = rateField(this, QStringLiteral("CCost%1").arg(r + 1));
        grid->addWidget(m_from[i], r + 2, 0);
        grid->addWidget(m_to[i], r + 2, 1);
        grid->addWidget(m_cost[i], r + 2, 2);
        grid->addWidget(m_unit[i], r + 2, 3);
        connect(m_to[i], &QComboBox::currentIndexChanged, this, [this, r] {
            if (!m_filling)
                rowChanged(r);
        });
    }
    m_from[0]->setText(QStringLiteral("00.00 Uhr bis"));
    // Filled only after the loop: the first item added to an empty combo box becomes current, and
    // the handler this can start touches all five rows.
    fillHours(m_to[0], 1);
    m_to[0]->setCurrentIndex(-1);
    grid->setColumnStretch(4, 1);

    m_interval = new QComboBox(this);
    m_interval->setObjectName(QStringLiteral("CIntervall"));
    setAccessibleComboName(m_interval, QStringLiteral("Abrechnungsintervall"));
    // The order of the items is the meaning of TimeIndex: 0 stands for one second, 3 for three
    // minutes.
    m_interval->addItems({QStringLiteral("1 Sekunde"), QStringLiteral("10 Sekunden"),
                          QStringLiteral("1 Minute"), QStringLiteral("3 Minuten")});

    connect(m_change, &QRadioButton::toggled, this, &BandEditor::applyRowEnabling);
    m_noChange->setChecked(true);
    // RChange was unchecked from the start, so checking the other button does not toggle it and no
    // signal sets up the rows.
    applyRowEnabling();
}

QLineEdit* BandEditor::rateField(QWidget* parent, const QString& name)
{
    // Every field holds the largest rate it takes, as the field shows it.
    const QString largest = maximumText(ranges::kMaxRate, 2);
    auto* field = new QLineEdit(parent);
    field->setObjectName(name);
    field->setMaxLength(static_cast<int>(largest.size()));
    field->setAlignment(Qt::AlignRight);
    // Room for the longest rate and a little air.
    field->setFixedWidth(field->fontMetrics().horizontalAdvance(largest) + 16);
    field->setValidator(new NumberValidator(NumberValidator::Kind::Rate, ranges::kMaxRate, field));
    new KeyFilter(field, KeyFilter::Kind::Limit);
    return field;
}

QString BandEditor::rateText(double rate)
{
    // -1 marks a rate that is not set, as writeBack stores it for unused rows; it shows as an
    // empty field.
    if (rate <= -1)
        return {};
    QString text = formatFixed(rate, 2);
    // Drops one zero at most: 3 keeps a single decimal zero, 2.5 shows one decimal and 0.25 keeps
    // both.
    if (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    return text;
}

void BandEditor::load(const TariffTable& table)
{
    m_noChangeCost->clear();
    for (std::size_t i = 0; i < 5; ++i)
        m_cost[i]->clear();
    // Clearing row 1 clears the rows after it and their labels.
    m_to[0]->setCurrentIndex(-1);
    // Called directly because setCurrentIndex sends no signal when the row was already empty.
    rowChanged(0);

    if (table.Hour[0] == 24) {
        m_noChange->setChecked(true);
        m_noChangeCost->setText(rateText(table.HourCost[0]));
    } else {
        m_change->setChecked(true);
        for (std::size_t i = 0; i < 5; ++i) {
            // Rows must be loaded from first to last, as choosing an end fills the next box
            // through rowChanged. With the hours 6, 18 and 24, row 1 takes 6.00, row 2 then offers
            // 7.00 to 24.00 and takes 18.00, and row 3 takes 24.00 and ends the loop. An hour that
            // is not later than the one before is not found, which leaves that row empty and stops
            // the loading.
            const int index = m_to[i]->findText(endText(table.Hour[i]));
            m_to[i]->setCurrentIndex(index);
            m_cost[i]->setText(index >= 0 ? rateText(table.HourCost[i]) : QString());
            if (index < 0 || m_to[i]->currentText() == kWholeDay)
                break;
        }
    }

    if (table.TimeIndex >= 0 && table.TimeIndex <= 3) {
        m_interval->setCurrentIndex(table.TimeIndex);
    } else {
        // An index outside 0 to 3 is shown as one minute and reported; a later writeBack stores
        // that choice.
        m_interval->setCurrentIndex(2);
        m_engine.front().bringToFront();
        const QString lead =
            m_kind == Kind::Weekday
                ? QStringLiteral("Es ist ein interner Fehler aufgetreten, bitte überprüfen und "
                                 "korrigieren Sie falsche Einstellungen. Folgende Variable "
                                 "erzeugte den Fehler:\nTimeIndex: ")
                : QStringLiteral("Es ist ein interner Fehler aufgetreten. Bitte überprüfen und "
                                 "korrigieren Sie falsche Einstellungen. Folgende Variable "
                                 "erzeugte den Fehler:\nTimeIndex: ");
        showError(messages::codeTitle(300),
                  lead + QString::number(table.TimeIndex) + messages::kContactAuthor);
    }
    applyRowEnabling();
}

// Brings the rows below into line with this row's end. An end before 24.00 opens the next row with
// the later hours only, so the bands stay in ascending order; an empty end or 24.00 clears all
// rows below.
void BandEditor::rowChanged(int row)
{
    const auto i = static_cast<std::size_t>(row);
    const QString end = m_to[i]->currentText();
    if (!end.isEmpty() && end != kWholeDay) {
        if (row < 4) {
            m_from[i + 1]->setText(QStringLiteral("Von ") + end + QStringLiteral(" Uhr bis"));
            // The next row starts empty again, and so do the rows after it.
            m_filling = true;
            m_to[i + 1]->clear();
            fillHours(m_to[i + 1], hourOf(end) + 1);
            m_to[i + 1]->setCurrentIndex(-1);
            m_filling = false;
            // The next row is empty now, so this call takes the other branch and clears the rows
            // from row + 2 on. A rate already typed in the next row stays.
            rowChanged(row + 1);
        }
    } else {
        m_filling = true;
        for (std::size_t j = i + 1; j < 5; ++j) {
            m_to[j]->clear();
            m_cost[j]->clear();
            m_from[j]->clear();
        }
        m_filling = false;
    }
    applyRowEnabling();
}

// A screen reader reads each row's fields by the hours of their band.
void BandEditor::nameRows()
{
    QString start = QStringLiteral("00.00");
    for (std::size_t i = 0; i < 5; ++i) {
        const int band = static_cast<int>(i) + 1;
        const QString end = m_to[i]->currentText();
        setAccessibleComboName(m_to[i], QStringLiteral("Tarifzeit %1: Ende (Uhr)").arg(band));
        QString name = QStringLiteral("Tarifzeit %1: Gebühr").arg(band);
        if (!start.isEmpty())
            name += end.isEmpty() ? QStringLiteral(" ab %1 Uhr").arg(start)
                                  : QStringLiteral(" von %1 bis %2 Uhr").arg(start, end);
        m_cost[i]->setAccessibleName(name);
        // The next band starts where this one ends. With 6.00 in row 1 and nothing in row 2, the
        // names say "von 00.00 bis 6.00 Uhr" and "ab 6.00 Uhr"; the rows after that get no hours.
        start = end == kWholeDay ? QString() : end;
    }
}

// Opens the rows as a chain: a row is usable only when every row before it has an end earlier than
// 24.00. With 6.00 and 24.00 chosen, rows 1 and 2 are open and rows 3 to 5 are closed. The
// accessible names are renewed here too, so they follow each change of the rows.
void BandEditor::applyRowEnabling()
{
    nameRows();
    const bool change = m_change->isChecked();
    m_noChangeCost->setEnabled(!change);
    m_unit[5]->setEnabled(!change);
    bool open = change;
    for (std::size_t i = 0; i < 5; ++i) {
        m_from[i]->setEnabled(open);
        m_to[i]->setEnabled(open);
        m_cost[i]->setEnabled(open);
        m_unit[i]->setEnabled(open);
        const QString end = m_to[i]->currentText();
        open = open && !end.isEmpty() && end != kWholeDay;
    }
}

bool BandEditor::coversDay() const
{
    if (m_noChange->isChecked())
        return true;
    // One row ending at 24.00 is enough, since the bands follow each other without gaps from
    // 00.00.
    for (const QComboBox* box : m_to)
        if (box->currentText() == kWholeDay)
            return true;
    return false;
}

void BandEditor::showError(const QString& title, const QString& text)
{
    MessageBox box;
    box.title = title;
    box.text = text;
    box.icon = MessageIcon::Error;
    m_engine.front().showMessage(box);
}

// Reports unusable text to the user and then leaves `rate` as it was.
bool BandEditor::parseRate(const QString& text, double& rate)
{
    // The fields' own rule, for text that came in some other way.
    const NumberValidator validator(NumberValidator::Kind::Rate, ranges::kMaxRate);
    const NumberValidator::Reading reading = validator.read(text);
    if (reading.ok) {
        rate = reading.value;
        return true;
    }
    showError(messages::codeTitle(8720),
              QStringLiteral("Folgender Fehler trat bei den Tarif-Einstellungen auf:\n") +
                  reading.error + messages::kContactAuthor);
    return false;
}

// Stores row by row and stops at the first rate that cannot be read, after its message was shown.
// On false the table may already hold new values from the rows before.
bool BandEditor::writeBack(TariffTable& table)
{
    if (m_change->isChecked()) {
        for (std::size_t i = 0; i < 5; ++i) {
            const QString end = m_to[i]->currentText();
            if (end.isEmpty()) {
                // An hour of -1 matches no entry in the boxes, so load stops at this row.
                table.Hour[i] = -1;
                table.HourCost[i] = -1;
                continue;
            }
            if (!end.contains(QLatin1Char('.'))) {
                const bool weekend = m_kind == Kind::Weekend;
                showError(weekend ? QStringLiteral("Tallix - Uhrzeit hat falsches Format")
                                  : QStringLiteral("Uhrzeit hat falsches Format"),
                          QStringLiteral("Die Uhrzeit hat nicht das richtige Format. Bitte geben "
                                         "Sie Uhrzeiten im Format \"HH.00\" ") +
                              (weekend && i == 1 ? QStringLiteral("ein.") : QStringLiteral("an.")));
                return false;
            }
            double rate = 0;
            if (!parseRate(m_cost[i]->text(), rate))
                return false;
            // A first band ending at 24.00 is stored like the whole-day rate, so load shows it
            // under RNoChange.
            table.Hour[i] = hourOf(end);
            table.HourCost[i] = rate;
        }
    } else {
        table.Hour[0] = 24;
        double rate = 0;
        if (!parseRate(m_noChangeCost->text(), rate))
            return false;
        table.HourCost[0] = rate;
        for (std::size_t i = 1; i < 5; ++i) {
            // load does not read these rows once Hour[0] is 24.
            table.Hour[i] = 0;
            table.HourCost[i] = -1;
        }
    }
    // With no interval selected the table keeps its own.
    if (m_interval->currentIndex() >= 0)
        table.TimeIndex = m_interval->currentIndex();
    return true;
}

} // namespace tallix
