/*
 * Checks parseCommandLine and commandLineHelp by calling them directly, without starting the
 * program. Each table function feeds rows to the test of the same name, which parses the row's
 * arguments once and compares the error text first, then the parsed fields. Error texts are
 * compared whole, so even a changed full stop fails here, while the help is only searched for
 * fragments. No row depends on another, so rows can be added or reordered freely.
 */
#include "app/CommandLine.h"

#include <QTest>

using namespace tallix;

// Qt Test runs the private slots as tests and takes a slot ending in _data as the source of rows
// for its namesake. Renaming a test means renaming its _data slot too, or QFETCH finds no columns.
class TestCommandLine : public QObject
{
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
    void dialUpBackEnd_data();
    void dialUpBackEnd();
    void helpIsGerman();
    void subcommands_data();
    void subcommands();
    void helpNamesTheSubcommands();
};

void TestCommandLine::parse_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("home");
    QTest::addColumn<QString>("simulate");
    QTest::addColumn<bool>("help");
    QTest::addColumn<QString>("error");
    // Values go in the order of the addColumn calls; a plain literal is stored as a QString, as
    // the columns declare.
    QTest::newRow("none") << QStringList{} << ""
                          << "" << false << "";
    QTest::newRow("separate values") << QStringList{"--home", "/h", "--simulate", "s.ini"} << "/h"
                                     << "s.ini" << false << "";
    QTest::newRow("joined values") << QStringList{"--home=/h", "--simulate=s.ini"} << "/h"
                                   << "s.ini" << false << "";
    QTest::newRow("help") << QStringList{"--help"} << ""
                          << "" << true << "";
    QTest::newRow("unknown") << QStringList{"--verbose"} << ""
                             << "" << false << "Unbekannte Option: --verbose";
    QTest::newRow("no short forms") << QStringList{"-h"} << ""
                                    << "" << false << "Unbekannte Option: -h";
    // A check for a leading "--home" alone would let this through; the name has to end there or be
    // followed by the equals sign.
    QTest::newRow("prefix is not an option") << QStringList{"--homeX"} << ""
                                             << "" << false << "Unbekannte Option: --homeX";
    QTest::newRow("missing value") << QStringList{"--home"} << ""
                                   << "" << false << "Die Option --home braucht einen Wert.";
    // Read before QApplication exists: Qt's own options and their values are
    // left to Qt, with one dash or two, the value separate or joined.
    QTest::newRow("qt option with value")
        << QStringList{"-platform", "offscreen", "--home", "/h"} << "/h"
        << "" << false << "";
    // The parser has to know which of Qt's options take a value. --style=fusion brings its own,
    // -reverse takes none and --display takes ":1". -qwindowtitle takes the next argument even
    // though it reads "--home", so home stays empty and --simulate is the next option read.
    QTest::newRow("qt options, dashes and joined values")
        << QStringList{"--style=fusion", "-reverse", "--display",  ":1",
                       "-qwindowtitle",  "--home",   "--simulate", "s.ini"}
        << ""
        << "s.ini" << false << "";
    // A missing value is an error for the program's own options, but not for Qt's.
    QTest::newRow("qt option last without value")
        << QStringList{"--home", "/h", "-stylesheet"} << "/h"
        << "" << false << "";
    // Skipping "xcb" as the value of -platform must not end the parsing: what follows is still
    // checked.
    QTest::newRow("unknown after qt option")
        << QStringList{"-platform", "xcb", "--frobnicate"} << ""
        << "" << false << "Unbekannte Option: --frobnicate";
    QTest::newRow("qt name is not a prefix") << QStringList{"-platformX"} << ""
                                             << "" << false << "Unbekannte Option: -platformX";
    // Nothing after the equals sign counts as a missing value, not as an empty file name.
    QTest::newRow("empty joined value")
        << QStringList{"--simulate="} << ""
        << "" << false << "Die Option --simulate braucht einen Wert.";
}

void TestCommandLine::parse()
{
    QFETCH(QStringList, args);
    QFETCH(QString, home);
    QFETCH(QString, simulate);
    QFETCH(bool, help);
    QFETCH(QString, error);
    const CommandLine line = parseCommandLine(args);
    QCOMPARE(line.error, error);
    // In rows with an error the other columns are mere fillers; what the parser leaves in those
    // fields is not checked.
    if (!error.isEmpty())
        return;
    QCOMPARE(line.home, home);
    QCOMPARE(line.simulate, simulate);
    QCOMPARE(line.help, help);
}

void TestCommandLine::dialUpBackEnd_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("dialup");
    QTest::addColumn<QString>("error");
    QTest::newRow("chosen at start") << QStringList{"--home", "/h"} << ""
                                     << "";
    QTest::newRow("NetworkManager") << QStringList{"--dialup", "nm"} << "nm"
                                    << "";
    QTest::newRow("pppd, joined") << QStringList{"--dialup=pppd"} << "pppd"
                                  << "";
    QTest::newRow("unknown back end") << QStringList{"--dialup", "modem"} << ""
                                      << "Die Option --dialup kennt nur die Werte nm und pppd.";
    QTest::newRow("names are exact") << QStringList{"--dialup", "NM"} << ""
                                     << "Die Option --dialup kennt nur die Werte nm und pppd.";
    QTest::newRow("missing value") << QStringList{"--dialup"} << ""
                                   << "Die Option --dialup braucht einen Wert.";
    // Both options are valid by themselves, so only their combination can cause this error.
    QTest::newRow("not with the simulation")
        << QStringList{"--simulate", "s.ini", "--dialup", "nm"} << ""
        << "Die Optionen --dialup und --simulate schließen sich aus: die Simulation ersetzt "
           "das DFÜ-Netzwerk.";
}

