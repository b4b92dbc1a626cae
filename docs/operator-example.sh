#!/usr/bin/env bash
# The worked example of docs/operator-guide.md, step by step, in an empty folder:
#   1. unpack the shipped res.dat with restool,
#   2. rebrand it: the top bar's picture with another name, message 1 (the first tab),
#      and server.xml pointing at a loopback FTP server,
#   3. pack it again and check it, with the right key and with a wrong one,
#   4. publish Majong on that server: a package with a CP949-named entry and no UTF-8
#      flag (as Korean Windows zip tools make it), a read-me whose name the server lists
#      in CP949, and a dotless LICENSE,
#   5. update the game without a window, with the server address read back from the new
#      res.dat, and check what landed on disk,
#   5b. damage the game and repair it with "launcher --verify Majong": only the damaged
#      files come again, the player's own file stays; without the server it fails,
#   6. write and read back an app.dat that records the version.
#
#   docs/operator-example.sh [build dir]      (default: build/ beside docs/)
#
# Needs the restool, updatebench and launcher targets (the default build makes them),
# /usr/bin/python3 with pyftpdlib, zip and ImageMagick (tools/setup.sh installs them).
# SHOT=file.png also takes a picture of the launcher with the new res.dat (under Xvfb).
# KEEP=1 leaves the folder in place and prints its path.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
repo=$(dirname "$here")
build=$(cd "${1:-$repo/build}" && pwd)
restool=$build/tools/restool/restool
updater=$build/bench/updatebench/updatebench
launcher=$build/run/Launcher/bin/release/launcher
shipped=$build/run/Launcher/resource/res.dat
for tool in "$restool" "$updater" "$launcher"; do
  [ -x "$tool" ] || { echo "FAIL: build $tool first" >&2; exit 1; }
done
for tool in /usr/bin/python3 zip convert identify iconv; do
  command -v "$tool" > /dev/null || { echo "FAIL: missing $tool (tools/setup.sh)" >&2; exit 1; }
done

shot=${SHOT:+$(realpath -m "$SHOT")}
work=$(mktemp -d)
server_pid=""
cleanup() {
  if [ -n "$server_pid" ]; then
    kill "$server_pid" 2> /dev/null || true
    wait "$server_pid" 2> /dev/null || true
  fi
  if [ "${KEEP:-0}" = 1 ]; then echo "kept $work"; else rm -rf "$work"; fi
}
trap cleanup EXIT
cd "$work"
export LC_ALL=C.UTF-8
step() { echo "== $*"; }
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

step "1. unpack the shipped res.dat"
"$restool" list "$shipped" > shipped-entries.txt
while read -r name _; do
  mkdir -p "res/$(dirname "$name")"
  "$restool" cat "$shipped" "$name" > "res/$name"
done < shipped-entries.txt
[ -s res/main/up.png ] && [ -s res/script/msg.xml ] && [ -s res/font/simhei.ttf ] ||
  fail "the shipped archive lacks its pictures, texts or font"

step "2. rebrand: the top bar, message 1, server.xml"
# The top bar keeps its size (1024 x 79); the old name is covered with a stretched
# column of the bar itself and the new one drawn in the archive's own font.
convert res/main/up.png \( +clone -crop 1x38+42+0 +repage -scale 210x38! \) \
  -geometry +42+0 -composite -font res/font/simhei.ttf -pointsize 19 -fill '#f3e3b5' \
  -annotate +48+26 'Northwind Tables' res/main/up.png
[ "$(identify -format '%wx%h' res/main/up.png)" = 1024x79 ] || fail "the top bar changed its size"
cp res/main/up.png new-up.png
sed -i 's|<msg idx="1" text="[^"]*"/>|<msg idx="1" text="Tables"/>|' res/script/msg.xml
grep -q '<msg idx="1" text="Tables"/>' res/script/msg.xml || fail "message 1 not found"

