/*
 * Builds the form for a tariff's volume prices, connection fees and day pass, and moves the values
 * between a VolumeTariff and its widgets. The constructor creates the fields in two group boxes;
 * load() then fills them from a tariff, and read() checks the texts and hands the values back. The
 * page holds no tariff itself, so between load() and read() the edited values live in the widgets
 * alone. A combo box value outside the offered list survives that round trip through an extra item
 * that carries it.
 */
#include "ui/editor/VolumePage.h"

#include "engine/ChargeEngine.h"
#include "engine/ConnectEntry.h"
#include "engine/SettingRanges.h"
#include "ui/AccessibleNames.h"
#include "ui/editor/BandEditor.h"
#include "ui/settings/SettingsWidgets.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <algorithm>

namespace tallix {

namespace {

// The fields' captions, also leading their error messages.
const QString kVolumeCost = QStringLiteral("Preis je begonnenem &Block:");
const QString kConnectFee = QStringLiteral("&Einwahlgebühr je Verbindung:");
const QString kMinimumCost = QStringLiteral("&Mindestpreis je Verbindung:");
const QString kDayPass = QStringLiteral("Tages&pass je Nutzungstag:");
const QString kPassVolume = QStringLiteral("Im Tagespass enthal&ten:");

// A caption as a message names it.
QString plainCaption(QString caption)
{
    // "Preis je begonnenem &Block:" becomes "Preis je begonnenem Block". The trailing colon goes
    // because read() puts its own ": " between the caption and the reason.
    caption.remove(QLatin1Char('&'));
    if (caption.endsWith(QLatin1Char(':')))
        caption.chop(1);
    return caption;
}

// Chooses the item of a value. A value none of the first `offered` items
// holds gets an item of its own after them, so that it is kept as long as
// nothing else is chosen; one left from an earlier showing goes first.
void chooseValue(QComboBox* box, int offered, int value, const QString& oddText)
{
    // Items past `offered` can only come from an earlier call. If they stayed, a value of another
    // entry would remain selectable for this one.
    while (box->count() > offered)
        box->removeItem(box->count() - 1);
    int index = box->findData(value);
    // With 2 offered items and the unlisted value 7, findData() gives -1, the extra item lands at
    // index 2 and is selected. Its data is 7, so read() returns 7 unchanged. A later call with the
    // value 1 first drops that item again and then selects index 1.
    if (index < 0) {
        box->addItem(oddText, value);
        index = box->count() - 1;
    }
    box->setCurrentIndex(index);
}

} // namespace

VolumePage::VolumePage(const ChargeEngine& engine, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("TSVolume"));
    // Read once, here: nothing in this class updates the unit labels afterwards.
    const QString money = engine.settings.KleineEinheit;
    auto* layout = new QVBoxLayout(this);

    // A row of caption, field and unit; the caption leads to the field. The
    // fields of both groups line up.
    QList<QLabel*> captions;
    // `captions` is captured by reference and collects the labels of both groups for the width
    // calculation at the end. An empty `unitName` leaves out the unit label, as for the two combo
    // boxes.
    const auto addRow = [&captions](QGridLayout* grid, const QString& caption, QWidget* field,
                                    const QString& unitName, const QString& unit) {
        // The next row comes from the grid itself, so the order of the addRow() calls is the order
        // on the page.
        const int row = grid->rowCount();
        auto* label = new QLabel(caption, field->parentWidget());
        // The buddy is what lets the letter behind the ampersand move the focus to the field. The
        // letters on this page (B, K, E, M, P, T, D) have to stay distinct, since Qt does not
        // resolve a shortcut that two labels share to one field.
        label->setBuddy(field);
        captions << label;
        grid->addWidget(label, row, 0);
        auto* fieldRow = new QHBoxLayout;
        fieldRow->addWidget(field);
        if (!unitName.isEmpty()) {
            auto* unitLabel = new QLabel(unit, field->parentWidget());
            unitLabel->setObjectName(unitName);
            fieldRow->addWidget(unitLabel);
        }
        fieldRow->addStretch();
        grid->addLayout(fieldRow, row, 1);
    };

    auto* volumeBox = new QGroupBox(QStringLiteral("Volumen und Gebühren: "), this);
    volumeBox->setObjectName(QStringLiteral("GVolume"));
    auto* volumeGrid = new QGridLayout(volumeBox);
    m_volumeCost = BandEditor::rateField(volumeBox, QStringLiteral("EVolumeCost"));
    addRow(volumeGrid, kVolumeCost, m_volumeCost, QStringLiteral("LVolumeCostUnit"), money);
    m_block = new QComboBox(volumeBox);
    m_block->setObjectName(QStringLiteral("CVolumeBlock"));
    // The caption switches to MB from 1000 on, so 1000 reads "1 MB", but the item data stays in
    // KB. load() and read() work with the data, never with the caption.
    for (int block : kVolumeBlocks)
        m_block->addItem(block < 1000 ? QStringLiteral("%1 KB").arg(block)
                                      : QStringLiteral("%1 MB").arg(block / 1000),
                         block);
    setAccessibleComboName(m_block, QStringLiteral("Blockgröße"));
    addRow(volumeGrid, QStringLiteral("Bloc&kgröße:"), m_block, {}, {});
    m_connectFee = BandEditor::rateField(volumeBox, QStringLiteral("EConnectFee"));
    addRow(volumeGrid, kConnectFee, m_connectFee, QStringLiteral("LConnectFeeUnit"), money);
    m_minimumCost = BandEditor::rateField(volumeBox, QStringLiteral("EMinimumCost"));
    addRow(volumeGrid, kMinimumCost, m_minimumCost, QStringLiteral("LMinimumCostUnit"), money);
    layout->addWidget(volumeBox);

