# Shared by the tests that run GTK programs on a private Xvfb display.
# Source it, then:
#   require_x_tools [HINT]   exit 77 (skipped) when Xvfb, xdotool or ImageMagick is missing;
#                            sets `convert` to ImageMagick's own convert
#   start_xvfb DIR [-wr]     start Xvfb (black root, or white with -wr; pid in `xvfb_pid`,
#                            log in DIR/xvfb.log) and export
#                            DISPLAY and the GTK settings the tests run with; returns 1 if
#                            the server did not come up

require_x_tools() {
  local tool
  for tool in Xvfb xdotool import; do
    if ! command -v "$tool" >/dev/null 2>&1; then
      echo "SKIP: $tool is not installed${1:+ ($1)}"
      exit 77
    fi
  done
  # Another `convert` can stand earlier on PATH; call ImageMagick's by its full path.
  convert=/usr/bin/convert
  if [[ ! -x $convert ]]; then
    echo "SKIP: ImageMagick convert is not installed${1:+ ($1)}"
    exit 77
  fi
}

start_xvfb() {
  local dir=$1 root=${2:--br}
  Xvfb -displayfd 5 -screen 0 1280x1024x24 -nolisten tcp "$root" 5>"$dir/display" 2>"$dir/xvfb.log" &
  xvfb_pid=$!
  local _
  for _ in $(seq 200); do
    [[ -s $dir/display ]] && break
    sleep 0.05
  done
  [[ -s $dir/display ]] || return 1
  export DISPLAY=":$(head -n1 "$dir/display")"
  export GSETTINGS_BACKEND=memory NO_AT_BRIDGE=1 GDK_BACKEND=x11
}

# The start shared by the tests of one GTK program: OUT_DIR made, a scratch folder
# in `work`, a private Xvfb display, and on exit the program (pid in `prog_pid`),
# the server and the scratch folder cleaned up.
#   start_private_display OUT_DIR
start_private_display() {
  mkdir -p "$1"
  work=$(mktemp -d)
  xvfb_pid=
  prog_pid=
  trap stop_private_display EXIT
  start_xvfb "$work" || {
    echo "FAIL: Xvfb did not start"
    cat "$work/xvfb.log"
    exit 1
  }
}

stop_private_display() {
  [[ -n $prog_pid ]] && kill "$prog_pid" 2>/dev/null
  [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}

# A Wine prefix of its own (WINEPREFIX=DIR), booted on the current display, for a
# test that shows Wine windows; never the prefix the other tests share. Wine's
# desktop process stays with the display it was started on, and one started
# without any puts every later window on no screen at all. The server and its
# services outlive the programs that start them and keep their standard streams:
# started detached and writing to LOG, no pipe of the script (or of CTest) stays
# open behind them. The first start in a fresh prefix makes it (tens of seconds).
# `stop_private_wine` ends that server; call it before the display goes.
#   start_private_wine DIR SERVER_SECONDS LOG
start_private_wine() {
  export WINEPREFIX=$1
  mkdir -p "$(dirname "$WINEPREFIX")"
  private_wine=1
  wineserver -k 2>/dev/null
  setsid wineserver -p "$2" </dev/null >/dev/null 2>&1
  setsid wine wineboot </dev/null >"$3" 2>&1
}

stop_private_wine() {
  [[ -n ${private_wine:-} ]] && wineserver -k 2>/dev/null
  private_wine=
}
