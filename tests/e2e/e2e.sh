#!/usr/bin/env bash
# End-to-end scenarios: the real plovrin binary against the real sandbox service.
#   e2e.sh <scenario> <plovrin> <plovrin-sandbox>
# Each scenario starts its own sandbox (in memory, codes approved at once) and stops it on exit,
# whatever happens, so no process is left behind.
set -euo pipefail

scenario="$1"
plovrin="$2"
sandbox="$3"

work="$(mktemp -d "${TMPDIR:-/tmp}/plovrin-e2e.XXXXXX")"
sandbox_pid=""
ui_socket=""
cleanup() {
  if [[ -n "$ui_socket" ]]; then
    tmux -S "$ui_socket" kill-server 2>/dev/null || true
  fi
  if [[ -n "$sandbox_pid" ]]; then
    kill "$sandbox_pid" 2>/dev/null || true
    wait "$sandbox_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  echo "--- last stdout:" >&2
  cat "$work/out" >&2 2>/dev/null || true
  echo "--- last stderr:" >&2
  cat "$work/err" >&2 2>/dev/null || true
  if [[ -f "$work/faults.log" ]]; then
    echo "--- runs under faults:" >&2
    cat "$work/faults.log" >&2
  fi
  exit 1
}

# Sign-in codes are approved at once for the first account, unless MANUAL_APPROVAL is set: then
# sign_in_as approves each code for the account it names, as a person would on the approval page.
start_sandbox() {
  local approve=(--auto-approve)
  [[ -n "${MANUAL_APPROVAL:-}" ]] && approve=()
  "$sandbox" --db :memory: --listen 127.0.0.1:0 "${approve[@]}" --poll-interval 0 "$@" >"$work/sandbox.out" 2>"$work/sandbox.err" &
  sandbox_pid=$!
  for _ in $(seq 1 200); do
    address="$(sed -n 's/^plovrin-sandbox listening on //p' "$work/sandbox.out" | head -n 1)"
    [[ -n "$address" ]] && break
    kill -0 "$sandbox_pid" 2>/dev/null || { cat "$work/sandbox.err" >&2; fail "the sandbox did not start"; }
    sleep 0.05
  done
  [[ -n "$address" ]] || fail "the sandbox did not say its address"
  export PLOVRIN_HOST="$address"
  export PLOVRIN_CONFIG="$work/config.json"
  unset PLOVRIN_TOKEN
}

stop_sandbox() {
  kill "$sandbox_pid" 2>/dev/null || true
  wait "$sandbox_pid" 2>/dev/null || true
  sandbox_pid=""
}

# Runs plovrin; stdout and stderr go to $work/out and $work/err; the exit code to $code.
p() {
  set +e
  "$plovrin" "$@" >"$work/out" 2>"$work/err"
  code=$?
  set -e
}

# Runs plovrin in the background, sends it Ctrl+C after a second, and checks that it ends within 3 s
# with the shell's code for an interrupt.
interrupt_after_a_second() {
  # With job control on, the background run gets Ctrl+C as a foreground program would (a
  # script's background jobs otherwise start with it ignored).
  set -m
  "$plovrin" "$@" >"$work/out" 2>"$work/err" &
  local interrupted=$!
  set +m
  sleep 1
  kill -INT "$interrupted"
  for _ in $(seq 1 60); do
    kill -0 "$interrupted" 2>/dev/null || break
    sleep 0.05
  done
  if kill -0 "$interrupted" 2>/dev/null; then
    kill -KILL "$interrupted"
    fail "plovrin $* still ran 3 s after Ctrl+C"
  fi
  set +e
  wait "$interrupted"
  code=$?
  set -e
  expect_code 130 "$@", interrupted
}

expect_code() { [[ "$code" == "$1" ]] || fail "exit code $code, expected $1 (plovrin ${*:2})"; }
expect_out() { grep -qF -- "$1" "$work/out" || fail "stdout lacks: $1"; }
expect_err() { grep -qF -- "$1" "$work/err" || fail "stderr lacks: $1"; }
out() { cat "$work/out"; }

sign_in() {
  p auth login --no-browser
  expect_code 0
  expect_out "Signed in as Sandbox User (@sandbox)."
  expect_err "Approve this code in your browser to sign in:"
}

# Signs in as an account of the demo library, keeping the sign-in in the configuration file given:
# the code plovrin shows is approved on the sandbox's approval page for that account.
sign_in_as() {
  local account="$1" config="$2"
  # Emptied here, not by the redirection: the background job may open the file after the first
  # look, which would then find the code of the sign-in before.
  : >"$work/login.out"
  : >"$work/login.err"
  PLOVRIN_CONFIG="$config" "$plovrin" auth login --no-browser >>"$work/login.out" 2>>"$work/login.err" &
  local login=$! code=""
  for _ in $(seq 1 100); do
    # The code with the blanks after it: the whole code, not a part written so far.
    code="$(grep -oE '[A-Z0-9]{4}-[A-Z0-9]{4} ' "$work/login.err" | head -n 1 | tr -d ' ' || true)"
    [[ -n "$code" ]] && break
    sleep 0.05
  done
  [[ -n "$code" ]] || { kill "$login" 2>/dev/null; fail "no sign-in code shown"; }
  curl -fsS -o /dev/null -X POST --data "user_code=$code&username=$account&decision=approve" "$PLOVRIN_HOST/device" ||
    fail "the approval page refused $code for $account"
  wait "$login" || { cat "$work/login.err" >&2; fail "signing in as $account failed"; }
  grep -qF "(@$account)" "$work/login.out" || fail "signed in as someone else than $account"
}

