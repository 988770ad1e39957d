#pragma once

#include <QString>
#include <QWidget>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;

namespace tallix {

class ChargeEngine;
struct VolumeTariff;

// What a connection costs besides its time: a price per begun block of
// volume, a fee and a minimum per connection and a day pass. The connection
// editor shows it as a page of its own.
class VolumePage : public QWidget
{
    Q_OBJECT
public:
    explicit VolumePage(const ChargeEngine& engine, QWidget* parent = nullptr);

    // Shows the prices of an entry. A choice the lists do not offer (a
    // hand-edited file) is shown as it is and kept unless another is chosen.
    void load(const VolumeTariff& tariff);

    // Why a field holds no value it takes: the field and the reason, its
    // caption leading.
    struct Problem
    {
        QLineEdit* field = nullptr;
        QString text;
    };
    // Reads the fields into `tariff`; on a field that holds no value it
    // takes, `tariff` is left as it was.
    std::optional<Problem> read(VolumeTariff& tariff) const;

private:
    QLineEdit* m_volumeCost = nullptr;
    QComboBox* m_block = nullptr;
    QLineEdit* m_connectFee = nullptr;
    QLineEdit* m_minimumCost = nullptr;
    QLineEdit* m_dayPass = nullptr;
    QLineEdit* m_passVolume = nullptr;
    QComboBox* m_over = nullptr;
};

} // namespace tallix