    auto* passBox = new QGroupBox(QStringLiteral("Tagespass: "), this);
    passBox->setObjectName(QStringLiteral("GDayPass"));
    auto* passGrid = new QGridLayout(passBox);
    m_dayPass = BandEditor::rateField(passBox, QStringLiteral("EDayPass"));
    addRow(passGrid, kDayPass, m_dayPass, QStringLiteral("LDayPassUnit"), money);
    m_passVolume = new QLineEdit(passBox);
    m_passVolume->setObjectName(QStringLiteral("EDayPassVolume"));
    // The largest volume, whole, and a little air.
    const QString largest = QString::number(ranges::kMaxPassVolumeKB);
    // The length limit only stops extra digits; the validator below bounds the value. With a limit
    // of 500, for example, 999 would still fit the length.
    m_passVolume->setMaxLength(static_cast<int>(largest.size()));
    m_passVolume->setAlignment(Qt::AlignRight);
    m_passVolume->setFixedWidth(m_passVolume->fontMetrics().horizontalAdvance(largest) + 16);
    m_passVolume->setValidator(new NumberValidator(NumberValidator::Kind::WholeNumber,
                                                   double(ranges::kMaxPassVolumeKB), m_passVolume));
    new KeyFilter(m_passVolume, KeyFilter::Kind::Digit, 0, 9);
    addRow(passGrid, kPassVolume, m_passVolume, QStringLiteral("LDayPassVolumeUnit"),
           QStringLiteral("KB"));
    m_over = new QComboBox(passBox);
    m_over->setObjectName(QStringLiteral("CDayPassOver"));
    // The item data 0 and 1 are the values stored in DayPassOver. load() passes the number of
    // these items as 2, so a further item has to be counted there too.
    m_over->addItem(QStringLiteral("Preis je Block berechnen"), 0);
    m_over->addItem(QStringLiteral("Verbindung trennen"), 1);
    setAccessibleComboName(m_over, QStringLiteral("Nach dem enthaltenen Volumen"));
    addRow(passGrid, QStringLiteral("&Danach:"), m_over, {}, {});
    layout->addWidget(passBox);
    layout->addStretch();

    // Each grid sizes its columns by itself. Giving both the widest caption of either group as the
    // minimum of column 0 makes the fields start at the same distance in both boxes, and the
    // stretch on column 1 sends spare width to the fields' side.
    int captionWidth = 0;
    for (const QLabel* caption : captions)
        captionWidth = std::max(captionWidth, caption->sizeHint().width());
    for (QGridLayout* grid : {volumeGrid, passGrid}) {
        grid->setColumnMinimumWidth(0, captionWidth);
        grid->setColumnStretch(1, 1);
    }
}

void VolumePage::load(const VolumeTariff& tariff)
{
    m_volumeCost->setText(BandEditor::rateText(tariff.VolumeCost));
    // The number of offered items must match what the constructor added, because chooseValue()
    // removes everything behind it.
    chooseValue(m_block, int(kVolumeBlocks.size()), tariff.VolumeBlock,
                QStringLiteral("%1 KB (ungültig)").arg(tariff.VolumeBlock));
    m_connectFee->setText(BandEditor::rateText(tariff.ConnectFee));
    m_minimumCost->setText(BandEditor::rateText(tariff.MinimumCost));
    m_dayPass->setText(BandEditor::rateText(tariff.DayPass));
    m_passVolume->setText(QString::number(tariff.DayPassVolume));
    chooseValue(m_over, 2, tariff.DayPassOver,
                QStringLiteral("%1 (ungültig)").arg(tariff.DayPassOver));
}

std::optional<VolumePage::Problem> VolumePage::read(VolumeTariff& tariff) const
{
    // All values go into a copy first, which is assigned to `tariff` only after the last check. A
    // bad fourth price therefore does not leave the first three half applied.
    VolumeTariff read = tariff;
    const NumberValidator money(NumberValidator::Kind::Rate, ranges::kMaxRate);
    // `prices` and `targets` are walked with the same index, so both must keep the same order. The
    // first field that fails ends the reading, which makes this also the order in which errors are
    // reported.
    const std::pair<QLineEdit*, const QString*> prices[] = {{m_volumeCost, &kVolumeCost},
                                                            {m_connectFee, &kConnectFee},
                                                            {m_minimumCost, &kMinimumCost},
                                                            {m_dayPass, &kDayPass}};
    double* targets[] = {&read.VolumeCost, &read.ConnectFee, &read.MinimumCost, &read.DayPass};
    for (std::size_t i = 0; i < std::size(prices); ++i) {
        const NumberValidator::Reading reading = money.read(prices[i].first->text());
        if (!reading.ok)
            return Problem{prices[i].first,
                           plainCaption(*prices[i].second) + QStringLiteral(": ") + reading.error};
        *targets[i] = reading.value;
    }
    // Checked again although the field has a validator: QLineEdit does not apply it to text set by
    // setText(), and it lets unfinished input stand while typing.
    const NumberValidator volume(NumberValidator::Kind::WholeNumber,
                                 double(ranges::kMaxPassVolumeKB));
    const NumberValidator::Reading reading = volume.read(m_passVolume->text());
    if (!reading.ok)
        return Problem{m_passVolume,
                       plainCaption(kPassVolume) + QStringLiteral(": ") + reading.error};
    read.DayPassVolume = quint64(reading.value);
    // An index of -1 means that nothing is chosen; the value copied from `tariff` then stays.
    if (m_block->currentIndex() >= 0)
        read.VolumeBlock = m_block->currentData().toInt();
    if (m_over->currentIndex() >= 0)
        read.DayPassOver = m_over->currentData().toInt();
    tariff = read;
    return std::nullopt;
}

} // namespace tallix