# Runs plovrin as one of two people: as A or as B (their sign-ins kept in two files).
as_a() { PLOVRIN_CONFIG="$work/a.json" p "$@"; }
as_b() { PLOVRIN_CONFIG="$work/b.json" p "$@"; }

# ---- The interactive mode in a real terminal ------------------------------------------------
# `plovrin ui` runs in a detached tmux session on a server of its own (-S, its socket in the work
# folder), so the user's tmux is never touched and nothing is left behind. When the program ends,
# the shell that ran it keeps the exit code and `stty -a` of the terminal, says so on the screen
# and stays: tmux's state of a live pane is what the program left (that of a dead pane is not),
# and what ui_expect_restored judges. Every wait is for something on the screen, bounded by
# ui_timeout.
ui_timeout=10

ui_tmux() { tmux -S "$ui_socket" -f "$work/tmux.conf" "$@"; }

ui_dump() {
  echo "--- the pane:" >&2
  ui_tmux capture-pane -p -t ui >&2 2>/dev/null || echo "(no pane)" >&2
}

ui_fail() {
  ui_dump
  fail "$@"
}

# ui_start WIDTH HEIGHT [NAME=VALUE...]: plovrin ui in a WIDTHxHEIGHT terminal, with the variables
# given on top of this script's environment and TERM=xterm-256color; NO_COLOR only when given.
ui_start() {
  local width="$1" height="$2"
  shift 2
  if [[ -z "$ui_socket" ]]; then
    ui_socket="$work/tmux.socket"
    # No status line: the pane is the whole window, of the size asked for.
    printf 'set -g default-shell %s\nset -g status off\n' "$(command -v bash)" >"$work/tmux.conf"
  fi
  rm -f "$work/ui.code" "$work/ui.stty"
  local command
  command="$(printf '%q ' env -u NO_COLOR TERM=xterm-256color "$@" "$plovrin" ui)"
  command+="; echo \$? >$(printf '%q' "$work/ui.code"); stty -a >$(printf '%q' "$work/ui.stty")"
  command+="; echo ui-ended; exec sleep 600"
  ui_tmux new-session -d -s ui -x "$width" -y "$height" "$command" || fail "tmux did not start"
}

# ui_keys KEY...: keys as tmux names them (Down, Enter, Escape, C-c) or plain text.
ui_keys() { ui_tmux send-keys -t ui "$@"; }

ui_screen() { ui_tmux capture-pane -p -t ui; }

# Whether the screen shows the text. Captured whole first: a grep -q that stops reading early
# would fail the pipe.
ui_shows() {
  local screen
  screen="$(ui_screen)"
  grep -qF -- "$1" <<<"$screen"
}

# ui_wait_for TEXT: until the screen shows the text.
ui_wait_for() {
  local deadline=$((SECONDS + ui_timeout))
  until ui_shows "$1"; do
    ((SECONDS < deadline)) || ui_fail "the screen did not show: $1"
    sleep 0.05
  done
}

# ui_wait_gone TEXT: until the screen no longer shows the text.
ui_wait_gone() {
  local deadline=$((SECONDS + ui_timeout))
  while ui_shows "$1"; do
    ((SECONDS < deadline)) || ui_fail "the screen still shows: $1"
    sleep 0.05
  done
}

# ui_wait_line N TEXT: until line N of the screen (from 1) is exactly the text.
ui_wait_line() {
  local deadline=$((SECONDS + ui_timeout))
  until [[ "$(ui_screen | sed -n "$1p")" == "$2" ]]; do
    ((SECONDS < deadline)) || ui_fail "line $1 of the screen is not: $2"
    sleep 0.05
  done
}

ui_format() { ui_tmux display-message -p -t ui "$1"; }

# ui_resize WIDTH HEIGHT: the window changes size, as when the user drags it.
ui_resize() {
  ui_tmux resize-window -t ui -x "$1" -y "$2" || fail "tmux did not resize"
  [[ "$(ui_format '#{pane_width}x#{pane_height}')" == "$1x$2" ]] || ui_fail "the pane is not $1x$2"
}

# ui_colours: the SGR sequences of the screen that set a colour (foreground or background, any
# form), one per line; attributes such as bold or reverse and the default colours are not counted.
ui_colours() {
  ui_tmux capture-pane -p -e -t ui | grep -oE $'\e\\[[0-9;:]*m' |
    grep -E '\[([0-9:]*;)*(3[0-8]|4[0-8]|9[0-7]|10[0-7])([;:m])' || true
}

# ui_expect_restored CODE: the program ended with that exit code and left the terminal as it
# found it: cooked mode with echo, the main screen, the cursor shown. Ends the session.
ui_expect_restored() {
  # The line is written after the program's last byte: once it shows, tmux has read them all.
  ui_wait_for ui-ended
  local code
  code="$(cat "$work/ui.code")"
  [[ "$code" == "$1" ]] || ui_fail "plovrin ui ended with $code, expected $1"
  grep -qE '(^|[ ;])icanon([ ;]|$)' "$work/ui.stty" || ui_fail "the terminal was left without icanon"
  grep -qE '(^|[ ;])echo([ ;]|$)' "$work/ui.stty" || ui_fail "the terminal was left without echo"
  [[ "$(ui_format '#{alternate_on}')" == 0 ]] || ui_fail "the terminal was left on the alternate screen"
  [[ "$(ui_format '#{cursor_flag}')" == 1 ]] || ui_fail "the terminal was left with the cursor hidden"
  ui_tmux kill-session -t ui
}

