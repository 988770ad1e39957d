/*
 * Shows the connections of the engine's working copy, tempConnections, as a checkable list and
 * lets the user add, edit, delete and read them in. A list row is used as the index of its entry,
 * so handlers that change one side change the other as well. Buttons and menu items share their
 * handlers, and followSelection() enables them according to the selection and to m_state.method,
 * where 1 stands for the dial-up network. Editing goes through runEditor(), which names the entry
 * in st.EditConnect and calls the installed editor. While the code itself changes list items,
 * m_filling keeps itemTicked() from treating that as user input.
 */
#include "ui/settings/PageConnections.h"

#include "common/Messages.h"
#include "engine/ChargeEngine.h"
#include "engine/Holidays.h"

#include <QCheckBox>
#include <QContextMenuEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

namespace tallix {

namespace {
// Must agree with the number written out in the message of BAddClick().
constexpr int kMostEntries = 29;
}

PageConnections::PageConnections(ChargeEngine& engine, SettingsState& state, QWidget* parent)
    : SettingsPage(engine, state, parent)
{
    setObjectName(QStringLiteral("TSConnections"));
    auto* layout = new QVBoxLayout(this);
    auto* listBox = new QGroupBox(QStringLiteral("Verbindungen: "), this);
    listBox->setObjectName(QStringLiteral("GConnections"));
    auto* grid = new QGridLayout(listBox);
    m_list = new QListWidget(listBox);
    m_list->setObjectName(QStringLiteral("LDFU"));
    m_list->setAccessibleName(QStringLiteral("Verbindungen"));
    // Key presses arrive at the list itself, but mouse events, and the context menu requests that
    // come from them, at its viewport. eventFilter() therefore watches both.
    m_list->installEventFilter(this);
    m_list->setContextMenuPolicy(Qt::DefaultContextMenu);
    m_list->viewport()->installEventFilter(this);
    // The list spans five rows: the four buttons take rows 0 to 3, and the stretching row 4 keeps
    // them together at the top.
    grid->addWidget(m_list, 0, 0, 5, 1);
    const auto button = [&](const char* name, const QString& caption, int row) {
        auto* b = new QPushButton(caption, listBox);
        b->setObjectName(QLatin1String(name));
        grid->addWidget(b, row, 1);
        return b;
    };
    m_add = button("BAdd", QStringLiteral("&Neue Verbindung..."), 0);
    m_edit = button("BEdit", QStringLiteral("Verbindung b&earbeiten..."), 1);
    m_delete = button("BDelete", QStringLiteral("Verbindung l&öschen"), 2);
    m_check = button("BCheck", QStringLiteral("DFÜ-Netzwerk au&slesen"), 3);
    grid->setRowStretch(4, 1);
    layout->addWidget(listBox, 1);

    m_menu = new QMenu(this);
    m_menu->setObjectName(QStringLiteral("PListMenu"));
    const auto item = [this](const char* name, const QString& caption) {
        QAction* action = m_menu->addAction(caption);
        action->setObjectName(QLatin1String(name));
        return action;
    };
    m_addItem = item("PAdd", QStringLiteral("Neue Verbindung..."));
    m_editItem = item("PEdit", QStringLiteral("Verbindung bearbeiten..."));
    m_deleteItem = item("PDelete", QStringLiteral("Verbindung löschen"));
    m_checkItem = item("PCheck", QStringLiteral("DFÜ-Netzwerk auslesen"));

    m_startBox = new QGroupBox(QStringLiteral("Programmstart: "), this);
    m_startBox->setObjectName(QStringLiteral("GCheckDFUOnStart"));
    auto* startLayout = new QVBoxLayout(m_startBox);
    m_checkOnStart = new QCheckBox(
        QStringLiteral("Neue DFÜ-&Verbindungen bei Programmstart auslesen."), m_startBox);
    m_checkOnStart->setObjectName(QStringLiteral("CCheckDFUOnStart"));
    startLayout->addWidget(m_checkOnStart);
    layout->addWidget(m_startBox);
    auto* note = new QLabel(QStringLiteral("Diese Funktionen werden nur aktiviert, wenn der "
                                           "Online-Status (siehe \"Intern-Einstellungen\") über "
                                           "das DFÜ-Netzwerk ermittelt wird."),
                            this);
    note->setObjectName(QStringLiteral("LNote"));
    note->setWordWrap(true);
    layout->addWidget(note);

    // Each button and its menu item run the same slot, so the checks for method and selection
    // belong in the slots and hold for both ways in.
    for (auto [b, a, slot] : {std::tuple{m_add, m_addItem, &PageConnections::BAddClick},
                              std::tuple{m_edit, m_editItem, &PageConnections::BEditClick},
                              std::tuple{m_delete, m_deleteItem, &PageConnections::BDeleteClick},
                              std::tuple{m_check, m_checkItem, &PageConnections::BCheckClick}}) {
        connect(b, &QPushButton::clicked, this, slot);
        connect(a, &QAction::triggered, this, slot);
    }
    connect(m_list, &QListWidget::itemChanged, this, &PageConnections::itemTicked);
    connect(m_list, &QListWidget::currentRowChanged, this, &PageConnections::followSelection);
    // The slot ignores the item passed along and uses the current row, which the click has already
    // set.
    connect(m_list, &QListWidget::itemDoubleClicked, this, &PageConnections::BEditClick);
}

void PageConnections::load()
{
    m_checkOnStart->setChecked(m_engine.settings.CheckDFUOnStart);
    if (m_state.method == 1)
        fillList();
    // Needed even when no list was filled, so that the buttons match the current method.
    followSelection();
}

void PageConnections::save()
{
    // With another method the option is stored as off, whatever the check box shows.
    m_engine.settings.CheckDFUOnStart = m_state.method == 1 && m_checkOnStart->isChecked();
}

void PageConnections::fillList()
{
    // Creating the lines below emits itemChanged() for flags and check state. Without this guard
    // itemTicked() would write half-built lines back into the entries.
    m_filling = true;
    m_list->clear();
    const ConnectionList& work = m_engine.tempConnections;
    for (int i = 0; i < work.count; ++i) {
        const ConnectEntry& entry = work.entries[static_cast<std::size_t>(i)];
        auto* line = new QListWidgetItem(entry.Name, m_list);
        line->setFlags(line->flags() | Qt::ItemIsUserCheckable);
        line->setCheckState(entry.Detect ? Qt::Checked : Qt::Unchecked);
    }
    m_filling = false;
    selectLine(0);
}

void PageConnections::selectLine(int row)
{
    if (row >= 0 && row < m_list->count())
        m_list->setCurrentRow(row);
    // Called explicitly because setCurrentRow() emits nothing when the row is already current, and
    // an empty list or a row out of range skips it altogether. The buttons would otherwise keep an
    // old state.
    followSelection();
}

// Reads the method from the shared state, so the state has to be updated before this is called.
void PageConnections::methodChanged()
{
    const bool dialUp = m_state.method == 1;
    m_startBox->setEnabled(dialUp);
    m_checkOnStart->setEnabled(dialUp);
    if (!dialUp)
        fillList();
    followSelection();
}

void PageConnections::followSelection()
{
    // Adding, deleting and reading in need the dial-up method. Editing needs only a selected line,
    // because BEditClick() also handles the other methods.
    const bool dialUp = m_state.method == 1;
    const bool selected = m_list->currentRow() >= 0;
    m_add->setEnabled(dialUp);
    m_addItem->setEnabled(dialUp);
    m_edit->setEnabled(selected);
    m_editItem->setEnabled(selected);
    m_delete->setEnabled(dialUp && selected);
    m_deleteItem->setEnabled(dialUp && selected);
    m_check->setEnabled(dialUp);
    m_checkItem->setEnabled(dialUp);
}

void PageConnections::itemTicked(QListWidgetItem* line)
{
    // itemChanged() does not tell a click from a change made by code, so both flags are checked
    // before an entry is touched.
    if (m_filling || m_state.settingUp)
        return;
    const int row = m_list->row(line);
    ConnectEntry& entry = m_engine.tempConnections.entries.at(static_cast<std::size_t>(row));
    const bool ticked = line->checkState() == Qt::Checked;
    if (m_state.method == 1) {
        entry.Detect = ticked;
        return;
    }
    // The tick is put back because it cannot be changed with this method. Setting it emits
    // itemChanged() again; without the guard that nested call would flip the tick once more, and
    // so on without end.
    m_filling = true;
    line->setCheckState(ticked ? Qt::Unchecked : Qt::Checked);
    m_filling = false;
    tell(QStringLiteral("Tallix - Information"),
         QStringLiteral("Sie können die Überwachung einzelner Einträge nicht abschalten, solange "
                        "der Online-Status nicht über das DFÜ-Netzwerk bestimmt wird (siehe "
                        "interne Einstellungen)."));
}

EditorResult PageConnections::runEditor(int index, int failureCode)
{
    // Set before the editor starts, as the connection editor finds its entry in the working copy
    // through this index.
    m_engine.st.EditConnect = index;
    EditorRequest request;
    request.index = index;
    request.numberAndDetectDisabled = m_state.method == 0;
    request.dialerCheckDisabled = m_state.noDialer;
    request.parent = window();
    request.showTariffPage = m_state.showTariffPage;
    // A function instead of a value, so that the editor gets the country as it is when it asks,
    // even if it was changed while the editor is open.
    request.country = [this] { return m_state.country; };
    request.chooseCountry = m_state.chooseCountry;
    // Without an installed editor the call counts as confirmed, so BAddClick() then keeps the new
    // entry with its defaults. `failureCode` matters only for the title of the message shown when
    // the editor could not be created.
    const EditorResult result = m_editor ? m_editor(request) : EditorResult::Confirmed;
    if (result == EditorResult::NotCreated)
        tell(messages::codeTitle(failureCode), messages::kNoMemoryForFunction, MessageIcon::Error,
             MessageButtons::Ok, true);
    return result;
}

void PageConnections::BAddClick()
{
    // Lives until the handler returns, so it also spans the message boxes, the editor and the
    // early returns.
    BusyScope busy(m_state);
    if (m_state.method != 1)
        return;
    ConnectionList& work = m_engine.tempConnections;
    if (work.count >= kMostEntries) {
        tell(QStringLiteral("Tallix - Information"),
             QStringLiteral("Tallix kann nicht mehr als 29 Verbindungen verwalten."));
        return;
    }
    ConnectEntry entry;
    entry.Name = m_engine.GetFreeEntryTempName();
    // The defaults follow the country held in the dialog's shared state.
    for (int k = 0; k < kHolidayFlags; ++k)
        entry.Feiertag[static_cast<std::size_t>(k)] = m_engine.IsDefaultHoliday(k, m_state.country);
    entry.weekday.Hour[0] = entry.weekend.Hour[0] = 24;
    entry.weekday.HourCost[0] = entry.weekend.HourCost[0] = 0;
    // The entry is appended before the editor opens, since the editor works on an entry of the
    // working copy. With 3 entries the new one gets index 3 and the count becomes 4; any result
    // but Confirmed removes it again and no line is added.
    const int index = work.count;
    work.entries[static_cast<std::size_t>(index)] = entry;
    ++work.count;
    const EditorResult result = runEditor(index, 7481);
    if (result != EditorResult::Confirmed) {
        m_engine.RemoveConnectEntry(index, work);
        return;
    }
    const ConnectEntry& made = work.entries[static_cast<std::size_t>(index)];
    // Guards more than a needless call: setFlags() emits itemChanged() while the line has no tick
    // yet, and itemTicked() would set Detect to false before the next statement reads it.
    m_filling = true;
    auto* line = new QListWidgetItem(made.Name, m_list);
    line->setFlags(line->flags() | Qt::ItemIsUserCheckable);
    line->setCheckState(made.Detect ? Qt::Checked : Qt::Unchecked);
    m_filling = false;
    // The line was appended like the entry, so the entry's index is also its row.
    selectLine(index);
}

void PageConnections::BEditClick()
{
    BusyScope busy(m_state);
    const int row = m_list->currentRow();
    if (row < 0)
        return;
    // Outside the dial-up method entry 0 is the one edited, whichever line is selected.
    const int index = m_state.method == 1 ? row : 0;
    if (!m_editor)
        return;
    if (runEditor(index, 7382) != EditorResult::Confirmed)
        return;
    const ConnectEntry& made = m_engine.tempConnections.entries.at(static_cast<std::size_t>(index));
    // setText() emits itemChanged() while the line still shows the old tick. If the editor had
    // just switched Detect off, itemTicked() would turn it on again from that tick before the
    // check state is updated.
    m_filling = true;
    m_list->item(row)->setText(made.Name);
    m_list->item(row)->setCheckState(made.Detect ? Qt::Checked : Qt::Unchecked);
    m_filling = false;
}

void PageConnections::BDeleteClick()
{
    BusyScope busy(m_state);
    const int row = m_list->currentRow();
    if (row < 0 || m_state.method != 1)
        return;
    // At least one connection has to remain, so the last line is refused before any question is
    // asked.
    if (m_list->count() == 1) {
        tell(QStringLiteral("Tallix - Information"),
             QStringLiteral("Die Liste muss mindestens eine Verbindung enthalten, damit der "
                            "Tallix arbeiten kann. Deshalb ist es nicht möglich, die Liste "
                            "vollständig zu löschen."));
        return;
    }
    // Tells the user and returns true if the entry is being charged right now. It is a lambda
    // because the same check runs before and after the question.
    const auto charged = [this, row] {
        if (!m_engine.IsChargedWorkingEntry(row))
            return false;
        tell(QStringLiteral("Tallix - Information"),
             QStringLiteral("Über diesen Eintrag besteht gerade eine Internet-Verbindung, die "
                            "mit seinen Tarifen abgerechnet wird. Deshalb ist es nicht möglich, "
                            "ihn zu löschen, solange die Verbindung besteht."));
        return true;
    };
    if (charged())
        return;
    if (tell(QStringLiteral("Tallix - Verbindung löschen?"),
             QStringLiteral("Sind Sie sicher, dass Sie diesen Eintrag aus der Liste der "
                            "Verbindungen löschen wollen?"),
             MessageIcon::Question, MessageButtons::YesNo) != MessageAnswer::Yes)
        return;
    // The connection may have begun while the question was open.
    if (charged())
        return;
    // Entry and line go together, so that the rows behind them keep matching their entries.
    // takeItem() only detaches the line; the caller then owns it and has to delete it.
    m_engine.RemoveConnectEntry(row, m_engine.tempConnections);
    delete m_list->takeItem(row);
    // The count is already reduced here. Deleting row 2 of 3 lines leaves 2, so row 1 is selected;
    // deleting row 0 selects the line that moved up to row 0.
    selectLine(row < m_list->count() ? row : row - 1);
}

void PageConnections::BCheckClick()
{
    BusyScope busy(m_state);
    if (m_state.method != 1)
        return;
    m_engine.GetTempDFUConnect();
    // Rebuilds all lines from the working copy, which also moves the selection to the first one.
    fillList();
}

bool PageConnections::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_list && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        // The key follows the button's state, so it works only where the button does. It is
        // consumed in either case and does not reach the list.
        if (m_delete->isEnabled())
            BDeleteClick();
        return true;
    }
    if (watched == m_list->viewport() && event->type() == QEvent::ContextMenu) {
        const auto* menuEvent = static_cast<QContextMenuEvent*>(event);
        // The line under the pointer is selected first, so that the menu acts on it and its items
        // are enabled to match. Over empty space the selection stays as it was.
        if (QListWidgetItem* line = m_list->itemAt(menuEvent->pos()))
            m_list->setCurrentItem(line);
        m_menu->popup(menuEvent->globalPos());
        return true;
    }
    return SettingsPage::eventFilter(watched, event);
}

} // namespace tallix
