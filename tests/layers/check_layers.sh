#!/usr/bin/env bash
# Fails when a source file includes a room above its own. Rooms and the rooms
# each may include (besides itself):
#   common   -
#   storage  common
#   log      common storage
#   dialup   common
#   engine   common storage log dialup
#   evaluation common storage log
#   platform common storage log dialup engine evaluation
#   ui       common storage log dialup engine evaluation platform
#   app      everything
# The core rooms (common .. evaluation) use Qt Core only: no Qt GUI or Widgets.
# Qt D-Bus is allowed in the core only to the NetworkManager back end.
set -euo pipefail
src=${1:?usage: check_layers.sh SRC_DIR}

declare -A allowed=(
    [common]="common"
    [storage]="common storage"
    [log]="common storage log"
    [dialup]="common dialup"
    [engine]="common storage log dialup engine"
    [evaluation]="common storage log evaluation"
    [platform]="common storage log dialup engine evaluation platform"
    [ui]="common storage log dialup engine evaluation platform ui"
)
core="common storage log dialup engine evaluation"
rooms="common storage log dialup engine evaluation platform ui app"
dbus_headers='QtDBus|QDBus[A-Za-z]*'
dbus_allowed='dialup/NetworkManagerDialUp.h dialup/NetworkManagerDialUp.cpp dialup/NetworkManagerReplies.h dialup/NetworkManagerReplies.cpp'
gui_headers='QtGui|QtWidgets|QWidget|QApplication|QGuiApplication|QMessageBox|QDialog|QLabel|QPushButton|QPixmap|QIcon|QPainter|QColor|QFont|QSystemTrayIcon'

failures=0
for room in ${!allowed[@]}; do
    [ -d "$src/$room" ] || continue
    while IFS= read -r -d '' file; do
        while IFS= read -r line; do
            target=${line#*\"}
            target=${target%%/*}
            case " $rooms " in *" $target "*) ;; *) continue ;; esac
            case " ${allowed[$room]} " in
                *" $target "*) ;;
                *) echo "${file#"$src"/}: $room may not include $target: $line"
                   failures=$((failures + 1)) ;;
            esac
        done < <(grep -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$file" || true)
        case " $core " in
            *" $room "*)
                while IFS= read -r line; do
                    echo "${file#"$src"/}: the core uses Qt Core only: $line"
                    failures=$((failures + 1))
                done < <(grep -E "^[[:space:]]*#[[:space:]]*include[[:space:]]*<($gui_headers)[/>]" "$file" || true)
                case " $dbus_allowed " in
                    *" ${file#"$src"/} "*) ;;
                    *) while IFS= read -r line; do
                           echo "${file#"$src"/}: Qt D-Bus only in the NetworkManager back end: $line"
                           failures=$((failures + 1))
                       done < <(grep -E "^[[:space:]]*#[[:space:]]*include[[:space:]]*<($dbus_headers)[/>]" "$file" || true) ;;
                esac ;;
        esac
    done < <(find "$src/$room" -type f \( -name '*.h' -o -name '*.cpp' \) -print0)
done

if [ "$failures" -ne 0 ]; then
    echo "$failures include(s) break the layers"
    exit 1
fi
echo "layers clean"