case "$scenario" in
signin)
  start_sandbox
  p auth status
  expect_code 4
  sign_in
  grep -q '"refreshToken"' "$PLOVRIN_CONFIG" || fail "the sign-in is not kept"
  p auth status
  expect_code 0
  expect_out "Signed in to $PLOVRIN_HOST as Sandbox User (@sandbox, sandbox@example.com)."
  p auth token
  expect_code 0
  token="$(out)"
  [[ -n "$token" ]] || fail "no token printed"
  # The printed token serves a stateless run, which never touches the file.
  before="$(cat "$PLOVRIN_CONFIG")"
  PLOVRIN_TOKEN="$token" "$plovrin" auth status >"$work/out" 2>"$work/err" || fail "stateless status"
  expect_out "with the token from PLOVRIN_TOKEN"
  [[ "$(cat "$PLOVRIN_CONFIG")" == "$before" ]] || fail "a stateless run changed the file"
  p auth logout
  expect_code 0
  expect_out "Signed out."
  p auth status
  expect_code 4
  ;;

library)
  start_sandbox
  sign_in
  p categories create Films --scale 1-10 --dimension Story=3 --dimension Acting=2 -q
  expect_code 0
  category="$(out)"
  [[ "$category" == films-* ]] || fail "unexpected category id: $category"
  p topics add Films "Past Lives" -q
  expect_code 0
  topic="$(out)"
  p rate films "Past Lives" 8.5 --date 2026-01-10
  expect_code 0
  expect_out "Rated Past Lives ■■■■■■■■◧□ 8.5/10 (rating "
  # Rated again, by dimensions: the service computes the weighted overall score.
  p rate films "$topic" --dim Story=9 --dim Acting=6 --date 2026-02-01 --json
  expect_code 0
  expect_out '"score": 7.8,'
  p topics list films
  expect_code 0
  expect_out "Past Lives"
  p ratings list films "Past Lives"
  expect_code 0
  [[ "$(grep -c 2026- "$work/out")" == 2 ]] || fail "two ratings expected"
  p topics view films past-lives
  expect_code 0
  expect_out "Past Lives"
  # A score off the scale is refused by the service with its field message.
  p rate films "Past Lives" 11
  expect_code 1
  expect_err "Error:"
  p categories view Nope
  expect_code 5
  ;;

renewal)
  # Long enough that the sign-in itself, on a machine busy with other tests, is done well within it.
  start_sandbox --token-ttl 3s
  sign_in
  first="$(grep '"token"' "$PLOVRIN_CONFIG")"
  sleep 4  # let the access token expire
  p categories list
  expect_code 0
  second="$(grep '"token"' "$PLOVRIN_CONFIG")"
  [[ "$first" != "$second" ]] || fail "the renewed token was not kept"
  ;;

secure-storage)
  # The tokens in a real Secret Service: tests/keyring/with-keyring.sh runs this scenario with one.
  [[ -n "${PLOVRIN_TEST_SECRET_SERVICE:-}" ]] || fail "run this scenario with tests/keyring/with-keyring.sh"
  start_sandbox --token-ttl 2s
  # No session bus to reach the store on: the sign-in fails before a code is asked for, saying how to
  # go on, and the sign-in kept in the file stays as it was.
  sign_in
  cp "$PLOVRIN_CONFIG" "$work/kept-in-file.json"
  DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-bus" DISPLAY="" p auth login --no-browser --secure-storage
  expect_code 1
  expect_err "the tokens cannot be kept in the system's credential store"
  expect_err "Run \`plovrin auth login --insecure-storage\`"
  grep -q "Approve this code" "$work/err" && fail "a code was asked for that could not be kept"
  cmp -s "$PLOVRIN_CONFIG" "$work/kept-in-file.json" || fail "a failed sign-in changed the file"

  p auth login --no-browser --secure-storage
  expect_code 0
  expect_out "Signed in as Sandbox User (@sandbox)."
  grep -q '"tokenStorage": "system"' "$PLOVRIN_CONFIG" || fail "the file does not name the store"
  grep -qE '"(token|refreshToken)"' "$PLOVRIN_CONFIG" && fail "a token is in the file"
  cp "$PLOVRIN_CONFIG" "$work/kept-in-store.json"
  p auth status
  expect_code 0
  expect_out "Signed in to $PLOVRIN_HOST as Sandbox User (@sandbox, sandbox@example.com)."
  expect_out "The tokens are kept in the system's credential store (the Secret Service)."
  p auth token
  expect_code 0
  first="$(out)"
  [[ -n "$first" ]] || fail "no token printed"
  grep -qF -- "$first" "$PLOVRIN_CONFIG" && fail "the token is in the file"
  p categories create Films -q
  expect_code 0
  # The access token expires; the renewed pair replaces it in the store, the file unchanged.
  sleep 3
  p categories list
  expect_code 0
  expect_out "Films"
  p auth token
  expect_code 0
  second="$(out)"
  [[ -n "$second" && "$second" != "$first" ]] || fail "the renewed token was not kept"
  grep -qF -- "$second" "$PLOVRIN_CONFIG" && fail "the renewed token is in the file"
  cmp -s "$PLOVRIN_CONFIG" "$work/kept-in-store.json" || fail "a renewal changed the file"

  p auth logout
  expect_code 0
  expect_out "Signed out."
  grep -q tokenStorage "$PLOVRIN_CONFIG" && fail "the file still names the store"
  # The file as it was before the sign-out finds nothing in the store: logout left nothing there.
  cp "$work/kept-in-store.json" "$PLOVRIN_CONFIG"
  p auth status
  expect_code 4
  expect_err "which has none for @sandbox at $PLOVRIN_HOST"
  ;;

