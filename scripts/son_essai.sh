#!/usr/bin/env bash
# A private PulseAudio daemon for a test run (sourced by scripts/tests.sh and
# tests/e2e/lancer.sh): a null sink "spk" at 48000 Hz (described "Essai", the default output),
# whose monitor "spk.monitor" is the default source, in a runtime folder of its own so that
# parallel runs never meet. Clients find it through PULSE_SERVER; its pid is in
# ORVANEL_PULSE_PID (a test may freeze it); nothing else of the environment changes.
#   demarrer_son_essai   starts it and exports PULSE_SERVER and ORVANEL_PULSE_PID (a failure only warns)
#   arreter_son_essai    stops it by its pid (woken first), reaps it and removes its folder
# The daemon is a child of the calling shell, never a daemon of its own: the kernel kills it
# when that shell ends, however it ends, so an interrupted run leaves none behind. Call
# `demarrer_son_essai` from the script's own shell, not from a subshell.

demarrer_son_essai() {
  ORVANEL_SON_ESSAI=$(mktemp -d "${TMPDIR:-/tmp}/orvanel-pulse-XXXXXX")
  # Kept off the session bus, where a daemon finding another one gives way to it.
  env HOME="$ORVANEL_SON_ESSAI" XDG_RUNTIME_DIR="$ORVANEL_SON_ESSAI" PULSE_RUNTIME_PATH="$ORVANEL_SON_ESSAI/pulse" \
    PULSE_STATE_PATH="$ORVANEL_SON_ESSAI/etat" PULSE_SERVER= DBUS_SESSION_BUS_ADDRESS= \
    setpriv --pdeathsig KILL \
    pulseaudio --daemonize=no --exit-idle-time=-1 --disallow-exit=yes -n --use-pid-file=no \
      --load="module-null-sink sink_name=spk rate=48000 sink_properties=device.description=Essai" \
      --load="module-native-protocol-unix auth-anonymous=1 socket=$ORVANEL_SON_ESSAI/native" \
      --enable-memfd=no --log-target=file:"$ORVANEL_SON_ESSAI/pa.log" </dev/null >/dev/null 2>&1 &
  ORVANEL_PULSE_PID=$!
  export ORVANEL_PULSE_PID
  export PULSE_SERVER=unix:$ORVANEL_SON_ESSAI/native
  for _ in $(seq 50); do
    pactl info >/dev/null 2>&1 && return 0
    kill -0 "$ORVANEL_PULSE_PID" 2>/dev/null || break
    sleep 0.1
  done
  echo "son: the test sound daemon does not answer (see $ORVANEL_SON_ESSAI/pa.log)" >&2
}

arreter_son_essai() {
  [ -n "${ORVANEL_SON_ESSAI:-}" ] || return 0
  if [ "${ORVANEL_PULSE_PID:-0}" -gt 0 ]; then
    kill -CONT "$ORVANEL_PULSE_PID" 2>/dev/null
    kill "$ORVANEL_PULSE_PID" 2>/dev/null
    for _ in $(seq 50); do kill -0 "$ORVANEL_PULSE_PID" 2>/dev/null || break; sleep 0.1; done
    kill -KILL "$ORVANEL_PULSE_PID" 2>/dev/null
    wait "$ORVANEL_PULSE_PID" 2>/dev/null
  fi
  rm -rf "$ORVANEL_SON_ESSAI"
  ORVANEL_SON_ESSAI=
  ORVANEL_PULSE_PID=0
}
