// Renders the program's windows to PNG files, so their look can be checked
// without a display:  QT_QPA_PLATFORM=offscreen render_windows <directory>

#include "common/Formatting.h"
#include "engine/Settings.h"
#include "storage/DataDirectory.h"
#include "ui/MessageBoxes.h"
#include "ui/TFAbout.h"
#include "ui/TFInfo.h"
#include "ui/TFSmallCost.h"
#include "ui/TFWait.h"
#include "ui/TMainForm.h"
#include "ui/editor/TFFeiertage.h"
#include "ui/editor/TFWeekend.h"
#include "ui/editor/TNewConnect.h"
#include "ui/settings/TFSettings.h"
#include "ui/showlog/TFShowLog.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QPainter>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTextStream>
#include <cstdio>

using namespace tallix;

namespace {

// Leaves the window hidden but alive, so a caller can switch to another page and save the same
// window again. The result tells whether the picture was written; the path goes to stdout on
// success and to stderr on failure.
bool save(QWidget& window, const QDir& dir, const QString& name)
{
    // Shown first so the windows lay out and paint as on screen.
    window.show();
    // Delivers the pending layout and paint events; without this the grab could catch a window
    // that is not yet laid out.
    QCoreApplication::processEvents();
    const QString path = dir.filePath(name + QStringLiteral(".png"));
    const bool ok = window.grab().save(path);
    QTextStream(ok ? stdout : stderr) << (ok ? "" : "cannot write ") << path << Qt::endl;
    window.hide();
    return ok;
}

// Six weeks of a household's log up to the day before `today`: three users,
// two providers and connections without a provider, one to three a day.
QByteArray sampleLog(qint64 today)
{
    const QString point = QStringLiteral(",");
    const char* users[] = {"Anna", "Bernd", "Carla"};
    const char* providers[] = {"Arcor", "T-Online", nullptr};
    QByteArray out;
    // A fixed seed gives the same log for the same day on every run, so pictures can be compared.
    // Each call of next() advances the one sequence, so adding or moving a call changes all values
    // drawn after it.
    unsigned seed = 20251214;
    const auto next = [&seed](unsigned range) {
        // Unsigned arithmetic wraps on overflow, which this generator relies on. The upper 16 bits
        // are used because the low bits of such a sequence repeat quickly; next(3) yields 0, 1 or
        // 2.
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % range;
    };
    // For today 46371 this covers days 46329 to 46370; today itself gets no section.
    for (qint64 day = today - 42; day < today; ++day) {
        out += '[' + QByteArray::number(day) + "]\r\n";
        const int count = 1 + int(next(3));
        for (int n = 0; n < count; ++n) {
            // Times are fractions of a day. The first connection starts between 07:12 and 08:11,
            // each further one 4 hours 48 minutes later plus its own 0 to 59 minutes. With
            // durations of 5 to 84 minutes, connections neither overlap nor run past midnight.
            const double start = double(day) + 0.3 + 0.2 * n + next(60) / 1440.0;
            const double duration = (5 + next(80)) / 1440.0;
            const char* provider = providers[next(3)];
            const QByteArray p = QByteArray::number(n);
            out += p + "_Event=Event_Offline\r\n";
            // A connection without a provider has no such key at all, rather than an empty one.
            if (provider)
                out += p + "_Verbindung=" + provider + "\r\n";
            out += p + "_User=" + users[next(3)] + "\r\n";
            out += p + "_Start=" + formatGeneral(start, point).toLatin1() + "\r\n";
            out += p + "_Duration=" + formatGeneral(duration, point).toLatin1() + "\r\n";
            // The duration is turned back into minutes and charged at 0.019 each: 60 minutes cost
            // 1.14.
            out += p + "_Cost=" + formatGeneral(duration * 1440 * 0.019, point).toLatin1() + "\r\n";
            out += p + "_Unit=Euro\r\n";
        }
        out += "\r\n";
    }
    return out;
}

} // namespace

