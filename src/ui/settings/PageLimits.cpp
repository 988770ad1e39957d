/*
 * Builds the settings page for money, time and volume limits and moves its values between the
 * controls and the engine's settings and users. The control arrays hold the three accounts at 0 to
 * 2 and the limit for all accounts together at 3, which the engine keeps in separate fields.
 * load() fills the controls and save() writes them back; in between, signals keep the unit
 * captions, the duration tooltips and the enabled state of the seconds field in step. A stored
 * limit of -1 means none. methodChanged() and setAccountName() take in changes made on other
 * pages.
 */
#include "ui/settings/PageLimits.h"

#include "common/Formatting.h"
#include "common/Messages.h"
#include "engine/ChargeEngine.h"
#include "ui/AccessibleNames.h"
#include "ui/settings/SettingsWidgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace tallix {

namespace {

// Must stay the same text as the constant in SettingsWidgets.cpp: the limit validator and
// parseLimit() recognise this entry by exact comparison, so a different wording here would be
// rejected as a malformed number.
const QString kNoLimit = QStringLiteral("Kein Limit");

} // namespace

PageLimits::PageLimits(ChargeEngine& engine, SettingsState& state, QWidget* parent)
    : SettingsPage(engine, state, parent)
{
    setObjectName(QStringLiteral("TSLimits"));
    auto* layout = new QVBoxLayout(this);
    auto* unitRow = new QHBoxLayout;
    auto* unitLabel = new QLabel(QStringLiteral("Limit-Art: "), this);
    m_unit = new QComboBox(this);
    m_unit->setObjectName(QStringLiteral("LimitUnit"));
    m_unit->addItems({QStringLiteral("Geldbetrag"), QStringLiteral("Zeitdauer")});
    unitLabel->setBuddy(m_unit);
    setAccessibleComboName(m_unit, QStringLiteral("Limit-Art"));
    unitRow->addWidget(unitLabel);
    unitRow->addWidget(m_unit);
    unitRow->addStretch();
    layout->addLayout(unitRow);

    auto* limitBox = new QGroupBox(QStringLiteral("Limits: "), this);
    limitBox->setObjectName(QStringLiteral("GLimits"));
    auto* grid = new QGridLayout(limitBox);
    // These three arrays run in step with the loop index below; a new row needs an entry in each,
    // and the last row has to remain the one for all accounts.
    const QString captions[] = {QStringLiteral("Konto 1:"), QStringLiteral("Konto 2:"),
                                QStringLiteral("Konto 3:"), QStringLiteral("Alle Konten:")};
    const char* names[] = {"CAccount1", "CAccount2", "CAccount3", "CAccountAll"};
    const char* volumeNames[] = {"CVolume1", "CVolume2", "CVolume3", "CVolumeAll"};
    for (int i = 0; i < 4; ++i) {
        m_limits[i] = new QComboBox(limitBox);
        m_limits[i]->setObjectName(QLatin1String(names[i]));
        m_limits[i]->setEditable(true);
        // Typed values are taken as they stand and are not added to the list, so the list keeps
        // only the suggestions made here.
        m_limits[i]->setInsertPolicy(QComboBox::NoInsert);
        m_limits[i]->addItem(kNoLimit);
        if (i < 3) {
            for (int v = 1; v <= 5; ++v)
                m_limits[i]->addItem(QString::number(v));
        }
        // Account boxes already offer 1 to 5, so their steps of five start at 10 to avoid a second
        // 5: 1, 2, 3, 4, 5, 10, 15 up to 200. The box for all accounts starts at 5 instead.
        for (int v = i < 3 ? 10 : 5; v <= 200; v += 5)
            m_limits[i]->addItem(QString::number(v));
        m_limits[i]->setValidator(limitValidator(m_limits[i]));
        // The filter makes itself a child of the line edit, so no pointer is kept and it is
        // deleted with the field. The line edit exists only because setEditable(true) came first.
        new KeyFilter(m_limits[i]->lineEdit(), KeyFilter::Kind::Limit);
        // The index is captured by value because the lambda outlives the loop. Typing and picking
        // from the list both change the current text, so either one refreshes the tooltip.
        connect(m_limits[i], &QComboBox::currentTextChanged, this, [this, i] { updateHint(i); });
        auto* label = new QLabel(captions[i], limitBox);
        label->setBuddy(m_limits[i]);
        m_unitLabels[i] = new QLabel(limitBox);
        m_unitLabels[i]->setObjectName(QStringLiteral("LUnit%1").arg(i + 1));
        grid->addWidget(label, i, 0);
        grid->addWidget(m_limits[i], i, 1);
        grid->addWidget(m_unitLabels[i], i, 2);

        // The volume (received and sent) applies beside money or time.
        m_volumeLimits[i] = new QComboBox(limitBox);
        m_volumeLimits[i]->setObjectName(QLatin1String(volumeNames[i]));
        m_volumeLimits[i]->setEditable(true);
        m_volumeLimits[i]->setInsertPolicy(QComboBox::NoInsert);
        m_volumeLimits[i]->addItem(kNoLimit);
        for (const int megabytes : {100, 250, 500, 1000, 2000, 5000, 10000, 20000, 50000})
            m_volumeLimits[i]->addItem(QString::number(megabytes));
        // The volume box shares the validator of the money and time limits, so the upper bound for
        // typed megabytes is kMaxLimit. The cap in bytes is applied later, by bytesOfMegabytes().
        m_volumeLimits[i]->setValidator(limitValidator(m_volumeLimits[i]));
        new KeyFilter(m_volumeLimits[i]->lineEdit(), KeyFilter::Kind::Limit);
        m_volumeLimits[i]->setToolTip(
            QStringLiteral("Empfangene und gesendete Daten in MB (1 MB = 1.000.000 Byte); das "
                           "Volumen-Limit gilt zusätzlich zum Geld- oder Zeit-Limit"));
        auto* volumeLabel = new QLabel(QStringLiteral("Volumen:"), limitBox);
        volumeLabel->setBuddy(m_volumeLimits[i]);
        auto* megabytes = new QLabel(QStringLiteral("MB"), limitBox);
        megabytes->setObjectName(QStringLiteral("LVolumeUnit%1").arg(i + 1));
        grid->addWidget(volumeLabel, i, 4);
        grid->addWidget(m_volumeLimits[i], i, 5);
        grid->addWidget(megabytes, i, 6);
    }
    grid->setColumnMinimumWidth(3, 16); // between the money or time limit and the volume
    grid->setColumnStretch(7, 1);
    layout->addWidget(limitBox);

    auto* reactionBox = new QGroupBox(QStringLiteral("Bei Erreichen eines Limits: "), this);
    reactionBox->setObjectName(QStringLiteral("GReaction"));
    auto* reactions = new QVBoxLayout(reactionBox);
    m_showCost = new QCheckBox(QStringLiteral("Kosten-Fenster anzeigen."), reactionBox);
    m_showCost->setObjectName(QStringLiteral("CShowCost"));
    m_sendMessage =
        new QCheckBox(QStringLiteral("&Nachricht auf dem Bildschirm ausgeben."), reactionBox);
    m_sendMessage->setObjectName(QStringLiteral("CSendMessage"));
    reactions->addWidget(m_showCost);
    reactions->addWidget(m_sendMessage);
    auto* disconnectRow = new QHBoxLayout;
    m_disconnect = new QCheckBox(QStringLiteral("&Internetverbindung"), reactionBox);
    m_disconnect->setObjectName(QStringLiteral("CDisconnect"));
    m_disconnectTime = new QLineEdit(reactionBox);
    m_disconnectTime->setObjectName(QStringLiteral("EDisconnect"));
    m_disconnectTime->setMaxLength(2);
    m_disconnectTime->setAccessibleName(QStringLiteral("Sekunden bis zur Trennung"));
    m_disconnectTime->setFixedWidth(
        m_disconnectTime->fontMetrics().horizontalAdvance(QStringLiteral("000")) + 12);
    m_disconnectTime->setToolTip(QStringLiteral("Die Trennung der Verbindung kann während "
                                                "dieser Frist jederzeit unterbrochen werden"));
    // Two characters are enough for the top value 60. The filter checks the number that a key
    // would produce: after "6", a "1" would give 61 and is refused, while a "0" gives 60 and
    // passes.
    new KeyFilter(m_disconnectTime, KeyFilter::Kind::WholeNumber, 0, 60);
    // Connected before UpDown attaches its own handler. Clearing the field first sets "0", which
    // moves the arrows to position 0; the handler then still receives the empty text, cannot read
    // it as a number and leaves that 0 alone.
    zeroWhenEmptied(m_disconnectTime);
    // UpDown also gives the field its validator. The key filter looks the validator up at each key
    // press, so it does not matter that the filter was created earlier.
    m_disconnectArrows = new UpDown(m_disconnectTime, 0, 60, reactionBox);
    m_disconnectArrows->setObjectName(QStringLiteral("UDDisconnect"));
    m_disconnectLabel = new QLabel(QStringLiteral("Sekunden später trennen."), reactionBox);
    m_disconnectLabel->setObjectName(QStringLiteral("LDisconnect"));
    disconnectRow->addWidget(m_disconnect);
    disconnectRow->addWidget(m_disconnectTime);
    disconnectRow->addWidget(m_disconnectArrows);
    disconnectRow->addWidget(m_disconnectLabel);
    disconnectRow->addStretch();
    reactions->addLayout(disconnectRow);
    layout->addWidget(reactionBox);

    // Early warnings as desktop notices before a limit is reached.
    auto* warnBox = new QGroupBox(QStringLiteral("Vorwarnungen: "), this);
    warnBox->setObjectName(QStringLiteral("GWarnings"));
    auto* warnRow = new QHBoxLayout(warnBox);
    auto* warnLabel = new QLabel(QStringLiteral("&Bei Erreichen von"), warnBox);
    m_warnLevels = new QLineEdit(warnBox);
    m_warnLevels->setObjectName(QStringLiteral("EWarnLevels"));
    // This only limits the characters, so a text such as ";;5 ;" can be entered. The levels
    // themselves are worked out in save().
    m_warnLevels->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9; ]*")), warnBox));
    m_warnLevels->setToolTip(QStringLiteral("Mehrere Werte durch ';' trennen; leer: keine "
                                            "Vorwarnungen"));
    warnLabel->setBuddy(m_warnLevels);
    warnRow->addWidget(warnLabel);
    warnRow->addWidget(m_warnLevels);
    warnRow->addWidget(
        new QLabel(QStringLiteral("% eines Limits eine Nachricht anzeigen."), warnBox));
    layout->addWidget(warnBox);
    layout->addStretch();

    connect(m_unit, &QComboBox::currentIndexChanged, this, &PageLimits::showUnit);
    connect(m_disconnect, &QCheckBox::toggled, this, [this](bool on) {
        m_disconnectTime->setEnabled(on);
        m_disconnectArrows->setEnabled(on);
    });
}

