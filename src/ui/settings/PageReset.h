#pragma once

#include "ui/settings/SettingsPage.h"

class QButtonGroup;
class QComboBox;
class QLabel;

namespace tallix {

// "&Zähler löschen": when the adjustable counters are cleared by themselves.
class PageReset : public SettingsPage
{
    Q_OBJECT
public:
    PageReset(ChargeEngine& engine, SettingsState& state, QWidget* parent = nullptr);

    void load() override;
    void save() override;

private:
    void explain();

    QButtonGroup* m_choice = nullptr;
    QComboBox* m_day = nullptr;
    QLabel* m_explanation = nullptr;
};

} // namespace tallix