collections)
  start_sandbox
  sign_in
  p categories create Films -q
  expect_code 0
  p categories create Books --scale 1-5 -q
  expect_code 0
  p topics add films "Past Lives" --rate 8.5
  expect_code 0
  p topics add films Arrival --rate 6
  expect_code 0
  p topics add books Piranesi --rate 5
  expect_code 0
  # A hand-picked collection across two categories, ordered by piping its own ids back reversed.
  p collections create Favourites --visibility friends -q
  expect_code 0
  favourites="$(out)"
  for topic in "films Past Lives" "films Arrival" "books Piranesi"; do
    read -r category name <<<"$topic"
    p collections add Favourites "$category" "$name"
    expect_code 0
    expect_out "$name is in Favourites."
  done
  p collections view Favourites -q
  expect_code 0
  before="$(out)"
  [[ "$(wc -l <"$work/out")" == 3 ]] || fail "three topics expected in Favourites"
  "$plovrin" collections view Favourites -q | tac | "$plovrin" collections order "$favourites" - >"$work/out" 2>"$work/err" ||
    fail "ordering from stdin failed"
  p collections view Favourites -q
  [[ "$(out)" == "$(tac <<<"$before")" ]] || fail "the order was not reversed"
  # A smart collection fills itself from its rules: films scored 8 or more out of 10.
  p collections create Top films --smart --category Films --min-score 8
  expect_code 0
  expect_out "Created collection Top films"
  p collections view "Top films"
  expect_code 0
  expect_out "Past Lives"
  grep -q Arrival "$work/out" && fail "Arrival is below the rule's score"
  p collections list
  expect_code 0
  expect_out "smart"
  expect_out "hand-picked"
  # Tiers: set, place one topic, then let the service seed the rest.
  p collections tiers set Favourites s=Superb:#c2410c a=Great
  expect_code 0
  p collections tiers place Favourites s "Past Lives"
  expect_code 0
  p collections view Favourites
  expect_code 0
  expect_out "Superb"
  p collections tiers seed Favourites
  expect_code 0
  p collections tiers place Favourites S Arrival
  expect_code 2
  expect_err 'Favourites has no tier "S"'
  p collections remove Favourites piranesi
  expect_code 0
  p collections delete Favourites
  expect_code 0
  expect_err "It is in the trash. Undo: plovrin trash restore "
  p collections view "$favourites"
  expect_code 5
  ;;

trash)
  start_sandbox
  sign_in
  p categories create Books --scale 1-5 -q
  expect_code 0
  p topics add books Piranesi -q
  expect_code 0
  p topics delete books Piranesi
  expect_code 0
  expect_err "It is in the trash. Undo: plovrin trash restore "
  p categories delete books --json
  expect_code 0
  expect_out '"trashItem": "'
  ;;

update)
  # Releases packed by the project's own release script from the program linked under each version
  # (UPDATE_TEST_RELEASES/<version>/plovrin) and this build's manual pages (MAN_PAGES): a 0.7.0
  # plovrin in a folder of its own updates itself to 0.7.1, then to 0.7.2.
  source_dir="$(cd "$(dirname "$0")/../.." && pwd)"
  : "${UPDATE_TEST_RELEASES:?the folder of the programs linked as releases}" "${MAN_PAGES:?the manual pages}"
  release() {
    # The archive alone: the Debian package has a test of its own (tests/package).
    RELEASE_EXECUTABLE="$UPDATE_TEST_RELEASES/$1/plovrin" RELEASE_MAN_DIR="$MAN_PAGES" RELEASE_DEBIAN_PACKAGE=no \
      "$source_dir/scripts/release" "$1" "$2" >/dev/null || fail "scripts/release $1"
  }
  release 0.7.0 "$work/first"
  mkdir -p "$work/bin" "$work/releases"
  # Installed as the program alone: the archive's manual pages belong in a share/ folder.
  tar -xzf "$work/first/plovrin-0.7.0-"*.tar.gz -C "$work/bin" plovrin
  release 0.7.1 "$work/releases"
  start_sandbox --releases "$work/releases"
  installed="$work/bin/plovrin"
  plovrin="$installed"
  p update --check
  expect_code 0
  expect_out "plovrin 0.7.1 is out (you have 0.7.0). Run \`plovrin update\` to get it."
  p update
  expect_code 0
  expect_out "Updated plovrin from 0.7.0 to 0.7.1."
  expect_err "Downloading plovrin-0.7.1-"
  p version
  expect_out "plovrin 0.7.1"
  [[ "$("$installed.old" version)" == "plovrin 0.7.0" ]] || fail "the previous plovrin is not kept as .old"
  p update
  expect_out "plovrin 0.7.1 is the latest release."
  # A second update replaces the .old of the first.
  release 0.7.2 "$work/releases"
  p update --json
  expect_code 0
  expect_out '"updated": true'
  [[ "$("$installed" version)" == "plovrin 0.7.2" ]] || fail "not updated to 0.7.2"
  [[ "$("$installed.old" version)" == "plovrin 0.7.1" ]] || fail "the .old is not the 0.7.1 one"
  [[ "$(ls "$work/bin")" == $'plovrin\nplovrin.old' ]] || fail "left behind: $(ls "$work/bin")"
  ;;

