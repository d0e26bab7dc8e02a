#!/usr/bin/env bash
# A private PulseAudio daemon for a test run (sourced by scripts/tests.sh and
# tests/e2e/lancer.sh): a null sink "spk" at 48000 Hz, whose monitor "spk.monitor" is the
# default source, in a runtime folder of its own so that parallel runs never meet. Clients
# find it through PULSE_SERVER; nothing else of the environment changes.
#   demarrer_son_essai   starts it and exports PULSE_SERVER (a failure only warns)
#   arreter_son_essai    stops it by its pid and removes its folder

demarrer_son_essai() {
  ORVANEL_SON_ESSAI=$(mktemp -d "${TMPDIR:-/tmp}/orvanel-pulse-XXXXXX")
  HOME=$ORVANEL_SON_ESSAI XDG_RUNTIME_DIR=$ORVANEL_SON_ESSAI PULSE_RUNTIME_PATH=$ORVANEL_SON_ESSAI/pulse \
    PULSE_STATE_PATH=$ORVANEL_SON_ESSAI/etat \
    pulseaudio --daemonize=yes --exit-idle-time=-1 --disallow-exit=yes -n \
      --load="module-null-sink sink_name=spk rate=48000 sink_properties=device.description=Essai" \
      --load="module-native-protocol-unix auth-anonymous=1 socket=$ORVANEL_SON_ESSAI/native" \
      --enable-memfd=no --log-target=file:"$ORVANEL_SON_ESSAI/pa.log" ||
    echo "son: the test sound daemon did not start (see $ORVANEL_SON_ESSAI/pa.log)" >&2
  export PULSE_SERVER=unix:$ORVANEL_SON_ESSAI/native
  for _ in $(seq 50); do pactl info >/dev/null 2>&1 && return 0; sleep 0.1; done
  echo "son: the test sound daemon does not answer" >&2
}

arreter_son_essai() {
  [ -n "${ORVANEL_SON_ESSAI:-}" ] || return 0
  if [ -f "$ORVANEL_SON_ESSAI/pulse/pid" ]; then kill "$(cat "$ORVANEL_SON_ESSAI/pulse/pid")" 2>/dev/null; fi
  rm -rf "$ORVANEL_SON_ESSAI"
  ORVANEL_SON_ESSAI=
}