# The FTP server first: it picks a free port, which server.xml then names. It lists and
# takes names in CP949, as a Korean Windows server does.
mkdir -p srv/BoardGame/Majong
/usr/bin/python3 "$repo/tests/support/ftp_fixture.py" --root srv --encoding cp949 \
  --user operator --password s3cret --log ftp.log > ftp.port 2> ftp.err &
server_pid=$!
for _ in $(seq 1 100); do
  grep -q '^PORT ' ftp.port 2> /dev/null && break
  sleep 0.1
done
port=$(awk '/^PORT/ {print $2}' ftp.port)
[ -n "$port" ] || fail "the FTP server did not start: $(cat ftp.err)"
cat > res/script/server.xml << EOF
<?xml version="1.0" encoding="UTF-8"?>
<servers>
    <web url="http://127.0.0.1"/>
    <ftp url="ftp://operator:s3cret@127.0.0.1:$port"/>
</servers>
EOF

step "3. pack and check"
mkdir -p run/Launcher/bin/release run/Launcher/resource
res=run/Launcher/resource/res.dat
"$restool" pack res "$res"
"$restool" list "$res" > new-entries.txt
diff <(cut -d' ' -f1 shipped-entries.txt) <(cut -d' ' -f1 new-entries.txt) ||
  fail "the new archive holds other entries"
"$restool" cat "$res" main/up.png | cmp -s - new-up.png || fail "main/up.png is not the new one"
"$restool" cat "$shipped" main/up.png | cmp -s - new-up.png && fail "main/up.png is unchanged"
"$restool" cat "$res" script/msg.xml | grep -q 'idx="1" text="Tables"' || fail "message 1"
if "$restool" --key 000102030405060708090a0b0c0d0e0f list "$res" > /dev/null 2> wrong-key.txt; then
  fail "another key opened the archive"
fi
grep -q "is not a resource archive for this key" wrong-key.txt || fail "wrong key: $(cat wrong-key.txt)"

step "4. publish Majong"
mkdir -p game/data
printf '#!/bin/sh\necho "Majong for $1"\n' > game/majong.exe
chmod 755 game/majong.exe
head -c 200000 /dev/urandom > game/data/tiles.dat
cards=$(printf '카드.dat' | iconv -f UTF-8 -t CP949) # the bytes C4 AB B5 E5 then ".dat"
printf 'card set\n' > "game/data/$cards"
# Info-ZIP keeps the name's bytes as they are, without the UTF-8 flag, and records the
# Unix modes and the folder entry "data/".
(cd game && zip -q -r ../srv/BoardGame/Majong/Majong.zip majong.exe data)
printf 'Read me first.\n' > srv/BoardGame/Majong/읽어보기.txt # listed as CP949
printf 'Licence text.\n' > srv/BoardGame/Majong/LICENSE        # no dot, a file all the same

step "5. update Majong headless"
# The address the launcher would use, read back from the new archive.
url=$("$restool" cat "$res" script/server.xml | sed -n 's|.*<ftp url="\([^"]*\)".*|\1|p')
[ "$url" = "ftp://operator:s3cret@127.0.0.1:$port" ] || fail "server.xml names $url"
# Run from the launcher's working folder, as the launcher runs.
(cd run/Launcher/bin/release && "$updater" "$url" . Majong) > update.out 2> update.log ||
  fail "the update failed: $(cat update.out; tail -5 update.log)"
