#!/usr/bin/env bash
# Brings the translation catalogues i18n/quorvin_*.ts up to date with the texts
# of src and qml. New texts arrive unfinished, texts no longer used are marked
# vanished; scripts/check-translations.py refuses both until a translator has
# dealt with them. Extra options go to lupdate (-no-obsolete drops the vanished).
set -euo pipefail
cd "$(dirname "$0")/.."
lupdate=/usr/lib/qt6/bin/lupdate
[ -x "$lupdate" ] || lupdate=lupdate
"$lupdate" -locations none "$@" src qml -ts i18n/quorvin_*.ts
