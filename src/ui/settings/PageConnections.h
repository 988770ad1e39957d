#pragma once

#include "ui/settings/SettingsPage.h"

class QAction;
class QCheckBox;
class QGroupBox;
class QListWidget;
class QListWidgetItem;
class QMenu;
class QPushButton;

namespace tallix {

// "&DFÜ / Abrechnung": the working copy of the connection list.
class PageConnections : public SettingsPage
{
    Q_OBJECT
public:
    PageConnections(ChargeEngine& engine, SettingsState& state, QWidget* parent = nullptr);

    // Without an editor a new entry is taken over as made, and editing does
    // nothing.
    void setEditor(ConnectionEditor editor) { m_editor = std::move(editor); }

    void load() override; // CheckDFUOnStart and the lines
    void save() override; // CheckDFUOnStart
    void methodChanged() override;

    void fillList(); // one line per working entry, the first selected
    void selectLine(int row);
    void BAddClick();
    void BEditClick();
    void BDeleteClick();
    void BCheckClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void followSelection();
    void itemTicked(QListWidgetItem* item);
    EditorResult runEditor(int index, int failureCode);

    ConnectionEditor m_editor;
    bool m_filling = false;
    QListWidget* m_list = nullptr;
    QPushButton* m_add = nullptr;
    QPushButton* m_edit = nullptr;
    QPushButton* m_delete = nullptr;
    QPushButton* m_check = nullptr;
    QAction* m_addItem = nullptr;
    QAction* m_editItem = nullptr;
    QAction* m_deleteItem = nullptr;
    QAction* m_checkItem = nullptr;
    QMenu* m_menu = nullptr;
    QGroupBox* m_startBox = nullptr;
    QCheckBox* m_checkOnStart = nullptr;
};

} // namespace tallix