people)
  # Two people of the demo library: sandbox (A) asked noor (B) to be friends.
  MANUAL_APPROVAL=1 start_sandbox --seed demo
  sign_in_as sandbox "$work/a.json"
  sign_in_as noor "$work/b.json"
  as_b friends requests
  expect_code 0
  expect_out "sandbox"
  as_b friends accept @sandbox
  expect_code 0
  as_a friends list -q
  expect_code 0
  expect_out "noor"
  # A recommends a film; B is told, and takes it into a category of her own.
  as_a recommendations send films arrival noor --note "Watch it twice"
  expect_code 0
  as_b notifications list --unread
  expect_code 0
  expect_out "Arrival"
  as_b categories create Films --visibility friends -q
  expect_code 0
  as_b recommendations list -q
  expect_code 0
  recommendation="$(head -n 1 "$work/out")"
  [[ -n "$recommendation" ]] || fail "no recommendation received"
  as_b recommendations accept "$recommendation" --category Films
  expect_code 0
  as_b rate films arrival 9
  expect_code 0
  # B reacts to A's rating of Arrival; A sees B's rating in the feed.
  as_a ratings list films arrival --json
  rating="$(sed -n 's/^    "id": "\(.*\)",$/\1/p' "$work/out" | head -n 1)"
  [[ -n "$rating" ]] || fail "no rating id of Arrival"
  as_b reactions add rating "$rating" love
  expect_code 0
  as_a notifications list
  expect_out "love"
  as_a feed --all
  expect_code 0
  expect_out "Noor"
  # What the ratings add up to, and a story picture of the stated size.
  as_a stats --period all --json
  expect_code 0
  expect_out '"ratings": '
  as_a recap
  expect_code 0
  expect_out "in review"
  as_a stories rating "$rating" -o "$work/story.png"
  expect_code 0
  expect_err "Saved $work/story.png."
  header="$(od -An -tx1 -N24 "$work/story.png" | tr -d ' \n')"
  # The PNG signature, then the IHDR chunk: width 1080 (0x438) and height 1920 (0x780).
  [[ "$header" == 89504e470d0a1a0a0000000d494844520000043800000780 ]] || fail "not a 1080x1920 PNG: $header"
  ;;

