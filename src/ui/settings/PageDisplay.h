#pragma once

#include "ui/settings/SettingsPage.h"

class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QRadioButton;

namespace tallix {

class UpDown;
struct ConnectionList;

// Moves the holiday flags of every listed entry from the list of one
// country to the other's.
void remapHolidayFlags(ConnectionList& list, int toCountry);

// "An&zeige": tray picture and tooltip, rounding, the summary, the country.
class PageDisplay : public SettingsPage
{
    Q_OBJECT
public:
    PageDisplay(ChargeEngine& engine, SettingsState& state, QWidget* parent = nullptr);

    void load() override;
    void save() override;
    // Ticks the country's button; its handler remaps the holiday flags.
    void chooseCountry(int country);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showPictures();
    void countryChosen(int country);

    QButtonGroup* m_design = nullptr;
    QLabel* m_pictures[2]{};
    QButtonGroup* m_hint = nullptr;
    QLineEdit* m_round = nullptr;
    UpDown* m_roundArrows = nullptr;
    QCheckBox* m_endMessage = nullptr;
    QButtonGroup* m_country = nullptr;
};

} // namespace tallix
