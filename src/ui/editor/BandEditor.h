#pragma once

#include <QWidget>
#include <array>

class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;

namespace tallix {

class ChargeEngine;
struct TariffTable;

// The bands of one tariff table: one rate for the whole day, or up to five
// rows of end hour and rate that follow one another from midnight. The
// connection editor uses it for weekdays, the weekend dialog for weekends.
class BandEditor : public QWidget
{
    Q_OBJECT
public:
    enum class Kind
    {
        Weekday,
        Weekend
    };

    BandEditor(ChargeEngine& engine, Kind kind, QWidget* parent = nullptr);

    // "Abrechnungs&intervall": placed by the dialog in a group of its own.
    QComboBox* intervalBox() const { return m_interval; }

    // Shows the table and its interval index.
    void load(const TariffTable& table);
    // Enables what the choices allow.
    void applyRowEnabling();
    // A whole-day rate, or one of the rows ends at 24.
    bool coversDay() const;
    // Writes the rows into the table; false after a message about bad input.
    bool writeBack(TariffTable& table);

    // A rate as the fields show it; empty for a band without a rate.
    static QString rateText(double rate);
    // A field for an amount in the small unit, as the rate fields take it:
    // 0 to the largest rate with at most two decimals, wide enough for it.
    static QLineEdit* rateField(QWidget* parent, const QString& name);

private:
    void rowChanged(int row);
    void nameRows();
    void showError(const QString& title, const QString& text);
    bool parseRate(const QString& text, double& rate);

    ChargeEngine& m_engine;
    Kind m_kind;
    bool m_filling = false;
    QRadioButton* m_noChange = nullptr;
    QRadioButton* m_change = nullptr;
    QLineEdit* m_noChangeCost = nullptr;
    std::array<QLabel*, 5> m_from{};
    std::array<QComboBox*, 5> m_to{};
    std::array<QLineEdit*, 5> m_cost{};
    std::array<QLabel*, 6> m_unit{};
    QComboBox* m_interval = nullptr;
};

} // namespace tallix