spaces)
  # A (sandbox) makes a space and an invite link; B (kit), a stranger to A, joins with it.
  MANUAL_APPROVAL=1 start_sandbox --seed demo
  sign_in_as sandbox "$work/a.json"
  sign_in_as kit "$work/b.json"
  as_a spaces create Night owls --description "Films after midnight" -q
  expect_code 0
  space="$(out)"
  as_a categories create Midnight picks --space "Night owls" -q
  expect_code 0
  as_a topics add "Midnight picks" Nosferatu
  expect_code 0
  as_a spaces links create "Night owls" --days 7 --uses 1
  expect_code 0
  link="$(out)"
  [[ "$link" == */space-invite-links/* ]] || fail "not an invite link: $link"
  as_b spaces join "$link" --preview
  expect_code 0
  expect_out "Night owls ($space): 1 member, invited by Sandbox User."
  as_b spaces join "$link"
  expect_code 0
  # B rates the space's topic by the category's name, found through the space.
  as_b rate "Midnight picks" Nosferatu 8
  expect_code 0
  as_a spaces feed "Night owls"
  expect_code 0
  expect_out "Nosferatu"
  # A member may not change the space; its owner may make the member an admin.
  as_b spaces links create "Night owls"
  expect_code 1
  as_a spaces members role "Night owls" kit admin
  expect_code 0
  as_a spaces members list "Night owls"
  expect_out "kit"
  expect_out "admin"
  # The link was for one person: it is used up.
  as_a spaces links list "Night owls" -q
  expect_code 0
  [[ -z "$(out)" ]] || fail "a used-up link is still listed"
  as_a spaces delete "Night owls"
  expect_code 2
  as_a spaces delete "Night owls" --yes
  expect_code 0
  as_b spaces view "$space"
  expect_code 5
  ;;

upkeep)
  start_sandbox
  sign_in
  source_dir="$(cd "$(dirname "$0")/../.." && pwd)"
  p categories create Films -q
  expect_code 0
  p topics add Films Arrival --rate 8
  expect_code 0
  p rate films arrival 9
  expect_code 0
  # A topic deleted comes back from the id the undo hint names, with its two ratings.
  p topics delete films arrival
  expect_code 0
  item="$(sed -n 's/^It is in the trash. Undo: plovrin trash restore //p' "$work/err")"
  [[ -n "$item" ]] || fail "no undo hint"
  p trash list -q
  expect_out "$item"
  p trash restore "$item"
  expect_code 0
  p ratings list films arrival --json
  expect_code 0
  [[ "$(grep -c '"score": ' "$work/out")" == 2 ]] || fail "the restored topic has not both its ratings"
  # A Letterboxd diary taken into a new category on a 0-100 scale.
  p categories create Letterboxd films --scale 0-100 -q
  expect_code 0
  p imports upload letterboxd "$source_dir/sandbox/imports/testdata/letterboxd_diary.csv" -q
  expect_code 0
  import="$(out)"
  [[ -n "$import" ]] || fail "no import id"
  p imports start "$import" --destination "movie=Letterboxd films"
  expect_code 0
  expect_err "Follow it: plovrin imports view $import"
  for _ in $(seq 1 150); do
    p imports view "$import" --json
    grep -q '"status": "done"' "$work/out" && break
    sleep 0.2
  done
  grep -q '"status": "done"' "$work/out" || fail "the import did not finish"
  p topics list "Letterboxd films"
  expect_code 0
  # 3.5 of Letterboxd's five stars is 70 out of 100.
  grep -E '^[^ ]+ +Aftersun +.* 70/100' "$work/out" >/dev/null || fail "Aftersun is not 70/100"
  # Search finds it, and rate takes the ids of the hit.
  p search aftersun -t topic --json
  expect_code 0
  category="$(sed -n 's/^    "categoryId": "\(.*\)",$/\1/p' "$work/out" | head -n 1)"
  topic="$(sed -n 's/^    "id": "\(.*\)",$/\1/p' "$work/out" | head -n 1)"
  [[ -n "$category" && -n "$topic" ]] || fail "the hit has no ids"
  p rate "$category" "$topic" 85
  expect_code 0
  expect_out "Rated Aftersun"
  ;;

export)
  start_sandbox --seed demo
  sign_in
  # The whole library as JSON, saved under its name only once whole.
  p export -o "$work/library.json"
  expect_code 0
  expect_err "Saved $work/library.json."
  [[ ! -s "$work/out" ]] || fail "export -o wrote on stdout"
  ls "$work" | grep -q 'library.json.tmp-' && fail "a temporary file was left beside the export"
  for member in '"version": 1,' '"username": "sandbox",' '"name": "Past Lives",' '"name": "Middlemarch",' \
    '"body": "Seen twice now.' '"name": "Favourites",' '"name": "Up next",'; do
    grep -qF -- "$member" "$work/library.json" || fail "the export lacks $member"
  done
  [[ "$(tail -c 2 "$work/library.json")" == "}" ]] || fail "the export does not end with its object"
  # One CSV row per rating; Dune: Part Two, never rated, is a row without a score.
  p export --format csv --category Films
  expect_code 0
  expect_out "category,topic,date,score,scale_min,scale_max,dimensions,note,status"
  expect_out ",9,1,10,,Better the second time.,"
  grep -qE '^Films,Dune: Part Two,,,1,10,,,planned.?$' "$work/out" || fail "Dune: Part Two has no row of its own"
  # A Letterboxd export of Films goes back in through the Letterboxd import: the same titles, with
  # the newest score of each in half stars (9 of 10 is 4.5, 9.5 is 5, 8 is 4).
  p export --format letterboxd --category Films -o "$work/films.csv"
  expect_code 0
  [[ "$(wc -l <"$work/films.csv")" == 4 ]] || { cat "$work/films.csv" >&2; fail "not three films and a header"; }
  p categories create Films again --scale 0-5 -q
  expect_code 0
  p imports upload letterboxd "$work/films.csv" -q
  expect_code 0
  import="$(out)"
  [[ -n "$import" ]] || fail "no import id"
  p imports start "$import" --destination "movie=Films again"
  expect_code 0
  for _ in $(seq 1 150); do
    p imports view "$import" --json
    grep -q '"status": "done"' "$work/out" && break
    sleep 0.2
  done
  grep -q '"status": "done"' "$work/out" || fail "the import did not finish"
  p --json topics list "Films again" --all --jq '.[] | "\(.name)=\(.rating)"'
  expect_code 0
  [[ "$(out | sort | tr '\n' ' ')" == "Aftersun=4 Arrival=5 Past Lives=4.5 " ]] ||
    fail "the films came back as $(out | tr '\n' ' ')"
  ;;

faults)
  # Sign in through a sandbox without faults, then run changing commands through the same state
  # and address with faults on, then check the state without faults against what the commands
  # said. Errors and drops come before handling: what they failed must be absent. A truncated
  # reply comes after the commit: what it failed may exist.
  db="$work/state.db"
  start_sandbox --db "$db"
  sign_in
  port="${PLOVRIN_HOST##*:}"
  stop_sandbox
  start_sandbox --db "$db" --listen "127.0.0.1:$port" \
    --faults seed=7,drop=0.1,delay=0.1:100ms,error=0.1,truncate=0.1
  grep -q "Faults on purpose: seed=7" "$work/sandbox.err" || fail "the sandbox does not say its faults"

  # Each run either worked (exit 0, its result on stdout, no error) or failed with exit 1 and
  # one "Error: ..." line with a message; never a crash, a trace or exit 0 with an error. Sets
  # $outcome to ok, before (failed before any change) or unknown (may have changed).
  judge() {
    if grep -qiE 'AddressSanitizer|runtime error|terminate called|segmentation|stack trace|^ *#[0-9]+ 0x' \
      "$work/err"; then
      fail "$* crashed"
    fi
    if [[ "$code" == 0 ]]; then
      [[ -s "$work/out" ]] || fail "$*: exit 0 and nothing printed"
      ! grep -q '^Error' "$work/err" || fail "$*: exit 0 with an error"
      outcome=ok
    else
      [[ "$code" == 1 ]] || fail "$*: exit code $code, expected 1"
      [[ "$(grep -c '^Error: [^ ]' "$work/err")" == 1 ]] || fail "$*: not one clear Error: line"
      if grep -qE 'on purpose|[Ee]mpty reply' "$work/err"; then outcome=before; else outcome=unknown; fi
    fi
    echo "$outcome: plovrin $* -> $code $(head -c 200 "$work/err" | tr '\n' ' ')" >>"$work/faults.log"
  }

  created=()   # category ids reported created
  absent=()    # category names whose creation failed before handling
  committed=() # category names whose creation was cut short on the way back, after the commit
  for i in $(seq 1 12); do
    p categories create "Faulty $i" --scale 1-10 -q
    judge categories create "Faulty $i"
    case "$outcome" in
    ok) created+=("$(out)") ;;
    before) absent+=("Faulty $i") ;;
    unknown)
      if grep -qE '^Error: Post "[^"]*/v1/categories": transfer closed' "$work/err"; then
        committed+=("Faulty $i")
      fi
      ;;
    esac
  done
  topics=()  # "category topic-id" of topics reported added
  for category in "${created[@]}"; do
    p topics add "$category" "Topic of $category" -q
    judge topics add "$category"
    if [[ "$outcome" == ok ]]; then topics+=("$category $(out)"); fi
  done
  rated=()  # "category topic-id" of topics reported rated
  for pair in "${topics[@]}"; do
    read -r category topic <<<"$pair"
    p rate "$category" "$topic" 7
    judge rate "$category" "$topic"
    if [[ "$outcome" == ok ]]; then rated+=("$pair"); fi
  done
  deleted=()  # category ids reported deleted, or whose deletion may have happened
  kept=()     # category ids whose deletion failed before handling
  maybe_deleted=()  # category ids whose deletion failed after handling, perhaps
  for category in "${created[@]:0:4}"; do
    p categories delete "$category"
    judge categories delete "$category"
    case "$outcome" in
    ok) deleted+=("$category") ;;
    before) kept+=("$category") ;;
    unknown) maybe_deleted+=("$category") ;;
    esac
  done
  [[ "$(grep -c '^ok' "$work/faults.log")" -gt 0 ]] || fail "no command got through the faults"
  [[ "$(grep -vc '^ok' "$work/faults.log")" -gt 0 ]] || fail "no command met a fault"

  stop_sandbox
  start_sandbox --db "$db" --listen "127.0.0.1:$port"
  p categories list -q
  expect_code 0
  listed="$(out)"
  has() { grep -qxF -- "$1" <<<"$listed"; }
  for category in "${created[@]}"; do
    if [[ " ${deleted[*]} " == *" $category "* ]]; then
      ! has "$category" || fail "category $category was reported deleted but is listed"
    elif [[ " ${maybe_deleted[*]} " == *" $category "* ]]; then
      continue
    else
      has "$category" || fail "category $category was reported created but is missing"
    fi
  done
  for category in "${kept[@]}"; do
    has "$category" || fail "category $category failed to delete before handling but is gone"
  done
  p categories list --json
  expect_code 0
  for name in "${absent[@]}"; do
    ! grep -qF "\"$name\"" "$work/out" || fail "\"$name\" failed before handling but exists"
  done
  for name in "${committed[@]}"; do
    grep -qF "\"$name\"" "$work/out" || fail "\"$name\" was committed before its reply was cut, but is missing"
  done
  for pair in "${topics[@]}"; do
    read -r category topic <<<"$pair"
    if [[ " ${deleted[*]} ${maybe_deleted[*]} " == *" $category "* ]]; then continue; fi
    p topics view "$category" "$topic"
    expect_code 0
  done
  for pair in "${rated[@]}"; do
    read -r category topic <<<"$pair"
    if [[ " ${deleted[*]} ${maybe_deleted[*]} " == *" $category "* ]]; then continue; fi
    p ratings list "$category" "$topic" --json
    expect_code 0
    expect_out '"score": 7'
  done
  # The sign-in survived every failed run: the file is whole and still signs in.
  if command -v python3 >/dev/null; then
    python3 -c 'import json, sys; json.load(open(sys.argv[1]))' "$PLOVRIN_CONFIG" ||
      fail "the configuration file is not valid JSON"
  fi
  p auth status
  expect_code 0

  # Ctrl+C while a reply is on its way: the run gives the request up at once and ends with the
  # shell's code for an interrupt, printing no error for what the user asked.
  stop_sandbox
  start_sandbox --db "$db" --listen "127.0.0.1:$port" --faults seed=1,delay=1:20s
  interrupt_after_a_second categories list
  [[ ! -s "$work/err" ]] || fail "an interrupted run printed: $(cat "$work/err")"

  # Ctrl+C while --jq runs an expression that would never end: it ends at once too.
  stop_sandbox
  start_sandbox --db "$db" --listen "127.0.0.1:$port"
  interrupt_after_a_second api me --jq 'last(range(1e12))'
  [[ ! -s "$work/err" ]] || fail "an interrupted run printed: $(cat "$work/err")"
  ;;