namespace {
// Mid-morning of a weekday, so the sample shows a daytime rate.
class FixedClock : public Clock
{
public:
    // The fraction .45 is 10:48 in the morning. As the time stands still, it adds no difference
    // between two runs.
    double now() const override { return 46371.45; }
    qint64 elapsedMs() const override { return 0; }
    // Returns at once, so code that waits on this clock does not hold up the rendering.
    void wait(int) override {}
};
} // namespace

// Draws all windows in one run, most of them on one form and its engine, so settings changed for
// one picture still hold for later ones. Returns 2 for wrong usage, 1 if a directory or picture
// could not be written, and 0 otherwise.
int main(int argc, char** argv)
{
    // The pictures show the German program as its users see it: decimal
    // comma and German dates, whatever the machine they are drawn on.
    qputenv("LC_ALL", "de_DE.UTF-8");
    // The offscreen screen is 800 x 600 unless told otherwise; the settings
    // dialog would then be drawn with scroll bars, as on a small screen.
    QTemporaryFile screenConfig(QDir::tempPath() + QStringLiteral("/render-screen-XXXXXX.json"));
    // Has to happen before QApplication is constructed, because the platform plugin reads its
    // configuration then. Other platforms keep their real screen.
    if (qgetenv("QT_QPA_PLATFORM") == "offscreen" && screenConfig.open()) {
        screenConfig.write(R"({"screens": [{"name": "render", "x": 0, "y": 0, "width": 1920,
                                "height": 1080, "logicalDpi": 96, "logicalBaseDpi": 96,
                                "dpr": 1}]})");
        // The plugin opens the file by name while it is still open here, so the buffered text must
        // reach the disk first.
        screenConfig.flush();
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + screenConfig.fileName().toLocal8Bit());
    }
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    // Counted after QApplication has removed the options it knows itself, such as -platform, which
    // leaves the program name and the directory.
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: render_windows <output directory>\n");
        return 2;
    }
    QDir dir(args.at(1));
    // Creates the output directory itself along with missing parents; one that already exists
    // counts as success.
    if (!dir.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "cannot create %s\n", qPrintable(args.at(1)));
        return 1;
    }

    // Collected with &=, which does not short-circuit: after a failed picture the remaining ones
    // are still drawn, and the failure shows in the exit code.
    bool ok = true;
    for (int page : {0, 1}) {
        TFInfo info(page, {});
        ok &= save(info, dir, QStringLiteral("tfinfo_page%1").arg(page));
    }

    const QString version = QStringLiteral(TALLIX_VERSION);
    TFAbout about(version, TFAbout::mailLinkFor(TFAbout::makerEmail(), version),
                  TFAbout::webPage());
    ok &= save(about, dir, QStringLiteral("tfabout"));

    TFWait wait;
    wait.setStep(QStringLiteral("(Log-Tabelle wird geladen...)"));
    ok &= save(wait, dir, QStringLiteral("tfwait"));

    // The cost window during a connection, with sample counters.
    FixedClock clock;
    // Holds the sample configuration and logs and is deleted with its contents at the end. It is
    // declared before the form, so the form is destroyed first.
    QTemporaryDir data;
    EngineFiles files;
    files.dataDir = data.path();
    files.configFile = data.filePath(QStringLiteral("Tallix.ini"));
    files.defaultLogFile = data.filePath(QStringLiteral("Tallix.LOG"));
    files.backupFile = data.filePath(QStringLiteral("Tallix.BAK"));
    QFile ini(files.configFile);
    ini.open(QIODevice::WriteOnly);
    // Numbers are written with a decimal comma. Users count from zero, so ActualUser=1 is Bernd,
    // and the third user has an empty name. The costs given here are what the limits further down
    // are chosen against.
    ini.write("[General]\r\nAskUser=0\r\nActualUser=1\r\n[Intern]\r\nGetOnline=1\r\n"
              "[DFU]\r\nCheckDFUOnStart=0\r\n[Connect 0]\r\nName=Arcor\r\nHour 0=9\r\n"
              "HourCost 0=1,69\r\nHourCost 1=3,9\r\n"
              "[User 0]\r\nName=Anna\r\nActualCost=4,37\r\nActualTime=0,2\r\nAllCost=31,9\r\n"
              "AllTime=1,7\r\n[User 1]\r\nName=Bernd\r\nActualCost=1,21\r\nActualTime=0,05\r\n"
              "AllCost=12,03\r\nAllTime=0,61\r\n[User 2]\r\nName=\r\n"
              "[Last Connection]\r\nLastStart=46371,4\r\nLastCost=0,74\r\nLastDuration=0,013\r\n");
    // Closing writes out the buffered text before the form is given the path.
    ini.close();
    // Nothing may wait for a person here: say what would have been asked.
    MessageBoxes::setAnswerer([](const MessageBox& box) {
        // The title goes to stderr, so a message that comes up unexpectedly can be noticed in the
        // run's output.
        std::fprintf(stderr, "message: %s\n", qPrintable(box.title));
        return box.buttons == MessageButtons::YesNo ? MessageAnswer::No : MessageAnswer::Ok;
    });
    files.helpFile = helpFilePath(QCoreApplication::applicationDirPath());
    // Drawn as on a desktop with a notification area.
    TMainForm::setTrayAvailability([] { return true; });
    TMainForm form(clock, nullptr, files);
    form.start();
    form.engine().UpdateStatus(QStringLiteral("Online"));
    form.engine().UpdateLabels();
    // Comes after the labels have their final texts, so the size fits what the picture shows.
    form.adjustSize();
    ok &= save(form, dir, QStringLiteral("tmainform"));

    // The tray icon's menu as it pops up (popup() fills in the users' names),
    // with the active user's submenu open beside its item.
    {
        QMenu* menu = form.trayMenu();
        // Unlike exec(), popup() returns at once, so the menu can be grabbed while it is open.
        menu->popup(QPoint(0, 0));
        QCoreApplication::processEvents();
        QAction* users = nullptr;
        for (QAction* action : menu->actions()) {
            if (action->objectName() == QLatin1String("PActiveSelect"))
                users = action;
        }
        // Stays null if the item or its submenu is not found, which is then reported below as a
        // picture that could not be written.
        QImage picture;
        if (users && users->menu()) {
            menu->setActiveAction(users);
            const QRect item = menu->actionGeometry(users);
            // The menu was opened at the screen's origin, so the item's position within the menu
            // can be used as a screen position.
            users->menu()->popup(QPoint(menu->width(), item.top()));
            QCoreApplication::processEvents();
            const QImage main = menu->grab().toImage();
            const QImage sub = users->menu()->grab().toImage();
            // Wide enough for both menus side by side, and high enough for a submenu reaching
            // below the main one: with a main menu 300 high and a submenu of 80 starting at 250,
            // the picture is 330 high.
            picture =
                QImage(main.width() + sub.width(), qMax(main.height(), item.top() + sub.height()),
                       QImage::Format_ARGB32_Premultiplied);
            picture.fill(Qt::transparent);
            QPainter painter(&picture);
            painter.drawImage(0, 0, main);
            painter.drawImage(main.width(), item.top(), sub);
            users->menu()->hide();
        }
        const QString path = dir.filePath(QStringLiteral("iconpop.png"));
        const bool saved = !picture.isNull() && picture.save(path);
        QTextStream(saved ? stdout : stderr) << (saved ? "" : "cannot write ") << path << Qt::endl;
        ok &= saved;
        menu->hide();
    }

    // The overview window: as it comes, with everything during a connection
    // and with its limits crossed, and two groups without the close button.
    {
        // A reference to the engine's live settings, not a copy: the switches set below remain in
        // force for the settings dialog drawn later.
        Settings& s = form.engine().settings;
        // Opens and closes the window for each picture, so a changed set of switches is shown by a
        // new window. Without a window it reports the name and returns false, which ends up in the
        // exit code.
        const auto overview = [&](const QString& name) {
            form.ShowSmallWindow();
            if (!form.overview()) {
                std::fprintf(stderr, "no overview window for %s\n", qPrintable(name));
                return false;
            }
            const bool saved = save(*form.overview(), dir, name);
            form.closeOverview();
            return saved;
        };
        ok &= overview(QStringLiteral("tfsmallcost_default"));

        // Goes through pointers so that the loop writes to the settings themselves.
        for (bool* on : {&s.OvActualAllCost, &s.OvActualAllDuration, &s.OvAllCost, &s.OvAllDuration,
                         &s.OvLastCost, &s.OvLastDuration, &s.OvConnect})
            *on = true;
        form.engine().st.WasOnline = true;
        form.engine().settings.LimitMessage = false;
        form.engine().settings.LimitShowCost = false;
        // Both limits lie below the sample costs: Bernd has 1,21 against 1.0, and the two users'
        // actual costs add up to 4,37 + 1,21 = 5,58 against 5.0.
        form.engine().users[1].Limit = 1.0;
        form.engine().settings.AllUserLimit = 5.0;
        // Does not use the helper above, which saves right after opening: here the limits have to
        // be checked between opening the window and taking its picture.
        form.ShowSmallWindow();
        form.engine().CheckLimits();
        if (form.overview())
            ok &= save(*form.overview(), dir, QStringLiteral("tfsmallcost_all_online_limits"));
        else
            ok = false;
        form.closeOverview();
        form.engine().st.WasOnline = false;

        // OvAllCost, OvAllDuration, OvLastCost and OvConnect stay on from the picture before.
        s.OvActualCost = s.OvActualDuration = s.OvActualAllCost = s.OvActualAllDuration = false;
        s.OvLastDuration = false;
        s.ShowCloseButton = false;
        ok &= overview(QStringLiteral("tfsmallcost_two_groups_offline"));
    }

    // The settings dialog on each of its pages, with the same sample data.
    {
        // The autostart entry points into the temporary directory, so the dialog does not work on
        // the desktop's real one.
        AutostartTarget autostart{data.filePath(QStringLiteral("autostart/tallix.desktop")),
                                  QCoreApplication::applicationFilePath(), QString()};
        TFSettings settings(form.engine(), autostart);
        for (int page = 0; page < 9; ++page) {
            settings.setCurrentPage(page);
            ok &= save(settings, dir, QStringLiteral("tfsettings_page%1").arg(page));
        }
    }

    // The log evaluation on its table and on the old layout, over a small
    // log of the days before the sample's today (46371).
    {
        const QString logPath = data.filePath(QStringLiteral("Sample.LOG"));
        QByteArray log;
        const char* users[] = {"Anna", "Bernd", "Anna"};
        const char* entries[] = {"Arcor", "Arcor", "Unbekannt"};
        // Every second day from 46360 to 46370, which makes six sections of three connections
        // each.
        for (int day = 46360; day <= 46370; day += 2) {
            log += "[" + QByteArray::number(day) + "]\r\n";
            for (int n = 0; n < 3; ++n) {
                const QByteArray p = QByteArray::number(n);
                // The digits are joined as text: n = 0, 1, 2 gives starts of ,3 ,6 and ,9 of the
                // day, durations of 0,02 to 0,04 and costs of 1,23 to 3,23. A fourth connection
                // would give ,12 and so start before the others.
                log += p + "_Event=Event_Offline\r\n" + p + "_Verbindung=" + entries[n] + "\r\n" +
                       p + "_User=" + users[n] + "\r\n" + p + "_Start=" + QByteArray::number(day) +
                       "," + QByteArray::number(3 + 3 * n) + "\r\n" + p + "_Duration=0,0" +
                       QByteArray::number(2 + n) + "\r\n" + p +
                       "_Cost=" + QByteArray::number(1 + n) + ",23\r\n" + p + "_Unit=Euro\r\n";
            }
            log += "\r\n";
        }
        QFile file(logPath);
        file.open(QIODevice::WriteOnly);
        file.write(log);
        file.close();
        // Both start values lie no later than the first logged day, 46360, so the whole sample
        // falls after them.
        form.engine().settings.StartTable = 46350.5;
        form.engine().settings.StartOld = 46360;
        // Every column at its standard width.
        form.engine().settings.Width.fill(81);
        TFShowLog showLog(form.engine().settings, logPath, clock.now());
        showLog.show();
        showLog.FormShow();
        ok &= save(showLog, dir, QStringLiteral("tfshowlog_table"));
        showLog.findChild<QTabWidget*>(QStringLiteral("PCLog"))->setCurrentIndex(TFShowLog::OldTab);
        ok &= save(showLog, dir, QStringLiteral("tfshowlog_old"));
        showLog.findChild<QTabWidget*>(QStringLiteral("PCLog"))
            ->setCurrentIndex(TFShowLog::UserTab);
        ok &= save(showLog, dir, QStringLiteral("tfshowlog_users"));
    }

    // The connection editor and its dialogs on the first working entry, with
    // a weekend table of its own.
    {
        ChargeEngine& engine = form.engine();
        // The editor is given a filled working copy, and the changes below are made to that copy,
        // so engine.connections keeps its values. The copy has to come before the reference to its
        // entry is taken.
        engine.tempConnections = engine.connections;
        engine.st.EditConnect = 0;
        ConnectEntry& entry = engine.tempConnections.entries[0];
        entry.Number = QStringLiteral("0191011");
        entry.SpecialforWeekend = true;
        entry.Feiertage = true;
        // Three hours are used, each with the cost at the same index; -1 fills the two remaining
        // places in both lists.
        entry.weekend.Hour = {8, 18, 24, -1, -1};
        entry.weekend.HourCost = {1.2, 2.5, 0.9, -1, -1};
        entry.volume.VolumeCost = 0.9;
        entry.volume.VolumeBlock = 100;
        entry.volume.ConnectFee = 6;
        entry.volume.DayPass = 99;
        entry.volume.DayPassVolume = 500000;
        EditorRequest request;
        // Stands in for the country choice that the dialogs share. Both callbacks hold it by
        // reference, so it must outlive every dialog built from this request.
        int country = 0;
        request.country = [&country] { return country; };
        request.chooseCountry = [&country](int chosen) { country = chosen; };
        TNewConnect editor(engine, request);
        auto* pages = editor.findChild<QTabWidget*>(QStringLiteral("PageControl"));
        // Takes the number of pages from the widget, so a page added to the editor is drawn
        // without a change here.
        for (int page = 0; page < pages->count(); ++page) {
            pages->setCurrentIndex(page);
            ok &= save(editor, dir, QStringLiteral("tnewconnect_page%1").arg(page));
        }
        TFWeekend weekend(engine, request);
        ok &= save(weekend, dir, QStringLiteral("tfweekend"));
        for (int chosen : {0, 1}) {
            // Set before the dialog is built, so that the request already returns this country
            // when the dialog asks.
            country = chosen;
            TFFeiertage holidays(engine, request);
            ok &= save(holidays, dir, QStringLiteral("tffeiertage_country%1").arg(chosen));
        }
    }
    // Comes after the last picture that uses the form's engine; what follows works with its own
    // settings and log.
    form.shutdown();

    // The log evaluation's charts and statistics over a sample log.
    {
        const double now = clock.now();
        const QString logPath = data.filePath(QStringLiteral("Sample.LOG"));
        QFile log(logPath);
        // Uses the same path as the small log above; opening for writing empties the file, so none
        // of the old entries remain.
        log.open(QIODevice::WriteOnly);
        log.write(sampleLog(qint64(now)));
        log.close();
        Settings settings;
        // Starts 28 days back, at 46343.45, which is inside the 42 days that the log covers.
        settings.StartTable = settings.StartUser = settings.StartProvider =
            settings.StartStatistic = settings.StartOld = now - 28;
        TFShowLog showLog(settings, logPath, now);
        showLog.show();
        showLog.FormShow();
        auto* tabs = showLog.findChild<QTabWidget*>(QStringLiteral("PCLog"));
        // Indexed by the tab's value, so the order must match the tab constants. The first place
        // is a filler, as the loop begins at UserTab.
        const char* names[] = {"", "users", "providers", "days", "statistics"};
        for (int tab = TFShowLog::UserTab; tab <= TFShowLog::StatisticTab; ++tab) {
            tabs->setCurrentIndex(tab);
            ok &= save(showLog, dir, QStringLiteral("tfshowlog_%1").arg(QLatin1String(names[tab])));
        }
    }

    return ok ? 0 : 1;
}
