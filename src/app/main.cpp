/*
 * Runs the program from the command line to the exit status. Help, usage errors and subcommands
 * are answered first and return before any QApplication exists. The normal start then checks the
 * simulation file, prepares the data directory, takes the instance lock, chooses the dial-up
 * backend and hands everything to the form and its engine. Each step relies on the ones before it,
 * and a failed one ends the start with status 1.
 */
#include "app/CommandLine.h"
#include "app/DialUpChoice.h"
#include "app/Report.h"
#include "app/SimulationCheck.h"
#include "common/DayNumber.h"
#include "common/Messages.h"
#include "dialup/NetworkManagerDialUp.h"
#include "dialup/PppdDialUp.h"
#include "dialup/SimulatedNetwork.h"
#include "engine/Clock.h"
#include "platform/DesktopNotifier.h"
#include "platform/NetworkOnlineProbe.h"
#include "platform/SingleInstance.h"
#include "platform/TerminationSignals.h"
#include "storage/DataDirectory.h"
#include "ui/MessageBoxes.h"
#include "ui/QtTranslations.h"
#include "ui/TMainForm.h"

#include <QApplication>
#include <QDateTime>
#include <QStandardPaths>
#include <cstdio>
#include <memory>

using namespace tallix;

int main(int argc, char* argv[])
{
    // The command line is read before QApplication, which needs a display:
    // the help and a mistyped option are answered without one.
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const CommandLine options = parseCommandLine(arguments);
    // Tested before the error, so help wins when both are set: the text goes to standard output
    // and the status is 0.
    if (options.help) {
        std::fputs(commandLineHelp().toLocal8Bit().constData(), stdout);
        return 0;
    }
    // A wrong subcommand call gets one line on standard error, so a script's error output stays
    // short; a wrong normal start gets the whole help below.
    if (!options.error.isEmpty() && options.subcommand != Subcommand::None) {
        std::fprintf(stderr, "%s (Aufrufe: tallix --help)\n",
                     options.error.toLocal8Bit().constData());
        return 2;
    }
    if (!options.error.isEmpty()) {
        std::fputs(
            (options.error + QLatin1Char('\n') + commandLineHelp()).toLocal8Bit().constData(),
            stderr);
        return 2;
    }
    // The subcommands read the log and leave: no display, no instance lock,
    // only the log's shared lock while it is read, and the configuration is
    // only read.
    if (options.subcommand != Subcommand::None) {
        const SubcommandResult result =
            runSubcommand(options, dayNumberFrom(QDateTime::currentDateTime()));
        // Written by length and without conversion, so the bytes arrive exactly as the subcommand
        // built them, even with a zero byte among them.
        std::fwrite(result.out.constData(), 1, size_t(result.out.size()), stdout);
        for (const QString& line : result.errors)
            std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
        return result.exitCode;
    }

    QApplication app(argc, argv);
    // No display name: the window system would append it to every title.
    QApplication::setApplicationName(QStringLiteral("Tallix"));
    // Closing or hiding the last window must not end the program, which goes on in the tray.
    QApplication::setQuitOnLastWindowClosed(false);
    installGermanQtTranslations(app);

    if (!options.simulate.isEmpty() && !checkSimulationFile(options.simulate, stderr))
        return 1;

    const DataDirectory data(options.home);
    if (!data.ensureExists()) {
        std::fprintf(stderr, "Das Datenverzeichnis %s kann nicht angelegt werden.\n",
                     qPrintable(data.path()));
        return 1;
    }

    if (const QString unsafe = data.unsafeReason(); !unsafe.isEmpty()) {
        reportStartFailure(unsafe, stderr);
        return 1;
    }

    SingleInstance instance(data.lockFile(), data.path());
    // A failed lock has two meanings. With a problem text the lock itself could not be handled,
    // which is status 1. Without one another copy is running: it is asked to show itself and this
    // start ends with 0, even if that copy could not be reached.
    if (!instance.tryLock()) {
        if (!instance.problem().isEmpty()) {
            reportStartFailure(instance.problem(), stderr);
            return 1;
        }
        if (!instance.askRunningCopyToComeForward()) {
            MessageBox box;
            box.title = messages::codeTitle(20);
            box.text = messages::kInstanceNotReachable;
            box.icon = MessageIcon::Error;
            MessageBoxes::show(nullptr, box);
        }
        return 0;
    }

    // The simulation stands in for both the online state and the dial-up
    // networking; otherwise the system answers each.
    std::unique_ptr<OnlineProbe> probe;
    // These own the backends; dialUp and onlineProbe only borrow from them. They are declared
    // before the form so that they are destroyed after it.
    std::unique_ptr<DialUpApi> system;
    std::unique_ptr<SimulatedNetwork> simulation;
    DialUpApi* dialUp = nullptr;
    if (options.simulate.isEmpty()) {
        // With "pppd" requested, the && stops early and the system bus is not asked at all.
        const bool networkManager = options.dialup != QLatin1String("pppd") &&
                                    NetworkManagerDialUp::answers(QDBusConnection::systemBus());
        const DialUpChoice choice = chooseDialUp(options.dialup, networkManager, pppdInstalled());
        if (!choice.kind) {
            reportStartFailure(choice.error, stderr);
            return 1;
        }
        if (*choice.kind == DialUpKind::NetworkManager)
            system = std::make_unique<NetworkManagerDialUp>();
        else
            system = std::make_unique<PppdDialUp>();
        dialUp = system.get();
        probe = makeSystemOnlineProbe();
    } else {
        simulation = std::make_unique<SimulatedNetwork>(options.simulate);
        dialUp = simulation.get();
    }
    // In a simulation one object serves as both probe and dial-up, so the two cannot contradict
    // each other.
    OnlineProbe* onlineProbe = simulation ? simulation.get() : probe.get();

    SystemClock clock;
    EngineFiles files;
    files.helpFile = helpFilePath(QApplication::applicationDirPath());
    files.dataDir = data.path();
    files.configFile = data.configFile();
    files.backupFile = data.backupFile();
    files.updateFile = data.updateFile();
    files.defaultLogFile = data.defaultLogFile();
    files.programDir = QApplication::applicationDirPath();
    files.installationRecord =
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
        QStringLiteral("/Tallix/Installation");
    TMainForm form(clock, onlineProbe, files);
    // The engine gets its dial-up and notifier before start(), so both are in place when it begins
    // to work.
    form.engine().setDialUpApi(dialUp);
    // Warnings go to the desktop's notification service, else to the tray.
    DesktopNotifier notices(QDBusConnection::sessionBus(), &form);
    form.engine().setNotifier(&notices);
    TerminationSignals termination;
    QObject::connect(&termination, &TerminationSignals::terminationRequested, &form,
                     &TMainForm::requestTermination);
    // Connected before listen(), so a request from a second start finds its receiver.
    QObject::connect(&instance, &SingleInstance::comeForwardRequested, &form,
                     &TMainForm::comeForward);

    form.start();
    instance.listen();
    form.runMainLoop();
    // Runs after the main loop has returned, while the backends, the clock and the notifier still
    // exist.
    form.shutdown();
    return 0;
}