ui)
  # The interactive mode in a real terminal: the Library walked down to a topic and back, a
  # resize, both ways of quitting, with colour and under NO_COLOR.
  start_sandbox --seed demo
  sign_in
  # Too long for the path line of an 80-column terminal, and a description that wraps there.
  long="The Assassination of Jesse James by the Coward Robert Ford"
  p topics add films "$long" --rate 7 \
    --description "A slow western about fame and the man who shot the outlaw, told across one long winter."
  expect_code 0

  ui_start 80 24
  ui_wait_for "Hi Sandbox User."
  ui_wait_line 1 "Plovrin"
  [[ -n "$(ui_colours)" ]] || ui_fail "no colour on the screen without NO_COLOR"
  ui_keys l
  ui_wait_line 1 "Plovrin › Library"
  ui_wait_for "› Books"
  ui_keys Down
  ui_wait_for "› Films"
  ui_keys Enter
  ui_wait_line 1 "Plovrin › Library › Films"
  # The newest topic first, its name cut to the name column.
  ui_wait_for "› The Assassination of Jesse Jame…"
  ui_keys Enter
  ui_wait_for "Rated 1 time"
  ui_wait_line 1 "… › Library › Films › $long"
  ui_wait_line 5 "long winter."

  ui_resize 200 60
  ui_wait_line 1 "Plovrin › Library › Films › $long"
  ui_wait_line 4 "A slow western about fame and the man who shot the outlaw, told across one long winter."
  [[ -z "$(ui_screen | sed -n 5p)" ]] || ui_fail "the description's old second line is left on the screen"
  ui_keys Escape
  ui_wait_line 1 "Plovrin › Library › Films"
  ui_wait_gone "Rated 1 time"
  ui_keys Escape
  ui_wait_line 1 "Plovrin › Library"
  ui_wait_for "› Films"
  ui_keys q
  ui_expect_restored 0

  ui_start 80 24 NO_COLOR=1
  ui_wait_for "Hi Sandbox User."
  ui_keys l
  ui_wait_for "› Books"
  [[ -z "$(ui_colours)" ]] || ui_fail "colours under NO_COLOR: $(ui_colours | cat -v | head -n 3)"
  ui_keys C-c
  ui_expect_restored 0

  # An interrupt sent from outside (not the ctrl+c key, which raw mode turns into a key) ends
  # the mode as the signal would, with the terminal restored first.
  ui_start 80 24
  ui_wait_for "Hi Sandbox User."
  ui_pid="$(pgrep -P "$(ui_format '#{pane_pid}')" -x plovrin)" || ui_fail "no plovrin process in the pane"
  kill -INT "$ui_pid"
  ui_expect_restored 130
  ;;