// Brings all four captions and tooltips in line with the chosen unit. Index 1 is time and shows
// hours; index 0 shows the currency text from the settings, read anew on each call.
void PageLimits::showUnit()
{
    const bool time = m_unit->currentIndex() == 1;
    for (int i = 0; i < 4; ++i) {
        m_unitLabels[i]->setText(time ? QStringLiteral("Stunden") : m_engine.settings.Einheit);
        updateHint(i);
    }
}

// In time mode the tooltip spells the typed number out as a duration; in money mode the null
// string removes it. Text that is no valid limit also yields an empty hint, so a stale duration
// does not stay behind.
void PageLimits::updateHint(int box)
{
    const bool time = m_unit->currentIndex() == 1;
    m_limits[box]->setToolTip(time ? limitDurationHint(m_engine, m_limits[box]->currentText())
                                   : QString());
}

void PageLimits::load()
{
    const Settings& s = m_engine.settings;
    // The unit is set before the limits because each setEditText() below triggers updateHint(),
    // which reads the unit. Any stored value other than 1 is shown as money.
    m_unit->setCurrentIndex(s.LimitIndex == 1 ? 1 : 0);
    for (int i = 0; i < 3; ++i) {
        const UserAccount& account = m_engine.users[static_cast<std::size_t>(i)];
        m_limits[i]->setEditText(limitFieldText(account.Limit));
        setAccountName(i, account.Name);
    }
    m_limits[3]->setEditText(limitFieldText(s.AllUserLimit));
    setAccessibleComboName(m_limits[3], QStringLiteral("Limit aller Konten"));
    for (int i = 0; i < 3; ++i)
        m_volumeLimits[i]->setEditText(
            volumeLimitFieldText(m_engine.users[static_cast<std::size_t>(i)].VolumeLimit));
    m_volumeLimits[3]->setEditText(volumeLimitFieldText(s.AllUserVolumeLimit));
    setAccessibleComboName(m_volumeLimits[3], QStringLiteral("Volumen-Limit aller Konten"));
    // Called outright because setCurrentIndex() emits nothing when the index stays the same, and
    // the captions would then stay empty on a first load with money as the unit.
    showUnit();
    m_showCost->setChecked(s.LimitShowCost);
    m_sendMessage->setChecked(s.LimitMessage);
    m_disconnect->setChecked(s.LimitDisconnect);
    // Set by hand for the same reason: toggled() fires only when the tick really changes, so an
    // already matching checkbox would leave the field and the arrows as they were.
    m_disconnectTime->setEnabled(s.LimitDisconnect);
    m_disconnectArrows->setEnabled(s.LimitDisconnect);
    m_disconnectArrows->setPosition(s.LimitDisconnectTime);
    m_warnLevels->setText(s.WarnLevels);
}