# The archive's readers print their line without an end of line; the phase follows it.
grep -q '파일을 여는데 성공하였습니다' update.out || fail "the new res.dat did not open"
grep -q 'phase 3$' update.out || fail "the update ended in $(cat update.out)"
game=run/Majong
[ -x "$game/majong.exe" ] || fail "majong.exe missing or not executable"
[ "$("$game/majong.exe" demo)" = "Majong for demo" ] || fail "majong.exe does not run"
cmp -s game/data/tiles.dat "$game/data/tiles.dat" || fail "data/tiles.dat differs"
[ "$(cat "$game/data/카드.dat")" = "card set" ] || fail "the CP949 entry is not data/카드.dat"
[ "$(cat "$game/읽어보기.txt")" = "Read me first." ] || fail "the CP949 listing is not 읽어보기.txt"
[ -f "$game/LICENSE" ] || fail "LICENSE is not a file"
[ ! -e "$game/Majong.zip" ] || fail "the package was not deleted"
[ ! -e "$game/.partial" ] || fail "the staging folder was left"
# Kinds, sizes and times came with the listing: nothing is guessed or asked per file.
grep -q '^MLSD /BoardGame/Majong$' ftp.log || fail "the game folder was not listed with MLSD"
! grep -qE '^(CWD /BoardGame/Majong/LICENSE|SIZE|MDTM)' ftp.log || fail "a file was asked about"
grep -q '^RETR /BoardGame/Majong/읽어보기.txt$' ftp.log || fail "the read-me was not fetched"

step "5b. verify and repair Majong from the command line"
cp "$launcher" "${launcher%/*}"/webpages.* run/Launcher/bin/release/
verify() { XDG_STATE_HOME="$work/state" run/Launcher/bin/release/launcher --verify Majong; }
rm "$game/읽어보기.txt"
printf 'X' | dd of="$game/data/tiles.dat" bs=1 seek=100 conv=notrunc 2> /dev/null
echo "the player's" > "$game/data/save.dat"
: > ftp.log
verify > verify.out || fail "the repair failed: $(cat verify.out)"
grep -q 'Majong: Files checked: 5. Damaged or missing: 2, all repaired.$' verify.out ||
  fail "the repair said: $(cat verify.out)"
cmp -s game/data/tiles.dat "$game/data/tiles.dat" || fail "data/tiles.dat was not repaired"
[ "$(cat "$game/읽어보기.txt")" = "Read me first." ] || fail "the read-me was not fetched again"
[ "$(cat "$game/data/save.dat")" = "the player's" ] || fail "the player's file was touched"
[ "$(grep -c '^RETR' ftp.log)" = 2 ] || fail "the repair fetched: $(grep '^RETR' ftp.log)"
: > ftp.log
verify | grep -q 'Majong: Files checked: 5. All are whole.$' || fail "a second check found damage"
! grep -q '^RETR\|^MLSD' ftp.log || fail "a check of a whole game asked the server"
# A game that is not installed is not installed by a repair.
XDG_STATE_HOME="$work/state" run/Launcher/bin/release/launcher --verify poker |
  grep -q 'Poker: Files checked: 0. All are whole.$' || fail "a repair of a missing game"
! grep -q '^RETR\|^MLSD' ftp.log || fail "a repair of a missing game asked the server"
kill "$server_pid" && wait "$server_pid" 2> /dev/null || true
server_pid=""
rm "$game/LICENSE"
if verify > verify.out; then fail "a repair without its server claimed success"; fi
grep -q 'could not be repaired' verify.out || fail "without a server: $(cat verify.out)"

step "6. app.dat"
cat > app.xml << 'EOF'
<?xml version="1.0" encoding="UTF-8"?>
<root isSave="0">
    <verInfo name="majakVer" ver="1.0.0"/>
</root>
EOF
"$restool" save-write app.xml run/Launcher/resource/app.dat
"$restool" save-show run/Launcher/resource/app.dat | cmp -s - app.xml || fail "app.dat round trip"

if [ -n "$shot" ]; then
  step "picture of the rebranded launcher"
  cp "$launcher" "${launcher%/*}"/webpages.* run/Launcher/bin/release/
  cp "$build/run/Launcher/resource/icon.ico" run/Launcher/resource/
  "$repo/demo/screenshot.sh" "$shot" "$work"
  convert "$shot" -crop 1024x768+0+0 +repage "$shot" # the window alone
fi
echo "worked example: every step as the guide says"
