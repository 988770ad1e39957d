#pragma once

// A small log with what the table has to cope with: two records on one day,
// a record without its connection, a duration over a day, a header line, a
// damaged section and a day section in the future.

#include <QByteArray>

namespace tallix::test {

inline constexpr qint64 kFixtureFirstDay = 46000; // 09.12.2025
inline constexpr qint64 kFixtureLastDay = 46002;  // 11.12.2025

inline QByteArray fixtureLog()
{
    return "Tallix - Log-Datei: Erzeugt am 09.12.2025 um 10:00:00 Uhr!\r\n"
           "[46000]\r\n"
           "0_Event=Event_Offline\r\n"
           "0_Verbindung=Eintrag 1\r\n"
           "0_User=Nutzer 1\r\n"
           "0_Start=46000,5\r\n"
           "0_Duration=0,0625\r\n"
           "0_Cost=1,16\r\n"
           "0_Unit=Euro\r\n"
           "1_Event=Event_UserChanged\r\n"
           "1_Verbindung=Eintrag 2\r\n"
           "1_User=Nutzer 2\r\n"
           "1_Start=46000,75\r\n"
           "1_Duration=0,0104166666666667\r\n"
           "1_Cost=2,32\r\n"
           "1_Unit=Euro\r\n"
           "\r\n"
           "[4600l]\r\n"
           "0_Event=Event_Offline\r\n"
           "0_Start=46001,5\r\n"
           "0_Cost=9,99\r\n"
           "\r\n"
           "[46002]\r\n"
           "0_Event=Event_Offline\r\n"
           "0_User=Hans \"HH\" M.\r\n"
           "0_Start=46002,25\r\n"
           "0_Duration=1,5\r\n"
           "0_Cost=0,58\r\n"
           "0_Unit=Euro\r\n"
           "\r\n";
}

} // namespace tallix::test