void PageLimits::save()
{
    Settings& s = m_engine.settings;
    s.LimitIndex = m_unit->currentIndex();
    // Returns the typed number, or -1 both for no limit and for text that cannot be read. In the
    // second case the user sees the error first, and saving then continues with the remaining
    // fields instead of stopping.
    const auto take = [this](QComboBox* box, int code, const QString& what) -> double {
        const LimitText limit = parseLimit(box->currentText());
        if (!limit.ok) {
            tell(messages::codeTitle(code),
                 QStringLiteral("Es trat folgender Fehler auf:\n") + limit.error +
                     QStringLiteral("\nDeshalb wird ") + what + QStringLiteral(" auf 0 gesetzt.") +
                     messages::kContactAuthor,
                 MessageIcon::Error, MessageButtons::Ok, true);
            return -1;
        }
        return limit.value ? *limit.value : -1;
    };
    const int codes[] = {9110, 9130, 9140};
    for (int i = 0; i < 3; ++i) {
        UserAccount& account = m_engine.users[static_cast<std::size_t>(i)];
        // An account without a name gets no limit and its field is not even parsed, so it cannot
        // raise an error message. The name comes from the engine, not from what setAccountName()
        // last received, so names have to be stored there before this runs.
        account.Limit =
            account.Name.isEmpty()
                ? -1
                : take(m_limits[i], codes[i], QStringLiteral("das Limit von Konto %1").arg(i + 1));
        // The time form is derived from the limit and must be renewed with it. The sentinel -1 is
        // kept out of EncTime() and becomes 0, so LimitTime alone does not tell whether a limit
        // exists.
        account.LimitTime = account.Limit != -1 ? m_engine.EncTime(account.Limit) : 0;
    }
    s.AllUserLimit = take(m_limits[3], 9150, QStringLiteral("das Gesamtlimit"));
    m_engine.st.AllUserLimitTime = s.AllUserLimit != -1 ? m_engine.EncTime(s.AllUserLimit) : 0;

    // Volume limits: typed in MB, kept in whole bytes.
    const auto takeVolume = [&](int box, int code, const QString& what) -> qint64 {
        const double megabytes = take(m_volumeLimits[box], code, what);
        // The sentinel has to be caught before the conversion, otherwise -1 would be scaled to
        // -1000000 bytes. A typed 250 becomes 250000000.
        return megabytes == -1 ? -1 : bytesOfMegabytes(megabytes);
    };
    const int volumeCodes[] = {9160, 9170, 9180};
    for (int i = 0; i < 3; ++i) {
        UserAccount& account = m_engine.users[static_cast<std::size_t>(i)];
        account.VolumeLimit =
            account.Name.isEmpty()
                ? -1
                : takeVolume(i, volumeCodes[i],
                             QStringLiteral("das Volumen-Limit von Konto %1").arg(i + 1));
    }
    s.AllUserVolumeLimit = takeVolume(3, 9190, QStringLiteral("das Gesamt-Volumenlimit"));

    s.LimitShowCost = m_showCost->isChecked();
    s.LimitMessage = m_sendMessage->isChecked();
    // With a method other than 1 this is stored as false even if the box is still ticked. The
    // number of seconds is stored regardless.
    s.LimitDisconnect = m_state.method == 1 && m_disconnect->isChecked();
    // Taken from the arrows, whose position stays within 0 to 60, so the field's text needs no
    // parsing here.
    s.LimitDisconnectTime = m_disconnectArrows->position();
    // The text is parsed and written out again, so the settings hold the parser's reading of the
    // list and not the raw typing.
    s.WarnLevels = warningLevelsText(parseWarningLevels(m_warnLevels->text()));
}

// Accepts 0 to 2 only; the fields for all accounts are named in load(). For account 0 called
// "Büro" the fields become "Limit von Konto 1 (Büro)" and "Volumen-Limit von Konto 1 (Büro)".
void PageLimits::setAccountName(int account, const QString& name)
{
    if (account < 0 || account > 2)
        return;
    // A screen reader names the field by its account, not by its value. A
    // name of blanks is no name: the account is dropped on saving.
    QString text = QStringLiteral("Limit von Konto %1").arg(account + 1);
    if (!name.trimmed().isEmpty())
        text += QStringLiteral(" (%1)").arg(name);
    setAccessibleComboName(m_limits[static_cast<std::size_t>(account)], text);
    setAccessibleComboName(m_volumeLimits[static_cast<std::size_t>(account)],
                           QStringLiteral("Volumen-") + text);
}

// Greys out the checkbox and its trailing label without touching the tick, so the user's choice is
// still there if the method changes back to 1 before saving.
void PageLimits::methodChanged()
{
    const bool dialUp = m_state.method == 1;
    m_disconnect->setEnabled(dialUp);
    m_disconnectLabel->setEnabled(dialUp);
}

} // namespace tallix