void TestCommandLine::dialUpBackEnd()
{
    QFETCH(QStringList, args);
    QFETCH(QString, dialup);
    QFETCH(QString, error);
    const CommandLine line = parseCommandLine(args);
    QCOMPARE(line.error, error);
    if (error.isEmpty())
        QCOMPARE(line.dialup, dialup);
}

void TestCommandLine::helpIsGerman()
{
    const QString help = commandLineHelp();
    // Nothing may come before the usage line, whereas the options below may stand anywhere in the
    // text.
    QVERIFY(help.startsWith(QStringLiteral("Aufruf: tallix [Optionen]")));
    QVERIFY(help.contains(QStringLiteral("--home VERZEICHNIS")));
    QVERIFY(help.contains(QStringLiteral("--simulate DATEI")));
    QVERIFY(help.contains(QStringLiteral("--dialup nm|pppd")));
}

void TestCommandLine::subcommands_data()
{
    QTest::addColumn<QStringList>("args");
    // Stored as int and cast the same way in subcommands(), so the column asks nothing of the
    // Subcommand type itself.
    QTest::addColumn<int>("subcommand");
    // from, to, month, by, format, file
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<QString>("error");
    // One empty string for each of the six fields, in the order subcommands() lists them. Rows
    // with an error use it as a filler.
    const QStringList none{"", "", "", "", "", ""};
    QTest::newRow("tray program") << QStringList{"--home", "/h"} << int(Subcommand::None) << none
                                  << "";
    // Joined and separate values are mixed, and both ways of writing a date come out as typed.
    // --home is accepted beside the subcommand, but its value is not compared.
    QTest::newRow("report with everything")
        << QStringList{"report",     "--home", "/h",      "--from=2026-12-01", "--to",
                       "31.12.2026", "--by",   "weekday", "--format",          "json"}
        << int(Subcommand::Report)
        << QStringList{"2026-12-01", "31.12.2026", "", "weekday", "json", ""} << "";
    QTest::newRow("report by month")
        << QStringList{"report", "--month", "2026-12"} << int(Subcommand::Report)
        << QStringList{"", "", "2026-12", "", "", ""} << "";
    // "out.csv" is the only argument that is neither an option nor an option's value, so it is the
    // file, wherever it stands. --from together with --month is no error at this stage.
    QTest::newRow("export file among options")
        << QStringList{"export", "--from", "2026-12-01", "out.csv", "--month", "2026-11"}
        << int(Subcommand::Export) << QStringList{"2026-12-01", "", "2026-11", "", "", "out.csv"}
        << "";
    // After --home the word is a stray argument of the tray program, so the subcommand stays None.
    QTest::newRow("subcommand only first")
        << QStringList{"--home", "/h", "report"} << int(Subcommand::None) << none
        << "Unbekanntes Argument: report";
    QTest::newRow("export without file")
        << QStringList{"export", "--month", "2026-12"} << int(Subcommand::Export) << none
        << "export braucht den Namen der Zieldatei.";
    // The file name is given, so that the error can only come from --by, which report accepts.
    QTest::newRow("no --by for export")
        << QStringList{"export", "--by", "user", "x.csv"} << int(Subcommand::Export) << none
        << "Unbekannte Option: --by";
    QTest::newRow("no --simulate for report")
        << QStringList{"report", "--simulate", "s.ini"} << int(Subcommand::Report) << none
        << "Unbekannte Option: --simulate";
    // Qt's options belong to the window program only.
    QTest::newRow("no qt options for report")
        << QStringList{"report", "-platform", "xcb"} << int(Subcommand::Report) << none
        << "Unbekannte Option: -platform";
    QTest::newRow("report takes no file")
        << QStringList{"report", "out.csv"} << int(Subcommand::Report) << none
        << "Unbekanntes Argument: out.csv";
}

void TestCommandLine::subcommands()
{
    QFETCH(QStringList, args);
    QFETCH(int, subcommand);
    QFETCH(QStringList, values);
    QFETCH(QString, error);
    const CommandLine line = parseCommandLine(args);
    QCOMPARE(line.error, error);
    // Compared in rows with an error too: a failing option must not lose the subcommand already
    // recognised.
    QCOMPARE(int(line.subcommand), subcommand);
    if (!error.isEmpty())
        return;
    // The extra parentheses keep the commas in the braces from splitting the macro's arguments.
    QCOMPARE((QStringList{line.from, line.to, line.month, line.by, line.format, line.file}),
             values);
}

void TestCommandLine::helpNamesTheSubcommands()
{
    const QString help = commandLineHelp();
    for (const char* word : {"tallix report", "tallix export", "--by user|provider|day|weekday",
                             "--format text|csv|json", "--month JJJJ-MM"})
        QVERIFY2(help.contains(QLatin1String(word)), word);
}

// Creates a QCoreApplication only, so the test needs no display.
QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
