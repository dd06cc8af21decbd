#!/bin/sh
# The installed program's self-test on a data folder with a file cut in half: the load
# failure is counted, and the exit code says so.
#   selbsttest.sh <kuravio>
set -eu
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
cp "$1" "$root/kuravio"
mkdir -p "$root/DATA"
export HOME="$root" XDG_RUNTIME_DIR="$root" QT_QPA_PLATFORM=offscreen
"$root/kuravio" --selbsttest > "$root/leer.txt" 2>&1 || { cat "$root/leer.txt"; echo "Leerer Datenordner: Selbsttest scheitert"; exit 1; }
grep -q ", 0 Fehler" "$root/leer.txt" || { cat "$root/leer.txt"; exit 1; }
# Half of a saved wards file.
printf '<?xml version="1.0" standalone="yes"?>\n<DATAPACKET Version="2.0"><METADATA><FIELDS><FIELD attrname="BetreuteID" fieldtype="i4"/></FIELDS>' \
  > "$root/DATA/cdsBetreute.xml"
cp "$root/DATA/cdsBetreute.xml" "$root/vorher.xml"
set +e
"$root/kuravio" --selbsttest > "$root/halb.txt" 2>&1
rc=$?
set -e
cat "$root/halb.txt"
[ "$rc" -ne 0 ] || { echo "Selbsttest meldet Erfolg trotz halber Datei"; exit 1; }
grep -q ", 1 Fehler" "$root/halb.txt" || { echo "Der Ladefehler ist nicht gezählt"; exit 1; }
cmp -s "$root/DATA/cdsBetreute.xml" "$root/vorher.xml" || { echo "Die Datei wurde verändert"; exit 1; }
echo "Selbsttest geprüft"
