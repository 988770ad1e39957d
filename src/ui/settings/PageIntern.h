#pragma once

#include "ui/settings/SettingsPage.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QSlider;

namespace tallix {

class UpDown;

// "I&ntern": the tick period, how the online state is found, the automatic
// save, the set-up seconds and the hint windows.
class PageIntern : public SettingsPage
{
    Q_OBJECT
public:
    PageIntern(ChargeEngine& engine, SettingsState& state, QWidget* parent = nullptr);

    void load() override;
    void save() override;
    // Chooses a method without asking (the question's No puts 1 back).
    void setMethod(int method);
    // The hint box into the working flag of the hint page selected.
    void storeHintBox();

signals:
    void methodChosen(int method);

private:
    void showPeriod();

    QSlider* m_period = nullptr;
    QLabel* m_periodText = nullptr;
    QButtonGroup* m_method = nullptr;
    QCheckBox* m_autoSave = nullptr;
    QLineEdit* m_setUp = nullptr;
    UpDown* m_setUpArrows = nullptr;
    QComboBox* m_hintPage = nullptr;
    QCheckBox* m_hintShown = nullptr;
};

} // namespace tallix