ui-jobs)
  # The jobs of the interactive mode from the keyboard alone, each then seen by the ordinary
  # commands: search and open a hit, rate it with a note, quick-add a rated topic, mark a
  # notification read.
  start_sandbox --seed demo
  sign_in
  today="$(date +%F)"
  p notifications list --unread -q
  unread_before="$(out | wc -l)"
  ((unread_before > 0)) || fail "the demo library has no unread notification"

  ui_start 100 30
  ui_wait_for "Hi Sandbox User."
  ui_keys /
  ui_wait_line 1 "Plovrin › Search"
  ui_keys "past lives" Enter
  ui_wait_for "Past Lives"
  ui_keys Down Enter
  ui_wait_for "Rated 2 times"
  ui_keys r
  ui_wait_line 1 "Plovrin › Search › Past Lives › Rate"
  ui_keys End Tab "typed in a terminal" Enter
  ui_wait_for "Rated 3 times"
  ui_wait_line 1 "Plovrin › Search › Past Lives"
  ui_wait_for "› $today  ■■■■■■■■■■ 10.0  typed in a terminal"
  p ratings list films "Past Lives"
  expect_code 0
  expect_out "typed in a terminal"
  out | grep -qE "^[a-z0-9]+ +$today +■+ 10.0/10 +typed in a terminal" ||
    fail "the new rating is not listed with today's date and 10: $(out)"

  ui_keys Escape Escape
  ui_wait_line 1 "Plovrin"
  ui_keys a
  ui_wait_for "Which category?"
  ui_keys Down
  ui_wait_for "› Films"
  ui_keys Enter
  ui_wait_for "Add to Films"
  ui_keys "  Paterson Again  " Enter
  ui_wait_line 1 "Plovrin › Quick add › Add Paterson Again"
  ui_keys 7 , 5 Enter
  ui_wait_line 1 "Plovrin › Quick add › Paterson Again"
  ui_wait_for "Rated 1 time"
  p topics view films "Paterson Again"
  expect_code 0
  expect_out "7.5"

  ui_keys Escape Escape
  ui_wait_line 1 "Plovrin"
  ui_wait_for "Notifications ($unread_before unread)"
  ui_keys n
  ui_wait_for "› ● "
  ui_keys m
  ui_wait_gone "› ● "
  ui_keys Escape
  ui_wait_for "Notifications ($((unread_before - 1)) unread)"
  ui_keys q
  ui_expect_restored 0
  p notifications list --unread -q
  [[ "$(out | wc -l)" == $((unread_before - 1)) ]] || fail "marking read in the interactive mode did not stick"
  ;;

*)
  fail "no scenario $scenario"
  ;;
esac
echo "ok: $scenario"
