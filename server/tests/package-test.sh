#!/usr/bin/env bash
# Builds the Debian package, checks what it holds, and starts the packaged server from an
# unpacked tree with the packaged configuration, its paths moved into a temporary folder.
# usage: package-test.sh BUILD_DIR VERSION
set -euo pipefail
build=$1
version=$2
deb="$build/velmora-server_${version}_amd64.deb"
work=$(mktemp -d)
server_pid=
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "package: $*" >&2; exit 1; }

rm -f "$deb"
cmake --build "$build" --target package >"$work/build.log" 2>&1 || { cat "$work/build.log"; fail "the package target failed"; }
[ -f "$deb" ] || fail "no $deb"

info=$(dpkg-deb -I "$deb")
for field in "Package: velmora-server" "Version: $version" "Architecture: amd64"; do
  grep -q "^ $field\$" <<<"$info" || fail "control lacks '$field'"
done
grep -Eq '^ Depends: .*libsqlite3-0.*' <<<"$info" || fail "Depends lacks the libraries: $info"
[ "$(dpkg-deb -I "$deb" conffiles)" = "/etc/velmora/server.conf" ] || fail "the configuration is not the conffile"
for script in postinst prerm postrm; do
  dpkg-deb -I "$deb" "$script" | sh -n || fail "$script is not a shell script"
done

contents=$(dpkg-deb -c "$deb" | awk '{print $NF}')
for path in ./usr/bin/velmora-server ./usr/bin/velmora-admin ./usr/lib/systemd/system/velmora-server.service \
            ./usr/lib/sysusers.d/velmora-server.conf ./etc/velmora/server.conf \
            ./usr/share/doc/velmora-server/operations.md ./usr/share/doc/velmora-server/examples/demo.json; do
  grep -qx -- "$path" <<<"$contents" || fail "the package lacks $path"
done

root="$work/root"
dpkg-deb -x "$deb" "$root"
if command -v systemd-analyze >/dev/null; then
  # Exposure 0 (locked down) to 10 (open); the unit must stay well locked down.
  systemd-analyze security --offline=yes --root="$root" --threshold=20 velmora-server.service >"$work/security" 2>&1 ||
    { cat "$work/security"; fail "the unit is exposed more than it should be"; }
fi

# The packaged configuration, as installed, with its state folder and the demo seed moved here.
state="$work/state"
mkdir -p "$state"
sed -e "s|/var/lib/velmora|$state|g" -e "s|^listen = .*|listen = 127.0.0.1:0|" \
    -e "s|^console-listen = .*|console-listen = 127.0.0.1:0|" \
    -e "s|^#seed = /usr|seed = $root/usr|" -e "s|^#sms-outbox|sms-outbox|" \
    "$root/etc/velmora/server.conf" >"$work/server.conf"
cd "$state"
"$root/usr/bin/velmora-server" --config "$work/server.conf" >"$work/out" 2>"$work/log" &
server_pid=$!
for _ in $(seq 1 100); do
  grep -q '^listening on ' "$work/out" && break
  kill -0 "$server_pid" 2>/dev/null || { cat "$work/log"; fail "the packaged server stopped"; }
  sleep 0.1
done
port=$(sed -n 's/^listening on 127\.0\.0\.1:\([0-9]*\)$/\1/p' "$work/out")
[ -n "$port" ] || { cat "$work/log"; fail "no listening line"; }
answer=$(curl -sf "http://127.0.0.1:$port/KDXMobileAPI/api/news/getall?page_number=0") || fail "no answer"
grep -q "<title>" <<<"$answer" || fail "the seeded news did not come: $answer"
curl -sf -o /dev/null "http://127.0.0.1:$port/images/news/news-family-day.jpg" || fail "the seed's pictures are not served"
# The console starts after the first line; its own line reaches the log a moment later.
for _ in $(seq 1 100); do
  console=$(sed -n 's/.*console on 127\.0\.0\.1:\([0-9]*\)$/\1/p' "$work/log")
  [ -n "$console" ] && break
  sleep 0.1
done
[ -n "$console" ] || { cat "$work/log"; fail "no console line in the log"; }
[ "$(curl -sf "http://127.0.0.1:$console/healthz")" = "ok" ] || fail "the console's health check does not say ok"
[ -f "$state/velmora.sqlite" ] || fail "the store is not in the state folder"
"$root/usr/bin/velmora-admin" --config "$work/server.conf" sessions | grep -q "0 live sessions" ||
  fail "velmora-admin does not read the server's configuration"
echo "package: $deb checked"
