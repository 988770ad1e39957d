#pragma once

#include "ui/settings/SettingsPage.h"

#include <array>

class QCheckBox;

namespace tallix {

// "&Übersichts-Fenster": what the overview window shows and how.
class PageOverview : public SettingsPage
{
    Q_OBJECT
public:
    PageOverview(ChargeEngine& engine, SettingsState& state, QWidget* parent = nullptr);

    void load() override;
    void save() override;

private:
    std::array<QCheckBox*, 12> m_boxes{};
};

} // namespace tallix
